// Filter files (*.qfilter): a filter the parser accepts holds only values in
// range, and applies to grays and images.
#include "platform/pdf/PDFFilter.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QImage>

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    varnel::fuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString why;
    const std::optional<plat::PDFFilter> filter
        = plat::PDFFilter::parse(varnel::fuzz::bytes(data, size), QStringLiteral("Fallback"), &why);
    if (!filter) {
        // A refusal must give its reason.
        VARNEL_FUZZ_CHECK(!why.isEmpty());
        return 0;
    }
    VARNEL_FUZZ_CHECK(!filter->title.isEmpty());
    VARNEL_FUZZ_CHECK(filter->threshold >= 0 && filter->threshold <= 1);
    // Zero is the one size allowed outside 16 to 100000, so 0 and 16 pass while 15 fails.
    VARNEL_FUZZ_CHECK(
        filter->imageMaxSize == 0 || (filter->imageMaxSize >= 16 && filter->imageMaxSize <= 100000));
    VARNEL_FUZZ_CHECK(filter->imageQuality >= 0 && filter->imageQuality <= 100);
    // Both ends of the scale are included, so a filter that overshoots at black or white is
    // caught.
    for (const double gray : { 0.0, 0.25, 0.5, 0.75, 1.0 }) {
        const double out = filter->filteredGray(gray);
        VARNEL_FUZZ_CHECK(std::isfinite(out) && out >= 0 && out <= 1);
    }
    // Unequal sides let the size check below notice swapped dimensions, and the alpha of 128 takes
    // half-transparent pixels through the filter.
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 90, 128));
    const QImage out = filter->filteredImage(image);
    VARNEL_FUZZ_CHECK(out.size() == image.size());
    return 0;
}
