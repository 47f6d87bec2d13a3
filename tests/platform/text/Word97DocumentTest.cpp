// Word 97-2003 documents read through wv's converter: what the fixture
// gives, what damaged documents and a converter that fails get, and that the
// converter's HTML takes pictures from its own folder only.
#include "platform/text/Word97Document.h"
#include "platform/base/Paths.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

using plat::text::Word97Reader;
using plat::text::Word97ReadOptions;
using plat::text::Word97ReadResult;

namespace {

QString fixture()
{
    return varnel::test::testDataPath(QStringLiteral("word/Report.doc"));
}

QTextCharFormat formatAt(const QTextDocument& text, const QString& words)
{
    // A cursor reports the format of the character before its position. Stepping one past the
    // start of the match therefore reads the first matched character: in "Plain and red italic
    // words", "red italic" starts at offset 10 of the line, and a cursor at 11 describes the "r".
    // Left at 10, it would describe the blank before it. Words that are not found give a default
    // format.
    QTextCursor c = text.find(words);
    if (c.isNull())
        return {};
    c.setPosition(c.selectionStart() + 1);
    return c.charFormat();
}

// An inline picture is held as the character U+FFFC carrying an image format, so the walk goes
// through the runs of every block and keeps those whose format converts to a valid image format.
// Blocks inside table cells are visited too, and the result is in document order.
QList<QTextImageFormat> pictures(const QTextDocument& text)
{
    QList<QTextImageFormat> found;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextImageFormat image = it.fragment().charFormat().toImageFormat(); image.isValid())
                found << image;
    return found;
}

// A short write counts as a failure. The file is closed when the function returns, so its bytes
// are on hand before a caller runs or reads it.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lists whatever carries the conversion's name pattern in the private temporary folder, files as
// well as folders. The tests expect it to be empty after reading, on success and on failure alike.
QStringList conversionFolders()
{
    return QDir(plat::Paths::privateTemp()).entryList({ QStringLiteral("word97-*") }, QDir::AllEntries);
}

} // namespace

TEST(Word97Reader, ReadsTextFormatsListsTablesLinksAndPictures)
{
    const Word97ReadResult read = Word97Reader::readFile(fixture());
    ASSERT_TRUE(read.text) << read.error.toStdString();
    EXPECT_TRUE(read.leftOut.isEmpty()) << read.leftOut.join(' ').toStdString();
    const QTextDocument& text = *read.text;
    // The paragraphs in order; the footnote at the end.
    QString rest = text.toPlainText();
    // The search for a line starts where the line before it was found, so a line out of order
    // fails while extra text between two lines does not.
    for (const char* line : { "Quarterly Report", "Plain and red italic words", "Centred line",
             "Bigger words and Ελληνικά, кириллица", "First point", "Second point", "Step one", "Step two",
             "Cell A", "Cell B", "Cell C", "Cell D", "See a link here", "Picture:", "Closing line",
             "A footnote." }) {
        const qsizetype at = rest.indexOf(QString::fromUtf8(line));
        // The message prints the whole text rather than the part still to be searched, so a line
        // that is merely in the wrong place can be told from a missing one.
        ASSERT_GE(at, 0) << line << " in " << text.toPlainText().toStdString();
        rest = rest.mid(at);
    }
    EXPECT_EQ(formatAt(text, QStringLiteral("Quarterly")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(text, QStringLiteral("red italic")).fontItalic());
    EXPECT_EQ(formatAt(text, QStringLiteral("red italic")).foreground().color(), QColor(255, 0, 0));
    // The words beside the red italic run keep the normal weight, so the bold of the heading has
    // not leaked into the next paragraph.
    EXPECT_EQ(formatAt(text, QStringLiteral("Plain")).fontWeight(), QFont::Normal);
    EXPECT_EQ(
        text.find(QStringLiteral("Centred")).block().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
        Qt::AlignHCenter);
    EXPECT_EQ(formatAt(text, QStringLiteral("link")).anchorHref(), QStringLiteral("https://example.com/"));
    // Lists and the table as the document has them; a line as tall as its text.
    const QTextList* bullets = text.find(QStringLiteral("First point")).block().textList();
    const QTextList* numbers = text.find(QStringLiteral("Step two")).block().textList();
    ASSERT_TRUE(bullets && numbers);
    EXPECT_EQ(bullets->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(numbers->format().style(), QTextListFormat::ListDecimal);
    // Item numbers count from zero, so "Step two" is 1. Were each step put in a list of its own,
    // it would be 0.
    EXPECT_EQ(numbers->itemNumber(text.find(QStringLiteral("Step two")).block()), 1);
    const QTextTable* table = text.find(QStringLiteral("Cell D")).currentTable();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    // Rows and columns count from zero as well: (1, 1) is the last cell of the two by two table,
    // which shows that the cells were filled row by row.
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("Cell D"));
    EXPECT_EQ(text.find(QStringLiteral("Plain")).block().blockFormat().lineHeightType(),
        int(QTextBlockFormat::SingleHeight));
    // The picture at its size in the document (1.5 by 0.75 inches), with its pixels.
    const QList<QTextImageFormat> shown = pictures(text);
    ASSERT_EQ(shown.size(), 1);
    // Sizes come out in points, 72 to the inch: 1.5 × 72 = 108 and 0.75 × 72 = 54.
    EXPECT_NEAR(shown.first().width(), 108, 0.01);
    EXPECT_NEAR(shown.first().height(), 54, 0.01);
    const QImage pixels
        = text.resource(QTextDocument::ImageResource, QUrl(shown.first().name())).value<QImage>();
    // The stored image keeps its own 60 by 30 pixels; the 108 by 54 above is merely the size it is
    // shown at.
    EXPECT_EQ(pixels.size(), QSize(60, 30));
    // The conversion's folder is gone.
    EXPECT_TRUE(conversionFolders().isEmpty()) << conversionFolders().join(' ').toStdString();
}

TEST(Word97Reader, DamagedDocumentsAndFailingConvertersGiveTheirReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile source(fixture());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    // Checks with EXPECT because the lambda returns a path, and ASSERT can be used just in
    // functions that return nothing.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    };
    // Stand-ins for the converter that crash and that print noise.
    const QString crashing = write("crashing", "#!/bin/sh\nkill -SEGV $$\n");
    // Random bytes stand for a converter that ends normally but whose output is no text.
    const QString noisy = write("noisy", "#!/bin/sh\nhead -c 3000 /dev/urandom\n");
    // Files written through QFile are not executable, and without the owner's execute bit the
    // scripts could not be started at all, which would test another failure than the one meant.
    for (const QString& script : { crashing, noisy })
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct Case
    {
        const char* name;
        QString path;
        // Changes the default options for one case; left empty where the file itself is at fault.
        std::function<void(Word97ReadOptions&)> set;
        const char* reason;
    };
    // The cut at 7000 bytes keeps the start of the file, so it still passes as an OLE file and
    // fails further in; the cut at 512 leaves just the OLE header. The time-out's message is built
    // from the limit: 1 millisecond reads as 0.001 seconds.
    const Case cases[] = {
        { "not an OLE file", write("Notes.doc", "Plain words under a Word name"), {},
            "not a Word 97-2003 document" },
        { "truncated", write("Cut.doc", whole.left(7000)), {}, "damaged" },
        { "OLE file without a document", write("Empty.doc", whole.left(512)), {}, "damaged" },
        { "time-out", fixture(), [](Word97ReadOptions& o) { o.limits.milliseconds = 1; },
            "took longer than 0.001 seconds" },
        { "output beyond the bound", fixture(), [](Word97ReadOptions& o) { o.limits.outputBytes = 100; },
            "larger than the import takes" },
        { "converter missing", fixture(), [](Word97ReadOptions& o) { o.converter = "/nonexistent/wvWare"; },
            "install the Debian package “wv”" },
        { "converter crashes", fixture(), [&](Word97ReadOptions& o) { o.converter = crashing; },
            "stopped on it unexpectedly" },
        { "converter prints noise", fixture(), [&](Word97ReadOptions& o) { o.converter = noisy; },
            "gave no readable text" },
        { "file beyond the bound", fixture(), [](Word97ReadOptions& o) { o.bounds.maxFileBytes = 1000; },
            "too large" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Word97ReadOptions options;
        // Calling an empty std::function throws, hence the test.
        if (c.set)
            c.set(options);
        const Word97ReadResult read = Word97Reader::readFile(c.path, options);
        EXPECT_FALSE(read.text);
        EXPECT_TRUE(read.error.contains(QString::fromUtf8(c.reason))) << read.error.toStdString();
    }
    // Checked after the whole table, so the runs that were timed out, crashed or cut off for their
    // size must have removed their folders too.
    EXPECT_TRUE(conversionFolders().isEmpty()) << conversionFolders().join(' ').toStdString();
}

TEST(Word97Reader, TheConvertersPicturesComeFromItsFolderOnly)
{
    QTemporaryDir outside;
    QTemporaryDir folder;
    ASSERT_TRUE(outside.isValid() && folder.isValid());
    QImage blue(60, 30, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString elsewhere = outside.filePath(QStringLiteral("elsewhere.png"));
    ASSERT_TRUE(blue.save(elsewhere));
    ASSERT_TRUE(blue.save(folder.filePath(QStringLiteral("picture0.png"))));
    // The link's name lies inside the folder but its target does not, so comparing names is not
    // enough to refuse it.
    ASSERT_TRUE(QFile::link(elsewhere, folder.filePath(QStringLiteral("picture1.png"))));
    // The bytes are no picture of any kind, yet the report below says WMF: the format named there
    // comes from the file's suffix.
    ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("picture2.wmf")), "not a picture"));
    const QString css = outside.filePath(QStringLiteral("green.css"));
    ASSERT_TRUE(writeFile(css, "p { color: #00ff00 }"));
    // The second paragraph tries five ways out of the folder: a symbolic link, a relative path
    // that climbs to the neighbouring temporary folder, an absolute path, a file URL and a data
    // URL. Passing the three values to one arg() call keeps a "%" in a path from being taken for a
    // further placeholder.
    const QString html = QStringLiteral(
        "<html><head><link rel=\"stylesheet\" href=\"%1\"></head><body>"
        "<p>Kept <img width=\"150\" height=\"75\" src=\"picture0.png\"></p>"
        "<p>Linked <img src=\"picture1.png\"><img src=\"../%2/elsewhere.png\"><img src=\"%3\">"
        "<img src=\"file://%3\"><img src=\"data:image/png;base64,iVBORw0KGgo=\"></p>"
        "<p>Unknown <img src=\"picture2.wmf\"> and none <img alt=\"0x01 graphic\" "
        "src=\"StrangeNoGraphicData\"></p>"
        "<p>Noted<a href=\"#comment0 \">--&gt;</a> words<a href=\"#comment0 \">[Author:AB]</a></p>"
        "</body></html>")
                             .arg(css, QFileInfo(outside.path()).fileName(), elsewhere);
    const Word97ReadResult read = Word97Reader::readConverterOutput(html, folder.path());
    ASSERT_TRUE(read.text) << read.error.toStdString();
    // The five refused sources make the "5 linked pictures". The two anchors to #comment0 count as
    // one comment, and the source StrangeNoGraphicData is not reported.
    EXPECT_EQ(read.leftOut,
        QStringList(
            { "1 comment", "5 linked pictures", "1 picture in a format that cannot be drawn (WMF)" }));
    const QList<QTextImageFormat> shown = pictures(*read.text);
    ASSERT_EQ(shown.size(), 1);
    // The width of 150 in the HTML becomes 108, a factor of 0.72, the same width as the fixture's
    // picture of 1.5 inches.
    EXPECT_NEAR(shown.first().width(), 108, 0.01);
    // Just the kept picture leaves its U+FFFC. Both comment anchors lose their text while "words"
    // between them stays, and the blanks on either side of a dropped picture shrink to one.
    EXPECT_EQ(read.text->toPlainText(), QStringLiteral("Kept \uFFFC\nLinked\nUnknown and none\nNoted words"));
    // Nothing outside the folder was read: neither the picture nor the style sheet.
    EXPECT_FALSE(read.text->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(elsewhere)).isValid());
    EXPECT_NE(formatAt(*read.text, QStringLiteral("Kept")).foreground().color(), QColor(0, 255, 0));
}

// The document's bytes steer the converter's HTML: comments and tables'
// tags left open by the thousand are read in time in step with their length
// (each once cost a scan of the rest of the text, minutes for these).
TEST(Word97Reader, HtmlLeftOpenIsReadInTimeInStepWithItsLength)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case
    {
        const char* name;
        QString html;
        QString text;
    };
    // Each input runs to 400,000 characters or more, and the repeated tags find their first ">" at
    // the very end. A scan to the end from each of 100,000 openers would take about 100,000 ×
    // 200,000 = 20 billion steps.
    const Case cases[] = {
        { "comments left open", "<body><p>Before</p><!--" + QStringLiteral("<!--").repeated(100000),
            "Before" },
        { "tables' tags left open", "<body><p>Words</p>" + QStringLiteral("<table ").repeated(60000) + ">",
            "Words" },
        { "cells' tags left open", "<body><p>Words</p>" + QStringLiteral("<td ").repeated(100000) + ">",
            "Words" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const Word97ReadResult read = Word97Reader::readConverterOutput(c.html, folder.path());
        EXPECT_LT(clock.elapsed(), 3000);
        ASSERT_TRUE(read.text) << read.error.toStdString();
        // Just the beginning is compared, because what becomes of the unclosed rest is not laid
        // down here.
        EXPECT_TRUE(read.text->toPlainText().startsWith(c.text))
            << read.text->toPlainText().left(80).toStdString();
    }
}
