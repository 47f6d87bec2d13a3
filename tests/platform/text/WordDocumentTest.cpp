// Word-processor documents (.docx, .odt) read into text documents: what each
// format gives, and what damaged or hostile archives get.
#include "platform/text/WordDocument.h"
#include "tests/support/WordFixtures.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

using plat::text::WordDocumentReader;
using plat::text::WordReadOptions;
using plat::text::WordReadResult;

namespace {

// Returns the first picture in document order, or an invalid format when there is none, which the
// caller has to check before using its name or size.
QTextImageFormat firstPicture(const QTextDocument& text)
{
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextImageFormat image = it.fragment().charFormat().toImageFormat(); image.isValid())
                return image;
    return {};
}

} // namespace

// Both formats are held to the same lines, sizes and styles, so a difference between the two
// readers shows up as a failure of one named case. What differs is the list of things left out.
TEST(WordDocumentReader, ReadsStylesListsTablesLinksAndPictures)
{
    const QByteArray png = varnel::test::smallPng();
    struct Case
    {
        const char* name;
        QByteArray bytes;
        WordDocumentReader::Format format;
        QStringList leftOut;
    };
    const Case cases[] = {
        { "docx", varnel::test::makeDocx(png), WordDocumentReader::Format::Docx,
            { "1 footnote or endnote", "1 picture in a format that cannot be drawn (EMF)" } },
        { "odt", varnel::test::makeOdt(png), WordDocumentReader::Format::Odt, { "1 footnote or endnote" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The format is told from the bytes alone; no file name is passed.
        EXPECT_EQ(WordDocumentReader::formatOf(c.bytes), c.format);
        QTextDocument text;
        const WordReadResult read = WordDocumentReader::read(c.bytes, &text);
        ASSERT_TRUE(read.ok) << read.error.toStdString();
        // Compared as a whole list, so the wording, the counts and the order of the entries all
        // matter.
        EXPECT_EQ(read.leftOut, c.leftOut);
        const QStringList lines = text.toPlainText().split(QLatin1Char('\n'));
        const QStringList expected = varnel::test::wordStoryLines();
        // The expected lines must open the text, and more may follow. The size is checked first so
        // that a text that ends early stops here with a plain message.
        ASSERT_GE(lines.size(), expected.size());
        EXPECT_EQ(lines.mid(0, expected.size()), expected);
        // The picture, at its size in the document, with its pixels.
        const QTextImageFormat picture = firstPicture(text);
        ASSERT_TRUE(picture.isValid());
        EXPECT_NEAR(picture.width(), 120, 0.01);
        EXPECT_NEAR(picture.height(), 60, 0.01);
        const QImage pixels
            = text.resource(QTextDocument::ImageResource, QUrl(picture.name())).value<QImage>();
        // The picture is 60 by 30 pixels but shown at 120 by 60, so the size has to come from the
        // document and not from the image.
        EXPECT_EQ(pixels.size(), QSize(60, 30));
        // The heading's style, the run's own format, the paragraph's alignment.
        const QTextCharFormat heading = varnel::test::formatAtWord(text, QStringLiteral("Quarterly"));
        EXPECT_EQ(heading.fontWeight(), QFont::Bold);
        EXPECT_NEAR(heading.fontPointSize(), 20, 0.01);
        EXPECT_EQ(heading.foreground().color(), QColor(0x1f, 0x4e, 0x79));
        EXPECT_EQ(heading.fontFamilies().toStringList(), QStringList { QStringLiteral("DejaVu Sans") });
        const QTextCharFormat red = varnel::test::formatAtWord(text, QStringLiteral("red italic"));
        EXPECT_TRUE(red.fontItalic());
        EXPECT_EQ(red.foreground().color(), QColor(255, 0, 0));
        // The run inside the body must not take on the heading's bold, although its own colour and
        // slant differ from the text around it.
        EXPECT_NE(red.fontWeight(), QFont::Bold);
        EXPECT_NEAR(varnel::test::formatAtWord(text, QStringLiteral("Plain")).fontPointSize(), 12, 0.01);
        // The alignment value can hold vertical flags too; the mask leaves just the horizontal
        // part to compare.
        EXPECT_EQ(
            text.find(QStringLiteral("Centred")).block().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);
        EXPECT_EQ(varnel::test::formatAtWord(text, QStringLiteral("a link")).anchorHref(),
            QStringLiteral("https://example.com/"));
    }
}

// The table mixes two outcomes. A refused document gives an error and leaves the target empty,
// while an accepted one may report what was left out. Time and text length are bounded in both.
TEST(WordDocumentReader, RefusesDamageAndBoundsWhatItReads)
{
    const QByteArray png = varnel::test::smallPng();
    const QByteArray header
        = "<?xml version=\"1.0\"?><w:document "
          "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    const QByteArray footer = "</w:body></w:document>";
    // Content controls nested 20,000 deep, two elements to a level, make 40,000 open elements
    // round one word. A reader that calls itself for each level could run out of stack here.
    QByteArray deep = header;
    for (int i = 0; i < 20000; ++i)
        deep += "<w:sdt><w:sdtContent>";
    deep += "<w:p><w:r><w:t>deep</w:t></w:r></w:p>";
    for (int i = 0; i < 20000; ++i)
        deep += "</w:sdtContent></w:sdt>";
    deep += footer;
    // Each entity is ten of the one before: a is 10 characters, b 100, c 1,000, d 10,000, e
    // 100,000 and f 1,000,000. The text uses f eight times, so a few hundred bytes would grow to
    // 8,000,000 characters. The document is refused for declaring a document type.
    const QByteArray laughs
        = "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY a \"aaaaaaaaaa\">"
          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
          "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]><w:document "
          "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
          "<w:p><w:r><w:t>&f;&f;&f;&f;&f;&f;&f;&f;</w:t></w:r></w:p>"
        + footer;
    // An external entity: a file of the machine named inside the text.
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY x SYSTEM "
                                "\"file:///etc/hostname\">]><w:document "
                                "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                "<w:body><w:p><w:r><w:t>&x;</w:t></w:r></w:p>"
        + footer;
    // Tables, paragraphs' spans and lists nested 100,000 deep round their text.
    const auto nested = [](const QByteArray& open, const QByteArray& inner, const QByteArray& close) {
        // The exact final size is reserved up front, so the 200,000 appends do not move the buffer
        // again and again.
        QByteArray x;
        x.reserve((open.size() + close.size()) * 100000 + inner.size());
        for (int i = 0; i < 100000; ++i)
            x += open;
        x += inner;
        for (int i = 0; i < 100000; ++i)
            x += close;
        return x;
    };
    // A level here is a table, a row and a cell, so the text lies under 300,000 elements.
    const QByteArray deepTables = header
        + nested("<w:tbl><w:tr><w:tc>", "<w:p><w:r><w:t>cell</w:t></w:r></w:p>", "</w:tc></w:tr></w:tbl>")
        + footer;
    const QByteArray odtHeader = "<?xml version=\"1.0\"?><office:document-content "
                                 "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                 "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
                                 "<office:body><office:text>";
    const QByteArray odtFooter = "</office:text></office:body></office:document-content>";
    // The spans stand inside one paragraph, so this nests inline text, whereas the lists below
    // nest blocks. The two can take different paths through a reader and need a case each.
    const QByteArray deepSpans
        = odtHeader + "<text:p>" + nested("<text:span>", "words", "</text:span>") + "</text:p>" + odtFooter;
    const QByteArray deepLists = odtHeader
        + nested("<text:list><text:list-item>", "<text:p>item</text:p>", "</text:list-item></text:list>")
        + odtFooter;
    // With the loop below the archive has 2 + 20,001 = 20,003 entries. The two named ones come
    // first, so the archive would otherwise count as a word-processor document and is refused for
    // its number of entries.
    QList<varnel::test::ArchiveEntry> manyEntries
        = { { "[Content_Types].xml", "<Types/>" }, { "word/document.xml", header + footer } };
    for (int i = 0; i < 20001; ++i)
        manyEntries.append(varnel::test::ArchiveEntry("m/" + QByteArray::number(i)));
    // 80 MB of blanks in the text part: a few hundred kilobytes packed.
    const QByteArray bomb = header + QByteArray(80 * 1024 * 1024, ' ') + footer;
    // A picture whose header claims 100000 by 100000 pixels.
    QByteArray giant = png;
    // In a PNG the width and height follow the 8-byte signature and the 4-byte length and 4-byte
    // type of the first chunk, so they start at byte 16 and take 4 bytes each. At 4 bytes a pixel,
    // such an image would need 40 GB.
    giant.replace(16, 8, QByteArray::fromHex("000186a0000186a0"));
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool ok;
        QString leftOutOrError; // a part of the one or the other
    };
    // Text that simply stops is accepted with what came before, while tags that cross are refused
    // as damage. The three steps up in the relationship's target lead to word/document.xml just as
    // none would. The giant picture costs the picture, not the document.
    const Case cases[] = {
        { "no archive", "plain words", false, "not a word-processor document" },
        { "empty archive", varnel::test::makeZip({}), false, "not a word-processor document" },
        { "spreadsheet",
            varnel::test::makeZip({ { "mimetype", "application/vnd.oasis.opendocument.spreadsheet" } }),
            false, "not a word-processor document" },
        { "no text part",
            varnel::test::makeZip({ { "[Content_Types].xml", "<Types/>" }, { "_rels/.rels", "<x/>" } }),
            false, "no main text part" },
        { "broken XML", varnel::test::makeDocx(png, header + "<w:p><w:r><w:t>open"), true, "" },
        { "crossed tags", varnel::test::makeDocx(png, header + "<w:p></w:r></w:p>" + footer), false,
            "damaged" },
        { "bomb", varnel::test::makeDocx(png, bomb), false, "too large" },
        { "deep", varnel::test::makeDocx(png, deep), true, "nested deeper than 200 levels" },
        { "deep tables", varnel::test::makeDocx(png, deepTables), true, "nested deeper than 200 levels" },
        { "deep spans", varnel::test::makeOdt(png, deepSpans), true, "nested deeper than 200 levels" },
        { "deep lists", varnel::test::makeOdt(png, deepLists), true, "nested deeper than 200 levels" },
        { "entities", varnel::test::makeDocx(png, laughs), false, "declares a document type" },
        { "external entity", varnel::test::makeDocx(png, external), false, "declares a document type" },
        { "too many entries", varnel::test::makeZip(manyEntries), false, "too many entries" },
        // A relationship that climbs above the archive's top stays inside it.
        { "target above the top",
            varnel::test::makeZip({ { "[Content_Types].xml", "<Types/>" },
                { "_rels/.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/officeDocument\" "
                    "Target=\"../../../word/document.xml\"/></Relationships>" },
                { "word/document.xml", header + "<w:p><w:r><w:t>up</w:t></w:r></w:p>" + footer } }),
            true, "" },
        { "giant picture", varnel::test::makeOdt(giant), true,
            "picture in a format that cannot be drawn (PNG)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh document, so text left by one cannot hide or cause a failure in
        // the next.
        QTextDocument text;
        QElapsedTimer clock;
        clock.start();
        const WordReadResult read = WordDocumentReader::read(c.bytes, &text);
        // A generous ceiling: it is there to catch work that grows out of step with the input, not
        // to measure speed.
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_EQ(read.ok, c.ok) << read.error.toStdString();
        if (!c.ok) {
            EXPECT_TRUE(read.error.contains(c.leftOutOrError)) << read.error.toStdString();
            // The reader is given the document to fill, so a refusal must not leave half a text in
            // it. The crossed tags show this best: a paragraph is already open when the damage is
            // met.
            EXPECT_TRUE(text.isEmpty());
        } else if (!c.leftOutOrError.isEmpty()) {
            EXPECT_TRUE(read.leftOut.join(' ').contains(c.leftOutOrError))
                << read.leftOut.join(' ').toStdString();
        }
        // The entity case would give 8 million characters if it were expanded, far over this
        // bound.
        EXPECT_LT(text.characterCount(), 1'000'000);
    }
    // Text beyond the bound is left out, and said so.
    WordReadOptions small;
    // The same archive that reads in full above is now cut after 20 characters. The read still
    // succeeds, since reaching the limit counts as something left out and not as an error.
    small.maxCharacters = 20;
    QTextDocument text;
    const WordReadResult read = WordDocumentReader::read(varnel::test::makeDocx(png), &text, small);
    ASSERT_TRUE(read.ok);
    // (Paragraph breaks come on top of the characters.)
    EXPECT_LT(text.toPlainText().size(), 30);
    EXPECT_TRUE(read.leftOut.join(' ').contains("beyond the import's limit"))
        << read.leftOut.join(' ').toStdString();
}
