// Text, rich text and other text files imported as pages: what is read from
// each kind of file, how the text breaks into pages, and the pages a run
// inserts (and what a written file then holds).
#include "commands/DocumentCommands.h"
#include "commands/DocumentImports.h"
#include "commands/RichTextReader.h"
#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/PrintInfo.h"
#include "platform/undo/UndoManager.h"
#include "shapes/TextBox.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QThread>

#include <QUrl>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace VRL_DocumentImports;

namespace {

// Imports text files into documents and checks each stage: reading a file into a QTextDocument or
// refusing it with a message, splitting that text into page ranges, and inserting pages that each
// hold one text box. The tests write small files into a temporary folder and call the stages
// directly, while the last one goes through the menu command and its panel. The numbered lines
// made here run through several tests: since each line is unique, a lost, doubled or misplaced one
// shows up after page breaking and in the saved PDF.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Line %1 of the imported text").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// The format at the first occurrence of the word.
QTextCharFormat formatOf(const QTextDocument& text, const QString& word)
{
    // A word that does not occur gives a null cursor, and the caller gets an empty format.
    const QTextCursor found = text.find(word);
    if (found.isNull())
        return {};
    QTextCursor c(found);
    // A cursor reports the format of the character before it, so it is set just behind the first
    // letter. Setting the position also drops the selection left by the search.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

class TextImport : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    // Tests that write into a subfolder create it first.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(plat::testing::writeFile(path, bytes));
        return path;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(TextImport, EachKindOfFileIsReadOrRefused)
{
    // The byte-order mark at the front is what tells the reader that these bytes are UTF-16.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray utf16Bytes = utf16(QStringLiteral("Grüße aus Köln €"));
    // An .rtfd is a folder, with its text in TXT.rtf, so it is built here and its row in the table
    // has no bytes.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Notes.rtfd")));
    write(QStringLiteral("Notes.rtfd/TXT.rtf"), "{\\rtf1\\ansi {\\b Bold} packaged}");
    struct Case
    {
        QString name;
        QByteArray bytes;
        QString expected; // plain text read; empty when refused
    };
    const Case cases[] = {
        { "utf8.txt", "Grüße aus Köln €\nzweite Zeile", "Grüße aus Köln €\nzweite Zeile" },
        { "utf16.txt", utf16Bytes, "Grüße aus Köln €" },
        { "latin1.txt",
            "Gr\xfc\xdf"
            "e",
            "Grüße" },
        { "page.html", "<p>An <b>HTML</b> page</p>", "An HTML page" },
        { "notes.md", "# Title\n\nSome *Markdown* text", "Title\nSome Markdown text" },
        { "letter.rtf",
            "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss "
            "Helvetica;}}{\\colortbl;\\red255\\green0\\blue0;}"
            "\\f0\\fs24 Caf\\'e9 \\u8364? {\\b bold}\\par\\qc{\\*\\generator Writer;}centred \\{x\\}}",
            "Café € bold\ncentred {x}" },
        { "Notes.rtfd", {}, "Bold packaged" },
        { "broken.rtf", "not rich text at all", "" },
        { "report.docx", "PK\x03\x04 not really", "" },
        { "report.doc", "\xd0\xcf\x11\xe0 not really", "" },
        // Rich text saved under a Word name.
        { "letter.doc", "{\\rtf1\\ansi {\\b Rich} text under a Word name}", "Rich text under a Word name" },
        { "missing.txt", {}, "" },
        // Binary data under a text name, and a binary file after a byte-order mark.
        { "data.txt", QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000001000000010008"), "" },
        { "dump.md", QByteArray::fromHex("efbbbf7f454c46020101000000000000000003003e00"), "" },
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        // Rows without bytes are not written: missing.txt must really be absent, and Notes.rtfd is
        // already there as a folder.
        if (!c.bytes.isEmpty())
            write(c.name, c.bytes);
        const ReadText read = readTextFile(path);
        // A refusal needs both signs, no text and a message, so that the user can be told why.
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(read.text) << c.name.toStdString();
            EXPECT_FALSE(read.failure.isEmpty()) << c.name.toStdString();
            continue;
        }
        ASSERT_TRUE(read.text) << c.name.toStdString() << ": " << read.failure.toStdString();
        // Readers may leave line ends around the text, so only what lies between them is compared.
        EXPECT_EQ(read.text->toPlainText().trimmed(), c.expected) << c.name.toStdString();
    }
}

// HTML and Markdown take pictures only from inside the file (data:
// addresses) and from regular files of the file's own folder, within the
// bounds: a device, a file of another folder (by path, address, "..", or a
// link out of the folder), a pipe and a page on the network are left out,
// and listed; none of them is read.
TEST_F(TextImport, MarkupLoadsPicturesOnlyFromItsOwnFolder)
{
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(red.save(&b, "PNG"));
    }
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("import/pictures")));
    // A second temporary folder stands for the places that the imported file must not reach.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(plat::testing::writeFile(elsewhere.filePath(QStringLiteral("private.png")), png));
    write(QStringLiteral("import/pictures/own.png"), png);
    // The link lies in the file's own folder but its target does not, so looking at the name alone
    // would let it through.
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.filePath(QStringLiteral("private.png"))).constData(),
                  QFile::encodeName(dir.filePath(QStringLiteral("import/out.png"))).constData()),
        0);
    // Nothing ever writes to this pipe, so opening it for reading in the usual way would wait
    // forever.
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("import/pipe.png"))).constData(), 0600), 0);
    const QString outside = elsewhere.filePath(QStringLiteral("private.png"));
    const QByteArray inside = "data:image/png;base64," + png.toBase64();
    // Of the nine pictures named here only two may be taken: pictures/own.png from the file's own
    // folder and the one held in the data: address. The style sheet in the head must be left out
    // and listed as well.
    const QByteArray html
        = "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"/etc/hostname\"></head><body>"
          "<p>before</p><img src=\"/dev/zero\"><img src=\""
        + outside.toUtf8() + "\"><img src=\"file://" + outside.toUtf8() + "\"><img src=\"../"
        + QFileInfo(elsewhere.path()).fileName().toUtf8()
        + "/private.png\"><img src=\"out.png\"><img src=\"pipe.png\"><img src=\"http://127.0.0.1:9/x.png\">"
          "<img src=\"pictures/own.png\"><img src=\""
        + inside + "\"><p>after</p></body></html>";
    // One of three pictures may be taken; the device and the link are left out.
    const QByteArray markdown
        = "before\n\n![zero](/dev/zero) ![out](out.png) ![own](pictures/own.png)\n\nafter\n";
    struct Case
    {
        const char* name;
        QByteArray bytes;
        int pictures; // taken in
        QStringList leftOut; // parts of what is listed
    };
    const Case cases[] = {
        { "import/page.html", html, 2,
            { "pictures outside the file's folder", "picture that cannot be read", "picture at an address",
                "linked style sheet" } },
        { "import/notes.md", markdown, 1, { "pictures outside the file's folder" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const ReadText read = readTextFile(write(QString::fromLatin1(c.name), c.bytes));
        // Reading the endless device or waiting at the pipe would not end within this time.
        EXPECT_LT(clock.elapsed(), 10000);
        ASSERT_TRUE(read.text) << read.failure.toStdString();
        // The words stand on both sides of the pictures, so leaving pictures out must not cut the
        // text short.
        EXPECT_TRUE(read.text->toPlainText().contains(QStringLiteral("before")));
        EXPECT_TRUE(read.text->toPlainText().contains(QStringLiteral("after")));
        // The pictures left in the text are the ones taken, each drawn red;
        // a copy of the text (as page breaking makes) reads nothing more.
        const std::unique_ptr<QTextDocument> copy(read.text->clone());
        int pictures = 0;
        for (const QTextDocument* text : { read.text.get(), copy.get() }) {
            // The count starts again for each document, so the number compared below is that of
            // the copy, the last one walked.
            pictures = 0;
            // A picture in a QTextDocument is a piece of text with an image format, so it is found
            // by going through the fragments of every block. The name in that format is the key
            // under which the image is stored.
            for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
                for (auto it = block.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().isImageFormat()) {
                        const QVariant image = text->resource(QTextDocument::ImageResource,
                            QUrl(it.fragment().charFormat().toImageFormat().name()));
                        ASSERT_TRUE(image.canConvert<QImage>());
                        // The source picture is plain red, so one pixel is enough to tell it from
                        // a placeholder.
                        EXPECT_EQ(image.value<QImage>().pixelColor(0, 0), QColor(Qt::red));
                        ++pictures;
                    }
        }
        EXPECT_EQ(pictures, c.pictures);
        // The entries are joined and searched for parts, so the test does not depend on their
        // order or full wording.
        const QString listed = read.leftOut.join(QLatin1Char(' '));
        for (const QString& part : c.leftOut)
            EXPECT_TRUE(listed.contains(part)) << listed.toStdString();
    }
}

TEST_F(TextImport, RichTextKeepsItsFormats)
{
    QTextDocument text;
    ASSERT_TRUE(VRL_RichTextReader::read(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}{\\f1 Courier;}}{\\colortbl;\\red0\\green0\\blue255;}"
        "\\f0\\fs24 plain {\\b bold} {\\i italic} {\\ul under}{\\ulnone  none} {\\cf1 blue} {\\f1\\fs40 big}"
        "\\par\\pard\\qr right\\par\\pard left{\\pict\\pngblip 89504e47}}",
        text));
    EXPECT_EQ(text.toPlainText(), QStringLiteral("plain bold italic under none blue big\nright\nleft"));
    EXPECT_EQ(formatOf(text, "plain").fontPointSize(), 12);
    EXPECT_EQ(formatOf(text, "bold").fontWeight(), QFont::Bold);
    // The bold group must not affect text outside its braces.
    EXPECT_NE(formatOf(text, "plain").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(text, "italic").fontItalic());
    EXPECT_TRUE(formatOf(text, "under").fontUnderline());
    EXPECT_FALSE(formatOf(text, "none").fontUnderline());
    EXPECT_EQ(formatOf(text, "blue").foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatOf(text, "big").fontPointSize(), 20);
    EXPECT_EQ(formatOf(text, "big").fontFamilies().toStringList(), QStringList({ "Courier" }));
    EXPECT_EQ(text.findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // \pard resets the paragraph, so the right alignment must not carry over to the third one.
    EXPECT_EQ(text.findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // Binary data is passed over whole, whatever bytes it holds.
    ASSERT_TRUE(VRL_RichTextReader::read("{\\rtf1 a{\\*\\pict\\bin4 }}{ }b}", text));
    EXPECT_EQ(text.toPlainText(), QStringLiteral("ab"));
    // Groups nested beyond reason are refused, not followed.
    EXPECT_FALSE(VRL_RichTextReader::read("{\\rtf1 " + QByteArray(100000, '{'), text));
}

TEST_F(TextImport, TextBreaksIntoPagesOfWholeLines)
{
    struct Case
    {
        int lines;
        QSizeF box;
        int minimumPages;
    };
    // The page numbers are lower bounds, as the exact line height depends on the installed fonts.
    // With 200 lines, four pages of height 712 mean 50 lines each at about 14 units a line, and
    // twenty pages of height 100 mean ten lines each. No text gives no pages.
    const Case cases[] = {
        { 0, QSizeF(552, 712), 0 },
        { 1, QSizeF(552, 712), 1 },
        { 200, QSizeF(552, 712), 4 },
        { 200, QSizeF(200, 100), 20 },
    };
    for (const Case& c : cases) {
        QTextDocument text;
        // Set before the text is broken into pages, so that measuring here and in the check below
        // uses the same font.
        text.setDefaultFont(QFont(QStringLiteral("Helvetica"), 12));
        text.setPlainText(numberedLines(c.lines));
        const QList<TextPageRange> pages = textPageRanges(text, c.box);
        EXPECT_GE(pages.size(), c.minimumPages) << c.lines << " lines in " << c.box.height();
        // Every line on exactly one page, in order, and each page's text fits
        // its box when laid out as the text box lays it out.
        QString joined;
        int next = 0;
        for (const TextPageRange& page : pages) {
            // A range may start after the end of the one before, which leaves room for the line
            // break between two pages, but it must not overlap it.
            EXPECT_GE(page.first, next);
            next = page.end;
            QTextCursor cursor(&text);
            cursor.setPosition(page.first);
            cursor.setPosition(page.end, QTextCursor::KeepAnchor);
            const QString piece = cursor.selection().toPlainText();
            // Pieces are joined with a line break, so the result matches the source only if no
            // page break falls inside a line. The box of width 200 is there for many pages, not
            // for wrapped lines.
            joined += (joined.isEmpty() ? QString() : QStringLiteral("\n")) + piece.trimmed();
            QTextDocument laid;
            laid.setDefaultFont(text.defaultFont());
            // Line heights depend on the device that the text is measured for, so the check uses
            // the same one as the text box.
            laid.documentLayout()->setPaintDevice(VRL_TextBox::pageLayoutDevice());
            // QTextDocument adds a margin of its own by default, which would make each piece look
            // taller than it is in the box.
            laid.setDocumentMargin(0);
            laid.setTextWidth(c.box.width());
            laid.setPlainText(piece);
            // Half a unit is allowed for rounding in the layout.
            EXPECT_LE(laid.size().height(), c.box.height() + 0.5) << piece.left(40).toStdString();
        }
        EXPECT_EQ(joined, numberedLines(c.lines)) << c.lines;
    }
}

TEST_F(TextImport, TextFileBecomesPagesOfThePaperSizeAtTheIndex)
{
    PDFVarnelDocument document;
    const QString own = write(QStringLiteral("Own.pdf"), plat::testing::makePdf({ "A", "B" }));
    plat::Error error;
    ASSERT_TRUE(document.readFromUrl(QUrl::fromLocalFile(own), QStringLiteral("com.adobe.pdf"), &error));
    // New pages take their size from the document's print settings, so these are fixed before the
    // import.
    document.printInfo().setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    const QSizeF a4 = document.printInfo().paperSize();
    const QString story = write(QStringLiteral("Story.txt"), numberedLines(150).toUtf8());

    // Index 1 puts the new pages between A and B, which the checks on the first and last page
    // confirm.
    const VRL_ImportOutcome outcome = importFiles(document, { story }, 1);
    EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join(' ').toStdString();
    const int made = outcome.pagesInserted;
    ASSERT_GE(made, 3);
    ASSERT_EQ(document.countOfPages(), 2 + made);
    EXPECT_EQ(document.progress()->progressText(), QStringLiteral("Finished Importing Document"));
    EXPECT_EQ(document.objectInPagesAtIndex(0)->string().trimmed(), QStringLiteral("A"));
    EXPECT_EQ(document.objectInPagesAtIndex(1 + made)->string().trimmed(), QStringLiteral("B"));
    for (int k = 0; k < made; ++k) {
        const auto page = document.objectInPagesAtIndex(1 + k);
        EXPECT_EQ(page->sourceName(), QStringLiteral("Story"));
        EXPECT_EQ(page->boundsForBox(plat::PDFDisplayBox::Media), QRectF(QPointF(0, 0), a4));
        ASSERT_EQ(page->pageObjects().size(), 1);
        const auto* box = dynamic_cast<VRL_TextBox*>(page->pageObjects().first().get());
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->fixedSize());
        // The box keeps 30 units free at the left and right and 40 at the top and bottom: on a
        // page of 595 by 842 it is 535 by 762.
        EXPECT_EQ(box->bounds(), QRectF(30, 40, a4.width() - 60, a4.height() - 80));
    }

    // Written out: every line once, in reading order, and a clean file.
    const QString out = dir.filePath(QStringLiteral("Saved.pdf"));
    ASSERT_TRUE(document.writeToUrl(QUrl::fromLocalFile(out), QStringLiteral("com.adobe.pdf"), &error))
        << error.toString().toStdString();
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(out);
    // Where qpdf could not be run, this check passes without a result.
    EXPECT_TRUE(!check.ran || check.passed()) << check.report.toStdString();
    QProcess pdftotext;
    // The "-" sends the text to standard output, where it is read below. The tool has to be
    // installed, as the next check fails if it does not start.
    pdftotext.start(QStringLiteral("pdftotext"), { out, QStringLiteral("-") });
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    int last = -1;
    for (int i = 1; i <= 150; ++i) {
        const QRegularExpression line(QStringLiteral("\\bLine %1 of\\b").arg(i));
        EXPECT_EQ(text.count(line), 1) << i;
        const int at = int(text.indexOf(line));
        // Each line has to lie behind the one before, so pages in the wrong order would show even
        // though every line is present.
        EXPECT_GT(at, last) << i;
        last = at;
    }

    // Ends the event so that the import is a finished undo step with its name.
    plat::EventPump::endEvent();
    plat::UndoManager* um = document.undoManager();
    ASSERT_TRUE(um->canUndo());
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Import document"));
    // A single undo must take out all the inserted pages, however many the text needed.
    um->undo();
    EXPECT_EQ(document.countOfPages(), 2);
}

TEST_F(TextImport, UnreadableTextFilesInsertNothingAndAreListed)
{
    PDFVarnelDocument document;
    const QString own = write(QStringLiteral("Own.pdf"), plat::testing::makePdf({ "A" }));
    plat::Error error;
    ASSERT_TRUE(document.readFromUrl(QUrl::fromLocalFile(own), QStringLiteral("com.adobe.pdf"), &error));
    const QString docx = write(QStringLiteral("Report.docx"), "PK\x03\x04 not really");
    const QString rtf = write(QStringLiteral("Broken.rtf"), "plain words, no rich text");
    // An empty file is counted as met and gives no page, but it is not a failure. That is why four
    // files lead to three messages.
    const QString empty = write(QStringLiteral("Empty.txt"), "");
    const QString binary = write(QStringLiteral("Data.txt"), QByteArray::fromHex("00ff10e7000102038081"));
    // The kind is decided before the content is read, so both files count as text here and are
    // refused only during the import.
    EXPECT_EQ(kindOfFile(docx), FileKind::Text);
    EXPECT_EQ(kindOfFile(rtf), FileKind::Text);
    const VRL_ImportOutcome outcome = importFiles(document, { docx, rtf, empty, binary }, 0);
    EXPECT_EQ(outcome.filesMet, 4);
    EXPECT_EQ(outcome.pagesInserted, 0);
    EXPECT_EQ(outcome.failures.size(), 3) << outcome.failures.join(' ').toStdString();
    EXPECT_TRUE(outcome.failures.contains(QStringLiteral("The file Data.txt is not text.")))
        << outcome.failures.join(' ').toStdString();
    EXPECT_EQ(document.countOfPages(), 1);
}

TEST_F(TextImport, KindsGoByTheFileName)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        FileKind kind;
    };
    // Several rows hold only a few bytes that would not open as such a document, which shows that
    // the kind does not depend on readable content. A suffix that is not known gives no kind, even
    // if the file holds plain text.
    const Case cases[] = {
        { "a.txt", "text", FileKind::Text },
        { "a.md", "# text", FileKind::Text },
        { "a.html", "<p>text</p>", FileKind::Text },
        { "a.rtf", "{\\rtf1 text}", FileKind::Text },
        { "a.docx", "PK", FileKind::Text },
        { "a.doc", "\xd0\xcf", FileKind::Text },
        { "a.odt", "PK", FileKind::Text },
        { "notes.xyz", "text of an unknown kind", FileKind::None },
        { "a.pdf", plat::testing::makePdf({ "x" }), FileKind::PDF },
    };
    for (const Case& c : cases)
        EXPECT_EQ(kindOfFile(write(QString::fromLatin1(c.name), c.bytes)), c.kind) << c.name;
    // The .rtfd package is a folder, and an empty one is enough to be taken as text.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("b.rtfd")));
    EXPECT_EQ(kindOfFile(dir.filePath(QStringLiteral("b.rtfd"))), FileKind::Text);
    // The import panel offers what is read.
    const QStringList offered = importableFileTypes();
    // The list mixes type identifiers with bare suffixes such as "png" and "md", so both forms are
    // looked up.
    for (const char* type : { "com.adobe.pdf", "public.plain-text", "public.rtf", "com.apple.rtfd", "png",
             "md", "com.microsoft.word.doc", "org.openxmlformats.wordprocessingml.document",
             "org.oasis-open.opendocument.text" })
        EXPECT_TRUE(offered.contains(QString::fromLatin1(type))) << type;
}

namespace {

// A Qt message handler is a plain function and cannot carry data of its own, so the messages are
// collected in a global list that the test clears before use.
QStringList g_threadWarnings;

// Qt reports the use of an object from the wrong thread as a message with the word "thread" in it.
// While this handler is installed, other messages are dropped.
void recordThreadWarnings(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("thread")))
        g_threadWarnings << message;
}

} // namespace

// From the menu the import runs on a worker: the text boxes and their text
// still belong to the main thread, where they are edited.
TEST_F(TextImport, ImportFromTheMenuMakesTextBoxesOfTheMainThread)
{
    PDFVarnelDocument document;
    const QString own = write(QStringLiteral("Own.pdf"), plat::testing::makePdf({ "A" }));
    plat::Error error;
    ASSERT_TRUE(document.readFromUrl(QUrl::fromLocalFile(own), QStringLiteral("com.adobe.pdf"), &error));
    // RTF does not treat a raw line break as a new paragraph, so each one is replaced by \par. The
    // 80 lines make the text long enough for more than one page.
    const QString letter = write(QStringLiteral("Letter.rtf"),
        "{\\rtf1\\ansi{\\colortbl;\\red200\\green0\\blue0;}{\\b Rich} {\\cf1 text}\\par "
            + numberedLines(80).replace(QLatin1Char('\n'), QStringLiteral("\\par ")).toUtf8() + "}");
    auto* commands = VRL_DocumentCommands::install(&document);
    bool finished = false;
    VRL_FilesOutcome outcome;
    // The outcome is copied, because the reference is only good for the length of the call.
    commands->onFinished = [&](const VRL_FilesOutcome& o) {
        outcome = o;
        finished = true;
    };
    g_threadWarnings.clear();
    // Installed before the command starts, so that warnings from the worker are caught from the
    // beginning.
    const QtMessageHandler previous = qInstallMessageHandler(recordThreadWarnings);
    commands->insertDocument();
    auto* panel = qobject_cast<plat::OpenPanel*>(commands->currentPanel());
    ASSERT_TRUE(panel);
    panel->choose({ letter });
    panel->open();
    // The result is kept and checked later, so that the earlier message handler is put back even
    // when the wait runs out.
    const bool done = plat::EventPump::until([&] { return finished; }, 60000);
    // Saving and the canvas draw the pages on threads of their own, each
    // from a copy of a box's text.
    if (done && document.countOfPages() > 1)
        if (const auto* box
            = dynamic_cast<VRL_TextBox*>(document.objectInPagesAtIndex(1)->pageObjects().value(0).get())) {
            // The copy is made on the main thread and only then measured on another, the way
            // drawing uses it. The thread's function holds its own shared pointer, so the copy
            // stays alive while it runs.
            const auto copy = std::dynamic_pointer_cast<VRL_TextBox>(box->copyShape());
            std::thread drawing([copy] { copy->requiredSize(QSizeF(1000, 1000)); });
            // Waiting here makes sure that warnings from the measuring are recorded before the
            // handler is changed back.
            drawing.join();
        }
    qInstallMessageHandler(previous);
    ASSERT_TRUE(done);
    EXPECT_TRUE(outcome.ok) << outcome.failures.join(' ').toStdString();
    EXPECT_TRUE(g_threadWarnings.isEmpty()) << g_threadWarnings.join('\n').toStdString();
    // The original page and at least two imported ones: the text must have gone through page
    // breaking.
    ASSERT_GE(document.countOfPages(), 3);
    const auto first = document.objectInPagesAtIndex(1);
    EXPECT_EQ(first->sourceName(), QStringLiteral("Letter"));
    const auto* box = dynamic_cast<VRL_TextBox*>(first->pageObjects().first().get());
    ASSERT_TRUE(box);
    // A text document made on the worker would still belong to it unless it was moved or made
    // anew, and editing it on the main thread would then be wrong.
    EXPECT_EQ(box->text()->thread(), QThread::currentThread());
    EXPECT_TRUE(box->plainText().startsWith(QStringLiteral("Rich text\nLine 1 of")))
        << box->plainText().toStdString();
    // The formats are checked in the finished box, so they have to survive the reading, the page
    // breaking and the change of thread.
    EXPECT_EQ(formatOf(*box->text(), QStringLiteral("Rich")).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatOf(*box->text(), QStringLiteral("text")).foreground().color(), QColor(200, 0, 0));
}
