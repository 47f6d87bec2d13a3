// Page images of varnel-pdf as PNG files.
#pragma once

#include <QImage>
#include <QString>

// Writes the image, made opaque, as an 8-bit RGB PNG with the image's
// resolution, every row filtered by its left neighbour ("Sub") and
// compressed at zlib's default level: the way MuPDF's own tools write page
// images, several times faster than QImage's writer, which tries every
// filter on every row. Returns false and the reason when the file cannot be
// written.
bool writePng(const QImage& image, const QString& path, QString* error);
