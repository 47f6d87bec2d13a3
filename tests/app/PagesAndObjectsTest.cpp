// Pages and drawing objects worked on in the program's document window, as a
// user works on them: the menu bar, the page list, the canvas.
#include "ProgramWindow.h"

#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "shapes/TextBox.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace {

using varnel::test::ProgramWindow;

// The status bar names the page shown by its label, whatever moved the
// canvas last: turning pages, zooming or fitting the page.
TEST(PagesAndObjects, StatusBarNamesTheShownPageByItsLabel)
{
    VARNEL_REQUIRE_CORPUS();
    const auto entry = varnel::test::corpusEntry(QStringLiteral("page-labels-test.pdf"));
    ASSERT_TRUE(entry);
    ProgramWindow w;
    ASSERT_TRUE(w.open(entry->path));
    QLabel* status = w.window()->statusBarRightSideLabel();
    ASSERT_TRUE(status);
    const auto expected = [&] {
        const auto page = w.canvas()->currentPage();
        const auto* labelled = dynamic_cast<const VRL_PDFPage*>(page.get());
        return labelled ? QStringLiteral("Page: %1").arg(labelled->label()) : QString();
    };
    EXPECT_EQ(status->text().toStdString(), "Page: i");
    const QList<QStringList> steps = {
        { "Navigation", "Next Page" },
        { "View", "Zoom", "Zoom In" },
        { "View", "Zoom", "Zoom Out" },
        { "View", "Zoom", "Fit Width" },
        { "View", "Zoom", "Actual Size" },
    };
    for (const QStringList& step : steps) {
        ASSERT_TRUE(w.choose(step)) << step.join(" > ").toStdString();
        plat::EventPump::endEvent();
        EXPECT_EQ(status->text().toStdString(), expected().toStdString())
            << "after " << step.join(" > ").toStdString();
    }
    EXPECT_EQ(status->text().toStdString(), "Page: ii");
}

// Escape ends the typing in a text box, as clicking elsewhere does: the
// window's Cancel item, whose shortcut Escape is, does not swallow the key.
TEST(PagesAndObjects, EscapeEndsTypingInATextBox)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Blank.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(file, plat::testing::drawPdf([](QPainter&, QPdfWriter&) {})));
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    VRL_PDFView* canvas = w.canvas();
    const auto page = VRL_PDFPage::cast(canvas->document()->pageAtIndex(0));
    canvas->goToPage(page);
    const std::shared_ptr<VRL_TextBox> box = w.typeIntoNewTextBox(*page, QStringLiteral("Hello"));
    ASSERT_TRUE(box);
    ASSERT_EQ(box->plainText(), QStringLiteral("Hello"));
    w.shortcut(QKeySequence(Qt::Key_Escape));
    plat::EventPump::endEvent();
    EXPECT_FALSE(box->isEditing());
    // What is typed now no longer goes into the box.
    if (QWidget* focus = QApplication::focusWidget())
        QTest::keyClicks(focus, QStringLiteral("XY"));
    EXPECT_EQ(box->plainText(), QStringLiteral("Hello"));
}

} // namespace
