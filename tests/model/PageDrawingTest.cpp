/*
 * Sends a page and a VRL_PageDrawingInput through VRL_PageDrawing::drawPage and checks the outcome
 * as recorded operations, as pixels of a rendered image, or as text and pixels of a saved PDF
 * opened again. The source PDF is made in memory, with pages of 612 by 792 points. Page space has
 * y running upwards while image rows count downwards, so a pixel check reads the row at page
 * height minus y. Most tests fill the input by hand; the saved-file test leaves that to the
 * document, its pages and a delegate.
 */
#include "model/PageDrawing.h"
#include "model/ClassSubstitution.h"
#include "model/DocumentDelegate.h"
#include "model/OcrModel.h"
#include "model/OcrRendering.h"
#include "model/PageObject.h"
#include "model/PageText.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "model/Watermark.h"

#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/RecordingPageCanvas.h"
#include "platform/testing/TestFiles.h"

#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using plat::PDFDisplayBox;
using plat::RecordedOperation;

// A PDF of US Letter pages, each with a blue block and its number as text.
QByteArray makePdf(int pages)
{
    return plat::testing::drawPdf([pages](QPainter& p, QPdfWriter& w) {
        for (int i = 0; i < pages; ++i) {
            // The writer starts with its first page open, so a new page is begun only from the
            // second on.
            if (i > 0)
                w.newPage();
            // Rows 72 to 172 from the top are y 620 to 720 in page space, the numbers the
            // shrinking test works with.
            p.fillRect(QRectF(72, 72, 200, 100), Qt::blue); // y down: near the top
            p.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
            p.drawText(QPointF(100, 300), QStringLiteral("Body %1").arg(i + 1));
        }
    });
}

// Builds one line of one word whose bottom left corner and baseline both start at the given point.
std::shared_ptr<VRL_OCRPage> ocrTree(const QString& text, const QPointF& at)
{
    auto page = VRL_OCRPage::create();
    auto line = VRL_OCRLine::create();
    auto word = VRL_OCRWord::create();
    const QFont font(QStringLiteral("DejaVu Sans"), 12);
    // Nine points per character is only a rough width for the word. The symbols below get their
    // measured advances instead.
    word->setBounds(QRectF(at.x(), at.y(), 9 * text.size(), 10)); // before the symbols: setBounds moves them
    double x = at.x();
    for (const QChar c : text) {
        // Symbol boxes as an engine finds them: one advance wide each.
        const double advance = VRL_pointMetrics(font).horizontalAdvance(QString(c));
        auto s = VRL_OCRSymbol::create();
        s->setSymbolText(VRL_OCRText::make(QString(c), { { VRL_OCRFontAttribute, font } }));
        s->setBounds(QRectF(x, at.y(), advance, 10));
        word->appendSymbol(s);
        x += advance;
    }
    word->setRecognizedText(word->text());
    line->setBounds(word->bounds()); // before the word: setBounds moves the words
    line->appendWord(word);
    line->setBaselineAtHead(at);
    page->appendLine(line);
    return page;
}

// A solid fill lets isImageOf recognise the watermark by a single pixel. Order 1 puts it behind
// the page content and order 0 on top, as the pipeline test shows.
std::shared_ptr<VRL_Watermark> imageWatermark(const QColor& colour, int drawOrder)
{
    VRL_Watermark::Source s;
    s.image = QImage(20, 20, QImage::Format_ARGB32);
    s.image.fill(colour);
    auto w = VRL_Watermark::create(QStringLiteral("w"), s, nullptr);
    w->setDrawOrder(drawOrder);
    return w;
}

// An unusual colour, so that a recorded rectangle of this colour can only come from the page
// objects.
const QColor kObjectColour(12, 34, 56);

// A document-backed input with every kind of drawing switched on.
VRL_PageDrawingInput fullInput()
{
    VRL_PageDrawingInput in;
    in.rawIndexInDocument = 0;
    in.hasDelegate = true;
    in.pageCount = 1;
    in.watermarks = { imageWatermark(Qt::green, 1), imageWatermark(Qt::magenta, 0) };
    // The tree is a temporary that is gone after this statement, so the drawing made from it has
    // to hold all it needs by itself.
    in.recognizedText = std::make_shared<const VRL_OCRTextDrawing>(
        VRL_OCRTextDrawing::of(*ocrTree(QStringLiteral("Hidden"), QPointF(100, 500))));
    in.renderOCRText = true;
    in.drawPageObjects = [](plat::PageCanvas& c, PDFDisplayBox) {
        c.painter().fillRect(QRectF(0, 0, 10, 10), kObjectColour);
    };
    in.label = QStringLiteral("Label7");
    in.pageLabel.mode = 2;
    in.pageLabel.opacity = 1;
    in.marks.drawsTrimMarks = true;
    return in;
}

// The asserts in SetUp keep a test body from running on a null document or page.
class PageDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doc = plat::PDFDocument::fromData(makePdf(2));
        ASSERT_TRUE(doc);
        page = doc->pageAtIndex(0);
        ASSERT_TRUE(page);
    }
    std::shared_ptr<plat::PDFDocument> doc;
    std::shared_ptr<plat::PDFPage> page;
};

// Returns -1 when nothing matches, so callers have to rule that out or let a comparison do it. The
// start index has to be 0 or more, as it is cast to an unsigned type.
int indexOf(const std::vector<RecordedOperation>& ops,
    const std::function<bool(const RecordedOperation&)>& pred, int from = 0)
{
    for (int i = from; i < int(ops.size()); ++i)
        if (pred(ops[size_t(i)]))
            return i;
    return -1;
}

bool isImageOf(const RecordedOperation& op, const QColor& c)
{
    // The kind is tested first because other operations need not carry an image to read a pixel
    // from.
    return op.kind == RecordedOperation::Image && op.image.pixelColor(0, 0) == c;
}

TEST_F(PageDrawing, DrawsEverythingInPipelineOrder)
{
    auto square = std::make_shared<plat::PDFAnnotation>(QRectF(300, 300, 50, 40), QStringLiteral("Square"));
    page->addAnnotation(square);
    // The second argument marks the canvas as an external target such as a file. Without it the
    // canvas counts as a screen.
    plat::RecordingPageCanvas canvas(QSize(612, 792), true);
    VRL_PageDrawing::drawPage(*page, canvas, PDFDisplayBox::Media, fullInput());
    const auto& ops = canvas.operations();

    const int behind = indexOf(ops, [](auto& op) { return isImageOf(op, Qt::green); });
    // Recognised text under a visible page is drawn with a fully transparent pen: there to be
    // searched and copied, but not seen.
    const int ocr = indexOf(
        ops, [](auto& op) { return op.kind == RecordedOperation::Text && op.pen.color().alpha() == 0; });
    const int content = indexOf(ops, [](auto& op) { return op.kind == RecordedOperation::PdfPage; });
    const int annotation = indexOf(
        ops, [&](auto& op) { return op.kind == RecordedOperation::Annotation && op.object == square.get(); });
    const int onTop = indexOf(ops, [](auto& op) { return isImageOf(op, Qt::magenta); });
    const int object = indexOf(ops,
        [](auto& op) { return op.kind == RecordedOperation::Rects && op.brush.color() == kObjectColour; });
    const int label = indexOf(ops,
        [](auto& op) { return op.kind == RecordedOperation::Text && op.text == QStringLiteral("Label7"); });
    // Looks only from the label onwards, since earlier steps may record paths of their own. The
    // max keeps a missing label, -1, from becoming a huge start index.
    const int marks = indexOf(
        ops, [](auto& op) { return op.kind == RecordedOperation::Path; }, std::max(label, 0));
    // Checking the first index is enough to catch any missing step: each later one has to be
    // greater, so a -1 breaks the chain.
    EXPECT_GE(behind, 0);
    EXPECT_LT(behind, ocr);
    EXPECT_LT(ocr, content);
    EXPECT_LT(content, annotation);
    EXPECT_LT(annotation, onTop);
    EXPECT_LT(onTop, object);
    EXPECT_LT(object, label);
    EXPECT_LT(label, marks);
    // Plain page: the content untransformed, clipped to the drawn box.
    EXPECT_TRUE(ops[size_t(content)].pageTransform.isIdentity());
    EXPECT_EQ(ops[size_t(content)].pageClip.boundingRect(), QRectF(0, 0, 612, 792));
    EXPECT_EQ(ops[size_t(object)].deviceBounds(), QRectF(0, 0, 10, 10));
    // Everything is clipped to the box; nothing of the painter state leaks.
    EXPECT_TRUE(ops[size_t(object)].clipped);
    EXPECT_TRUE(canvas.currentTransform().isIdentity());
    EXPECT_FALSE(canvas.painter().hasClipping());
}

TEST_F(PageDrawing, HiddenPageImageDrawsBlackTextAndNoContent)
{
    auto in = fullInput();
    // With the page image hidden, the recognised text takes its place, so it turns from
    // transparent to black. The watermark on top is still drawn.
    in.hideOriginalPage = true;
    plat::RecordingPageCanvas canvas; // screen
    VRL_PageDrawing::drawPage(*page, canvas, PDFDisplayBox::Media, in);
    EXPECT_TRUE(canvas.operations(RecordedOperation::PdfPage).empty());
    const auto texts = canvas.operations(RecordedOperation::Text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].pen.color(), QColor(Qt::black));
    EXPECT_EQ(indexOf(canvas.operations(), [](auto& op) { return isImageOf(op, Qt::magenta); }) >= 0, true);
}

TEST_F(PageDrawing, AnnotationsOnlyNeedsAnExternalTarget)
{
    auto in = fullInput();
    // The same flag goes to both canvases. The screen ignores it and still draws the page content,
    // while the external target leaves that out and keeps the page objects.
    in.renderAnnotationsOnly = true;
    plat::RecordingPageCanvas screen;
    VRL_PageDrawing::drawPage(*page, screen, PDFDisplayBox::Media, in);
    EXPECT_EQ(screen.operations(RecordedOperation::PdfPage).size(), 1u);
    plat::RecordingPageCanvas file(QSize(612, 792), true);
    VRL_PageDrawing::drawPage(*page, file, PDFDisplayBox::Media, in);
    EXPECT_TRUE(file.operations(RecordedOperation::PdfPage).empty());
    EXPECT_EQ(file.operations(RecordedOperation::Rects).front().brush.color(), kObjectColour);
}

TEST_F(PageDrawing, DetachedContentsReplaceThePageContent)
{
    auto in = fullInput();
    // Counts the calls, because contents drawn twice would look the same on the page.
    int detachedCalls = 0;
    in.drawDetachedContents = [&](plat::PageCanvas& c, PDFDisplayBox box) {
        ++detachedCalls;
        EXPECT_EQ(box, PDFDisplayBox::Media);
        c.painter().fillRect(QRectF(5, 5, 1, 1), Qt::yellow);
    };
    page->addAnnotation(
        std::make_shared<plat::PDFAnnotation>(QRectF(300, 300, 50, 40), QStringLiteral("Square")));
    plat::RecordingPageCanvas canvas(QSize(612, 792), true);
    VRL_PageDrawing::drawPage(*page, canvas, PDFDisplayBox::Media, in);
    EXPECT_EQ(detachedCalls, 1);
    EXPECT_TRUE(canvas.operations(RecordedOperation::PdfPage).empty());
    const auto& ops = canvas.operations();
    const int detached = indexOf(ops, [](auto& op) { return op.brush.color() == QColor(Qt::yellow); });
    const int annotation = indexOf(ops, [](auto& op) { return op.kind == RecordedOperation::Annotation; });
    EXPECT_GE(detached, 0);
    // The replacement has to sit where the page content was, below the annotations, or it would
    // cover them.
    EXPECT_LT(detached, annotation);
}

TEST_F(PageDrawing, PagesWithoutDelegateOrIndexLeaveOutWhatNeedsThem)
{
    auto in = fullInput();
    // The input still holds watermarks, a label and marks. Taking away the delegate alone has to
    // suppress all three.
    in.hasDelegate = false;
    plat::RecordingPageCanvas canvas(QSize(612, 792), true);
    VRL_PageDrawing::drawPage(*page, canvas, PDFDisplayBox::Media, in);
    // Content, recognised text and objects; no watermark, label or mark.
    EXPECT_TRUE(canvas.operations(RecordedOperation::Image).empty());
    EXPECT_TRUE(canvas.operations(RecordedOperation::Path).empty());
    EXPECT_EQ(canvas.operations(RecordedOperation::PdfPage).size(), 1u);
    EXPECT_EQ(canvas.operations(RecordedOperation::Rects).size(), 1u);
    EXPECT_FALSE(canvas.operations(RecordedOperation::Text).empty());

    // A filler page (no index) draws its label and marks but no watermark.
    in = fullInput();
    // Only the index is missing here, which separates what depends on it from what depends on the
    // delegate.
    in.rawIndexInDocument = plat::PDFNotFound;
    plat::RecordingPageCanvas filler(QSize(612, 792), true);
    VRL_PageDrawing::drawPage(*page, filler, PDFDisplayBox::Media, in);
    EXPECT_TRUE(filler.operations(RecordedOperation::Image).empty());
    EXPECT_FALSE(filler.operations(RecordedOperation::Path).empty());
}

TEST_F(PageDrawing, WatermarksDrawHighestLayerFirstWithTheirOwnPageNumber)
{
    VRL_PageDrawingInput in;
    in.hasDelegate = true;
    // The index counts from 0 and the printed number from 1, so index 1 of 2 pages reads "2/2".
    in.rawIndexInDocument = 1;
    in.pageCount = 2;
    auto low = imageWatermark(Qt::red, 0);
    auto high = imageWatermark(Qt::blue, 0);
    high->setLayer(5);
    auto numbered = VRL_Watermark::create(QStringLiteral("p $pageNumber/$totalPages"), {}, nullptr);
    numbered->setLayer(1);
    // Listed as layers 0, 1 and 5, the reverse of the expected order, so drawing them as listed
    // would fail.
    in.watermarks = { low, numbered, high };
    plat::RecordingPageCanvas canvas;
    VRL_PageDrawing::drawPage(*page, canvas, PDFDisplayBox::Media, in);
    const auto& ops = canvas.operations();
    const int blue = indexOf(ops, [](auto& op) { return isImageOf(op, Qt::blue); });
    const int text = indexOf(ops, [](auto& op) { return op.kind == RecordedOperation::Text; });
    const int red = indexOf(ops, [](auto& op) { return isImageOf(op, Qt::red); });
    EXPECT_LT(blue, text);
    EXPECT_LT(text, red);
    // Joins the pieces, since one string may be recorded as several text operations.
    QString drawn;
    for (const auto& op : canvas.operations(RecordedOperation::Text))
        drawn += op.text;
    EXPECT_EQ(drawn, QStringLiteral("p 2/2"));
}

TEST_F(PageDrawing, DisplaySpaceMatchesThePdfLayersDisplayTransform)
{
    // A box away from the origin and not square, so a forgotten offset or a width taken for a
    // height shows up.
    const QRectF crop(30, 40, 500, 700);
    page->setBoundsForBox(crop, PDFDisplayBox::Crop);
    for (int rotation : { 0, 90, 180, 270 }) {
        page->setRotation(rotation);
        const QSizeF shown = page->displaySize(PDFDisplayBox::Crop);
        // The layer's transform runs downwards from the top-left corner.
        const QTransform expected
            = page->displayTransform(PDFDisplayBox::Crop) * QTransform(1, 0, 0, -1, 0, shown.height());
        const QTransform ours = VRL_PageDrawing::displaySpaceTransform(crop, rotation);
        // Three points that do not lie on one line fix an affine transform completely, so
        // agreement here means agreement everywhere.
        for (const QPointF& p : { QPointF(30, 40), QPointF(530, 40), QPointF(100, 600) }) {
            const QPointF a = ours.map(p), b = expected.map(p);
            EXPECT_NEAR(a.x(), b.x(), 1e-6) << rotation;
            EXPECT_NEAR(a.y(), b.y(), 1e-6) << rotation;
        }
    }
}

TEST_F(PageDrawing, MirroringFlipsTheDisplayedPageLeftToRight)
{
    VRL_PageDrawingInput in;
    in.hasDelegate = true;
    in.drawPagesMirrored = true;
    in.rawIndexInDocument = 0;
    // The rectangle is 10 wide and 20 high, so a mirror about the wrong axis or a swap of the axes
    // changes the result.
    in.drawPageObjects = [](plat::PageCanvas& c, PDFDisplayBox) {
        c.painter().fillRect(QRectF(0, 0, 10, 20), kObjectColour);
    };
    for (int rotation : { 0, 90, 180, 270 }) {
        page->setRotation(rotation);
        plat::RecordingPageCanvas canvas;
        VRL_PageDrawing::drawPage(*page, canvas, PDFDisplayBox::Media, in);
        const auto rects = canvas.operations(RecordedOperation::Rects);
        ASSERT_EQ(rects.size(), 1u);
        // In the page's own orientation: always mirrored about the vertical axis.
        EXPECT_EQ(rects[0].deviceBounds(), QRectF(602, 0, 10, 20)) << rotation;
        EXPECT_EQ(canvas.operations(RecordedOperation::PdfPage)[0].pageTransform.map(QPointF(0, 0)),
            QPointF(612, 0));
    }
}

TEST_F(PageDrawing, AResizedPageScalesItsContentAndKeepsItsBoxes)
{
    page->setBoundsForBox(QRectF(0, 0, 1224, 1584), PDFDisplayBox::Media);
    page->setBoundsForBox(QRectF(0, 0, 1224, 1584), PDFDisplayBox::Crop);
    // Kept for comparison after drawing, which must not leave the page with other boxes than it
    // had.
    const auto before = VRL_boxesOfPage(*page);
    VRL_PageDrawingInput in;
    in.rawIndexInDocument = 0;
    in.scalesToCurrentMediaBox = true;
    // The box as first loaded, which the content still fits. At scale 2 its 612 by 792 points fill
    // the new 1224 by 1584.
    in.originalMediaBox = QRectF(0, 0, 612, 792);
    in.scale = QSizeF(2, 2);
    in.drawPageObjects = [](plat::PageCanvas& c, PDFDisplayBox) {
        c.painter().fillRect(QRectF(0, 0, 10, 10), kObjectColour);
    };
    plat::RecordingPageCanvas canvas;
    VRL_PageDrawing::drawPage(*page, canvas, PDFDisplayBox::Media, in);
    EXPECT_EQ(canvas.operations(RecordedOperation::Rects)[0].deviceBounds(), QRectF(0, 0, 20, 20));
    const auto content = canvas.operations(RecordedOperation::PdfPage)[0];
    EXPECT_EQ(content.pageTransform, QTransform::fromScale(2, 2));
    EXPECT_EQ(content.pageClip.boundingRect(), QRectF(0, 0, 1224, 1584));
    // The canvas's overlays find the objects and annotations through the same transform.
    EXPECT_EQ(VRL_PageDrawing::pageSpaceDrawingTransform(*page, in), QTransform::fromScale(2, 2));
    EXPECT_EQ(VRL_boxesOfPage(*page), before);

    // A new box away from the origin (a resize centres it on the old one):
    // the content goes into it, not where the first-loaded box lay.
    page->setBoundsForBox(QRectF(-306, -396, 1224, 1584), PDFDisplayBox::Media);
    page->setBoundsForBox(QRectF(-306, -396, 1224, 1584), PDFDisplayBox::Crop);
    // Scales first and then moves, so the corner (0, 0) lands on (-306, -396) and (612, 792) on
    // (918, 1188). In the other order the offset would be doubled as well.
    const QTransform moved = QTransform::fromScale(2, 2) * QTransform::fromTranslate(-306, -396);
    EXPECT_EQ(VRL_PageDrawing::pageSpaceDrawingTransform(*page, in), moved);
    plat::RecordingPageCanvas movedCanvas;
    VRL_PageDrawing::drawPage(*page, movedCanvas, PDFDisplayBox::Media, in);
    EXPECT_EQ(movedCanvas.operations(RecordedOperation::PdfPage)[0].pageTransform, moved);
    EXPECT_EQ(movedCanvas.operations(RecordedOperation::PdfPage)[0].pageClip.boundingRect(),
        QRectF(-306, -396, 1224, 1584));
    page->setBoundsForBox(QRectF(0, 0, 1224, 1584), PDFDisplayBox::Media);
    page->setBoundsForBox(QRectF(0, 0, 1224, 1584), PDFDisplayBox::Crop);

    // Centred without scaling: the first-loaded size sits in the middle.
    in.scale = QSizeF(1, 1);
    // Half of the spare room goes on each side: (1224 - 612) / 2 = 306 across and (1584 - 792) / 2
    // = 396 up.
    in.proportionateScalingAlignment = 1;
    EXPECT_EQ(VRL_PageDrawing::proportionateScalingOffsetForBox(in, before, 0, PDFDisplayBox::Media),
        QPointF(306, 396));
    EXPECT_EQ(VRL_PageDrawing::proportionateScalingOffsetForBox(in, before, 0, PDFDisplayBox::Crop),
        QPointF(306, 396));
    in.proportionateScalingAlignment = 3;
    EXPECT_EQ(VRL_PageDrawing::proportionateScalingOffsetForBox(in, before, 0, PDFDisplayBox::Media),
        QPointF(0, 0));
    in.proportionateScalingAlignment = 7;
    EXPECT_EQ(VRL_PageDrawing::proportionateScalingOffsetForBox(in, before, 0, PDFDisplayBox::Media),
        QPointF(0, 0));
    // An unset first-loaded box or a zero scale never yields infinities.
    in.originalMediaBox = QRectF();
    EXPECT_TRUE(VRL_PageDrawing::drawingTransformForBox(in, before, 0, PDFDisplayBox::Media).isIdentity());
    in.originalMediaBox = QRectF(0, 0, 612, 792);
    in.scale = QSizeF(0, 0);
    const QTransform t = VRL_PageDrawing::drawingTransformForBox(in, before, 0, PDFDisplayBox::Media);
    EXPECT_TRUE(std::isfinite(t.m11()) && std::isfinite(t.dx()));
}

// ---- rendered pages ---------------------------------------------------------------------------

QImage renderWithPipeline(plat::PDFPage& page, const VRL_PageDrawingInput& in)
{
    // One pixel per point, with width and height as displayed, so a rotated page gets an image of
    // the right shape.
    const QSizeF size = page.displaySize(PDFDisplayBox::Media);
    QImage img(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // The image starts with undefined pixels, and white also matches the opaque background of the
    // reference rendering.
    img.fill(Qt::white);
    QPainter p(&img);
    plat::ScreenPageCanvas canvas(p, page.displayTransform(PDFDisplayBox::Media));
    VRL_PageDrawing::drawPage(page, canvas, PDFDisplayBox::Media, in);
    // Ends painting before the image is read, so that all drawing has reached it.
    p.end();
    return img.convertToFormat(QImage::Format_RGB32);
}

QImage renderWithMuPDF(const plat::PDFPage& page)
{
    plat::PDFRenderOptions options;
    options.box = PDFDisplayBox::Media;
    // An opaque background, so that empty areas compare as white against white.
    options.transparent = false;
    return page.render(options).value().convertToFormat(QImage::Format_RGB32);
}

// Mean absolute difference per channel (0-255).
double difference(const QImage& a, const QImage& b)
{
    // Images of different size count as the greatest possible difference, which fails any
    // threshold and keeps the loop within both images.
    if (a.size() != b.size())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

TEST_F(PageDrawing, RenderedPagesMatchMuPDFsOwnRendering)
{
    VRL_PageDrawingInput in;
    in.rawIndexInDocument = 0;
    const QImage reference = renderWithMuPDF(*page);
    const QImage ours = renderWithPipeline(*page, in);
    // The threshold leaves room for smoothing at glyph edges but not for missing content. Without
    // the blue block, 20000 pixels would differ by 510 each, a mean of about 7.
    EXPECT_LT(difference(ours, reference), 0.5);
    EXPECT_EQ(ours.pixelColor(150, 100), QColor(Qt::blue));

    in.hasDelegate = true;
    in.drawPagesMirrored = true;
    // The reference is flipped left to right only, which is all that mirroring may do to the page.
    EXPECT_LT(difference(renderWithPipeline(*page, in), reference.mirrored(true, false)), 0.5);

    page->setRotation(90);
    // Switched off again so the rotated page is compared with an unflipped reference.
    in.drawPagesMirrored = false;
    EXPECT_LT(difference(renderWithPipeline(*page, in), renderWithMuPDF(*page)), 0.5);
}

TEST_F(PageDrawing, RenderedMarksAndLabelLandWhereTheSettingsSay)
{
    // The trim box lies 36 points inside the page on each side, which leaves room to draw the
    // marks.
    page->setBoundsForBox(QRectF(36, 36, 540, 720), PDFDisplayBox::Trim);
    VRL_PageDrawingInput in;
    in.hasDelegate = true;
    in.rawIndexInDocument = 0;
    in.marks.drawsTrimMarks = true;
    in.marks.finishingMarksLineWidth = 2;
    in.marks.trimMarkColor = Qt::red;
    in.label = QStringLiteral("XXXX");
    in.pageLabel.mode = 2;
    in.pageLabel.opacity = 1;
    in.pageLabel.oddPagesJustification = 1;
    in.pageLabel.horizontalMargin = 40;
    in.pageLabel.verticalMargin = 10;
    in.canvasDisplayBox = PDFDisplayBox::Media;
    in.pageListIndex = 0;
    const QImage img = renderWithPipeline(*page, in);
    // Bottom-left horizontal trim mark: user (36 - 5 - 15 .. 31, 36), image y = 792 - 36.
    EXPECT_EQ(img.pixelColor(25, 792 - 36), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(36, 792 - 25), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(36, 792 - 36), QColor(Qt::white)); // the gap at the corner
    // The label sits at the bottom right, 40 points in and 10 up: dark pixels there.
    const QRectF label = VRL_PageLabel::boundsForPageLabel(
        in.label, in.pageLabel, 0, QRectF(0, 0, 612, 792), QRectF(0, 0, 612, 792));
    int dark = 0;
    // QRectF::bottom() is the larger y, which is the upper edge in page space. That is why the
    // rows run from 792 - bottom down to 792 - top.
    for (int y = int(792 - label.bottom()); y < int(792 - label.top()); ++y)
        for (int x = int(label.left()); x < int(label.right()); ++x)
            dark += qGray(img.pixel(x, y)) < 100;
    // Asks only for some dark pixels, since the exact number depends on how the font is rendered.
    EXPECT_GT(dark, 10);
    EXPECT_NEAR(label.right(), 612 - 40, 1e-6);
}

// ---- written files ------------------------------------------------------------------------------

// A document as the pages see it, with marks, labels and watermarks on.
class MarkingDelegate : public VRL_DocumentDelegate, public VRL_DrawingSettingsSource
{
public:
    const VRL_DrawingSettingsSource* drawingSettingsSource() const override { return this; }
    VRL_DocumentDrawingSettings drawingSettings() const override
    {
        VRL_DocumentDrawingSettings s;
        s.canvasDisplayBox = PDFDisplayBox::Media;
        for (const auto& w : marks)
            s.watermarks.push_back(w);
        s.pageLabel.mode = 1;
        s.pageLabel.opacity = 0.5;
        s.pageLabel.fontSize = 12;
        s.pageLabel.oddPagesJustification = 2;
        s.pageLabel.evenPagesJustification = 2;
        s.marks.drawsTrimMarks = true;
        // Gap and length put the marks where the rendering test above found them, so the same
        // pixel can be checked in the saved file.
        s.marks.trimMarkHorizontalGap = 5;
        s.marks.trimMarkHorizontalLength = 15;
        s.marks.trimMarkVerticalLength = 15;
        s.marks.trimMarkColor = Qt::red;
        s.marks.finishingMarksLineWidth = 2;
        return s;
    }
    qint64 pageListIndexOfPage(const plat::PDFPage* page) const override { return page ? page->index() : -1; }
    QList<std::shared_ptr<VRL_Watermark>> marks;
};

// A page object with a fixed box and colour and no state, so a copy is simply a new one. Its
// middle, (425, 625), is looked up in the saved page.
class FilledObject : public VRL_PageObject
{
public:
    std::shared_ptr<VRL_PageObject> copy() const override { return std::make_shared<FilledObject>(); }
    void drawWithBox(plat::PageCanvas& canvas, PDFDisplayBox) override
    {
        canvas.painter().fillRect(bounds(), kObjectColour);
    }
    QRectF bounds() const override { return QRectF(400, 600, 50, 50); }
    void setStrokeStyle(unsigned) override { }
};

// Returns what the tool printed and sets the exit code, with -1 for a crash so that a check for 0
// fails.
QString runTool(const QString& tool, const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(60000);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(PageDrawingFile, ASavedDocumentKeepsMarksLabelsWatermarksAndRecognisedText)
{
    // Comes before the document is loaded, because the pages it hands out have to be castable to
    // VRL_PDFPage below.
    VRL_installClassSubstitution();
    auto doc = VRL_PDFDocument::fromData(makePdf(2));
    ASSERT_TRUE(doc);
    MarkingDelegate delegate;
    doc->setDelegate(&delegate);
    auto watermark = VRL_Watermark::create(QStringLiteral("Draft $pageNumber"), {}, doc);
    // Restricted to the first page, so the second page can show that the restriction reaches the
    // file.
    watermark->setPageDistribution(VRLWatermarkFirstPage);
    delegate.marks = { watermark };
    for (int i = 0; i < 2; ++i) {
        auto page = VRL_PDFPage::cast(doc->pageAtIndex(i));
        ASSERT_TRUE(page);
        page->finishSetup();
        page->setBoundsForBox(QRectF(36, 36, 540, 720), PDFDisplayBox::Trim);
        page->setOcrPageInfo(
            ocrTree(i == 0 ? QStringLiteral("Searchable") : QStringLiteral("Findable"), QPointF(300, 650)));
        page->setRenderOCRText(true);
        page->setPrivateLabel(QStringLiteral("Label%1").arg(i + 1));
        page->addShape(std::make_shared<FilledObject>());
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.pdf"));
    QString error;
    // The delegate must still be set here, as marks, labels and watermarks come from its settings
    // while the file is written.
    ASSERT_TRUE(doc->writeToFile(path, {}, &error)) << error.toStdString();
    // The document is declared before the delegate and so outlives it. Detaching keeps it from
    // holding a pointer to a destroyed object.
    doc->setDelegate(nullptr);

    // Opened with the plain document class and without a delegate, so whatever is found now is in
    // the file itself.
    auto reopened = plat::PDFDocument::fromFile(path);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->pageCount(), 2);
    const QString first = reopened->pageAtIndex(0)->string();
    EXPECT_TRUE(first.contains(QStringLiteral("Body 1")));
    EXPECT_TRUE(first.contains(QStringLiteral("Searchable")));
    EXPECT_TRUE(first.contains(QStringLiteral("Label1")));
    EXPECT_TRUE(first.contains(QStringLiteral("Draft 1")));
    const QString second = reopened->pageAtIndex(1)->string();
    EXPECT_TRUE(second.contains(QStringLiteral("Findable")));
    EXPECT_TRUE(second.contains(QStringLiteral("Label2")));
    EXPECT_FALSE(second.contains(QStringLiteral("Draft")));
    // The invisible text stays invisible; marks and objects are page content.
    const QImage img = reopened->pageAtIndex(0)->contentImage(PDFDisplayBox::Media, 72, false).value();
    EXPECT_EQ(img.pixelColor(25, 792 - 36), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(425, 792 - 625), kObjectColour);
    int dark = 0;
    // Covers the strip where the recognised word lies, from x 300 and y 650 upwards. The limit of
    // 200 would catch even faint grey, so a zero count means nothing was painted there.
    for (int y = 792 - 662; y < 792 - 648; ++y)
        for (int x = 300; x < 390; ++x)
            dark += qGray(img.pixel(x, y)) < 200;
    EXPECT_EQ(dark, 0);

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    // The outside tools are optional. The checks above have already run by now, and a missing tool
    // is reported as a skip, not as a failure.
    if (pdftotext.isEmpty() || qpdf.isEmpty())
        GTEST_SKIP() << "pdftotext or qpdf is not installed";
    int code = 0;
    // The dash makes pdftotext write to its standard output, where runTool picks the text up.
    const QString text = runTool(pdftotext, { path, QStringLiteral("-") }, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(text.contains(QStringLiteral("Searchable"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Findable")));
    // Has a second program check the structure of the file, since a reader may open a damaged one
    // without complaint.
    runTool(qpdf, { QStringLiteral("--check"), path }, &code);
    EXPECT_EQ(code, 0);
}

} // namespace

// A page made smaller with its content scaled to fit shows all of its
// first-loaded page, not only what lay inside the new box before scaling:
// on screen and in the record of what was drawn.
TEST_F(PageDrawing, AShrunkPageShowsAllOfItsScaledContent)
{
    page->setBoundsForBox(QRectF(0, 0, 306, 396), PDFDisplayBox::Media);
    page->setBoundsForBox(QRectF(0, 0, 306, 396), PDFDisplayBox::Crop);
    VRL_PageDrawingInput in;
    in.rawIndexInDocument = 0;
    in.scalesToCurrentMediaBox = true;
    in.originalMediaBox = QRectF(0, 0, 612, 792);
    // Half the size each way, so 612 by 792 fits the new 306 by 396 box exactly.
    in.scale = QSizeF(0.5, 0.5);

    plat::RecordingPageCanvas canvas;
    VRL_PageDrawing::drawPage(*page, canvas, PDFDisplayBox::Media, in);
    const auto content = canvas.operations(RecordedOperation::PdfPage)[0];
    // The recorded area is the box as first loaded, in coordinates before scaling. Clipping to the
    // new box at that stage would keep only the lower left quarter of the page.
    EXPECT_EQ(content.area, QRectF(0, 0, 612, 792));
    EXPECT_EQ(content.pageTransform, QTransform::fromScale(0.5, 0.5));

    // The blue block lies at user (72..272, 620..720): outside the new box
    // before scaling, at (36..136, 310..360) after.
    const QImage img = renderWithPipeline(*page, in);
    ASSERT_EQ(img.size(), QSize(306, 396));
    // The middle of the scaled block. The second pixel is in the same row but right of the block's
    // edge at 136, so it has to stay white.
    EXPECT_EQ(QColor(img.pixel(86, 396 - 335)), QColor(Qt::blue));
    EXPECT_EQ(QColor(img.pixel(200, 396 - 335)), QColor(Qt::white));
}
