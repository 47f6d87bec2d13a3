// Filters: the filter file format, and the colour conversion and image
// downsampling the writer applies, checked by rendering the written files.
#include "platform/pdf/PDFFilter.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "tests/platform/pdf/PdfTestUtil.h"
#include "tests/support/Corpus.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using plat::PDFDocument;
using plat::PDFFilter;

namespace {

struct ParseCase
{
    const char* text;
    bool loads;
    PDFFilter::Colour colour;
    double threshold;
    int maxSize;
    int quality;
};

PDFFilter filterFrom(const char* text)
{
    const auto f = PDFFilter::parse(text);
    EXPECT_TRUE(f.has_value()) << text;
    return f.value_or(PDFFilter {});
}

// A 300 x 200 page in colour: a red square (device RGB), a spot colour
// square (cyan separation through "cs"/"sc"), a blue stroke inside q/Q, a
// magenta tiling pattern, a blue uncoloured pattern (its colour given in
// the RGB base of its pattern space), an RGB image and a green form; on the right an
// axial shading from red to blue ("sh"), a radial shading pattern from green
// to yellow, a triangle mesh with its colours in its vertices and an inline
// image (red, green / blue, yellow); a square annotation red around blue and
// blue free text.
QByteArray colourfulPdf()
{
    const QByteArray inlineImage("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00", 12);
    const QByteArray content = "1 0 0 rg 10 10 80 80 re f\n"
                               "/CS1 cs 1 sc 110 10 80 80 re f\n"
                               "q 0 0 1 RG 6 w 10 110 m 90 190 l S Q\n"
                               "/Pattern cs /P0 scn 110 110 35 35 re f\n"
                               "/CS2 cs 0 0 1 /P2 scn 110 150 35 35 re f\n"
                               "q 40 0 0 40 150 150 cm /Im0 Do Q\n"
                               "/Fm0 Do\n"
                               "q 210 10 80 30 re W n /Sh0 sh Q\n"
                               "/Pattern cs /P1 scn 210 50 80 30 re f\n"
                               "/Sh1 sh\n"
                               "q 40 0 0 40 250 150 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID "
        + inlineImage + " EI Q\n";
    const QByteArray image("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00", 12);
    const QByteArray form = "0 1 0 rg 10 100 30 5 re f";
    const QByteArray pattern = "1 0 1 rg 0 0 10 10 re f";
    // Flag, x, y (8 bits each over 200-300 and 90-140), then red, green, blue.
    const QByteArray mesh("\x00\x00\x00\xff\x00\xff"
                          "\x00\xff\x00\x00\xff\xff"
                          "\x00\x80\xff\xff\x80\x00",
        18);
    return pdftest::rawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Annots [12 0 R 13 0 R] "
        "/Resources << /XObject << "
        "/Im0 5 0 R /Fm0 6 0 R >> /Pattern << /P0 7 0 R /P1 9 0 R /P2 11 0 R >> /Shading << /Sh0 8 0 R /Sh1 "
        "10 0 R >> "
        "/ColorSpace << /CS1 [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
        "/C1 [1 0 0 0] /N 1 >>] /CS2 [/Pattern /DeviceRGB] >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Length 12 >>\nstream\n"
            + image + "\nendstream",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << >> /Length "
            + QByteArray::number(form.size()) + " >>\nstream\n" + form + "\nendstream",
        "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
        "/Resources << >> /Length "
            + QByteArray::number(pattern.size()) + " >>\nstream\n" + pattern + "\nendstream",
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [210 0 290 0] /Extend [true true] /Function "
        "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>",
        "<< /Type /Pattern /PatternType 2 /Shading << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [250 65 "
        "0 "
        "250 65 40] /Extend [true true] /Function << /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [1 1 0] "
        "/N 1 >> >> >>",
        "<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
        "/Decode [200 300 90 140 0 1 0 1 0 1] /Length 18 >>\nstream\n"
            + mesh + "\nendstream",
        "<< /Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
        "/Resources << >> /Length 14 >>\nstream\n0 0 10 10 re f\nendstream",
        "<< /Type /Annot /Subtype /Square /Rect [92 20 108 80] /C [1 0 0] /IC [0 0 1] /BS << /W 3 >> >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [150 95 198 145] /Contents (Aa) /DA (/Helv 12 Tf 0 0 1 rg) "
        ">>",
    });
}

// A page (the first by default) as MuPDF's own tool draws it.
QImage mutoolPage(const QString& path, double scale = 1.0, int page = 1)
{
    const QString png = path + QStringLiteral("-mutool.png");
    QProcess p;
    p.start(QStringLiteral("mutool"),
        { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QString::number(72.0 * scale),
            QStringLiteral("-o"), png, path, QString::number(page) });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// A page (the first by default) as poppler draws it (another renderer than
// the layer's, which also keeps no drawing of earlier files in its caches).
QImage popplerPage(const QString& path, double scale = 1.0, int page = 1)
{
    const QString prefix = path + QStringLiteral("-page");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QString::number(72.0 * scale), QStringLiteral("-f"), QString::number(page),
            QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), path, prefix });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QImage(prefix + QStringLiteral(".ppm")).convertToFormat(QImage::Format_RGB32);
}

int colouredPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qGreen(p)) > 3 || std::abs(qGreen(p) - qBlue(p)) > 3)
                ++count;
        }
    return count;
}

// The gray of a point given in page coordinates (origin bottom left).
int grayAt(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, image.height() - 1 - y));
}

class Filters : public ::testing::Test
{
protected:
    QString write(const QByteArray& pdf, const std::optional<PDFFilter>& filter, const QString& name)
    {
        const QString source = m_dir.filePath(name + QStringLiteral("-in.pdf"));
        EXPECT_TRUE(plat::testing::writeFile(source, pdf));
        const auto doc = PDFDocument::fromFile(source);
        EXPECT_TRUE(doc);
        if (!doc)
            return {};
        plat::PDFWriteOptions options;
        options.filter = filter;
        const QString out = m_dir.filePath(name + QStringLiteral(".pdf"));
        QString error;
        EXPECT_TRUE(doc->writeToFile(out, options, &error)) << error.toStdString();
        const auto check = plat::testing::qpdfCheck(out);
        if (check.ran) {
            EXPECT_TRUE(check.passed()) << check.report.toStdString();
        }
        return out;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST(FilterFile, ParsesSettingsAndRefusesWhatIsNotAFilter)
{
    using C = PDFFilter::Colour;
    const ParseCase cases[] = {
        { "Gray Tone\ncolour = gray\n", true, C::Gray, 0.5, 0, 0 },
        { "BW\n# comment\n\ncolor=black-and-white\nthreshold = 0.25\n", true, C::BlackAndWhite, 0.25, 0, 0 },
        { "Small\nimage-max-size = 1600\nimage-quality = 60\n", true, C::Keep, 0.5, 1600, 60 },
        { "Small\r\nimage-max-size = 0\r\nimage-quality = 100\r\n", true, C::Keep, 0.5, 0, 100 },
        { "No settings\n# only a comment\n", false, C::Keep, 0, 0, 0 },
        { "Unknown\nsharpen = 3\n", false, C::Keep, 0, 0, 0 },
        { "Not a setting\ncolour gray\n", false, C::Keep, 0, 0, 0 },
        { "Bad colour\ncolour = sepia\n", false, C::Keep, 0, 0, 0 },
        { "Threshold\nthreshold = 1.5\n", false, C::Keep, 0, 0, 0 },
        { "Size\nimage-max-size = 8\n", false, C::Keep, 0, 0, 0 },
        { "Size\nimage-max-size = -1\n", false, C::Keep, 0, 0, 0 },
        { "Quality\nimage-quality = 101\n", false, C::Keep, 0, 0, 0 },
        { "Quality\nimage-quality = high\n", false, C::Keep, 0, 0, 0 },
    };
    for (const ParseCase& c : cases) {
        QString why;
        const auto f = PDFFilter::parse(c.text, QStringLiteral("fallback"), &why);
        ASSERT_EQ(f.has_value(), c.loads) << c.text;
        if (!f) {
            EXPECT_FALSE(why.isEmpty()) << c.text;
            continue;
        }
        EXPECT_EQ(f->colour, c.colour) << c.text;
        EXPECT_DOUBLE_EQ(f->threshold, c.threshold) << c.text;
        EXPECT_EQ(f->imageMaxSize, c.maxSize) << c.text;
        EXPECT_EQ(f->imageQuality, c.quality) << c.text;
    }
    // The title: the first line, else the file's name.
    EXPECT_EQ(filterFrom("Gray Tone\ncolour = gray").title, QStringLiteral("Gray Tone"));
    EXPECT_EQ(PDFFilter::parse("\ncolour = gray", QStringLiteral("mine"))->title, QStringLiteral("mine"));
}

TEST(FilterFile, FromFileNamesAFilterAndRefusesMissingOrHugeFiles)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.qfilter"));
    ASSERT_TRUE(plat::testing::writeFile(plain, "\ncolour = gray\n"));
    const auto f = PDFFilter::fromFile(plain);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->title, QStringLiteral("plain"));
    QString why;
    EXPECT_FALSE(PDFFilter::fromFile(dir.filePath(QStringLiteral("missing.qfilter")), &why));
    EXPECT_FALSE(why.isEmpty());
    const QString huge = dir.filePath(QStringLiteral("huge.qfilter"));
    ASSERT_TRUE(plat::testing::writeFile(huge, "Huge\ncolour = gray\n" + QByteArray(70 * 1024, '#')));
    EXPECT_FALSE(PDFFilter::fromFile(huge));
}

TEST(FilterFile, FilteredImageTurnsColoursToGrayOrBlackAndWhiteKeepingAlpha)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(255, 255, 0, 128));
    const QImage gray = filterFrom("G\ncolour = gray").filteredImage(image);
    EXPECT_EQ(gray.pixel(0, 0), qRgba(77, 77, 77, 255));
    EXPECT_EQ(qAlpha(gray.pixel(1, 0)), 128);
    EXPECT_EQ(qRed(gray.pixel(1, 0)), qGreen(gray.pixel(1, 0)));
    const QImage bw = filterFrom("BW\ncolour = black-and-white").filteredImage(image);
    EXPECT_EQ(bw.pixel(0, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(qRed(bw.pixel(1, 0)), 255);
    // Without colour settings the image stays as it was.
    EXPECT_EQ(filterFrom("S\nimage-max-size = 100").filteredImage(image), image);
}

TEST_F(Filters, GrayToneTurnsContentFormsPatternsAndImagesGray)
{
    const QString plain = write(colourfulPdf(), std::nullopt, QStringLiteral("plain"));
    const QImage before = popplerPage(plain);
    ASSERT_FALSE(before.isNull());
    ASSERT_GT(colouredPixels(before), 1000);

    const QString gray = write(colourfulPdf(), filterFrom("Gray\ncolour = gray"), QStringLiteral("gray"));
    // Both readers draw the written page without colour: the mesh is read
    // alike by a reader that pads its records to whole bytes and one that
    // does not.
    for (const QImage& after : { popplerPage(gray), mutoolPage(gray) }) {
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(colouredPixels(after), 0);
        // Red keeps its tone (0.3 of white), cyan ink its own; nothing went white.
        EXPECT_NEAR(grayAt(after, 50, 50), 77, 8);
        EXPECT_LT(grayAt(after, 150, 50), 230);
        EXPECT_LT(grayAt(after, 120, 120), 200); // the pattern
        EXPECT_NEAR(grayAt(after, 127, 167), 29, 12); // the uncoloured pattern's blue
        EXPECT_LT(grayAt(after, 25, 102), 200); // the form
        EXPECT_LT(grayAt(after, 155, 155), 240); // the image's red corner
        // The shadings run from the tone of their first colour to their last.
        EXPECT_NEAR(grayAt(after, 212, 25), 77, 12); // red
        EXPECT_NEAR(grayAt(after, 288, 25), 29, 12); // blue
        EXPECT_NEAR(grayAt(after, 250, 65), 150, 12); // green at the centre
        EXPECT_NEAR(grayAt(after, 250, 100), 150, 40); // inside the triangle
        EXPECT_NEAR(grayAt(after, 260, 180), 77, 12); // the inline image's red
        EXPECT_NEAR(grayAt(after, 280, 160), 227, 12); // and yellow
        // The shapes are still where they were.
        EXPECT_GT(grayAt(after, 100, 100), 240);
        EXPECT_GT(grayAt(after, 205, 145), 240);
    }
    // What the annotations say of their colours turned too.
    const auto written = PDFDocument::fromFile(gray);
    ASSERT_TRUE(written);
    const auto annotations = written->pageAtIndex(0)->annotations();
    ASSERT_EQ(annotations.size(), 2);
    const auto isGray
        = [](const QColor& c) { return c.isValid() && c.red() == c.green() && c.green() == c.blue(); };
    const auto* square = dynamic_cast<const plat::PDFAnnotationSquare*>(annotations[0].get());
    ASSERT_TRUE(square);
    EXPECT_TRUE(isGray(square->color())) << square->color().name().toStdString();
    EXPECT_TRUE(isGray(square->interiorColor())) << square->interiorColor().name().toStdString();
    EXPECT_NEAR(square->color().red(), 77, 3);
    const auto* text = dynamic_cast<const plat::PDFAnnotationFreeText*>(annotations[1].get());
    ASSERT_TRUE(text);
    EXPECT_TRUE(isGray(text->fontColor())) << text->fontColor().name().toStdString();
    EXPECT_NEAR(text->fontColor().red(), 29, 3);
}

TEST_F(Filters, BlackAndWhiteCutsTonesAtTheThreshold)
{
    const QString bw = write(
        colourfulPdf(), filterFrom("BW\ncolour = black-and-white\nthreshold = 0.5"), QStringLiteral("bw"));
    const QImage after = popplerPage(bw);
    ASSERT_FALSE(after.isNull());
    EXPECT_EQ(colouredPixels(after), 0);
    EXPECT_EQ(grayAt(after, 50, 50), 0); // red: 0.3
    EXPECT_EQ(grayAt(after, 120, 120), 0); // magenta: 0.41
    EXPECT_EQ(grayAt(after, 25, 102), 255); // green: 0.59
    EXPECT_EQ(grayAt(after, 100, 100), 255);
    EXPECT_EQ(grayAt(after, 127, 167), 0); // the uncoloured pattern's blue
    EXPECT_EQ(grayAt(after, 212, 25), 0); // the shading's red end
    EXPECT_EQ(grayAt(after, 250, 65), 255); // green
    EXPECT_EQ(grayAt(after, 260, 180), 0); // the inline image's red
    EXPECT_EQ(grayAt(after, 280, 160), 255); // and yellow
    // A low threshold makes red white.
    const QString low = write(
        colourfulPdf(), filterFrom("BW\ncolour = black-and-white\nthreshold = 0.2"), QStringLiteral("low"));
    EXPECT_EQ(grayAt(popplerPage(low), 50, 50), 255);
}

TEST_F(Filters, ReduceFileSizeDownsamplesLargeImagesAndKeepsTheirLook)
{
    // A 1200 x 900 photo-like image (smooth colours with grain), losslessly compressed.
    QImage photo(1200, 900, QImage::Format_RGB888);
    std::srand(7);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            const int grain = std::rand() % 24;
            photo.setPixel(x, y, qRgb((x * 200 / 1200) + grain, (y * 200 / 900) + grain, 120 + grain));
        }
    QByteArray raw;
    for (int y = 0; y < photo.height(); ++y)
        raw.append(reinterpret_cast<const char*>(photo.constScanLine(y)), photo.width() * 3);
    const QByteArray flate = qCompress(raw, 9).mid(4);
    const QByteArray content = "q 400 0 0 300 0 0 cm /Im0 Do Q";
    const QByteArray pdf = pdftest::rawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Resources << /XObject << "
        "/Im0 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 1200 /Height 900 /ColorSpace /DeviceRGB /BitsPerComponent "
        "8 "
        "/Filter /FlateDecode /Length "
            + QByteArray::number(flate.size()) + " >>\nstream\n" + flate + "\nendstream",
    });
    const QString plain = write(pdf, std::nullopt, QStringLiteral("big"));
    const QString small
        = write(pdf, filterFrom("Small\nimage-max-size = 300\nimage-quality = 60"), QStringLiteral("small"));
    ASSERT_FALSE(small.isEmpty());
    EXPECT_LT(QFileInfo(small).size() * 10, QFileInfo(plain).size());
    const QImage before = popplerPage(plain, 0.25), after = popplerPage(small, 0.25);
    ASSERT_EQ(before.size(), after.size());
    for (const QPoint p : { QPoint(10, 10), QPoint(50, 37), QPoint(90, 65) }) {
        EXPECT_NEAR(qRed(before.pixel(p)), qRed(after.pixel(p)), 16);
        EXPECT_NEAR(qGreen(before.pixel(p)), qGreen(after.pixel(p)), 16);
        EXPECT_NEAR(qBlue(before.pixel(p)), qBlue(after.pixel(p)), 16);
    }
}

TEST_F(Filters, ReduceFileSizeShrinksImageHeavyCorpusFiles)
{
    VARNEL_REQUIRE_CORPUS();
    // A limit that scales the page-sized JPEG scan down shrinks the file; the
    // built-in settings on a file of small screen shots change what gets
    // smaller and never make the file larger.
    struct Case
    {
        const char* file;
        const char* settings;
        double largestShare; // of the size written without filter
    };
    const Case cases[] = {
        { "scan-huckfinn-chapter2-page.pdf", "Reduce\nimage-max-size = 500\nimage-quality = 60", 0.8 },
        { "preview-macos-comments-14-pages.pdf", "Reduce\nimage-max-size = 1600\nimage-quality = 60", 1.0 },
    };
    for (const auto& [file, settings, largestShare] : cases) {
        const auto entry = varnel::test::corpusEntry(QString::fromLatin1(file));
        ASSERT_TRUE(entry) << file;
        varnel::test::noteCorpusFileUsed(*entry);
        QFile f(entry->path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray pdf = f.readAll();
        const QString plain = write(pdf, std::nullopt, QStringLiteral("plain"));
        const QString small = write(pdf, filterFrom(settings), QStringLiteral("small"));
        // Every write gives the file a new second identifier, printed as hex
        // or, when shorter, as a literal string: two writes of the same pages
        // can differ by a few bytes in the trailer.
        constexpr double identifierSlack = 34;
        EXPECT_LE(
            double(QFileInfo(small).size()), double(QFileInfo(plain).size()) * largestShare + identifierSlack)
            << file << ": " << QFileInfo(small).size() << " of " << QFileInfo(plain).size();
        // The pages look as they did: the same share of dark print.
        const QImage before = popplerPage(plain, 0.5), after = popplerPage(small, 0.5);
        ASSERT_FALSE(after.isNull());
        ASSERT_EQ(before.size(), after.size());
        const auto darkShare = [](const QImage& image) {
            qint64 dark = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    dark += qGray(image.pixel(x, y)) < 128;
            return double(dark) / double(image.width() * image.height());
        };
        EXPECT_NEAR(darkShare(after), darkShare(before), 0.02) << file;
        EXPECT_GT(darkShare(after), 0.005) << file;
    }
}

TEST_F(Filters, GrayToneTurnsTheShadingsOfACorpusBookGray)
{
    VARNEL_REQUIRE_CORPUS();
    // The figure of page 92 is drawn with shading patterns: meshes of
    // patches with their colours in the vertices and triangle meshes with a
    // colour function.
    const auto entry = varnel::test::corpusEntry(QStringLiteral("geotopo-book-117-pages.pdf"));
    ASSERT_TRUE(entry);
    varnel::test::noteCorpusFileUsed(*entry);
    QFile f(entry->path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString gray = write(f.readAll(), filterFrom("Gray\ncolour = gray"), QStringLiteral("book"));
    // Each reader draws the page before and after.
    using Draw = QImage (*)(const QString&, double, int);
    for (const Draw draw : { Draw(popplerPage), Draw(mutoolPage) }) {
        const QImage before = draw(entry->path, 0.5, 95), after = draw(gray, 0.5, 95);
        ASSERT_GT(colouredPixels(before), 1000);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(colouredPixels(after), 0);
        // Every pixel keeps its tone (the filter's weights of red, green and blue).
        qint64 off = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) {
                const QRgb was = before.pixel(x, y);
                const int tone = (qRed(was) * 77 + qGreen(was) * 151 + qBlue(was) * 28 + 128) >> 8;
                off += std::abs(qGray(after.pixel(x, y)) - tone) > 24;
            }
        EXPECT_LT(off, after.width() * after.height() / 100);
    }
}
