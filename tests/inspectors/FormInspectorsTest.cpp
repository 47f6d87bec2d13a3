// The button and text-field inspectors: their tables, and edits closed as
// one step on the canvas.
#include "inspectors/FormInspectors.h"
#include "model/AnnotationButtonWidget.h"
#include "model/AnnotationKinds.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/FakeBeep.h"
#include "platform/ui/FontManager.h"
#include "platform/ui/SegmentedControl.h"
#include "tests/inspectors/InspectorTestSupport.h"
#include "tests/support/AppearanceReaders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace inspectors_test;

TEST(ButtonInspectorTables, ActionItemsAndActionsMapBothWays)
{
    // Index 0 stands for having no action at all; -1, used further down, marks an action that
    // exists but has no item in the list.
    EXPECT_EQ(VRL_ButtonAnnotationInspector::indexForActionObject(nullptr), 0);
    // Each pair is a name number and the index expected for it. They run level up to 6, 7 has no
    // item, and from 8 on the index lies one lower, so 8 gives 7 and 11 gives 10.
    const int named[][2] = { { 1, 1 }, { 4, 4 }, { 6, 6 }, { 7, -1 }, { 8, 7 }, { 9, 8 }, { 11, 10 } };
    for (const auto& [name, index] : named) {
        SCOPED_TRACE(name);
        const plat::PDFActionNamed action(name);
        EXPECT_EQ(VRL_ButtonAnnotationInspector::indexForActionObject(&action), index);
        // The way back is tried only for pairs with an item, since -1 is not an index to build an
        // action from.
        if (index > 0) {
            const auto back = VRL_ButtonAnnotationInspector::actionForActionType(index);
            // A null result has to end the test here, because the next line dereferences it.
            ASSERT_TRUE(back);
            EXPECT_EQ(static_cast<const plat::PDFActionNamed&>(*back).name(), name);
        }
    }
    const plat::PDFActionResetForm reset;
    EXPECT_EQ(VRL_ButtonAnnotationInspector::indexForActionObject(&reset), 11);
    // This is a real action without an item. Answering 0 would show it as no action, so the table
    // must answer -1.
    const plat::PDFActionURL web(QUrl(QStringLiteral("https://example.com")));
    EXPECT_EQ(VRL_ButtonAnnotationInspector::indexForActionObject(&web), -1);
    // The cast gives null both for a missing action and for one of another class, so a single
    // assertion covers both.
    const auto resetBack = std::dynamic_pointer_cast<plat::PDFActionResetForm>(
        VRL_ButtonAnnotationInspector::actionForActionType(11));
    ASSERT_TRUE(resetBack);
    EXPECT_FALSE(resetBack->fieldsIncludedAreCleared());
    EXPECT_TRUE(resetBack->fields().isEmpty());
    // Both neighbours of the items give null: 0 is the item for no action, and 12 lies one past
    // the reset item at 11.
    EXPECT_FALSE(VRL_ButtonAnnotationInspector::actionForActionType(0));
    EXPECT_FALSE(VRL_ButtonAnnotationInspector::actionForActionType(12));
}

TEST(FormFieldInspectorTables, LengthFilterAndAlignmentSegments)
{
    // A letter is dropped without ending the number, so the 3 behind it survives.
    EXPECT_EQ(VRL_FormFieldAnnotationInspector::filteredMaximumLength(QStringLiteral("12a3")),
        QStringLiteral("123"));
    // Seven digits are cut to the first six; the last one is lost instead of the whole entry being
    // refused.
    EXPECT_EQ(VRL_FormFieldAnnotationInspector::filteredMaximumLength(QStringLiteral("1234567")),
        QStringLiteral("123456"));
    // A lone minus sign leaves nothing. Qt compares null and empty strings as equal, so either
    // result passes.
    EXPECT_EQ(VRL_FormFieldAnnotationInspector::filteredMaximumLength(QStringLiteral("-")), QString());
    // Segments and alignments number the centre differently: it is segment 1 but alignment 2, so 1
    // and 2 swap. The unknown alignment 7 falls back to segment 0.
    const int segments[][2] = { { 0, 0 }, { 1, 2 }, { 2, 1 }, { 7, 0 } };
    for (const auto& [alignment, segment] : segments)
        EXPECT_EQ(VRL_FormFieldAnnotationInspector::segmentForAlignment(alignment), segment) << alignment;
    const int back[][2] = { { 0, 0 }, { 1, 2 }, { 2, 1 } };
    for (const auto& [segment, alignment] : back)
        EXPECT_EQ(VRL_FormFieldAnnotationInspector::alignmentForSegment(segment), alignment) << segment;
}

namespace {

class FormInspector : public CanvasFixture
{
protected:
    // Whatever follows the bounds goes on to the widget's constructor, such as the control kind of
    // a button; a text field passes nothing more.
    template <class T> std::shared_ptr<T> widget(const QRectF& bounds, auto... args)
    {
        auto w = annotate<T>(0, bounds, args...);
        w->setModificationDate(kDate);
        // annotate() has emptied the undo list already, but before the date was set. It is emptied
        // again so that later counts start from zero whatever the setter registered.
        undo().removeAllActions();
        return w;
    }
    // A fixed date in the past. A stamp made while the test runs cannot equal it, so comparing
    // with it shows whether an edit was stamped.
    const QDateTime kDate { QDate(2021, 2, 3), QTime(4, 5, 6) };
};

} // namespace

TEST_F(FormInspector, APushButtonKeepsItsSelectedValueAndNoEditRegistersNothing)
{
    auto button
        = widget<VRL_PDFAnnotationButtonWidget>(QRectF(100, 100, 80, 24), plat::PDFWidgetPushButtonControl);
    button->setOnStateValue(QStringLiteral("Pressed"));
    // The value was set after widget() had emptied the list, so it is emptied once more; the count
    // below then belongs to the inspector alone.
    undo().removeAllActions();
    auto* inspector = inspect<VRL_ButtonAnnotationInspector>(selectable(button));
    ASSERT_TRUE(inspector);
    // The field is disabled and blank although the widget holds "Pressed". Closing must not take
    // that blank for an edit, or the stored value would be wiped.
    EXPECT_FALSE(inspector->onStateValueField()->isEnabled());
    EXPECT_TRUE(inspector->onStateValueField()->text().isEmpty());
    closeInspector();
    EXPECT_EQ(button->onStateValue(), QStringLiteral("Pressed"));
    EXPECT_EQ(undo().undoCount(), 0);
    EXPECT_EQ(button->modificationDate(), kDate);
}

TEST_F(FormInspector, ButtonEditsAreOneStepWithTheDateStamped)
{
    auto box
        = widget<VRL_PDFAnnotationButtonWidget>(QRectF(100, 200, 20, 20), plat::PDFWidgetCheckBoxControl);
    auto* inspector = inspect<VRL_ButtonAnnotationInspector>(selectable(box));
    ASSERT_TRUE(inspector);
    EXPECT_EQ(inspector->actionPopup()->currentIndex(), 0);
    inspector->onStateValueField()->setText(QStringLiteral("Agreed"));
    // Item 7 carries name number 8 in the table test above, so a mix-up of index and name would
    // show here.
    inspector->actionPopup()->setCurrentIndex(7); // Find
    closeInspector();
    EXPECT_EQ(box->onStateValue(), QStringLiteral("Agreed"));
    const auto action = std::dynamic_pointer_cast<plat::PDFActionNamed>(box->mouseUpAction());
    ASSERT_TRUE(action);
    EXPECT_EQ(action->name(), int(plat::PDFActionNamed::Find));
    EXPECT_NE(box->modificationDate(), kDate);
    // The value, the action and the date have all changed, yet they must share one step.
    ASSERT_EQ(undo().undoCount(), 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Edit button annotation"));
    // A single undo has to take back all three together, the date included.
    undo().undo();
    EXPECT_FALSE(box->mouseUpAction());
    EXPECT_EQ(box->modificationDate(), kDate);
    // The test never set a starting value, so it can only check that the new one is gone.
    EXPECT_NE(box->onStateValue(), QStringLiteral("Agreed"));
}

TEST_F(FormInspector, AButtonFollowsACaptionChangedElsewhere)
{
    auto button
        = widget<VRL_PDFAnnotationButtonWidget>(QRectF(100, 100, 80, 24), plat::PDFWidgetPushButtonControl);
    auto* inspector = inspect<VRL_ButtonAnnotationInspector>(selectable(button));
    ASSERT_TRUE(inspector);
    // The caption is changed through the model while the inspector is open. The field is read
    // right after, with no events run by the test in between, so it has to follow at once.
    undoableSetButtonWidgetCaption(*button, QStringLiteral("Send"));
    EXPECT_EQ(inspector->captionField()->text(), QStringLiteral("Send"));
    closeInspector();
}

TEST_F(FormInspector, TextFieldEditsAreOneStepAndTheFontManagerIsGivenBack)
{
    auto field = widget<VRL_PDFAnnotationTextWidget>(QRectF(100, 300, 150, 24));
    // A plain object serves as the earlier target. With null in its place, giving the target back
    // would look the same as merely clearing it.
    QObject before;
    plat::FontManager::shared()->setTarget(&before);
    auto* inspector = inspect<VRL_FormFieldAnnotationInspector>(selectable(field));
    ASSERT_TRUE(inspector);
    EXPECT_TRUE(inspector->isFontManagerTarget());
    plat::FakeBeep beep;
    inspector->maximumLengthField()->setFocus();
    // The field is cleared first so that the typed characters are not added to what it already
    // shows.
    inspector->maximumLengthField()->clear();
    // The keys arrive one by one: 1, 2 and 3 are taken silently and the a is refused with a beep,
    // which makes one beep in all.
    QTest::keyClicks(inspector->maximumLengthField(), QStringLiteral("12a3"));
    EXPECT_EQ(inspector->maximumLengthField()->text(), QStringLiteral("123"));
    EXPECT_EQ(beep.count(), 1);
    // Emitting the signal stands in for a click on the middle segment. The field has the new
    // alignment before the inspector closes, while the length and the name are checked only
    // afterwards.
    emit inspector->alignmentControl()->clicked(1); // centre: live
    EXPECT_EQ(field->alignment(), 2);
    inspector->fieldNameField()->setText(QStringLiteral("zip"));
    closeInspector();
    EXPECT_EQ(plat::FontManager::shared()->target(), &before);
    EXPECT_EQ(field->maximumLength(), 123);
    EXPECT_EQ(field->fieldName(), QStringLiteral("zip"));
    // The live alignment and the two typed values end up in the same step, so the one undo below
    // resets them together.
    ASSERT_EQ(undo().undoCount(), 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Edit form field annotation"));
    undo().undo();
    EXPECT_EQ(field->alignment(), 0);
    EXPECT_EQ(field->maximumLength(), 0);
    // The manager is shared and outlives this test, while `before` is a local, so the target is
    // cleared before that object goes.
    plat::FontManager::shared()->setTarget(nullptr);
}

TEST_F(FormInspector, TheTextColourIsAStepOfItsOwnOnTheDocument)
{
    auto field = widget<VRL_PDFAnnotationTextWidget>(QRectF(100, 300, 150, 24));
    auto* inspector = inspect<VRL_FormFieldAnnotationInspector>(selectable(field));
    ASSERT_TRUE(inspector);
    plat::FontManager::shared()->panelTextColorChanged(QColor(Qt::red));
    // The comparison goes through rgb() because QColor's own equality also looks at how the colour
    // is specified, not only at its red, green and blue.
    EXPECT_EQ(field->fontColor().rgb(), QColor(Qt::red).rgb());
    // The step is there while the inspector is still open, so it does not wait for the commit on
    // closing.
    EXPECT_EQ(undo().undoCount(), 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Set form field text color"));
    closeInspector();
    // Closing adds no second step: the colour is already registered and nothing else was edited.
    EXPECT_EQ(undo().undoCount(), 1);
    // Closed: the panel's colour no longer reaches the widget.
    plat::FontManager::shared()->panelTextColorChanged(QColor(Qt::blue));
    EXPECT_EQ(field->fontColor().rgb(), QColor(Qt::red).rgb());
}

// A field needs a name: emptying the name field, of a text field or a
// button, keeps the name, also in the saved file; other edits still commit.
TEST_F(FormInspector, AnEmptiedFieldNameKeepsTheName)
{
    auto field = widget<VRL_PDFAnnotationTextWidget>(QRectF(100, 300, 150, 24));
    field->setFieldName(QStringLiteral("zip"));
    auto button
        = widget<VRL_PDFAnnotationButtonWidget>(QRectF(100, 100, 80, 24), plat::PDFWidgetPushButtonControl);
    button->setFieldName(QStringLiteral("send"));
    undo().removeAllActions();
    // Empties a name field by keyboard: with everything selected, one Backspace removes the whole
    // name. The check inside matters, since a name kept by a field that was never emptied would
    // prove nothing.
    const auto empty = [](QLineEdit* name) {
        name->setFocus();
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Backspace);
        EXPECT_TRUE(name->text().isEmpty());
    };
    auto* inspector = inspect<VRL_FormFieldAnnotationInspector>(selectable(field));
    ASSERT_TRUE(inspector);
    empty(inspector->fieldNameField());
    closeInspector();
    EXPECT_EQ(field->fieldName(), QStringLiteral("zip"));
    // The emptied name was the only edit, so nothing is left to commit.
    EXPECT_EQ(undo().undoCount(), 0);

    auto* buttonInspector = inspect<VRL_ButtonAnnotationInspector>(selectable(button));
    ASSERT_TRUE(buttonInspector);
    empty(buttonInspector->fieldNameField());
    // A valid edit goes along with the emptied name. The caption has to commit while the name
    // stays, which makes exactly one step.
    QTest::keyClicks(buttonInspector->captionField(), QStringLiteral("Go"));
    closeInspector();
    EXPECT_EQ(button->fieldName(), QStringLiteral("send"));
    EXPECT_EQ(button->caption(), QStringLiteral("Go"));
    EXPECT_EQ(undo().undoCount(), 1);

    const QString out = dir.filePath(QStringLiteral("named.pdf"));
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error)) << error.toString().toStdString();
    // The file is read into a new document, so the names come from what was written and not from
    // the widgets in memory.
    const auto reread = plat::PDFDocument::fromFile(out);
    ASSERT_TRUE(reread);
    QStringList names;
    for (const auto& a : reread->pageAtIndex(0)->annotations())
        if (const auto* w = dynamic_cast<const plat::PDFAnnotationWidget*>(a.get()))
            names << w->fieldName();
    // Sorting makes the check independent of the order of the annotations; the text field "zip"
    // was added before the button "send".
    names.sort();
    EXPECT_EQ(names, (QStringList { QStringLiteral("send"), QStringLiteral("zip") }));
}

// A caption typed in Korean into the button's inspector is what every
// reader shows on the button, in a font the saved file carries.
TEST_F(FormInspector, ACaptionInAnyScriptReachesEveryReader)
{
    const QRectF bounds(100, 600, 240, 40);
    auto button = widget<VRL_PDFAnnotationButtonWidget>(bounds, plat::PDFWidgetPushButtonControl);
    auto* inspector = inspect<VRL_ButtonAnnotationInspector>(selectable(button));
    ASSERT_TRUE(inspector);
    const QString caption = QStringLiteral("안녕하세요 세계");
    inspector->captionField()->selectAll();
    varnel::test::typeText(inspector->captionField(), caption);
    closeInspector();
    ASSERT_EQ(button->caption(), caption);

    const QString saved = dir.filePath(QStringLiteral("Captioned.pdf"));
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(saved), kPdf, &error)) << error.toString().toStdString();
    // The caption is searched for without its space and must occur exactly once: 0 would mean the
    // text cannot be read back, 2 that it is there twice.
    EXPECT_EQ(varnel::test::mutoolPageText(saved).count(varnel::test::withoutWhiteSpace(caption)), 1);
    EXPECT_TRUE(varnel::test::fontsReadersCannotShow(saved).isEmpty());
    const auto drawn = varnel::test::drawnByTheReaders(saved, dir, 100);
    // The first rendering is the yardstick for the others. The bounds are pulled in by 2 on each
    // side, from 240 by 40 to 236 by 36, to keep the button's edge out of the count.
    const int own = varnel::test::inkInPlace(drawn.front().second, bounds.adjusted(2, 2, -2, -2), 100, 792);
    // Without this floor a nearly blank yardstick would make the limits below meaningless.
    EXPECT_GT(own, 100);
    for (const auto& [who, image] : drawn) {
        const int ink = varnel::test::inkInPlace(image, bounds.adjusted(2, 2, -2, -2), 100, 792);
        // Renderers do not draw alike, so the ink need only lie within a factor of two: with 400
        // as the yardstick, above 200 and below 800. A missing caption falls under the lower
        // limit.
        EXPECT_GT(ink, own / 2) << who;
        EXPECT_LT(ink, own * 2) << who;
    }
}
