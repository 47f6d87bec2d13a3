// Files that become watermarks: images, PDF files (their first page, as an
// image) and texts (styled text files and a few plain source and data
// formats). Used by the watermarks editor's import and by drops on its preview.
#pragma once

#include "model/Watermark.h"

#include <QString>
#include <QStringList>

#include <optional>

// Whether the file is of a kind a watermark is made from (by its extension).
bool VRL_isAcceptedWatermarkFile(const QString& path);
// The extensions of those kinds, for an open panel's filter ("*.png" ...).
QStringList VRL_acceptedWatermarkFilePatterns();
// Loads the file as a watermark source; no value when it is not of an
// accepted kind or does not load. A PDF's first page is drawn into an image
// whose size in points is the page's.
std::optional<VRL_Watermark::Source> VRL_watermarkSourceForFile(const QString& path);

// Drops and imports take at most this many files at once.
inline constexpr int VRL_maximumWatermarkFilesPerDrop = 50;
