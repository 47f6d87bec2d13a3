// Every command that changes a document, run as a user runs it in the
// program's window (menu bar, shortcut, context menu, panel), then taken
// back with Edit > Undo and made again with Edit > Redo. The file written
// before the command (A), after it (B), after Undo (A') and after Redo (B')
// are read back as a reader sees them: A' must read as A and B' as B. The
// objects selected after Undo are all still in the document, and the
// window's changed mark follows: set by the command, cleared by the Undo
// back to the opened file, set again by Redo.
#include "ProgramWindow.h"

#include "app/AppDelegate.h"
#include "document/DocumentProgress.h"
#include "inspectors/AnnotationInspector.h"
#include "inspectors/InspectorPresenter.h"
#include "model/OutlineExtensions.h"
#include "model/PageObject.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "ocr/OcrController.h"
#include "ocr/OcrEngine.h"
#include "ocr/SetupOCRWindowController.h"
#include "outlines/OutlineDestinationEditor.h"
#include "outlines/OutlineView.h"
#include "pagetools/LabelSettingsEditor.h"
#include "pagetools/PagePopovers.h"
#include "pagetools/WatermarksController.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFFormFiller.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/FilePanelDialog.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"
#include "tests/support/OcrWordEngine.h"
#include "tests/support/ReaderDump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>

#include <functional>

namespace {

using varnel::test::ProgramWindow;

// ---- the window as the table's commands drive it

class UndoRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion here leaves SetUp at once. GoogleTest then skips the test body but
        // still runs TearDown, which copes with pointers that were not filled, because resetting
        // an empty one does nothing.
        ASSERT_TRUE(dir.isValid());
        // The written files kept to look at, when asked for.
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("VARNEL_ROUND_TRIP_KEEP"));
        // The delegate is made before a window opens and has to outlive it: TearDown drops the
        // window first, lets the pending events run, and drops the delegate last.
        delegate = std::make_unique<VRL_AppDelegate>();
        VRL_AppServices::setupUserDefaults();
        delegate->setupObjectProperties();
        // A double click opens an object's inspector, as in the program.
        VRL_InspectorPresenter::installShared();
        // Written anew for each test into its own temporary directory. The table copies it for the
        // rows it runs, so a command there changes the copy's window and leaves this file as the
        // starting point.
        fixture = dir.filePath(QStringLiteral("Every kind.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(fixture, varnel::test::everyKindPdf()));
    }
    void TearDown() override
    {
        // The window goes first, so no open document is left while the recognition settings below
        // are put back. recognise() replaces the engine factory and sets the wrap-up delay to 0
        // for the whole process, so without these two resets a later test would inherit them.
        w.reset();
        VRL_OCREngines::resetFactory();
        VRL_OCRController::setWrapUpDelay(1000);
        plat::EventPump::endEvent();
        delegate.reset();
    }

public:
    // Public, with the data members below, because the rows of the table are free functions and
    // lambdas that are handed the fixture as UndoRoundTrip&. The accessors dereference w
    // unchecked, so a window has to be open before one is called.
    ProgramWindow& win() { return *w; }
    std::shared_ptr<plat::PDFDocument> pdf() const { return w->doc()->sourcePDFDocument(); }
    VRL_PDFView* canvas() const { return w->canvas(); }
    std::shared_ptr<plat::PDFPage> page(int i) const { return canvas()->document()->pageAtIndex(i); }
    // The barrier between steps: it waits up to 20 seconds for the document's background work,
    // then closes the current event, so that what follows counts as a new one. Running out of time
    // is recorded as a failure but does not stop the caller, which goes on with the document as it
    // is.
    void settle() const
    {
        EXPECT_TRUE(w->doc()->waitForBackgroundWork(20000));
        plat::EventPump::endEvent();
    }

    // Picks the rows of the page list (the first with a click, the others
    // with Ctrl) and gives it the keyboard.
    void selectPages(const QList<int>& rows) const
    {
        // Rows count from zero. For { 0, 1, 2 } row 0 gets a plain click, which replaces the old
        // selection, and rows 1 and 2 get Ctrl clicks, which add to it. Ctrl on the first click
        // too would keep whatever was selected before, and could even deselect the row.
        QTableView* list = w->window()->pagesListView();
        for (int i = 0; i < rows.size(); ++i) {
            const QPoint at = list->visualRect(list->model()->index(rows[i], 1)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, i ? Qt::ControlModifier : Qt::NoModifier, at);
        }
        list->setFocus();
        plat::EventPump::endEvent();
    }
    // Chooses the item at the path of the page list's context menu, opened
    // over the first selected row.
    bool pageListMenu(const QStringList& path) const
    {
        QTableView* list = w->window()->pagesListView();
        const QModelIndexList rows = list->selectionModel()->selectedRows();
        // With nothing selected the menu is opened over the first row, so the point still lies on
        // a row.
        const QPoint at
            = list->visualRect(rows.isEmpty() ? list->model()->index(0, 1) : rows.first()).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        // sendEvent returns once the list has handled the event, so the list must show its menu
        // without blocking; a menu that ran its own loop inside the handler would stop the test
        // here. The popup is then awaited as the application's active one.
        QApplication::sendEvent(list->viewport(), &event);
        if (!plat::EventPump::until([] { return QApplication::activePopupWidget() != nullptr; }))
            return false;
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* chosen = nullptr;
        // Goes down one menu for each title of the path. For { "Merge Selected Pages", "Side by
        // Side" } the first pass finds the submenu's item and steps into it, and the second finds
        // the command. A title that is absent or disabled ends the walk, and the check after the
        // loop turns that into false.
        for (int i = 0; menu && i < path.size(); ++i) {
            chosen = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == path[i])
                    chosen = a;
            if (!chosen || !chosen->isEnabled())
                break;
            if (i + 1 < path.size())
                menu = chosen->menu();
        }
        // The popup is closed before the action is triggered: left open, it would hold mouse and
        // keyboard back from what the command shows, such as the Relabel panel. The action is
        // still used afterwards, so closing must not destroy the menu's actions on the spot.
        if (QMenu* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            popup->close();
        if (!chosen || !chosen->isEnabled() || chosen->menu())
            return false;
        // There is no settle() after the trigger. rtPageList() adds it for plain commands, while
        // the Relabel row first has to find the panel that the command opens.
        chosen->trigger();
        return true;
    }
    // A point of the page (page space) in the canvas's viewport.
    QPoint onPage(int index, QPointF at) const
    {
        // The page is brought into view first, because the position of a page point in the
        // viewport depends on how the canvas is scrolled. The result is rounded to whole pixels
        // and holds until the canvas scrolls or zooms again.
        const auto p = page(index);
        canvas()->goToPage(p);
        plat::EventPump::endEvent();
        return canvas()->pageSpace(*p).toView(at).toPoint();
    }
    void dragOnPage(int index, QPointF from, QPointF to) const
    {
        const QPoint a = onPage(index, from);
        // The end point is converted directly and not through onPage(), which would go to the page
        // a second time. Both ends have to be measured with the canvas scrolled the same way, or
        // the drag would have another size than asked for.
        const QPoint b = canvas()->pageSpace(*page(index)).toView(to).toPoint();
        QWidget* port = canvas()->viewport();
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, a);
        // One move to the halfway point and one to the end, so that the tool sees a drag in
        // progress before the button is released.
        QTest::mouseMove(port, (a + b) / 2);
        QTest::mouseMove(port, b);
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, b);
        plat::EventPump::endEvent();
    }
    void clickOnPage(int index, QPointF at) const
    {
        QTest::mouseClick(canvas()->viewport(), Qt::LeftButton, Qt::NoModifier, onPage(index, at));
        plat::EventPump::endEvent();
    }
    // Chooses the item at the path of the canvas's context menu, as it is
    // made for a right click at that point of page one.
    bool canvasMenu(const QStringList& path, QPointF at) const
    {
        // The menu is built but not shown, and it belongs to this function: the unique_ptr deletes
        // it on return. Triggering and settling therefore both happen before the end of the
        // function, while the action and its menu still exist.
        std::unique_ptr<QMenu> menu(canvas()->menuForEvent(onPage(0, at)));
        QMenu* in = menu.get();
        QAction* chosen = nullptr;
        for (int i = 0; in && i < path.size(); ++i) {
            chosen = nullptr;
            for (QAction* a : in->actions())
                if (a->text() == path[i])
                    chosen = a;
            in = chosen ? chosen->menu() : nullptr;
        }
        // An item that opens a submenu is not a command, so a path that stops at one gives false,
        // as do a missing title and a disabled item.
        if (!chosen || !chosen->isEnabled() || chosen->menu())
            return false;
        chosen->trigger();
        settle();
        return true;
    }
    // Opens the inspector of the selected annotation with a double click at
    // that point of page one, edits it and closes it as a click elsewhere does;
    // false when no inspector opened.
    bool editInInspector(QPointF at, const std::function<void(VRL_AnnotationInspector&)>& edit) const
    {
        // A double click as the window system gives it: a click, then a
        // second press and its release (QTest's double click alone sends
        // neither the first click nor the last release).
        const QPoint point = onPage(0, at);
        QWidget* port = canvas()->viewport();
        QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseDClick(port, Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, point);
        // The result of the wait is not looked at, because the next lines test for the popover
        // themselves. A popover that holds something other than an annotation inspector makes the
        // cast give null, and the method then returns false.
        plat::EventPump::until([&] { return canvas()->popover() && canvas()->popover()->isShown(); });
        auto* inspector = canvas()->popover()
            ? qobject_cast<VRL_AnnotationInspector*>(canvas()->popover()->contentWidget())
            : nullptr;
        if (!inspector)
            return false;
        // A stored appearance is first explained; Edit goes on to the controls.
        if (inspector->showsAppearanceNotice())
            QTest::mouseClick(inspector->editButton(), Qt::LeftButton);
        // The callback runs while the popover is open, and the inspector it gets must not be kept
        // beyond the call, since the popover is closed right after. A row may leave a field
        // without Return, as the opacity row does, so the change has to be complete once the
        // popover has closed and settle() has returned.
        edit(*inspector);
        canvas()->closePopover();
        settle();
        return true;
    }
    // Clicks the form field of that name, in text mode, as FormFilling does.
    void clickField(const QString& name) const { w->clickField(name); }
    // The annotation of the page whose type is given (the first), selected
    // on the canvas in annotate mode, the canvas holding the keyboard.
    bool selectAnnotation(int index, const QString& type) const
    {
        // Annotate mode is chosen before the selection is made, so that the mode change cannot
        // disturb it. Returns false when the menu item cannot be chosen or the page has no
        // annotation of that type, and the row then fails as one that could not get ready.
        ProgramWindow& pw = *w;
        if (!pw.choose(
                { QStringLiteral("Tools"), QStringLiteral("Work Mode"), QStringLiteral("Annotate Mode") }))
            return false;
        for (const auto& a : page(index)->annotations())
            if (a->type() == type) {
                canvas()->goToPage(page(index));
                // A selected object is a pair of which one half is filled: an annotation here,
                // with a null drawing object, and the other way round in drawObject().
                // roundTripSelectionIsInTheDocument() looks at both halves for the same reason.
                canvas()->selectObject({ a, nullptr }, false, false);
                canvas()->setFocus();
                plat::EventPump::endEvent();
                return true;
            }
        return false;
    }
    // Draws a drawing object with the Static Annotations item over a
    // rectangle of page one, leaves its editing, and selects it.
    bool drawObject(const QString& item) const
    {
        if (!w->choose({ QStringLiteral("Tools"), QStringLiteral("Static Annotations"), item }))
            return false;
        // Rows that edit the drawn object double-click its middle: (320 + 450) / 2 = 385 and (500
        // + 420) / 2 = 460, which is the point (385, 460) they pass to editInInspector(). Changing
        // this rectangle means changing that point too.
        dragOnPage(0, QPointF(320, 500), QPointF(450, 420));
        w->shortcut(QKeySequence(Qt::Key_Escape));
        plat::EventPump::endEvent();
        const auto vrl = VRL_PDFPage::cast(page(0));
        if (!vrl || vrl->pageObjects().isEmpty()
            || !w->choose(
                { QStringLiteral("Tools"), QStringLiteral("Work Mode"), QStringLiteral("Annotate Mode") }))
            return false;
        // The object just drawn is taken to be the last in the page's list, so this relies on new
        // objects being appended. The emptiness test above guards constLast(), which must not be
        // called on an empty list.
        canvas()->selectObject({ nullptr, vrl->pageObjects().constLast() }, false, false);
        canvas()->setFocus();
        plat::EventPump::endEvent();
        return true;
    }
    // Shows the sheet the item opens and gives it to the action.
    template <class Sheet> Sheet* openSheet(const QStringList& item) const
    {
        if (!w->choose(item))
            return nullptr;
        Sheet* sheet = nullptr;
        // The sheet may be a child of the document window or a window of its own, so each pass
        // looks in both places, taking a top-level one if it is visible. The pointer is searched
        // for afresh on every pass, as the sheet may come into being only while events are
        // handled.
        plat::EventPump::until([&] {
            sheet = w->widget()->findChild<Sheet*>();
            if (!sheet)
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* s = qobject_cast<Sheet*>(top); s && s->isVisible())
                        sheet = s;
            return sheet && sheet->isVisible();
        });
        // Tested again after the wait, because the wait can run out with a sheet that was found
        // but is still hidden. The caller gets null in that case and can treat it like no sheet at
        // all.
        return sheet && sheet->isVisible() ? sheet : nullptr;
    }
    // One page of other text, with a square annotation.
    QString otherFile() const
    {
        // The strings become objects numbered from 1 in the order given, which the references
        // depend on: the page is third and names its content (4), its font (5) and its square
        // annotation (6). An object put in between would shift those numbers. The path is the same
        // on each call, so a later call writes the file again.
        const QString path = dir.filePath(QStringLiteral("Other.pdf"));
        plat::testing::writeFile(path,
            plat::testing::rawPdf({ "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>"
                " /Contents 4 0 R /Annots [6 0 R] >>",
                varnel::test::pdfStreamObject("", "BT /F1 30 Tf 200 400 Td (Other file) Tj ET"),
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                "<< /Type /Annot /Subtype /Square /Rect [400 100 500 180] /C [0 1 0] /F 4 >>" }));
        return path;
    }
    // Chooses File > Import > item and gives the open panel the file.
    bool importFile(const QString& item, const QString& file, bool askedFirst = false) const
    {
        if (!w->choose({ QStringLiteral("File"), QStringLiteral("Import"), item }))
            return false;
        // Some imports show an alert before the open panel, and it has to be accepted first or the
        // panel does not come. Merge Annotations is the row that asks for this.
        if (askedFirst && !acceptSheet())
            return false;
        plat::FilePanelDialog* panel = nullptr;
        // The panel is searched for among the application's widgets on each pass, since it is
        // shown as a result of the menu command and need not be there at once. Hidden panels left
        // from earlier use are passed over by the visibility test.
        if (!plat::EventPump::until([&] {
                for (QWidget* widget : QApplication::allWidgets())
                    if (auto* d = dynamic_cast<plat::FilePanelDialog*>(widget); d && d->isVisible())
                        panel = d;
                return panel != nullptr;
            }))
            return false;
        if (!panel->nameField())
            return false;
        // The full path goes into the name field, so the directory the panel happens to show does
        // not matter.
        panel->nameField()->setText(file);
        panel->accept();
        plat::EventPump::endEvent();
        // A sheet of options the import asks for is taken as offered.
        for (int i = 0; i < 3; ++i) {
            // Up to three dialogs are accepted in turn, each given half a second to appear. An
            // import that asks nothing thus costs one wait of 500 ms and leaves the loop through
            // the break. The comparison with the document window keeps the loop from accepting the
            // window itself.
            plat::EventPump::until([] { return QApplication::activeModalWidget() != nullptr; }, 500);
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog == w->widget())
                break;
            dialog->accept();
            plat::EventPump::endEvent();
        }
        settle();
        return true;
    }
    // Takes the sheet or alert the window shows as offered (its default
    // button); false when none shows within a second.
    bool acceptSheet() const { return varnel::test::acceptShownDialog(1000); }
    // Tools > OCR… over every page with the given action, OK; true once
    // the pages wait for their corrections. Page n (from 1) is recognised
    // as the one word "Wordn".
    bool recognise(int action) const
    {
        // Page indexes count from zero, so the page with index 0 is recognised as "Word1".
        // Distinct words per page let the dumps show a text that ended up on the wrong page.
        varnel::test::OcrWordEngine::use(
            [](const VRL_PDFPage& page) { return QStringLiteral("Word%1").arg(page.index() + 1); });
        // Static, and thus in force for later documents too, until TearDown sets it back to 1000.
        VRL_OCRController::setWrapUpDelay(0);
        plat::UserDefaults& d = plat::UserDefaults::standard();
        // These defaults are set before the OCR command is chosen, so that the sheet opens with
        // them. Corrections have to be allowed, because the wait at the end is for the mode in
        // which the pages stand ready to be corrected.
        d.setBool(QStringLiteral("VRL_OCRAllowCorrections"), true);
        d.setInteger(QStringLiteral("VRL_OCRAffectedPages"), VRL_OCRRequest::AllPages);
        d.setInteger(QStringLiteral("VRL_OCRSelectionScope"), 2);
        // ocrPaneButton() calls install() again for the same document to reach the controller, so
        // the call has to give back the one in place. A fresh controller there would not be in OCR
        // mode, and the wait for the mode to end would be over at once.
        VRL_OCRController* controller = VRL_OCRController::install(w->doc());
        w->doc()->progress()->setWrapUpDelay(0);
        if (!controller || !w->choose({ QStringLiteral("Tools"), QStringLiteral("OCR…") }))
            return false;
        VRL_SetupOCRWindowController* sheet = VRL_SetupOCRWindowController::of(w->doc());
        auto* actions = sheet ? sheet->findChild<QComboBox*>(QStringLiteral("actionTypePopupMenu")) : nullptr;
        auto* ok = sheet ? sheet->findChild<QPushButton*>(QStringLiteral("okButton")) : nullptr;
        if (!actions || !ok)
            return false;
        actions->setCurrentIndex(action);
        ok->click();
        // Both conditions are needed: the mode can be on while pages are still being recognised,
        // and a button of the correction pane pressed then would come too early. The limit is one
        // minute.
        return plat::EventPump::until(
            [&] { return controller->ocrModeActive() && !controller->isRunning(); }, 60000);
    }
    // Clicks the button of the OCR correction pane and waits for the pane to go.
    bool ocrPaneButton(const char* name) const
    {
        auto* button = w->widget()->findChild<QPushButton*>(QString::fromLatin1(name));
        VRL_OCRController* controller = VRL_OCRController::install(w->doc());
        if (!button || !button->isVisible() || !controller)
            return false;
        // Clicking starts the work and the mode ends when it is done, so the wait is for the mode
        // and not for the button. settle() runs even when that takes longer than a minute, and the
        // method then returns false.
        button->click();
        const bool done = plat::EventPump::until([&] { return !controller->ocrModeActive(); }, 60000);
        settle();
        return done;
    }
    VRL_PDFOutlineView* outlineList() const
    {
        return qobject_cast<VRL_PDFOutlineView*>(w->window()->bookmarksView());
    }
    QModelIndex outlineRow(const QString& label) const
    {
        // indexBelow() steps through the rows as the tree shows them, so children of an expanded
        // entry are found and those of a collapsed one are not. With two entries of the same label
        // the upper one is returned, and an invalid index means that none was found.
        VRL_PDFOutlineView* list = outlineList();
        for (QModelIndex i = list->model()->index(0, 0); i.isValid(); i = list->indexBelow(i))
            if (i.data().toString() == label)
                return i;
        return {};
    }
    QLineEdit* outlineEditor() const
    {
        // The line edit the list shows while a label is being renamed, or null when no renaming is
        // going on. selectOutline() uses it both to wait for a renaming and to make sure that none
        // is left.
        for (QLineEdit* e : outlineList()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    // A click on the entry, the list given the keyboard.
    bool clickOutline(const QString& label) const
    {
        VRL_PDFOutlineView* list = outlineList();
        const QModelIndex row = outlineRow(label);
        if (!list || !row.isValid())
            return false;
        // Scrolled into view first, as a click at the position of a row outside the viewport would
        // not reach it.
        list->scrollTo(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        list->setFocus();
        plat::EventPump::endEvent();
        return list->hasFocus();
    }
    // The entry alone selected with a click, as a user who only means to
    // select it. The list follows the page shown, so the entry may be
    // selected already: a click on it then begins renaming once the
    // double-click time is over, and the user ends that with Escape before
    // giving the command (else the command's timing decides whether it
    // reaches the list or the label being typed).
    bool selectOutline(const QString& label) const
    {
        VRL_PDFOutlineView* list = outlineList();
        const QModelIndex row = outlineRow(label);
        if (!list || !row.isValid())
            return false;
        // Has to be read before the click, since afterwards the row is selected in either case.
        const bool alreadySelected = list->selectionModel()->isRowSelected(row.row(), row.parent());
        if (!clickOutline(label))
            return false;
        // The wait is skipped for a row that was not selected, which a single click does not begin
        // to rename. For the other it lasts at most the double-click time plus two seconds, for
        // example 400 + 2000 = 2400 ms, and ends as soon as the editor shows.
        if (alreadySelected
            && plat::EventPump::until(
                [&] { return outlineEditor() != nullptr; }, QApplication::doubleClickInterval() + 2000)) {
            QTest::keyClick(outlineEditor(), Qt::Key_Escape);
            plat::EventPump::endEvent();
        }
        // The result is checked instead of assumed: the list has the keyboard, no label is being
        // edited, and exactly one entry, the one asked for, is selected. A row that passes this
        // can send keys such as Backspace or Tab and have them meet this entry alone.
        const std::vector<VRL_OutlinePtr> selected = list->selectedOutlines();
        return list->hasFocus() && !outlineEditor() && selected.size() == 1
            && selected.front()->label() == label;
    }

    // The outline destination editor under the list, its pane opened.
    VRL_OutlineDestinationEditor* destinationEditor() const
    {
        // The pane is toggled only if it is closed, so the method can be called repeatedly. The
        // web address row calls it once while getting ready and once in the command, and a plain
        // toggle would close the pane the second time.
        DocumentWindowController* window = w->window();
        if (!window->isShowingBookmarksEditor())
            window->toggleBookmarksEditorState();
        plat::EventPump::endEvent();
        auto* editor = w->widget()->findChild<VRL_OutlineDestinationEditor*>();
        return editor && editor->isVisible() ? editor : nullptr;
    }
    // Types the text into the field in place of what it holds, a key at a
    // time as the user does (each key its own event), then Return; and
    // waits until the typing has paused long enough to count.
    void typeInto(QLineEdit* field, const QString& text) const
    {
        // The old text is selected so that the first key replaces it. The field keeps the keyboard
        // afterwards, which the outline target rows count on for Undo and Redo.
        field->setFocus();
        field->selectAll();
        for (const QChar c : text) {
            QTest::keyClicks(field, QString(c));
            plat::EventPump::endEvent();
        }
        QTest::keyClick(field, Qt::Key_Return);
        // The condition is never true, so this is a plain wait of one second with events still
        // handled. The destination editor gathers typing for half a second before it acts, and
        // returning sooner would let the caller go on before the value has landed.
        plat::EventPump::until([] { return false; }, 1000);
    }

    // Members are destroyed in reverse order, so the window goes before the delegate, and the
    // directory goes last, after whatever still had a file in it open.
    QTemporaryDir dir;
    QString fixture;
    std::unique_ptr<VRL_AppDelegate> delegate;
    std::unique_ptr<ProgramWindow> w;
};

// A row of the table: how to get ready (not part of the step), the command
// as the user gives it (false when it could not be given), and, for a
// command that cannot be undone by design, why.
struct RoundTripCase
{
    // Shown in the trace of a failure, matched by the filter variable, and turned into the names
    // of the written files, so it should tell the row apart from the others by its letters.
    const char* name;
    // May be empty, and is then skipped. It runs before the undo steps are counted and file A is
    // written, so whatever it changes, such as drawing the object to be deleted, belongs to the
    // starting state.
    std::function<bool(UndoRoundTrip&)> prepare;
    std::function<bool(UndoRoundTrip&)> command;
    // Null for a command that can be undone. With a reason given, the row ends after file B: the
    // command must still change the file and mark the document, but Undo and Redo are not tried,
    // and the reason is printed at the end of the run.
    const char* notUndoable = nullptr;
};

// Finds the item by the start of its title, because Undo and Redo carry the name of the step after
// the word. A disabled item is returned as well, so callers test isEnabled() before they trigger
// it.
QAction* roundTripEditItem(ProgramWindow& w, const QString& prefix)
{
    QMenu* edit = plat::MenuBuilder::findMenu(w.window()->windowMenuBar(), { QStringLiteral("Edit") });
    if (!edit)
        return nullptr;
    // Sent by hand, since the menu is not really opened: its titles and enabled states are brought
    // up to date when it is about to show, and without this they could still describe the step
    // before.
    emit edit->aboutToShow();
    for (QAction* a : edit->actions())
        if (a->text().startsWith(prefix))
            return a;
    return nullptr;
}

bool roundTripMenu(UndoRoundTrip& t, const QStringList& path)
{
    const bool chosen = t.win().choose(path);
    t.settle();
    return chosen;
}

std::function<bool(UndoRoundTrip&)> rtPages(const QList<int>& rows)
{
    // The list is captured by value, as the function is called long after the table's temporaries
    // are gone. The same holds for the paths and key sequences in the helpers below.
    return [rows](UndoRoundTrip& t) {
        t.selectPages(rows);
        return true;
    };
}

std::function<bool(UndoRoundTrip&)> rtMenu(const QStringList& path)
{
    return [path](UndoRoundTrip& t) { return roundTripMenu(t, path); };
}

std::function<bool(UndoRoundTrip&)> rtPageList(const QStringList& path)
{
    return [path](UndoRoundTrip& t) {
        const bool chosen = t.pageListMenu(path);
        t.settle();
        return chosen;
    };
}

std::function<bool(UndoRoundTrip&)> rtKeys(const QKeySequence& sequence)
{
    // A shortcut reports nothing back, so this returns true even if no command took the keys. That
    // case is caught in the test, where file B then reads the same as file A.
    return [sequence](UndoRoundTrip& t) {
        t.win().shortcut(sequence);
        t.settle();
        return true;
    };
}

std::function<bool(UndoRoundTrip&)> rtAnnotation(int page, const char* type)
{
    // Only the pointer to the type is captured, not the text, so the argument has to live as long
    // as the table. The string literals used in the rows do.
    return [page, type](UndoRoundTrip& t) { return t.selectAnnotation(page, QString::fromLatin1(type)); };
}

std::function<bool(UndoRoundTrip&)> rtDrawn(const char* item)
{
    return [item](UndoRoundTrip& t) { return t.drawObject(QString::fromUtf8(item)); };
}

// An annotation tool picked from Tools > Dynamic Annotations, then dragged
// over a free part of page one (a click when from equals to).
std::function<bool(UndoRoundTrip&)> rtAnnotationTool(const QStringList& item, QPointF from, QPointF to)
{
    return [item, from, to](UndoRoundTrip& t) {
        QStringList path { QStringLiteral("Tools"), QStringLiteral("Dynamic Annotations") };
        path += item;
        if (!t.win().choose(path))
            return false;
        // Equal points stand for a click: the note goes from (500, 300) to (500, 300) and is
        // placed by clicking, while the shapes are drawn by dragging to a second point.
        if (from == to)
            t.clickOnPage(0, from);
        else
            t.dragOnPage(0, from, to);
        // Escape ends the editing or the tool that the new annotation may leave active, so the
        // step is complete before the file is written and Undo is given.
        t.win().shortcut(QKeySequence(Qt::Key_Escape));
        t.settle();
        return true;
    };
}

// Builds the table. A row depends on no other row, since the test gives each its own window and
// its own copy of the file, so rows can be added, removed or moved freely. What must hold before
// the command goes into prepare, and the one step to be undone goes into command.
std::vector<RoundTripCase> roundTripCases()
{
    const auto tools = [](std::initializer_list<const char*> rest) {
        QStringList path { QStringLiteral("Tools") };
        for (const char* s : rest)
            path << QString::fromUtf8(s);
        return path;
    };
    const auto edit = [](const char* item) {
        return QStringList { QStringLiteral("Edit"), QString::fromUtf8(item) };
    };
    return {
        // Pages, from the page list.
        { "Rotate Right (Tools menu)", rtPages({ 1 }), rtMenu(tools({ "Rotate", "Rotate Right" })) },
        { "Rotate Left (Ctrl+L)", rtPages({ 0 }), rtKeys(QKeySequence(Qt::CTRL | Qt::Key_L)) },
        { "Add Blank Page (page list)", rtPages({ 1 }), rtPageList({ QStringLiteral("Add Blank Page") }) },
        { "Insert Blank Page (page list)", rtPages({ 1 }),
            rtPageList({ QStringLiteral("Insert Blank Page") }) },
        { "Remove Selected Pages (page list)", rtPages({ 0 }),
            rtPageList({ QStringLiteral("Remove Selected Pages") }) },
        { "Delete pages (Edit menu)", rtPages({ 1, 2 }), rtMenu(edit("Delete")) },
        { "Duplicate pages (Edit menu)", rtPages({ 0 }), rtMenu(edit("Duplicate")) },
        { "Cut pages (Edit menu)", rtPages({ 2 }), rtMenu(edit("Cut")) },
        { "Paste copied pages (Edit menu)",
            [](UndoRoundTrip& t) {
                // Copying is part of getting ready because it leaves the document alone; the paste
                // by itself is the step that Undo has to take back.
                t.selectPages({ 2 });
                return t.win().choose({ QStringLiteral("Edit"), QStringLiteral("Copy") });
            },
            rtMenu(edit("Paste")) },
        { "Reverse Order of Selected Pages (page list)", rtPages({ 0, 1, 2 }),
            rtPageList({ QStringLiteral("Reverse Order of Selected Pages") }) },
        { "Merge Selected Pages Side by Side (page list)", rtPages({ 1, 2 }),
            rtPageList({ QStringLiteral("Merge Selected Pages"), QStringLiteral("Side by Side") }) },
        { "Merge Selected Pages Stacking (page list)", rtPages({ 0, 1 }),
            rtPageList({ QStringLiteral("Merge Selected Pages"), QStringLiteral("Stacking") }) },
        // Resizing writes the boxes and reloads the document from a
        // temporary file: it ends with an empty undo history.
        { "Deskew (Tools menu)", rtPages({ 0 }), rtMenu(tools({ "Rotate", "Deskew" })) },
        { "Resize Pages to A4 (Tools menu)", rtPages({ 0, 1 }),
            [](UndoRoundTrip& t) {
                if (!t.win().choose({ QStringLiteral("Tools"), QStringLiteral("Resize Pages"),
                        QStringLiteral("A Series"), QStringLiteral("A4") }))
                    return false;
                // The result is not used, so a resize that asks nothing also passes, at the cost
                // of the second spent waiting for a sheet.
                t.acceptSheet();
                t.settle();
                return true;
            },
            "resizing reloads the document from a temporary file, which ends the undo history" },
        { "Resize to Crop Box (Tools menu)", rtPages({ 0 }),
            rtMenu(tools({ "Resize Pages", "Other", "Resize to Crop Box" })),
            "resizing reloads the document from a temporary file, which ends the undo history" },
        // Annotations the file brings: moved, deleted.
        { "Delete a square annotation (Edit menu)", rtAnnotation(0, "Square"), rtMenu(edit("Delete")) },
        { "Delete a sticky note (Delete key)", rtAnnotation(0, "Text"),
            rtKeys(QKeySequence(Qt::Key_Delete)) },
        { "Delete free text (Edit menu)", rtAnnotation(0, "FreeText"), rtMenu(edit("Delete")) },
        { "Delete a link (Edit menu)", rtAnnotation(0, "Link"), rtMenu(edit("Delete")) },
        { "Delete a highlight (Edit menu)", rtAnnotation(0, "Highlight"), rtMenu(edit("Delete")) },
        { "Move a square annotation (arrow key)", rtAnnotation(0, "Square"),
            rtKeys(QKeySequence(Qt::Key_Right)) },
        { "Duplicate a square annotation (Edit menu)", rtAnnotation(0, "Square"), rtMenu(edit("Duplicate")) },
        { "Paste a copied square annotation (Edit menu)",
            [](UndoRoundTrip& t) {
                return t.selectAnnotation(0, QStringLiteral("Square"))
                    && t.win().choose({ QStringLiteral("Edit"), QStringLiteral("Copy") });
            },
            rtMenu(edit("Paste")) },
        { "Cut a free text (Edit menu)", rtAnnotation(0, "FreeText"), rtMenu(edit("Cut")) },
        // Annotations made with the tools.
        { "Add Note Comment (Dynamic Annotations)", nullptr,
            rtAnnotationTool({ QStringLiteral("Add Note"), QStringLiteral("Comment") }, QPointF(500, 300),
                QPointF(500, 300)) },
        { "Add Shape Rectangle (Dynamic Annotations)", nullptr,
            rtAnnotationTool({ QStringLiteral("Add Shape"), QStringLiteral("Rectangle") }, QPointF(320, 500),
                QPointF(450, 420)) },
        { "Add Shape Circle (Dynamic Annotations)", nullptr,
            rtAnnotationTool({ QStringLiteral("Add Shape"), QStringLiteral("Circle") }, QPointF(320, 500),
                QPointF(450, 420)) },
        { "Add Shape Line (Dynamic Annotations)", nullptr,
            rtAnnotationTool({ QStringLiteral("Add Shape"), QStringLiteral("Line") }, QPointF(320, 500),
                QPointF(450, 420)) },
        { "Add Free Text (Dynamic Annotations)", nullptr,
            rtAnnotationTool({ QStringLiteral("Add Free Text") }, QPointF(320, 500), QPointF(450, 420)) },
        { "Add Link Default (Dynamic Annotations)", nullptr,
            rtAnnotationTool({ QStringLiteral("Add Link"), QStringLiteral("Default") }, QPointF(320, 500),
                QPointF(450, 470)) },
        { "Add Link To Local PDF Page (Dynamic Annotations)", nullptr,
            rtAnnotationTool({ QStringLiteral("Add Link"), QStringLiteral("To Local PDF Page") },
                QPointF(320, 500), QPointF(450, 470)) },
        { "Add Link To Remote PDF Page (Dynamic Annotations)", nullptr,
            rtAnnotationTool({ QStringLiteral("Add Link"), QStringLiteral("To Remote PDF Page") },
                QPointF(320, 500), QPointF(450, 470)) },
        { "Add Link To File (Dynamic Annotations)", nullptr,
            rtAnnotationTool({ QStringLiteral("Add Link"), QStringLiteral("To File") }, QPointF(320, 500),
                QPointF(450, 470)) },
        { "Add Link To Web Address (Dynamic Annotations)", nullptr,
            rtAnnotationTool({ QStringLiteral("Add Link"), QStringLiteral("To Web Address") },
                QPointF(320, 500), QPointF(450, 470)) },
        { "Add Link To Email Address (Dynamic Annotations)", nullptr,
            rtAnnotationTool({ QStringLiteral("Add Link"), QStringLiteral("To Email Address") },
                QPointF(320, 500), QPointF(450, 470)) },
        { "Add Text Field (Dynamic Annotations)", nullptr,
            rtAnnotationTool({ QStringLiteral("Forms"), QStringLiteral("Add Text Field") }, QPointF(320, 500),
                QPointF(450, 470)) },
        { "Add Check Box (Dynamic Annotations)", nullptr,
            rtAnnotationTool({ QStringLiteral("Forms"), QStringLiteral("Add Check Box") }, QPointF(320, 500),
                QPointF(340, 480)) },
        { "Clear All Form Fields (Dynamic Annotations)", nullptr,
            rtMenu(tools({ "Dynamic Annotations", "Clear All Form Fields" })) },
        { "Highlight Text (Mark Up, a text selection)",
            [](UndoRoundTrip& t) {
                // The selection is set directly on the canvas instead of dragged with the mouse,
                // and is made while getting ready. An empty one makes the row fail there, and not
                // later as a mark-up command that did nothing.
                const auto page = t.page(0);
                t.canvas()->goToPage(page);
                t.canvas()->setCurrentSelection(page->selectionForRange(0, 8));
                plat::EventPump::endEvent();
                return !t.canvas()->currentSelection().isEmpty();
            },
            rtMenu(tools({ "Dynamic Annotations", "Mark Up", "Highlight Text" })) },
        { "Strike Through Text (Mark Up, a text selection)",
            [](UndoRoundTrip& t) {
                const auto page = t.page(0);
                t.canvas()->goToPage(page);
                t.canvas()->setCurrentSelection(page->selectionForRange(9, 10));
                plat::EventPump::endEvent();
                return !t.canvas()->currentSelection().isEmpty();
            },
            rtMenu(tools({ "Dynamic Annotations", "Mark Up", "Strike Through Text" })) },
        // Drawing objects.
        { "Add Rectangle (Static Annotations)", nullptr,
            [](UndoRoundTrip& t) { return t.drawObject(QStringLiteral("Add Rectangle")); } },
        { "Add Oval (Static Annotations)", nullptr,
            [](UndoRoundTrip& t) { return t.drawObject(QStringLiteral("Add Oval")); } },
        { "Add Line (Static Annotations)", nullptr,
            [](UndoRoundTrip& t) { return t.drawObject(QStringLiteral("Add Line")); } },
        { "Move a drawn rectangle (arrow key, zoomed out)",
            [](UndoRoundTrip& t) {
                // An arrow moves the object a point of the screen: four of
                // the page at a quarter of its size.
                t.canvas()->setScaleFactor(0.25);
                // The drag is given in page coordinates that are converted at the current scale,
                // so the rectangle covers about the same part of the page as at full size, apart
                // from the rounding to whole pixels. The scale has to be set before drawing and
                // stays for the arrow key.
                return t.drawObject(QStringLiteral("Add Rectangle"));
            },
            rtKeys(QKeySequence(Qt::Key_Down)) },
        { "Delete a drawn oval (Edit menu)", rtDrawn("Add Oval"), rtMenu(edit("Delete")) },
        { "Duplicate a drawn rectangle (Edit menu)", rtDrawn("Add Rectangle"), rtMenu(edit("Duplicate")) },
        { "Bring a square annotation to front (Layers)", rtAnnotation(0, "Square"),
            rtMenu(tools({ "Layers", "Bring to Front" })) },
        { "Center a drawn rectangle on the page (Align)", rtDrawn("Add Rectangle"),
            rtMenu(tools({ "Align", "Center on Page" })) },
        // Restyled in the inspector.
        { "Hide free text (inspector)", rtAnnotation(0, "FreeText"),
            [](UndoRoundTrip& t) {
                return t.editInInspector(QPointF(200, 220),
                    [](VRL_AnnotationInspector& i) { i.displayCheckBox()->setChecked(false); });
            } },
        { "Opacity of a square annotation (inspector)", rtAnnotation(0, "Square"),
            [](UndoRoundTrip& t) {
                return t.editInInspector(QPointF(150, 440), [](VRL_AnnotationInspector& i) {
                    // Ctrl+A selects the value already in the field, so the typed 0.4 replaces it
                    // and is not added to it.
                    QTest::keyClick(i.opacityField(), Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(i.opacityField(), QStringLiteral("0.4"));
                });
            } },
        { "Opacity of a drawn rectangle (inspector)", rtDrawn("Add Rectangle"),
            [](UndoRoundTrip& t) {
                return t.editInInspector(
                    QPointF(385, 460), [](VRL_AnnotationInspector& i) { i.opacitySlider()->setValue(30); });
            } },
        { "End arrow and its colour of a drawn line (inspector)", rtDrawn("Add Line"),
            [](UndoRoundTrip& t) {
                return t.editInInspector(QPointF(385, 460), [](VRL_AnnotationInspector& i) {
                    QComboBox* end = i.endArrowPopup();
                    end->setCurrentIndex(end->count() - 1);
                    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice
                    // made by the user. It is emitted by hand so that code listening for the
                    // user's choice runs.
                    emit end->activated(end->currentIndex());
                    // The well's colour, picked in the shared colour panel.
                    QTest::mouseClick(i.endColorWell(), Qt::LeftButton);
                    // The picked colour is meant for the well that is active in the shared panel,
                    // so the end arrow's well must be that one before a colour is sent.
                    // Deactivating it afterwards ends its tie to the panel.
                    if (plat::ColorPanel::shared()->activeWell() != i.endColorWell())
                        return;
                    plat::ColorPanel::shared()->userPickedColor(QColor(0, 128, 0));
                    i.endColorWell()->deactivate();
                    // The user closes the panel.
                    plat::ColorPanel::shared()->close();
                });
            } },
        // The canvas's context menu.
        { "Mark with Check Mark (canvas context menu)", nullptr,
            [](UndoRoundTrip& t) {
                return t.canvasMenu({ QStringLiteral("Mark with Check Mark") }, QPointF(480, 300));
            } },
        { "Mark with Cross (canvas context menu)", nullptr,
            [](UndoRoundTrip& t) {
                return t.canvasMenu({ QStringLiteral("Mark with Cross") }, QPointF(480, 300));
            } },
        { "Reverse Annotation Sequence (canvas context menu)", rtAnnotation(0, "Square"),
            [](UndoRoundTrip& t) {
                return t.canvasMenu({ QStringLiteral("Reverse Annotation Sequence") }, QPointF(480, 300));
            } },
        { "Frame a selected link with a box (canvas context menu)", rtAnnotation(0, "Link"),
            [](UndoRoundTrip& t) {
                return t.canvasMenu({ QStringLiteral("Frame selected annotations"), QStringLiteral("Box") },
                    QPointF(150, 440));
            } },
        { "Frame a selected link with a hook (canvas context menu)", rtAnnotation(0, "Link"),
            [](UndoRoundTrip& t) {
                return t.canvasMenu(
                    { QStringLiteral("Frame selected annotations"), QStringLiteral("Underline") },
                    QPointF(150, 220));
            } },
        // Outlines, from the outline list.
        { "Delete an outline (Edit menu)",
            [](UndoRoundTrip& t) { return t.selectOutline(QStringLiteral("Chapter One")); },
            rtMenu(edit("Delete")) },
        { "Delete an outline (Backspace in the list)",
            [](UndoRoundTrip& t) { return t.selectOutline(QStringLiteral("Chapter Two")); },
            rtKeys(QKeySequence(Qt::Key_Backspace)) },
        { "Move an outline under the one above (Tab in the list)",
            [](UndoRoundTrip& t) { return t.selectOutline(QStringLiteral("Chapter Two")); },
            rtKeys(QKeySequence(Qt::Key_Tab)) },
        { "Rename an outline (typed in the list)",
            [](UndoRoundTrip& t) { return t.selectOutline(QStringLiteral("Chapter Two")); },
            [](UndoRoundTrip& t) {
                QTest::keyClick(t.outlineList(), Qt::Key_F2);
                plat::EventPump::endEvent();
                // Looked for once and without waiting, unlike in the next row: selectOutline() has
                // already ended a renaming that a click could begin, so F2 opens the editor at
                // once.
                QLineEdit* editor = nullptr;
                for (QLineEdit* e : t.outlineList()->findChildren<QLineEdit*>())
                    if (e->isVisible())
                        editor = e;
                if (!editor)
                    return false;
                editor->selectAll();
                QTest::keyClicks(editor, QStringLiteral("Prologue"));
                QTest::keyClick(editor, Qt::Key_Return);
                t.settle();
                return true;
            } },
        { "Rename an already selected outline (clicked again, typed in the list)",
            [](UndoRoundTrip& t) {
                // A click on the entry the list already selects.
                return t.selectOutline(QStringLiteral("Chapter Two"))
                    && t.clickOutline(QStringLiteral("Chapter Two"));
            },
            [](UndoRoundTrip& t) {
                // F2 within the double-click time of that click is the
                // click's: the editor opens once that time is over.
                QTest::keyClick(t.outlineList(), Qt::Key_F2);
                QLineEdit* editor = nullptr;
                // The editor appears only after the double-click time, so it is polled for. Typing
                // before it is there would send the keys to the list and not to the label.
                plat::EventPump::until([&] {
                    for (QLineEdit* e : t.outlineList()->findChildren<QLineEdit*>())
                        if (e->isVisible())
                            editor = e;
                    return editor != nullptr;
                });
                if (!editor)
                    return false;
                editor->selectAll();
                QTest::keyClicks(editor, QStringLiteral("Prologue"));
                QTest::keyClick(editor, Qt::Key_Return);
                t.settle();
                return true;
            } },
        // Outline targets, typed in the destination editor under the list
        // (the keyboard stays in the field for Undo and Redo).
        { "Target page of an outline (typed in the destination editor)",
            [](UndoRoundTrip& t) { return t.selectOutline(QStringLiteral("Chapter Two")); },
            [](UndoRoundTrip& t) {
                VRL_OutlineDestinationEditor* editor = t.destinationEditor();
                if (!editor)
                    return false;
                // Page numbers in the field count from 1: typing 3 targets the page with index 2,
                // as the test further down confirms with targetPage().
                t.typeInto(editor->pageField(), QStringLiteral("3"));
                t.settle();
                return true;
            } },
        { "Web address of an outline (typed in the destination editor)",
            [](UndoRoundTrip& t) {
                VRL_OutlineDestinationEditor* editor = nullptr;
                if (!t.selectOutline(QStringLiteral("Chapter Two")) || !(editor = t.destinationEditor()))
                    return false;
                // The kind is switched while getting ready, so the step under test is the typed
                // address and not the change of kind. As with the arrow menu above, activated()
                // has to be emitted by hand because setCurrentIndex() leaves it out.
                editor->kindMenu()->setCurrentIndex(VRL_OutlineDestinationEditor::WebAddress);
                emit editor->kindMenu()->activated(VRL_OutlineDestinationEditor::WebAddress);
                t.settle();
                return true;
            },
            [](UndoRoundTrip& t) {
                VRL_OutlineDestinationEditor* editor = t.destinationEditor();
                if (!editor)
                    return false;
                t.typeInto(editor->urlField(), QStringLiteral("https://example.com/x"));
                t.settle();
                return true;
            } },
        // Form values, typed and clicked in place.
        { "Fill a text field (typed in place)", nullptr,
            [](UndoRoundTrip& t) {
                t.clickField(QStringLiteral("name"));
                // The click opens an editor in place over the field. The cast gives null when none
                // opened or when it is no line edit, and the row then counts as a command that
                // could not be given.
                auto* editor = qobject_cast<QLineEdit*>(t.canvas()->formFiller().editor());
                if (!editor)
                    return false;
                editor->selectAll();
                QTest::keyClicks(editor, QStringLiteral("Grace"));
                // Tab leaves the field, which ends the typing, so that the value is in the
                // document before file B is written.
                QTest::keyClick(editor, Qt::Key_Tab);
                t.settle();
                return true;
            } },
        { "Untick a check box (clicked)", nullptr,
            [](UndoRoundTrip& t) {
                t.clickField(QStringLiteral("agree"));
                t.settle();
                return true;
            } },
        // Imports and merges, the file given in the open panel.
        { "Insert Document (File > Import)", rtPages({ 1 }),
            [](UndoRoundTrip& t) {
                return t.importFile(QStringLiteral("Insert Document…"), t.otherFile());
            } },
        { "Interleave PDF Documents (File > Import)", nullptr,
            [](UndoRoundTrip& t) {
                return t.importFile(QStringLiteral("Interleave PDF Documents…"), t.otherFile());
            } },
        { "Overlay PDF Document (File > Import)", nullptr,
            [](UndoRoundTrip& t) {
                return t.importFile(QStringLiteral("Overlay PDF Document…"), t.otherFile());
            } },
        { "Merge Annotations from PDF Documents (File > Import)", nullptr,
            [](UndoRoundTrip& t) {
                // The merged file is the fixture itself, of which the open document is a copy, so
                // it brings the annotations the document started with. The last argument accepts
                // the alert that comes before the open panel.
                return t.importFile(QStringLiteral("Merge Annotations from PDF Documents…"), t.fixture, true);
            } },
        { "Import Form Data From CSV (File > Import)", nullptr,
            [](UndoRoundTrip& t) {
                const QString csv = t.dir.filePath(QStringLiteral("Form data.csv"));
                // One field to a line, name first and value second. These are the same two fields
                // that the rows above fill by typing and clicking.
                plat::testing::writeFile(csv, QByteArray("name,Grace\nagree,Off"));
                return t.importFile(QStringLiteral("Import Form Data From CSV…"), csv);
            } },
        // Recognised text, finalised from the correction pane.
        { "Finalize OCR to searchable pages (correction pane)",
            [](UndoRoundTrip& t) { return t.recognise(VRL_OCRRequest::Searchable); },
            [](UndoRoundTrip& t) { return t.ocrPaneButton("finalizeOCR"); } },
        // Printer's marks.
        { "Show Trim and Fold Marks (Rendering)", nullptr,
            rtMenu(tools({ "Rendering", "Show Trim and Fold Marks" })) },
        // Page labels and watermarks, from their sheets.
        { "Page Labels at top (Page Labels sheet)", nullptr,
            [](UndoRoundTrip& t) {
                auto* sheet = t.openSheet<VRL_LabelSettingsEditor>(
                    { QStringLiteral("Tools"), QStringLiteral("Page Labels…") });
                if (!sheet)
                    return false;
                QTest::keyClick(sheet->pageLabelModePopupButton(), Qt::Key_Down); // "At Top"
                QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
                // A sheet that stays open makes the command return false, so the row stops there
                // and does not compare files written behind an open sheet.
                const bool closed = plat::EventPump::until([&] { return !sheet->isVisible(); });
                t.settle();
                return closed;
            } },
        { "Relabel Selected Pages (page list)", rtPages({ 1, 2 }),
            [](UndoRoundTrip& t) {
                if (!t.pageListMenu({ QStringLiteral("Relabel Selected Pages…") }))
                    return false;
                VRL_RelabelViewController* panel = nullptr;
                // The panel is not a child that openSheet() could be asked for by a menu bar path:
                // it comes from the page list's context menu, so it is searched for here among the
                // application's widgets.
                plat::EventPump::until([&] {
                    for (QWidget* widget : QApplication::allWidgets())
                        if (auto* r = qobject_cast<VRL_RelabelViewController*>(widget); r && r->isVisible())
                            panel = r;
                    return panel != nullptr;
                });
                if (!panel)
                    return false;
                panel->prefixField()->setText(QStringLiteral("App-"));
                panel->startField()->setText(QStringLiteral("3"));
                QPushButton* relabel = nullptr;
                // The button is found by its title, so a changed title makes the row fail as a
                // command that could not be given.
                for (QPushButton* button : panel->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("Relabel"))
                        relabel = button;
                if (!relabel)
                    return false;
                QTest::mouseClick(relabel, Qt::LeftButton);
                t.settle();
                return true;
            } },
        { "Add a watermark (Watermarks sheet)", nullptr,
            [](UndoRoundTrip& t) {
                auto* sheet = t.openSheet<VRL_WatermarksController>(
                    { QStringLiteral("Tools"), QStringLiteral("Watermarks…") });
                if (!sheet)
                    return false;
                auto* add = sheet->findChild<QPushButton*>(QStringLiteral("nameButton"));
                auto* ok = sheet->findChild<QPushButton*>(QStringLiteral("okButton"));
                if (!add || !ok)
                    return false;
                // The watermark is added before OK is pressed. Both buttons are found by object
                // name, and the one that adds is called nameButton.
                QTest::mouseClick(add, Qt::LeftButton);
                QTest::mouseClick(ok, Qt::LeftButton);
                const bool closed = plat::EventPump::until([&] { return !sheet->isVisible(); });
                t.settle();
                return closed;
            } },
    };
}

// True when every selected object is still on a page of the document.
bool roundTripSelectionIsInTheDocument(UndoRoundTrip& t, QString* which)
{
    // Objects are compared by identity, not by content: an annotation that Undo made anew with the
    // same look is not the selected one, and a selection still pointing at the old one is
    // reported. An empty selection passes. The name of the first object not found is stored
    // through which, and otherwise which is left as it was.
    const auto doc = t.canvas()->document();
    for (const auto& s : t.canvas()->selectedObjects()) {
        bool found = false;
        // Searches page after page until the object turns up. Without a document the loop does not
        // run, so a selection that outlived its document counts as not found.
        for (qint64 i = 0; doc && i < doc->pageCount() && !found; ++i) {
            const auto page = doc->pageAtIndex(i);
            if (s.annotation)
                for (const auto& a : page->annotations())
                    found = found || a == s.annotation;
            if (s.object)
                if (const auto vrl = VRL_PDFPage::cast(page))
                    found = found || vrl->pageObjects().contains(s.object);
        }
        if (!found) {
            *which = s.annotation ? s.annotation->type() : QStringLiteral("a drawing object");
            return false;
        }
    }
    return true;
}

// Undo given at once after typing a target page in the destination editor
// (before the half second that gathers the typing is up) takes back what
// was typed, which then never lands; Redo makes it again.
TEST_F(UndoRoundTrip, UndoRightAfterTypingATargetTakesBackTheTypedValue)
{
    w = std::make_unique<ProgramWindow>();
    ASSERT_TRUE(w->open(fixture));
    settle();
    ASSERT_TRUE(selectOutline(QStringLiteral("Chapter Two")));
    VRL_OutlineDestinationEditor* editor = destinationEditor();
    ASSERT_TRUE(editor);
    // Gives the zero-based index of the page the entry points to, -1 if the entry has no valid
    // destination, and -2 if there is no such entry at the top level of the outline. The two
    // negative values keep a lost target apart from a lost entry when a check fails.
    const auto targetPage = [&] {
        const auto root = pdf()->outlineRoot();
        for (qint64 i = 0; root && i < root->numberOfChildren(); ++i)
            if (const auto child = root->childAtIndex(i); child->label() == QStringLiteral("Chapter Two"))
                return child->destination().isValid() ? pdf()->indexForPage(child->destination().page().get())
                                                      : qint64(-1);
        return qint64(-2);
    };
    // A first change, gathered and done.
    typeInto(editor->pageField(), QStringLiteral("3"));
    settle();
    // The page typed as 3 has index 2. The test stops here if it has not landed, since the checks
    // below compare against this value.
    ASSERT_EQ(targetPage(), 2);
    // Another page typed, and Ctrl+Z at once in the field.
    QLineEdit* field = editor->pageField();
    field->setFocus();
    field->selectAll();
    // Unlike typeInto(), there is no Return, no pause and no end of event between the key and
    // Ctrl+Z, so the Undo arrives while the typed 1 is still being gathered.
    QTest::keyClicks(field, QStringLiteral("1"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    settle();
    // The value must be back at 2. A 0 would mean that the typed page stayed, and anything else
    // that Undo went past the typing to the earlier change from the original target.
    EXPECT_EQ(targetPage(), 2) << "Undo took back the step before the typing";
    // A full second, longer than the half second of gathering, so that a value still waiting to be
    // applied would land now and show in the next check.
    plat::EventPump::until([] { return false; }, 1000);
    EXPECT_EQ(targetPage(), 2) << "the typed page landed after the Undo";
    EXPECT_EQ(field->text(), QStringLiteral("3"));
    QAction* redo = roundTripEditItem(*w, QStringLiteral("Redo"));
    ASSERT_TRUE(redo && redo->isEnabled());
    redo->trigger();
    settle();
    // The typed 1 means index 0. Redo can reach it only if the typing was recorded as a step
    // before it was undone.
    EXPECT_EQ(targetPage(), 0);
}

TEST_F(UndoRoundTrip, EveryCommandUndoesAndRedoesToWhatAReaderSaw)
{
    QStringList notUndoable;
    const std::vector<RoundTripCase> cases = roundTripCases();
    // A part of a row's name, compared with case, to run just the rows that contain it. Unset or
    // empty, the whole table runs.
    const QString only = qEnvironmentVariable("VARNEL_ROUND_TRIP_ONLY");
    int rowNumber = 0;
    for (const RoundTripCase& c : cases) {
        if (!only.isEmpty() && !QString::fromUtf8(c.name).contains(only))
            continue;
        SCOPED_TRACE(c.name);
        // A failed assertion ends the row, not the table.
        const auto row = [&] {
            // A fatal assertion returns from the function it stands in, which here is this lambda.
            // The loop then still drops the window and goes on to the next row.
            w = std::make_unique<ProgramWindow>();
            // A file of its own: nothing a window remembers of a file (its
            // zoom, its mode) carries over from another row.
            const QString copy = dir.filePath(QStringLiteral("Row %1.pdf").arg(rowNumber++));
            // QFile::copy() does not overwrite a file, so the running number in the name is needed
            // as well as useful.
            ASSERT_TRUE(QFile::copy(fixture, copy));
            ASSERT_TRUE(w->open(copy));
            // New objects take the styles the program starts with.
            if (VRL_AppServices* services = VRL_AppServices::shared())
                services->setupObjectProperties();
            settle();
            // Runs of characters other than letters become one hyphen: "Rotate Left (Ctrl+L)"
            // gives "Rotate-Left-Ctrl-L-", and its first file is "Rotate-Left-Ctrl-L-A.pdf".
            // Digits are dropped too, so names that differ just in a digit would share their
            // files.
            const QString stem
                = dir.filePath(QString::fromUtf8(c.name).replace(QRegularExpression("[^A-Za-z]+"), "-"));
            // Writes the document to a side file and returns what a reader finds in it. This must
            // not count as saving, because the changed mark is checked after file B has been
            // written. A failed write is recorded and the row goes on. A2 and B2 are the files
            // after Undo and after Redo.
            const auto write = [&](const char* which) {
                const QString path = stem + QLatin1String(which) + QStringLiteral(".pdf");
                plat::Error error;
                EXPECT_TRUE(
                    w->doc()->writeToUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error))
                    << which << ": " << error.toString().toStdString();
                return varnel::test::readerDump(path);
            };
            ASSERT_FALSE(w->doc()->isDocumentEdited()) << "the fixture opens unchanged";
            if (c.prepare) {
                ASSERT_TRUE(c.prepare(*this)) << "cannot get ready for the command";
            }
            // Counted after getting ready, since drawing an object there can leave steps of its
            // own. The command has to add to this number.
            const int stepsBefore = w->doc()->undoManager()->undoCount();
            // True for rows that change the document while getting ready. One Undo then leads back
            // to a document that is still changed, so the check for a cleared mark is left out for
            // them.
            const bool editedBefore = w->doc()->isDocumentEdited();
            const QString a = write("A");
            settle();

            ASSERT_TRUE(c.command(*this)) << "the command cannot be given";
            settle();
            const QString b = write("B");
            // Compared inside the macro with == because EXPECT_NE would print both dumps in full
            // on failure. The later comparisons do the same and show a short difference instead.
            EXPECT_FALSE(a == b) << "the command changed nothing a reader sees";
            if (c.notUndoable) {
                EXPECT_TRUE(w->doc()->isDocumentEdited()) << "the command left the document unmarked";
                notUndoable << QString::fromUtf8(c.name) + QStringLiteral(" (")
                        + QString::fromUtf8(c.notUndoable) + ')';
                return;
            }
            // More than one new step passes here, but Undo is given once below, so a command that
            // splits its work over several steps fails when file A2 is compared with file A.
            ASSERT_GT(w->doc()->undoManager()->undoCount(), stepsBefore)
                << "the command left no step to undo";
            EXPECT_TRUE(w->doc()->isDocumentEdited()) << "the command left the document unmarked";
            EXPECT_TRUE(w->widget()->isWindowModified());

            // Fetched after the command and not kept from earlier, so that its title and state are
            // those of the new step.
            QAction* undo = roundTripEditItem(*w, QStringLiteral("Undo"));
            ASSERT_TRUE(undo && undo->isEnabled());
            undo->trigger();
            settle();
            QString gone;
            EXPECT_TRUE(roundTripSelectionIsInTheDocument(*this, &gone))
                << "Undo left selected " << gone.toStdString() << ", which it removed";
            if (!editedBefore) {
                EXPECT_FALSE(w->doc()->isDocumentEdited()) << "Undo back to the opened file leaves it marked";
                EXPECT_FALSE(w->widget()->isWindowModified());
            }
            const QString a2 = write("A2");
            EXPECT_TRUE(a == a2) << "Undo does not give back what was there:\n"
                                 << varnel::test::readerDumpDifference(a, a2).toStdString();

            // Looked up after the Undo, as there is a step to redo only from then on.
            QAction* redo = roundTripEditItem(*w, QStringLiteral("Redo"));
            ASSERT_TRUE(redo && redo->isEnabled());
            redo->trigger();
            settle();
            EXPECT_TRUE(w->doc()->isDocumentEdited()) << "Redo leaves the document unmarked";
            const QString b2 = write("B2");
            // Measured against B, the first result of the command, so a Redo that does something
            // slightly different is noticed as well as one that does nothing.
            EXPECT_TRUE(b == b2) << "Redo does not make the change again:\n"
                                 << varnel::test::readerDumpDifference(b, b2).toStdString();
            EXPECT_TRUE(roundTripSelectionIsInTheDocument(*this, &gone))
                << "Redo left selected " << gone.toStdString();
        };
        row();
        // Closes the window even if the row ended early, then lets the pending events run, so that
        // nothing of this document is left over when the next row opens its own.
        w.reset();
        plat::EventPump::endEvent();
    }
    // The number is that of the whole table, also when the filter left rows out, while the list
    // names the rows that ran and cannot be undone.
    std::cout << "[ round trip ] " << cases.size()
              << " commands; not undoable by design: " << notUndoable.join(QStringLiteral(", ")).toStdString()
              << "\n";
}

} // namespace
