// The setter pattern of annotation edits, stamping, redraw requests,
// geometry helpers, index labels, the annotation classes' flags and
// opacity, and the per-kind and border edits.
#include "AnnotationTestSupport.h"

#include "model/AnnotationButtonWidget.h"
#include "model/AnnotationExtensions.h"
#include "model/AnnotationKinds.h"
#include "model/AnnotationLine.h"
#include "model/AnnotationStamp.h"
#include "platform/base/SystemInfo.h"

#include <gtest/gtest.h>

using namespace annottest;
using plat::PDFAnnotation;

namespace {

// Checks annotation edits by what they leave behind: the value, the undo stack, the document's
// dirty flag and the notifications a Recorder collects. Edits mostly run inside doc.edit(), after
// which undo and redo are called on the document's delegate and the same things are read again. A
// Stamping object sets author and date stamping for its scope, and is switched off where the edit
// should be seen alone. The delegate's scale feeds the size of the redraw rectangles. Recorders
// are created or cleared right before the step they count, since their counts add up.
const QString kChanged = QStringLiteral("PDFAnnotationChanged");
const QString kRedisplay = QStringLiteral("VRL_ObjectNeedsRedisplaying");
const QString kAttributes = QStringLiteral("VRL_ObjectAttributesChanged");

// Reads the rectangle from the latest redraw request. With no request recorded the result is an
// empty rectangle at the origin, which the comparisons in the tests then reject.
QRectF redisplayRect(const Recorder& r)
{
    const auto* n = r.last(kRedisplay);
    return n ? n->userInfo.value(QStringLiteral("rect")).toRectF() : QRectF();
}

// One common property: how to read it, the setter, and a value it does not have.
struct PropertyCase
{
    // Shown when a check fails, and also used by the test to pick out the one property that does
    // not announce.
    const char* name;
    // Returns a QVariant so that one loop can compare rectangles, texts, flags and numbers alike.
    std::function<QVariant(PDFAnnotation&)> get;
    // Must really change a freshly added square, otherwise the loop's comparison of before and
    // after fails.
    std::function<void(PDFAnnotation&)> setNew;
    // Writes back the value just read, which the setter has to recognise as no edit.
    std::function<void(PDFAnnotation&)> setSame;
};

// The flags are toggled rather than set to a fixed value, so they change whatever the default is.
// A missing border reads as -1, which no real line width equals, so going from no border to width
// 7 and back is visible. Colours are compared by name, which leaves the alpha out.
std::vector<PropertyCase> propertyCases()
{
    return {
        { "bounds", [](PDFAnnotation& a) { return QVariant(a.bounds()); },
            [](PDFAnnotation& a) { undoableSetBounds(a, QRectF(10, 20, 30, 40)); },
            [](PDFAnnotation& a) { undoableSetBounds(a, a.bounds()); } },
        { "color", [](PDFAnnotation& a) { return QVariant(a.color().name()); },
            [](PDFAnnotation& a) { undoableSetColor(a, QColor(0, 0, 255)); },
            [](PDFAnnotation& a) { undoableSetColor(a, a.color()); } },
        { "contents", [](PDFAnnotation& a) { return QVariant(a.contents()); },
            [](PDFAnnotation& a) { undoableSetContents(a, QStringLiteral("new text")); },
            [](PDFAnnotation& a) { undoableSetContents(a, a.contents()); } },
        { "shouldPrint", [](PDFAnnotation& a) { return QVariant(a.shouldPrint()); },
            [](PDFAnnotation& a) { undoableSetShouldPrint(a, !a.shouldPrint()); },
            [](PDFAnnotation& a) { undoableSetShouldPrint(a, a.shouldPrint()); } },
        { "shouldDisplay", [](PDFAnnotation& a) { return QVariant(a.shouldDisplay()); },
            [](PDFAnnotation& a) { undoableSetShouldDisplay(a, !a.shouldDisplay()); },
            [](PDFAnnotation& a) { undoableSetShouldDisplay(a, a.shouldDisplay()); } },
        { "border", [](PDFAnnotation& a) { return QVariant(a.border() ? a.border()->lineWidth() : -1.0); },
            [](PDFAnnotation& a) { undoableSetBorder(a, plat::PDFBorder(0, 7)); },
            [](PDFAnnotation& a) { undoableSetBorder(a, a.border()); } },
        { "userName", [](PDFAnnotation& a) { return QVariant(a.userName()); },
            [](PDFAnnotation& a) { undoableSetUserName(a, QStringLiteral("Someone Else")); },
            [](PDFAnnotation& a) { undoableSetUserName(a, a.userName()); } },
    };
}

} // namespace

TEST(AnnotationSetters, EachPropertyFollowsThePattern)
{
    Stamping off(false, false);
    Document doc;
    doc.delegate.scale = 2;
    for (const auto& c : propertyCases()) {
        SCOPED_TRACE(c.name);
        // A new square for each property, removed at the end of the round, so no row depends on
        // values left by an earlier one.
        auto square = doc.add<VRL_PDFAnnotationSquare>(QRectF(100, 100, 50, 20));
        // Adding the square belongs to the setup. The dirty flag and the undo stack are reset so
        // that what follows is caused by the setter alone.
        doc.pdf->setDirty(false);
        doc.delegate.undo.removeAllActions();
        const QVariant before = c.get(*square);

        Recorder rec;
        // This must come before the real edit: the checks below want no step, no notification and
        // a document that is not dirty.
        doc.edit([&] { c.setSame(*square); });
        EXPECT_EQ(doc.delegate.undo.undoCount(), 0) << "the current value is no edit";
        EXPECT_TRUE(rec.notes.empty());
        EXPECT_FALSE(doc.pdf->dirty());

        doc.edit([&] { c.setNew(*square); });
        const QVariant after = c.get(*square);
        // Keeps the row honest: a new value equal to the old one would make the undo and redo
        // checks meaningless.
        EXPECT_NE(after, before);
        EXPECT_EQ(doc.delegate.undo.undoCount(), 1);
        EXPECT_TRUE(doc.pdf->dirty());
        EXPECT_EQ(rec.count(kRedisplay), 1);
        EXPECT_EQ(rec.count(kAttributes), 1);
        const auto* redraw = rec.last(kRedisplay);
        ASSERT_TRUE(redraw);
        EXPECT_EQ(VRL_annotationFromVariant(redraw->object()), square);
        // The cast goes through PDFAnnotation first because the sender is the address of that
        // base. A derived object's address may differ from its base's address, so a direct cast to
        // void pointer could compare the wrong one.
        EXPECT_EQ(redraw->sender, static_cast<const void*>(static_cast<PDFAnnotation*>(square.get())));
        // The author and date setters do not announce; every other one does, once.
        const bool announces = QByteArray(c.name) != "userName";
        EXPECT_EQ(rec.count(kChanged), announces ? 1 : 0);
        if (announces) {
            EXPECT_TRUE(rec.last(kChanged)->userInfo.isEmpty());
        }

        // Starts the counts afresh, so the single redraw checked below is the one made by undo.
        rec.clear();
        doc.delegate.undo.undo();
        EXPECT_EQ(c.get(*square), before);
        EXPECT_EQ(rec.count(kRedisplay), 1);
        doc.delegate.undo.redo();
        EXPECT_EQ(c.get(*square), after);
        doc.page()->removeAnnotation(square);
    }
}

TEST(AnnotationSetters, StampingFollowsTheSettingsAndUndoRestoresAll)
{
    Document doc;
    auto note = doc.add<VRL_PDFAnnotationText>(QRectF(10, 10, 20, 20));
    // Author and date get known old values through the plain setters, so there is something
    // definite for undo to return to.
    note->setUserName(QStringLiteral("Old Author"));
    const QDateTime oldDate = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
    note->setModificationDate(oldDate);
    {
        // The inner scope ends this setting before the other Stamping object is made, so the two
        // do not overlap.
        Stamping off(false, false);
        doc.edit([&] { undoableSetContents(*note, QStringLiteral("a")); });
        EXPECT_EQ(note->userName(), QStringLiteral("Old Author"));
        EXPECT_EQ(note->modificationDate(), oldDate);
    }
    Stamping on(true, true);
    // Two seconds of slack, so a stamp stored in whole seconds cannot appear to lie before the
    // edit.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    doc.edit([&] { undoableSetContents(*note, QStringLiteral("b")); });
    EXPECT_EQ(note->userName(), plat::SystemInfo::fullUserName());
    EXPECT_GE(note->modificationDate(), before);

    Recorder rec;
    // Takes back only the second edit. The text returns to "a", and author and date come back in
    // the same step, not in steps of their own.
    doc.delegate.undo.undo();
    EXPECT_EQ(note->contents(), QStringLiteral("a"));
    EXPECT_EQ(note->userName(), QStringLiteral("Old Author"));
    EXPECT_EQ(note->modificationDate(), oldDate);
    EXPECT_EQ(rec.count(kChanged), 1) << "undo announces without stamping";

    // Redo brings the stamped author and date back together with the text, and the undo after it
    // still finds the old date.
    doc.delegate.undo.redo();
    EXPECT_EQ(note->contents(), QStringLiteral("b"));
    EXPECT_EQ(note->userName(), plat::SystemInfo::fullUserName());
    EXPECT_GE(note->modificationDate(), before);
    doc.delegate.undo.undo();
    EXPECT_EQ(note->modificationDate(), oldDate);
}

TEST(AnnotationSetters, ModificationDateStampsTheAuthorWithoutAnnouncing)
{
    // The first argument switches the author stamp, the second the date stamp. With the date stamp
    // off, the date found after the edit can only be the one passed in.
    Stamping on(true, false);
    Document doc;
    auto note = doc.add<VRL_PDFAnnotationText>(QRectF(10, 10, 20, 20));
    Recorder rec;
    const QDateTime d(QDate(2020, 1, 1), QTime(12, 0));
    doc.edit([&] { undoableSetModificationDate(*note, d); });
    EXPECT_EQ(note->modificationDate(), d);
    EXPECT_EQ(note->userName(), plat::SystemInfo::fullUserName());
    EXPECT_EQ(rec.count(kChanged), 0);
}

TEST(AnnotationSetters, EditsRegisterWithTheOwningDocument)
{
    Stamping off(false, false);
    Document first, second;
    auto a = first.add<VRL_PDFAnnotationSquare>(QRectF(0, 0, 10, 10));
    auto b = second.add<VRL_PDFAnnotationCircle>(QRectF(0, 0, 10, 10));
    // Called without doc.edit(): the setter finds the undo stack itself, through the document the
    // annotation belongs to. One step in each document shows that neither edit went to the other
    // one.
    undoableSetContents(*a, QStringLiteral("x"));
    undoableSetContents(*b, QStringLiteral("y"));
    EXPECT_EQ(first.delegate.undo.undoCount(), 1);
    EXPECT_EQ(second.delegate.undo.undoCount(), 1);
    // An annotation on no page has no document: the value is still set.
    auto loose = std::make_shared<VRL_PDFAnnotationSquare>(QRectF(0, 0, 5, 5));
    undoableSetContents(*loose, QStringLiteral("z"));
    EXPECT_EQ(loose->contents(), QStringLiteral("z"));
}

// The expected margins fit one sum: 7 divided by the scale, plus half the border width rounded up,
// where no border adds 1. Border 5 at scale 2 gives 3.5 + 3 = 6.5, and border 3 gives 3.5 + 2 =
// 5.5. The note gets only the first part, 3.5. A scale of 0 is taken as 1, so border 3 then gives
// 7 + 2 = 9. A change to a margin rule has to be carried into this table by hand.
TEST(AnnotationRedraw, MarginsByRuleScaleAndBorder)
{
    Document doc;
    struct Case
    {
        const char* name;
        std::shared_ptr<PDFAnnotation> annotation;
        // Empty means that the annotation has no border at all, which is not the same as a border
        // of width 0.
        std::optional<double> border;
        // Zero also makes the delegate report that there is no canvas.
        double scale;
        // The distance expected on each side, in the units of the bounds.
        double margin;
    };
    // Used by two rows. That works because a row takes its annotation off the page again and sets
    // the border anew.
    auto plain = std::make_shared<plat::PDFAnnotationSquare>(QRectF(100, 100, 50, 20));
    const std::vector<Case> cases = {
        { "layer class, no border, scale 2", plain, std::nullopt, 2, 4.5 },
        { "layer class, border 5, scale 2", plain, 5.0, 2, 6.5 },
        { "square (rule A), border 3, scale 2",
            std::make_shared<VRL_PDFAnnotationSquare>(QRectF(100, 100, 50, 20)), 3.0, 2, 5.5 },
        { "square (rule A), no border", std::make_shared<VRL_PDFAnnotationSquare>(QRectF(100, 100, 50, 20)),
            std::nullopt, 2, 4.5 },
        { "note (rule B), no border", std::make_shared<VRL_PDFAnnotationText>(QRectF(100, 100, 50, 20)),
            std::nullopt, 2, 3.5 },
        { "ink (plain rule), no border", std::make_shared<VRL_PDFAnnotationInk>(QRectF(100, 100, 50, 20)),
            std::nullopt, 2, 4.5 },
        { "no canvas: scale 0 counts as 1",
            std::make_shared<VRL_PDFAnnotationSquare>(QRectF(100, 100, 50, 20)), 3.0, 0, 9 },
        { "stamp, border 3, scale 2", std::make_shared<VRL_AnnotationStamp>(QRectF(100, 100, 50, 20)), 3.0, 2,
            5.5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc.page()->addAnnotation(c.annotation);
        // Set in every row, also to none, so that a border from the class's defaults or from an
        // earlier row cannot alter the margin.
        c.annotation->setBorder(c.border ? std::optional(plat::PDFBorder(0, *c.border)) : std::nullopt);
        doc.delegate.scale = c.scale;
        doc.delegate.canvas = c.scale != 0;
        Recorder rec;
        propagateChangesWithRect(*c.annotation);
        const QRectF r = redisplayRect(rec);
        // A division by a scale of 0 would show up here as an infinite or undefined number, before
        // the margins are compared.
        EXPECT_TRUE(std::isfinite(r.x()) && std::isfinite(r.width()));
        const QRectF b = c.annotation->bounds();
        // The left edge moves out by one margin while the width grows by two, so together these
        // checks cover both sides.
        EXPECT_NEAR(b.x() - r.x(), c.margin, 1e-9);
        EXPECT_NEAR(r.width() - b.width(), 2 * c.margin, 1e-9);
        EXPECT_EQ(rec.count(kAttributes), 1);
        // A rectangle passed in is used instead of the bounds.
        rec.clear();
        // The rectangle begins at x = 0, so its enlarged left edge lies at exactly minus the
        // margin.
        propagateChangesWithRect(*c.annotation, QRectF(0, 0, 10, 10));
        EXPECT_NEAR(redisplayRect(rec).x(), -c.margin, 1e-9);
        doc.page()->removeAnnotation(c.annotation);
    }
}

TEST(AnnotationRedraw, BoundsChangeRedrawsBothRectangles)
{
    Stamping off(false, false);
    Document doc;
    doc.delegate.scale = 2;
    auto a = doc.add<VRL_PDFAnnotationSquare>(QRectF(100, 100, 50, 20));
    // Without a border the square's own margin at scale 2 is 4.5, which the expected rectangle
    // relies on.
    a->setBorder(std::nullopt);
    Recorder rec;
    // The old bounds span x 100 to 150 and the new ones 300 to 350, so the union is 250 wide from
    // x = 100. Redrawing only the new place would leave the old drawing on screen.
    undoableSetBounds(*a, QRectF(300, 100, 50, 20));
    // The union grown by 4/2, then by the square's own margin 3.5 + 1.
    EXPECT_EQ(redisplayRect(rec), QRectF(100, 100, 250, 20).adjusted(-6.5, -6.5, 6.5, 6.5));
}

TEST(AnnotationGeometry, CentringIndexAndLabels)
{
    Stamping off(false, false);
    Document doc;
    auto first = doc.add<VRL_PDFAnnotationSquare>(QRectF(0, 0, 100, 50));
    doc.add<VRL_PDFAnnotationCircle>(QRectF(0, 0, 10, 10));
    auto third = doc.add<VRL_PDFAnnotationSquare>(QRectF(20, 30, 40, 20));

    doc.edit([&] { undoableCenterOnPage(*first); });
    // These numbers follow from a page of 612 by 792: (612 - 100) / 2 = 256 and (792 - 50) / 2 =
    // 371.
    EXPECT_EQ(first->bounds(), QRectF(256, 371, 100, 50));
    doc.edit([&] { undoableSetBounds(*first, QRectF(5, 6, 100, 50)); });
    doc.edit([&] { undoableCenterOnPageHorizontally(*first); });
    // Horizontal centring changes x alone; y keeps the 6 set just before.
    EXPECT_EQ(first->bounds(), QRectF(256, 6, 100, 50));
    doc.delegate.undo.undo();
    EXPECT_EQ(first->bounds(), QRectF(5, 6, 100, 50));

    EXPECT_EQ(annotationPageIndex(*third), 0);
    // The index counts from 0 over annotations of every kind on the page, so the circle in between
    // takes index 1. The label shows this index as it is, without adding 1.
    EXPECT_EQ(annotationIndexOnPage(*third), 2);
    EXPECT_EQ(indexLabelString(*third).text, QStringLiteral("2"));
    auto loose = std::make_shared<VRL_PDFAnnotationSquare>(QRectF(0, 0, 5, 5));
    // An annotation on no page gives PDFNotFound for both questions instead of an index that could
    // be taken for a real one.
    EXPECT_EQ(annotationIndexOnPage(*loose), plat::PDFNotFound);
    EXPECT_EQ(annotationPageIndex(*loose), plat::PDFNotFound);

    // The y axis points up, so the top edge is y plus height: (20 + 40, 30 + 20) = (60, 50). The
    // centres are 20 + 20 = 40 and 30 + 10 = 40.
    EXPECT_EQ(annotationTopRight(*third), QPointF(60, 50));
    EXPECT_EQ(annotationHorizontalCenter(*third), 40);
    EXPECT_EQ(annotationVerticalCenter(*third), 40);
    const QRectF labelBounds = indexLabelBoundsForSize(*third, QSizeF(10, 6));
    // The label is centred on the annotation: 40 - 10 / 2 = 35 and 40 - 6 / 2 = 37.
    EXPECT_EQ(labelBounds, QRectF(35, 37, 10, 6));

    const VRL_IndexLabel label = indexLabelString(*third);
    const QSizeF z = label.size();
    // Without a transform the box is not aligned to pixels, so the exact layout can be checked: 4
    // wider than the text, centred on the point in x and half a unit above it in y.
    const QRectF box = VRL_indexLabelBox(label, QPointF(100, 100), nullptr);
    EXPECT_DOUBLE_EQ(box.width(), z.width() + 4);
    EXPECT_DOUBLE_EQ(box.center().y(), 100.5);
    EXPECT_DOUBLE_EQ(box.center().x(), 100);
    // Aligned to device pixels: whole numbers at scale 1.
    const QTransform identity;
    const QRectF aligned = VRL_indexLabelBox(label, QPointF(100.3, 100.3), &identity);
    EXPECT_EQ(aligned.x(), std::floor(aligned.x()));
    // Alignment may only enlarge the box. Rounding inwards could cut off part of the label.
    EXPECT_TRUE(aligned.contains(VRL_indexLabelBox(label, QPointF(100.3, 100.3), nullptr)));
}

TEST(AnnotationSetters, ColoursRememberTheKindsLastUsedColour)
{
    Stamping off(false, false);
    // The services are not passed to any setter; having the object in place is enough for the
    // edits below to record their colours in it.
    VRL_AppServices app;
    Document doc;
    auto strike = doc.add<VRL_PDFAnnotationMarkup>(QRectF(0, 0, 50, 10), int(plat::PDFMarkupTypeStrikeOut));
    auto square = doc.add<VRL_PDFAnnotationSquare>(QRectF(0, 0, 50, 10));
    // Held by reference, so the checks see what later edits write.
    auto& styles = app.lastUsedStyles();
    doc.edit([&] { undoableSetColor(*strike, QColor(0, 128, 0)); });
    ASSERT_TRUE(styles.strikethroughStrokeColor);
    EXPECT_EQ(styles.strikethroughStrokeColor->name(), QStringLiteral("#008000"));
    // The mark-up's own type decides which entry is written: a strikethrough must leave the
    // highlight colour unset.
    EXPECT_FALSE(styles.highlightStrokeColor);
    doc.edit([&] { undoableSetColor(*square, QColor(1, 2, 3)); });
    // The square's stroke colour is not remembered by this setter, so both shape entries are still
    // empty here.
    EXPECT_FALSE(styles.fillColor);
    EXPECT_FALSE(styles.strokeColor);

    // Interior colours: remembered when set, not when undone.
    doc.edit([&] { undoableSetInteriorColor(*square, QColor(200, 0, 0)); });
    EXPECT_EQ(styles.fillColor->name(), QStringLiteral("#c80000"));
    doc.delegate.undo.undo();
    EXPECT_EQ(styles.fillColor->name(), QStringLiteral("#c80000"));

    // Free-text font colours: remembered on undo too.
    auto text = doc.add<VRL_PDFAnnotationFreeText>(QRectF(0, 0, 80, 20));
    // Gives undo a known colour to return to. As undo remembers too, the last-used text colour
    // must end up as this black and not stay at the blue of the edit.
    text->setFontColor(QColor(0, 0, 0));
    doc.edit([&] { undoableSetFontColor(*text, QColor(0, 0, 200)); });
    EXPECT_EQ(styles.textColor->name(), QStringLiteral("#0000c8"));
    doc.delegate.undo.undo();
    EXPECT_EQ(styles.textColor->name(), QStringLiteral("#000000"));
}

TEST(AnnotationFamily, FlagsUndoAndAnnounce)
{
    Document doc;
    auto line = doc.add<VRL_PDFAnnotationLine>(QRectF(10, 10, 100, 0));
    auto square = doc.add<VRL_PDFAnnotationSquare>(QRectF(10, 10, 100, 40));
    // A line refuses the option to keep its proportions while a square offers it, so callers have
    // to ask before using it.
    EXPECT_FALSE(line->answersConstrainsProportions());
    EXPECT_TRUE(square->answersConstrainsProportions());

    Recorder rec;
    doc.pdf->setDirty(false);
    // Locking is undoable and redraws, yet it neither announces a change nor makes the document
    // dirty, unlike the common property setters.
    doc.edit([&] { line->undoableSetLockedState(true); });
    EXPECT_TRUE(line->isLocked());
    EXPECT_EQ(rec.count(kRedisplay), 1);
    EXPECT_EQ(rec.count(kChanged), 0);
    EXPECT_FALSE(doc.pdf->dirty());
    doc.delegate.undo.undo();
    EXPECT_FALSE(line->isLocked());
    // The recorder is not cleared in between, so 2 means one request from the edit and one from
    // its undo.
    EXPECT_EQ(rec.count(kRedisplay), 2);
    EXPECT_EQ(rec.count(kAttributes), 2);

    doc.edit([&] { square->undoableSetConstrainsProportions(true); });
    EXPECT_TRUE(square->constrainsProportions());
    doc.edit([&] { square->undoableSetConstrainsProportions(true); });
    // The lock step has already been undone, and a new edit drops what could be redone. The one
    // step left is therefore the first of the two identical calls.
    EXPECT_EQ(doc.delegate.undo.undoCount(), 1) << "no step for the current value";
    doc.delegate.undo.undo();
    EXPECT_FALSE(square->constrainsProportions());
    // Key-value access reaches the flags.
    EXPECT_TRUE(square->setValueForKey(true, QStringLiteral("locked")));
    EXPECT_TRUE(square->isLocked());
}

TEST(AnnotationFamily, OpacityLivesInTheColoursAlpha)
{
    Stamping off(false, false);
    VRL_AppServices app;
    Document doc;
    auto circle = doc.add<VRL_PDFAnnotationCircle>(QRectF(10, 10, 100, 40));
    circle->setColor(QColor(255, 0, 0));
    circle->setInteriorColor(QColor(255, 255, 0));
    // Starts at a value other than 0.5, so the later check proves that the edit wrote it.
    app.lastUsedStyles().opacity = 1;

    doc.edit([&] { circle->undoableSetOpacity(0.5); });
    // The tolerance is needed because a colour keeps its alpha in whole steps, and 0.5 falls
    // between two of them.
    EXPECT_NEAR(circle->opacity(), 0.5, 0.01);
    EXPECT_NEAR(circle->color().alphaF(), 0.5, 0.01);
    EXPECT_NEAR(circle->interiorColor().alphaF(), 0.5, 0.01);
    // Only the alpha may change; the red part has to stay as it was.
    EXPECT_EQ(circle->color().red(), 255);
    EXPECT_EQ(app.lastUsedStyles().opacity, 0.5);

    // A marker that is neither the old nor the new opacity, so a write to the remembered value
    // during undo or redo would be noticed.
    app.lastUsedStyles().opacity = 0.9;
    doc.delegate.undo.undo();
    // One undo restores the alpha of both the stroke and the interior colour, so the two changes
    // belong to one step.
    EXPECT_EQ(circle->color().alphaF(), 1.0);
    EXPECT_EQ(circle->interiorColor().alphaF(), 1.0);
    EXPECT_EQ(circle->interiorColor().name(), QStringLiteral("#ffff00"));
    doc.delegate.undo.redo();
    EXPECT_NEAR(circle->interiorColor().alphaF(), 0.5, 0.01);
    EXPECT_EQ(app.lastUsedStyles().opacity, 0.9) << "undo and redo run the colour setters only";

    // Every class of the family has the setters; a missing colour stays missing.
    auto ink = doc.add<VRL_PDFAnnotationInk>(QRectF(0, 0, 10, 10));
    // An invalid colour stands for none. It reads as opacity 0, and setting an opacity must not
    // turn it into a real colour, or the ink would gain a stroke colour nobody chose.
    ink->setColor(QColor());
    EXPECT_EQ(ink->opacity(), 0.0);
    ink->setOpacity(0.3);
    EXPECT_FALSE(ink->color().isValid());
    auto popup = doc.add<VRL_PDFAnnotationPopup>(QRectF(0, 0, 10, 10));
    popup->setColor(QColor(0, 0, 255));
    doc.edit([&] { popup->undoableSetOpacity(0.25); });
    EXPECT_NEAR(popup->opacity(), 0.25, 0.01);
}

TEST(AnnotationKinds, PerKindSettersAndConversions)
{
    Stamping off(false, false);
    Document doc;
    auto field = doc.add<VRL_PDFAnnotationTextWidget>(QRectF(10, 10, 100, 20));
    struct Rotation
    {
        double in;
        int out;
    };
    // The fraction is cut off towards zero. Rounding would turn 89.9 into 90, and rounding down
    // would turn -45.5 into -46.
    for (const Rotation r : { Rotation { 89.9, 89 }, Rotation { -45.5, -45 }, Rotation { 180, 180 } }) {
        doc.edit([&] { undoableSetRotation(*field, r.in); });
        EXPECT_EQ(field->rotation(), r.out) << r.in;
    }
    // Takes back the last of the three edits, from 180 to -45. The value restored is the stored
    // whole number, not the -45.5 that was passed in.
    doc.delegate.undo.undo();
    EXPECT_EQ(field->rotation(), -45);

    auto choice = doc.add<VRL_PDFAnnotationChoiceWidget>(QRectF(10, 40, 100, 20));
    doc.edit([&] { undoableSetChoiceWidgetBackgroundColor(*choice, QColor(0, 200, 0)); });
    // For a choice widget the background colour is kept in the annotation's common colour
    // property, so it is read from there.
    EXPECT_EQ(choice->color().name(), QStringLiteral("#00c800"));
    doc.edit([&] { undoableSetChoiceWidgetChoices(*choice, { QStringLiteral("a"), QStringLiteral("b") }); });
    EXPECT_EQ(choice->choices(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    // Undoes only the choices; the background colour was a step of its own.
    doc.delegate.undo.undo();
    EXPECT_TRUE(choice->choices().isEmpty());

    auto note = doc.add<VRL_PDFAnnotationText>(QRectF(0, 0, 20, 20));
    doc.edit([&] { undoableSetIconType(*note, plat::PDFIconHelp); });
    EXPECT_EQ(note->iconType(), int(plat::PDFIconHelp));

    // The points are relative to the given origin and come in the order top left, top right,
    // bottom left, bottom right. With y pointing up, the top pair has y = 5. Readers of the points
    // depend on this order.
    const auto points = quadrilateralPointsFromBoundsArray({ QRectF(10, 20, 30, 5) }, QPointF(10, 20));
    EXPECT_EQ(points, (std::vector<QPointF> { { 0, 5 }, { 30, 5 }, { 0, 0 }, { 30, 0 } }));
    // Relative to the origin of the mark-up's bounds (the layer may have fitted them).
    auto markup = doc.add<VRL_PDFAnnotationMarkup>(QRectF(10, 20, 30, 5));
    // Uses the mark-up's actual origin rather than the literal (10, 20), because the conversion
    // back adds that same origin again.
    markup->setQuadrilateralPoints(
        quadrilateralPointsFromBoundsArray({ QRectF(10, 20, 30, 5) }, markup->bounds().topLeft()));
    const auto rects = boundsArrayFromQuadrilateralPoints(*markup);
    ASSERT_EQ(rects.size(), 1u);
    // Compared with a small tolerance, since the coordinates may pass through less precise numbers
    // on the way.
    EXPECT_NEAR(rects[0].x(), 10, 1e-3);
    EXPECT_NEAR(rects[0].y(), 20, 1e-3);
    EXPECT_NEAR(rects[0].width(), 30, 1e-3);
    EXPECT_NEAR(rects[0].height(), 5, 1e-3);
    struct Group
    {
        size_t points;
        size_t rects;
    };
    // Four points make one rectangle and an incomplete group at the end is dropped: 6 points give
    // one rectangle with two points left over, and 3 give none.
    for (const Group g : { Group { 8, 2 }, Group { 6, 1 }, Group { 3, 0 } }) {
        std::vector<QPointF> many;
        for (size_t i = 0; i < g.points; ++i)
            many.push_back(points[i % 4]);
        markup->setQuadrilateralPoints(many);
        EXPECT_EQ(boundsArrayFromQuadrilateralPoints(*markup).size(), g.rects) << g.points << " points";
    }
}

TEST(AnnotationKinds, BorderEditsRedrawWithoutAnnouncing)
{
    // Stamping is switched on deliberately: the author must stay "Nobody" even so, which shows
    // that border edits do not stamp.
    Stamping on(true, true);
    Document doc;
    doc.delegate.scale = 1;
    auto square = doc.add<VRL_PDFAnnotationSquare>(QRectF(100, 100, 50, 20));
    square->setBorder(plat::PDFBorder(0, 1));
    square->setUserName(QStringLiteral("Nobody"));
    doc.pdf->setDirty(false);
    Recorder rec;
    doc.edit([&] { undoableSetBorderLineWidth(*square, 6); });
    EXPECT_EQ(square->border()->lineWidth(), 6);
    EXPECT_EQ(rec.count(kChanged), 0);
    EXPECT_EQ(square->userName(), QStringLiteral("Nobody"));
    EXPECT_TRUE(doc.pdf->dirty());
    // The owner's bounds with its margin, which covers the new stroke.
    EXPECT_EQ(redisplayRect(rec), QRectF(100, 100, 50, 20).adjusted(-10, -10, 10, 10));
    // The request names the annotation that owns the border, since that is the object that has to
    // be drawn again.
    EXPECT_EQ(VRL_annotationFromVariant(rec.last(kRedisplay)->object()), square);

    doc.edit([&] { undoableSetBorderStyle(*square, plat::PDFBorder::Dashed); });
    doc.edit([&] { undoableSetBorderDashPattern(*square, { 3, 2 }); });
    EXPECT_EQ(square->border()->dashPattern(), (QList<double> { 3, 2 }));
    // Three undos for the three edits, in reverse order: dash pattern, style, width. The border is
    // then back at width 1 and solid.
    doc.delegate.undo.undo();
    doc.delegate.undo.undo();
    doc.delegate.undo.undo();
    EXPECT_EQ(square->border()->lineWidth(), 1);
    EXPECT_EQ(square->border()->style(), int(plat::PDFBorder::Solid));

    // An owner without a border gets one, and undo takes it away again.
    auto link = doc.add<VRL_PDFAnnotationLink>(QRectF(0, 0, 30, 10));
    ASSERT_FALSE(link->border());
    // The setter has to create the border first. Undo must then leave no border at all, not one of
    // some default width.
    doc.edit([&] { undoableSetBorderLineWidth(*link, 2); });
    EXPECT_EQ(link->border()->lineWidth(), 2);
    doc.delegate.undo.undo();
    EXPECT_FALSE(link->border());
}

TEST(AnnotationKinds, EveryKindSetterUndoesAndRedoes)
{
    Stamping off(false, false);
    // Two pages, because the link's destination row needs a page other than the link's own to
    // point to.
    Document doc(2);
    struct KindCase
    {
        const char* name;
        std::shared_ptr<PDFAnnotation> annotation;
        std::function<QVariant(PDFAnnotation&)> get;
        std::function<void(PDFAnnotation&)> set;
    };
    using namespace plat;
    auto freeText = doc.add<VRL_PDFAnnotationFreeText>(QRectF(10, 10, 100, 30));
    auto field = doc.add<VRL_PDFAnnotationTextWidget>(QRectF(10, 50, 100, 20));
    auto note = doc.add<VRL_PDFAnnotationText>(QRectF(10, 80, 20, 20));
    auto popup = doc.add<VRL_PDFAnnotationPopup>(QRectF(40, 80, 100, 60));
    auto markup = doc.add<VRL_PDFAnnotationMarkup>(QRectF(10, 150, 100, 12));
    auto link = doc.add<VRL_PDFAnnotationLink>(QRectF(10, 170, 100, 12));
    auto square = doc.add<VRL_PDFAnnotationSquare>(QRectF(10, 190, 40, 40));
    // Starts as a push button so that the row switching it to a check box is a real change.
    auto button
        = doc.add<VRL_PDFAnnotationButtonWidget>(QRectF(10, 240, 80, 20), int(PDFWidgetPushButtonControl));
    auto choice = doc.add<VRL_PDFAnnotationChoiceWidget>(QRectF(10, 270, 80, 20));
    // Serves rows that compare the family as well as one that compares the size, so both must
    // differ from the defaults of the annotations used.
    const QFont serif(QStringLiteral("Times"), 15);
    // Rows with this value are compared by the address of the page the destination points to.
    const PDFDestination second(doc.page(1));
    const auto as = [](auto&& f) { return f; };
// Builds one row. The getter may be a chain such as font().family, since the macro adds the last
// pair of brackets. T must be the class of obj or one of its bases, because the cast is not
// checked at run time. The setter lambda copies the value it needs, and the row's name is made
// from the object and the setter, for example "note undoableSetIconType".
#define KIND(obj, T, getter, setter, value)                                                                  \
    KindCase                                                                                                 \
    {                                                                                                        \
#obj " " #setter, obj,                                                                               \
            as([](PDFAnnotation& a) { return QVariant::fromValue(static_cast<T&>(a).getter()); }),           \
            [=](PDFAnnotation & a) { setter(static_cast<T&>(a), value); }                                    \
    }
    // Rows for the same object build on each other, because a row ends with redo and leaves its
    // value in place. The button, for example, is already a check box when its state is set to 1.
    // A new row needs a value that differs from what its object holds by then.
    const std::vector<KindCase> cases = {
        KIND(freeText, PDFAnnotationFreeText, font().family, undoableSetFont, serif),
        KIND(freeText, PDFAnnotationFreeText, alignment, undoableSetAlignment, int(PDFTextAlignmentCenter)),
        KIND(field, PDFAnnotationTextWidget, stringValue, undoableSetStringValue, QStringLiteral("typed")),
        KIND(field, PDFAnnotationTextWidget, backgroundColor().name, undoableSetBackgroundColor,
            QColor(0, 0, 255)),
        KIND(field, PDFAnnotationTextWidget, font().pointSizeF, undoableSetTextWidgetFont, serif),
        KIND(field, PDFAnnotationTextWidget, maximumLength, undoableSetMaximumLength, 12),
        KIND(field, PDFAnnotationTextWidget, fieldName, undoableSetFieldName, QStringLiteral("renamed")),
        KIND(field, PDFAnnotationTextWidget, alignment, undoableSetAlignment, int(PDFTextAlignmentRight)),
        KIND(note, PDFAnnotationText, iconType, undoableSetIconType, int(PDFIconInsert)),
        KIND(popup, PDFAnnotationPopup, isOpen, undoableSetIsOpen, true),
        KIND(markup, PDFAnnotationMarkup, markupType, undoableSetMarkupType, int(PDFMarkupTypeStrikeOut)),
        KIND(link, PDFAnnotationLink, url, undoableSetURL, QUrl(QStringLiteral("https://example.org/x"))),
        KIND(link, PDFAnnotationLink, destination().page().get, undoableSetDestination, second),
        KIND(square, PDFAnnotationShape, interiorColor().name, undoableSetInteriorColor, QColor(9, 9, 9)),
        KIND(button, PDFAnnotationButtonWidget, controlType, undoableSetButtonWidgetType,
            int(PDFWidgetCheckBoxControl)),
        KIND(button, PDFAnnotationButtonWidget, state, undoableSetButtonWidgetState, 1),
        KIND(button, PDFAnnotationButtonWidget, backgroundColor().name,
            undoableSetButtonWidgetBackgroundColor, QColor(1, 2, 3)),
        KIND(button, PDFAnnotationButtonWidget, font().family, undoableSetButtonWidgetFont, serif),
        KIND(button, PDFAnnotationButtonWidget, fontColor().name, undoableSetButtonWidgetFontColor,
            QColor(200, 0, 0)),
        KIND(
            button, PDFAnnotationButtonWidget, caption, undoableSetButtonWidgetCaption, QStringLiteral("Go")),
        KIND(button, PDFAnnotationButtonWidget, fieldName, undoableSetButtonWidgetFieldName,
            QStringLiteral("btn")),
        KIND(button, PDFAnnotationButtonWidget, onStateValue, undoableSetButtonWidgetOnStateValue,
            QStringLiteral("On")),
        KIND(choice, PDFAnnotationChoiceWidget, isListChoice, undoableSetChoiceWidgetIsListChoice, true),
        KIND(choice, PDFAnnotationChoiceWidget, fieldName, undoableSetChoiceWidgetFieldName,
            QStringLiteral("list")),
        KIND(choice, PDFAnnotationChoiceWidget, fontColor().name, undoableSetChoiceWidgetFontColor,
            QColor(0, 99, 0)),
        KIND(choice, PDFAnnotationChoiceWidget, font().family, undoableSetChoiceWidgetFont, serif),
    };
#undef KIND
    // Unlike the border edits, these setters announce their change once and ask for one redraw.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant before = c.get(*c.annotation);
        // Created anew for each row, after the old value has been read, so the counts belong to
        // this one setter.
        Recorder rec;
        doc.edit([&] { c.set(*c.annotation); });
        const QVariant after = c.get(*c.annotation);
        EXPECT_NE(after, before);
        EXPECT_EQ(rec.count(kChanged), 1);
        EXPECT_EQ(rec.count(kRedisplay), 1);
        doc.delegate.undo.undo();
        EXPECT_EQ(c.get(*c.annotation), before);
        // Redo is compared with the value read after the edit rather than with the one passed in,
        // as a setter may convert what it is given.
        doc.delegate.undo.redo();
        EXPECT_EQ(c.get(*c.annotation), after);
    }
}
