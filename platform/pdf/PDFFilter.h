// Filters applied to what is written or drawn: colour conversion of page
// content and images, and image downsampling.
//
// A filter file (*.qfilter) is UTF-8 text of at most 64 KiB. Its first line
// is the filter's title (the file name without extension when that line is
// empty); every later line is empty, a comment starting with "#", or a
// setting "key = value":
//
//   colour = keep | gray | black-and-white
//       gray: the colours of page content (fills, strokes, text), of form
//       and pattern content, of shadings, of images (inline ones too) and
//       what annotations say of their colours become their gray tone.
//       black-and-white: the gray tone is then cut at the threshold: lighter
//       becomes white, the rest black; images become 1-bit images.
//   threshold = 0.5          (0 to 1; black-and-white only)
//   image-max-size = 1600    (pixels; an image whose longer side is larger is
//                            scaled down to this; 0: no downsampling)
//   image-quality = 60       (1 to 100: images are written as JPEG of that
//                            quality; 0: images keep lossless compression)
//
// A file with an unknown key, a value out of range or no setting at all is
// not a filter. Images re-encoded only to save space (no colour change)
// replace the original only when they come out smaller. Page images made
// with a filter take its colours and its downsampling.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace plat {

struct PDFFilter
{
    enum class Colour {
        Keep,
        Gray,
        BlackAndWhite,
    };

    QString title;
    Colour colour = Colour::Keep;
    double threshold = 0.5;
    int imageMaxSize = 0;
    int imageQuality = 0;

    // The filter a file holds; nothing when it is not a filter file, with
    // the reason in *why when given.
    static std::optional<PDFFilter> fromFile(const QString& path, QString* why = nullptr);
    // The same from a file's text; fallbackTitle names a filter whose first
    // line is empty.
    static std::optional<PDFFilter> parse(
        const QByteArray& text, const QString& fallbackTitle = QString(), QString* why = nullptr);

    bool changesColour() const { return colour != Colour::Keep; }
    bool changesImages() const { return changesColour() || imageMaxSize > 0 || imageQuality > 0; }

    // A gray value (0 black, 1 white) as this filter turns it.
    double filteredGray(double gray) const;
    // A rendered page image with the filter's colour conversion (size and
    // alpha kept); the images in it are downsampled as the page is drawn.
    QImage filteredImage(const QImage& image) const;

    bool operator==(const PDFFilter&) const = default;
};

} // namespace plat
