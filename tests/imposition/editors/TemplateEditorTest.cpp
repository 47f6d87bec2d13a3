// The imposition template editor as the user meets it: opened from the Tools
// menu on the sample template, typed lengths that each wait for their own
// pause, a grid value the template cannot hold, the template list, the rules
// table and the export.
#include "imposition/editors/AdvancedImpositionsController.h"
#include "imposition/editors/ImpositionEditors.h"
#include "imposition/editors/ImpositionPreview.h"
#include "imposition/editors/TemplatePanels.h"
#include "tests/imposition/editors/EditorWindow.h"

#include "app/AppDelegate.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "foundation/widgets/MetricsTextField.h"
#include "imposition/ImposedDocument.h"
#include "imposition/ImpositionTemplate.h"
#include "imposition/SheetSideText.h"
#include "imposition/TemplatesFile.h"
#include "platform/base/Paths.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/store/Plist.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TempXdg.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/SavePanel.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"
#include "tests/support/CanvasWindow.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string_view>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// Drives the template editor in a document window, from the Tools menu to the written PDF, with
// keys, clicks and the wheel. SetUp opens a four-page document and writes a templates file holding
// the sample alone; a test then opens the editor, works its controls and reads the result in the
// selected template, the imposed document or the exported file. Fields apply after a pause or at
// Return, and layout, undo grouping and export finish in the event loop, so the steps pump events
// in between. Whatever the editor reads at opening, the templates file above all, has to be in
// place before openFromMenu().
class TemplateEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        window = imposition_test::openPages(dir, QStringLiteral("Brochure.pdf"), 4);
        ASSERT_TRUE(window);
        // A user whose list holds the sample template alone.
        ASSERT_TRUE(QDir().mkpath(templatesFolder()));
        // Written before the editor opens, since it reads its list then. With no file there it
        // would copy the shipped templates instead, and the tests that count on one template of
        // 500 x 800 would start from another list.
        ASSERT_TRUE(ImpositionTemplatesFile(templatesFolder())
                        .write({ ImpositionTemplatesFile::sampleTemplate() })
                        .ok());
    }
    static QString templatesFolder()
    {
        return VRL_AppServices::applicationSupportDirectory() + QStringLiteral("/PDF Varnel");
    }
    void TearDown() override
    {
        window.close();
        // The factory is set on the class and not on one window, so it would outlast this test; an
        // empty one takes its place.
        DocumentWindowController::setCanvasFactory({});
    }

    VRL_AdvancedImpositionsController* openFromMenu()
    {
        return imposition_test::chooseFromTools<VRL_AdvancedImpositionsController>(
            window, QStringLiteral("Imposition Templates…"));
    }

    template <class W> W* control(QWidget* sheet, const char* name)
    {
        return imposition_test::control<W>(sheet, name);
    }

    // Selecting all first makes the keystrokes replace the old text instead of adding to it.
    // Nothing ends the editing here, so a length waits for its field's pause; enter() adds the
    // Return that applies it at once.
    static void type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // Typed and ended with Return: applied at once.
    static void enter(QLineEdit* field, const QString& text)
    {
        type(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // The document in the window becomes `pages` pages of one solid colour, each exactly `size`.
    void openSolidPages(int pages, QSizeF size)
    {
        // The window from SetUp is closed first, because its handle is overwritten below.
        window.close();
        // Ten decimals keep the page box as good as exact: a width of 240.9448818897638 is written
        // as 240.9448818898. A box rounded to whole points would no longer match a slot of the
        // card's size.
        const QByteArray w = QByteArray::number(size.width(), 'f', 10),
                         h = QByteArray::number(size.height(), 'f', 10);
        // In the page content, rg sets the fill colour and re with f fills a rectangle from the
        // origin to the full page size. The page is covered to its edge, so a white pixel inside a
        // placed page would be paper showing through.
        const QByteArray content = "0.2 0.3 0.7 rg 0 0 " + w + ' ' + h + " re f";
        // Object 1 is the catalogue. Object 2, the page tree, is left empty until the loop has
        // gathered the list of its pages.
        QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>", {} };
        QByteArray kids;
        for (int i = 0; i < pages; ++i) {
            // Objects 1 and 2 are taken, so page i is object 3 + 2i and its content is the next
            // one: the first page uses 3 and 4, the second 5 and 6. The objects have to be
            // appended in that same order for the references to hold.
            const int page = 3 + 2 * i;
            kids += QByteArray::number(page) + " 0 R ";
            objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + ' ' + h + "] /Contents "
                    + QByteArray::number(page + 1) + " 0 R >>";
            objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                    + "\nendstream";
        }
        objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
        const QString path = dir.filePath(QStringLiteral("Cards.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::rawPdf(objects)));
        window = varnel::test::openCanvasWindow(path);
        ASSERT_TRUE(window);
    }
    // A field of the rules table's first row (1 pages, 2 amount), as it is now.
    static QLineEdit* ruleField(VRL_AdvancedImpositionsController* editor, int column)
    {
        // Pending events are handled first, so that the field returned is the one in the table
        // now. Callers ask for it again for each entry instead of keeping the pointer over a
        // change of the rules.
        plat::EventPump::endEvent();
        auto* rows = imposition_test::control<QTableWidget>(editor, "stepRepeatSubviewTableView");
        auto* field = rows ? qobject_cast<QLineEdit*>(rows->cellWidget(0, column)) : nullptr;
        EXPECT_TRUE(field);
        return field;
    }
    // A new user: the shipped templates are copied when the editor opens.
    void startFromTheShippedTemplates()
    {
        // Has to run before openFromMenu(). The assertion also shows that there was a file to
        // remove, so the path is the one SetUp wrote to.
        ASSERT_TRUE(QFile::remove(QDir(templatesFolder()).filePath(ImpositionTemplatesFile::fileName())));
    }
    // The template whose name starts so, chosen in the pop-up with the keyboard.
    static void chooseTemplate(VRL_AdvancedImpositionsController* editor, const QString& start)
    {
        auto* popup = imposition_test::control<QComboBox>(editor, "templatesPopupButton");
        ASSERT_TRUE(popup);
        int wanted = -1;
        // The search does not stop at the first match, so of several names with this start the
        // last one is chosen.
        for (int i = 0; i < popup->count(); ++i)
            if (popup->itemText(i).startsWith(start))
                wanted = i;
        ASSERT_GE(wanted, 0) << start.toStdString();
        popup->setFocus();
        // Goes one entry at a time towards the wanted one, so the templates in between are
        // selected on the way. The loop ends when the index matches; a pop-up that ignored the
        // arrow keys would keep it running.
        while (popup->currentIndex() != wanted)
            QTest::keyClick(popup, popup->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
        // The pop-up and the template list have to be in the same order, as one index is used for
        // both.
        ASSERT_EQ(editor->selectedTemplate(), editor->impositionTemplates().at(wanted));
    }
    // Export…, the save panel into the test's folder, and the write's end.
    QString exportFromTheSheet(VRL_AdvancedImpositionsController* editor)
    {
        QTest::mouseClick(imposition_test::control<QPushButton>(editor, "exportButton"), Qt::LeftButton);
        plat::SavePanel* panel = imposition_test::shownSavePanel(editor);
        EXPECT_TRUE(panel);
        if (!panel)
            return {};
        // The folder is changed but the proposed file name is kept, and the path to wait for is
        // put together from the two.
        panel->setDirectory(dir.path());
        panel->save();
        const QString out = dir.filePath(panel->nameFieldStringValue());
        // The file's existence alone is not taken as the end of the write, nor is the end alone
        // taken as success: both must hold within 30 seconds.
        EXPECT_TRUE(
            plat::EventPump::until([&] { return QFile::exists(out) && !editor->isWriting(); }, 30000));
        return out;
    }

    // Declared before the delegate, so the temporary user folders are in place while it is
    // constructed and are still there when it is destroyed.
    plat::TempXdg xdg;
    VRL_AppDelegate delegate;
    QTemporaryDir dir;
    varnel::test::CanvasWindow window;
};

} // namespace

// Two fields are typed in quick succession, the second before the first one's pause is over. If
// the fields shared one pending change, the second would push out the first and a margin would be
// lost.
TEST_F(TemplateEditor, TwoLengthsTypedWithinTheDelayAreBothKept)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->impositionTemplates().size(), 1) << "the sample template";
    const auto t = editor->selectedTemplate();
    ASSERT_TRUE(t);
    EXPECT_EQ(editor->imposedPDF().impositionTemplate(), t);

    // The front fields set the odd pages' margins and the back fields the even pages', as the
    // getters below show.
    type(control<QLineEdit>(editor, "leftMarginFrontTextField"), QStringLiteral("12"));
    type(control<QLineEdit>(editor, "topMarginBackTextField"), QStringLiteral("20"));
    // Nothing applied while the user is still typing...
    EXPECT_NE(t->sheetMarginOddPagesLeft(), 12);
    // ...then each field once, after its own pause.
    ASSERT_TRUE(plat::EventPump::until(
        [&] { return t->sheetMarginOddPagesLeft() == 12 && t->sheetMarginEvenPagesTop() == 20; }, 5000));

    // A grid value the template cannot hold is refused with a message.
    const quint16 columns = t->columns();
    // columns() is 16 bits wide, and 65537 cut to 16 bits is 1, a value that looks valid. The test
    // therefore waits for the message as well as comparing the number of columns.
    type(control<QLineEdit>(editor, "columnsTextField"), QStringLiteral("65537"));
    ASSERT_TRUE(plat::EventPump::until([&] { return !editor->statusText().isEmpty(); }, 5000));
    EXPECT_EQ(t->columns(), columns);

    // Check boxes apply at once.
    control<QCheckBox>(editor, "drawTrimMarksCheckBox")->setChecked(!t->drawsTrimMarks());
    EXPECT_EQ(t->drawsTrimMarks(), control<QCheckBox>(editor, "drawTrimMarksCheckBox")->isChecked());
}

// With no templates file of the user's, opening the editor creates one: from the shipped file when
// the resources have it, otherwise from the built-in sample together with a message. Both ways are
// run through the same checks, including the permissions of the new file.
TEST_F(TemplateEditor, ANewUserStartsOnTheShippedTemplates)
{
    const QString shipped = plat::Paths::resource(ImpositionTemplatesFile::fileName());
    ASSERT_FALSE(shipped.isEmpty()) << "no default templates file among the resources";
    const plat::PlistReadResult read = plat::Plist::readFile(shipped);
    ASSERT_TRUE(read.ok());
    QStringList shippedNames;
    for (const plat::PlistValue& t : read.value[QStringLiteral("impositionTemplates")].array())
        shippedNames << t[QStringLiteral("name")].toString();
    // Sorted because the names are compared in order with the editor's list, which is expected to
    // be sorted by name whatever the order in the shipped file.
    shippedNames.sort();
    ASSERT_GE(shippedNames.size(), 4);

    QTemporaryDir noResources;
    struct Case
    {
        const char* what;
        QString resources; // empty: the program's own
        QStringList names;
        QString message;
    };
    const Case cases[] = {
        { "the shipped templates", {}, shippedNames, {} },
        { "resources without the file", noResources.path(), { QStringLiteral("Sample Imposition (1-up)") },
            QStringLiteral("Error: Could not initialize impositions file") },
    };
    const QString userFile = QDir(templatesFolder()).filePath(ImpositionTemplatesFile::fileName());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first pass removes the file that SetUp wrote and the second the one that the first
        // pass left, so the editor finds none in either case.
        ASSERT_TRUE(QFile::remove(userFile)); // a fresh data folder
        if (!c.resources.isEmpty())
            qputenv("VARNEL_RESOURCE_DIR", c.resources.toUtf8());
        VRL_AdvancedImpositionsController* editor = openFromMenu();
        // The variable is needed while the editor opens. It is cleared before the assertions, so
        // that a failing one cannot leave it set for the tests that follow.
        qunsetenv("VARNEL_RESOURCE_DIR");
        ASSERT_TRUE(editor);
        QStringList names;
        for (const auto& t : editor->impositionTemplates())
            names << t->name();
        EXPECT_EQ(names, c.names) << names.join(u'\n').toStdString();
        EXPECT_EQ(editor->statusText(), c.message);
        // value(0) gives a null pointer for an empty list, where at(0) would stop the program.
        EXPECT_EQ(editor->selectedTemplate(), editor->impositionTemplates().value(0));
        // Qt gives user, group and others one hexadecimal digit each, so 0x0644 reads like the
        // file mode 644: the user may write, the rest may read. The mask drops the separate owner
        // digit above them, which would otherwise spoil the comparison.
        EXPECT_EQ(QFileInfo(userFile).permissions() & 0x0777, QFile::Permissions(0x0644));
        QTest::mouseClick(control<QPushButton>(editor, "doneButton"), Qt::LeftButton);
        ASSERT_TRUE(
            plat::EventPump::until([&] { return !VRL_ImpositionEditors::editor(window.window->window()); }));
    }
}

// The page-sequence numbers are an aid of the preview, switched by drawsPageIndex(). The export
// has to leave them out without switching them off in the preview, so blue pixels are counted
// before and after and the words of the written file are compared with the document's.
TEST_F(TemplateEditor, ExportedSheetsCarryNoPageSequenceNumbers)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    // Blue is the page-sequence numbers' colour, and nothing else on these sheets has it.
    auto blueInPreview = [&] {
        const QImage shown = editor->previewCanvas()->grab().toImage();
        int blue = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                // Adds 1 for a pixel that is strong in blue and weak in red and green. White paper
                // and grey lines fail one of the three conditions, as their channels are about
                // equal.
                blue += c.blue() > 150 && c.red() < 130 && c.green() < 130;
            }
        return blue;
    };
    ASSERT_TRUE(editor->imposedPDF().drawsPageIndex());
    EXPECT_GT(blueInPreview(), 50);

    QTest::mouseClick(control<QPushButton>(editor, "exportButton"), Qt::LeftButton);
    plat::SavePanel* panel = imposition_test::shownSavePanel(editor);
    ASSERT_TRUE(panel);
    panel->setDirectory(dir.path());
    panel->save();
    const QString out = dir.filePath(panel->nameFieldStringValue());
    ASSERT_TRUE(plat::EventPump::until([&] { return QFile::exists(out) && !editor->isWriting(); }, 30000));
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(out);
    EXPECT_TRUE(check.passed()) << check.report.toStdString();

    // The sheets show the pages' own words, no number besides them.
    auto words = [](const QString& path) {
        const auto text = plat::testing::pdftotextText(path);
        QStringList w = text ? text->split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                             : QStringList { QStringLiteral("(unreadable)") };
        // Sorting drops the order, which the imposition may change, but keeps repeats. One
        // sequence number printed on a sheet would add a word such as "1" and make the lists
        // differ.
        w.sort();
        return w;
    };
    EXPECT_EQ(words(out), words(dir.filePath(QStringLiteral("Brochure.pdf"))));
    const auto written = plat::PDFDocument::fromFile(out);
    ASSERT_TRUE(written);
    EXPECT_EQ(quint64(written->pageCount()), editor->imposedPDF().pageCount());
    // The preview keeps them while the editing mode is on.
    EXPECT_TRUE(editor->imposedPDF().drawsPageIndex());
    // Counted again after the export, since the flag alone would not show that the preview still
    // draws the numbers.
    EXPECT_GT(blueInPreview(), 50);
}

// Export and Done keep their own size at the right edge whether or not a
// message stands beside them; without one they spread over the whole row.
TEST_F(TemplateEditor, ExportAndDoneKeepTheirSizeWithoutAMessage)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    // The widths below are meant for a row without a message, so an unexpected message ends the
    // test here.
    ASSERT_TRUE(editor->statusText().isEmpty());
    for (const char* name : { "exportButton", "doneButton" }) {
        SCOPED_TRACE(name);
        auto* button = control<QPushButton>(editor, name);
        ASSERT_TRUE(button);
        // Eight pixels of slack over the button's own hint. A button stretched to share the row
        // would be wider than that by far.
        EXPECT_LE(button->width(), button->sizeHint().width() + 8);
    }
    const auto* done = control<QPushButton>(editor, "doneButton");
    // The button's right edge is taken in the editor's coordinates: in an editor 900 wide it has
    // to lie beyond 860, which leaves room for the margins.
    EXPECT_GT(done->mapTo(editor, QPoint(done->width(), 0)).x(), editor->width() - 40) << "Done ends the row";
}

// At the editor's size when it opens, the template's form fits its pane:
// no field is cut off at the right and no sideways scroll bar shows.
TEST_F(TemplateEditor, TheFormFitsItsPaneWhenTheEditorOpens)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    // Sizes are final once the editor is on screen and the pending layout events are handled;
    // measured earlier, the form could still have a provisional width.
    ASSERT_TRUE(plat::EventPump::until([&] { return editor->isVisible(); }));
    plat::EventPump::endEvent();
    QWidget* field = control<QLineEdit>(editor, "leftMarginFrontTextField");
    ASSERT_TRUE(field);
    QScrollArea* pane = nullptr;
    // Climbs from the field through its parents and stops at the nearest scroll area, or at the
    // top with a null pane.
    for (QWidget* w = field->parentWidget(); w && !pane; w = w->parentWidget())
        pane = qobject_cast<QScrollArea*>(w);
    ASSERT_TRUE(pane) << "the form scrolls in a pane";
    EXPECT_FALSE(pane->horizontalScrollBar()->isVisible());
    // A hidden bar alone proves little, as it may be switched off while the form is still cut off.
    // A maximum of 0 means there is nothing to scroll to.
    EXPECT_EQ(pane->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(pane->widget()->width(), pane->viewport()->width());
    // The form must not pass by being squeezed: it still has at least the width that its own
    // contents ask for.
    EXPECT_GE(pane->widget()->width(), pane->widget()->minimumSizeHint().width());
}

// Follows the template list through one sitting: adding and switching templates, rules that stay
// with their template, undo, a write that succeeds, one that fails, and Done. The steps share one
// editor, and the selected index is changed on purpose before each part, so they depend on their
// order.
TEST_F(TemplateEditor, TheListTheRulesAndTheExport)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    // One template: Remove does nothing.
    editor->removeImpositionLayout();
    EXPECT_EQ(editor->impositionTemplates().size(), 1);
    // The new template goes to the end of the list and becomes the selected one.
    editor->addImpositionLayout();
    ASSERT_EQ(editor->impositionTemplates().size(), 2);
    const auto added = editor->selectedTemplate();
    EXPECT_EQ(added, editor->impositionTemplates().last());

    // Rules belong to the template shown.
    QTest::mouseClick(control<QPushButton>(editor, "stepRepeatAddRowButton"), Qt::LeftButton);
    EXPECT_EQ(editor->rulesTable().rowCount(), 1);
    EXPECT_TRUE(added->stepAndRepeat());
    // Index 0 is the sample and 1 the added template. Going away and back shows that the table
    // lists the rules of the template on show and that the added rule was kept meanwhile.
    editor->templateSelected(0);
    EXPECT_EQ(editor->rulesTable().rowCount(), 0);
    editor->templateSelected(1);
    EXPECT_EQ(editor->rulesTable().rowCount(), 1);
    // The undo reaches the added rule although the template was switched twice since, so switching
    // puts no step of its own on top.
    editor->undoManager()->undo();
    EXPECT_EQ(editor->rulesTable().rowCount(), 0);
    EXPECT_FALSE(added->stepAndRepeat());

    EXPECT_EQ(VRL_AdvancedImpositionsController::proposedFileName(
                  QStringLiteral("Brochure"), QStringLiteral("Sample")),
        QStringLiteral("Brochure (Sample).pdf"));
    editor->templateSelected(0);
    bool ended = false;
    // Connected before the write starts, so that its end cannot be missed, however quickly it
    // comes.
    QObject::connect(editor, &VRL_AdvancedImpositionsController::writeEnded, editor, [&] { ended = true; });
    const QString out = dir.filePath(QStringLiteral("Brochure (Sample).pdf"));
    editor->writeTo(out);
    ASSERT_TRUE(plat::EventPump::until([&] { return ended; }, 30000));
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(out);
    // Checked apart from the result, so that a qpdf that could not be run is not mistaken for a
    // file that it refused.
    ASSERT_TRUE(check.ran);
    EXPECT_TRUE(check.passed()) << check.report.toStdString();
    const auto written = plat::PDFDocument::fromFile(out);
    ASSERT_TRUE(written);
    EXPECT_EQ(quint64(written->pageCount()), editor->imposedPDF().pageCount());

    // A write that fails is told and gives Done and Export back.
    ended = false;
    // The folder "missing" does not exist, so the file cannot be created. The flag was reset
    // above, or the end of the first write would satisfy the wait.
    editor->writeTo(dir.filePath(QStringLiteral("missing/x.pdf")));
    ASSERT_TRUE(plat::EventPump::until([&] { return ended; }, 30000));
    EXPECT_FALSE(editor->statusText().isEmpty());
    EXPECT_TRUE(control<QPushButton>(editor, "doneButton")->isEnabled());

    // Done writes the list.
    QTest::mouseClick(control<QPushButton>(editor, "doneButton"), Qt::LeftButton);
    ASSERT_TRUE(
        plat::EventPump::until([&] { return !VRL_ImpositionEditors::editor(window.window->window()); }));
}

// The slug line carries the document's name, so the name has to pass from the file system through
// the layout into the PDF. The text is read back from the written file, where a wrong font or
// encoding would show.
TEST_F(TemplateEditor, SlugLinesInAnyScriptAreWrittenAsTheirText)
{
    // A document named in Chinese and Russian: its slug lines carry the name.
    window.close();
    // Written as escapes, so the name does not depend on the encoding in which the source file is
    // read.
    const QString name = QStringLiteral("\u624b\u518c \u0411\u0443\u043a\u043b\u0435\u0442");
    const QString path = dir.filePath(name + QStringLiteral(".pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ "one", "two" }, QSizeF(300, 400))));
    window = varnel::test::openCanvasWindow(path);
    ASSERT_TRUE(window);
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    QCheckBox* slugLine = control<QCheckBox>(editor, "drawSlugLineCheckBox");
    ASSERT_TRUE(slugLine);
    // Cleared first, so that the click turns the line on whatever the template held. The click
    // goes 8 pixels from the left edge, where the box is drawn: in a check box wider than its
    // label the centre can miss the part that takes clicks.
    slugLine->setChecked(false);
    QTest::mouseClick(slugLine, Qt::LeftButton, {}, QPoint(8, slugLine->height() / 2));
    ASSERT_TRUE(editor->selectedTemplate()->drawSlugLine());

    bool ended = false;
    QObject::connect(editor, &VRL_AdvancedImpositionsController::writeEnded, editor, [&] { ended = true; });
    const QString out = dir.filePath(QStringLiteral("slug.pdf"));
    editor->writeTo(out);
    ASSERT_TRUE(plat::EventPump::until([&] { return ended; }, 30000));
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(out);
    EXPECT_TRUE(check.passed()) << check.report.toStdString();
    const auto text = plat::testing::pdftotextText(out);
    ASSERT_TRUE(text);
    // pdftotext gives these characters back when the file maps its glyphs to them. A slug line
    // that merely looks right on the page would fail here. The document has two pages, hence "1 of
    // 2".
    EXPECT_TRUE(text->contains(name + QStringLiteral(" - Page 1 of 2"))) << text->toStdString();
}

// Follows the field that a double click opens over a slot: where it appears, that typing goes
// straight into the template's front sequence, how Tab moves it, and what ends it. The slots are
// found through the laid-out sheet side, so the clicks hit the right place at whatever scale the
// preview has.
TEST_F(TemplateEditor, DoubleClickedSlotsTakeTheirPageNumberAndTabMovesOn)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    const auto t = editor->selectedTemplate();
    for (const char* field : { "rowsTextField", "columnsTextField" }) {
        // Two rows and two columns make the 4 slots, numbered 0 to 3, that the moves below go
        // round.
        type(control<QLineEdit>(editor, field), QStringLiteral("2"));
        QTest::keyClick(control<QLineEdit>(editor, field), Qt::Key_Return);
    }
    ASSERT_EQ(t->slotsPerSheetSide(), 4u);
    VRL_ImpositionPreview* preview = editor->previewCanvas();
    QWidget* page = control<QWidget>(preview, "impositionPreviewPage");
    ASSERT_FALSE(preview->sideRects().isEmpty());
    // Where slot s of the first sheet side is shown.
    auto centreOf = [&](int s) {
        const VRL_SheetSide& side = *editor->imposedPDF().sheetSideAtIndex(0);
        const QRectF media = side.boundsForBox(0), target = preview->sideRects().first();
        // Pixels per point. Sheet coordinates run upwards and the preview's run downwards, so y is
        // measured from the upper edge of the sheet. A 500 x 800 sheet shown 250 wide gives k =
        // 0.5, and a slot centre at (125, 600) comes 62 pixels to the right and 100 down.
        const double k = target.width() / media.width();
        const QPointF c = side.sheetSlots()[size_t(s)]->bounds.center();
        return QPoint(int(target.left() + k * (c.x() - media.left())),
            int(target.top() + k * (media.top() + media.height() - c.y())));
    };

    // Beside every sheet side: nothing is edited.
    QTest::mouseDClick(page, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(preview->pageSequenceField());
    EXPECT_EQ(preview->activeSlotIndex(), -1);

    QTest::mouseDClick(page, Qt::LeftButton, {}, centreOf(1));
    QLineEdit* field = preview->pageSequenceField();
    ASSERT_TRUE(field);
    EXPECT_EQ(preview->activeSlotIndex(), 1);
    // The field has to open where the user can see it, so its centre is mapped into the preview's
    // visible area.
    EXPECT_TRUE(preview->rect().contains(field->mapTo(preview, field->rect().center())));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("7"));
    EXPECT_EQ(t->pageSequenceFrontSide().at(1), 7) << "each keystroke goes into the sequence";

    struct Move
    {
        Qt::Key key;
        qint64 slot;
    };
    // Tab and Shift-Tab go round the slots of the side; Return ends.
    for (const Move& m : { Move { Qt::Key_Tab, 2 }, Move { Qt::Key_Tab, 3 }, Move { Qt::Key_Tab, 0 },
             Move { Qt::Key_Backtab, 3 }, Move { Qt::Key_Backtab, 2 } }) {
        // The field is asked for again at each move, as a Tab ends one slot's field and opens the
        // next one's. From slot 3 Tab wraps round to 0, and Shift-Tab from 0 goes back to 3.
        QTest::keyClick(preview->pageSequenceField(), m.key);
        ASSERT_TRUE(plat::EventPump::until([&] { return preview->pageSequenceField() != nullptr; }));
        EXPECT_EQ(preview->activeSlotIndex(), m.slot);
    }
    QTest::keyClick(preview->pageSequenceField(), Qt::Key_Return);
    EXPECT_FALSE(preview->pageSequenceField());
    EXPECT_EQ(preview->activeSlotIndex(), -1);
    // Passing through the other slots and ending with Return must leave the 7 in slot 1.
    EXPECT_EQ(t->pageSequenceFrontSide().at(1), 7);

    // A cut stack takes no position beyond the side's slots: the field stays.
    t->setCutStackType(1);
    QTest::mouseDClick(page, Qt::LeftButton, {}, centreOf(0));
    ASSERT_TRUE(preview->pageSequenceField());
    preview->pageSequenceField()->selectAll();
    // The side has 4 slots, so 9 lies beyond them and Return does not end the editing.
    QTest::keyClicks(preview->pageSequenceField(), QStringLiteral("9"));
    QTest::keyClick(preview->pageSequenceField(), Qt::Key_Return);
    EXPECT_TRUE(preview->pageSequenceField());
    // A click elsewhere ends the editing.
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(preview->pageSequenceField());
}

// The page number typed into a slot is one step of the editor's undo, from
// its first keystroke to the end of that slot's editing: Ctrl+Z puts the
// slot's number back, Ctrl+Shift+Z brings what was typed; each slot that Tab
// reaches is a step of its own.
TEST_F(TemplateEditor, ASlotsTypedPageNumberIsOneUndoStep)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    const auto t = editor->selectedTemplate();
    for (const char* field : { "rowsTextField", "columnsTextField" }) {
        type(control<QLineEdit>(editor, field), QStringLiteral("2"));
        QTest::keyClick(control<QLineEdit>(editor, field), Qt::Key_Return);
    }
    ASSERT_EQ(t->slotsPerSheetSide(), 4u);
    // Undo steps are grouped by event. Ending the event closes the grid's own step, so the typing
    // below cannot be joined to it and the grid survives the undo.
    plat::EventPump::endEvent();
    VRL_ImpositionPreview* preview = editor->previewCanvas();
    QWidget* page = control<QWidget>(preview, "impositionPreviewPage");
    ASSERT_FALSE(preview->sideRects().isEmpty());
    // The same conversion as in the test above: from points with y upwards to preview pixels with
    // y downwards.
    auto centreOf = [&](int s) {
        const VRL_SheetSide& side = *editor->imposedPDF().sheetSideAtIndex(0);
        const QRectF media = side.boundsForBox(0), target = preview->sideRects().first();
        const double k = target.width() / media.width();
        const QPointF c = side.sheetSlots()[size_t(s)]->bounds.center();
        return QPoint(int(target.left() + k * (c.x() - media.left())),
            int(target.top() + k * (media.top() + media.height() - c.y())));
    };
    const QList<qint64> before = t->pageSequenceFrontSide();
    ASSERT_EQ(before.size(), 4);
    // Reads the page that the layout has put in slot 1, not the template's sequence, so a preview
    // that was not laid out again after an undo would be noticed.
    auto shownInSlot1 = [&] { return editor->imposedPDF().sheetSideAtIndex(0)->sheetSlots()[1]->page; };
    const auto shownBefore = shownInSlot1();
    // Shortcuts are delivered in the active window, so the editor is made active before the undo
    // keys are sent.
    QApplication::setActiveWindow(editor);
    auto* frames = control<QCheckBox>(editor, "frameSlotsCheckBox");
    // Sends the keys from a check box, which has no text undo that could swallow them as a line
    // edit might, and ends the event so that the next step starts a group of its own.
    auto keys = [&](Qt::KeyboardModifiers modifiers) {
        frames->setFocus();
        QTest::keyClick(frames, Qt::Key_Z, modifiers);
        plat::EventPump::endEvent();
    };
    const Qt::KeyboardModifiers undo = Qt::ControlModifier, redo = Qt::ControlModifier | Qt::ShiftModifier;

    // Two keystrokes into slot 1, then Return: one step.
    QTest::mouseDClick(page, Qt::LeftButton, {}, centreOf(1));
    ASSERT_TRUE(preview->pageSequenceField());
    preview->pageSequenceField()->selectAll();
    // The two digits are typed in separate events. With plain grouping by event they would be two
    // undo steps, 7 and then 72; the slot's editing has to join them into one.
    QTest::keyClicks(preview->pageSequenceField(), QStringLiteral("7"));
    plat::EventPump::endEvent();
    QTest::keyClicks(preview->pageSequenceField(), QStringLiteral("2"));
    plat::EventPump::endEvent();
    QTest::keyClick(preview->pageSequenceField(), Qt::Key_Return);
    plat::EventPump::endEvent();
    QList<qint64> typed = before;
    typed[1] = 72;
    ASSERT_EQ(t->pageSequenceFrontSide(), typed);

    auto* bar = control<QMenuBar>(editor, "impositionEditorMenuBar");
    QMenu* edit = plat::MenuBuilder::findMenu(bar, { QStringLiteral("Edit") });
    ASSERT_TRUE(edit);
    // The menu is not opened on screen, so the signal with which it renews its item texts is sent
    // by hand.
    emit edit->aboutToShow();
    EXPECT_EQ(edit->actions().at(0)->text(), QStringLiteral("Undo Template Change"));
    keys(undo);
    EXPECT_EQ(t->pageSequenceFrontSide(), before);
    EXPECT_EQ(t->slotsPerSheetSide(), 4u) << "the grid's own step stays";
    // The sequence in the template is back, but the sheet has to follow too: the slot shows the
    // same page, of the same kind, as before the typing.
    EXPECT_EQ(shownInSlot1().index, shownBefore.index) << "the preview is laid out again";
    EXPECT_EQ(shownInSlot1().kind, shownBefore.kind);
    keys(redo);
    EXPECT_EQ(t->pageSequenceFrontSide(), typed);
    // A second round shows that the redo can itself be undone and that the step does not wear out
    // after one use.
    keys(undo);
    EXPECT_EQ(t->pageSequenceFrontSide(), before);
    keys(redo);
    ASSERT_EQ(t->pageSequenceFrontSide(), typed);

    // Slot 2, Tab, slot 3, Return: two steps, taken back one by one.
    QTest::mouseDClick(page, Qt::LeftButton, {}, centreOf(2));
    ASSERT_TRUE(preview->pageSequenceField());
    preview->pageSequenceField()->selectAll();
    QTest::keyClicks(preview->pageSequenceField(), QStringLiteral("5"));
    QTest::keyClick(preview->pageSequenceField(), Qt::Key_Tab);
    ASSERT_TRUE(plat::EventPump::until([&] { return preview->pageSequenceField() != nullptr; }));
    preview->pageSequenceField()->selectAll();
    QTest::keyClicks(preview->pageSequenceField(), QStringLiteral("6"));
    QTest::keyClick(preview->pageSequenceField(), Qt::Key_Return);
    plat::EventPump::endEvent();
    QList<qint64> both = typed;
    both[2] = 5;
    both[3] = 6;
    ASSERT_EQ(t->pageSequenceFrontSide(), both);
    keys(undo);
    // Tab closed the step of slot 2 and the typing in slot 3 began another, so the first undo
    // takes back the 6 alone and the 5 stays.
    QList<qint64> first = typed;
    first[2] = 5;
    EXPECT_EQ(t->pageSequenceFrontSide(), first);
    keys(undo);
    EXPECT_EQ(t->pageSequenceFrontSide(), typed);
    // The third undo reaches the step from the first part of the test, the 72 in slot 1, and the
    // sequence is as it was at the start.
    keys(undo);
    EXPECT_EQ(t->pageSequenceFrontSide(), before);

    // Ctrl+Z pressed in a slot's field being typed in: the typing is the
    // editor's step, taken back (the field keeps no undo of its own).
    QTest::mouseDClick(page, Qt::LeftButton, {}, centreOf(3));
    ASSERT_TRUE(preview->pageSequenceField());
    preview->pageSequenceField()->selectAll();
    QTest::keyClicks(preview->pageSequenceField(), QStringLiteral("31"));
    plat::EventPump::endEvent();
    ASSERT_EQ(t->pageSequenceFrontSide().at(3), 31);
    // Sent to the field itself, unlike keys(), which moves the focus to the check box first and so
    // would end the editing before the undo.
    QTest::keyClick(preview->pageSequenceField(), Qt::Key_Z, Qt::ControlModifier);
    plat::EventPump::endEvent();
    EXPECT_EQ(t->pageSequenceFrontSide(), before);
    EXPECT_FALSE(preview->pageSequenceField());
    keys(redo);
    QList<qint64> retyped = before;
    retyped[3] = 31;
    EXPECT_EQ(t->pageSequenceFrontSide(), retyped);
    keys(undo);
    ASSERT_EQ(t->pageSequenceFrontSide(), before);

    // Undo from the menu while a slot's field is open: the field goes, and
    // the slot shows the number put back.
    keys(redo);
    // The redo just above put the 31 back, so there is a step to undo. Nothing is typed in slot 0,
    // so the menu has to reach that older step and close the open field as well.
    QTest::mouseDClick(page, Qt::LeftButton, {}, centreOf(0));
    ASSERT_TRUE(preview->pageSequenceField());
    emit edit->aboutToShow();
    edit->actions().at(0)->trigger();
    plat::EventPump::endEvent();
    EXPECT_FALSE(preview->pageSequenceField());
    EXPECT_EQ(t->pageSequenceFrontSide(), before);
    // The document has an undo manager of its own. Changes to a template must neither mark the
    // document as edited nor put a step there.
    EXPECT_FALSE(window.doc->isDocumentEdited());
    EXPECT_FALSE(window.doc->undoManager()->canUndo());
}

// Takes the settings that are made outside the form's fields: a size from a menu, a thickness and
// creep factors from panels, and a colour from the shared colour panel. In each case the test
// checks that the choice arrives in the selected template.
TEST_F(TemplateEditor, TheSheetSizeMenuTheCreepToolsAndTheColourWells)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    const auto t = editor->selectedTemplate();

    // Sheet Size ▸ A Series ▸ "A3 Landscape".
    auto* sizes = control<QToolButton>(editor, "defaultSheetSizeChoicesButton");
    ASSERT_TRUE(sizes && sizes->menu());
    // The menu has two levels: the series are submenus and the sizes are their items, so the
    // search looks one level down and skips entries without a submenu.
    QAction* a3 = nullptr;
    for (QAction* series : sizes->menu()->actions())
        if (series->menu())
            for (QAction* item : series->menu()->actions())
                if (item->text() == QLatin1String("A3 Landscape"))
                    a3 = item;
    ASSERT_TRUE(a3);
    a3->trigger();
    // A3 is 420 x 297 mm, about 1190.55 x 841.89 points, hence the rounding. The next line checks
    // the sheet that was laid out, so a size that reached the template but not the preview would
    // fail.
    EXPECT_EQ(t->sheetSize().toSize(), QSize(1191, 842));
    EXPECT_EQ(editor->imposedPDF().sheetSideAtIndex(0)->boundsForBox(0).size().toSize(), QSize(1191, 842));

    // The thickness calculator: a stack of 100 sheets 10 points thick.
    auto panelOf = [&]<class P>(P*) {
        // The argument serves to name the panel type P and its null value is not used. The search
        // is repeated while events run, because the panel may come up some time after the click.
        P* panel = nullptr;
        plat::EventPump::until([&] {
            panel = editor->findChild<P*>();
            return panel && panel->isVisible();
        });
        return panel;
    };
    QTest::mouseClick(control<QPushButton>(editor, "sheetThicknessCalculatorButton"), Qt::LeftButton);
    auto* calculator = panelOf(static_cast<VRL_SheetThicknessCalculator*>(nullptr));
    ASSERT_TRUE(calculator);
    auto* sheets = control<QSpinBox>(calculator, "numberOfSheetsForCreepTextField");
    auto* feedback = control<QLabel>(calculator, "sheetThicknessCalculatorVariableFeedbackTextField");
    // One sheet first, so that the label's singular is seen before 100 turns it into the plural.
    sheets->setValue(1);
    EXPECT_EQ(feedback->text(), QStringLiteral("sheet is"));
    sheets->setValue(100);
    EXPECT_EQ(feedback->text(), QStringLiteral("sheets are"));
    control<TQMetricsTextField>(calculator, "stackOfSheetsForCreepThicknessTextField")->setValue(10.0);
    QTest::mouseClick(control<QPushButton>(calculator, "okButton"), Qt::LeftButton);
    // OK hands the value over while events run, so the template is watched until it has one. A
    // stack of 10 points divided by 100 sheets gives 0.1.
    ASSERT_TRUE(plat::EventPump::until([&] { return t->sheetThickness() > 0; }));
    EXPECT_DOUBLE_EQ(t->sheetThickness(), 0.1);

    // The creep editor on a 2 x 2 grid: the back side's first slot steps 3 across.
    for (const char* field : { "rowsTextField", "columnsTextField" }) {
        type(control<QLineEdit>(editor, field), QStringLiteral("2"));
        QTest::keyClick(control<QLineEdit>(editor, field), Qt::Key_Return);
    }
    QTest::mouseClick(control<QPushButton>(editor, "customCreepIndexesButton"), Qt::LeftButton);
    auto* creep = panelOf(static_cast<VRL_CreepIndexesEditor*>(nullptr));
    ASSERT_TRUE(creep);
    auto* side = control<QComboBox>(creep, "slotCreepFactorSheetSidePopupButton");
    // Qt sends activated for the user's choices and not when the index is set by code, so it is
    // emitted by hand for the panel to switch to the back side.
    side->setCurrentIndex(1);
    emit side->activated(1);
    QWidget* cell = control<QWidget>(creep, "creepCell0");
    ASSERT_TRUE(cell);
    control<QSpinBox>(cell, "horizontalFactor")->setValue(3);
    QTest::mouseClick(control<QPushButton>(creep, "okButton"), Qt::LeftButton);
    // value(0) gives a default point while the list is still empty, so the wait may start before
    // the factors are written.
    ASSERT_TRUE(plat::EventPump::until([&] { return t->slotCreepIndexesBackSide().value(0).x == 3; }));
    EXPECT_EQ(t->slotCreepIndexesFrontSide().value(0).x, 0);
    // One factor was changed, but the list has an entry for each of the 4 slots of the 2 x 2 grid.
    EXPECT_EQ(t->slotCreepIndexesBackSide().size(), 4);

    // A colour well of the colour bar: the colour picked goes into its square.
    auto* well = control<plat::ColorWell>(editor, "colorBarColorWell3");
    // The number in the control's name is the index of its square in the template's list.
    EXPECT_EQ(well->color(), t->colorBarColors().at(3));
    QTest::mouseClick(well, Qt::LeftButton);
    ASSERT_TRUE(well->isActive());
    // The panel is shared by the program and passes the picked colour to the active well, so the
    // well has to be activated by the click first.
    plat::ColorPanel::shared()->userPickedColor(QColor(10, 20, 30));
    EXPECT_EQ(t->colorBarColors().at(3), QColor(10, 20, 30));
    // The colour replaces the one in its square; the list must not grow.
    EXPECT_EQ(t->colorBarColors().size(), 12);
    // The well is released and the shared panel closed, so that neither reaches into a later test.
    well->deactivate();
    plat::ColorPanel::shared()->close();
}

// The shipped 10-up business-card sheet: every card fills its slot to the
// edge in the written file, with no white sliver between neighbours.
TEST_F(TemplateEditor, BusinessCardsFillTheirPlacesOnTheWrittenSheet)
{
    const QSizeF card(240.9448818897638, 155.90551181102364); // 85 x 55 mm
    openSolidPages(1, card);
    startFromTheShippedTemplates();
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    chooseTemplate(editor, QStringLiteral("Business Cards"));
    // One card page still fills a sheet of ten slots, so the template repeats it and a single
    // sheet side comes out.
    ASSERT_EQ(editor->imposedPDF().pageCount(), 1u);
    const VRL_SheetSide& side = *editor->imposedPDF().sheetSideAtIndex(0);
    ASSERT_EQ(side.sheetSlots().size(), 10u);
    QRectF block;
    for (const auto& slot : side.sheetSlots()) {
        // Without creep the cards are not shifted inside their slots, so the union of the slot
        // bounds is the area that has to be covered.
        EXPECT_EQ(slot->creep, QSizeF(0, 0));
        block = block.isNull() ? slot->bounds : block.united(slot->bounds);
    }
    const QString out = exportFromTheSheet(editor);
    ASSERT_FALSE(out.isEmpty());
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(out);
    EXPECT_TRUE(check.passed()) << check.report.toStdString();
    // MuPDF draws the file too, since a file whose structure qpdf accepts may still fail to draw.
    // Its exit code is what counts; the images are not looked at.
    QProcess mutool;
    mutool.start(QStringLiteral("mutool"),
        { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-o"),
            dir.filePath(QStringLiteral("m%d.png")), out });
    ASSERT_TRUE(mutool.waitForFinished(60000));
    EXPECT_EQ(mutool.exitCode(), 0) << mutool.readAllStandardError().toStdString();

    // At 300 dpi (poppler), every pixel of the block of cards is card.
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
            out, dir.filePath(QStringLiteral("sheet")) });
    ASSERT_TRUE(pdftoppm.waitForFinished(60000));
    const QImage sheet(dir.filePath(QStringLiteral("sheet.png")));
    ASSERT_FALSE(sheet.isNull());
    // A point is 1/72 inch, so at 300 dpi one point is about 4.17 pixels.
    const double k = 300.0 / 72.0;
    const QSizeF media = side.boundsForBox(0).size();
    // Sheet coordinates run upwards, so the block's larger y, bottom() of the rectangle, becomes
    // its upper edge in the image. The rectangle is rounded outwards and then drawn in by 3
    // pixels, which leaves out the softened outer edge but keeps the seams between the cards.
    const QRect inside = QRectF(
        block.left() * k, (media.height() - block.bottom()) * k, block.width() * k, block.height() * k)
                             .toAlignedRect()
                             .adjusted(3, 3, -3, -3);
    // Pixels outside the image have no colour to read, so the area is checked before the loops.
    ASSERT_TRUE(sheet.rect().contains(inside));
    int light = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = sheet.pixelColor(x, y);
            // The card's colour is about (51, 77, 179) and passes neither limit. White passes
            // both, and so does a half-and-half mix of the two, about (153, 166, 217), so a thin
            // softened gap is counted as well as a clear one.
            light += c.red() > 120 || c.green() > 140;
        }
    EXPECT_EQ(light, 0) << "pixels between the cards that are not card";
}

// A layout that failed is not exported: Export waits with the reason, and
// a write asked for all the same writes nothing and says so.
TEST_F(TemplateEditor, AFailedLayoutIsNeverExported)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    QTest::mouseClick(control<QPushButton>(editor, "stepRepeatAddRowButton"), Qt::LeftButton);
    ASSERT_EQ(editor->rulesTable().rowCount(), 1);
    // Each of the 4 pages 10000 times, one to a sheet side: more sides than a layout makes.
    enter(ruleField(editor, 2), QStringLiteral("10000"));
    // The amount itself is accepted and kept in the rule. What fails is the layout, which would
    // need 4 x 10000 = 40000 sheet sides.
    ASSERT_EQ(editor->rulesTable().ruleAt(0)->distributionAmount(), 10000u);
    ASSERT_FALSE(editor->imposedPDF().layoutStatus().ok());
    auto* exportButton = control<QPushButton>(editor, "exportButton");
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_EQ(exportButton->toolTip(), editor->imposedPDF().layoutStatus().error);
    EXPECT_TRUE(
        control<QLabel>(editor, "statusLabel")->text().contains(editor->imposedPDF().layoutStatus().error));

    // Starts as true, so that the false expected below has to come from the signal.
    bool ended = false, ok = true;
    QObject::connect(editor, &VRL_AdvancedImpositionsController::writeEnded, editor, [&](bool success) {
        ended = true;
        ok = success;
    });
    const QString out = dir.filePath(QStringLiteral("failed.pdf"));
    // Called directly, as the disabled button would not start a write. The refusal still has to
    // send writeEnded, or a caller would wait for ever.
    editor->writeTo(out);
    ASSERT_TRUE(plat::EventPump::until([&] { return ended; }, 30000));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_NE(editor->statusText(), QStringLiteral("Finished Saving Document"));
    plat::EventPump::endEvent();
    // Closes whatever alert the refusal may have raised, so that it does not stand in the way of
    // the clicks below. The editor is a dialog too and is left out, as ending it would end the
    // sheet under test.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* alert = qobject_cast<QDialog*>(w); alert && alert != editor && alert->isVisible())
            alert->done(0);

    // Within the limit again, the sheets are exported.
    enter(ruleField(editor, 2), QStringLiteral("2"));
    EXPECT_TRUE(editor->imposedPDF().layoutStatus().ok());
    EXPECT_TRUE(exportButton->isEnabled());
    const QString good = exportFromTheSheet(editor);
    const auto written = plat::PDFDocument::fromFile(good);
    ASSERT_TRUE(written);
    // The 4 pages twice each, one to a sheet side, make 8.
    EXPECT_EQ(written->pageCount(), 8);
}

// Margins that leave no room, and negative ones, are refused where they are
// typed, with the reason; the field shows what the template keeps.
TEST_F(TemplateEditor, MarginsThatLeaveNoRoomAreRefusedWhereTyped)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    const auto t = editor->selectedTemplate();
    // The cases below are worked out for this width of 500, so the sample's size is checked first.
    ASSERT_EQ(t->sheetSize(), QSizeF(500, 800));
    auto* left = control<TQMetricsTextField>(editor, "leftMarginFrontTextField");
    auto* right = control<TQMetricsTextField>(editor, "rightMarginFrontTextField");
    enter(left, QStringLiteral("200"));
    EXPECT_EQ(t->sheetMarginOddPagesLeft(), 200);
    struct Case
    {
        TQMetricsTextField* field;
        const char* typed;
    };
    // With 200 on the left of a 500 wide sheet, 300 on the right leaves a width of exactly 0,
    // which is refused like a negative one. The other two cases are a negative length and one
    // beyond what the field takes.
    for (const Case& c : { Case { right, "300" }, Case { right, "-5" }, Case { left, "99999999" } }) {
        SCOPED_TRACE(c.typed);
        enter(c.field, QString::fromLatin1(c.typed));
        EXPECT_FALSE(editor->statusText().isEmpty());
        // A length past what any length field takes is refused with this
        // field's range, also when Return follows the typing at once.
        if (c.typed == std::string_view("99999999"))
            EXPECT_TRUE(editor->statusText().startsWith("Enter a length from"))
                << editor->statusText().toStdString();
        // The four margins are packed into a QRectF, with the left one as x and the right one as
        // width, so this is the left margin alone.
        EXPECT_EQ(t->sheetMarginsOddPages(), QRectF(200, 0, 0, 0));
        // A refused entry does not stay on show: the field goes back to 200 or 0, the value that
        // the template kept.
        EXPECT_EQ(c.field->value().toDouble(), c.field == left ? 200 : 0);
        EXPECT_TRUE(editor->imposedPDF().layoutStatus().ok());
    }
    // A sheet narrower than the margins is refused too, typed or chosen.
    enter(control<TQMetricsTextField>(editor, "sheetWidthTextField"), QStringLiteral("150"));
    // A sheet 150 wide is narrower than the left margin of 200, so the old width stays in the
    // template.
    EXPECT_EQ(t->sheetSize(), QSizeF(500, 800));
    EXPECT_TRUE(editor->statusText().contains(QStringLiteral("no room")))
        << editor->statusText().toStdString();
    // A value that leaves room clears the message.
    enter(right, QStringLiteral("100"));
    // 200 and 100 leave 200 of the 500, so the entry is applied, and the message of the refusal
    // before it has to go.
    EXPECT_EQ(t->sheetMarginsOddPages(), QRectF(200, 0, 100, 0));
    EXPECT_TRUE(editor->statusText().isEmpty()) << editor->statusText().toStdString();
}

// Escape in a field ends only its editing, and closes nothing while an
// export runs; the export is stopped with its Cancel, which leaves no file
// and says so.
TEST_F(TemplateEditor, EscapeEndsOnlyTheFieldAndCancelStopsTheExport)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    const auto t = editor->selectedTemplate();
    // Pending events are handled first, because a sheet told to close may go at the next turn of
    // the event loop and would still look open until then.
    auto stillOpen = [&] {
        plat::EventPump::endEvent();
        return VRL_ImpositionEditors::editor(window.window->window()) == editor && editor->isVisible();
    };
    auto* top = control<TQMetricsTextField>(editor, "topMarginFrontTextField");
    type(top, QStringLiteral("12"));
    // Pressed straight after the typing, before the field's pause is over, so Escape itself has to
    // apply the 12 and must not drop it.
    QTest::keyClick(top, Qt::Key_Escape);
    EXPECT_TRUE(stillOpen());
    EXPECT_EQ(t->sheetMarginOddPagesTop(), 12) << "what was typed is kept";

    // The page-number field of a slot in the preview.
    VRL_ImpositionPreview* preview = editor->previewCanvas();
    QWidget* page = control<QWidget>(preview, "impositionPreviewPage");
    ASSERT_FALSE(preview->sideRects().isEmpty());
    // The sample puts one page on a side, so the centre of the side lies in its slot and no
    // conversion of coordinates is needed.
    QTest::mouseDClick(page, Qt::LeftButton, {}, preview->sideRects().first().center().toPoint());
    ASSERT_TRUE(preview->pageSequenceField());
    QTest::keyClick(preview->pageSequenceField(), Qt::Key_Escape);
    EXPECT_FALSE(preview->pageSequenceField());
    EXPECT_TRUE(stillOpen());

    // Many sheets, so that the write is still running when Cancel is clicked.
    QTest::mouseClick(control<QPushButton>(editor, "stepRepeatAddRowButton"), Qt::LeftButton);
    // 4 pages 1500 times each make 6000 sheet sides: enough to keep the write busy, yet within
    // what a layout makes, as the next check confirms.
    enter(ruleField(editor, 2), QStringLiteral("1500"));
    ASSERT_TRUE(editor->imposedPDF().layoutStatus().ok());
    bool ended = false;
    QObject::connect(editor, &VRL_AdvancedImpositionsController::writeEnded, editor, [&] { ended = true; });
    const QString out = dir.filePath(QStringLiteral("cancelled.pdf"));
    editor->writeTo(out);
    // True as soon as writeTo() returns, so nothing can slip in between the start of the write and
    // the locking of the sheet.
    ASSERT_TRUE(editor->isWriting());
    auto* cancel = control<QPushButton>(editor, "cancelExportButton");
    EXPECT_TRUE(cancel->isVisible());
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(stillOpen());
    // Ctrl+W asks whether to stop the export; kept, it runs on.
    QTest::keyClick(editor, Qt::Key_W, Qt::ControlModifier);
    QMessageBox* question = nullptr;
    // Searches all widgets instead of top-level ones, so the question is found wherever it hangs
    // in the widget tree.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            question = box;
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->text().contains(QStringLiteral("still running"))) << question->text().toStdString();
    for (QAbstractButton* b : question->buttons())
        if (b->text() == QStringLiteral("Continue"))
            b->click();
    EXPECT_TRUE(stillOpen());
    // On a fast machine the write may have come to its own end by now, so that counts too;
    // stopping it is what Escape and Ctrl+W must not do.
    EXPECT_TRUE(editor->isWriting() || ended) << "Escape and Ctrl+W leave the write alone";
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(plat::EventPump::until([&] { return ended; }, 30000));
    EXPECT_FALSE(QFile::exists(out));
    // The pattern also catches a partial file that carries the target's name with something added
    // to it.
    EXPECT_TRUE(QDir(dir.path()).entryList({ QStringLiteral("cancelled*") }).isEmpty()) << "no part left";
    EXPECT_TRUE(editor->statusText().contains(QStringLiteral("cancelled")))
        << editor->statusText().toStdString();
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_TRUE(control<QPushButton>(editor, "doneButton")->isEnabled());
    EXPECT_TRUE(stillOpen());
    // Another template: what was said of the export goes.
    QTest::mouseClick(control<QPushButton>(editor, "addTemplateButton"), Qt::LeftButton);
    EXPECT_NE(editor->selectedTemplate(), t);
    EXPECT_TRUE(editor->statusText().isEmpty()) << editor->statusText().toStdString();
    // With no field being edited and no write running, Escape ends the sheet as Done does.
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(
        plat::EventPump::until([&] { return !VRL_ImpositionEditors::editor(window.window->window()); }));
}

// The export's Cancel, clicked when the first sheet, the middle one or the
// last but one is written: either no file at all and the sheet says the
// export was cancelled, or (the write already done) the whole file and the
// sheet says it finished; the document is left alone either way.
TEST_F(TemplateEditor, ExportCancelledEarlyMidwayOrLateLeavesNoPartOfTheFile)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    QTest::mouseClick(control<QPushButton>(editor, "stepRepeatAddRowButton"), Qt::LeftButton);
    enter(ruleField(editor, 2), QStringLiteral("300"));
    ASSERT_TRUE(editor->imposedPDF().layoutStatus().ok());
    // With 4 pages 300 times each this is 1200. It is read from the layout, so the places to
    // cancel at follow it if the numbers change.
    const int sides = int(editor->imposedPDF().pageCount());
    ASSERT_GT(sides, 4);
    auto* bar = control<QProgressBar>(editor, "progressIndicator");
    auto* cancel = control<QPushButton>(editor, "cancelExportButton");
    ASSERT_TRUE(bar && cancel);
    const bool editedBefore = window.doc->isDocumentEdited();
    // For 1200 sides these are 1, 600 and 1199. The passes run upwards because the first one looks
    // for "cut1*", which would also match a "cut1199.pdf" written before it.
    for (const int at : { 1, (sides + 1) / 2, sides - 1 }) {
        SCOPED_TRACE(at);
        bool ended = false;
        // The context of both connections. It goes at the end of the pass and takes them with it;
        // otherwise the next write would call lambdas whose variables no longer exist.
        QObject watching;
        QObject::connect(
            editor, &VRL_AdvancedImpositionsController::writeEnded, &watching, [&] { ended = true; });
        // The click comes from inside the progress signal, at the moment the bar gets there.
        // Progress may jump over a number, hence >=, and the test for visibility stops further
        // clicks once the button is hidden.
        QObject::connect(bar, &QProgressBar::valueChanged, &watching, [&](int value) {
            if (value >= at && cancel->isVisible())
                cancel->click();
        });
        const QString name = QStringLiteral("cut%1").arg(at);
        const QString out = dir.filePath(name + QStringLiteral(".pdf"));
        editor->writeTo(out);
        ASSERT_TRUE(plat::EventPump::until([&] { return ended; }, 60000));
        const QString status = editor->statusText();
        // Either outcome can pass at the later places, so the one that came about is printed for
        // the log.
        std::cout << "  cancel at " << at << " of " << sides << ": " << status.toStdString() << std::endl;
        if (at == 1)
            EXPECT_FALSE(QFile::exists(out)) << "cancelled at the first sheet of many, and written";
        // The file and the message have to agree: a file under its final name is complete and
        // reported as finished, and no file is reported as cancelled.
        if (QFile::exists(out)) {
            const auto written = plat::PDFDocument::fromFile(out);
            ASSERT_TRUE(written);
            EXPECT_EQ(written->pageCount(), sides) << "a file only when whole";
            EXPECT_TRUE(status.contains(QStringLiteral("Finished"))) << status.toStdString();
        } else {
            EXPECT_TRUE(status.contains(QStringLiteral("cancelled"))) << status.toStdString();
        }
        // Hidden files are listed too, as a temporary file beside the target may be a hidden one.
        // One entry is right when the whole file was written, none when the export was cancelled.
        EXPECT_EQ(QDir(dir.path()).entryList({ name + QLatin1Char('*') }, QDir::Files | QDir::Hidden).size(),
            QFile::exists(out) ? 1 : 0)
            << "no part left beside it";
        EXPECT_EQ(window.doc->isDocumentEdited(), editedBefore);
        EXPECT_FALSE(cancel->isVisible());
    }
}

// The wheel over the form scrolls it; a pop-up under the pointer changes by
// the wheel only once it has the keyboard focus.
TEST_F(TemplateEditor, TheWheelScrollsPastPopUps)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    auto* alignment = control<QComboBox>(editor, "slotAlignmentPopupButton");
    QScrollArea* pane = nullptr;
    for (QWidget* w = alignment->parentWidget(); w && !pane; w = w->parentWidget())
        pane = qobject_cast<QScrollArea*>(w);
    ASSERT_TRUE(pane);
    pane->verticalScrollBar()->setValue(0);
    // Takes the focus away from the form's controls, so the pop-up starts without it.
    editor->setFocus();
    const int before = alignment->currentIndex();
    const qint64 setting = editor->selectedTemplate()->alignmentWithinSlot();
    // Sends one notch of the wheel downwards, -120 in Qt's units, straight to the given widget at
    // its centre, so neither the mouse pointer nor the scroll position of the form matters.
    auto wheel = [&](QWidget* w) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &event);
    };
    wheel(alignment);
    EXPECT_EQ(alignment->currentIndex(), before);
    EXPECT_EQ(editor->selectedTemplate()->alignmentWithinSlot(), setting);
    EXPECT_FALSE(alignment->hasFocus());
    // A Qt combo box by default also takes the focus from the wheel. With StrongFocus it takes it
    // by Tab or click, so a first notch cannot open the way for a second one to change the value.
    EXPECT_EQ(alignment->focusPolicy(), Qt::StrongFocus) << "the wheel gives it no focus";
    auto* rows = control<QTableWidget>(editor, "stepRepeatSubviewTableView");
    QTest::mouseClick(control<QPushButton>(editor, "stepRepeatAddRowButton"), Qt::LeftButton);
    plat::EventPump::endEvent();
    auto* ruleType = qobject_cast<QComboBox*>(rows->cellWidget(0, 0));
    ASSERT_TRUE(ruleType);
    wheel(ruleType);
    // A new rule has type 1, so any other value would mean that the wheel got through.
    EXPECT_EQ(editor->rulesTable().ruleAt(0)->ruleType(), 1) << "the rules' pop-ups too";
    // Focus takes effect in the active window, so the editor is activated before the pop-up is
    // focused. The same notch as before must now change the choice.
    QApplication::setActiveWindow(editor);
    alignment->setFocus();
    wheel(alignment);
    EXPECT_NE(alignment->currentIndex(), before);
}

// Template edits are the templates file's: the document stays unchanged,
// and the editor's own undo takes rules and settings back, by its keys and
// by the Edit menu.
TEST_F(TemplateEditor, TheEditorUndoesItsOwnChanges)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    const auto t = editor->selectedTemplate();
    EXPECT_FALSE(window.doc->isDocumentEdited());
    QTest::mouseClick(control<QPushButton>(editor, "stepRepeatAddRowButton"), Qt::LeftButton);
    ASSERT_EQ(editor->rulesTable().rowCount(), 1);
    // Ends the event, so that the rule and the check box below become two undo steps and not one.
    plat::EventPump::endEvent();
    auto* frames = control<QCheckBox>(editor, "frameSlotsCheckBox");
    ASSERT_FALSE(t->framesSlots());
    // Clicked near the left edge, where the box itself is, as the check box may be wider than its
    // label.
    QTest::mouseClick(frames, Qt::LeftButton, {}, QPoint(8, frames->height() / 2));
    ASSERT_TRUE(t->framesSlots());
    plat::EventPump::endEvent();
    EXPECT_FALSE(window.doc->isDocumentEdited());
    EXPECT_FALSE(window.doc->undoManager()->canUndo());

    // Edit > Undo of the sheet's menu bar names the step and takes it back.
    auto* bar = control<QMenuBar>(editor, "impositionEditorMenuBar");
    ASSERT_TRUE(bar);
    QMenu* edit = plat::MenuBuilder::findMenu(bar, { QStringLiteral("Edit") });
    ASSERT_TRUE(edit);
    ASSERT_GE(edit->actions().size(), 2);
    QAction* undo = edit->actions().at(0);
    emit edit->aboutToShow();
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Template Change"));
    EXPECT_EQ(undo->shortcut(), QKeySequence(QKeySequence::Undo));
    ASSERT_TRUE(undo->isEnabled());
    QApplication::setActiveWindow(editor);
    // The focus rests on a check box for the keys below, so that no text field with an undo of its
    // own gets them.
    frames->setFocus();
    undo->trigger();
    EXPECT_FALSE(t->framesSlots());
    // The control has to follow the template back; a box still ticked would contradict the setting
    // that it stands for.
    EXPECT_FALSE(frames->isChecked());
    // Ctrl+Z takes back the rule, Ctrl+Shift+Z brings it again.
    QTest::keyClick(frames, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->rulesTable().rowCount(), 0);
    EXPECT_FALSE(t->stepAndRepeat());
    QTest::keyClick(frames, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->rulesTable().rowCount(), 1);
    // Redo runs in the order in which the changes were made: the rule came first, the frames come
    // second.
    QTest::keyClick(frames, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(t->framesSlots());
    EXPECT_TRUE(frames->isChecked());
    // A typed value is one step too.
    enter(control<TQMetricsTextField>(editor, "sheetWidthTextField"), QStringLiteral("450"));
    ASSERT_EQ(t->sheetSize(), QSizeF(450, 800));
    plat::EventPump::endEvent();
    // The focus leaves the width field, so that Ctrl+Z goes to the editor's undo and not to the
    // text in the field.
    frames->setFocus();
    QTest::keyClick(frames, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(t->sheetSize(), QSizeF(500, 800));
    // The field is filled in again from the template; otherwise it would go on showing the 450
    // that was taken back.
    EXPECT_EQ(control<TQMetricsTextField>(editor, "sheetWidthTextField")->value().toDouble(), 500);
    EXPECT_FALSE(window.doc->isDocumentEdited());
}

// The rules table: a refused entry is told until the user's next change,
// and its cell shows what the rule keeps.
TEST_F(TemplateEditor, RefusedRuleEntriesAreToldAndShowWhatTheRuleKeeps)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    QTest::mouseClick(control<QPushButton>(editor, "stepRepeatAddRowButton"), Qt::LeftButton);
    const auto rule = editor->rulesTable().ruleAt(0);
    ASSERT_TRUE(rule);
    // Page ranges need the rule type of ranges.
    auto* rows = control<QTableWidget>(editor, "stepRepeatSubviewTableView");
    auto* ruleType = qobject_cast<QComboBox*>(rows->cellWidget(0, 0));
    ASSERT_TRUE(ruleType);
    ruleType->setFocus();
    // A new rule has type 1, so one step up in the pop-up chooses type 0, which keeps ranges such
    // as 2-3 whole.
    QTest::keyClick(ruleType, Qt::Key_Up);
    ASSERT_EQ(editor->rulesTable().ruleAt(0)->ruleType(), 0);
    enter(ruleField(editor, 1), QStringLiteral("2-3"));
    const auto ranges = editor->rulesTable().ruleAt(0)->pageRanges();
    ASSERT_EQ(ranges.size(), 1);
    // Taken from the cell after the accepted entry, so the refused one can be held against the
    // table's own way of writing the range.
    const QString shown = ruleField(editor, 1)->text();

    enter(ruleField(editor, 1), QStringLiteral("7-3"));
    // The condition never holds, so this just lets 300 ms of events pass. A delayed refresh of the
    // form that wiped the message would do so in that time.
    plat::EventPump::until([] { return false; }, 300);
    EXPECT_TRUE(editor->statusText().contains(QStringLiteral("7-3"))) << editor->statusText().toStdString();
    EXPECT_EQ(editor->rulesTable().ruleAt(0)->pageRanges(), ranges);
    EXPECT_EQ(ruleField(editor, 1)->text(), shown);

    const quint64 amount = editor->rulesTable().ruleAt(0)->distributionAmount();
    // Too large an amount is refused as a whole and not cut down to a limit, so the rule keeps the
    // amount read just before.
    enter(ruleField(editor, 2), QStringLiteral("99999999"));
    plat::EventPump::until([] { return false; }, 300);
    EXPECT_TRUE(editor->statusText().contains(QStringLiteral("whole number")))
        << editor->statusText().toStdString();
    EXPECT_EQ(editor->rulesTable().ruleAt(0)->distributionAmount(), amount);
    EXPECT_EQ(ruleField(editor, 2)->text(), QString::number(amount));

    // The user's next change ends the message.
    enter(ruleField(editor, 2), QStringLiteral("3"));
    EXPECT_EQ(editor->rulesTable().ruleAt(0)->distributionAmount(), 3u);
    EXPECT_TRUE(editor->statusText().isEmpty()) << editor->statusText().toStdString();
}

// What the form offers is kept: cut stack and slug line come back at the
// next opening. The commands of step and repeat have their boxes, and the
// form speaks the user's words (percentages in per cent).
TEST_F(TemplateEditor, CutStackAndSlugLineAreKeptAndTheFormIsLabelled)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    // The reopened editor builds its templates from the file, so the old pointer says nothing
    // about them; the ID shows that the same template is selected again.
    const QString id = editor->selectedTemplate()->uniqueID();
    auto* cutStack = control<QComboBox>(editor, "cutStackOptionsPopupButton");
    cutStack->setFocus();
    // End goes to the last entry, index 2, which is also the cut stack type stored.
    QTest::keyClick(cutStack, Qt::Key_End);
    ASSERT_EQ(editor->selectedTemplate()->cutStackType(), 2);
    auto* slug = control<QCheckBox>(editor, "drawSlugLineCheckBox");
    slug->setChecked(true);
    // An offset may be negative, unlike a margin, so it has to pass the field as well as the file.
    enter(control<TQMetricsTextField>(editor, "slugLineHorizontalOffsetTextField"), QStringLiteral("-20"));
    ASSERT_EQ(editor->selectedTemplate()->slugLineHorizontalOffset(), -20);
    struct Box
    {
        const char* name;
        // A pointer to the getter, so that one loop can check three different settings.
        bool (VRL_ImpositionTemplate::*flag)() const;
    };
    for (const Box& b : { Box { "centerContentWithinSheetMarginsCheckBox",
                              &VRL_ImpositionTemplate::centersContentsWithinSheetMargins },
             Box { "startNewSheetAfterEachRuleCheckBox", &VRL_ImpositionTemplate::sheetBreakForEachRule },
             Box { "singleCommonBackAtEndCheckBox", &VRL_ImpositionTemplate::singleCommonBackAtEnd } }) {
        SCOPED_TRACE(b.name);
        auto* box = control<QCheckBox>(editor, b.name);
        ASSERT_TRUE(box);
        // A shared_ptr has no ->* operator, so the getter is called through the plain pointer.
        const bool was = (editor->selectedTemplate().get()->*b.flag)();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        EXPECT_NE((editor->selectedTemplate().get()->*b.flag)(), was);
    }
    // Labels are words, not names of the code.
    EXPECT_EQ(control<QCheckBox>(editor, "userCommonBackCheckBox")->text(), QStringLiteral("Common Back"));
    EXPECT_EQ(control<QCheckBox>(editor, "special2x2UpCheckBox")->text(),
        QStringLiteral("Special 2 × 2-Up Layout"));
    auto* scale = control<QLineEdit>(editor, "fitPageToSlotHorizontalPercentageTextField");
    EXPECT_EQ(scale->text(), QStringLiteral("100"));
    // The field speaks in per cent and the template in factors, so 50 has to arrive as 0.5.
    enter(scale, QStringLiteral("50"));
    EXPECT_EQ(editor->selectedTemplate()->contentScaling().x(), 0.5);

    QTest::mouseClick(control<QPushButton>(editor, "doneButton"), Qt::LeftButton);
    ASSERT_TRUE(
        plat::EventPump::until([&] { return !VRL_ImpositionEditors::editor(window.window->window()); }));
    // The first sheet has ended, so the pointer is given the new one; what it shows from here on
    // was written by Done and read from the file.
    editor = openFromMenu();
    ASSERT_TRUE(editor);
    const auto again = editor->selectedTemplate();
    ASSERT_EQ(again->uniqueID(), id);
    EXPECT_EQ(again->cutStackType(), 2);
    EXPECT_TRUE(again->drawSlugLine());
    EXPECT_EQ(again->slugLineHorizontalOffset(), -20);
    EXPECT_EQ(control<QComboBox>(editor, "cutStackOptionsPopupButton")->currentIndex(), 2);
    EXPECT_TRUE(control<QCheckBox>(editor, "drawSlugLineCheckBox")->isChecked());
}

// A template this version refuses stays in the templates file through the
// editor's Done.
TEST_F(TemplateEditor, ARefusedTemplateIsNotDeletedFromTheFile)
{
    const QString file = QDir(templatesFolder()).filePath(ImpositionTemplatesFile::fileName());
    plat::PlistReadResult read = plat::Plist::readFile(file);
    ASSERT_TRUE(read.ok());
    // A copy of the sample with its own name and ID, so the number of rows is what makes the
    // difference between them.
    plat::PlistValue huge = read.value[QStringLiteral("impositionTemplates")].array().front();
    huge.dict().insert(QStringLiteral("name"), plat::PlistValue(QStringLiteral("Huge")));
    huge.dict().insert(QStringLiteral("uniqueID"), plat::PlistValue(QStringLiteral("HUGE")));
    // 200 rows are more than the editor takes, as the list of one template below shows.
    huge.dict().insert(QStringLiteral("rows"), plat::PlistValue(qint64(200)));
    plat::PlistArray templates = read.value[QStringLiteral("impositionTemplates")].array();
    templates.push_back(huge);
    // The array was taken out as a copy, so it has to be put back before the file is written.
    read.value.dict().insert(QStringLiteral("impositionTemplates"), plat::PlistValue(templates));
    ASSERT_TRUE(plat::Plist::writeFile(file, read.value));

    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->impositionTemplates().size(), 1);
    EXPECT_TRUE(editor->statusText().contains(QStringLiteral("Huge"))) << editor->statusText().toStdString();
    // Changes the list, so that Done has something new to write and cannot pass by leaving the old
    // file alone.
    editor->addImpositionLayout();
    QTest::mouseClick(control<QPushButton>(editor, "doneButton"), Qt::LeftButton);
    ASSERT_TRUE(
        plat::EventPump::until([&] { return !VRL_ImpositionEditors::editor(window.window->window()); }));
    const plat::PlistReadResult after = plat::Plist::readFile(file);
    ASSERT_TRUE(after.ok());
    const plat::PlistArray& kept = after.value[QStringLiteral("impositionTemplates")].array();
    // The sample, the added template and the refused one. The last is compared as a whole, so none
    // of its entries may be dropped or changed on the way.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.back(), huge);
}

// Whatever the editor's height, its preview settles: a sheet that just fits
// must not bring its scroll bar and take it away again for ever.
TEST_F(TemplateEditor, ThePreviewSettlesAtEveryHeight)
{
    const QSizeF card(240.9448818897638, 155.90551181102364);
    openSolidPages(1, card);
    startFromTheShippedTemplates();
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    chooseTemplate(editor, QStringLiteral("Business Cards"));
    // The widget inside the scroll area. A scroll bar that comes or goes alters the room left for
    // it, and that can change the scale of the sheet and bring the bar back.
    QWidget* page = editor->previewCanvas()->widget();
    ASSERT_TRUE(page);
    // Counts the resize events of the watched widget and lets them through by returning false, so
    // watching does not alter the behaviour.
    struct Counter : QObject
    {
        int resizes = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            resizes += e->type() == QEvent::Resize;
            return false;
        }
    } counter;
    page->installEventFilter(&counter);
    const int width = editor->width();
    // Such a loop arises where the sheet barely fits, which may be a range of a few pixels, so the
    // height grows in steps of 2 over 400 pixels.
    for (int h = editor->minimumSizeHint().height(); h < editor->minimumSizeHint().height() + 400; h += 2) {
        editor->resize(width, h);
        QTest::qWait(1);
        // Reset after a first short wait, so that the resizing caused by the new height itself is
        // left out of the count.
        counter.resizes = 0;
        QTest::qWait(15);
        // One late resize is allowed; a preview that goes back and forth would collect more within
        // 15 ms. The assertion stops at the first such height and names it.
        ASSERT_LE(counter.resizes, 1) << "the preview keeps resizing at a height of " << h;
    }
    page->removeEventFilter(&counter);
}
