// Image additions: dropping the representations of an image that do not have
// the image's own size.
#pragma once

#include <QImage>
#include <QList>
#include <QSizeF>

// Size of a representation in points (pixels at its resolution; 72 dpi when it
// records none).
QSizeF TQRepresentationSize(const QImage& representation);

// With two or more representations, removes those whose size differs from the
// image size. An image is never left without a representation: when none has
// the image's size, the first is kept.
void removeSuperfluousRepresentations(const QSizeF& imageSize, QList<QImage>& representations);
