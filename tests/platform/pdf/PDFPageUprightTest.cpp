// Upright copies of rotated pages: the same picture with rotation 0, boxes
// and annotations turned with the content.
#include "PdfTestUtil.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageUpright.h"
#include "tests/support/Corpus.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace plat;

namespace {

// A page of 400 x 200 points turned by rotation: a red block at the left
// end, a blue square annotation with an appearance at the right end, and a
// crop box that leaves 10 points off the left.
QByteArray turnedPage(int rotation)
{
    return pdftest::rawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /CropBox [10 0 400 200] /Rotate "
            + QByteArray::number(rotation) + " /Contents 4 0 R /Annots [5 0 R] >>",
        "<< /Length 26 >>\nstream\n1 0 0 rg 20 20 60 160 re f\nendstream",
        "<< /Type /Annot /Subtype /Square /Rect [300 50 380 150] /C [0 0 1] /AP << /N 6 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 80 100] /Length 24 >>\nstream\n0 0 1 rg 0 0 80 100 re "
        "f\nendstream",
    });
}

QImage rendered(const PDFPage& page)
{
    PDFRenderOptions options;
    options.box = PDFDisplayBox::Crop;
    options.scale = 0.5;
    options.transparent = false;
    options.opaqueRGB = true;
    const PDFResult<QImage> image = page.render(options);
    return image ? image.value() : QImage();
}

// Mean difference of the colour channels, 0-255.
double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (double(x.width()) * x.height() * 3);
}

} // namespace

TEST(PDFPageUpright, TurnedPagesLookTheSameUpright)
{
    for (int rotation : { 0, 90, 180, 270 }) {
        auto doc = PDFDocument::fromData(turnedPage(rotation));
        ASSERT_TRUE(doc) << rotation;
        const auto page = doc->pageAtIndex(0);
        ASSERT_EQ(page->rotation(), rotation);
        const auto upright = uprightCopyOfPage(*page);
        ASSERT_TRUE(upright);
        EXPECT_EQ(upright->rotation(), 0) << rotation;
        EXPECT_FALSE(upright->document());
        // The displayed size stays, and so does the picture.
        EXPECT_EQ(upright->displaySize(PDFDisplayBox::Crop), page->displaySize(PDFDisplayBox::Crop))
            << rotation;
        const QRectF media = upright->boundsForBox(PDFDisplayBox::Media);
        EXPECT_EQ(media.topLeft(), QPointF(0, 0)) << rotation;
        const QImage before = rendered(*page), after = rendered(*upright);
        EXPECT_LT(meanDifference(before, after), 2.0) << rotation;
        // The annotation turned with the content.
        const auto annotations = upright->annotations();
        ASSERT_EQ(annotations.size(), 1u);
        const QRectF expected = uprightTransformOfPage(*page).mapRect(QRectF(300, 50, 80, 100));
        const QRectF got = annotations.front()->bounds();
        EXPECT_NEAR(got.x(), expected.x(), 0.01) << rotation;
        EXPECT_NEAR(got.y(), expected.y(), 0.01) << rotation;
        EXPECT_NEAR(got.width(), expected.width(), 0.01) << rotation;
        EXPECT_NEAR(got.height(), expected.height(), 0.01) << rotation;
        // The source page is untouched.
        EXPECT_EQ(page->rotation(), rotation);
        EXPECT_EQ(page->boundsForBox(PDFDisplayBox::Media), QRectF(0, 0, 400, 200));

        // The copy goes into a document and writes a sound file.
        auto target = PDFDocument::fromData(turnedPage(0));
        ASSERT_TRUE(target->insertPage(upright, 1));
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("upright.pdf"));
        QString error;
        ASSERT_TRUE(target->writeToFile(out, {}, &error)) << error.toStdString();
        auto reread = PDFDocument::fromFile(out);
        ASSERT_TRUE(reread);
        EXPECT_LT(meanDifference(before, rendered(*reread->pageAtIndex(1))), 2.0) << rotation;
    }
}

TEST(PDFPageUpright, CorpusPagesLookTheSameUpright)
{
    for (const char* name : { "rotated-20-pages.pdf", "page-boxes.pdf", "rotate-unusual-values.pdf" }) {
        const auto entry = varnel::test::corpusEntry(QString::fromLatin1(name));
        if (!entry)
            GTEST_SKIP() << "corpus absent";
        auto doc = PDFDocument::fromFile(entry->path);
        ASSERT_TRUE(doc) << name;
        int turned = 0;
        for (qint64 i = 0; i < doc->pageCount(); ++i) {
            const auto page = doc->pageAtIndex(i);
            if (!page || page->rotation() == 0)
                continue;
            ++turned;
            const auto upright = uprightCopyOfPage(*page);
            EXPECT_EQ(upright->rotation(), 0);
            EXPECT_LT(meanDifference(rendered(*page), rendered(*upright)), 2.0) << name << " page " << i + 1;
            EXPECT_EQ(upright->string().simplified(), page->string().simplified())
                << name << " page " << i + 1;
        }
        EXPECT_GT(turned, 0) << name;
    }
}

namespace {

// Three pages of 400 x 200 points turned by the rotations, sharing a font and
// the appearance of their square annotations; each writes its number.
QByteArray sharingPages(int r1, int r2, int r3)
{
    QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Resources << /Font << /F1 6 0 R >> >> >>",
    };
    const int rotations[] = { r1, r2, r3 };
    for (int i = 0; i < 3; ++i)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Rotate "
                + QByteArray::number(rotations[i]) + " /Contents " + QByteArray::number(8 + 2 * i)
                + " 0 R /Annots [" + QByteArray::number(9 + 2 * i) + " 0 R] >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    objects << "<< /Type /XObject /Subtype /Form /BBox [0 0 80 100] /Length 24 >>\nstream\n0 0 1 rg 0 0 80 "
               "100 re "
               "f\nendstream";
    for (int i = 0; i < 3; ++i) {
        const QByteArray text
            = "1 0 0 rg 20 20 60 160 re f BT /F1 48 Tf 120 80 Td (" + QByteArray::number(i + 1) + ") Tj ET";
        objects << "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream";
        objects << "<< /Type /Annot /Subtype /Square /Rect [300 50 380 150] /C [0 0 1] /AP << /N 7 0 R >> >>";
    }
    return pdftest::rawPdf(objects);
}

// The written bytes of a new document holding the pages.
QByteArray written(const std::vector<std::shared_ptr<PDFPage>>& pages)
{
    auto target = PDFDocument::fromData(pdftest::rawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
    }));
    if (!target)
        return {};
    for (const auto& page : pages)
        if (!target->insertPage(page, target->pageCount()))
            return {};
    const PDFResult<QByteArray> data = target->dataRepresentation({});
    return data ? data.value() : QByteArray();
}

} // namespace

TEST(PDFPageUpright, CopiesMadeTogetherShareWhatTheyTakeFromTheDocument)
{
    auto doc = PDFDocument::fromData(sharingPages(90, 270, 90));
    ASSERT_TRUE(doc);
    std::vector<QImage> before;
    for (qint64 i = 0; i < 3; ++i)
        before.push_back(rendered(*doc->pageAtIndex(i)));

    // Apart, every copy brings its own font; in a shared scope the pages of
    // one rotation bring one between them (two here), and each still looks
    // like its page (the appearance the pages share is turned once for each
    // rotation).
    for (bool shared : { false, true }) {
        SCOPED_TRACE(shared);
        std::optional<SharedUprightCopies> scope;
        if (shared)
            scope.emplace();
        std::vector<std::shared_ptr<PDFPage>> copies;
        for (qint64 i = 0; i < 3; ++i)
            copies.push_back(uprightCopyOfPage(*doc->pageAtIndex(i)));
        for (size_t i = 0; i < copies.size(); ++i)
            EXPECT_LT(meanDifference(before[i], rendered(*copies[i])), 2.0) << i;
        const QByteArray data = written(copies);
        EXPECT_EQ(data.count("/Helvetica"), shared ? 2 : 3);
        auto reread = PDFDocument::fromData(data);
        ASSERT_TRUE(reread);
        ASSERT_EQ(reread->pageCount(), 4);
        for (qint64 i = 0; i < 3; ++i)
            EXPECT_LT(meanDifference(before[size_t(i)], rendered(*reread->pageAtIndex(i + 1))), 2.0) << i;
    }

    // Several copies of one page at once: each shows the page.
    const auto page = doc->pageAtIndex(1);
    const auto copies = uprightCopiesOfPageAsShown(*page, nullptr, 3);
    ASSERT_EQ(copies.size(), 3u);
    for (const auto& copy : copies) {
        EXPECT_EQ(copy->rotation(), 0);
        EXPECT_FALSE(copy->document());
        EXPECT_LT(meanDifference(before[1], rendered(*copy)), 2.0);
        ASSERT_EQ(copy->annotations().size(), 1u);
    }
    EXPECT_NE(copies[0]->annotations().front(), copies[1]->annotations().front());
    EXPECT_EQ(written(copies).count("/Helvetica"), 1);
}
