// What a save keeps at the edges a user reaches in the window: a document
// whose pages were all removed, outline entries of pages that stay after a
// page is removed, files that open though damaged or protected, and a text
// box of one enormous word. Each written file is read back with qpdf and
// pdftotext.
#include "ProgramWindow.h"

#include "model/OutlineExtensions.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/SavePanel.h"
#include "platform/undo/UndoManager.h"
#include "tests/outlines/OutlineSupport.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {

using varnel::test::ProgramWindow;

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Clicks the page list's row: that page alone is selected.
void clickRow(QTableView* list, int row)
{
    list->setFocus();
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 1)).center());
    plat::EventPump::endEvent();
}

// The outline's entries in reading order, each as its label and the index
// of the page it leads to.
QStringList entriesInOrder(const PDFVarnelDocument& document)
{
    QStringList entries;
    const auto pdf = document.sourcePDFDocument();
    const auto root = pdf->outlineRoot();
    for (auto o = root && root->numberOfChildren() > 0 ? root->childAtIndex(0) : nullptr; o;
         o = nextOutline(*o)) {
        const auto page = o->destination().page();
        entries << o->label() + QLatin1Char('@') + QString::number(page ? pdf->indexForPage(page.get()) : -1);
    }
    return entries;
}

} // namespace

// A document without pages never replaces its file: Save is refused with a
// message that says why, before the file is touched, and Undo brings the
// pages back. Select All (its shortcut and Edit ▸ Select All) selects every
// page of the page list.
TEST(SavingAtTheEdges, ADocumentWithoutPagesIsNotSavedOverItsFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Three.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(file,
        plat::testing::makePdf({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") })));
    const QByteArray original = bytesOf(file);
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    QTableView* list = w.window()->pagesListView();
    ASSERT_TRUE(list);
    const std::function<void()> selectAll[] = {
        [&] { w.shortcut(QKeySequence::SelectAll); },
        [&] {
            EXPECT_TRUE(w.choose({ QStringLiteral("Edit"), QStringLiteral("Select All") }));
        },
    };
    for (const auto& select : selectAll) {
        clickRow(list, 1);
        ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
        select();
        plat::EventPump::endEvent();
        EXPECT_EQ(list->selectionModel()->selectedRows().size(), 3);
    }
    QTest::keyClick(list, Qt::Key_Delete);
    plat::EventPump::endEvent();
    ASSERT_EQ(w.doc()->countOfPages(), 0);

    w.shortcut(QKeySequence::Save);
    const QString told = varnel::test::answerShownAlert();
    EXPECT_TRUE(told.contains(QStringLiteral("Failed to save document.")));
    EXPECT_TRUE(told.contains(QStringLiteral("no pages"))) << told.toStdString();
    EXPECT_EQ(bytesOf(file), original);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Three.pdf" });
    EXPECT_TRUE(w.doc()->isDocumentEdited());

    ASSERT_TRUE(w.choose({ QStringLiteral("Edit"), QStringLiteral("Undo Remove pages") }));
    plat::EventPump::endEvent();
    ASSERT_EQ(w.doc()->countOfPages(), 3);
    ASSERT_TRUE(w.choose({ QStringLiteral("File"), QStringLiteral("Save") }));
    ASSERT_TRUE(plat::EventPump::until([&] { return !w.doc()->isDocumentEdited(); }, 20000));
    EXPECT_TRUE(plat::testing::qpdfCheck(file).passed());
    EXPECT_TRUE(plat::testing::pdftotextText(file).value_or(QString()).contains(QStringLiteral("three")));
}

// A file some of whose pages could not be read is not written over with
// the pages that could without the user's word: Save asks, Cancel leaves the
// file as it was, agreeing writes the pages that loaded, and another file
// is written unasked.
TEST(SavingAtTheEdges, SavingOverAFileThatLostPagesAsksFirst)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Large.pdf"));
    const int n = 40;
    ASSERT_TRUE(plat::testing::writeFile(file, plat::testing::largeTreeWithAnUnreadableLastPage(n)));
    const QByteArray original = bytesOf(file);
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    EXPECT_TRUE(varnel::test::answerShownAlert().contains(QStringLiteral("could not be read")));
    ASSERT_EQ(w.doc()->countOfPages(), n - 1);
    ASSERT_TRUE(
        w.choose({ QStringLiteral("Tools"), QStringLiteral("Rotate"), QStringLiteral("Rotate Right") }));
    plat::EventPump::endEvent();
    ASSERT_TRUE(w.doc()->isDocumentEdited());

    // Cancel: nothing written, nothing left beside the file.
    ASSERT_TRUE(w.choose({ QStringLiteral("File"), QStringLiteral("Save") }));
    QString told = varnel::test::answerShownAlert(QStringLiteral("Cancel"));
    EXPECT_TRUE(told.contains(QStringLiteral("Save “Large.pdf” without the pages that could not be read?")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("1 of the pages"))) << told.toStdString();
    plat::EventPump::endEvent();
    EXPECT_FALSE(w.doc()->isSaving());
    EXPECT_TRUE(w.doc()->isDocumentEdited());
    EXPECT_EQ(bytesOf(file), original);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Large.pdf" });

    // Another file gets the pages that loaded, unasked; the file stays.
    const QString copy = dir.filePath(QStringLiteral("Copy.pdf"));
    plat::Error error;
    ASSERT_TRUE(w.doc()->writeToUrl(QUrl::fromLocalFile(copy), QStringLiteral("com.adobe.pdf"), &error));
    EXPECT_EQ(bytesOf(file), original);

    // Agreed: the file now holds the pages that loaded.
    ASSERT_TRUE(w.choose({ QStringLiteral("File"), QStringLiteral("Save") }));
    told = varnel::test::answerShownAlert(QStringLiteral("Save Without Them"));
    EXPECT_TRUE(told.contains(QStringLiteral("without the pages"))) << told.toStdString();
    ASSERT_TRUE(
        plat::EventPump::until([&] { return !w.doc()->isSaving() && !w.doc()->isDocumentEdited(); }, 20000));
    EXPECT_NE(bytesOf(file), original);
    EXPECT_TRUE(plat::testing::qpdfCheck(file).passed());
    auto reread = VRL_PDFDocument::fromFile(file);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->pageCount(), n - 1);
}

// Removing a page removes only the outline entries that lead to it: their
// children that lead to pages that stay move up into their place, in the same
// undo step, and so into the saved file.
TEST(SavingAtTheEdges, RemovingAPageKeepsTheOutlineEntriesOfPagesThatStay)
{
    QTemporaryDir dir;
    outlines_test::Files files;
    const QString made = dir.filePath(QStringLiteral("Tree.pdf"));
    {
        auto document = files.withTree(4, QStringLiteral("A@0(B@1(C@2 D@1(E@3)) F@3) G@1"));
        plat::Error error;
        ASSERT_TRUE(document->writeToUrl(QUrl::fromLocalFile(made), QStringLiteral("com.adobe.pdf"), &error));
    }
    struct Case
    {
        const char* name;
        QString path;
        int entries; // in the file, none when not told
        const char* tree; // after the removal, none when not told
    };
    std::vector<Case> cases { { "made", made, 7, "A(C E F)" } };
    if (const auto corpus = varnel::test::corpusEntry(QStringLiteral("latex-mistitled-outlines.pdf"))) {
        const QString copy = dir.filePath(QStringLiteral("Mistitled.pdf"));
        ASSERT_TRUE(QFile::copy(corpus->path, copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        cases.push_back({ "latex-mistitled-outlines.pdf", copy, 27, nullptr });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramWindow w;
        ASSERT_TRUE(w.open(c.path));
        const QStringList before = entriesInOrder(*w.doc());
        ASSERT_EQ(before.size(), c.entries);
        // What stays: every entry but those of the second page, in order,
        // each leading one page earlier when it led past it.
        QStringList kept;
        for (const QString& entry : before) {
            const qsizetype at = entry.lastIndexOf(QLatin1Char('@'));
            const int page = entry.mid(at + 1).toInt();
            if (page != 1)
                kept << entry.left(at + 1) + QString::number(page > 1 ? page - 1 : page);
        }
        ASSERT_LT(kept.size(), before.size());

        const qint64 pages = w.doc()->countOfPages();
        QTableView* list = w.window()->pagesListView();
        clickRow(list, 1);
        ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
        QTest::keyClick(list, Qt::Key_Delete);
        plat::EventPump::endEvent();
        ASSERT_EQ(w.doc()->countOfPages(), pages - 1);
        EXPECT_EQ(entriesInOrder(*w.doc()), kept);
        if (c.tree) {
            EXPECT_EQ(outlines_test::describe(w.doc()), QString::fromUtf8(c.tree));
        }
        plat::UndoManager* um = w.doc()->undoManager();
        um->undo();
        EXPECT_EQ(entriesInOrder(*w.doc()), before);
        um->redo();
        EXPECT_EQ(entriesInOrder(*w.doc()), kept);

        w.shortcut(QKeySequence::Save);
        ASSERT_TRUE(plat::EventPump::until([&] { return !w.doc()->isDocumentEdited(); }, 20000));
        EXPECT_TRUE(plat::testing::qpdfCheck(c.path).passed());
        const auto outline = outlines_test::mutoolOutline(c.path);
        if (outline) {
            EXPECT_EQ(outline->count(QLatin1Char('\n')), kept.size()) << outline->toStdString();
        }
    }
}

// Files that open can be saved, with Save and with Save As: a damaged file
// whose cross-reference table lists object 0 as an object of the file, and a
// file protected with an empty user password that grants every permission
// (its owner password unknown), which Save writes with its own protection and
// Save As without, as the user chooses. No save fails for a reason it cannot
// name.
TEST(SavingAtTheEdges, FilesThatOpenCanBeSavedAndSavedAs)
{
    VARNEL_REQUIRE_CORPUS();
    struct Case
    {
        const char* file;
        bool protectedFile;
        // A page's content is damaged in the file itself: qpdf warns of it
        // in every copy (as it does of the pages Export writes).
        bool damagedContent;
        // Pages of the file could not be read: Save over it asks first.
        bool lostPages;
    };
    for (const Case& c : { Case { "hostile-xref-compressed-in-compressed.pdf", false, true, true },
             Case { "leading-junk-before-header.pdf", true, false, false } }) {
        SCOPED_TRACE(c.file);
        const auto entry = varnel::test::corpusEntry(QString::fromLatin1(c.file));
        ASSERT_TRUE(entry);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Opened.pdf"));
        ASSERT_TRUE(QFile::copy(entry->path, file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        ProgramWindow w;
        ASSERT_TRUE(w.open(file));
        varnel::test::answerShownAlert(); // what the window says of a damaged file's pages
        const qint64 pages = w.doc()->countOfPages();
        ASSERT_GT(pages, 0);
        const auto check = [&](const QString& path, bool encrypted) {
            const auto qpdf = plat::testing::qpdfCheck(path);
            EXPECT_TRUE(!qpdf.ran || qpdf.passed() || (c.damagedContent && qpdf.exitCode == 3))
                << qpdf.report.toStdString();
            const auto back = VRL_PDFDocument::fromFile(path);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->isEncrypted(), encrypted);
            EXPECT_FALSE(back->isLocked());
            EXPECT_EQ(back->pageCount(), pages);
            EXPECT_TRUE(
                plat::testing::pdftotextText(path).value_or(QString()).contains(QStringLiteral("Potato")));
        };

        // An edit, then Save: the file keeps its protection.
        ASSERT_TRUE(
            w.choose({ QStringLiteral("Tools"), QStringLiteral("Rotate"), QStringLiteral("Rotate Right") }));
        ASSERT_TRUE(w.doc()->waitForBackgroundWork(20000));
        plat::EventPump::endEvent();
        ASSERT_TRUE(w.doc()->isDocumentEdited());
        ASSERT_TRUE(w.choose({ QStringLiteral("File"), QStringLiteral("Save") }));
        const QString told = varnel::test::answerShownAlert(
            c.lostPages ? QStringLiteral("Save Without Them") : QString(), 500);
        EXPECT_FALSE(told.contains(QStringLiteral("Failed"))) << told.toStdString();
        EXPECT_EQ(told.contains(QStringLiteral("without the pages that could not be read")), c.lostPages)
            << told.toStdString();
        ASSERT_TRUE(plat::EventPump::until(
            [&] { return !w.doc()->isSaving() && !w.doc()->isDocumentEdited(); }, 20000))
            << told.toStdString();
        // What the save says of parts of the file it could not read.
        EXPECT_FALSE(varnel::test::answerShownAlert({}, 500).contains(QStringLiteral("Failed")));
        check(file, c.protectedFile);

        // Save As, without the protection.
        ASSERT_TRUE(w.choose({ QStringLiteral("File"), QStringLiteral("Save As…") }));
        plat::SavePanel* panel = nullptr;
        ASSERT_TRUE(plat::EventPump::until([&] {
            for (auto* p : w.doc()->findChildren<plat::SavePanel*>())
                if (p->dialog() && p->dialog()->isVisible())
                    panel = p;
            return panel != nullptr;
        })) << varnel::test::answerShownAlert().toStdString();
        panel->setDirectory(dir.path());
        panel->setNameFieldStringValue(QStringLiteral("Saved As.pdf"));
        panel->save();
        if (c.protectedFile) {
            EXPECT_TRUE(varnel::test::answerShownAlert(QStringLiteral("Save Without Protection"))
                            .contains(QStringLiteral("without password protection")));
        }
        const QString out = dir.filePath(QStringLiteral("Saved As.pdf"));
        ASSERT_TRUE(plat::EventPump::until([&] { return QFile::exists(out) && !w.doc()->isSaving(); }, 20000))
            << varnel::test::answerShownAlert().toStdString();
        EXPECT_FALSE(varnel::test::answerShownAlert({}, 500).contains(QStringLiteral("Failed")));
        check(out, false);
    }
}

// A text box holding one unbroken word of many characters is laid out and
// saved in time that grows with the word, not with its square (Qt's layout,
// looking for the word's end on every line, took a minute for a megabyte).
TEST(SavingAtTheEdges, ATextBoxOfOneHugeWordSavesQuickly)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Word.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(file, plat::testing::makePdf({ QStringLiteral("page") })));
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    const auto page = w.doc()->objectInPagesAtIndex(0);
    const auto box = w.typeIntoNewTextBox(*page, QStringLiteral("short"));
    ASSERT_TRUE(box);
    w.canvas()->setFocus();
    QTest::keyClick(w.canvas()->viewport(), Qt::Key_Escape);
    plat::EventPump::endEvent();
    // A megabyte of letters without a place to break: thousands of lines of
    // the box.
    const QString word = QString(1 << 20, QLatin1Char('x')) + QStringLiteral("END");
    QTextDocument text;
    text.setPlainText(word);
    QElapsedTimer timer;
    timer.start();
    box->undoableSetText(text);
    w.shortcut(QKeySequence::Save);
    ASSERT_TRUE(plat::EventPump::until([&] { return !w.doc()->isDocumentEdited(); }, 120000));
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_TRUE(plat::testing::qpdfCheck(file).passed());
    // The box shows the word's first lines.
    EXPECT_TRUE(
        plat::testing::pdftotextText(file).value_or(QString()).contains(QStringLiteral("xxxxxxxxxx")));
}
