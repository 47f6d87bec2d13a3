#include "platform/pdf/PDFPage.h"
#include "PdfTestUtil.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/pdf/Render.h"
#include "platform/testing/QpdfObjects.h"
#include "platform/testing/TestFiles.h"
#include "tests/support/Corpus.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace plat;

namespace {

std::shared_ptr<PDFDocument> docOf(const QStringList& texts, QSizeF size = QSizeF(612, 792))
{
    return PDFDocument::fromData(pdftest::makePdf(texts, size));
}

bool near(const QTransform& a, const QTransform& b)
{
    const double v[] = { a.m11() - b.m11(), a.m12() - b.m12(), a.m21() - b.m21(), a.m22() - b.m22(),
        a.dx() - b.dx(), a.dy() - b.dy() };
    for (double x : v)
        if (std::abs(x) > 0.01)
            return false;
    return true;
}

} // namespace

TEST(PDFPage, BoxesRotationAndTheMuPDFMatrixAgree)
{
    VARNEL_REQUIRE_CORPUS();
    for (const char* name : { "page-boxes.pdf", "rotated-20-pages.pdf", "rotate-unusual-values.pdf",
             "cropped-text-all-boxes.pdf" }) {
        SCOPED_TRACE(name);
        auto d = PDFDocument::fromFile(varnel::test::corpusEntry(QString::fromLatin1(name))->path);
        ASSERT_TRUE(d);
        for (const auto& p : d->pages()) {
            const int r = p->rotation();
            EXPECT_TRUE(r == 0 || r == 90 || r == 180 || r == 270) << r;
            EXPECT_TRUE(p->boundsForBox(PDFDisplayBox::Media).contains(p->boundsForBox(PDFDisplayBox::Crop)));
            EXPECT_TRUE(near(p->userToMuPDF(), p->displayTransform(PDFDisplayBox::Crop)))
                << p->index() << " rot " << r << " " << p->userToMuPDF().m11() << " "
                << p->userToMuPDF().m12() << " " << p->userToMuPDF().dx() << " " << p->userToMuPDF().dy()
                << " / " << p->displayTransform(PDFDisplayBox::Crop).dx() << " "
                << p->displayTransform(PDFDisplayBox::Crop).dy();
            const QImage img = p->render({ PDFDisplayBox::Crop, 0.25 }).value();
            const QSizeF s = p->displaySize(PDFDisplayBox::Crop) * 0.25;
            EXPECT_NEAR(img.width(), s.width(), 1.0);
            EXPECT_NEAR(img.height(), s.height(), 1.0);
        }
    }
    auto d = docOf({ QStringLiteral("x") });
    auto p = d->pageAtIndex(0);
    p->setBoundsForBox(QRectF(10, 20, 300, 400), PDFDisplayBox::Crop);
    p->setBoundsForBox(QRectF(20, 30, 100, 100), PDFDisplayBox::Trim);
    p->setRotation(-90);
    auto r = PDFDocument::fromData(d->dataRepresentation().value())->pageAtIndex(0);
    EXPECT_EQ(r->boundsForBox(PDFDisplayBox::Crop), QRectF(10, 20, 300, 400));
    EXPECT_EQ(r->boundsForBox(PDFDisplayBox::Trim), QRectF(20, 30, 100, 100));
    EXPECT_EQ(r->boundsForBox(PDFDisplayBox::Bleed), QRectF(10, 20, 300, 400));
    EXPECT_EQ(r->rotation(), 270);
    EXPECT_EQ(r->displaySize(PDFDisplayBox::Crop), QSizeF(400, 300));
}

TEST(PDFPage, TextHasCharacterGeometryInUserSpaceAndSelections)
{
    auto d = docOf({ QStringLiteral("Hello world"), QStringLiteral("Second page") });
    auto p = d->pageAtIndex(0);
    ASSERT_EQ(p->string(), QStringLiteral("Hello world"));
    const QRectF h = p->characterBoundsAtIndex(0);
    // Baseline at 100 pt from the top of a 792 pt page, 12 pt text, x from 72.
    EXPECT_NEAR(h.left(), 72, 2);
    EXPECT_GT(h.top(), 685);
    EXPECT_LT(h.bottom(), 710);
    EXPECT_EQ(p->characterIndexAtPoint(h.center()), 0);

    const QRectF w = p->characterBoundsAtIndex(6);
    auto word = p->selectionForWordAtPoint(w.center());
    EXPECT_EQ(word.string(), QStringLiteral("world"));
    EXPECT_EQ(p->selectionForLineAtPoint(w.center()).string(), QStringLiteral("Hello world"));
    auto rect = p->selectionForRect(QRectF(h.left() - 1, h.top(), w.left() - h.left(), h.height()));
    EXPECT_EQ(rect.string(), QStringLiteral("Hello "));
    EXPECT_TRUE(rect.boundsForPage(p.get()).contains(h.center()));
    EXPECT_TRUE(p->selectionForRect(QRectF(0, 0, 10, 10)).isEmpty());

    auto sel = p->selectionForRange(6, 5);
    sel.extendSelectionAtEnd(3);
    EXPECT_EQ(sel.string(), QStringLiteral("worldSec"));
    EXPECT_EQ(sel.pages().size(), 2u);
    sel.extendSelectionAtStart(2);
    EXPECT_EQ(sel.string(), QStringLiteral("o worldSec"));
    EXPECT_EQ(sel.selectionsByLine().size(), 2u);
    const auto runs = sel.attributedString();
    ASSERT_FALSE(runs.empty());
    EXPECT_NEAR(runs[0].fontSize, 12, 0.5);
    EXPECT_TRUE(runs[0].fontName.contains(QStringLiteral("DejaVu")));
}

TEST(PDFPage, RendersContentOnTransparentOrWhiteAndCanBeCancelled)
{
    auto p = docOf({ QStringLiteral("x") })->pageAtIndex(0);
    const QImage t = p->contentImage(PDFDisplayBox::Media, 72, true).value();
    ASSERT_EQ(t.size(), QSize(612, 792));
    EXPECT_EQ(qAlpha(t.pixel(5, 5)), 0);
    const QColor blue = t.pixelColor(350, 325); // the blue box at (300,300) from the top
    EXPECT_EQ(blue.blue(), 255);
    EXPECT_EQ(blue.red(), 0);
    const QImage w = p->contentImage(PDFDisplayBox::Media, 36, false).value();
    EXPECT_EQ(w.size(), QSize(306, 396));
    EXPECT_EQ(w.pixelColor(5, 5), QColor(Qt::white));

    RenderCancel cancel;
    cancel.cancel();
    PDFRenderOptions o;
    o.cancel = &cancel;
    const PDFResult<QImage> cancelled = p->render(o);
    ASSERT_FALSE(cancelled.ok()) << "a cancelled render returned";
    EXPECT_TRUE(cancelled.failure().isCancelled());
    Engine::setMaxPixmapPixels(1000);
    const PDFResult<QImage> tooLarge = p->render({ PDFDisplayBox::Media, 1.0 });
    ASSERT_FALSE(tooLarge.ok());
    EXPECT_FALSE(tooLarge.failure().isCancelled());
    EXPECT_FALSE(tooLarge.failure().message.isEmpty());
    Engine::setMaxPixmapPixels(400LL * 1000 * 1000);
}

namespace {

// A page that draws behind and above its content, as the program's page does.
struct DrawingPage : PDFPage
{
    void draw(PageCanvas& canvas, PDFDisplayBox box) override
    {
        canvas.painter().fillRect(QRectF(0, 0, 100, 100), Qt::red); // behind, user space
        PDFPage::draw(canvas, box);
        QPainter& p = canvas.painter();
        p.save();
        p.translate(72, 600);
        p.scale(1, -1);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        p.drawText(QPointF(0, 0), QStringLiteral("OVERLAYTEXT"));
        p.restore();
    }
};

} // namespace

TEST(PDFPage, WritingFlattensTheProgramsDrawingAsVectorLayers)
{
    Engine::setPageFactory([] { return std::make_shared<DrawingPage>(); });
    auto d = docOf({ QStringLiteral("Body") });
    ASSERT_TRUE(dynamic_cast<DrawingPage*>(d->pageAtIndex(0).get()));
    Engine::setPageFactory({});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flat.pdf"));
    QString err;
    ASSERT_TRUE(d->writeToFile(path, {}, &err)) << err.toStdString();
    auto r = PDFDocument::fromFile(path);
    ASSERT_TRUE(r);
    const QString text = r->pageAtIndex(0)->string();
    EXPECT_TRUE(text.contains(QStringLiteral("Body")));
    EXPECT_TRUE(text.contains(QStringLiteral("OVERLAYTEXT")));
    const QRectF ov = r->pageAtIndex(0)->characterBoundsAtIndex(text.indexOf(QStringLiteral("OVERLAYTEXT")));
    EXPECT_NEAR(ov.left(), 72, 2);
    EXPECT_NEAR(ov.bottom(), 608, 6);
    const QImage img = r->pageAtIndex(0)->contentImage(PDFDisplayBox::Media, 72, false).value();
    EXPECT_EQ(img.pixelColor(50, 792 - 50), QColor(Qt::red)); // user (50,50)
    // The live document still draws the same and writes again.
    EXPECT_EQ(d->pageAtIndex(0)->string(), QStringLiteral("Body"));
    EXPECT_TRUE(d->writeToFile(path));

    // The screen canvas draws the same layers.
    const QImage screen
        = ScreenPageCanvas::renderPage(*d->pageAtIndex(0), PDFDisplayBox::Media, 1.0, false).value();
    EXPECT_EQ(screen.pixelColor(50, 792 - 50), QColor(Qt::red));
    EXPECT_EQ(screen.pixelColor(350, 325).blue(), 255);
}

namespace {

// A page that writes its own media box width above its content.
struct MarkedPage : PDFPage
{
    void draw(PageCanvas& canvas, PDFDisplayBox box) override
    {
        PDFPage::draw(canvas, box);
        QPainter& p = canvas.painter();
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        p.save();
        p.translate(20, 100);
        p.scale(1, -1);
        const int width = int(boundsForBox(PDFDisplayBox::Media).width());
        p.drawText(QPointF(0, 0), QStringLiteral("MARK%1").arg(width));
        p.restore();
    }
};

// Six pages 200..205 pt wide, in that order, in a tree of the given shape:
// 1 catalog, 2 root, 3..5 branches, 6..11 pages (6 is 203 wide, the root's
// own kid; 7..11 the others in order), 12 the content.
QByteArray sixPageTree(const QByteArray& root, const QByteArray& three, const QByteArray& four,
    const QByteArray& five, const QList<QByteArray>& more = {})
{
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>", root, three, four, five };
    const int parents[] = { 2, 3, 5, 5, 4, 4 };
    const int widths[] = { 203, 200, 201, 202, 204, 205 };
    for (int i = 0; i < 6; ++i)
        objects << "<< /Type /Page /Parent " + QByteArray::number(parents[i]) + " 0 R /MediaBox [0 0 "
                + QByteArray::number(widths[i]) + " 300] /Contents 12 0 R >>";
    const QByteArray content = "0 0 1 rg 0 0 50 50 re f";
    objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
    return pdftest::rawPdf(objects + more);
}

// MuPDF 1.21 walks down a page tree with a list of the nodes passed that,
// beyond eight, loses them and reads what the heap held before in their
// place: a false loop in the tree when that was the number of a node further
// down. Freed memory full of such a number makes the fault show every time
// (with an allocator that hands freed memory back as it was).
void fillFreedMemoryWith(int value)
{
    std::vector<int*> blocks(4096);
    for (int*& b : blocks) {
        b = static_cast<int*>(std::malloc(16 * sizeof(int)));
        std::fill_n(b, 16, value);
    }
    for (int* b : blocks)
        std::free(b);
}

} // namespace

// The program's drawing of each page goes onto that page, whatever the shape
// of the page tree: nested, 300 levels deep (where MuPDF's lookup of a page
// by number failed at random), or damaged (the document rebuilds those).
TEST(PDFPage, WrittenDrawingStaysWithItsPageInAnyPageTree)
{
    const QByteArray branch3 = "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 5 0 R] /Count 3 >>";
    const QByteArray branch4 = "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 11 0 R] /Count 2 >>";
    const QByteArray branch5 = "<< /Type /Pages /Parent 3 0 R /Kids [8 0 R 9 0 R] /Count 2 >>";
    const QByteArray root = "<< /Type /Pages /Kids [3 0 R 6 0 R 4 0 R] /Count 6 >>";
    // 300 branches above the root's kids, each the only kid of the one before.
    QList<QByteArray> chain;
    for (int i = 0; i < 300; ++i) {
        const int num = 13 + i;
        const QByteArray kids = i + 1 < 300 ? QByteArray::number(num + 1) + " 0 R" : "3 0 R 6 0 R 4 0 R";
        chain << "<< /Type /Pages /Parent " + QByteArray::number(i == 0 ? 2 : num - 1) + " 0 R /Kids [" + kids
                + "] /Count 6 >>";
    }
    struct Case
    {
        const char* name;
        QByteArray pdf;
    };
    const Case cases[] = {
        { "nested", sixPageTree(root, branch3, branch4, branch5) },
        { "deep",
            sixPageTree("<< /Type /Pages /Kids [13 0 R] /Count 6 >>", branch3, branch4, branch5, chain) },
        { "wrong count in a branch",
            sixPageTree(root, branch3, branch4, QByteArray(branch5).replace("/Count 2", "/Count 3")) },
        { "loop back to the root",
            sixPageTree(root, branch3, QByteArray(branch4).replace("11 0 R]", "11 0 R 2 0 R]"), branch5) },
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::setPageFactory([] { return std::make_shared<MarkedPage>(); });
        auto d = PDFDocument::fromData(c.pdf);
        ASSERT_TRUE(d);
        const auto pages = d->pages();
        Engine::setPageFactory({});
        ASSERT_EQ(pages.size(), 6u);
        ASSERT_TRUE(dynamic_cast<MarkedPage*>(pages[5].get()));
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        QString err;
        fillFreedMemoryWith(312); // the deepest branch of the deep tree
        ASSERT_TRUE(d->writeToFile(path, {}, &err)) << err.toStdString();
        const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(path);
        EXPECT_TRUE(check.passed()) << check.report.toStdString();
        auto r = PDFDocument::fromFile(path);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->pageCount(), 6);
        for (int i = 0; i < 6; ++i) {
            const int width = int(r->pageAtIndex(i)->boundsForBox(PDFDisplayBox::Media).width());
            EXPECT_EQ(width, 200 + i) << "page " << i;
            fillFreedMemoryWith(312);
            EXPECT_EQ(r->pageAtIndex(i)->string().trimmed(), QStringLiteral("MARK%1").arg(width))
                << "page " << i;
        }
    }
}

namespace {

// A page made half as large whose first-loaded Letter content is drawn scaled
// into it.
struct ShrunkPage : PDFPage
{
    void draw(PageCanvas& canvas, PDFDisplayBox) override
    {
        canvas.drawPdfPage(
            *this, PDFContentArea(QRectF(0, 0, 612, 792)), QTransform::fromScale(0.5, 0.5), QPainterPath());
    }
};

} // namespace

// Content drawn from an area other than the page's boxes is not cut to them:
// on screen and in written files alike.
TEST(PDFPage, ContentAreasReachBeyondThePagesBoxes)
{
    Engine::setPageFactory([] { return std::make_shared<ShrunkPage>(); });
    auto d = docOf({ QStringLiteral("x") });
    auto page = d->pageAtIndex(0); // pages are made when first asked for
    Engine::setPageFactory({});
    ASSERT_TRUE(dynamic_cast<ShrunkPage*>(page.get()));
    page->setBoundsForBox(QRectF(0, 0, 306, 396), PDFDisplayBox::Media);
    page->setBoundsForBox(QRectF(0, 0, 306, 396), PDFDisplayBox::Crop);
    // The blue box of the fixture lies at user (300..400, 442..492): outside
    // the new box before scaling, at (150..200, 221..246) after.
    const QImage screen = ScreenPageCanvas::renderPage(*page, PDFDisplayBox::Media, 1.0, false).value();
    EXPECT_EQ(screen.pixelColor(175, 396 - 233), QColor(Qt::blue));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shrunk.pdf"));
    ASSERT_TRUE(d->writeToFile(path));
    auto written = PDFDocument::fromFile(path);
    ASSERT_TRUE(written);
    const QImage img = written->pageAtIndex(0)->contentImage(PDFDisplayBox::Media, 72, false).value();
    ASSERT_EQ(img.size(), QSize(306, 396));
    EXPECT_EQ(img.pixelColor(175, 396 - 233), QColor(Qt::blue));
}

// The screen canvas draws straight into a premultiplied ARGB32 image when the
// painter asks for nothing special; the result must match what QPainter
// composites in the other cases (other formats, a painter clip), including
// the clip given with the page and what was on the image before.
TEST(PDFPage, ScreenCanvasDrawsTheSameStraightIntoImages)
{
    auto d = docOf({ QStringLiteral("Clipped") });
    auto page = d->pageAtIndex(0);
    const double scale = 1.5;
    // User space x 250..350, y 400..550: cuts the blue box (x 300..400) in two.
    QPainterPath clip;
    clip.addRect(QRectF(250, 400, 100, 150));
    enum class Way { Direct, OtherFormat, PainterClip };
    auto draw = [&](Way way) {
        QImage img(
            918, 1188, way == Way::OtherFormat ? QImage::Format_ARGB32 : QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(0, 160, 0));
        QPainter p(&img);
        if (way == Way::PainterClip)
            p.setClipRect(QRect(0, 0, 918, 1188));
        ScreenPageCanvas canvas(
            p, page->displayTransform(PDFDisplayBox::Media) * QTransform::fromScale(scale, scale));
        canvas.drawPdfPage(*page, PDFDisplayBox::Media, QTransform(), clip);
        p.end();
        return img.convertToFormat(QImage::Format_ARGB32);
    };
    const QImage direct = draw(Way::Direct);
    // Device x = user x * 1.5; device y = (792 - user y) * 1.5.
    EXPECT_EQ(direct.pixelColor(490, 480), QColor(Qt::blue)); // inside the clip
    EXPECT_EQ(direct.pixelColor(560, 480), QColor(0, 160, 0)); // clipped away
    EXPECT_EQ(direct.pixelColor(110, 1000), QColor(0, 160, 0)); // beyond the page's ink
    for (Way way : { Way::OtherFormat, Way::PainterClip }) {
        const QImage other = draw(way);
        int worst = 0;
        for (int y = 0; y < direct.height(); y += 3)
            for (int x = 0; x < direct.width(); x += 3) {
                const QRgb a = direct.pixel(x, y), b = other.pixel(x, y);
                worst = std::max({ worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                    std::abs(qBlue(a) - qBlue(b)) });
            }
        EXPECT_LE(worst, 2) << "way " << int(way);
    }
}

namespace {

// A document of one page of the size with the content and resources; more
// objects follow from number 5.
std::shared_ptr<PDFDocument> onePage(const QByteArray& size, const QByteArray& resources,
    const QByteArray& content, const QList<QByteArray>& more = {})
{
    return PDFDocument::fromData(pdftest::rawPdf(
        QList<QByteArray> {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size + "] /Contents 4 0 R /Resources "
                + resources + " >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        }
        + more));
}

} // namespace

// Content that blends in hue, saturation, colour or luminosity looks the
// same drawn straight into the screen's images (BGRA) as drawn in RGB.
TEST(PDFPage, NonSeparableBlendingLooksTheSameInEveryPixelOrder)
{
    auto doc = onePage("100 100", "<< /ExtGState << /Lum << /BM /Luminosity >> >> >>",
        "1 0.1 0.1 rg 0 0 50 100 re f 0.1 0.3 0.9 rg 50 0 50 100 re f /Lum gs 0.2 0.8 0.3 rg 0 25 100 50 re "
        "f");
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    PDFRenderOptions rgb;
    rgb.box = PDFDisplayBox::Media;
    rgb.transparent = false;
    rgb.opaqueRGB = true;
    const QImage expected = page->render(rgb).value().convertToFormat(QImage::Format_RGB32);
    PDFRenderOptions bgra = rgb;
    bgra.opaqueRGB = false;
    const QImage shown[] = { page->render(bgra).value().convertToFormat(QImage::Format_RGB32),
        ScreenPageCanvas::renderPage(*page, PDFDisplayBox::Media, 1.0, false)
            .value()
            .convertToFormat(QImage::Format_RGB32) };
    // The blended band differs from both colours below it.
    EXPECT_NE(expected.pixel(25, 50), qRgb(51, 204, 77));
    EXPECT_NE(expected.pixel(25, 50), expected.pixel(25, 10));
    for (const QImage& image : shown) {
        ASSERT_EQ(image.size(), expected.size());
        for (const QPoint at : { QPoint(25, 50), QPoint(75, 50), QPoint(25, 10), QPoint(75, 90) }) {
            const QRgb a = image.pixel(at), b = expected.pixel(at);
            EXPECT_LE(std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)) }),
                2)
                << at.x() << "," << at.y();
        }
    }
}

// A screen canvas with an image size limit draws the content's images
// scaled down to it: one-pixel stripes drawn pixel for pixel blur to gray.
TEST(PDFPage, ScreenCanvasDrawsImagesScaledDownToItsLimit)
{
    QByteArray stripes;
    for (int x = 0; x < 400; ++x)
        stripes.append(x % 2 ? '\xff' : '\x00');
    auto doc = onePage("400 10", "<< /XObject << /Im0 5 0 R >> >>", "q 400 0 0 10 0 0 cm /Im0 Do Q",
        { "<< /Type /XObject /Subtype /Image /Width 400 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent "
          "8 "
          "/Length 400 >>\nstream\n"
            + stripes + "\nendstream" });
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    const auto meanStep = [&](int limit) {
        QImage image(400, 10, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        ScreenPageCanvas canvas(p, page->displayTransform(PDFDisplayBox::Media));
        canvas.setImageMaxSize(limit);
        canvas.drawPdfPage(*page, PDFDisplayBox::Media, QTransform(), QPainterPath());
        p.end();
        double sum = 0;
        for (int x = 1; x < 400; ++x)
            sum += std::abs(qGray(image.pixel(x, 5)) - qGray(image.pixel(x - 1, 5)));
        return sum / 399;
    };
    EXPECT_GT(meanStep(0), 200);
    EXPECT_GT(meanStep(400), 200);
    EXPECT_LT(meanStep(200), 20);
}

// The page knows where its content draws images.
TEST(PDFPage, ImagesAreFoundUnderAPoint)
{
    auto d = PDFDocument::fromData(pdftest::drawPdf([](QPainter& p, QPdfWriter&) {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        p.drawImage(QRectF(100, 100, 200, 150), img); // user space x 100..300, y 542..692
        p.drawText(QPointF(72, 400), QStringLiteral("words"));
    }));
    ASSERT_TRUE(d);
    auto page = d->pageAtIndex(0);
    EXPECT_TRUE(page->isImageAtPoint(QPointF(200, 600)));
    EXPECT_FALSE(page->isImageAtPoint(QPointF(350, 600)));
    EXPECT_FALSE(page->isImageAtPoint(QPointF(200, 500)));
    EXPECT_TRUE(page->string().contains(QStringLiteral("words"))); // text unchanged by it
}

TEST(PDFPage, AnnotationsAreListedAddedAndWritten)
{
    VARNEL_REQUIRE_CORPUS();
    auto d = PDFDocument::fromFile(
        varnel::test::corpusEntry(QStringLiteral("annotation-square-circle.pdf"))->path);
    ASSERT_TRUE(d);
    auto p = d->pageAtIndex(0);
    const auto list = p->annotations();
    QStringList types;
    for (const auto& a : list)
        types << a->type();
    EXPECT_TRUE(types.contains(QStringLiteral("Square")));
    EXPECT_TRUE(types.contains(QStringLiteral("Circle")));
    EXPECT_EQ(p->annotations()[0], list[0]); // identity-stable

    auto a = std::make_shared<PDFAnnotation>(QRectF(100, 100, 50, 40), QStringLiteral("Square"));
    a->setContents(QStringLiteral("note"));
    p->addAnnotation(a);
    EXPECT_EQ(a->page(), p);
    EXPECT_EQ(p->annotations().back(), a);
    auto other = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("x") }));
    other->insertPage(p, 0); // the page moves with its annotations
    EXPECT_EQ(p->annotations().back(), a);
    EXPECT_EQ(a->contents(), QStringLiteral("note"));
    auto r = PDFDocument::fromData(other->dataRepresentation().value());
    const auto rl = r->pageAtIndex(0)->annotations();
    ASSERT_EQ(rl.size(), list.size() + 1);
    EXPECT_EQ(rl.back()->bounds(), QRectF(100, 100, 50, 40));
    EXPECT_EQ(rl.back()->contents(), QStringLiteral("note"));
    p->removeAnnotation(a);
    EXPECT_EQ(p->annotations().size(), list.size());
    EXPECT_EQ(a->page(), nullptr);
}

// The page's text is read from its content alone: marking it up (adding,
// changing, removing annotations) keeps the text read, which a change of the
// page itself does not. (Reading it again for every mark made a page of a
// thousand marks take seconds.)
TEST(PDFPage, AnnotationChangesKeepThePagesText)
{
    auto d = docOf({ QStringLiteral("the text of the page") });
    auto p = d->pageAtIndex(0);
    const auto text = p->textPage();
    const quint64 version = p->version();
    auto a = std::make_shared<PDFAnnotation>(QRectF(100, 100, 50, 40), QStringLiteral("Square"));
    p->addAnnotation(a);
    a->setContents(QStringLiteral("note"));
    p->removeAnnotation(a);
    EXPECT_GT(p->version(), version); // what is drawn changed
    EXPECT_EQ(p->textPage(), text);
    p->setRotation(90);
    EXPECT_NE(p->textPage(), text);
}

TEST(PDFPage, MovesAnAnnotationWithinAnnotsInPlace)
{
    auto d = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("Order") }));
    auto p = d->pageAtIndex(0);
    std::vector<std::shared_ptr<PDFAnnotation>> made;
    for (int i = 0; i < 4; ++i) {
        made.push_back(
            std::make_shared<PDFAnnotation>(QRectF(100 + 60 * i, 100, 50, 40), QStringLiteral("Square")));
        made.back()->setContents(QString::number(i));
        p->addAnnotation(made.back());
    }
    const auto order = [](const std::shared_ptr<PDFPage>& page) {
        QString s;
        for (const auto& a : page->annotations())
            s += a->contents();
        return s;
    };
    QTemporaryDir dir;
    const auto written = [&](const QString& name) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(plat::testing::writeFile(path, d->dataRepresentation().value()));
        const auto check = plat::testing::qpdfCheck(path);
        EXPECT_TRUE(check.ran) << "qpdf did not run";
        EXPECT_TRUE(check.passed()) << check.report.toStdString();
        return path;
    };
    const QString before = written(QStringLiteral("before.pdf"));
    const QList<int> numbers = plat::testing::qpdfPageAnnots(before).value(0);
    ASSERT_EQ(numbers.size(), 4);

    const struct
    {
        qint64 from, to;
        const char* expected;
    } moves[] = {
        { 0, 2, "1203" }, // up
        { 3, 0, "3120" }, // down
        { 1, 1, "3120" }, // same place
        { -1, 2, "3120" }, // out of range
        { 0, 4, "3120" },
    };
    for (const auto& m : moves) {
        p->moveAnnotation(m.from, m.to);
        EXPECT_EQ(order(p), QString::fromLatin1(m.expected)) << m.from << " to " << m.to;
    }
    // The same objects on the same dictionaries.
    EXPECT_EQ(p->annotations()[0], made[3]);
    EXPECT_EQ(made[3]->page(), p);

    // The written /Annots holds the same object numbers in the new order.
    const QString after = written(QStringLiteral("after.pdf"));
    const QList<int> moved = plat::testing::qpdfPageAnnots(after).value(0);
    EXPECT_EQ(moved, (QList<int> { numbers[3], numbers[1], numbers[2], numbers[0] }));
    QString contents;
    for (int n : moved)
        contents += plat::testing::qpdfObjectContents(after, n);
    EXPECT_EQ(contents, QStringLiteral("3120"));
    auto r = PDFDocument::fromData(d->dataRepresentation().value());
    EXPECT_EQ(order(r->pageAtIndex(0)), QStringLiteral("3120"));
}

TEST(PDFPage, InlineAnnotationsWithEqualKeysAreMovedAndRemovedOneAtATime)
{
    // Two annotations written inline in /Annots with the same keys, between
    // two by reference: each is its own annotation.
    const QByteArray inlineSquare = "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /Contents (x) >>";
    const QByteArray pdf = pdftest::rawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R " + inlineSquare + " "
            + inlineSquare + " 5 0 R] >>",
        "<< /Type /Annot /Subtype /Square /Rect [100 100 150 150] /Contents (a) >>",
        "<< /Type /Annot /Subtype /Square /Rect [200 100 250 150] /Contents (b) >>",
    });
    auto d = PDFDocument::fromData(pdf);
    ASSERT_TRUE(d);
    auto p = d->pageAtIndex(0);
    auto list = p->annotations();
    ASSERT_EQ(list.size(), 4u);
    const auto second = list[2];
    p->moveAnnotation(2, 0);
    list = p->annotations();
    EXPECT_EQ(list[0], second);
    EXPECT_EQ(list[0]->contents() + list[1]->contents() + list[2]->contents() + list[3]->contents(),
        QStringLiteral("xaxb"));
    // Removing one of the equal pair leaves the other in the file.
    p->removeAnnotation(second);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("inline.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, d->dataRepresentation().value()));
    const QList<int> annots = plat::testing::qpdfPageAnnots(path).value(0);
    EXPECT_EQ(annots.size(), 3) << "qpdf read " << plat::testing::qpdfPageAnnots(path).size() << " pages";
    auto r = PDFDocument::fromData(d->dataRepresentation().value());
    QString contents;
    for (const auto& a : r->pageAtIndex(0)->annotations())
        contents += a->contents();
    EXPECT_EQ(contents, QStringLiteral("axb"));
}

TEST(PDFPage, CopiesImagesAndDataRepresentation)
{
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::green);
    img.setDotsPerMeterX(int(144 / 0.0254));
    img.setDotsPerMeterY(int(144 / 0.0254));
    auto page = PDFPage::fromImage(img);
    EXPECT_EQ(page->boundsForBox(PDFDisplayBox::Media).size().toSize(), QSize(100, 50));
    const QImage r = page->contentImage(PDFDisplayBox::Media, 72, false).value();
    EXPECT_EQ(r.pixelColor(50, 25), QColor(Qt::green));

    auto d = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("Copied") }));
    auto c = d->pageAtIndex(0)->copy().value();
    EXPECT_EQ(c->document(), nullptr);
    EXPECT_EQ(c->string(), QStringLiteral("Copied"));
    d->insertPage(c, 1);
    d->insertPage(page, 2);
    EXPECT_EQ(d->pageCount(), 3);
    auto one = PDFDocument::fromData(d->pageAtIndex(1)->dataRepresentation().value());
    ASSERT_EQ(one->pageCount(), 1);
    EXPECT_EQ(one->pageAtIndex(0)->string(), QStringLiteral("Copied"));
}

// A page in no document makes a holding document of its own when first used,
// from whichever thread comes first: every thread then works on that one. Its
// making takes the document's lock without the page's held, the order every
// other path takes them in (ThreadSanitizer reports the two taken both ways,
// as setting a box of a fresh page did).
TEST(PDFPage, AFreshPageIsMadeOnceTakingTheDocumentsLockBeforeItsOwn)
{
    {
        PDFPage fresh;
        fresh.setBoundsForBox(QRectF(0, 0, 300, 200), PDFDisplayBox::Media);
        EXPECT_EQ(fresh.boundsForBox(PDFDisplayBox::Crop), QRectF(0, 0, 300, 200));
    }
    for (int round = 0; round < 8; ++round) {
        auto page = std::make_shared<PDFPage>();
        std::vector<std::shared_ptr<mu::DocCore>> cores(4);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < cores.size(); ++t)
            threads.emplace_back([&, t] {
                if (t == 0)
                    page->setBoundsForBox(QRectF(0, 0, 300, 200), PDFDisplayBox::Media);
                cores[t] = page->core();
                (void)page->boundsForBox(PDFDisplayBox::Crop);
            });
        for (auto& t : threads)
            t.join();
        for (const auto& c : cores)
            EXPECT_EQ(c, cores[0]);
        EXPECT_EQ(page->boundsForBox(PDFDisplayBox::Media), QRectF(0, 0, 300, 200));
    }
}
