#include "commands/DocumentImports.h"
#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/undo/UndoManager.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

using namespace VRL_DocumentImports;

namespace {

// The order as letters: document pages A, B, … and imported pages 1, 2, ….
QString lettered(const QList<qint64>& order)
{
    QString s;
    // Imported pages are coded as negative numbers: -1 is the first, so -1 - i gives 0 and the
    // digit 1, and -3 gives the digit 3. One digit a page is enough for up to nine imported pages.
    for (qint64 i : order)
        s += i >= 0 ? QChar('A' + int(i)) : QChar('1' + int(-1 - i));
    return s;
}

// Takes the whole trimmed text of a page, so the tests give their pages one short word. A page
// without text, as an imported picture is, shows up as <image>.
QStringList firstWords(PDFVarnelDocument& document)
{
    QStringList words;
    for (qint64 i = 0; i < document.countOfPages(); ++i) {
        const QString text = document.objectInPagesAtIndex(i)->string().trimmed();
        words << (text.isEmpty() ? QStringLiteral("<image>") : text);
    }
    return words;
}

class DocumentImports : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Uses EXPECT because an ASSERT cannot stand in a function that returns a value; a failed
    // write is reported and the test goes on.
    QString pdf(const QString& name, const QStringList& pages)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf(pages)));
        return path;
    }
    void open(const QStringList& pages)
    {
        const QString path = pdf(QStringLiteral("Document.pdf"), pages);
        plat::Error error;
        ASSERT_TRUE(document.readFromUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
    }
    // Declared before the document, so it is destroyed after it and the files outlast the document
    // that read them.
    QTemporaryDir dir;
    PDFVarnelDocument document;
};

} // namespace

TEST(InterleaveOrder, GroupsGoWithThePlacesOfTheSelection)
{
    struct Case
    {
        qint64 pages;
        std::set<qint64> selection;
        qint64 imported;
        quint64 size;
        QString expected;
    };
    // With no selection the first group goes before page A and the next ones after A, B and so on.
    // With a selection the groups go after the selected pages, then on page by page: { 0, 2 } puts
    // 1 after A, 2 after C and the leftover 3 at the end. A group size of 0 counts as 1.
    const Case cases[] = {
        { 3, {}, 3, 1, "1A2B3C" },
        { 3, { 0 }, 3, 1, "A1B2C3" },
        { 3, { 0, 2 }, 3, 1, "A1BC23" },
        { 4, {}, 5, 2, "12A34B5CD" },
        { 2, {}, 6, 2, "12A34B56" },
        { 2, {}, 4, 1, "1A2B34" },
        { 0, {}, 3, 1, "123" },
        { 2, {}, 3, 0, "1A2B3" },
        { 3, { 1 }, 1, 1, "AB1C" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(lettered(interleaveOrder(c.pages, c.selection, c.imported, c.size)), c.expected)
            << c.expected.toStdString();
}

TEST_F(DocumentImports, PDFsAndImagesGoInAtTheIndexAsOneUndoStep)
{
    open({ "A", "B" });
    const QString numbers = pdf(QStringLiteral("Numbers.pdf"), { "1", "2" });
    QImage image(144, 72, QImage::Format_RGB32);
    image.fill(Qt::red);
    // 72 dpi: one pixel a point.
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    const QString png = dir.filePath(QStringLiteral("Picture.png"));
    ASSERT_TRUE(image.save(png));
    // The file exists, so it is passed over for its kind and not because it is absent. It adds
    // neither to filesMet nor to the failures.
    const QString other = dir.filePath(QStringLiteral("notes.xyz"));
    ASSERT_TRUE(plat::testing::writeFile(other, "not imported"));

    const VRL_ImportOutcome outcome = importFiles(document, { numbers, png, other }, 1);
    EXPECT_EQ(outcome.filesMet, 2);
    // Two pages from Numbers.pdf and one made from the picture.
    EXPECT_EQ(outcome.pagesInserted, 3);
    EXPECT_TRUE(outcome.failures.isEmpty());
    EXPECT_EQ(firstWords(document), QStringList({ "A", "1", "2", "<image>", "B" }));
    const auto picture = document.objectInPagesAtIndex(3);
    EXPECT_EQ(picture->sourceName(), QStringLiteral("Picture"));
    // 2835 dots a metre is slightly more than 72 dpi, so the width can come out a hair under 144
    // points; toSize rounds that away.
    EXPECT_EQ(picture->boundsForBox(plat::PDFDisplayBox::Media).size().toSize(), QSize(144, 72));
    EXPECT_EQ(document.objectInPagesAtIndex(1)->sourceName(), QStringLiteral("Numbers"));
    EXPECT_FALSE(document.longWindedOperationInProgress());

    plat::EventPump::endEvent();
    plat::UndoManager* um = document.undoManager();
    ASSERT_TRUE(um->canUndo());
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Import documents"));
    // One undo takes back the pages of both files.
    um->undo();
    EXPECT_EQ(firstWords(document), QStringList({ "A", "B" }));
}

TEST_F(DocumentImports, LockedAndUnreadableFilesInsertNothing)
{
    open({ "A" });
    const QString broken = dir.filePath(QStringLiteral("Broken.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(broken, "%PDF-1.4\nnothing else"));
    QStringList files = { broken };
    // The corpus may be absent; the test then runs with the broken file alone.
    const auto locked = varnel::test::corpusEntry(QStringLiteral("enc-aes128-user-owner.pdf"));
    if (locked)
        files << locked->path;
    const VRL_ImportOutcome outcome = importFiles(document, files, 0);
    EXPECT_EQ(outcome.pagesInserted, 0);
    // One failure for each file given, with or without the locked one.
    EXPECT_EQ(outcome.failures.size(), files.size());
    if (locked) {
        EXPECT_TRUE(
            outcome.failures.join(" | ").contains(QStringLiteral("Locked PDF documents cannot be imported.")))
            << outcome.failures.join(" | ").toStdString();
    }
    EXPECT_EQ(document.countOfPages(), 1);
}

TEST_F(DocumentImports, CancelStopsBetweenPagesAndKeepsWhatWentIn)
{
    open({ "A" });
    const QString many = pdf(QStringLiteral("Many.pdf"), { "1", "2", "3", "4", "5", "6" });
    int inserted = 0;
    // The import runs inside the call below, so this slot is the way to cancel in the middle of
    // it. The request is made at the second change, and the import must notice it before page 3.
    QObject::connect(&document, &PDFVarnelDocument::pagesChanged, &document, [&] {
        if (++inserted == 2)
            document.progress()->setUserCancelRequested(true);
    });
    const VRL_ImportOutcome outcome = importFiles(document, { many }, 1);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.pagesInserted, 2);
    EXPECT_EQ(firstWords(document), QStringList({ "A", "1", "2" }));
    // The request is cleared when the import returns; left standing, it would cancel the next
    // operation too.
    EXPECT_FALSE(document.userCancelRequested());
}

TEST_F(DocumentImports, InterleaveWeavesPagesAndUndoesAtOnce)
{
    open({ "A", "B", "C" });
    const QString numbers = pdf(QStringLiteral("Numbers.pdf"), { "1", "2", "3" });
    // Groups of one page after pages A and C: 1 follows A, 2 follows C, and 3 has no place left
    // and goes to the end.
    const VRL_ImportOutcome outcome = interleaveFiles(document, { numbers }, 1, { 0, 2 });
    EXPECT_EQ(outcome.pagesInserted, 3);
    EXPECT_EQ(firstWords(document), QStringList({ "A", "1", "B", "C", "2", "3" }));
    plat::EventPump::endEvent();
    plat::UndoManager* um = document.undoManager();
    ASSERT_TRUE(um->canUndo());
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Interleave document"));
    um->undo();
    EXPECT_EQ(firstWords(document), QStringList({ "A", "B", "C" }));
}
