/*
 * Checks that RTF becomes a QTextDocument with the right text, character formats and paragraph
 * formats, and that a document written out reads back the same. Most tests read a small literal,
 * then pick a run by its exact text or a paragraph by its number and look at the format found
 * there. The rest cover input that is refused, cut short or randomly damaged, and the count of
 * pictures left out.
 */
#include "platform/text/Rtf.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

using plat::text::RtfReader;
using plat::text::RtfWriter;

namespace {

struct TextRun
{
    QString text;
    QTextCharFormat format;
};

// Lists the runs of one paragraph in order. Qt joins neighbouring text of equal format into one
// fragment, so a new run begins where the format changes, and an empty paragraph gives an empty
// list.
std::vector<TextRun> runsOf(const QTextBlock& block)
{
    std::vector<TextRun> runs;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        runs.push_back({ it.fragment().text(), it.fragment().charFormat() });
    return runs;
}

// Gives the first run whose whole text equals the one asked for, or null. A format change inside
// the text, or one blank too many, is enough to miss it, so a hit also proves where the run begins
// and ends.
const TextRun* findRun(const QTextDocument& doc, const QString& text)
{
    // Static so that the returned pointer outlives the call. Each call refills the list, which
    // ends the life of the pointers given before: finish with one run before looking for the next.
    static std::vector<TextRun> all;
    all.clear();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (const TextRun& r : runsOf(b))
            all.push_back(r);
    for (const TextRun& r : all)
        if (r.text == text)
            return &r;
    return nullptr;
}

// Numbers count from 0. One past the last paragraph gives an invalid block with empty text.
QTextBlock blockAt(const QTextDocument& doc, int n)
{
    return doc.findBlockByNumber(n);
}

} // namespace

// What a Cocoa text system writes for a short formatted text.
TEST(RtfReader, ReadsFontsSizesStylesAndColours)
{
    // A backslash at the end of a line is a paragraph break here, while bare line breaks count for
    // nothing, so there are two paragraphs. \fs counts half points: 24 is 12 pt and 36 is 18 pt.
    // The colour table starts with an empty entry, number 0, so \cf2 means the red of 200, 10, 20.
    const QByteArray rtf = R"({\rtf1\ansi\ansicpg1252\cocoartf2639
\cocoatextscaling0\cocoaplatform0{\fonttbl\f0\fswiss\fcharset0 Helvetica;\f1\fnil\fcharset0 DejaVu Serif;}
{\colortbl;\red255\green255\blue255;\red200\green10\blue20;}
{\*\expandedcolortbl;;\csgenericrgb\c78431\c3922\c7843;}
\paperw11900\paperh16840\margl1440\margr1440\vieww11520\viewh8400\viewkind0
\pard\tx566\tx1133\pardirnatural\partightenfactor0

\f0\fs24 \cf0 Plain \b bold\b0  \i italic\i0  \ul under\ulnone  \cf2 red\cf0 \
\pard\qc\partightenfactor0
\f1\fs36 \cf0 Big centred})";

    QTextDocument doc;
    QString error;
    ASSERT_TRUE(RtfReader::read(rtf, &doc, &error)) << error.toStdString();
    EXPECT_EQ(doc.blockCount(), 2);
    // One blank after a control word only ends that word. \b0 is followed by two, and the second
    // is the blank seen between bold and italic.
    EXPECT_EQ(blockAt(doc, 0).text(), QStringLiteral("Plain bold italic under red"));
    EXPECT_EQ(blockAt(doc, 1).text(), QStringLiteral("Big centred"));

    const TextRun* plain = findRun(doc, QStringLiteral("Plain "));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->format.fontFamilies().toStringList().value(0), QStringLiteral("Helvetica"));
    EXPECT_DOUBLE_EQ(plain->format.fontPointSize(), 12.0);
    EXPECT_LT(plain->format.fontWeight(), QFont::DemiBold);

    const TextRun* bold = findRun(doc, QStringLiteral("bold"));
    ASSERT_TRUE(bold);
    EXPECT_GE(bold->format.fontWeight(), QFont::Bold);
    EXPECT_FALSE(bold->format.fontItalic());
    const TextRun* italic = findRun(doc, QStringLiteral("italic"));
    ASSERT_TRUE(italic);
    EXPECT_TRUE(italic->format.fontItalic());
    const TextRun* under = findRun(doc, QStringLiteral("under"));
    ASSERT_TRUE(under);
    EXPECT_TRUE(under->format.fontUnderline());
    const TextRun* red = findRun(doc, QStringLiteral("red"));
    ASSERT_TRUE(red);
    EXPECT_EQ(red->format.foreground().color(), QColor(200, 10, 20));
    EXPECT_FALSE(red->format.fontUnderline());

    const TextRun* big = findRun(doc, QStringLiteral("Big centred"));
    ASSERT_TRUE(big);
    EXPECT_DOUBLE_EQ(big->format.fontPointSize(), 18.0);
    EXPECT_EQ(big->format.fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));
    // The first paragraph names no alignment and stays at the left; \qc centres the second.
    EXPECT_TRUE(blockAt(doc, 0).blockFormat().alignment() & Qt::AlignLeft);
    EXPECT_EQ(blockAt(doc, 1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST(RtfReader, ParagraphPropertiesBelongToTheParagraphTheyEnd)
{
    // Distances are in twips, 20 to the point: \li720 is 36, \fi-360 is -18, \sb240 is 12 and
    // \sa120 is 6.
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0 "
                           "\\pard\\qr\\li720\\fi-360\\sb240\\sa120 one\\par "
                           "\\pard\\qj two\\par "
                           "three}";
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(rtf, &doc));
    ASSERT_EQ(doc.blockCount(), 3);
    const QTextBlockFormat one = blockAt(doc, 0).blockFormat();
    // The mask keeps AlignAbsolute, so the flag has to be named as well. It stops Qt from swapping
    // right and left in right-to-left text.
    EXPECT_EQ(one.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute);
    EXPECT_DOUBLE_EQ(one.leftMargin(), 36.0);
    EXPECT_DOUBLE_EQ(one.textIndent(), -18.0);
    EXPECT_DOUBLE_EQ(one.topMargin(), 12.0);
    EXPECT_DOUBLE_EQ(one.bottomMargin(), 6.0);
    EXPECT_EQ(blockAt(doc, 1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // \pard clears the indent, which would otherwise carry over from the first paragraph.
    EXPECT_DOUBLE_EQ(blockAt(doc, 1).blockFormat().leftMargin(), 0.0);
    // \pard of the second paragraph still holds for the third.
    EXPECT_EQ(blockAt(doc, 2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_EQ(blockAt(doc, 2).text(), QStringLiteral("three"));
}

// What a byte means depends on where it stands: \'c4 is Д in the font with \fcharset204 and Ä in
// the other one. In UTF-8, \'c3 and \'a9 make one é, so neighbouring bytes must be gathered before
// they are decoded.
TEST(RtfReader, DecodesUnicodeEscapesAndCodePageBytes)
{
    struct Case
    {
        const char* name;
        QByteArray rtf;
        QString expected;
    };
    const Case cases[] = {
        { "cp1252 bytes", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80\\'96}", QStringLiteral(u"café €–") },
        { "mac roman", "{\\rtf1\\mac caf\\'8e}", QStringLiteral(u"café") },
        { "unicode with fallback", "{\\rtf1\\ansi\\uc1 \\u8364?\\u-4064?x}", QStringLiteral(u"€\uF020x") },
        { "two-byte fallback skipped", "{\\rtf1\\ansi\\uc2 \\u945\\'e1\\'e2b}", QStringLiteral(u"αb") },
        { "fallback as hex", "{\\rtf1\\ansi\\u233\\'e9!}", QStringLiteral(u"é!") },
        { "uc0", "{\\rtf1\\ansi\\uc0 \\u233 x}", QStringLiteral(u"éx") },
        { "surrogate pair", "{\\rtf1\\ansi\\uc1\\u-10179?\\u-8704?}", QString::fromUtf8("\xF0\x9F\x98\x80") },
        { "escaped symbols", "{\\rtf1 a\\{b\\}c\\\\d}", QStringLiteral(u"a{b}c\\d") },
        { "special words", "{\\rtf1 a\\tab b\\emdash c\\~d\\line e\\endash\\bullet}",
            QStringLiteral(u"a\tb—c\u00A0d\u2028e–•") },
        { "font charset", "{\\rtf1\\ansi{\\fonttbl{\\f0 A;}{\\f1\\fcharset204 B;}}\\f1 \\'c4\\f0 \\'c4}",
            QStringLiteral(u"ДÄ") },
        { "utf-8 code page", "{\\rtf1\\ansi\\ansicpg65001 \\'c3\\'a9t\\'c3\\'a9}", QStringLiteral(u"été") },
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        ASSERT_TRUE(RtfReader::read(c.rtf, &doc)) << c.name;
        // The raw text is compared because toPlainText turns a no-break space into a blank and a
        // line separator into a line feed, which would hide the difference.
        EXPECT_EQ(doc.toRawText(), c.expected) << c.name << ": " << doc.toRawText().toStdString();
    }
}

TEST(RtfReader, SkipsDestinationsItDoesNotShow)
{
    // \* marks a group that may be skipped whole when its word is unknown, inner braces included.
    // The one inside the font entry must go without taking the name Arial with it. Info, styles,
    // header and picture carry no such mark and have to be known by their words.
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0{\\*\\panose 020b0604}Arial;}}"
                           "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Secret title}{\\author Someone}}"
                           "{\\*\\generator Writer;}{\\*\\unknowndestination hidden {nested} text}"
                           "{\\pict\\pngblip 89504e470d0a1a0a}"
                           "{\\header header text}\\f0 visible}";
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(rtf, &doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("visible"));
    const TextRun* run = findRun(doc, QStringLiteral("visible"));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->format.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
}

// The pictures reading leaves out are told, each once: a picture's plain
// alternative for older readers, escaped text and binary data do not count.
TEST(RtfReader, TellsThePicturesItLeavesOut)
{
    // A doubled backslash is an escaped one, so pict after it is plain text, and \picture is
    // another word that merely starts alike.
    EXPECT_TRUE(RtfReader::leftOut("{\\rtf1 plain \\\\pict text \\picture}").isEmpty());
    // Counted are the PNG, the JPEG inside \shppict and the binary picture; the \nonshppict copy
    // is not. \bin4 takes the next four bytes, {\pi, as data, so that brace opens no group and the
    // one after them closes the picture.
    EXPECT_EQ(
        RtfReader::leftOut("{\\rtf1{\\pict\\pngblip 89504e47}"
                           "{\\*\\shppict{\\pict\\jpegblip ffd8}}{\\nonshppict{\\pict\\wmetafile8 0100}}"
                           "{\\pict\\bin4 {\\pi}end}"),
        QStringList { "3 pictures" });
    EXPECT_EQ(RtfReader::leftOut("{\\rtf1{\\pict\\pngblip 00}}"), QStringList { "1 picture" });
}

TEST(RtfReader, ReadsHyperlinkFieldsAsAnchors)
{
    // \fldinst holds the address and is not shown, \fldrslt holds the text that is. The link ends
    // with the field, so the words after it must be no anchor.
    const QByteArray rtf = "{\\rtf1\\ansi see {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/a\"}}"
                           "{\\fldrslt{\\ul the site}}} now}";
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(rtf, &doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("see the site now"));
    const TextRun* link = findRun(doc, QStringLiteral("the site"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->format.isAnchor());
    EXPECT_EQ(link->format.anchorHref(), QStringLiteral("https://example.org/a"));
    EXPECT_FALSE(findRun(doc, QStringLiteral(" now"))->format.isAnchor());
}

TEST(RtfReader, RefusesWhatIsNotRtfAndSurvivesDamage)
{
    QTextDocument doc;
    QString error;
    EXPECT_FALSE(RtfReader::read("plain text", &doc, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_FALSE(RtfReader::read(QByteArray(), &doc, &error));

    // Nesting beyond the limit is refused, not followed.
    QByteArray deep = "{\\rtf1 ";
    // So many open groups could overflow the stack of a reader that calls itself for each one.
    deep += QByteArray(100000, '{');
    EXPECT_FALSE(RtfReader::read(deep, &doc, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("deep")));

    // Truncated input is read as far as it goes.
    EXPECT_TRUE(RtfReader::read("{\\rtf1\\ansi {\\b bold", &doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("bold"));
    // The input ends before the second hex digit.
    EXPECT_TRUE(RtfReader::read("{\\rtf1 a\\'4", &doc));
    // Numbers too large for an int and a colour missing from the table must not make the whole
    // document fail.
    EXPECT_TRUE(RtfReader::read("{\\rtf1 \\fs99999999999999999999 \\u99999999999 \\cf77 x}", &doc));

    // Random damage to a real document never crashes the reader.
    const QByteArray good = "{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}{\\colortbl;\\red1\\green2\\blue3;}\n"
                            "\\f0\\fs24\\cf1 Hello \\b world\\b0\\par\\pard\\qc \\u8364? "
                            "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt y}}}";
    // A fixed seed gives the same damaged documents in each run, so a failure can be repeated.
    QRandomGenerator rng(42);
    for (int round = 0; round < 300; ++round) {
        QByteArray bad = good;
        // bounded(6) gives 0 to 5, so a round makes 1 to 6 overwrites; the length stays as it was.
        const int edits = 1 + rng.bounded(6);
        for (int e = 0; e < edits; ++e) {
            const int at = rng.bounded(bad.size());
            // Mostly signs and digits that matter to RTF, so the damage hits groups, escapes and
            // numbers more than plain letters. The - 1 below leaves out the closing zero that
            // sizeof counts.
            static const char pool[] = "{}\\'u-0123456789abcfx;\" ";
            bad[at] = pool[rng.bounded(int(sizeof(pool) - 1))];
        }
        QTextDocument scratch;
        // Either result will do, since some edits spoil the header and others do not.
        RtfReader::read(bad, &scratch);
    }
}

TEST(RtfWriter, RoundTripKeepsTextAndFormatting)
{
    QTextDocument source;
    QTextCursor cursor(&source);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setLeftMargin(18);
    cursor.setBlockFormat(centred);
    QTextCharFormat title;
    title.setFontFamilies({ QStringLiteral("DejaVu Sans") });
    title.setFontPointSize(20);
    title.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("Title {with} braces \\ and €"), title);

    QTextBlockFormat left;
    left.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    QTextCharFormat body;
    body.setFontFamilies({ QStringLiteral("DejaVu Serif") });
    body.setFontPointSize(11);
    // The new block gets its own format; without it the paragraph would inherit the centring and
    // the margin.
    cursor.insertBlock(left, body);
    cursor.insertText(QStringLiteral("plain "), body);
    QTextCharFormat styled = body;
    styled.setFontItalic(true);
    styled.setFontUnderline(true);
    styled.setForeground(QColor(10, 120, 30));
    styled.setBackground(QColor(250, 240, 200));
    cursor.insertText(QStringLiteral(u"grün\tαβγ"), styled);
    QTextCharFormat link = body;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org"));
    cursor.insertText(QStringLiteral("link"), link);

    const QByteArray rtf = RtfWriter::write(source);
    ASSERT_TRUE(RtfReader::looksLikeRtf(rtf));
    // Characters such as € must therefore go out as escapes. Where char is signed, a byte above
    // 0x7f is negative and would pass the comparison without the cast.
    for (char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "RTF must be 7-bit";

    QTextDocument back;
    QString error;
    ASSERT_TRUE(RtfReader::read(rtf, &back, &error)) << error.toStdString();
    EXPECT_EQ(back.toPlainText(), source.toPlainText());
    ASSERT_EQ(back.blockCount(), 2);
    EXPECT_EQ(blockAt(back, 0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // 18 points are 360 twips, a whole number, so nothing is lost to rounding.
    EXPECT_DOUBLE_EQ(blockAt(back, 0).blockFormat().leftMargin(), 18.0);

    // Found as one run, so the escapes for braces, backslash and € neither changed the text nor
    // split its format.
    const TextRun* t = findRun(back, QStringLiteral("Title {with} braces \\ and €"));
    ASSERT_TRUE(t);
    EXPECT_GE(t->format.fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(t->format.fontPointSize(), 20.0);
    EXPECT_EQ(t->format.fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Sans"));

    const TextRun* s = findRun(back, QStringLiteral(u"grün\tαβγ"));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->format.fontItalic());
    EXPECT_TRUE(s->format.fontUnderline());
    EXPECT_EQ(s->format.foreground().color(), QColor(10, 120, 30));
    EXPECT_EQ(s->format.background().color(), QColor(250, 240, 200));
    EXPECT_EQ(s->format.fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));

    const TextRun* l = findRun(back, QStringLiteral("link"));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->format.anchorHref(), QStringLiteral("https://example.org"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.rtf"));
    ASSERT_TRUE(RtfWriter::writeFile(source, path));
    auto fromFile = RtfReader::documentFromFile(path);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->toPlainText(), source.toPlainText());
    QString missing;
    // A file that is not there gives no document and a reason in the string.
    EXPECT_FALSE(RtfReader::documentFromFile(dir.filePath(QStringLiteral("none.rtf")), &missing));
    EXPECT_FALSE(missing.isEmpty());
}
