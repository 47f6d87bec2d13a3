// What lies under a page point: handles, line ends, crop strips, edges of
// recognised elements, drawing objects and annotations, and marquees.
#include "canvas/HitTesting.h"

#include "CanvasTestSupport.h"
#include "model/OcrModel.h"
#include "model/OcrRendering.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFBorder.h"
#include "shapes/Line.h"
#include "shapes/ObjectGroup.h"
#include "shapes/PolyLine.h"
#include "shapes/Shape.h"

#include <gtest/gtest.h>

using namespace VRL_HitTesting;
using canvastest::Document;

namespace {

// Builds the context that the hit tests are given. Unless a test asks otherwise the zoom is 1, so
// page units and screen points agree, and the mode is annotation mode. Selected and active objects
// are added by the test afterwards.
VRL_HitContext contextWith(double scale = 1, VRLViewMode mode = VRLViewModeAnnotation)
{
    VRL_HitContext context;
    context.scaleFactor = scale;
    context.viewMode = mode;
    return context;
}

// Fills both records of the selection together: the list keeps the order of selecting, which
// decides between two selected objects under one point, and the set holds bare pointers for
// lookup. The set owns nothing, so the caller's shared pointer has to outlive the context.
void selectShape(VRL_HitContext& context, const std::shared_ptr<VRL_Shape>& shape)
{
    context.selectedShapes.push_back(shape);
    context.selected.insert(shape.get());
}

} // namespace

// A handle keeps its size on screen, so its side in page units is 7 divided by the zoom: 14 at
// zoom 0.5, 7 at zoom 1 and 1.75 at zoom 4. Its centre stays on the corner or edge middle at each
// zoom.
TEST(HitTestingHandles, SquaresAreSevenScreenPointsAtEveryZoom)
{
    const QRectF r(100, 200, 60, 40);
    for (double scale : { 0.5, 1.0, 4.0 }) {
        const auto squares = resizeThumbsForRect(r, scale);
        // Page y grows upwards, so y 240 (200 + 40) is the top edge, although QRectF calls it
        // bottom(). The entries follow kRectThumbNumbers: left side from top to bottom, then top
        // middle and bottom middle, then right side from top to bottom.
        const QPointF centres[] = { { 100, 240 }, { 100, 220 }, { 100, 200 }, { 130, 240 }, { 130, 200 },
            { 160, 240 }, { 160, 220 }, { 160, 200 } };
        for (size_t i = 0; i < squares.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " handle " << kRectThumbNumbers[i]);
            EXPECT_NEAR(squares[i].width(), 7 / scale, 1e-9);
            EXPECT_NEAR(squares[i].height(), 7 / scale, 1e-9);
            EXPECT_NEAR(squares[i].center().x(), centres[i].x(), 1e-9);
            EXPECT_NEAR(squares[i].center().y(), centres[i].y(), 1e-9);
        }
    }
}

// The result is a handle number, with 0 for no handle. Numbers run down the columns: 1 to 3 on the
// left, 4 and 6 in the middle, 7 to 9 on the right; 5 would be the centre. In the tiny rectangle
// at the end the point is one unit from each corner on both axes, so several squares contain it at
// once.
TEST(HitTestingHandles, ThumbOfAnAnnotationRectangle)
{
    const QRectF r(100, 200, 60, 40);
    // At zoom 1 a square reaches 3.5 units from its centre, so handle 1 covers x from 96.5 up to,
    // but not including, 103.5. At zoom 0.5 the reach is 7, which takes in x 104; at zoom 4 it is
    // 0.875, which leaves out x 101.5.
    const struct
    {
        QPointF point;
        double scale;
        VRLThumb thumb;
    } cases[] = {
        { { 100, 240 }, 1, 1 }, { { 101, 220 }, 1, 2 }, { { 99, 201 }, 1, 3 }, { { 130, 242 }, 1, 4 },
        { { 130, 198 }, 1, 6 }, { { 160, 240 }, 1, 7 }, { { 162, 220 }, 1, 8 }, { { 160, 200 }, 1, 9 },
        { { 130, 220 }, 1, 0 }, // the centre is never a handle
        { { 104, 240 }, 1, 0 }, // just outside handle 1 at zoom 1 ...
        { { 104, 240 }, 0.5, 1 }, // ... inside it at zoom 0.5
        { { 101.5, 240 }, 4, 0 }, // and outside at zoom 4
        { { 103.5, 240 }, 1, 0 }, // right edge of a square is outside
        { { 96.5, 240 }, 1, 1 }, // left edge inside
    };
    for (const auto& c : cases)
        EXPECT_EQ(thumbForPointInRect(c.point, r, c.scale), c.thumb)
            << c.point.x() << "," << c.point.y() << " at " << c.scale;
    // Overlapping squares of a tiny rectangle: the lowest number wins.
    EXPECT_EQ(thumbForPointInRect(QPointF(10, 10), QRectF(9, 9, 2, 2), 1), 1);
}

TEST(HitTestingHandles, ThumbOfADrawingObject)
{
    Document doc;
    auto rect = doc.place(VRL_Rectangle::create(doc.page, QRectF(100, 100, 100, 50)));
    // The callout adds two handles to the eight of the rectangle: 10 at its end and 11 at its
    // knee. Both points lie far from the rectangle, so they cannot be confused with its own
    // squares.
    rect->setHasCallout(true);
    rect->setHasCalloutKnee(true);
    rect->setCalloutEnd(QPointF(300, 300));
    rect->setCalloutKnee(QPointF(250, 260));
    const struct
    {
        QPointF point;
        VRLThumb thumb;
    } cases[] = {
        { { 100, 100 }, 3 },
        { { 200, 100 }, 9 },
        { { 200, 150 }, 7 },
        { { 100, 150 }, 1 },
        { { 150, 150 }, 4 },
        { { 200, 125 }, 8 },
        { { 150, 100 }, 6 },
        { { 100, 125 }, 2 },
        { { 300, 300 }, 10 },
        { { 250, 260 }, 11 },
        { { 150, 125 }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(thumbForPointOnShape(c.point, *rect, 1), c.thumb) << c.point.x() << "," << c.point.y();

    // Handles follow the rotation: turned by 90 degrees, the bottom-left
    // corner lies where the unturned bottom-right corner of the square was.
    auto square = doc.place(VRL_Rectangle::create(doc.page, QRectF(400, 400, 100, 100)));
    // A square turned by 90 degrees covers the same area, so (400, 400) is still a corner but
    // carries another corner's number. The check asks just for a non-zero answer, and the middle
    // must stay free of handles.
    square->setRotation(90);
    EXPECT_NE(thumbForPointOnShape(QPointF(400, 400), *square, 1), 0);
    EXPECT_EQ(thumbForPointOnShape(QPointF(450, 450), *square, 1), 0);

    auto poly = VRL_PolyLine::create(doc.page, QPointF(10, 10));
    poly->addPoint(QPointF(60, 10));
    poly->addPoint(QPointF(60, 80));
    doc.place(poly);
    // Vertices answer with negative numbers, the index plus one with its sign turned: index 0
    // gives -1 and index 1 gives -2. This keeps the first vertex apart from 0, no handle, and from
    // the positive numbers of rectangles and callouts.
    EXPECT_EQ(thumbForPointOnShape(QPointF(60, 10), *poly, 1), -2);
    EXPECT_EQ(thumbForPointOnShape(QPointF(10, 10), *poly, 1), -1);

    // A grouped object has no handles of its own.
    auto member = VRL_Rectangle::create(doc.page, QRectF(0, 0, 20, 20));
    auto group = VRL_ObjectGroup::create(doc.page, QRectF());
    group->addObject(member);
    // The link back to the group is what the next check depends on, so the test stops here if it
    // is missing. The point (0, 0) is the member's bottom-left corner, which would be handle 3 on
    // an ungrouped rectangle.
    ASSERT_EQ(member->group(), group.get());
    EXPECT_EQ(thumbForPointOnShape(QPointF(0, 0), *member, 1), 0);
}

TEST(HitTestingHandles, LineAnnotationSquaresIgnoreTheZoom)
{
    // The rectangle given here does not place the squares; the end points set next do. Each square
    // is 7 wide and centred on its point, so the start at (50, 60) gives a corner at (46.5, 56.5).
    // No zoom is passed to these functions.
    plat::PDFAnnotationLine line(QRectF(0, 0, 10, 10));
    line.setPoints(QPointF(50, 60), QPointF(150, 160));
    EXPECT_EQ(lineStartThumbForLine(line), QRectF(46.5, 56.5, 7, 7));
    EXPECT_EQ(lineEndThumbForLine(line), QRectF(146.5, 156.5, 7, 7));
}

TEST(HitTestingAreas, CropStripsAndToolsPanel)
{
    const QRectF box(0, 0, 612, 792);
    const QRectF tools(250, 380, 100, 30);
    // Areas are bits, so a corner answers with two strips at once. With strips of 16, the right
    // one starts at x 596 and the top one at y 776. A point off the page gives 0, which differs
    // from Inside, and x 612 already counts as off the page. On the panel alone the Inside bit is
    // not set.
    const struct
    {
        QPointF point;
        int area;
    } cases[] = {
        { { 1, 1 }, VRLResizeAreaLeft | VRLResizeAreaBottom },
        { { 611, 791 }, VRLResizeAreaRight | VRLResizeAreaTop },
        { { 5, 400 }, VRLResizeAreaLeft },
        { { 606, 400 }, VRLResizeAreaRight },
        { { 300, 785 }, VRLResizeAreaTop },
        { { 300, 15.9 }, VRLResizeAreaBottom },
        { { 300, 16 }, VRLResizeAreaInside },
        { { 20, 20 }, VRLResizeAreaInside },
        { { 300, 390 }, VRLResizeAreaToolsPanel },
        { { -5, 100 }, 0 },
        { { 612, 100 }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(resizeAreaForPoint(c.point, box, tools), c.area) << c.point.x() << "," << c.point.y();
    // A panel over a strip sets both bits; the strips stay 16 page points.
    EXPECT_EQ(resizeAreaForPoint(QPointF(5, 400), box, QRectF(0, 390, 100, 30)),
        VRLResizeAreaToolsPanel | VRLResizeAreaLeft);
    // Free rotation answers the panel only.
    EXPECT_EQ(freeRotateAreaForPoint(QPointF(300, 390), tools), VRLResizeAreaToolsPanel);
    EXPECT_EQ(freeRotateAreaForPoint(QPointF(1, 1), tools), 0);
    // No page: a zero box.
    EXPECT_EQ(resizeAreaForPoint(QPointF(10, 10), QRectF(), QRectF()), 0);
}

TEST(HitTestingOCR, EdgesOfAnElement)
{
    const QRectF word(100, 100, 50, 20);
    // The box covers x 100 to 150 and y 100 to 120, and the edge points lie at most half a unit
    // from a side. Inside really means that no edge was hit, so a caller that needs to know
    // whether the point is in the box has to test that separately.
    const struct
    {
        QPointF point;
        int edge;
    } cases[] = {
        { { 125, 119.5 }, VRLOCRElementEdgeTop }, { { 100.2, 119.5 }, VRLOCRElementEdgeTopLeft },
        { { 149.5, 119.5 }, VRLOCRElementEdgeTopRight }, { { 149.5, 110 }, VRLOCRElementEdgeRight },
        { { 149.5, 100.2 }, VRLOCRElementEdgeBottomRight }, { { 125, 100.5 }, VRLOCRElementEdgeBottom },
        { { 100.2, 100.2 }, VRLOCRElementEdgeBottomLeft }, { { 100.5, 110 }, VRLOCRElementEdgeLeft },
        { { 125, 110 }, VRLOCRElementEdgeInside },
        { { 10, 10 }, VRLOCRElementEdgeInside }, // outside the box too
    };
    for (const auto& c : cases)
        EXPECT_EQ(hitTestOCRBounds(word, c.point), c.edge) << c.point.x() << "," << c.point.y();
    // No element: the zero box, which has a corner at the origin.
    EXPECT_EQ(hitTestOCRElement(nullptr, QPointF(0.5, 0.5)), VRLOCRElementEdgeBottomLeft);
    EXPECT_EQ(hitTestOCRElement(nullptr, QPointF(30, 30)), VRLOCRElementEdgeInside);
}

TEST(HitTestingOCR, ElementOnAPageAtTheScope)
{
    Document doc;
    // The tree is page, line, word, and the scope chooses the level that answers. The line's box
    // encloses the word's, so one point can find either of them.
    auto ocr = VRL_OCRPage::create();
    auto line = VRL_OCRLine::create();
    auto word = VRL_OCRWord::create();
    word->setBounds(QRectF(100, 100, 50, 20));
    line->setBounds(QRectF(90, 95, 200, 30));
    line->appendWord(word);
    ocr->appendLine(line);
    ocr->setPage(doc.page);
    doc.page->setOcrPageInfo(ocr);

    EXPECT_EQ(recognizedElementAtPoint(doc.page.get(), QPointF(125, 110), VRL_OCRScopeWords), word);
    EXPECT_EQ(recognizedElementAtPoint(doc.page.get(), QPointF(125, 110), VRL_OCRScopeLines), line);
    EXPECT_EQ(hitTestOCRElementOnPage(doc.page.get(), QPointF(125, 119.5), VRL_OCRScopeWords),
        VRLOCRElementEdgeTop);
    // The point is half a unit below the word's top at 120, but 5.5 below the line's top at 125.
    // The same point is therefore an edge at word scope and no edge at line scope.
    EXPECT_EQ(hitTestOCRElementOnPage(doc.page.get(), QPointF(125, 119.5), VRL_OCRScopeLines),
        VRLOCRElementEdgeInside);
    EXPECT_EQ(
        hitTestOCRElementOnPage(nullptr, QPointF(125, 119.5), VRL_OCRScopeWords), VRLOCRElementEdgeInside);

    // A tree recognised in a box with another origin lies in that box's space.
    doc.page->setBoundsForBox(QRectF(20, 30, 500, 700), plat::PDFDisplayBox::Crop);
    // With the crop box's origin at (20, 30), the word's stored corner (100, 100) lands at (120,
    // 130) on the page. It then covers x 120 to 170 and y 130 to 150: (145, 140) is its middle,
    // and the old middle (125, 110) now falls below it.
    ocr->setRecognizedBox(1);
    EXPECT_EQ(recognizedElementAtPoint(doc.page.get(), QPointF(145, 140), VRL_OCRScopeWords), word);
    EXPECT_EQ(recognizedElementAtPoint(doc.page.get(), QPointF(125, 110), VRL_OCRScopeWords), nullptr);
}

TEST(HitTestingShapes, TopmostUnselectedObjectWins)
{
    Document doc;
    auto lower = doc.place(VRL_Rectangle::create(doc.page, QRectF(100, 100, 100, 100)));
    auto upper = doc.place(VRL_Rectangle::create(doc.page, QRectF(150, 150, 100, 100)));
    const auto context = contextWith();
    // The odd start value shows that a hit on a body really writes 0 to the thumb instead of
    // leaving it alone. The point (175, 175) lies in both rectangles, and the one placed later is
    // drawn above.
    VRLThumb thumb = 99;
    EXPECT_EQ(hitTestShapesOnPage(doc.page.get(), QPointF(175, 175), context, &thumb), upper);
    EXPECT_EQ(thumb, 0);
    EXPECT_EQ(hitTestShapesOnPage(doc.page.get(), QPointF(120, 120), context), lower);
    EXPECT_EQ(hitTestShapesOnPage(doc.page.get(), QPointF(400, 400), context), nullptr);
    EXPECT_EQ(hitTestShapesOnPage(nullptr, QPointF(120, 120), context, &thumb), nullptr);
    EXPECT_EQ(thumb, 0);
}

TEST(HitTestingShapes, SelectedObjectsComeFirst)
{
    Document doc;
    auto a = doc.place(VRL_Rectangle::create(doc.page, QRectF(100, 100, 100, 100)));
    auto b = doc.place(VRL_Rectangle::create(doc.page, QRectF(150, 150, 100, 100)));
    // This rectangle covers both others and is drawn above them, so without a selection it would
    // win at each point tested on this page.
    auto top = doc.place(VRL_Rectangle::create(doc.page, QRectF(0, 0, 400, 400)));

    // Both selected and under the point, no handle: the one selected first.
    auto context = contextWith();
    // Here b is selected before a while a is the active one. As b is the answer, being active does
    // not outrank the order of selecting when no handle is under the point.
    selectShape(context, b);
    selectShape(context, a);
    context.activeShape = a;
    VRLThumb thumb = 99;
    EXPECT_EQ(hitTestShapesOnPage(doc.page.get(), QPointF(175, 175), context, &thumb), b);
    EXPECT_EQ(thumb, 0);

    // A selected object's handle under an unselected object drawn above it.
    auto handles = contextWith();
    selectShape(handles, a);
    // The point is the top-right corner of a, hence handle 7. It lies inside the larger unselected
    // rectangle too, so handles of the selection have to be tried before unselected bodies.
    EXPECT_EQ(hitTestShapesOnPage(doc.page.get(), QPointF(200, 200), handles, &thumb), a);
    EXPECT_EQ(thumb, 7);
    // Without asking for a handle the body above wins.
    EXPECT_EQ(hitTestShapesOnPage(doc.page.get(), QPointF(200, 201), handles), top);

    // Objects of another page in the selection are never answered.
    Document other;
    auto stranger = other.place(VRL_Rectangle::create(other.page, QRectF(0, 0, 600, 600)));
    auto foreign = contextWith();
    // The stranger is selected, active and covers (350, 350), so the page it belongs to is the one
    // thing that keeps it from being answered.
    selectShape(foreign, stranger);
    foreign.activeShape = stranger;
    EXPECT_EQ(hitTestShapesOnPage(doc.page.get(), QPointF(350, 350), foreign), top);
}

TEST(HitTestingShapes, ActivePolyLineVertexIsKeptWithItsVertex)
{
    Document doc;
    auto poly = VRL_PolyLine::create(doc.page, QPointF(100, 100));
    poly->addPoint(QPointF(200, 100));
    poly->addPoint(QPointF(200, 200));
    doc.place(poly);
    auto other = doc.place(VRL_Rectangle::create(doc.page, QRectF(300, 300, 50, 50)));
    auto context = contextWith();
    selectShape(context, other);
    selectShape(context, poly);
    context.activeShape = poly;
    VRLThumb thumb = 0;
    // The active polyline was selected second, but its vertex is under the point and the other
    // selected object is nowhere near. The vertex at index 1 is reported as -2, so a drag can pick
    // up that very vertex.
    EXPECT_EQ(hitTestShapesOnPage(doc.page.get(), QPointF(200, 100), context, &thumb), poly);
    EXPECT_EQ(thumb, -2);
}

TEST(HitTestingShapes, LinesAreHitThroughTheirOwnCode)
{
    Document doc;
    auto line = doc.place(VRL_Line::create(doc.page, QPointF(100, 100), QPointF(300, 300)));
    // Nothing is selected here, yet the ends are still told apart from the body. For a line the
    // thumb carries a VRL_LineHitCode, so a caller must know the kind of object before reading the
    // number.
    const auto context = contextWith();
    VRLThumb thumb = 0;
    // Inside the box the ends span, far from the segment: no hit.
    EXPECT_EQ(hitTestShapesOnPage(doc.page.get(), QPointF(280, 120), context, &thumb), nullptr);
    EXPECT_EQ(hitTestShapesOnPage(doc.page.get(), QPointF(200, 200), context, &thumb), line);
    EXPECT_EQ(thumb, int(VRL_LineHitCode::OnLine));
    EXPECT_EQ(hitTestShapesOnPage(doc.page.get(), QPointF(300, 300), context, &thumb), line);
    EXPECT_EQ(thumb, int(VRL_LineHitCode::EndHandle));
    EXPECT_EQ(hitTestShapesOnPage(doc.page.get(), QPointF(100, 100), context, &thumb), line);
    EXPECT_EQ(thumb, int(VRL_LineHitCode::StartHandle));
}

TEST(HitTestingShapes, MarqueeFollowsTheRectangle)
{
    Document doc;
    auto a = doc.place(VRL_Rectangle::create(doc.page, QRectF(100, 100, 50, 50)));
    auto b = doc.place(VRL_Rectangle::create(doc.page, QRectF(300, 300, 50, 50)));
    auto line = doc.place(VRL_Line::create(doc.page, QPointF(500, 100), QPointF(550, 150)));
    // The marquee overload needs no context and replaces what the vector held. The same vector is
    // reused throughout to show this: a appears once in the second result and is gone from the
    // third.
    std::vector<std::shared_ptr<VRL_Shape>> into;
    hitTestShapesOnPage(doc.page.get(), QRectF(90, 90, 100, 100), into);
    EXPECT_EQ(into, (std::vector<std::shared_ptr<VRL_Shape>> { a }));
    hitTestShapesOnPage(doc.page.get(), QRectF(90, 90, 300, 300), into);
    EXPECT_EQ(into, (std::vector<std::shared_ptr<VRL_Shape>> { a, b }));
    hitTestShapesOnPage(doc.page.get(), QRectF(200, 200, 200, 200), into);
    EXPECT_EQ(into, (std::vector<std::shared_ptr<VRL_Shape>> { b }));
    // A line is touched by its segment or its end point.
    hitTestShapesOnPage(doc.page.get(), QRectF(545, 145, 20, 20), into);
    EXPECT_EQ(into, (std::vector<std::shared_ptr<VRL_Shape>> { line }));
    // This marquee overlaps the box the line spans, but the segment is at y 140 when x is 540 and
    // climbs from there, so it passes above the marquee's top at y 120.
    hitTestShapesOnPage(doc.page.get(), QRectF(540, 100, 20, 20), into);
    EXPECT_TRUE(into.empty());
}

TEST(HitTestingAnnotations, BottomMostUnselectedAndSelectedFirst)
{
    Document doc;
    // Annotations go the other way from drawing objects: among unselected ones under the point,
    // the one added first, at the bottom, is answered.
    auto lower = doc.annotate<plat::PDFAnnotationSquare>(QRectF(100, 100, 100, 100));
    auto upper = doc.annotate<plat::PDFAnnotationSquare>(QRectF(150, 150, 100, 100));
    auto context = contextWith();
    VRLThumb thumb = 99;
    EXPECT_EQ(hitTestAnnotationsOnPage(doc.page.get(), QPointF(175, 175), context, &thumb), lower);
    EXPECT_EQ(thumb, 0);
    EXPECT_EQ(hitTestAnnotationsOnPage(doc.page.get(), QPointF(240, 240), context), upper);
    EXPECT_EQ(hitTestAnnotationsOnPage(doc.page.get(), QPointF(400, 400), context), nullptr);

    // A selected one under the point wins; its handle is reported.
    context.selected.insert(upper.get());
    EXPECT_EQ(hitTestAnnotationsOnPage(doc.page.get(), QPointF(175, 175), context, &thumb), upper);
    EXPECT_EQ(thumb, 0);
    // The point is the bottom-left corner of the selected square, handle 3, and also the middle of
    // the lower square. The selection has to be tried first for the handle to be found.
    EXPECT_EQ(hitTestAnnotationsOnPage(doc.page.get(), QPointF(150, 150), context, &thumb), upper);
    EXPECT_EQ(thumb, 3);
    // A handle just outside the bounds still hits.
    EXPECT_EQ(hitTestAnnotationsOnPage(doc.page.get(), QPointF(252, 252), context, &thumb), upper);
    EXPECT_EQ(thumb, 7);

    // The active annotation answers before the others, selected or not.
    auto active = contextWith();
    // The annotation is made active without being put in the selected set. Its handles must work
    // all the same: (251, 251) is outside its bounds but within 3.5 of its top-right corner.
    active.activeAnnotation = upper;
    EXPECT_EQ(hitTestAnnotationsOnPage(doc.page.get(), QPointF(175, 175), active, &thumb), upper);
    EXPECT_EQ(hitTestAnnotationsOnPage(doc.page.get(), QPointF(251, 251), active, &thumb), upper);
    EXPECT_EQ(thumb, 7);

    EXPECT_EQ(hitTestAnnotationsOnPage(nullptr, QPointF(175, 175), context, &thumb), nullptr);
}

TEST(HitTestingAnnotations, NotesInTextModeAndLines)
{
    Document doc;
    auto square = doc.annotate<plat::PDFAnnotationSquare>(QRectF(100, 100, 200, 200));
    auto note = doc.annotate<plat::PDFAnnotationText>(QRectF(150, 150, 20, 20));
    auto text = contextWith(1, VRLViewModeText);
    // The active square also contains the point, so in annotation mode it would answer first. In
    // text mode the note does, and the thumb keeps its old value, so a caller must not read a
    // handle from it.
    text.activeAnnotation = square;
    VRLThumb thumb = 42;
    EXPECT_EQ(hitTestAnnotationsOnPage(doc.page.get(), QPointF(160, 160), text, &thumb), note);
    EXPECT_EQ(thumb, 42); // not touched
    EXPECT_EQ(hitTestNoteAnnotationsOnPage(doc.page.get(), QPointF(160, 160)), note);
    EXPECT_EQ(hitTestNoteAnnotationsOnPage(doc.page.get(), QPointF(120, 120)), nullptr);

    // A line annotation is hit on its line only, not across its bounds.
    auto line = doc.annotate<plat::PDFAnnotationLine>(QRectF(400, 400, 10, 10));
    // The points reach far beyond the rectangle the annotation was made with. The hit at (450,
    // 450) therefore comes from the segment, while (490, 410) is about 57 units away from it.
    line->setPoints(QPointF(400, 400), QPointF(500, 500));
    const auto context = contextWith();
    EXPECT_EQ(hitTestAnnotationsOnPage(doc.page.get(), QPointF(450, 450), context), line);
    EXPECT_EQ(hitTestAnnotationsOnPage(doc.page.get(), QPointF(490, 410), context), nullptr);
}

TEST(HitTestingAnnotations, ZeroHeightIsHitInABorderBandButNeverByAMarquee)
{
    Document doc;
    auto flat = doc.annotate<plat::PDFAnnotationSquare>(QRectF(100, 100, 100, 0));
    // QRectF::contains is false for a rectangle without height, so a plain bounds test would never
    // find this annotation. The border's width gives it a band to be hit in: 2 units above the
    // line is inside, 4 is outside.
    flat->setBorder(plat::PDFBorder(plat::PDFBorder::Solid, 3));
    auto box = doc.annotate<plat::PDFAnnotationSquare>(QRectF(300, 300, 50, 50));
    const auto context = contextWith();
    EXPECT_EQ(hitTestAnnotationsOnPage(doc.page.get(), QPointF(150, 102), context), flat);
    EXPECT_EQ(hitTestAnnotationsOnPage(doc.page.get(), QPointF(150, 104), context), nullptr);

    std::vector<std::shared_ptr<plat::PDFAnnotation>> into;
    // The marquee encloses the flat annotation completely and still leaves it out. Point hits and
    // marquee hits follow different rules here, so a change to one must not be carried over to the
    // other.
    hitTestAnnotationsOnPage(doc.page.get(), QRectF(0, 0, 400, 400), into);
    EXPECT_EQ(into, (std::vector<std::shared_ptr<plat::PDFAnnotation>> { box }));
    hitTestAnnotationsOnPage(doc.page.get(), QRectF(0, 0, 200, 200), into);
    EXPECT_TRUE(into.empty());
    // A marquee of zero width touches nothing.
    hitTestAnnotationsOnPage(doc.page.get(), QRectF(320, 0, 0, 600), into);
    EXPECT_TRUE(into.empty());
}
