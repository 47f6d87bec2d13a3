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
#include "app/services/AppServices.h"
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
#include "tests/support/CanvasWindow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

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

    static void type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    plat::TempXdg xdg;
    VRL_AppDelegate delegate;
    QTemporaryDir dir;
    varnel::test::CanvasWindow window;
};

} // namespace

TEST_F(TemplateEditor, TwoLengthsTypedWithinTheDelayAreBothKept)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->impositionTemplates().size(), 1) << "the sample template";
    const auto t = editor->selectedTemplate();
    ASSERT_TRUE(t);
    EXPECT_EQ(editor->imposedPDF().impositionTemplate(), t);

    type(control<QLineEdit>(editor, "leftMarginFrontTextField"), QStringLiteral("12"));
    type(control<QLineEdit>(editor, "topMarginBackTextField"), QStringLiteral("20"));
    // Nothing applied while the user is still typing...
    EXPECT_NE(t->sheetMarginOddPagesLeft(), 12);
    // ...then each field once, after its own pause.
    ASSERT_TRUE(plat::EventPump::until(
        [&] { return t->sheetMarginOddPagesLeft() == 12 && t->sheetMarginEvenPagesTop() == 20; }, 5000));

    // A grid value the template cannot hold is refused with a message.
    const quint16 columns = t->columns();
    type(control<QLineEdit>(editor, "columnsTextField"), QStringLiteral("65537"));
    ASSERT_TRUE(plat::EventPump::until([&] { return !editor->statusText().isEmpty(); }, 5000));
    EXPECT_EQ(t->columns(), columns);

    // Check boxes apply at once.
    control<QCheckBox>(editor, "drawTrimMarksCheckBox")->setChecked(!t->drawsTrimMarks());
    EXPECT_EQ(t->drawsTrimMarks(), control<QCheckBox>(editor, "drawTrimMarksCheckBox")->isChecked());
}

TEST_F(TemplateEditor, ANewUserStartsOnTheShippedTemplates)
{
    const QString shipped = plat::Paths::resource(ImpositionTemplatesFile::fileName());
    ASSERT_FALSE(shipped.isEmpty()) << "no default templates file among the resources";
    const plat::PlistReadResult read = plat::Plist::readFile(shipped);
    ASSERT_TRUE(read.ok());
    QStringList shippedNames;
    for (const plat::PlistValue& t : read.value[QStringLiteral("impositionTemplates")].array())
        shippedNames << t[QStringLiteral("name")].toString();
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
        ASSERT_TRUE(QFile::remove(userFile)); // a fresh data folder
        if (!c.resources.isEmpty())
            qputenv("VARNEL_RESOURCE_DIR", c.resources.toUtf8());
        VRL_AdvancedImpositionsController* editor = openFromMenu();
        qunsetenv("VARNEL_RESOURCE_DIR");
        ASSERT_TRUE(editor);
        QStringList names;
        for (const auto& t : editor->impositionTemplates())
            names << t->name();
        EXPECT_EQ(names, c.names) << names.join(u'\n').toStdString();
        EXPECT_EQ(editor->statusText(), c.message);
        EXPECT_EQ(editor->selectedTemplate(), editor->impositionTemplates().value(0));
        EXPECT_EQ(QFileInfo(userFile).permissions() & 0x0777, QFile::Permissions(0x0644));
        QTest::mouseClick(control<QPushButton>(editor, "doneButton"), Qt::LeftButton);
        ASSERT_TRUE(
            plat::EventPump::until([&] { return !VRL_ImpositionEditors::editor(window.window->window()); }));
    }
}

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
        w.sort();
        return w;
    };
    EXPECT_EQ(words(out), words(dir.filePath(QStringLiteral("Brochure.pdf"))));
    const auto written = plat::PDFDocument::fromFile(out);
    ASSERT_TRUE(written);
    EXPECT_EQ(quint64(written->pageCount()), editor->imposedPDF().pageCount());
    // The preview keeps them while the editing mode is on.
    EXPECT_TRUE(editor->imposedPDF().drawsPageIndex());
    EXPECT_GT(blueInPreview(), 50);
}

// Export and Done keep their own size at the right edge whether or not a
// message stands beside them; without one they spread over the whole row.
TEST_F(TemplateEditor, ExportAndDoneKeepTheirSizeWithoutAMessage)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->statusText().isEmpty());
    for (const char* name : { "exportButton", "doneButton" }) {
        SCOPED_TRACE(name);
        auto* button = control<QPushButton>(editor, name);
        ASSERT_TRUE(button);
        EXPECT_LE(button->width(), button->sizeHint().width() + 8);
    }
    const auto* done = control<QPushButton>(editor, "doneButton");
    EXPECT_GT(done->mapTo(editor, QPoint(done->width(), 0)).x(), editor->width() - 40) << "Done ends the row";
}

// At the editor's size when it opens, the template's form fits its pane:
// no field is cut off at the right and no sideways scroll bar shows.
TEST_F(TemplateEditor, TheFormFitsItsPaneWhenTheEditorOpens)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(plat::EventPump::until([&] { return editor->isVisible(); }));
    plat::EventPump::endEvent();
    QWidget* field = control<QLineEdit>(editor, "leftMarginFrontTextField");
    ASSERT_TRUE(field);
    QScrollArea* pane = nullptr;
    for (QWidget* w = field->parentWidget(); w && !pane; w = w->parentWidget())
        pane = qobject_cast<QScrollArea*>(w);
    ASSERT_TRUE(pane) << "the form scrolls in a pane";
    EXPECT_FALSE(pane->horizontalScrollBar()->isVisible());
    EXPECT_EQ(pane->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(pane->widget()->width(), pane->viewport()->width());
    EXPECT_GE(pane->widget()->width(), pane->widget()->minimumSizeHint().width());
}

TEST_F(TemplateEditor, TheListTheRulesAndTheExport)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    // One template: Remove does nothing.
    editor->removeImpositionLayout();
    EXPECT_EQ(editor->impositionTemplates().size(), 1);
    editor->addImpositionLayout();
    ASSERT_EQ(editor->impositionTemplates().size(), 2);
    const auto added = editor->selectedTemplate();
    EXPECT_EQ(added, editor->impositionTemplates().last());

    // Rules belong to the template shown.
    QTest::mouseClick(control<QPushButton>(editor, "stepRepeatAddRowButton"), Qt::LeftButton);
    EXPECT_EQ(editor->rulesTable().rowCount(), 1);
    EXPECT_TRUE(added->stepAndRepeat());
    editor->templateSelected(0);
    EXPECT_EQ(editor->rulesTable().rowCount(), 0);
    editor->templateSelected(1);
    EXPECT_EQ(editor->rulesTable().rowCount(), 1);
    window.doc->undoManager()->undo();
    EXPECT_EQ(editor->rulesTable().rowCount(), 0);
    EXPECT_FALSE(added->stepAndRepeat());

    EXPECT_EQ(VRL_AdvancedImpositionsController::proposedFileName(
                  QStringLiteral("Brochure"), QStringLiteral("Sample")),
        QStringLiteral("Brochure (Sample).pdf"));
    editor->templateSelected(0);
    bool ended = false;
    QObject::connect(editor, &VRL_AdvancedImpositionsController::writeEnded, editor, [&] { ended = true; });
    const QString out = dir.filePath(QStringLiteral("Brochure (Sample).pdf"));
    editor->writeTo(out);
    ASSERT_TRUE(plat::EventPump::until([&] { return ended; }, 30000));
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(out);
    ASSERT_TRUE(check.ran);
    EXPECT_TRUE(check.passed()) << check.report.toStdString();
    const auto written = plat::PDFDocument::fromFile(out);
    ASSERT_TRUE(written);
    EXPECT_EQ(quint64(written->pageCount()), editor->imposedPDF().pageCount());

    // A write that fails is told and gives Done and Export back.
    ended = false;
    editor->writeTo(dir.filePath(QStringLiteral("missing/x.pdf")));
    ASSERT_TRUE(plat::EventPump::until([&] { return ended; }, 30000));
    EXPECT_FALSE(editor->statusText().isEmpty());
    EXPECT_TRUE(control<QPushButton>(editor, "doneButton")->isEnabled());

    // Done writes the list.
    QTest::mouseClick(control<QPushButton>(editor, "doneButton"), Qt::LeftButton);
    ASSERT_TRUE(
        plat::EventPump::until([&] { return !VRL_ImpositionEditors::editor(window.window->window()); }));
}

TEST_F(TemplateEditor, SlugLinesInAnyScriptAreWrittenAsTheirText)
{
    // A document named in Chinese and Russian: its slug lines carry the name.
    window.close();
    const QString name = QStringLiteral("\u624b\u518c \u0411\u0443\u043a\u043b\u0435\u0442");
    const QString path = dir.filePath(name + QStringLiteral(".pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ "one", "two" }, QSizeF(300, 400))));
    window = varnel::test::openCanvasWindow(path);
    ASSERT_TRUE(window);
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    QCheckBox* slugLine = control<QCheckBox>(editor, "drawSlugLineCheckBox");
    ASSERT_TRUE(slugLine);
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
    EXPECT_TRUE(text->contains(name + QStringLiteral(" - Page 1 of 2"))) << text->toStdString();
}

TEST_F(TemplateEditor, DoubleClickedSlotsTakeTheirPageNumberAndTabMovesOn)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    const auto t = editor->selectedTemplate();
    for (const char* field : { "rowsTextField", "columnsTextField" }) {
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
        QTest::keyClick(preview->pageSequenceField(), m.key);
        ASSERT_TRUE(plat::EventPump::until([&] { return preview->pageSequenceField() != nullptr; }));
        EXPECT_EQ(preview->activeSlotIndex(), m.slot);
    }
    QTest::keyClick(preview->pageSequenceField(), Qt::Key_Return);
    EXPECT_FALSE(preview->pageSequenceField());
    EXPECT_EQ(preview->activeSlotIndex(), -1);
    EXPECT_EQ(t->pageSequenceFrontSide().at(1), 7);

    // A cut stack takes no position beyond the side's slots: the field stays.
    t->setCutStackType(1);
    QTest::mouseDClick(page, Qt::LeftButton, {}, centreOf(0));
    ASSERT_TRUE(preview->pageSequenceField());
    preview->pageSequenceField()->selectAll();
    QTest::keyClicks(preview->pageSequenceField(), QStringLiteral("9"));
    QTest::keyClick(preview->pageSequenceField(), Qt::Key_Return);
    EXPECT_TRUE(preview->pageSequenceField());
    // A click elsewhere ends the editing.
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(preview->pageSequenceField());
}

TEST_F(TemplateEditor, TheSheetSizeMenuTheCreepToolsAndTheColourWells)
{
    VRL_AdvancedImpositionsController* editor = openFromMenu();
    ASSERT_TRUE(editor);
    const auto t = editor->selectedTemplate();

    // Sheet Size ▸ A Series ▸ "A3 Landscape".
    auto* sizes = control<QToolButton>(editor, "defaultSheetSizeChoicesButton");
    ASSERT_TRUE(sizes && sizes->menu());
    QAction* a3 = nullptr;
    for (QAction* series : sizes->menu()->actions())
        if (series->menu())
            for (QAction* item : series->menu()->actions())
                if (item->text() == QLatin1String("A3 Landscape"))
                    a3 = item;
    ASSERT_TRUE(a3);
    a3->trigger();
    EXPECT_EQ(t->sheetSize().toSize(), QSize(1191, 842));
    EXPECT_EQ(editor->imposedPDF().sheetSideAtIndex(0)->boundsForBox(0).size().toSize(), QSize(1191, 842));

    // The thickness calculator: a stack of 100 sheets 10 points thick.
    auto panelOf = [&]<class P>(P*) {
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
    sheets->setValue(1);
    EXPECT_EQ(feedback->text(), QStringLiteral("sheet is"));
    sheets->setValue(100);
    EXPECT_EQ(feedback->text(), QStringLiteral("sheets are"));
    control<TQMetricsTextField>(calculator, "stackOfSheetsForCreepThicknessTextField")->setValue(10.0);
    QTest::mouseClick(control<QPushButton>(calculator, "okButton"), Qt::LeftButton);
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
    side->setCurrentIndex(1);
    emit side->activated(1);
    QWidget* cell = control<QWidget>(creep, "creepCell0");
    ASSERT_TRUE(cell);
    control<QSpinBox>(cell, "horizontalFactor")->setValue(3);
    QTest::mouseClick(control<QPushButton>(creep, "okButton"), Qt::LeftButton);
    ASSERT_TRUE(plat::EventPump::until([&] { return t->slotCreepIndexesBackSide().value(0).x == 3; }));
    EXPECT_EQ(t->slotCreepIndexesFrontSide().value(0).x, 0);
    EXPECT_EQ(t->slotCreepIndexesBackSide().size(), 4);

    // A colour well of the colour bar: the colour picked goes into its square.
    auto* well = control<plat::ColorWell>(editor, "colorBarColorWell3");
    EXPECT_EQ(well->color(), t->colorBarColors().at(3));
    QTest::mouseClick(well, Qt::LeftButton);
    ASSERT_TRUE(well->isActive());
    plat::ColorPanel::shared()->userPickedColor(QColor(10, 20, 30));
    EXPECT_EQ(t->colorBarColors().at(3), QColor(10, 20, 30));
    EXPECT_EQ(t->colorBarColors().size(), 12);
    well->deactivate();
    plat::ColorPanel::shared()->close();
}
