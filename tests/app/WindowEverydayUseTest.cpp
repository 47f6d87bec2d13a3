// The document window in everyday use, driven as a user drives it: the page
// list following the canvas, what the window keeps when it closes and shows again
// when the file is opened once more, printing a file that forbids it, the
// export panels' folder, and finding the next and previous hit.
#include "ProgramWindow.h"

#include "commands/SpokenAudioExport.h"
#include "document/PageListCurrentRow.h"
#include "document/PasswordSheet.h"
#include "model/VRL_PDFDocument.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TempXdg.h"
#include "platform/testing/TestFiles.h"
#include "platform/text/SpeechSynthesizer.h"
#include "platform/ui/FilePanel.h"
#include "platform/ui/PrintController.h"
#include "platform/ui/SearchField.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/SplitView.h"
#include "platform/ui/WindowPlacement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

namespace {

using varnel::test::ProgramWindow;

class WindowEverydayUse : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Thirty pages numbered "Page 1" to "Page 30", or an empty path.
    QString thirtyPages() const
    {
        QStringList texts;
        for (int i = 1; i <= 30; ++i)
            texts << QStringLiteral("Page %1").arg(i);
        const QString file = dir.filePath(QStringLiteral("Thirty.pdf"));
        return plat::testing::writeFile(file, plat::testing::makePdf(texts)) ? file : QString();
    }
    QTemporaryDir dir;
};

QList<int> selectedRows(QTableView* list)
{
    QList<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void pickRows(QTableView* list, const QList<int>& rows)
{
    list->selectionModel()->clearSelection();
    for (const int row : rows)
        list->selectionModel()->setCurrentIndex(
            list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    plat::EventPump::endEvent();
}

// The page list follows the pages turned in the canvas: with at most one row
// picked, the page shown becomes the list's selection, in sight, so that what
// the list's commands act on is the page in sight; several rows picked by hand
// stay picked, and the list still marks and shows the page the canvas is on.
TEST_F(WindowEverydayUse, ThePageListFollowsThePagesTurnedInTheCanvas)
{
    const QString file = thirtyPages();
    ASSERT_FALSE(file.isEmpty());
    ProgramWindow w;
    ASSERT_TRUE(w.open(file, { 1000, 500 }));
    VRL_PDFView* canvas = w.canvas();
    QTableView* list = w.window()->pagesListView();
    ASSERT_EQ(list->model()->rowCount(), 30);
    auto* mark = dynamic_cast<VRL_PageListCurrentRowDelegate*>(list->itemDelegate());
    ASSERT_TRUE(mark) << "the list marks the page shown";
    const auto pdf = w.doc()->sourcePDFDocument();
    const auto shownRow = [&] { return int(pdf->indexForPage(canvas->currentPage().get())); };
    const auto inSight = [&](int row) {
        return list->viewport()->rect().intersects(list->visualRect(list->model()->index(row, 0)));
    };
    const auto acted = [&] { return w.doc()->editingHooks().selectedPageRows(); };

    list->selectionModel()->clearSelection();
    canvas->setFocus();
    struct Turn
    {
        int key;
        int row;
    };
    for (const Turn& turn :
        { Turn { Qt::Key_End, 29 }, Turn { Qt::Key_Home, 0 }, Turn { Qt::Key_End, 29 } }) {
        w.shortcut(QKeySequence(turn.key));
        plat::EventPump::endEvent();
        ASSERT_EQ(shownRow(), turn.row);
        EXPECT_EQ(mark->currentRow(), turn.row) << "after key " << turn.key;
        EXPECT_TRUE(mark->marks(list->model()->index(turn.row, 1)));
        EXPECT_TRUE(inSight(turn.row)) << "row " << turn.row << " out of sight";
        EXPECT_EQ(selectedRows(list), QList<int> { turn.row }) << "after key " << turn.key;
        EXPECT_EQ(acted(), QList<qint64> { turn.row });
    }

    // Page Down scrolls a screen at a time through tall pages: the list
    // following never throws the canvas back to the top of a page.
    canvas->setScaleFactor(3.0);
    w.shortcut(QKeySequence(Qt::Key_Home));
    plat::EventPump::endEvent();
    QScrollBar* bar = canvas->verticalScrollBar();
    int last = bar->value();
    for (int step = 0; step < 6; ++step) {
        w.shortcut(QKeySequence(Qt::Key_PageDown));
        plat::EventPump::endEvent();
        EXPECT_GT(bar->value(), last) << "Page Down " << step + 1;
        last = bar->value();
        EXPECT_EQ(selectedRows(list), QList<int>({ shownRow() }));
    }
    EXPECT_GT(shownRow(), 0);
    canvas->setScaleFactor(1.0);

    // Rows picked by hand stay the selection wherever the canvas goes.
    pickRows(list, { 2, 4 });
    canvas->setFocus();
    w.shortcut(QKeySequence(Qt::Key_End));
    plat::EventPump::endEvent();
    ASSERT_EQ(shownRow(), 29);
    EXPECT_EQ(mark->currentRow(), 29);
    EXPECT_TRUE(inSight(29));
    EXPECT_EQ(selectedRows(list), QList<int>({ 2, 4 }));
    EXPECT_EQ(acted(), QList<qint64>({ 2, 4 }));
}

// Windows open within the screen: a document window whose frame was kept
// on a larger screen (or beyond the edge of this one) comes back inside the
// available area, title bar first; a window of the right size stays as it
// was left.
TEST_F(WindowEverydayUse, AWindowLeftOnALargerScreenOpensWithinThisOne)
{
    plat::TempXdg xdg;
    ASSERT_TRUE(xdg.isValid());
    const QString file = thirtyPages();
    ASSERT_FALSE(file.isEmpty());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char* what;
        QRect left; // the frame the window had when it closed
        bool kept;
    };
    const Case cases[] = {
        { "larger than the screen, off its bottom right",
            QRect(available.right() - 200, available.bottom() - 100, available.width() + 800,
                available.height() + 500),
            false },
        { "past the right edge", QRect(available.right() - 300, 100, 900, 700), false },
        { "inside", QRect(available.x() + 60, available.y() + 70, 900, 700), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            ProgramWindow w;
            ASSERT_TRUE(w.open(file));
            w.widget()->setGeometry(c.left);
            plat::EventPump::until([&] { return w.widget()->geometry().size() == c.left.size(); }, 1000);
        }
        plat::EventPump::endEvent();
        ProgramWindow w;
        ASSERT_TRUE(w.open(file, {}));
        ASSERT_TRUE(plat::WindowPlacement::isInstalled());
        QWidget* window = w.widget();
        plat::EventPump::endEvent();
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(available.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        if (c.kept)
            EXPECT_EQ(window->geometry(), c.left);
        else
            EXPECT_NE(window->geometry(), c.left);
    }
}

// The outline editor under the outline list stays as the user left it:
// closed when the window closed with it closed, open when it was open.
TEST_F(WindowEverydayUse, TheOutlineEditorComesBackAsItWasLeft)
{
    plat::TempXdg xdg;
    ASSERT_TRUE(xdg.isValid());
    const QString file = thirtyPages();
    ASSERT_FALSE(file.isEmpty());
    for (const bool open : { false, true, false }) {
        SCOPED_TRACE(open ? "left open" : "left closed");
        {
            ProgramWindow w;
            ASSERT_TRUE(w.open(file));
            DocumentWindowController* wc = w.window();
            if (wc->isShowingBookmarksEditor() != open)
                wc->toggleBookmarksEditorState();
            plat::EventPump::endEvent();
            ASSERT_EQ(wc->isShowingBookmarksEditor(), open);
        }
        plat::EventPump::endEvent();
        ProgramWindow w;
        ASSERT_TRUE(w.open(file));
        DocumentWindowController* wc = w.window();
        EXPECT_TRUE(plat::EventPump::until([&] { return wc->isShowingBookmarksEditor() == open; }, 1000))
            << "outline panes " << wc->bookmarksSplitView()->sizes().value(0) << " "
            << wc->bookmarksSplitView()->sizes().value(1);
    }
}

VRL_EnterPasswordSheet* visiblePasswordSheet()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* sheet = qobject_cast<VRL_EnterPasswordSheet*>(w); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

// A file that opens without a password but forbids printing: File > Print…
// and its shortcut ask for the password that allows it, rather than being
// dead in the menu.
TEST_F(WindowEverydayUse, PrintingAFileThatForbidsItAsksForThePassword)
{
    const QString plain = thirtyPages();
    ASSERT_FALSE(plain.isEmpty());
    const QString file = dir.filePath(QStringLiteral("No printing.pdf"));
    {
        const auto pdf = plat::PDFDocument::fromFile(plain);
        ASSERT_TRUE(pdf);
        plat::PDFWriteOptions options;
        options.ownerPassword = QStringLiteral("owner");
        options.allowsPrinting = false;
        ASSERT_TRUE(pdf->writeToFile(file, options));
    }
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    ASSERT_FALSE(w.doc()->sourcePDFDocument()->allowsPrinting());
    w.canvas()->setFocus();
    QAction* print = w.menuItem({ QStringLiteral("File"), QStringLiteral("Print…") });
    ASSERT_TRUE(print);
    EXPECT_TRUE(print->isEnabled());
    w.shortcut(QKeySequence::Print);
    VRL_EnterPasswordSheet* sheet = nullptr;
    ASSERT_TRUE(plat::EventPump::until([&] { return (sheet = visiblePasswordSheet()) != nullptr; }, 2000));
    EXPECT_EQ(sheet->message(),
        QStringLiteral("Without the proper password you do not have permission to print this document."));
    sheet->reject();
    EXPECT_TRUE(plat::EventPump::until([] { return !visiblePasswordSheet(); }));
    EXPECT_FALSE(w.doc()->currentPrintOperation());
}

// The window in front sets the folder where the export panels open (unless
// a panel was used before) and the process's current folder: the folder of
// its file, not the one the program was started from, and again each time
// the window comes to the front.
TEST_F(WindowEverydayUse, TheWindowInFrontSetsTheFolderOfThePanels)
{
    const QString start = QDir::currentPath();
    struct BackToStart
    {
        QString start;
        ~BackToStart()
        {
            plat::FilePanel::setDefaultDirectory(QString());
            QDir::setCurrent(start);
        }
    } backToStart { start };
    const QString file = thirtyPages();
    ASSERT_FALSE(file.isEmpty());
    const QString folder = QDir(dir.path()).canonicalPath();
    // (A panel itself may open where an earlier panel of the session was.)
    const auto panelFolder
        = [] { return QDir(plat::FilePanel::defaultDirectory()).canonicalPath().toStdString(); };
    plat::FilePanel::setDefaultDirectory(QString());
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    EXPECT_EQ(panelFolder(), folder.toStdString());

    EXPECT_EQ(QDir::current().canonicalPath(), folder);

    // Back to the window after another one's: its folder again.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString otherFile = QDir(elsewhere.path()).filePath(QStringLiteral("Other.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(otherFile, plat::testing::makePdf({ "x" })));
    {
        ProgramWindow other;
        ASSERT_TRUE(other.open(otherFile));
        EXPECT_EQ(QDir::current().canonicalPath(), QDir(elsewhere.path()).canonicalPath());
        plat::FilePanel::setDefaultDirectory(QString());
        w.widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.widget()));
        EXPECT_EQ(panelFolder(), folder.toStdString());
        EXPECT_EQ(QDir::current().canonicalPath(), folder);
    }
}

// A word typed into the search field, then Find Next and Find Previous from
// the keyboard, wherever the keyboard is: each press moves one hit.
TEST_F(WindowEverydayUse, FindNextAndPreviousStepThroughTheHits)
{
    const QString file = thirtyPages();
    ASSERT_FALSE(file.isEmpty());
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    plat::SearchField* field = w.window()->searchField();
    QTableView* hits = w.window()->searchTableView();
    ASSERT_TRUE(field && hits);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("page"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(plat::EventPump::until([&] { return w.doc()->searchResults().size() == 30; }, 10000));
    ASSERT_TRUE(plat::EventPump::until([&] { return hits->currentIndex().row() == 0; }));
    struct Press
    {
        const char* where;
        QKeySequence keys;
        int row;
    };
    const Press presses[] = {
        { "field", QKeySequence(QStringLiteral("Ctrl+G")), 1 },
        { "canvas", QKeySequence(QStringLiteral("Ctrl+G")), 2 },
        { "canvas", QKeySequence(QStringLiteral("Ctrl+G")), 3 },
        { "canvas", QKeySequence(QStringLiteral("Ctrl+Shift+G")), 2 },
        { "field", QKeySequence(QStringLiteral("Ctrl+Shift+G")), 1 },
    };
    for (const Press& press : presses) {
        if (QString::fromLatin1(press.where) == QLatin1String("canvas"))
            w.canvas()->setFocus();
        else
            field->setFocus();
        w.shortcut(press.keys);
        plat::EventPump::endEvent();
        EXPECT_EQ(hits->currentIndex().row(), press.row)
            << press.keys.toString().toStdString() << " from the " << press.where;
    }
}

} // namespace

// While speech is rendered into a file the status bar's spinner turns beside
// its words; it stops when the file is written.
TEST_F(WindowEverydayUse, SpeechIntoAFileTurnsTheSpinner)
{
    if (!plat::SpeechSynthesizer::isAvailable())
        GTEST_SKIP() << "no speech engine data on this system";
    const QString file = thirtyPages();
    ASSERT_FALSE(file.isEmpty());
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    plat::Spinner* spinner = w.window()->progressSpinner();
    ASSERT_TRUE(spinner);
    EXPECT_FALSE(spinner->isAnimating());
    VRL_SpokenAudioExport* speech = VRL_SpokenAudioExport::install(w.doc());
    QStringList reports;
    speech->onReport = [&](const QString& message) { reports << message; };
    speech->speakToURL(QDir(dir.path()).filePath(QStringLiteral("talk.aiff")));
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(w.window()->statusBarLeftSideLabel()->text(),
        QStringLiteral("The audio file is being rendered to disk."));
    ASSERT_TRUE(plat::EventPump::until([&] { return !reports.isEmpty(); }, 120000));
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_EQ(reports.first(), QStringLiteral("Rendering the audio file has finished."));
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            box->accept();
}
