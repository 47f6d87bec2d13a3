// The window state kept between openings of a file: the cache's entries
// (written, found after a rename, dropped when their file is gone, bounded),
// and the document window writing its state on close and applying it when
// the file opens again (not with Shift held).
#include "document/WindowStateCache.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"

#include "platform/pdfview/PDFThumbnailView.h"
#include "platform/pdfview/PDFView.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TempXdg.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ModifierKeys.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/SplitView.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>

namespace {

const QString kPdf = QStringLiteral("com.adobe.pdf");

// Takes one string for each page, so the sample has as many pages as asked for. A failed write is
// only reported with EXPECT, so the path is returned even then and the test runs on.
QString writeSample(const QDir& dir, const QString& name, int pages = 3)
{
    QStringList texts;
    for (int i = 0; i < pages; ++i)
        texts << QStringLiteral("Page %1").arg(i + 1);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf(texts)));
    return path;
}

// gtest builds a new fixture for each test, so each one gets its own data home and its own folder
// of samples, and entry counts can start from zero. FolderIsUnderTheUsersDataFolder checks that
// the bookmark folder really lies inside that temporary data home.
class WindowStateCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on
        // without its temporary folders.
        ASSERT_TRUE(xdg.isValid());
        ASSERT_TRUE(files.isValid());
    }
    // Each call builds a new object over the default folder, so a count taken through it tells
    // what is on disk, including what a document wrote or used up on its own.
    VRL_WindowStateCache cache() const { return VRL_WindowStateCache(VRL_WindowStateCache::defaultFolder()); }

    plat::TempXdg xdg;
    QTemporaryDir files;
};

TEST_F(WindowStateCacheTest, FolderIsUnderTheUsersDataFolder)
{
    EXPECT_EQ(
        PDFVarnelDocument::bookmarkFolderPath(), xdg.dataHome() + QStringLiteral("/PDF Varnel/URLBookmarks"));
}

TEST_F(WindowStateCacheTest, EntryIsFoundAfterARenameAndRemovedWithBothFiles)
{
    const QString path = writeSample(QDir(files.path()), QStringLiteral("A.pdf"));
    VRL_WindowStateCache c = cache();
    // An entry takes two calls in this order: saveBookmark stores the alias and gives the uuid,
    // then writeState stores the bytes under that uuid. Both file names begin with the uuid, which
    // is how the pair stays together.
    const std::optional<QString> uuid = c.saveBookmark(QUrl::fromLocalFile(path));
    ASSERT_TRUE(uuid);
    ASSERT_TRUE(c.writeState(*uuid, QByteArray("state")));
    EXPECT_TRUE(QFile::exists(QDir(c.folder()).filePath(*uuid + QStringLiteral("_bookmark.alias"))));

    const QString renamed = QDir(files.path()).filePath(QStringLiteral("B.pdf"));
    ASSERT_TRUE(QFile::rename(path, renamed));
    // This lookup runs while nothing lies at the old path. It must miss without dropping the
    // entry, because the bookmark still leads to the renamed file and the next lookup needs it.
    EXPECT_FALSE(c.findEntry(QUrl::fromLocalFile(path)));
    const auto entry = c.findEntry(QUrl::fromLocalFile(renamed));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->restorationDataPath, *uuid + QStringLiteral("_restorationData.plist"));
    EXPECT_EQ(c.readState(*entry), QByteArray("state"));
    c.removeEntry(*entry);
    EXPECT_EQ(c.entryCount(), 0);
    // The listing shows that both the alias and the plist are gone; a plist left without its alias
    // would otherwise go unnoticed.
    EXPECT_TRUE(QDir(c.folder()).entryList(QDir::Files).isEmpty());
}

TEST_F(WindowStateCacheTest, EntriesOfDeletedFilesAreDroppedWhenTheCacheIsRead)
{
    const QString gone = writeSample(QDir(files.path()), QStringLiteral("Gone.pdf"));
    const QString kept = writeSample(QDir(files.path()), QStringLiteral("Kept.pdf"));
    VRL_WindowStateCache c = cache();
    const auto goneId = c.saveBookmark(QUrl::fromLocalFile(gone));
    const auto keptId = c.saveBookmark(QUrl::fromLocalFile(kept));
    ASSERT_TRUE(goneId && keptId);
    c.writeState(*goneId, "g");
    c.writeState(*keptId, "k");
    ASSERT_TRUE(QFile::remove(gone));
    // Looking up the kept file is what clears the other one out: reading the cache meets a
    // bookmark whose file is gone and removes that entry, so two entries become one.
    ASSERT_TRUE(c.findEntry(QUrl::fromLocalFile(kept)));
    EXPECT_EQ(c.entryCount(), 1);
    EXPECT_FALSE(
        QFile::exists(QDir(c.folder()).filePath(*goneId + QStringLiteral("_restorationData.plist"))));
}

TEST_F(WindowStateCacheTest, KeepsABoundedNumberOfEntriesOldestFirstOut)
{
    // One file is bookmarked over and over. Each save adds an entry instead of replacing the
    // earlier one, so max + 5 saves must push out five entries to end at max.
    const QString path = writeSample(QDir(files.path()), QStringLiteral("Busy.pdf"));
    VRL_WindowStateCache c = cache();
    const int max = VRL_WindowStateCache::maximumEntries();
    QString oldest;
    // Starting a day back keeps the stamps below behind the clock, so an alias that was just
    // written counts as the newest until it gets its own stamp of base + i seconds.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < max + 5; ++i) {
        const auto uuid = c.saveBookmark(QUrl::fromLocalFile(path));
        ASSERT_TRUE(uuid);
        c.writeState(*uuid, "s");
        // Distinct ages, the first written the oldest.
        QFile alias(QDir(c.folder()).filePath(*uuid + QStringLiteral("_bookmark.alias")));
        // ReadWrite leaves the alias bytes as they are, where WriteOnly alone would empty the
        // file; setFileTime needs the file open.
        ASSERT_TRUE(alias.open(QIODevice::ReadWrite));
        alias.setFileTime(base.addSecs(i), QFileDevice::FileModificationTime);
        if (i == 0)
            oldest = *uuid;
    }
    EXPECT_EQ(c.entryCount(), max);
    EXPECT_FALSE(QFile::exists(QDir(c.folder()).filePath(oldest + QStringLiteral("_bookmark.alias"))));
    EXPECT_FALSE(QFile::exists(QDir(c.folder()).filePath(oldest + QStringLiteral("_restorationData.plist"))));
    // The state files are counted apart from the entries, because dropping an alias without its
    // plist would keep entryCount at max while the folder went on growing.
    EXPECT_EQ(QDir(c.folder()).entryList({ QStringLiteral("*.plist") }, QDir::Files).size(), max);
}

TEST_F(WindowStateCacheTest, NoBookmarkForAFileThatIsNotThere)
{
    EXPECT_FALSE(VRL_WindowStateCache::bookmarkForURL(
        QUrl::fromLocalFile(files.filePath(QStringLiteral("none.pdf")))));
    EXPECT_FALSE(VRL_WindowStateCache::bookmarkForURL(QUrl()));
    // The way back fails quietly as well: bytes that are no bookmark give an empty URL, which
    // callers have to check for.
    EXPECT_TRUE(VRL_WindowStateCache::urlForBookmark(QByteArray("not a bookmark")).isEmpty());
}

// ---- through the document and its window

class WindowStateRestoreTest : public WindowStateCacheTest
{
protected:
    void SetUp() override
    {
        // The base class has to run first, since the sample is written into its temporary folder.
        // Six pages let a test go to index 4, a page that is neither the first nor the last.
        WindowStateCacheTest::SetUp();
        path = writeSample(QDir(files.path()), QStringLiteral("Layout.pdf"), 6);
    }
    // Opens the file at `path` and returns once its window is laid out. The document goes away
    // when it is closed, so the pointer must not be used after that.
    PDFVarnelDocument* open()
    {
        auto* doc = new PDFVarnelDocument;
        plat::Error error;
        EXPECT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), kPdf, &error));
        doc->makeWindowControllers();
        auto* wc = window(doc);
        // The controller exists only after makeWindowControllers, and the duration is set before
        // the window shows, so that no pane is still moving when a test reads its size.
        wc->setAnimationDuration(0);
        doc->showWindows();
        EXPECT_TRUE(plat::EventPump::until([&] { return wc->splitView()->width() > 0; }));
        return doc;
    }
    // Takes the first controller, so makeWindowControllers must have run; constFirst may not be
    // called on an empty list.
    static DocumentWindowController* window(PDFVarnelDocument* doc)
    {
        return qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
    }
    static void close(PDFVarnelDocument* doc)
    {
        doc->close();
        plat::EventPump::endEvent();
    }

    // The file open() loads. A test may point it at another sample between openings.
    QString path;
};

TEST_F(WindowStateRestoreTest, GridTabsAndViewComeBackAndTheEntryIsUsedUp)
{
    PDFVarnelDocument* doc = open();
    doc->setShowGrid(false);
    doc->setSnapToGrid(true);
    doc->setGridOnTop(false);
    doc->setGridSize(QSizeF(30, 40));
    doc->workingSettings().onScreenDisplayBoxes = 6;
    DocumentWindowController* wc = window(doc);
    wc->changeSelectedListTab(1);
    wc->thumbnailView()->setThumbnailSize(QSize(150, 150));
    wc->pdfView()->setScaleFactor(1.75);
    wc->pdfView()->setDisplayBox(plat::PDFDisplayBox::Media);
    wc->pdfView()->goToPage(wc->pdfView()->document()->pageAtIndex(4));
    wc->mainWindow()->setGeometry(QRect(60, 70, 1000, 780));
    // A window may take its new geometry only after some events, and closing records whatever it
    // has then. The result is not checked here; a window that never got there shows up in the size
    // comparison below.
    plat::EventPump::until([&] { return wc->mainWindow()->geometry().width() == 1000; }, 1000);
    close(doc);
    EXPECT_EQ(cache().entryCount(), 1);

    doc = open();
    wc = window(doc);
    EXPECT_FALSE(doc->showGrid());
    EXPECT_TRUE(doc->snapToGrid());
    EXPECT_FALSE(doc->gridOnTop());
    EXPECT_EQ(doc->gridSize(), QSizeF(30, 40));
    EXPECT_EQ(doc->workingSettings().onScreenDisplayBoxes, 6u);
    // The control and the tab view are checked apart, since restoring only one of them would leave
    // the marked segment and the visible list out of step.
    EXPECT_EQ(wc->activeListSegmentedControl()->selectedSegment(), 1);
    EXPECT_EQ(wc->listsTabView()->currentIndex(), 1);
    EXPECT_EQ(wc->thumbnailView()->thumbnailSize(), QSize(150, 150));
    EXPECT_DOUBLE_EQ(wc->pdfView()->scaleFactor(), 1.75);
    EXPECT_EQ(wc->pdfView()->displayBox(), plat::PDFDisplayBox::Media);
    EXPECT_TRUE(plat::EventPump::until(
        [&] { return wc->pdfView()->currentPage() == wc->pdfView()->document()->pageAtIndex(4); }));
    // Only the size is compared, because a window manager may place the window somewhere other
    // than asked.
    EXPECT_EQ(wc->mainWindow()->geometry().size(), QSize(1000, 780));
    // Counted while the document is still open: the opening has used the entry up, and the close
    // that follows may write a new one.
    EXPECT_EQ(cache().entryCount(), 0);
    close(doc);
}

// An unchanged file closed through its window (the close button, the Close
// command) keeps its state like any other; opened again, the panes come back
// at their widths once the window shows, the page view among them.
TEST_F(WindowStateRestoreTest, ACleanFileClosedThroughItsWindowComesBackWithItsPanes)
{
    const struct
    {
        const char* how;
        std::function<void(DocumentWindowController*)> close;
    } ways[] = {
        { "close button", [](DocumentWindowController* wc) { wc->mainWindow()->close(); } },
        { "Close command", [](DocumentWindowController* wc) { wc->performClose(); } },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Each way of closing gets a file of its own, named after it, so the second round cannot
        // pick up the entry the first one left.
        path = writeSample(QDir(files.path()), QString::fromLatin1(way.how) + QStringLiteral(".pdf"), 4);
        // A QPointer turns null when its object is destroyed, which is how the test sees that
        // closing the window also disposed of the document.
        QPointer<PDFVarnelDocument> doc = open();
        DocumentWindowController* wc = window(doc);
        wc->mainWindow()->setGeometry(QRect(60, 70, 1000, 780));
        ASSERT_TRUE(plat::EventPump::until([&] { return wc->splitView()->width() == 1000; }, 2000));
        wc->splitView()->setPositionOfDivider(300, 0);
        // The grid has to start hidden, so that finding it shown later can only come from the
        // entry. Showing it must not mark the document as edited either, or this would no longer
        // be the case of an unchanged file.
        ASSERT_FALSE(doc->showGrid());
        doc->setShowGrid(true);
        ASSERT_FALSE(doc->isDocumentEdited());
        const QList<int> sizes = wc->splitView()->sizes();
        // With the first divider at 300 of 1000, at most 700 is left for the other panes, and the
        // page view must hold more than 500 of it. value(1) gives 0 for a missing pane, so that
        // case fails instead of reading past the list.
        ASSERT_GT(sizes.value(1), 500);
        // Counts are compared with this one because entries carry over between rounds. The first
        // goes 0, 1 after closing, 0 after opening again; its last close leaves one, so the second
        // goes 1, 2, 1.
        const int entries = cache().entryCount();

        way.close(wc);
        ASSERT_TRUE(plat::EventPump::until([&] { return doc.isNull(); }));
        EXPECT_EQ(cache().entryCount(), entries + 1);

        doc = open();
        wc = window(doc);
        EXPECT_TRUE(doc->showGrid());
        // The widths are polled, since they can only be applied once the window shows and has its
        // size.
        EXPECT_TRUE(plat::EventPump::until([&] { return wc->splitView()->sizes() == sizes; }, 2000))
            << "sizes " << wc->splitView()->sizes().value(0) << " " << wc->splitView()->sizes().value(1)
            << " " << wc->splitView()->sizes().value(2);
        EXPECT_TRUE(wc->isShowingPreviewCanvas());
        EXPECT_EQ(cache().entryCount(), entries);
        close(doc);
    }
}

TEST_F(WindowStateRestoreTest, ShiftHeldRestoresNothingAndKeepsTheEntry)
{
    PDFVarnelDocument* doc = open();
    doc->setSnapToGrid(true);
    close(doc);
    ASSERT_EQ(cache().entryCount(), 1);
    {
        // Shift counts as held only while the file opens; the override ends with the block, so the
        // later close and opening run without it.
        plat::ModifierKeys::ScopedOverride shift(plat::ModifierKeys::Shift);
        doc = open();
    }
    EXPECT_FALSE(doc->snapToGrid());
    EXPECT_EQ(cache().entryCount(), 1);
    close(doc);
    // A second entry for the same file; the next opening uses up one.
    EXPECT_EQ(cache().entryCount(), 2);
    doc = open();
    EXPECT_EQ(cache().entryCount(), 1);
    close(doc);
}

TEST_F(WindowStateRestoreTest, AnArchiveWithoutTheMirrorKeyRestoresOnlyTheFrame)
{
    plat::KeyedArchiver coder;
    // The archive has a frame and two other settings but no drawPagesMirrored key. Without that
    // key only the frame is taken, so neither snapToGrid nor segment 2 may show up.
    coder.encodeRect(QRectF(40, 50, 900, 700), QStringLiteral("windowFrame"));
    coder.encodeBool(true, QStringLiteral("snapToGrid"));
    coder.encodeInt64(2, QStringLiteral("activeListSegmentedControlSelectedSegment"));
    VRL_WindowStateCache c = cache();
    const auto uuid = c.saveBookmark(QUrl::fromLocalFile(path));
    ASSERT_TRUE(uuid);
    ASSERT_TRUE(c.writeState(*uuid, coder.archivedData().bytes));

    PDFVarnelDocument* doc = open();
    DocumentWindowController* wc = window(doc);
    EXPECT_FALSE(doc->snapToGrid());
    EXPECT_NE(wc->activeListSegmentedControl()->selectedSegment(), 2);
    EXPECT_EQ(wc->mainWindow()->geometry().size(), QSize(900, 700));
    // The entry is used up although most of its content was passed over.
    EXPECT_EQ(c.entryCount(), 0);
    close(doc);
}

TEST_F(WindowStateRestoreTest, AnArchiveCalledForOutsideTheCacheLeavesTheFrame)
{
    PDFVarnelDocument* doc = open();
    DocumentWindowController* wc = window(doc);
    const QSize size = wc->mainWindow()->geometry().size();
    plat::KeyedArchiver coder;
    coder.encodeRect(QRectF(40, 50, 900, 700), QStringLiteral("windowFrame"));
    // The presence of this key matters, not its value: it is false here and snapToGrid is still
    // applied. The frame stays out because the archive is handed over directly instead of coming
    // from the cache.
    coder.encodeBool(false, QStringLiteral("drawPagesMirrored"));
    coder.encodeBool(true, QStringLiteral("snapToGrid"));
    plat::KeyedUnarchiver reader(coder.archivedData().bytes);
    ASSERT_TRUE(reader.isValid());
    doc->myRestoreStateWithCoder(reader);
    EXPECT_TRUE(doc->performedSystemRestore());
    EXPECT_TRUE(doc->snapToGrid());
    EXPECT_EQ(wc->mainWindow()->geometry().size(), size);
    close(doc);
}

TEST_F(WindowStateRestoreTest, AnUntitledDocumentWritesNoEntry)
{
    auto* doc = new PDFVarnelDocument;
    doc->makeWindowControllers();
    doc->showWindows();
    // With no file behind the document there is nothing to bookmark, so it has no uuid and closing
    // it writes nothing.
    EXPECT_FALSE(doc->UUIDForSavedBookmark());
    close(doc);
    EXPECT_EQ(cache().entryCount(), 0);
}

} // namespace
