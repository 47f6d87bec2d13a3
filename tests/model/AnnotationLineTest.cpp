// Line annotations: end points and bounds, handles and hit codes, sides and
// intersections, measures, line-end shapes, joins and drawing.
#include "AnnotationTestSupport.h"

#include "model/AnnotationExtensions.h"
#include "model/AnnotationLine.h"
#include "model/AnnotationLineGeometry.h"

#include <gtest/gtest.h>

using namespace annottest;

namespace {

// Gives the line the bare rectangle of its two points as bounds, with no margin. QRectF(a, b) has
// a negative size when b lies left of or below a in value, so it is normalized: (100, 100) to (0,
// 100) becomes x 0, width 100. Tests that expect a margin must first call a setter that refits the
// bounds.
std::shared_ptr<VRL_PDFAnnotationLine> addLine(Document& doc, QPointF a, QPointF b, double width)
{
    auto line = doc.add<VRL_PDFAnnotationLine>(QRectF(a, b).normalized());
    line->setBorder(plat::PDFBorder(0, width));
    line->setPointsAndBounds(a, b, QRectF(a, b).normalized());
    return line;
}

// Both axes must differ by less than eps. Shape points are kept relative to the bounds and shifted
// back by adding the origin, so exact equality would be too strict. A NaN coordinate compares as
// false and fails.
bool near(QPointF a, QPointF b, double eps = 1e-3)
{
    return std::abs(a.x() - b.x()) < eps && std::abs(a.y() - b.y()) < eps;
}

// Lists the path's elements in drawing order, the opening move included, so an open arrow gives
// three points and a single stroke gives two. For a curve the control points would be listed as
// well.
std::vector<QPointF> pointsOf(const QPainterPath& p)
{
    std::vector<QPointF> out;
    for (int i = 0; i < p.elementCount(); ++i)
        out.push_back(p.elementAt(i));
    return out;
}

} // namespace

TEST(LineGeometry, MovingAnEndRefitsTheBounds)
{
    Stamping off(false, false);
    Document doc;
    auto line = addLine(doc, QPointF(10, 10), QPointF(200, 150), 4);
    // Adding the line may already have marked the document as changed. Clearing the mark here, and
    // starting the recorder only now, ties the later checks to the move alone.
    doc.pdf->setDirty(false);
    Recorder rec;
    setStartPointInPageSpace(*line, QPointF(100, 100));
    // The points are now (100, 100) and (200, 150), and width 4 asks for a margin of 32 on each
    // side: 100 - 32 = 68, 100 + 64 = 164 and 50 + 64 = 114.
    EXPECT_EQ(line->bounds(), QRectF(68, 68, 164, 114));
    // End points are stored relative to the bounds' origin: 100 - 68 = 32 for the start, and 200 -
    // 68 = 132 and 150 - 68 = 82 for the end. The end is rewritten although only the start moved,
    // because the origin changed.
    EXPECT_TRUE(near(line->startPoint(), QPointF(32, 32)));
    EXPECT_TRUE(near(line->endPoint(), QPointF(132, 82)));
    EXPECT_TRUE(doc.pdf->dirty());
    EXPECT_EQ(rec.count(QStringLiteral("PDFAnnotationChanged")), 1);

    // Undoable: one step back to the former start point.
    doc.edit([&] { undoableSetEndPointInPageSpace(*line, QPointF(300, 300)); });
    EXPECT_TRUE(near(line->endPointInPageSpace(), QPointF(300, 300)));
    doc.delegate.undo.undo();
    EXPECT_TRUE(near(line->endPointInPageSpace(), QPointF(200, 150)));
    // Undo has to bring back the bounds together with the point; the point alone would leave a
    // rectangle fitted to (300, 300).
    EXPECT_EQ(line->bounds(), QRectF(68, 68, 164, 114));

    // Width 4 on a line from (10, 10) to (50, 30): margin 32, same page position.
    auto other = addLine(doc, QPointF(10, 10), QPointF(50, 30), 1);
    other->setLineWidth(4);
    EXPECT_EQ(other->bounds(), QRectF(-22, -22, 104, 84));
    EXPECT_TRUE(near(other->startPointInPageSpace(), QPointF(10, 10)));
    EXPECT_TRUE(near(other->endPointInPageSpace(), QPointF(50, 30)));
    doc.edit([&] { undoableSetLineWidth(*other, 9); });
    // Width 9 takes a margin of 48: 10 - 48 = -38, 40 + 96 = 136 and 20 + 96 = 116. The margin is
    // not proportional to the width, since width 4 already takes 32.
    EXPECT_EQ(other->bounds(), QRectF(-38, -38, 136, 116));
    doc.delegate.undo.undo();
    EXPECT_EQ(other->lineWidth(), 4);
}

TEST(LineGeometry, HandlesAndHitCodes)
{
    Document doc;
    auto thin = addLine(doc, QPointF(100, 100), QPointF(200, 100), 2);
    auto thick = addLine(doc, QPointF(100, 300), QPointF(200, 300), 6);
    const auto thumbs = selectionThumbsForScaleFactor(*thin, 2);
    // Handles are sized in page units divided by the scale. At scale 2 they are 3.5 wide and
    // centred on the end point: 100 - 1.75 = 98.25.
    EXPECT_EQ(thumbs[0], QRectF(98.25, 98.25, 3.5, 3.5));
    EXPECT_EQ(thumbs[1], QRectF(198.25, 98.25, 3.5, 3.5));
    struct Case
    {
        const char* name;
        std::shared_ptr<VRL_PDFAnnotationLine> line;
        QPointF q;
        double scale;
        VRL_LineHitCode code;
    };
    // The first two points also lie within the line's tolerance, so they show that handles win
    // over the line. A handle spans 98.25 up to but not including 101.75. The tolerance is a
    // strict limit too: 5 for width 2, but only half the width, 3, for width 6. The point at x 210
    // is 0.5 from the extended line yet 10 past the end, so distance to the infinite line is not
    // enough.
    const std::vector<Case> cases = {
        { "start handle at scale 2", thin, { 101.7, 101.7 }, 2, VRL_LineHitCode::StartHandle },
        { "end handle", thin, { 199, 99 }, 1, VRL_LineHitCode::EndHandle },
        { "handle maximum edge is outside", thin, { 101.75, 100 }, 2, VRL_LineHitCode::OnLine },
        { "w 2: tolerance 5", thin, { 150, 104.9 }, 1, VRL_LineHitCode::OnLine },
        { "w 2: beyond the tolerance", thin, { 150, 105 }, 1, VRL_LineHitCode::Miss },
        { "w 6: 2.9 beside the middle", thick, { 150, 302.9 }, 1, VRL_LineHitCode::OnLine },
        { "w 6: 3 beside the middle", thick, { 150, 303 }, 1, VRL_LineHitCode::Miss },
        { "beyond the end, close to the extension", thin, { 210, 100.5 }, 1, VRL_LineHitCode::Miss },
        { "zero scale counts as 1", thin, { 150, 104.9 }, 0, VRL_LineHitCode::OnLine },
    };
    for (const auto& c : cases)
        EXPECT_EQ(hitTestPoint(*c.line, c.q, c.scale), c.code) << c.name;

    // A line of length 0 is hit only on its handles, and gives no NaN.
    auto dot = addLine(doc, QPointF(50, 50), QPointF(50, 50), 1);
    EXPECT_EQ(hitTestPoint(*dot, QPointF(60, 50), 1), VRL_LineHitCode::Miss);
    // A line without direction reports the same angle as one pointing right.
    EXPECT_EQ(dot->angle(), 360);
    // Finding the join means going along the line's direction, and dividing by a length of 0 would
    // give NaN.
    EXPECT_FALSE(std::isnan(dot->pointForEndShapeJoin().x()));
    EXPECT_EQ(lineLength(*dot), 0);
}

TEST(LineGeometry, SidesIntersectionsAndMeasures)
{
    // The rectangle only carries two points here, its origin and its origin plus size; it is not
    // an area.
    const QRectF L(0, 0, 10, 0); // the line from (0, 0) to (10, 0)
    struct Side
    {
        QPointF p, q;
        int answer;
    };
    // The answer is 1 for the same side, -1 for opposite sides and 0 when the first point lies on
    // the segment itself. With all points on one straight line the ends matter: (3, 0) is between
    // them and gives 0, while (-5, 0) and (20, 0) are both outside and give 1.
    for (const Side s :
        { Side { { 1, 1 }, { 5, 2 }, 1 }, Side { { 1, 1 }, { 5, -2 }, -1 }, Side { { 5, 0 }, { 5, 3 }, 0 },
            Side { { 3, 0 }, { 20, 0 }, 0 }, Side { { -5, 0 }, { 20, 0 }, 1 } })
        EXPECT_EQ(pointOnSameSideOfLine(s.p, L, s.q), s.answer) << s.p.x() << "," << s.p.y();

    Document doc;
    auto diagonal = addLine(doc, QPointF(0, 0), QPointF(10, 10), 1);
    // The rectangle covers x 4 to 6 and holds neither end, so only a real crossing test finds the
    // stretch from (4, 4) to (6, 6).
    EXPECT_TRUE(intersectsRect(*diagonal, QRectF(4, -5, 2, 20)));
    EXPECT_FALSE(intersectsRect(*diagonal, QRectF(20, 0, 5, 5)));
    EXPECT_TRUE(intersectsRect(*diagonal, QRectF(-1, -1, 3, 3))); // an end inside

    struct Segment
    {
        const char* name;
        QPointF a, b;
        bool meets;
    };
    // In the case "apart" the extended lines would cross at (2.5, 2.5), which is on the diagonal
    // but before the segment's start at (0, 5). In the covering case neither end of the segment
    // lies on the diagonal, so a test of those ends alone would miss it.
    for (const Segment s : { Segment { "crossing", { 0, 10 }, { 10, 0 }, true },
             Segment { "touching at an end", { 10, 10 }, { 20, 0 }, true },
             Segment { "apart", { 0, 5 }, { -5, 10 }, false },
             Segment { "collinear, apart", { 20, 20 }, { 30, 30 }, false },
             Segment { "collinear, overlapping", { 5, 5 }, { 30, 30 }, true },
             Segment { "collinear, covering", { -5, -5 }, { 30, 30 }, true } })
        EXPECT_EQ(intersectsStraightLine(*diagonal, s.a, s.b), s.meets) << s.name;

    auto measured = addLine(doc, QPointF(0, 0), QPointF(30, 40), 1);
    EXPECT_EQ(lineDeltaX(*measured), 30);
    EXPECT_EQ(lineDeltaY(*measured), 40);
    // 900 + 1600 = 2500 has an exact root, so the doubles can be compared without a tolerance.
    EXPECT_EQ(lineLength(*measured), 50);
}

TEST(LineEnds, AnglesShapesAndJoins)
{
    Document doc;
    struct Direction
    {
        QPointF end;
        double angle;
    };
    // Angles grow as the direction turns from x towards growing y. Pointing right gives 360, not
    // 0, so callers must not expect 0 for a level line.
    for (const Direction d : { Direction { { 200, 100 }, 360 }, Direction { { 100, 200 }, 90 },
             Direction { { 0, 100 }, 180 }, Direction { { 100, 0 }, 270 } }) {
        auto line = addLine(doc, QPointF(100, 100), d.end, 1);
        EXPECT_NEAR(line->angle(), d.angle, 1e-9);
    }

    // Width 1, open arrow at the start: the tip sits w + s = 2 inside the
    // start point and the line begins there.
    auto line = addLine(doc, QPointF(100, 100), QPointF(200, 100), 1);
    line->setStartLineStyle(plat::PDFLineStyleOpenArrow);
    // Shapes are given relative to the bounds. The origin is read after the style is set, because
    // a setter may refit the bounds and move it.
    const QPointF origin = line->bounds().topLeft();
    const auto arrow = pointsOf(line->pathForStartShape());
    ASSERT_EQ(arrow.size(), 3u);
    // The tip is the middle element, at 100 + 2 = 102. The arms end 8 further along the line and 4
    // to each side, at x 110.
    EXPECT_TRUE(near(arrow[1] + origin, QPointF(102, 100)));
    EXPECT_TRUE(near(arrow[0] + origin, QPointF(110, 104)));
    EXPECT_TRUE(near(line->pointForStartShapeJoin() + origin, QPointF(102, 100)));
    // An end without a shape is joined at the end point itself.
    EXPECT_TRUE(near(line->pointForEndShapeJoin() + origin, QPointF(200, 100)));

    // Recorded names beyond the platform's: a slash turned by 330 degrees at
    // the start and a bar 16 long across the end.
    line->recordLineEndNames(QStringLiteral("Slash"), QStringLiteral("Butt"));
    // The start still has the open arrow style, which would give three elements. Two elements show
    // that the recorded name takes precedence over the style.
    const auto slash = pointsOf(line->pathForStartShape());
    ASSERT_EQ(slash.size(), 2u);
    const double rad = -30 * M_PI / 180;
    // 330 degrees is the same as -30, with sine -0.5 and cosine about 0.866, so the expected point
    // is about (106, 110.39).
    EXPECT_TRUE(near(slash[0] + origin, QPointF(100 - 12 * std::sin(rad), 100 + 12 * std::cos(rad))));
    const auto bar = pointsOf(line->pathForEndShape());
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_TRUE(near(bar[0] + origin, QPointF(200, 108)));
    EXPECT_TRUE(near(bar[1] + origin, QPointF(200, 92)));
    // Reversed arrows: tip on the point, arms beyond it.
    const auto reversed = pointsOf(line->pathForEndShapeWithName(QStringLiteral("ROpenArrow")));
    EXPECT_TRUE(near(reversed[0] + origin, QPointF(216, 108)));
    EXPECT_TRUE(near(reversed[1] + origin, QPointF(200, 100)));
    // A name that is not known gives an empty path.
    EXPECT_TRUE(line->pathForEndShapeWithName(QStringLiteral("Wavy")).isEmpty());

    // Shapes from styles, about the end point.
    const auto square
        = line->pathForEndShapeWithStyle(plat::PDFLineStyleSquare).boundingRect().translated(origin);
    // The square is 8 wide and centred on the end point, from 200 - 4 = 196 to 204.
    EXPECT_EQ(square, QRectF(196, 96, 8, 8));
    // The style must be set before the bounds are read, since it may move them; the origin taken
    // earlier is no longer used from here on.
    const auto diamondJoin = [&] {
        line->setEndLineStyle(plat::PDFLineStyleDiamond);
        return line->pointForEndShapeJoin() + line->bounds().topLeft();
    }();
    // The line stops where it meets the diamond, 4 before the end point. For the closed arrow
    // below it stops 10 before it.
    EXPECT_TRUE(near(diamondJoin, QPointF(196, 100)));
    line->setEndLineStyle(plat::PDFLineStyleClosedArrow);
    EXPECT_TRUE(near(line->pointForEndShapeJoin() + line->bounds().topLeft(), QPointF(190, 100)));

    // A start of style None whose recorded name is "None" has no end shape.
    line->setStartLineStyle(plat::PDFLineStyleNone);
    line->recordLineEndNames(QStringLiteral("None"), QStringLiteral("Butt"));
    EXPECT_TRUE(line->pathForStartShape().isEmpty());
    EXPECT_TRUE(VRL_PDFAnnotationLine::nameIsPDFKitLineExtremity(QStringLiteral("ClosedArrow")));
    EXPECT_FALSE(VRL_PDFAnnotationLine::nameIsPDFKitLineExtremity(QStringLiteral("Slash")));
    EXPECT_FALSE(VRL_PDFAnnotationLine::nameIsPDFKitLineExtremity(QString()));
}

TEST(LineEnds, RecordedNamesDecideWhoDraws)
{
    Stamping off(false, false);
    Document doc;
    auto line = addLine(doc, QPointF(100, 100), QPointF(200, 100), 1);
    line->setLineEndNames(QStringLiteral("Slash"), QStringLiteral("Butt"));
    line->setInteriorColor(QColor(0, 0, 255));
    // Takes the names from each line's /LE entry into the recorded names, which the lookups below
    // and the drawing depend on.
    parseLineAnnotationLineEndTypes(*doc.page());
    EXPECT_EQ(lineStartTypeForAnnotation(*doc.page(), *line), QStringLiteral("Slash"));
    EXPECT_EQ(lineEndTypeForAnnotation(*doc.page(), *line), QStringLiteral("Butt"));

    // No appearance of its own: drawn by the program, filled and stroked.
    ASSERT_FALSE(line->hasAppearanceStream());
    RecordingCanvas screen;
    line->draw(screen, plat::PDFDisplayBox::Crop);
    const auto& ops = screen.ops();
    EXPECT_TRUE(screen.annotationsDrawnByLayer.empty());
    // Exactly two operations in this order: the interior colour first, then the stroke, so that
    // the outline lies on top of the fill.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].kind, RecordingEngine::Op::Fill);
    EXPECT_EQ(ops[0].color.name(), QStringLiteral("#0000ff"));
    EXPECT_EQ(ops[1].kind, RecordingEngine::Op::Stroke);
    EXPECT_EQ(ops[1].width, 1);
    EXPECT_EQ(ops[1].cap, Qt::FlatCap);
    // Compares the number of elements only, not their coordinates.
    EXPECT_EQ(ops[1].path.elementCount(), line->drawingPath().elementCount());

    // Files keep the line an annotation.
    RecordingCanvas file;
    // An external canvas stands for output to a file. The line is then handed over whole as an
    // annotation, and nothing is painted into the page content.
    file.external = true;
    line->draw(file, plat::PDFDisplayBox::Crop);
    EXPECT_EQ(file.annotationsDrawnByLayer.size(), 1u);
    EXPECT_TRUE(file.ops().empty());

    // Setting the style of one end: that end is drawn from its style, the
    // other keeps its name, in the file and in the drawing.
    const QPainterPath slash = line->pathForStartShape();
    ASSERT_FALSE(slash.isEmpty());
    doc.edit([&] { undoableSetEndLineStyle(*line, plat::PDFLineStyleOpenArrow); });
    EXPECT_EQ(line->recordedStartName(), QStringLiteral("Slash"));
    // The end's recorded name must go, because a name left behind would win over the new style.
    EXPECT_FALSE(line->recordedEndName());
    EXPECT_EQ(line->lineEndNames(), (QStringList { QStringLiteral("Slash"), QStringLiteral("OpenArrow") }));
    EXPECT_EQ(line->pathForStartShape(), slash);
    EXPECT_EQ(line->pathForEndShape(), line->pathForEndShapeWithStyle(plat::PDFLineStyleOpenArrow));

    // A line without /LE records nothing.
    auto plain = addLine(doc, QPointF(0, 0), QPointF(50, 50), 1);
    EXPECT_TRUE(plain->lineEndNames().isEmpty());
    parseLineAnnotationLineEndTypes(*doc.page());
    EXPECT_FALSE(plain->recordedStartName().has_value());
    // The lookup compares bounds, and this line's differ from those of the first line on the page.
    EXPECT_EQ(lineAnnotationWithBounds(*doc.page(), plain->bounds()), plain);
}

// An edit of one end of a line whose file names ends the platform's styles do
// not know: the other end keeps its name, undo puts back /LE exactly, redo
// the edit, and a style the end already has is no edit at all.
TEST(LineEnds, OneEndEditedUndoneAndRedone)
{
    Stamping off(false, false);
    const QStringList slashButt { QStringLiteral("Slash"), QStringLiteral("Butt") };
    // One edit of one end. An empty list has two meanings: in before it is a line without /LE, in
    // after it is an edit that must change nothing.
    struct Case
    {
        const char* name;
        QStringList before; // /LE as the file has it (empty: none)
        bool start;
        int style;
        QStringList after; // empty: nothing is written, no undo step
    };
    // /LE holds a pair, so editing one end of a line without the entry writes "None" for the
    // other. "Slash" has no platform style and reads as None, so setting None there counts as no
    // change and must not erase the name.
    const Case cases[] = {
        { "end of Slash/Butt", slashButt, false, plat::PDFLineStyleOpenArrow,
            { QStringLiteral("Slash"), QStringLiteral("OpenArrow") } },
        { "start of Slash/Butt", slashButt, true, plat::PDFLineStyleSquare,
            { QStringLiteral("Square"), QStringLiteral("Butt") } },
        { "end of a line without /LE", {}, false, plat::PDFLineStyleCircle,
            { QStringLiteral("None"), QStringLiteral("Circle") } },
        { "start already None (Slash)", slashButt, true, plat::PDFLineStyleNone, {} },
        { "end already Diamond", { QStringLiteral("RClosedArrow"), QStringLiteral("Diamond") }, false,
            plat::PDFLineStyleDiamond, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new document, so canUndo speaks for this edit alone.
        Document doc;
        auto line = addLine(doc, QPointF(100, 100), QPointF(200, 100), 1);
        if (!c.before.isEmpty())
            line->setLineEndNames(c.before[0], c.before[1]);
        parseLineAnnotationLineEndTypes(*doc.page());
        const auto startName = line->recordedStartName();
        const auto endName = line->recordedEndName();
        // Taken after the setup, so that an unchanged number proves the refused edit did not touch
        // the page.
        const quint64 version = doc.page()->version();

        doc.edit([&] {
            if (c.start)
                undoableSetStartLineStyle(*line, c.style);
            else
                undoableSetEndLineStyle(*line, c.style);
        });
        if (c.after.isEmpty()) {
            EXPECT_FALSE(doc.delegate.undo.canUndo());
            EXPECT_EQ(line->lineEndNames(), c.before);
            EXPECT_EQ(line->recordedStartName(), startName);
            EXPECT_EQ(line->recordedEndName(), endName);
            EXPECT_EQ(doc.page()->version(), version);
            continue;
        }
        EXPECT_EQ(line->lineEndNames(), c.after);
        EXPECT_EQ(c.start ? line->startLineStyle() : line->endLineStyle(), c.style);

        ASSERT_TRUE(doc.delegate.undo.canUndo());
        doc.delegate.undo.undo();
        // For the line without /LE this means that the entry is gone again, not left as a pair of
        // "None".
        EXPECT_EQ(line->lineEndNames(), c.before);
        EXPECT_EQ(line->recordedStartName(), startName);
        EXPECT_EQ(line->recordedEndName(), endName);

        ASSERT_TRUE(doc.delegate.undo.canRedo());
        doc.delegate.undo.redo();
        EXPECT_EQ(line->lineEndNames(), c.after);
        // A second undo shows that redo leaves a step behind that restores the old entry just as
        // the first one did.
        doc.delegate.undo.undo();
        EXPECT_EQ(line->lineEndNames(), c.before);
    }
}
