/*
 * Checks which pages a watermark is drawn on, how its text variables expand, and where its image
 * or text lands. Most drawing tests set up a watermark, run it through a helper that paints one
 * page into a fresh recording canvas, and compare the recorded operations with rectangles worked
 * out by hand. Page indexes passed to drawing and selection count from 0, while ranges and the
 * expanded page number count from 1. Fitted text is instead painted into an image and measured by
 * its dark pixels. The last test covers the transformer that tells the tiling mode from the
 * others.
 */
#include "model/Watermark.h"
#include "model/WatermarkTransformer.h"

#include "model/PageText.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/RecordingPageCanvas.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <QPainter>

namespace {

using plat::RecordedOperation;

// The font is put into the character format of the inserted text, so it travels with the text
// rather than resting on the document's default font.
std::shared_ptr<QTextDocument> textOf(const QString& s)
{
    auto doc = std::make_shared<QTextDocument>();
    QTextCharFormat f;
    f.setFont(QFont("DejaVu Sans", 20));
    QTextCursor(doc.get()).insertText(s, f);
    return doc;
}

VRL_Watermark::Source imageSource(int w, int h)
{
    VRL_Watermark::Source s;
    // A new QImage holds uninitialised pixels, so it must be filled before use.
    s.image = QImage(w, h, QImage::Format_ARGB32);
    s.image.fill(Qt::red);
    return s;
}

// Pages are inserted at their own index, which appends them in order. Without attributes the
// document's attributes are left untouched.
std::shared_ptr<plat::PDFDocument> documentWith(int pages, const QVariantMap& attributes = {})
{
    auto doc = std::make_shared<plat::PDFDocument>();
    for (int i = 0; i < pages; ++i)
        doc->insertPage(std::make_shared<plat::PDFPage>(), i);
    if (!attributes.isEmpty())
        doc->setDocumentAttributes(attributes);
    return doc;
}

// Paints one page and returns what was recorded. The canvas is new for each call, so counts from
// earlier calls never add up. The index counts from 0, order is the drawing pass, and total is the
// page count that selection by last or excluded page depends on.
std::vector<RecordedOperation> drawn(
    const VRL_Watermark& w, const QRectF& r, qint64 index = 0, int order = 0, qint64 total = 1)
{
    plat::RecordingPageCanvas canvas;
    w.drawInRect(canvas.painter(), r, index, order, total);
    return canvas.operations();
}

QRectF deviceRect(const RecordedOperation& op)
{
    return op.deviceBounds();
}

// Compares part by part, so a failure names the coordinate that is off, and the caller can widen
// the tolerance where rotation or scaling leaves rounding errors.
void expectRect(const QRectF& a, const QRectF& b, double tolerance = 1e-6)
{
    EXPECT_NEAR(a.x(), b.x(), tolerance);
    EXPECT_NEAR(a.y(), b.y(), tolerance);
    EXPECT_NEAR(a.width(), b.width(), tolerance);
    EXPECT_NEAR(a.height(), b.height(), tolerance);
}

TEST(Watermark, NameOnlyWatermarkDefaults)
{
    // An empty source makes the name serve as the text, which is why this watermark has font
    // attributes and the image one below has none.
    VRL_Watermark w(QStringLiteral("DRAFT"), {}, nullptr);
    EXPECT_TRUE(w.useNameAsSource());
    EXPECT_DOUBLE_EQ(
        w.fontAttributes().value(VRL_Watermark::FontAttribute).value<QFont>().pointSizeF(), 24.0);
    EXPECT_DOUBLE_EQ(w.opacity(), 1.0);
    EXPECT_EQ(w.alignment(), VRLWatermarkAlignCenter);
    EXPECT_EQ(w.previewPageNumber(), 1);
    const QFont f = w.fontAttributes().value(VRL_Watermark::FontAttribute).value<QFont>();
    // Measured in points: 10 wider than the text, one line high.
    const QFontMetricsF metrics = VRL_pointMetrics(f);
    EXPECT_NEAR(w.width(), metrics.horizontalAdvance(QStringLiteral("DRAFT")) + 10, 1.0);
    EXPECT_NEAR(w.height(), metrics.height(), 1.5);
    EXPECT_EQ(w.originalSize(), QSizeF(w.width(), w.height()));

    VRL_Watermark image(QStringLiteral("logo"), imageSource(40, 30), nullptr);
    EXPECT_FALSE(image.useNameAsSource());
    EXPECT_TRUE(image.fontAttributes().isEmpty());
    EXPECT_EQ(image.originalSize(), QSizeF(40, 30));
}

TEST(Watermark, RangeTokensCoverTheirPages)
{
    struct Case
    {
        const char* token;
        QList<int> covered;
    };
    // The numbers in a token are its bounds, in either order; one number covers just itself, and a
    // token without digits covers nothing. Words around the numbers are skipped, as in "p. 2 to
    // 3".
    const Case cases[] = { { "3-7", { 3, 4, 5, 6, 7 } }, { "7-3", { 3, 4, 5, 6, 7 } }, { "5", { 5 } },
        { "1-1", { 1 } }, { "2-2", { 2 } }, { "-", {} }, { "p. 2 to 3", { 2, 3 } } };
    // Trying pages 1 to 9 also checks the pages just outside each range, such as 2 and 8 for
    // "3-7".
    for (const auto& c : cases)
        for (int page = 1; page <= 9; ++page)
            EXPECT_EQ(
                VRL_watermarkRangeCoversPage(QString::fromLatin1(c.token), page), c.covered.contains(page))
                << c.token << " page " << page;
}

TEST(Watermark, PageSelectionByDistributionAndExclusion)
{
    VRL_Watermark w(QStringLiteral("w"), {}, nullptr);
    // Asks with an index from 0 but collects page numbers from 1, so the expected lists read like
    // the range tokens.
    auto selected = [&](qint64 count) {
        QList<int> pages;
        for (qint64 i = 0; i < count; ++i)
            if (w.selectsPage(i, count))
                pages << int(i + 1);
        return pages;
    };
    w.setPageDistribution(VRLWatermarkEvenPages);
    EXPECT_EQ(selected(6), (QList<int> { 2, 4, 6 }));
    w.setPageDistribution(VRLWatermarkOddPages);
    EXPECT_EQ(selected(5), (QList<int> { 1, 3, 5 }));
    w.setPageDistribution(VRLWatermarkFirstPage);
    w.setPageExclusion(VRLWatermarkExcludeFirst);
    // Exclusion is applied on top of the distribution: the first page is chosen and then taken out
    // again.
    EXPECT_TRUE(selected(5).isEmpty());
    w.setPageDistribution(VRLWatermarkAllPages);
    w.setPageExclusion(VRLWatermarkExcludeLast);
    // In a document of one page the last page is also the first, so nothing is left.
    EXPECT_TRUE(selected(1).isEmpty());
    w.setPageExclusion(VRLWatermarkExcludeFirstAndLast);
    EXPECT_EQ(selected(4), (QList<int> { 2, 3 }));
    w.setPageDistribution(VRLWatermarkPagesInList);
    // An empty list selects no page; it does not mean the whole document.
    EXPECT_TRUE(selected(4).isEmpty());
    w.setPageRanges({ QStringLiteral("1"), QStringLiteral("4-3") });
    EXPECT_EQ(selected(4), (QList<int> { 1, 3, 4 })); // exclusions do not apply to lists
    w.setPageDistribution(VRLWatermarkLastPage);
    w.setPageExclusion(VRLWatermarkExcludeNone);
    EXPECT_EQ(selected(3), (QList<int> { 3 }));
}

TEST(Watermark, VariablesExpandOnceWithTheirStyling)
{
    // The title's value itself contains variable names. If replaced text were scanned again,
    // "$author" inside it would turn into "Ann".
    auto pdf = documentWith(7,
        { { plat::PDFDocumentAttribute::Author, QStringLiteral("Ann") },
            { plat::PDFDocumentAttribute::Title, QStringLiteral("$author's $subject") } });
    VRL_Watermark w(QStringLiteral("w"), {}, pdf);
    auto doc = std::make_shared<QTextDocument>();
    QTextCursor cursor(doc.get());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("Page "));
    cursor.insertText(QStringLiteral("$pageNumber"), bold);
    cursor.insertText(QStringLiteral(" of $totalPages, $pageNumber; $title by $author"));
    // The 5 is written as given, so the caller passes a page number, not an index.
    const auto out = w.attributedStringByParsingVariables(*doc, 5);
    // Only the first of each; the title's own "$author" and "$subject" stay.
    EXPECT_EQ(out->toPlainText(), QStringLiteral("Page 5 of 7, $pageNumber; $author's $subject by Ann"));
    QTextCursor at(out.get());
    // A cursor reports the format of the character before it. "Page " takes positions 0 to 4 and
    // "5" is the next character, so position 6 reads the format of the replaced text, which must
    // keep the bold of the variable.
    at.setPosition(6); // after "5"
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);

    // A value the document lacks is written as nothing.
    VRL_Watermark orphan(QStringLiteral("w"), {}, nullptr);
    EXPECT_EQ(orphan.attributedStringByParsingVariables(*textOf("[$title|$totalPages]"), 1)->toPlainText(),
        QStringLiteral("[|0]"));
}

TEST(Watermark, EqualityIgnoresOwnerAndPreviewPageAndCopiesShareTheSource)
{
    auto text = textOf("Confidential");
    VRL_Watermark::Source s;
    s.text = text;
    // Equal watermarks must also have equal hashes, so the two are checked together after each
    // change. Owner and preview page count for neither, whereas the layer counts for both.
    auto a = VRL_Watermark::create(QStringLiteral("c"), s, documentWith(1));
    a->setRotation(30);
    a->setPageRanges({ QStringLiteral("1-2") });
    auto b = a->copy();
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    // The copy holds the same text document, not a duplicate: a change to that document would show
    // in both watermarks.
    EXPECT_EQ(b->source().text, text);
    b->setOwner(nullptr);
    b->setPreviewPageNumber(9);
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    b->setLayer(2);
    EXPECT_FALSE(a->isEqual(*b));
    EXPECT_NE(a->hashString(), b->hashString());
}

TEST(Watermark, KeyValueCodingStoresZeroForEmptiedFields)
{
    VRL_Watermark w(QStringLiteral("w"), {}, nullptr);
    w.setRotation(45);
    w.setLeftGutter(9);
    // An invalid QVariant stands for an emptied field. It is accepted and stored as 0 instead of
    // being refused or leaving the old 45 and 9 in place.
    EXPECT_TRUE(w.setValueForKey(QVariant(), QStringLiteral("rotation")));
    EXPECT_TRUE(w.setValueForKey(QVariant(), QStringLiteral("leftGutter")));
    EXPECT_DOUBLE_EQ(w.rotation(), 0.0);
    EXPECT_DOUBLE_EQ(w.leftGutter(), 0.0);
    EXPECT_TRUE(w.setValueForKey(3, QStringLiteral("sizingMode")));
    EXPECT_EQ(w.sizingMode(), 3);
}

TEST(Watermark, ScriptingCodes)
{
    VRL_Watermark w(QStringLiteral("w"), {}, nullptr);
    // Packs four characters into one number, the first in the highest byte. Going through quint8
    // keeps a negative char from spreading its sign into the higher bytes. The literal needs at
    // least four characters, hence the two spaces in "no  ".
    auto code = [](const char* s) {
        return (quint32(quint8(s[0])) << 24) | (quint32(quint8(s[1])) << 16) | (quint32(quint8(s[2])) << 8)
            | quint8(s[3]);
    };
    EXPECT_EQ(w.scriptingWatermarkAlignment(), code("ACtr"));
    w.setScriptingWatermarkAlignment(code("botR"));
    EXPECT_EQ(w.alignment(), VRLWatermarkAlignBottomRight);
    // An unknown code is ignored, so the alignment set just before stays.
    w.setScriptingWatermarkAlignment(code("xxxx"));
    EXPECT_EQ(w.alignment(), VRLWatermarkAlignBottomRight);
    // The setter takes a number outside the known alignments; read as a code it comes out as
    // "none". An unknown sizing mode, below, comes out as 0 instead.
    w.setAlignment(42);
    EXPECT_EQ(w.scriptingWatermarkAlignment(), code("none"));
    w.setScriptingPageExclusion(code("no  "));
    EXPECT_EQ(w.pageExclusion(), 0);
    w.setScriptingWatermarkSizeMode(code("ManT"));
    EXPECT_EQ(w.sizingMode(), VRLWatermarkSizeTile);
    w.setSizingMode(99);
    EXPECT_EQ(w.scriptingWatermarkSizeMode(), 0u);
}

// ---- drawing ---------------------------------------------------------------------------------

TEST(WatermarkDrawing, DrawsOnlyInItsOwnPassAndOnSelectedPages)
{
    VRL_Watermark w(QStringLiteral("w"), imageSource(10, 10), nullptr);
    // The order argument must match this value: pass 0 draws nothing and pass 1 draws the image
    // once.
    w.setDrawOrder(1);
    const QRectF r(0, 0, 200, 100);
    EXPECT_TRUE(drawn(w, r, 0, 0).empty());
    EXPECT_EQ(drawn(w, r, 0, 1).size(), 1u);
    w.setPageDistribution(VRLWatermarkEvenPages);
    // Index 0 is page 1, which is odd and so is skipped; index 1 is page 2.
    EXPECT_TRUE(drawn(w, r, 0, 1, 3).empty());
    EXPECT_EQ(drawn(w, r, 1, 1, 3).size(), 1u);
}

TEST(WatermarkDrawing, SizingAndAlignmentPlaceTheImage)
{
    VRL_Watermark w(QStringLiteral("w"), imageSource(50, 50), nullptr);
    // Fit with bottom-right alignment covers R exactly.
    w.setSizingMode(VRLWatermarkSizeFit);
    w.setAlignment(VRLWatermarkAlignBottomRight);
    const QRectF r(0, 0, 200, 100);
    auto ops = drawn(w, r);
    ASSERT_EQ(ops.size(), 1u);
    expectRect(deviceRect(ops[0]), r);
    // Fit proportionally on a page twice as wide as high: a centred square.
    w.setSizingMode(VRLWatermarkSizeFitProportionally);
    w.setAlignment(VRLWatermarkAlignCenter);
    // The height limits the scale: 100 / 50 = 2 gives a square of 100, and (200 - 100) / 2 = 50 is
    // left on each side.
    expectRect(deviceRect(drawn(w, r)[0]), QRectF(50, 0, 100, 100));
    // No alignment: R's lower-left corner plus the offset, also off the origin.
    w.setSizingMode(VRLWatermarkSizeOriginal);
    w.setAlignment(VRLWatermarkAlignNone);
    w.setOffset(QPointF(7, 9));
    expectRect(deviceRect(drawn(w, QRectF(30, 40, 200, 100))[0]), QRectF(37, 49, 50, 50));
}

TEST(WatermarkDrawing, EveryAlignmentPlacesTheRectangleAndTheTileGrid)
{
    // R off the origin; a 50 by 20 image; tiles of 60 by 40 leave 20 and 10 over.
    const QRectF r(10, 20, 200, 90);
    struct Case
    {
        qint64 alignment;
        QPointF placed; // sizing mode 0
        QPointF tile; // sizing mode 5: the first tile
    };
    // Left over for the image are 200 - 50 = 150 across and 90 - 20 = 70 up, so centring gives x =
    // 10 + 75 = 85. The grid takes one tile more than fits whole: 4 across make 240, 40 too many,
    // and 3 up make 120, 30 too many. Right alignment starts at 10 - 40 = -30, centring at 10 - 20
    // = -10 and 20 - 15 = 5. The unknown alignment 42 acts like 0.
    const Case cases[] = {
        { 0, { 10, 20 }, { 10, 20 } },
        { 1, { 10, 90 }, { 10, -10 } },
        { 2, { 10, 55 }, { 10, 5 } },
        { 3, { 10, 20 }, { 10, 20 } },
        { 4, { 85, 90 }, { -10, -10 } },
        { 5, { 85, 55 }, { -10, 5 } },
        { 6, { 85, 20 }, { -10, 20 } },
        { 7, { 160, 90 }, { -30, -10 } },
        { 8, { 160, 55 }, { -30, 5 } },
        { 9, { 160, 20 }, { -30, 20 } },
        { 42, { 10, 20 }, { 10, 20 } },
    };
    VRL_Watermark w(QStringLiteral("w"), imageSource(50, 20), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        w.setAlignment(c.alignment);
        // From the second row on, width and height still hold the tile's 60 and 40. The image is
        // nevertheless placed at 50 by 20, so this mode goes by the original size.
        w.setSizingMode(VRLWatermarkSizeOriginal);
        auto ops = drawn(w, r);
        ASSERT_EQ(ops.size(), 1u);
        expectRect(deviceRect(ops[0]), QRectF(c.placed, QSizeF(50, 20)), 1e-4);
        w.setSizingMode(VRLWatermarkSizeTile);
        w.setWidth(60);
        w.setHeight(40);
        ops = drawn(w, r);
        ASSERT_FALSE(ops.empty());
        expectRect(deviceRect(ops[0]), QRectF(c.tile, QSizeF(60, 40)), 1e-3);
    }
}

TEST(WatermarkDrawing, ImagesWithAPixelRatioMeasureInPoints)
{
    VRL_Watermark::Source source = imageSource(300, 150);
    // 300 by 150 pixels at 3 pixels to the point make 100 by 50.
    source.image.setDevicePixelRatio(3);
    VRL_Watermark w(QStringLiteral("w"), source, nullptr);
    EXPECT_EQ(w.originalSize(), QSizeF(100, 50));
}

TEST(WatermarkDrawing, TilesAreAnchoredByTheAlignment)
{
    VRL_Watermark w(QStringLiteral("w"), imageSource(100, 100), nullptr);
    w.setSizingMode(VRLWatermarkSizeTile);
    w.setWidth(100);
    w.setHeight(100);
    w.setAlignment(VRLWatermarkAlignBottomLeft);
    const QRectF r(0, 0, 250, 250);
    auto ops = drawn(w, r);
    ASSERT_EQ(ops.size(), 9u);
    // Columns are gathered in the order they are first drawn, so the comparison also checks that
    // tiles run from left to right.
    QList<double> xs;
    for (const auto& op : ops)
        if (!xs.contains(deviceRect(op).x()))
            xs << deviceRect(op).x();
    EXPECT_EQ(xs, (QList<double> { 0, 100, 200 }));
    w.setAlignment(VRLWatermarkAlignCenter);
    ops = drawn(w, r);
    ASSERT_FALSE(ops.empty());
    // Three tiles of 100 cover 300, which is 50 more than R. Centring hangs 25 over each side.
    expectRect(deviceRect(ops[0]), QRectF(-25, -25, 100, 100), 1e-3);
    // Everything is clipped to R (here: the margin rectangle without margins).
    EXPECT_TRUE(ops[0].clipped);
    expectRect(ops[0].clip.boundingRect(), r);
    // Tiny tiles stay bounded.
    w.setWidth(0.1);
    w.setHeight(0.1);
    EXPECT_LE(qint64(drawn(w, r).size()), VRL_Watermark::maximumTileCount);
    // A tile without width could never fill the page, so nothing is drawn.
    w.setWidth(0);
    EXPECT_TRUE(drawn(w, r).empty());
}

TEST(WatermarkDrawing, MarginsClipButTheImageStillFillsR)
{
    VRL_Watermark w(QStringLiteral("w"), imageSource(10, 10), nullptr);
    w.setSizingMode(VRLWatermarkSizeFit);
    for (auto setter : { &VRL_Watermark::setLeftGutter, &VRL_Watermark::setTopGutter,
             &VRL_Watermark::setRightGutter, &VRL_Watermark::setBottomGutter })
        (w.*setter)(36);
    const QRectF r(0, 0, 300, 200);
    plat::RecordingPageCanvas canvas;
    w.drawInRect(canvas.painter(), r, 0, 0, 1);
    // This second operation shows that the watermark's clip is gone from the painter afterwards;
    // otherwise whatever is drawn next on the page would be cut off.
    canvas.painter().fillRect(QRectF(0, 0, 5, 5), Qt::blue); // drawn after: not clipped
    const auto ops = canvas.operations();
    ASSERT_EQ(ops.size(), 2u);
    expectRect(deviceRect(ops[0]), r);
    // Margins of 36 on both sides leave 300 - 72 = 228 by 200 - 72 = 128. They narrow only the
    // clip; the image itself is still scaled to R.
    expectRect(ops[0].clip.boundingRect(), QRectF(36, 36, 228, 128));
    EXPECT_FALSE(ops[1].clipped);
}

TEST(WatermarkDrawing, TextIsLaidOutInsideTheMarginsOrNotAtAll)
{
    VRL_Watermark w(QStringLiteral("Sample"), {}, nullptr);
    auto ops = drawn(w, QRectF(0, 0, 400, 300));
    ASSERT_FALSE(ops.empty());
    // Layout may record the text in several pieces, so they are joined before comparing.
    QString text;
    for (const auto& op : ops)
        text += op.text;
    EXPECT_EQ(text, QStringLiteral("Sample"));
    // The text's left edge is the placed rectangle's, not the padding's.
    const double expectedLeft = (400 - w.width()) / 2;
    EXPECT_NEAR(ops[0].transform.map(ops[0].origin).x(), expectedLeft, 0.5);
    // Margins wider than the text leave no room for a glyph.
    w.setLeftGutter(w.width() / 2);
    w.setRightGutter(w.width() / 2);
    EXPECT_TRUE(drawn(w, QRectF(0, 0, 400, 300)).empty());
}

// Fit, Fit Width and Fit Height scale a text watermark as they scale an
// image: its ink spans the page's width (or height), turned or not.
TEST(WatermarkDrawing, FittedTextIsScaledToThePage)
{
    struct Row
    {
        int mode;
        double rotation;
        bool spansWidth, spansHeight;
    };
    // Fit Height expects the width to be spanned too: a single line scaled to a height of 300
    // grows wide enough to pass the width limit as well. In the turned row the two flags are not
    // used.
    const Row rows[] = { { VRLWatermarkSizeFit, 0, true, true }, { VRLWatermarkSizeFitWidth, 0, true, false },
        { VRLWatermarkSizeFitHeight, 0, true, true }, { VRLWatermarkSizeFitWidth, 45, false, false },
        { VRLWatermarkSizeOriginal, 0, false, false } };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << " at " << row.rotation);
        VRL_Watermark w(QStringLiteral("Sample"), {}, nullptr);
        w.setSizingMode(row.mode);
        w.setRotation(row.rotation);
        QImage page(400, 300, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            // The block ends the painter before the page's pixels are read.
            QPainter painter(&page);
            w.drawInRect(painter, QRectF(0, 0, 400, 300), 0, 0, 1);
        }
        // Starts empty and grows to the smallest rectangle around the dark pixels. The limit of
        // 128 leaves out the pale edges of antialiased glyphs.
        QRect ink;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty()) << "the watermark is drawn";
        if (row.rotation != 0) {
            EXPECT_GT(ink.width(), 200) << "turned, it still spans much of the page";
            continue;
        }
        // The limits are three quarters of the page's width and half of its height, because the
        // ink of the letters is smaller than the line box that gets scaled.
        EXPECT_EQ(ink.width() > 300, row.spansWidth) << ink.width();
        EXPECT_EQ(ink.height() > 150, row.spansHeight) << ink.height();
    }
}

TEST(WatermarkDrawing, OpacityFadesTextColours)
{
    VRL_Watermark w(QStringLiteral("Faded"), {}, nullptr);
    w.setOpacity(0.5);
    auto ops = drawn(w, QRectF(0, 0, 400, 300));
    ASSERT_FALSE(ops.empty());
    // The mask drops the alpha byte, so this checks that the colour itself stays black while only
    // its alpha fades.
    EXPECT_EQ(ops[0].pen.color().rgb() & 0xffffff, 0u);
    EXPECT_NEAR(ops[0].pen.color().alphaF(), 0.5, 0.01);
    // This is a copy of the attributes; the new colour takes effect once the map is set again.
    QVariantMap attributes = w.fontAttributes();
    attributes.insert(VRL_Watermark::ColorAttribute, QColor(255, 0, 0, 200));
    w.setFontAttributes(attributes);
    ops = drawn(w, QRectF(0, 0, 400, 300));
    EXPECT_EQ(ops[0].pen.color().red(), 255);
    // Opacity multiplies the colour's own alpha: 200 * 0.5 = 100. At opacity 1 the alpha of 200
    // comes through unchanged.
    EXPECT_NEAR(ops[0].pen.color().alpha(), 100, 1);
    w.setOpacity(1);
    EXPECT_EQ(drawn(w, QRectF(0, 0, 400, 300))[0].pen.color().alpha(), 200);
}

TEST(WatermarkDrawing, RotationTurnsClockwiseAboutTheRightCentre)
{
    VRL_Watermark w(QStringLiteral("w"), imageSource(100, 20), nullptr);
    w.setRotation(90);
    auto ops = drawn(w, QRectF(0, 0, 300, 300));
    ASSERT_EQ(ops.size(), 1u);
    // Turned about its centre (150, 150): now 20 wide and 100 high.
    expectRect(deviceRect(ops[0]), QRectF(140, 100, 20, 100), 1e-6);
    // Clockwise in a y-up space: the image's right end goes down.
    const QPointF rightEnd = ops[0].transform.map(ops[0].path.boundingRect().topRight());
    // The turned image reaches from y = 100 to 200, so its right end is now the lowest point.
    EXPECT_NEAR(rightEnd.y(), 100, 1e-6);
    // Tiling rotation with manual sizing: not turned at all.
    w.setTilingRotation(true);
    w.setSizingMode(VRLWatermarkSizeManual);
    expectRect(deviceRect(drawn(w, QRectF(0, 0, 300, 300))[0]), QRectF(100, 140, 100, 20));
    // Tiled with tiling rotation: each tile about its own centre.
    w.setSizingMode(VRLWatermarkSizeTile);
    w.setAlignment(VRLWatermarkAlignBottomLeft);
    ops = drawn(w, QRectF(0, 0, 200, 40));
    ASSERT_EQ(ops.size(), 9u); // (2 + 1) x (2 + 1)
    // The first tile is 100 by 20 at the origin, with its centre at (50, 10). A quarter turn about
    // that point gives x from 40 to 60 and y from -40 to 60. The next tile is one column, 100,
    // further right.
    expectRect(deviceRect(ops[0]), QRectF(40, -40, 20, 100), 1e-6);
    expectRect(deviceRect(ops[1]), QRectF(140, -40, 20, 100), 1e-6);
}

TEST(WatermarkDrawing, ATurnedTilePatternStillCoversTheWholePage)
{
    // The whole pattern turned about the page centre: every point of the page,
    // corners included, lies in some tile (the turned tiles are not checked by
    // their bounding boxes but in each tile's own space).
    VRL_Watermark w(QStringLiteral("w"), imageSource(40, 30), nullptr);
    w.setSizingMode(VRLWatermarkSizeTile);
    w.setWidth(40);
    w.setHeight(30);
    const QRectF r(10, 20, 300, 420);
    // The angles include a negative one, a quarter turn that swaps width and height, and two
    // beyond 90 degrees.
    for (const double turn : { 30.0, -30.0, 90.0, 135.0, 200.0 }) {
        for (const qint64 alignment : { VRLWatermarkAlignBottomLeft, VRLWatermarkAlignCenter }) {
            SCOPED_TRACE(QStringLiteral("turn %1, alignment %2").arg(turn).arg(alignment).toStdString());
            w.setRotation(turn);
            w.setAlignment(alignment);
            const auto ops = drawn(w, r);
            ASSERT_FALSE(ops.empty());
            int bare = 0;
            // Samples start half a point inside the page and lie 7 apart, well below the shorter
            // tile side of 30, so a missing tile cannot slip between them.
            for (double x = r.left() + 0.5; x < r.right(); x += 7) {
                for (double y = r.top() + 0.5; y < r.bottom(); y += 7) {
                    const bool covered
                        = std::any_of(ops.begin(), ops.end(), [&](const RecordedOperation& op) {
                              // The page point is carried back into the tile's own space, where
                              // the tile is an upright rectangle and a plain containment test is
                              // exact.
                              return op.path.boundingRect().contains(
                                  op.transform.inverted().map(QPointF(x, y)));
                          });
                    bare += covered ? 0 : 1;
                }
            }
            EXPECT_EQ(bare, 0);
            EXPECT_LE(qint64(ops.size()), VRL_Watermark::maximumTileCount);
        }
    }
}

// ---- transformer ---------------------------------------------------------------------------

TEST(WatermarkTransformer, TellsTilingFromOtherModes)
{
    const TQIsNotTilingWatermarkTransformer plain;
    const auto inverted = TQIsNotTilingWatermarkTransformer::inverted();
    // The modes around 5 are tried as well, since 5 is the one that counts as tiling.
    for (const QVariant& v : { QVariant(0), QVariant(1), QVariant(4), QVariant(6) }) {
        EXPECT_EQ(plain.transformedValue(v), QVariant(true)) << v.toInt();
        EXPECT_EQ(inverted.transformedValue(v), QVariant(false)) << v.toInt();
    }
    EXPECT_EQ(plain.transformedValue(5), QVariant(false));
    // The fraction is cut off, so 5.7 counts as 5; rounding would make it 6, which is not tiling.
    EXPECT_EQ(plain.transformedValue(5.7), QVariant(false));
    EXPECT_EQ(inverted.transformedValue(5), QVariant(true));
    // An invalid value passes through as invalid, whereas a value that is no number throws.
    EXPECT_FALSE(plain.transformedValue(QVariant()).isValid());
    EXPECT_THROW(plain.transformedValue(QVariant(QStringLiteral("tile"))), std::logic_error);
    EXPECT_FALSE(plain.allowsReverseTransformation());

    TQIsNotTilingWatermarkTransformer::registerNamedTransformers();
    auto named = plat::ValueTransformers::named(QStringLiteral("IsTilingWatermarkTransformer"));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->transformedValue(5), QVariant(true));
    named = plat::ValueTransformers::named(QStringLiteral("IsNotTilingWatermarkTransformer"));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->transformedValue(5), QVariant(false));
    // Named transformers are kept in a registry that outlives this test, so both names are removed
    // again to keep them from reaching tests that run later.
    plat::ValueTransformers::unregisterNamed(QStringLiteral("IsTilingWatermarkTransformer"));
    plat::ValueTransformers::unregisterNamed(QStringLiteral("IsNotTilingWatermarkTransformer"));
}

} // namespace
