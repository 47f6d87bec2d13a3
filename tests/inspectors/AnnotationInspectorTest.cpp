// The general inspector: opened through the presenter on the canvas,
// edited, closed and undone.
#include "inspectors/AnnotationInspector.h"
#include "model/AnnotationExtensions.h"
#include "model/AnnotationLine.h"
#include "model/AnnotationStamp.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/FakeBeep.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/Stepper.h"
#include "shapes/Line.h"
#include "shapes/ShapeKinds.h"
#include "shapes/TextBox.h"
#include "shapes/editors/TextBoxEditor.h"
#include "tests/inspectors/InspectorTestSupport.h"
#include "tests/support/Corpus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTextDocument>

#include <functional>

using namespace inspectors_test;

namespace {

// Exercises the inspector on real annotations and shapes on the first page of a canvas. A test
// places an object, empties the undo stack, opens the inspector with inspect(), works its widgets,
// and calls closeInspector(), which gathers the net change into one undo step. Some edits, such as
// opacity, reach the object while the inspector is open, but the undo count is expected to stay at
// zero until it closes. Undo and redo are then compared with the values before and after the
// session. The later tests send mouse, key and drop events to the canvas, to cover focus and the
// live text editor as well.
class GeneralInspector : public CanvasFixture
{
protected:
    // Both colours are set so that a test can tell whether an undo restored more or less than was
    // edited. Clearing the undo stack last keeps the setup out of the step counts, which the tests
    // compare with exact numbers.
    std::shared_ptr<VRL_PDFAnnotationSquare> square()
    {
        auto a = annotate<VRL_PDFAnnotationSquare>(0, QRectF(100, 500, 120, 80));
        a->setColor(QColor(Qt::red));
        a->setInteriorColor(QColor(Qt::yellow));
        undo().removeAllActions();
        return a;
    }
    // The counterpart of annotate() for page objects. The shape is handed back with its own type,
    // so callers can read such things as numberOfSides() after the inspector has worked on it
    // through the base class.
    template <class T> std::shared_ptr<T> place(std::shared_ptr<T> shape)
    {
        page(0)->addShape(shape);
        undo().removeAllActions();
        return shape;
    }
};

} // namespace

TEST_F(GeneralInspector, OpeningAndClosingWithoutEditsRegistersNothing)
{
    auto a = square();
    // Placing the square is a change too, so the document is marked unedited here. Otherwise
    // isDocumentEdited() below would say nothing about the inspector.
    doc->updateChangeCount(plat::ChangeCounter::Change::Cleared);
    auto* inspector = inspect<VRL_AnnotationInspector>(selectable(a));
    ASSERT_TRUE(inspector);
    EXPECT_FALSE(inspector->showsAppearanceNotice());
    // Taken while the inspector is open, so the comparison below covers the closing, the moment at
    // which edits would be committed.
    const QDateTime date = a->modificationDate();
    closeInspector();
    EXPECT_EQ(undo().undoCount(), 0);
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_EQ(a->modificationDate(), date);
    EXPECT_FALSE(canvas->popover());
}

TEST_F(GeneralInspector, LiveEditsShowAtOnceAndCloseAsOneUndoStep)
{
    auto a = square();
    auto* inspector = inspect<VRL_AnnotationInspector>(selectable(a));
    ASSERT_TRUE(inspector);
    inspector->opacitySlider()->setValue(40);
    EXPECT_NEAR(a->opacity(), 0.4, 0.01); // shown at once
    // A second value in the same session: the single step must end at 0.6 and undo to 1.0, without
    // a stop at the 0.4 in between.
    inspector->opacitySlider()->setValue(60);
    inspector->displayCheckBox()->setChecked(false);
    inspector->lockCheckBox()->click();
    EXPECT_TRUE(a->isLocked());
    EXPECT_EQ(undo().undoCount(), 0); // nothing registered while open
    closeInspector();

    EXPECT_NEAR(a->opacity(), 0.6, 0.01);
    EXPECT_FALSE(a->shouldDisplay());
    EXPECT_TRUE(a->isLocked());
    ASSERT_EQ(undo().undoCount(), 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Edit annotation"));
    undo().undo();
    EXPECT_NEAR(a->opacity(), 1.0, 0.01);
    EXPECT_TRUE(a->shouldDisplay());
    EXPECT_FALSE(a->isLocked());
    // The fill was not edited, so putting the old state back must leave it yellow.
    EXPECT_EQ(a->interiorColor().rgb(), QColor(Qt::yellow).rgb());
    undo().redo();
    EXPECT_NEAR(a->opacity(), 0.6, 0.01);
    EXPECT_FALSE(a->shouldDisplay());
}

TEST_F(GeneralInspector, AnEmptiedOpacityFieldKeepsTheOpacity)
{
    auto a = square();
    auto* inspector = inspect<VRL_AnnotationInspector>(selectable(a));
    ASSERT_TRUE(inspector);
    // The slider counts in percent, the field in fractions: 0.5 here is what 50 is on the slider.
    // An empty field is no number and must not be taken as zero, which would make the annotation
    // invisible while the user is still typing.
    inspector->opacityField()->setFocus();
    inspector->opacityField()->selectAll();
    QTest::keyClick(inspector->opacityField(), Qt::Key_Backspace);
    EXPECT_TRUE(inspector->opacityField()->text().isEmpty());
    EXPECT_NEAR(a->opacity(), 1.0, 0.01);
    QTest::keyClicks(inspector->opacityField(), QStringLiteral("0.5"));
    EXPECT_NEAR(a->opacity(), 0.5, 0.01);
    closeInspector();
    // Emptying the field and typing the new value belong to one session, so they make one step.
    EXPECT_EQ(undo().undoCount(), 1);
}

TEST_F(GeneralInspector, PolygonSidesStayAtThreeOrMore)
{
    auto polygon = place(VRL_Polygon::create(page(0), QRectF(100, 100, 100, 100), 5));
    auto* inspector = inspect<VRL_AnnotationInspector>(selectable(std::shared_ptr<VRL_PageObject>(polygon)));
    ASSERT_TRUE(inspector);
    // Unlike the annotations in the other tests, a polygon shape cannot be hidden here: the box is
    // ticked but disabled.
    EXPECT_FALSE(inspector->displayCheckBox()->isEnabled());
    EXPECT_TRUE(inspector->displayCheckBox()->isChecked());
    EXPECT_EQ(inspector->sidesField()->text(), QStringLiteral("5"));
    // Stands in for the system beep and counts the calls. It must exist before the first key is
    // typed.
    plat::FakeBeep beep;
    inspector->sidesField()->setFocus();
    inspector->sidesField()->clear();
    QTest::keyClicks(inspector->sidesField(), QStringLiteral("1"));
    // A lone 1 is below three, so it beeps and the polygon keeps its 5 sides. The digit stays in
    // the field all the same, which is why the 2 that follows makes 12 rather than 2.
    EXPECT_EQ(beep.count(), 1);
    EXPECT_EQ(polygon->numberOfSides(), 5u);
    QTest::keyClicks(inspector->sidesField(), QStringLiteral("2"));
    EXPECT_EQ(polygon->numberOfSides(), 12u);
    // The stepper cannot go below three.
    inspector->sidesStepper()->setValue(3);
    // Starts from the lowest value, so the step down has nowhere to go and the count stays at 3.
    inspector->sidesStepper()->stepDown();
    EXPECT_EQ(polygon->numberOfSides(), 3u);
    closeInspector();
    ASSERT_EQ(undo().undoCount(), 1);
    undo().undo();
    // The sides went from 5 to 12 to 3 in one session, and undo goes straight back to 5.
    EXPECT_EQ(polygon->numberOfSides(), 5u);
}

TEST_F(GeneralInspector, LineObjectDecorationsAreOneUndoStep)
{
    auto line = place(VRL_Line::create(page(0), QPointF(100, 100), QPointF(300, 150)));
    auto* inspector = inspect<VRL_AnnotationInspector>(selectable(std::shared_ptr<VRL_PageObject>(line)));
    ASSERT_TRUE(inspector);
    // A line shape offers twelve kinds of end, while a line annotation in the next test lists six
    // entries.
    EXPECT_EQ(inspector->startArrowPopup()->count(), 12);
    EXPECT_EQ(inspector->endArrowPopup()->count(), 12);
    EXPECT_FALSE(inspector->constrainProportionsCheckBox()->isEnabled());
    const quint64 before = line->startShapeType();
    inspector->startArrowPopup()->setCurrentIndex(3);
    // QComboBox emits activated() only when the user picks an item, not on setCurrentIndex(), so
    // the test sends the signal itself.
    emit inspector->startArrowPopup()->activated(3);
    EXPECT_EQ(line->startShapeType(), 3u);
    closeInspector();
    ASSERT_EQ(undo().undoCount(), 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Edit annotation"));
    undo().undo();
    EXPECT_EQ(line->startShapeType(), before);
}

TEST_F(GeneralInspector, LineAnnotationListsFiveEndsAndFillsBothWithTheStartColour)
{
    auto line = annotate<VRL_PDFAnnotationLine>(0, QRectF(100, 100, 200, 50));
    auto* inspector = inspect<VRL_AnnotationInspector>(selectable(line));
    ASSERT_TRUE(inspector);
    // Six entries for five ends: the remaining one is the plain line without an end.
    EXPECT_EQ(inspector->startArrowPopup()->count(), 6);
    // The annotation has one interior colour for both ends, so the start well sets it. The end
    // well is disabled and shows a fully transparent colour.
    EXPECT_FALSE(inspector->endColorWell()->isEnabled());
    EXPECT_EQ(inspector->endColorWell()->color().alpha(), 0);
    inspector->startColorWell()->setColor(QColor(Qt::blue));
    emit inspector->startColorWell()->colorChanged(QColor(Qt::blue)); // as the colour panel reports a pick
    EXPECT_EQ(line->interiorColor().rgb(), QColor(Qt::blue).rgb());
    // The pop-up index is used as the line style itself, so the entries must stay in the order of
    // the PDFLineStyle values.
    emit inspector->endArrowPopup()->activated(plat::PDFLineStyleClosedArrow);
    EXPECT_EQ(line->endLineStyle(), int(plat::PDFLineStyleClosedArrow));
    closeInspector();
    ASSERT_EQ(undo().undoCount(), 1);
    undo().undo();
    // There was no interior colour before the edit, and undo must bring back that absence, an
    // invalid QColor, not some default colour.
    EXPECT_FALSE(line->interiorColor().isValid());
    EXPECT_EQ(line->endLineStyle(), int(plat::PDFLineStyleNone));
}

TEST_F(GeneralInspector, TheAppearanceGoesOnlyWithAVisibleChangeAndComesBackWithUndo)
{
    // The notice is expected only for an annotation that has an appearance stream, so both this
    // setting and the setAppearance() call below prepare for it.
    plat::UserDefaults::standard().setBool(QStringLiteral("VRL_AskUserAboutAppearanceStreamRemoval"), true);
    auto text = annotate<VRL_PDFAnnotationFreeText>(0, QRectF(100, 300, 150, 40));
    text->setContents(QStringLiteral("Hello"));
    text->setColor(QColor(Qt::white));
    // White text on a white ground would be unreadable once the stream no longer paints the green
    // area. This pair makes the switch to a readable font colour visible further down.
    text->setFontColor(QColor(Qt::white));
    text->setAppearance([](QPainter& p, const QSizeF& s) { p.fillRect(QRectF(QPointF(), s), Qt::green); });
    undo().removeAllActions();
    ASSERT_TRUE(text->hasAppearanceStream());

    // Lock changes nothing that shows; a change set back leaves the stream.
    auto* inspector = inspect<VRL_AnnotationInspector>(selectable(text));
    ASSERT_TRUE(inspector);
    EXPECT_TRUE(inspector->showsAppearanceNotice());
    // Edit only puts the notice away. The stream is still there after the next click and goes with
    // the first change that shows.
    inspector->editButton()->click();
    EXPECT_FALSE(inspector->showsAppearanceNotice());
    inspector->lockCheckBox()->click();
    EXPECT_TRUE(text->hasAppearanceStream());
    inspector->lockCheckBox()->click();
    inspector->opacitySlider()->setValue(50);
    EXPECT_FALSE(text->hasAppearanceStream());
    // Lock was clicked twice and opacity is back at 100, so nothing differs from the start.
    // Closing then registers no step and brings back both the stream and the white font colour
    // that the opacity change had replaced.
    inspector->opacitySlider()->setValue(100);
    closeInspector();
    EXPECT_EQ(undo().undoCount(), 0);
    EXPECT_TRUE(text->hasAppearanceStream());
    EXPECT_EQ(text->fontColor().rgb(), QColor(Qt::white).rgb());

    // A real change: the stream goes with readable colours, and undo brings all back.
    inspector = inspect<VRL_AnnotationInspector>(selectable(text));
    ASSERT_TRUE(inspector);
    inspector->opacitySlider()->setValue(50);
    EXPECT_FALSE(text->hasAppearanceStream());
    // Black replaces white at the same moment as the stream goes, while the inspector is still
    // open.
    EXPECT_EQ(text->fontColor().rgb(), QColor(Qt::black).rgb());
    closeInspector();
    ASSERT_EQ(undo().undoCount(), 1);
    undo().undo();
    EXPECT_TRUE(text->hasAppearanceStream());
    EXPECT_NEAR(text->opacity(), 1.0, 0.01);
    // The font colour was changed along with the stream and not by the user, so the one undo step
    // has to carry it too.
    EXPECT_EQ(text->fontColor().rgb(), QColor(Qt::white).rgb());
    undo().redo();
    EXPECT_FALSE(text->hasAppearanceStream());
    EXPECT_NEAR(text->opacity(), 0.5, 0.01);
}

TEST_F(GeneralInspector, OpeningAnotherObjectCommitsTheFirstAsItsOwnStep)
{
    auto first = square();
    auto second = annotate<VRL_PDFAnnotationCircle>(0, QRectF(300, 300, 50, 50));
    auto* inspector = inspect<VRL_AnnotationInspector>(selectable(first));
    ASSERT_TRUE(inspector);
    inspector->printCheckBox()->setChecked(!first->shouldPrint());
    // Read after the box was changed, yet expected to hold the old value: the print flag set this
    // way reaches the annotation only on commit. The check after the switch therefore looks for
    // the opposite.
    const bool printed = first->shouldPrint();
    // Called directly while the first inspector is still open, because the switch itself is under
    // test. The first object's edit must be in place as soon as this returns.
    ASSERT_TRUE(VRL_CanvasInspectors::shared()->showInspectorForObject(*canvas, selectable(second), nullptr));
    EXPECT_EQ(first->shouldPrint(), !printed);
    // The new popover may need some turns of the event loop to appear, so this waits until it
    // shows the second annotation and is visible.
    ASSERT_TRUE(plat::EventPump::until([&] {
        auto* shown = canvas->popover()
            ? qobject_cast<VRL_AnnotationInspector*>(canvas->popover()->contentWidget())
            : nullptr;
        return shown && shown->inspectedObject().annotation == second && canvas->popover()->isShown();
    }));
    EXPECT_EQ(undo().undoCount(), 1);
    closeInspector();
    // The second inspector was closed untouched, so the only step is still the one from the first.
    EXPECT_EQ(undo().undoCount(), 1);
}

TEST_F(GeneralInspector, ASavedFileKeepsTheEditedFlags)
{
    auto a = square();
    auto* inspector = inspect<VRL_AnnotationInspector>(selectable(a));
    ASSERT_TRUE(inspector);
    inspector->displayCheckBox()->setChecked(false);
    inspector->printCheckBox()->setChecked(false);
    inspector->opacitySlider()->setValue(50);
    closeInspector();
    const QString out = dir.filePath(QStringLiteral("edited.pdf"));
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error)) << error.toString().toStdString();
    const auto check = plat::testing::qpdfCheck(out);
    // Asked apart from the result, so that a check that could not run is not taken for a verdict
    // on the file.
    ASSERT_TRUE(check.ran);
    EXPECT_TRUE(check.passed()) << check.report.toStdString();

    const auto reread = plat::PDFDocument::fromFile(out);
    ASSERT_TRUE(reread);
    bool found = false;
    // The reread document has objects of its own, so the square is found by its type. The found
    // flag keeps the test from passing when the loop meets no square at all.
    for (const auto& annotation : reread->pageAtIndex(0)->annotations())
        if (annotation->type() == QLatin1String("Square")) {
            found = true;
            EXPECT_FALSE(annotation->shouldDisplay());
            EXPECT_FALSE(annotation->shouldPrint());
            // In the file read back, the opacity is looked up as the alpha of the colour: 50 on
            // the slider gives 0.5.
            EXPECT_NEAR(annotation->color().alphaF(), 0.5, 0.01);
        }
    EXPECT_TRUE(found);
}

TEST_F(GeneralInspector, AFileFreeTextKeepsItsAppearanceUntilAnEditAndGetsItBackOnUndo)
{
    VARNEL_REQUIRE_CORPUS();
    const auto entry = varnel::test::corpusEntry(QStringLiteral("annotation-freetext.pdf"));
    ASSERT_TRUE(entry);
    varnel::test::noteCorpusFileUsed(*entry);
    // The fixture already has a document open, which is closed to make room for the corpus file.
    close();
    open(entry->path);
    plat::UserDefaults::standard().setBool(QStringLiteral("VRL_AskUserAboutAppearanceStreamRemoval"), true);
    std::shared_ptr<plat::PDFAnnotation> freeText;
    // Both conditions matter: without an appearance stream there would be no notice and nothing to
    // lose or restore. With several matches the last one is used.
    for (const auto& a : page(0)->annotations())
        if (a->type() == QLatin1String("FreeText") && a->hasAppearanceStream())
            freeText = a;
    ASSERT_TRUE(freeText);
    auto* inspector = inspect<VRL_AnnotationInspector>(selectable(freeText));
    ASSERT_TRUE(inspector);
    EXPECT_TRUE(inspector->showsAppearanceNotice());
    inspector->editButton()->click();
    inspector->displayCheckBox()->setChecked(false); // no appearance change while open
    EXPECT_TRUE(freeText->hasAppearanceStream());
    // Opacity changes how the text is drawn, so the stored appearance no longer fits and is
    // dropped at once, unlike after the display box above.
    inspector->opacitySlider()->setValue(30);
    EXPECT_FALSE(freeText->hasAppearanceStream());
    closeInspector();
    ASSERT_EQ(undo().undoCount(), 1);
    // The display flag and the opacity were edited in one session, so a single undo brings back
    // the flag together with the stream.
    undo().undo();
    EXPECT_TRUE(freeText->hasAppearanceStream());
    EXPECT_TRUE(freeText->shouldDisplay());
    const QString out = dir.filePath(QStringLiteral("freetext.pdf"));
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error)) << error.toString().toStdString();
    const auto check = plat::testing::qpdfCheck(out);
    ASSERT_TRUE(check.ran);
    EXPECT_LT(check.exitCode, 2) << check.report.toStdString();
}

// A double click on a free-text annotation or a text box opens its inspector
// beside it and its text editor over it; the inspector stays open and the
// editor keeps the keyboard, so what the user types goes into the text.
TEST_F(GeneralInspector, ADoubleClickedTextShowsItsInspectorAndTakesTheTyping)
{
    // Has to come before the double click, which is expected to open this editor over the text.
    VRL_TextBoxEditor::install();
    auto note = annotate<VRL_PDFAnnotationFreeText>(0, QRectF(100, 500, 160, 40));
    note->setContents(QStringLiteral("Before"));
    QTextDocument words;
    words.setPlainText(QStringLiteral("Words"));
    auto box = place(VRL_TextBox::create(page(0), QRectF(100, 300, 160, 40), words));
    canvas->setViewMode(VRLViewModeAnnotation, false);
    canvas->goToPage(page(0));
    canvas->window()->activateWindow();
    // QApplication::focusWidget() gives null while no window of the application is active, so the
    // focus checks below depend on this wait.
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->window()->isActiveWindow(); }));

    // The text is held as a function, so it is read after the typing and not when the table is
    // built. The points lie 10 across and 20 up inside their objects: (110, 520) in the rectangle
    // that starts at (100, 500).
    const struct
    {
        const char* what;
        QPointF at;
        std::function<QString()> text;
    } cases[] = {
        { "free text", QPointF(110, 520), [&] { return note->contents(); } },
        { "text box", QPointF(110, 320), [&] { return box->plainText(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = canvas->pageSpace(*page(0)).toView(c.at).toPoint();
        QTest::mouseDClick(canvas->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        plat::EventPump::endEvent();
        ASSERT_TRUE(canvas->popover());
        EXPECT_TRUE(canvas->popover()->isShown());
        EXPECT_TRUE(qobject_cast<VRL_AnnotationInspector*>(canvas->popover()->contentWidget()));
        // The keys go to whatever widget has the focus, not to an editor the test picked, so
        // typing that reaches the text proves that the inspector did not take the keyboard.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        EXPECT_NE(focused, canvas->viewport());
        QTest::keyClicks(focused, QStringLiteral("XY"));
        // Read while the editor is still open: the typing has to show in the object without
        // waiting for the end of the editing.
        EXPECT_TRUE(c.text().contains(QStringLiteral("XY"))) << c.text().toStdString();
        closeInspector();
        // Ends the editing as well as the inspector, so the next case starts with neither open.
        canvas->endEditingFreetextAnnotation();
        plat::EventPump::endEvent();
    }
}

// The general inspector signs nothing: while changes are to be stamped with
// the user's name, an edit, its undo and its redo keep the author.
TEST_F(GeneralInspector, AnEditKeepsTheAuthorAlsoWhenRedone)
{
    auto& defaults = plat::UserDefaults::standard();
    defaults.setBool(QString(VRL_UserNameStampAnnotationChangesKey), true);
    auto a = square();
    a->setUserName(QStringLiteral("Original Author"));
    // Cleared again because the author was set after square() had emptied the stack. The count
    // below must cover the inspector's step alone.
    undo().removeAllActions();
    const bool printed = a->shouldPrint();
    auto* inspector = inspect<VRL_AnnotationInspector>(selectable(a));
    ASSERT_TRUE(inspector);
    inspector->printCheckBox()->click();
    closeInspector();
    EXPECT_EQ(a->shouldPrint(), !printed);
    ASSERT_EQ(undo().undoCount(), 1);
    EXPECT_EQ(a->userName(), QStringLiteral("Original Author"));
    undo().undo();
    EXPECT_EQ(a->shouldPrint(), printed);
    undo().redo();
    EXPECT_EQ(a->shouldPrint(), !printed);
    EXPECT_EQ(a->userName(), QStringLiteral("Original Author"));
    // The redone step stamps nothing and leaves stamping on for what follows.
    undoableSetShouldDisplay(*a, !a->shouldDisplay());
    // Here the author does change, which shows that stamping was on all the while and that the
    // name above was kept by the inspector, not by a setting that was off.
    EXPECT_NE(a->userName(), QStringLiteral("Original Author"));
    // The defaults object is shared by the tests in this process, so the setting is put back to
    // off.
    defaults.setBool(QString(VRL_UserNameStampAnnotationChangesKey), false);
}

// A stamp the stamp tool placed: its name and name font in the inspector,
// its picture by an image dropped on it; each one step "Edit annotation".
TEST_F(GeneralInspector, AStampsNameFontAndPictureAreEditedUndoably)
{
    auto stamp = annotate<VRL_AnnotationStamp>(0, QRectF(100, 500, 120, 80), QStringLiteral("Draft"));
    auto* inspector = inspect<VRL_AnnotationInspector>(selectable(stamp));
    ASSERT_TRUE(inspector);
    ASSERT_TRUE(inspector->stampNameField());
    EXPECT_EQ(inspector->stampNameField()->text(), QStringLiteral("Draft"));
    // The field shows 12 although the stamp has no font of its own yet, as the check after the
    // undo shows.
    EXPECT_EQ(inspector->stampFontSizeField()->text(), QStringLiteral("12"));
    // Selects the whole name, so the typing replaces Draft instead of adding to it.
    QTest::keyClick(inspector->stampNameField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(inspector->stampNameField(), QStringLiteral("Zatwierdzono"));
    inspector->stampNameField()->insert(QStringLiteral(" ✓ żółć")); // what the keyboard gives

    inspector->stampFontPopup()->setCurrentFont(QFont(QStringLiteral("DejaVu Serif")));
    inspector->stampFontSizeField()->setText(QStringLiteral("20"));
    // QLineEdit emits textEdited() only for edits by the user, not for setText(), so the signal is
    // sent by hand.
    emit inspector->stampFontSizeField()->textEdited(QStringLiteral("20"));
    closeInspector();
    EXPECT_EQ(stamp->name(), QStringLiteral("Zatwierdzono ✓ żółć"));
    ASSERT_TRUE(stamp->font());
    EXPECT_EQ(stamp->font()->family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(stamp->font()->pointSizeF(), 20);
    EXPECT_EQ(undo().undoCount(), 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Edit annotation"));
    undo().undo();
    EXPECT_EQ(stamp->name(), QStringLiteral("Draft"));
    // Undo takes the font away again and does not leave one with the default size of 12 behind.
    EXPECT_FALSE(stamp->font());
    undo().redo();
    EXPECT_EQ(stamp->name(), QStringLiteral("Zatwierdzono ✓ żółć"));

    // Other objects show no stamp rows; opening a stamp and closing it
    // untouched registers nothing.
    undo().removeAllActions();
    auto* again = inspect<VRL_AnnotationInspector>(selectable(stamp));
    ASSERT_TRUE(again);
    closeInspector();
    EXPECT_EQ(undo().undoCount(), 0);
    // square() also empties the undo stack, and its inspector has no stamp name field at all, so
    // the getter gives null.
    auto* other = inspect<VRL_AnnotationInspector>(selectable(square()));
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->stampNameField());
    closeInspector();
    undo().removeAllActions();

    // A picture dropped on the stamp: the stamp takes its size.
    QImage picture(90, 45, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString file = dir.filePath(QStringLiteral("seal.png"));
    ASSERT_TRUE(picture.save(file));
    // The four drag events below share this object. They do not own it, so the test deletes it at
    // the end, after the last event was sent.
    auto* mime = new QMimeData;
    mime->setUrls({ QUrl::fromLocalFile(file) });
    // The stamp covers x from 100 to 220 and y from 500 to 580, so (150, 540) is on it, while
    // (300, 540), used further down, lies to its right.
    const QPointF onStamp = canvas->convertPointFromPage(QPointF(150, 540), *page(0));
    QDragEnterEvent enter(onStamp.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // A drop follows an enter in a real drag, so the enter is sent first, both here and beside the
    // stamp.
    QApplication::sendEvent(canvas->viewport(), &enter);
    QDropEvent drop(onStamp, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    plat::EventPump::endEvent();
    EXPECT_FALSE(stamp->stampImage().isNull());
    // The stamp keeps its origin at (100, 500) and only the size follows the picture, through the
    // same function the test calls.
    EXPECT_EQ(stamp->bounds(), QRectF(QPointF(100, 500), VRL_AnnotationStamp::sizeOfImage(picture)));
    EXPECT_TRUE(page(0)->pageObjects().empty()); // no image object beside it
    EXPECT_EQ(undo().undoCount(), 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Edit annotation"));
    undo().undo();
    EXPECT_TRUE(stamp->stampImage().isNull());
    // Off the stamp the picture is an image object as before.
    const QPointF offStamp = canvas->convertPointFromPage(QPointF(300, 540), *page(0));
    QDragEnterEvent enterBeside(offStamp.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &enterBeside);
    QDropEvent beside(offStamp, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &beside);
    EXPECT_TRUE(beside.isAccepted());
    // The same picture dropped beside the stamp makes one page object, and the stamp stays without
    // an image.
    EXPECT_EQ(page(0)->pageObjects().size(), 1u);
    EXPECT_TRUE(stamp->stampImage().isNull());
    delete mime;
}

// A free text read from a file (it has an appearance) double-clicked: the
// notice about its appearance stands beside the live editor, and its Edit
// goes on with the editing, the typing going into the text.
TEST_F(GeneralInspector, TheNoticesEditGoesOnWithTheEditing)
{
    VRL_TextBoxEditor::install();
    openWithGreenAnnotation(QStringLiteral("Saved.pdf"),
        "/Type /Annot /Subtype /FreeText /Contents (Before) /DA (/Helv 12 Tf 0 g)");
    plat::UserDefaults::standard().setBool(QStringLiteral("VRL_AskUserAboutAppearanceStreamRemoval"), true);
    const auto annotations = page(0)->annotations();
    // front() on an empty list is undefined, so an empty page gives null and the assertion below
    // stops the test.
    std::shared_ptr<plat::PDFAnnotation> freeText = annotations.empty() ? nullptr : annotations.front();
    ASSERT_TRUE(freeText && freeText->hasAppearanceStream());
    canvas->setViewMode(VRLViewModeAnnotation, false);
    canvas->goToPage(page(0));
    canvas->window()->activateWindow();
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->window()->isActiveWindow(); }));
    const QPoint at = canvas->pageSpace(*page(0)).toView(QPointF(110, 630)).toPoint();
    QTest::mouseDClick(canvas->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    plat::EventPump::endEvent();
    ASSERT_TRUE(canvas->popover());
    auto* inspector = qobject_cast<VRL_AnnotationInspector*>(canvas->popover()->contentWidget());
    ASSERT_TRUE(inspector);
    ASSERT_TRUE(inspector->showsAppearanceNotice());
    // The notice and the editor are both up before Edit is clicked. Without this check, the one
    // after the click could not tell an editor that stayed from one that was opened late.
    ASSERT_TRUE(canvas->isEditingFreeTextAnnotation());
    // Sends a real press and release, where click() in the other tests only triggers the button.
    // The editor has to outlast the mouse event as well as the change in the inspector.
    QTest::mouseClick(inspector->editButton(), Qt::LeftButton);
    plat::EventPump::endEvent();
    EXPECT_FALSE(inspector->showsAppearanceNotice());
    ASSERT_TRUE(canvas->isEditingFreeTextAnnotation()) << "the editor is still there";
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    QTest::keyClicks(focused, QStringLiteral("XY"));
    canvas->endEditingFreetextAnnotation();
    plat::EventPump::endEvent();
    // Read after the editing has ended, so this shows that the typed text stayed in the annotation
    // once the editor was gone.
    EXPECT_TRUE(freeText->contents().contains(QStringLiteral("XY"))) << freeText->contents().toStdString();
    closeInspector();
}
