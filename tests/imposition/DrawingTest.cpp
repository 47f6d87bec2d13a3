// A sheet side drawn onto a canvas: each slot's page placed and clipped as
// the written file places it, marks on top, and the print offset applied.
#include "ImpositionTestSupport.h"
#include "imposition/ImposedWriter.h"
#include "imposition/SheetSideDrawing.h"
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
