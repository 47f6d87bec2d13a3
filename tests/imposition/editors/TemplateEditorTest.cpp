// The imposition template editor as the user meets it: opened from the Tools
// menu on the sample template, typed lengths that each wait for their own
// pause, a grid value the template cannot hold, the template list, the rules
// table and the export.
#include "imposition/editors/AdvancedImpositionsController.h"
#include "imposition/editors/ImpositionEditors.h"
#include "tests/imposition/editors/EditorWindow.h"

#include "app/AppDelegate.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "foundation/widgets/MetricsTextField.h"
#include "imposition/ImpositionTemplate.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TempXdg.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/MenuBuilder.h"
#include "tests/support/CanvasWindow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

class TemplateEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QStringList texts;
        for (int i = 1; i <= 4; ++i)
            texts << QStringLiteral("Page %1").arg(i);
        const QString path = dir.filePath(QStringLiteral("Brochure.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf(texts, QSizeF(300, 400))));
        window = varnel::test::openCanvasWindow(path);
        ASSERT_TRUE(window);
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
    ASSERT_EQ(editor->impositionTemplates().size(), 1) << "a new user starts on the sample template";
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
