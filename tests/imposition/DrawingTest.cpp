// A sheet side drawn onto a canvas: each slot's page placed and clipped as
// the written file places it, marks on top, and the print offset applied.
#include "ImpositionTestSupport.h"
#include "imposition/ImposedWriter.h"
#include "imposition/SheetSideDrawing.h"
#include "imposition/SheetSideText.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/testing/RecordingPageCanvas.h"
#include "platform/testing/TestFiles.h"

#include <gtest/gtest.h>

using namespace imptest;

TEST(SheetSideDrawing, SlotsDrawTheirPagesThenTheMarks)
{
    auto source
        = plat::PDFDocument::fromData(plat::testing::makePdf({ "1", "2", "3", "4" }, QSizeF(200, 300)));
    ASSERT_TRUE(source);
    VRL_ImposedPDFDocument d;
    d.setSourceDocument(ImpositionSource::fromDocument(source));
    auto t = booklet2Up();
    t->setSheetSize(QSizeF(400, 300));
    t->setFlipsOddColumns(true);
    t->setDrawsTrimMarks(true);
    d.setImpositionTemplate(t);
    ASSERT_TRUE(d.layoutImposition().ok());
    const VRL_SheetSide& side = *d.sheetSideAtIndex(1); // pages 2 and 3
    const QRectF trimBefore = side.boundsForBox(3);

    plat::RecordingPageCanvas canvas;
    SheetSideDrawing::draw(canvas, side);
    const auto pages = canvas.operations(plat::RecordedOperation::PdfPage);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].object, source->pageAtIndex(1).get());
    EXPECT_EQ(pages[1].object, source->pageAtIndex(2).get());
    // The first column is flipped: its page is turned about the slot.
    EXPECT_EQ(pages[0].pageTransform, QTransform(-1, 0, 0, -1, 200, 300));
    EXPECT_EQ(pages[1].pageTransform, QTransform::fromTranslate(200, 0));
    EXPECT_EQ(pages[1].pageClip.boundingRect(), QRectF(200, 0, 200, 300));
    EXPECT_FALSE(canvas.operations(plat::RecordedOperation::Lines).empty());
    EXPECT_EQ(side.boundsForBox(3), trimBefore);

    // A back side moves by the owner's back print offset.
    d.setDelegate(ImpositionOwnerSettings { .backPrintOffset = QPointF(5, -3) });
    canvas.clear();
    SheetSideDrawing::draw(canvas, side);
    EXPECT_EQ(canvas.operations(plat::RecordedOperation::PdfPage)[1].pageTransform,
        QTransform::fromTranslate(205, -3));
}

TEST(SheetSideDrawing, SlugLinesAndPageNumbersFollowTheirSlots)
{
    auto source
        = plat::PDFDocument::fromData(plat::testing::makePdf({ "1", "2", "3", "4" }, QSizeF(200, 300)));
    ASSERT_TRUE(source);
    auto boxes = ImpositionSource::fromDocument(source);
    boxes->title = QStringLiteral("Guide");
    VRL_ImposedPDFDocument d;
    d.setSourceDocument(boxes);
    auto t = booklet2Up();
    t->setSheetSize(QSizeF(400, 300));
    t->setFlipsOddColumns(true);
    t->setDrawSlugLine(true);
    t->setSlugLineHorizontalOffset(4);
    t->setSlugLineVerticalOffset(-30);
    d.setImpositionTemplate(t);
    d.setDrawsPageIndex(true);
    ASSERT_TRUE(d.layoutImposition().ok());
    const VRL_SheetSide& side = *d.sheetSideAtIndex(1); // pages 2 and 3, a back side

    const auto runs = SheetSideText::textsForSheetSide(side);
    ASSERT_EQ(runs.size(), 4u);
    struct Expected
    {
        QString text;
        double size;
        QPointF origin; // where the text space's origin lands on the sheet
        double xScale; // the turn of the text
    };
    const double numberWidth = SheetSideText::width(QStringLiteral("2"), 256);
    const double numberDrop
        = (SheetSideText::ascent + SheetSideText::descent) * 256 / 2 - SheetSideText::descent * 256;
    const Expected expected[] = {
        // The flipped first slot turns its number with the page about the page's centre.
        { QStringLiteral("2"), 256, QPointF(100 + numberWidth / 2, 150 + numberDrop), -1 },
        { QStringLiteral("Guide - Page 2 of 4"), 18, QPointF(0 + 4 + 8, -30 + 8 + 0.23 * 18), 1 },
        { QStringLiteral("3"), 256, QPointF(300 - numberWidth / 2, 150 - numberDrop), 1 },
        { QStringLiteral("Guide - Page 3 of 4"), 18, QPointF(200 + 4 + 8, -30 + 8 + 0.23 * 18), 1 },
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].text, expected[i].text);
        EXPECT_DOUBLE_EQ(runs[i].size, expected[i].size);
        const QPointF o = runs[i].matrix.map(QPointF(0, 0));
        EXPECT_NEAR(o.x(), expected[i].origin.x(), 1e-9);
        EXPECT_NEAR(o.y(), expected[i].origin.y(), 1e-9);
        EXPECT_DOUBLE_EQ(runs[i].matrix.m11(), expected[i].xScale);
    }
    EXPECT_EQ(runs[0].clip, QRectF(0, 0, 200, 300));
    EXPECT_LT(runs[0].color.alphaF(), 1);

    // Without a title, a slug line names the template; slot bounds put it at the slot's corner.
    boxes->title.clear();
    t->setBasesMarksOnSlotBounds(true);
    d.setDrawsPageIndex(false);
    const auto plain = SheetSideText::textsForSheetSide(side);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[1].text, QStringLiteral("Template - Page 3 of 4"));
    EXPECT_EQ(plain[1].matrix.map(QPointF(0, 0)), QPointF(208, 8 + 0.23 * 18));

    // The canvas shows the same texts, after the pages.
    plat::RecordingPageCanvas canvas;
    SheetSideDrawing::draw(canvas, side);
    QStringList shown;
    for (const auto& op : canvas.operations(plat::RecordedOperation::Text))
        shown << op.text;
    EXPECT_EQ(shown.join(QLatin1Char('|')), QStringLiteral("Template - Page 2 of 4|Template - Page 3 of 4"));
}
