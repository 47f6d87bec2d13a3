// Rich Text Format reader on QTextDocument.
#include "platform/text/Rtf.h"
#include "platform/text/WordTextBuilder.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVector>

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace plat::text {

namespace {

// Says what becomes of the text in the current group. It is part of the group's state, so a
// destination ends by itself at the closing brace.
enum class Destination {
    Text, // visible text
    FontTable, // \fonttbl
    ColorTable, // \colortbl
    FieldInst, // \fldinst: the field's instruction, collected as text
    Skip, // anything we do not show
};

// Filled piece by piece while the font table is read: the number first, then the character set and
// the name.
struct FontEntry
{
    QString name;
    int codepage = 0; // 0: the document's code page
};

// Everything a group can change. An opening brace copies it and a closing brace drops the copy,
// which is how formatting ends with its group.
struct GroupState
{
    QTextCharFormat chars;
    QTextBlockFormat block;
    Destination destination = Destination::Text;
    int unicodeSkip = 1; // \ucN
    // In the font table this is the entry being filled; in text it is the current font, which also
    // decides the code page of bytes. -1 means none.
    int fontNumber = -1;
    bool ignorableNext = false; // after \*
};

// Code page number (as \ansicpgN or a font's \fcharsetN gives it) to a decoder name.
QByteArray decoderNameForCodepage(int codepage)
{
    switch (codepage) {
    case 0:
    case 1252:
        return "windows-1252";
    case 10000:
        return "macintosh";
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 65001:
        return "UTF-8";
    default:
        // These code pages follow one naming pattern, so 1251 becomes "windows-1251".
        if (codepage == 874 || (codepage >= 1250 && codepage <= 1258))
            return "windows-" + QByteArray::number(codepage);
        // The decoder may not know such a name; flushBytes then has a fallback.
        return "cp" + QByteArray::number(codepage);
    }
}

// Turns a font's character set into a code page. 0 is not a code page here but the sign that the
// font has none of its own.
int codepageForCharset(int charset)
{
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0; // ANSI, default and symbol fonts use the document's code page
    }
}

// Reads the data once from front to back. Bytes above ASCII wait in m_pendingBytes until they can
// be decoded, and decoded text waits in m_pendingText until its format changes or the paragraph
// ends. Whatever depends on the order of the text must empty the first buffer before the second.
class Parser
{
public:
    Parser(const QByteArray& data, QTextDocument* document, const RtfReadOptions& options)
        : m_data(data)
        , m_document(document)
        , m_cursor(document)
        , m_options(options)
    {
    }

    bool run(QString* error);

private:
    // Input
    bool atEnd() const { return m_pos >= m_data.size(); }
    char peek() const { return m_data.at(m_pos); }

    // Groups
    bool openGroup();
    void closeGroup();
    // Needs an open group; run() skips anything that comes before the first one.
    GroupState& state() { return m_stack.back(); }

    // Tokens
    void controlWord(const QByteArray& word, bool hasParam, int param);
    void controlSymbol(char symbol);
    void textByte(char byte);
    void hexByte(unsigned char byte);
    void unicodeChar(int value);

    // Output
    void appendText(const QString& text);
    void flushBytes();
    // Hands decoded text to a destination that takes text.
    void routeText(Destination d, const QString& text);
    void flushText();
    void endParagraph();
    void applyFontNumber(int number);
    int effectiveCodepage() const;

    // Tables
    void fontTableText(const QString& text);
    void colorTableSeparator();

    // A reference, so the caller's data must outlive the parser.
    const QByteArray& m_data;
    QTextDocument* m_document;
    QTextCursor m_cursor;
    RtfReadOptions m_options;
    qsizetype m_pos = 0;

    std::vector<GroupState> m_stack;
    int m_documentCodepage = 1252;
    int m_defaultFont = -1;
    QHash<int, FontEntry> m_fonts;
    // The position is the number used by \cf and its relatives; an entry without a value is the
    // automatic colour.
    QVector<std::optional<QColor>> m_colors;
    // The components since the last separator. -1 means not given, which must stay distinct from a
    // given 0.
    int m_red = -1, m_green = -1, m_blue = -1;

    QString m_pendingText;
    QTextCharFormat m_pendingFormat;
    // Bytes are collected rather than decoded singly because one character may take several, for
    // example in Shift_JIS.
    QByteArray m_pendingBytes;
    int m_pendingBytesCodepage = 0;
    int m_skipFallback = 0; // characters still to skip after \uN
    bool m_ended = false; // the outermost group has closed
    // The document's first block is there already and is not made by endParagraph, so it must be
    // given its properties separately.
    bool m_firstBlock = true;

    // Field currently being read (\field ... \fldinst ... \fldrslt).
    QString m_fieldInstruction;
};

bool Parser::openGroup()
{
    // Pending bytes belong to the outer group and go to its destination, so they are decoded
    // before the new state is pushed.
    flushBytes();
    // With a limit of 512, the group that would be the 513th open at once is refused.
    if (static_cast<int>(m_stack.size()) >= m_options.maxGroupDepth)
        return false;
    GroupState next = m_stack.empty() ? GroupState {} : m_stack.back();
    // The mark set by \* concerns the next word of the same group and is not inherited.
    next.ignorableNext = false;
    m_stack.push_back(next);
    m_skipFallback = 0;
    return true;
}

void Parser::closeGroup()
{
    // Done while the group's state is still on the stack, since that state says where the bytes
    // go.
    flushBytes();
    if (m_stack.empty())
        return;
    const GroupState leaving = m_stack.back();
    if (m_stack.size() == 1) {
        // The document ends: its last paragraph takes the properties in effect now.
        flushText();
        m_cursor.setBlockFormat(leaving.block);
    }
    if (leaving.destination == Destination::FontTable && leaving.fontNumber >= 0) {
        // A font name without its terminating semicolon.
        FontEntry& entry = m_fonts[leaving.fontNumber];
        entry.name = entry.name.trimmed();
    }
    m_stack.pop_back();
    m_skipFallback = 0;
    // What follows the outermost group is not read; run() stops at this flag.
    if (m_stack.empty())
        m_ended = true;
}

// The current font's code page goes before the document's, so one document can mix scripts by
// changing fonts.
int Parser::effectiveCodepage() const
{
    if (!m_stack.empty()) {
        const int font = m_stack.back().fontNumber;
        const auto it = m_fonts.constFind(font);
        if (it != m_fonts.constEnd() && it->codepage != 0)
            return it->codepage;
    }
    return m_documentCodepage;
}

void Parser::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    QString text;
    // Uses the code page noted when the bytes were collected, not the one in effect now.
    QStringDecoder decoder(decoderNameForCodepage(m_pendingBytesCodepage).constData());
    // With no decoder for the code page each byte becomes the Latin-1 character of the same value,
    // so the text keeps its length.
    if (decoder.isValid())
        text = decoder.decode(m_pendingBytes);
    else
        text = QString::fromLatin1(m_pendingBytes);
    m_pendingBytes.clear();
    // Route through the normal text path without coming back here.
    routeText(m_stack.empty() ? Destination::Skip : m_stack.back().destination, text);
}

void Parser::routeText(Destination d, const QString& text)
{
    switch (d) {
    case Destination::Text:
        // The format is noted with the first piece of a run, so formatting words read later cannot
        // change text already collected. When it differs, the old run is inserted first.
        if (m_pendingText.isEmpty())
            m_pendingFormat = state().chars;
        else if (m_pendingFormat != state().chars) {
            flushText();
            m_pendingFormat = state().chars;
        }
        m_pendingText += text;
        break;
    case Destination::FontTable:
        fontTableText(text);
        break;
    case Destination::FieldInst:
        // The instruction may arrive in several pieces and is examined only at \fldrslt.
        m_fieldInstruction += text;
        break;
    default:
        break;
    }
}

void Parser::appendText(const QString& text)
{
    // Bytes still waiting come before this text in the document, so they must be routed first.
    flushBytes();
    if (m_stack.empty())
        return;
    // In the colour table only the semicolons count as text; the components come as control words.
    if (state().destination == Destination::ColorTable) {
        for (QChar c : text)
            if (c == QLatin1Char(';'))
                colorTableSeparator();
        return;
    }
    routeText(state().destination, text);
}

void Parser::flushText()
{
    if (m_pendingText.isEmpty())
        return;
    // Gives the first block its properties as soon as it gets text; later blocks get theirs from
    // insertBlock.
    if (m_firstBlock) {
        m_cursor.setBlockFormat(state().block);
        m_firstBlock = false;
    }
    m_cursor.insertText(m_pendingText, m_pendingFormat);
    m_pendingText.clear();
}

void Parser::endParagraph()
{
    // Bytes first, then text: decoding adds to the pending text, which must be complete before the
    // block is closed.
    flushBytes();
    flushText();
    // The paragraph properties in effect at \par belong to the paragraph it ends.
    m_cursor.setBlockFormat(state().block);
    // An empty paragraph has no text to carry a format, so the block's own decides its height.
    m_cursor.setBlockCharFormat(state().chars);
    // The new paragraph starts with the same properties, since in RTF they hold until \pard or
    // another change.
    m_cursor.insertBlock(state().block, state().chars);
    m_firstBlock = false;
}

void Parser::fontTableText(const QString& text)
{
    GroupState& s = state();
    // Text before the first \fN belongs to no font.
    if (s.fontNumber < 0)
        return;
    for (QChar c : text) {
        FontEntry& entry = m_fonts[s.fontNumber];
        if (c == QLatin1Char(';')) {
            entry.name = entry.name.trimmed();
            continue;
        }
        // Bounds the name when the input has no semicolon to end it.
        if (entry.name.size() < 256)
            entry.name += c;
    }
}

// Stores one colour at each semicolon. A table of ";\red255\green0\blue0;" gives the automatic
// colour as number 0 and red as number 1.
void Parser::colorTableSeparator()
{
    // Bounds the table; numbers beyond it later count as no colour.
    if (m_colors.size() >= 4096)
        return;
    // An entry without any component is automatic. If only some are given, the missing ones are
    // still -1 and are raised to 0.
    if (m_red < 0 && m_green < 0 && m_blue < 0)
        m_colors.append(std::nullopt); // the "automatic" colour
    else
        m_colors.append(QColor(qBound(0, m_red, 255), qBound(0, m_green, 255), qBound(0, m_blue, 255)));
    m_red = m_green = m_blue = -1;
}

void Parser::applyFontNumber(int number)
{
    GroupState& s = state();
    // Kept even if the font is unknown or has no name yet; the family then stays as it was.
    s.fontNumber = number;
    const auto it = m_fonts.constFind(number);
    if (it != m_fonts.constEnd() && !it->name.isEmpty())
        s.chars.setFontFamilies({ it->name });
}

void Parser::unicodeChar(int value)
{
    // The parameter is a signed 16-bit number, so characters from U+8000 up are written as
    // negatives: -3913 plus 65536 is 61623, which is U+F0B7.
    if (value < 0)
        value += 65536;
    // What is still outside 16 bits becomes the replacement character. A character beyond U+FFFF
    // comes as two escapes whose halves join in the string.
    if (value < 0 || value > 0xFFFF)
        value = 0xFFFD;
    appendText(QString(QChar(static_cast<char16_t>(value))));
    m_skipFallback = state().unicodeSkip;
}

void Parser::textByte(char byte)
{
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    // Line breaks in the source only lay out the file; paragraphs come from control words.
    if (byte == '\r' || byte == '\n')
        return;
    if (byte == '\t') {
        appendText(QStringLiteral("\t"));
        return;
    }
    // A raw byte above ASCII needs the code page just as a \'hh escape does, so both take the same
    // way.
    if (static_cast<unsigned char>(byte) >= 0x80) {
        hexByte(static_cast<unsigned char>(byte));
        return;
    }
    appendText(QString(QLatin1Char(byte)));
}

void Parser::hexByte(unsigned char byte)
{
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    if (m_stack.empty())
        return;
    const Destination d = state().destination;
    // Nothing is collected for destinations that take no encoded text, which also saves decoding
    // skipped content.
    if (d == Destination::Skip || d == Destination::ColorTable)
        return;
    const int codepage = effectiveCodepage();
    // A change of font in the middle of the bytes changes how they are read, so those collected so
    // far are decoded on their own.
    if (!m_pendingBytes.isEmpty() && codepage != m_pendingBytesCodepage)
        flushBytes();
    m_pendingBytesCodepage = codepage;
    m_pendingBytes.append(static_cast<char>(byte));
}

void Parser::controlSymbol(char symbol)
{
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        // An escaped character is one character of the fallback, like a plain one.
        if (m_skipFallback > 0) {
            --m_skipFallback;
            return;
        }
        appendText(QString(QLatin1Char(symbol)));
        return;
    case '~':
        appendText(QString(QChar(0x00A0)));
        return;
    case '-':
        appendText(QString(QChar(0x00AD)));
        return;
    case '_':
        appendText(QString(QChar(0x2011)));
        return;
    case '*':
        // Only remembered here; controlWord decides when it knows the word that follows.
        state().ignorableNext = true;
        return;
    case '\n':
    case '\r':
        // A backslash before a line break means the same as \par, and makes a paragraph only in
        // visible text.
        if (state().destination == Destination::Text)
            endParagraph();
        return;
    case '\t':
        appendText(QStringLiteral("\t"));
        return;
    default:
        return; // \: \| and others carry nothing we show
    }
}

// Tests are in a fixed order: fallback, destinations, tables, document settings, Unicode, then
// what acts on visible text. A word handled early returns, so moving a test can change what a word
// means inside a table or a skipped group.
void Parser::controlWord(const QByteArray& word, bool hasParam, int param)
{
    GroupState& s = state();
    const bool ignorable = s.ignorableNext;
    // Used up by this word whatever it is, so that it cannot reach a later one.
    s.ignorableNext = false;
    // A switch is on without a parameter and off with 0: \b and \b1 turn bold on, \b0 turns it
    // off.
    const bool on = !hasParam || param != 0;

    // A word in the middle of a \uN fallback counts as one skipped character.
    if (m_skipFallback > 0 && word != "u") {
        --m_skipFallback;
        return;
    }

    // Destinations.
    if (word == "fonttbl") {
        s.destination = Destination::FontTable;
        return;
    }
    if (word == "colortbl") {
        s.destination = Destination::ColorTable;
        m_red = m_green = m_blue = -1;
        return;
    }
    if (word == "fldinst") {
        // Bytes waiting here were read under the old destination, so they are routed before it
        // changes.
        flushBytes();
        s.destination = Destination::FieldInst;
        m_fieldInstruction.clear();
        return;
    }
    if (word == "fldrslt") {
        s.destination = Destination::Text;
        // A hyperlink field shows its result as a link.
        static const QRegularExpression hyperlink(
            QStringLiteral(R"(^\s*HYPERLINK\s+(?:\\l\s+)?\"([^\"]*)\")"));
        // The field's instruction group has closed by now, so its text is complete. HYPERLINK
        // "notes.html" gives notes.html as the target, and other kinds of field just show their
        // result.
        const auto match = hyperlink.match(m_fieldInstruction);
        if (match.hasMatch()) {
            // Set on the state of the result's group, so the link ends with it.
            s.chars.setAnchor(true);
            s.chars.setAnchorHref(match.captured(1));
        }
        return;
    }
    if (word == "field")
        return;
    static const char* const skipped[] = { "stylesheet", "info", "pict", "header", "headerl", "headerr",
        "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "object", "listtable",
        "listoverridetable", "revtbl", "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping",
        "latentstyles", "datastore", "nonshppict", "bkmkstart", "bkmkend", "filetbl", "annotation", "atnid",
        "atnauthor", "comment", "docvar", "pgdsctbl", "fchars", "lchars", "mmathPr", "xe", "tc", "txe",
        "userprops", "private", "NeXTGraphic", "objdata", "expandedcolortbl", "listtext", "pntext", "pntxta",
        "pntxtb", "shp", "shpinst", "sp", "do" };
    // Groups inside a skipped one copy its destination, so the whole content is dropped, however
    // deeply it nests.
    for (const char* w : skipped) {
        if (word == w) {
            s.destination = Destination::Skip;
            return;
        }
    }
    // Comes after the known destinations on purpose: \fldinst is commonly written with \* before
    // it and must still be read.
    if (ignorable && s.destination != Destination::Skip) {
        // An unknown destination marked as ignorable.
        s.destination = Destination::Skip;
        return;
    }

    // Colour table components.
    if (s.destination == Destination::ColorTable) {
        // The components are only noted; the semicolon turns them into an entry.
        if (word == "red")
            m_red = param;
        else if (word == "green")
            m_green = param;
        else if (word == "blue")
            m_blue = param;
        return;
    }

    // Font table entries.
    if (s.destination == Destination::FontTable) {
        if (word == "f" && hasParam) {
            s.fontNumber = param;
            // Makes the entry if it is new, and starts the name afresh if the number is defined
            // again.
            m_fonts[param].name.clear();
        } else if (word == "fcharset" && s.fontNumber >= 0) {
            // A \cpg that follows for the same font replaces the code page worked out here.
            m_fonts[s.fontNumber].codepage = codepageForCharset(param);
        } else if (word == "cpg" && s.fontNumber >= 0 && hasParam) {
            m_fonts[s.fontNumber].codepage = param;
        }
        return;
    }

    // Document settings.
    if (word == "ansicpg" && hasParam) {
        m_documentCodepage = param;
        return;
    }
    if (word == "ansi") {
        m_documentCodepage = 1252;
        return;
    }
    if (word == "mac") {
        m_documentCodepage = 10000;
        return;
    }
    if (word == "pc") {
        m_documentCodepage = 437;
        return;
    }
    if (word == "pca") {
        m_documentCodepage = 850;
        return;
    }
    if (word == "deff" && hasParam) {
        // Only noted; it takes effect at \plain.
        m_defaultFont = param;
        return;
    }

    // Unicode.
    if (word == "uc") {
        // The bound keeps a large count from swallowing the text after each escape. The value
        // belongs to the group and ends with it.
        s.unicodeSkip = qBound(0, param, 16);
        return;
    }
    if (word == "u" && hasParam) {
        // A new escape ends the fallback of the one before, even if that was shorter than
        // announced.
        m_skipFallback = 0;
        unicodeChar(param);
        return;
    }

    if (s.destination == Destination::Skip)
        return;

    // Special characters.
    struct Special
    {
        const char* word;
        char16_t ch;
    };
    static const Special specials[]
        = { { "tab", u'\t' }, { "line", 0x2028 }, { "emdash", 0x2014 }, { "endash", 0x2013 },
              { "bullet", 0x2022 }, { "lquote", 0x2018 }, { "rquote", 0x2019 }, { "ldblquote", 0x201C },
              { "rdblquote", 0x201D }, { "emspace", 0x2003 }, { "enspace", 0x2002 }, { "qmspace", 0x2005 },
              { "zwj", 0x200D }, { "zwnj", 0x200C }, { "ltrmark", 0x200E }, { "rtlmark", 0x200F },
              { "zwbo", 0x200B }, { "zwnbo", 0xFEFF }, { "softline", 0x2028 }, { "chpgn", 0 } };
    for (const Special& sp : specials) {
        if (word == sp.word) {
            // A character of 0 marks a word that is recognised but shows nothing.
            if (sp.ch)
                appendText(QString(QChar(sp.ch)));
            return;
        }
    }

    // Breaks of section, page and column, and the ends of table rows, become simple paragraph
    // ends.
    if (word == "par" || word == "sect" || word == "page" || word == "column" || word == "row") {
        if (s.destination == Destination::Text)
            endParagraph();
        return;
    }
    if (word == "cell" || word == "nestcell") {
        // Tables are flattened: a row with the cells a and b becomes one paragraph with a tab
        // after each.
        appendText(QStringLiteral("\t"));
        return;
    }

    // Paragraph formatting.
    if (word == "pard") {
        s.block = QTextBlockFormat();
        return;
    }
    if (word == "ql") {
        // The absolute flag keeps left on the left in a right-to-left paragraph, where Qt would
        // otherwise mirror it.
        s.block.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        return;
    }
    if (word == "qr") {
        s.block.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        return;
    }
    if (word == "qc") {
        s.block.setAlignment(Qt::AlignHCenter);
        return;
    }
    if (word == "qj" || word == "qd") {
        s.block.setAlignment(Qt::AlignJustify);
        return;
    }
    if (word == "li" || word == "lin") {
        // Lengths come in twentieths of a point, so \li720 gives 36. The other indents, the
        // spacing and the tab stops are converted the same way.
        s.block.setLeftMargin(param / 20.0);
        return;
    }
    if (word == "ri" || word == "rin") {
        s.block.setRightMargin(param / 20.0);
        return;
    }
    if (word == "fi") {
        s.block.setTextIndent(param / 20.0);
        return;
    }
    if (word == "sb") {
        s.block.setTopMargin(param / 20.0);
        return;
    }
    if (word == "sa") {
        s.block.setBottomMargin(param / 20.0);
        return;
    }
    if (word == "sl") {
        // The sign chooses the rule: \sl240 is at least 12 points, \sl-240 exactly 12, and 0 is
        // single spacing.
        if (param > 0)
            s.block.setLineHeight(param / 20.0, QTextBlockFormat::MinimumHeight);
        else if (param < 0)
            s.block.setLineHeight(-param / 20.0, QTextBlockFormat::FixedHeight);
        else
            s.block.setLineHeight(0, QTextBlockFormat::SingleHeight);
        return;
    }
    if (word == "slmult") {
        // Works on the height a preceding \sl has set. As a multiple, 240 stands for one line,
        // which is 12 after the conversion: \sl360\slmult1 stores 18 and then gives 150 percent.
        const qreal height = s.block.lineHeight();
        if (param == 1 && height > 0)
            s.block.setLineHeight(height / 12.0 * 100.0, QTextBlockFormat::ProportionalHeight);
        return;
    }
    if (word == "tx") {
        QList<QTextOption::Tab> tabs = s.block.tabPositions();
        // Each stop makes the list to be copied longer, so their number is bounded.
        if (tabs.size() < 256)
            tabs.append(QTextOption::Tab(param / 20.0, QTextOption::LeftTab));
        s.block.setTabPositions(tabs);
        return;
    }
    if (word == "rtlpar") {
        s.block.setLayoutDirection(Qt::RightToLeft);
        return;
    }
    if (word == "ltrpar") {
        s.block.setLayoutDirection(Qt::LeftToRight);
        return;
    }

    // Character formatting.
    if (word == "plain") {
        // Goes back to the document's default font, if one was given, and to 12 points, the size
        // RTF assumes when none is stated.
        s.chars = QTextCharFormat();
        if (m_defaultFont >= 0)
            applyFontNumber(m_defaultFont);
        s.chars.setFontPointSize(12.0);
        return;
    }
    if (word == "b") {
        s.chars.setFontWeight(on ? QFont::Bold : QFont::Normal);
        return;
    }
    if (word == "i") {
        s.chars.setFontItalic(on);
        return;
    }
    if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "ulth" || word == "uldash"
        || word == "uldashd" || word == "uldashdd" || word == "ulwave" || word == "ulhwave"
        || word == "ululdbwave" || word == "ulthd" || word == "ulthdash" || word == "ulldash"
        || word == "ulthldash") {
        // The many kinds of underline all become the plain one.
        s.chars.setFontUnderline(on);
        return;
    }
    if (word == "ulnone") {
        s.chars.setFontUnderline(false);
        return;
    }
    if (word == "strike" || word == "striked") {
        s.chars.setFontStrikeOut(on);
        return;
    }
    if (word == "super") {
        s.chars.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
        return;
    }
    if (word == "sub") {
        s.chars.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
        return;
    }
    if (word == "nosupersub") {
        s.chars.setVerticalAlignment(QTextCharFormat::AlignNormal);
        return;
    }
    if (word == "caps") {
        s.chars.setFontCapitalization(on ? QFont::AllUppercase : QFont::MixedCase);
        return;
    }
    if (word == "scaps") {
        s.chars.setFontCapitalization(on ? QFont::SmallCaps : QFont::MixedCase);
        return;
    }
    if (word == "f" && hasParam) {
        applyFontNumber(param);
        return;
    }
    if (word == "fs" && hasParam) {
        // Sizes come in half points: \fs24 is 12 points. 0 and negative numbers are ignored, and
        // the upper bound gives 1638 points.
        if (param > 0)
            s.chars.setFontPointSize(qBound(1, param, 3276) / 2.0);
        return;
    }
    if (word == "cf" && hasParam) {
        // Number 0, a number outside the table and an automatic entry all remove the colour, so
        // the text falls back to the default one.
        if (param > 0 && param < m_colors.size() && m_colors[param])
            s.chars.setForeground(*m_colors[param]);
        else
            s.chars.clearForeground();
        return;
    }
    if ((word == "cb" || word == "highlight" || word == "chcbpat") && hasParam) {
        if (param > 0 && param < m_colors.size() && m_colors[param])
            s.chars.setBackground(*m_colors[param]);
        else
            s.chars.clearBackground();
        return;
    }
    // Everything else (page set-up, kerning, Cocoa's own words, ...) carries
    // nothing the document keeps.
}

bool Parser::run(QString* error)
{
    // Clears the document on failure, so a caller is not left with half of the text.
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        m_document->clear();
        return false;
    };
    if (m_data.size() > m_options.maxInputBytes)
        return fail(QStringLiteral("The rich text is too large."));
    if (!RtfReader::looksLikeRtf(m_data))
        return fail(QStringLiteral("The data is not rich text (RTF)."));

    m_document->clear();
    // Made again after clearing, so that it stands at the start of the empty document.
    m_cursor = QTextCursor(m_document);

    // Splits the input into braces, text bytes, control words and control symbols; the methods
    // above give them their meaning.
    while (!atEnd() && !m_ended) {
        const char c = m_data.at(m_pos++);
        if (c == '{') {
            if (!openGroup())
                return fail(QStringLiteral("The rich text nests groups too deeply."));
            continue;
        }
        if (c == '}') {
            closeGroup();
            continue;
        }
        if (m_stack.empty())
            continue; // blanks before the first group
        if (c != '\\') {
            textByte(c);
            continue;
        }
        if (atEnd())
            break;
        const char next = m_data.at(m_pos);
        if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')) {
            const qsizetype start = m_pos;
            // The length of a word is bounded, so a long row of letters cannot grow it further.
            while (!atEnd() && m_pos - start < 32
                && ((peek() >= 'a' && peek() <= 'z') || (peek() >= 'A' && peek() <= 'Z')))
                ++m_pos;
            const QByteArray word = m_data.mid(start, m_pos - start);
            bool hasParam = false;
            bool negative = false;
            qint64 value = 0;
            // A hyphen is a sign only when a digit follows; otherwise it is left in place and read
            // as text.
            if (!atEnd() && peek() == '-' && m_pos + 1 < m_data.size() && m_data.at(m_pos + 1) >= '0'
                && m_data.at(m_pos + 1) <= '9') {
                negative = true;
                ++m_pos;
            }
            int digits = 0;
            while (!atEnd() && peek() >= '0' && peek() <= '9') {
                // Ten digits fit easily into 64 bits, so the value cannot overflow. Further digits
                // are passed over, and the clamp below brings 9999999999 down to 2147483647.
                if (digits < 10)
                    value = value * 10 + (peek() - '0');
                ++digits;
                ++m_pos;
                hasParam = true;
            }
            if (negative)
                value = -value;
            value
                = std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            if (!atEnd() && peek() == ' ')
                ++m_pos; // the delimiting blank belongs to the word
            controlWord(word, hasParam, static_cast<int>(value));
            continue;
        }
        ++m_pos;
        if (next == '\'') {
            auto hexValue = [](char h) -> int {
                if (h >= '0' && h <= '9')
                    return h - '0';
                if (h >= 'a' && h <= 'f')
                    return h - 'a' + 10;
                if (h >= 'A' && h <= 'F')
                    return h - 'A' + 10;
                return -1;
            };
            int hi = -1, lo = -1;
            // Both digits must lie within the data before either is read.
            if (m_pos + 1 < m_data.size()) {
                hi = hexValue(m_data.at(m_pos));
                lo = hexValue(m_data.at(m_pos + 1));
            }
            // The position is still just after the quote, so the characters that follow are read
            // as text.
            if (hi < 0 || lo < 0)
                continue; // a broken escape is dropped
            m_pos += 2;
            // The digits e and 9 give 14 * 16 + 9 = 233, a byte to be decoded with the code page
            // in effect.
            hexByte(static_cast<unsigned char>(hi * 16 + lo));
            continue;
        }
        controlSymbol(next);
    }

    // Input that ends with groups still open is taken as it stands.
    while (!m_stack.empty())
        closeGroup();
    return true;
}

} // namespace

// Scans the control words without building a document, so it can be called on its own. It follows
// the depth of groups only to know where a plain alternative ends.
QStringList RtfReader::leftOut(const QByteArray& rtf)
{
    word::LeftOutCounts counts;
    int depth = 0;
    // The depth of a group that is a plain alternative (\nonshppict): its
    // pictures repeat the ones before it.
    int alternativeDepth = -1;
    const qsizetype n = rtf.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = rtf.at(i);
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // Compared before the depth goes down, since the closing brace still belongs to the
            // group it ends.
            if (depth == alternativeDepth)
                alternativeDepth = -1;
            --depth;
        } else if (c == '\\' && i + 1 < n) {
            qsizetype end = i + 1;
            while (end < n && std::isalpha(static_cast<unsigned char>(rtf.at(end))))
                ++end;
            // An escaped brace must not change the depth, and an escaped backslash must not begin
            // a control word.
            if (end == i + 1) { // an escaped character
                ++i;
                continue;
            }
            const QByteArray control = rtf.mid(i + 1, end - i - 1);
            qsizetype digits = end;
            if (digits < n && rtf.at(digits) == '-')
                ++digits;
            while (digits < n && std::isdigit(static_cast<unsigned char>(rtf.at(digits))))
                ++digits;
            // The bytes may contain braces and backslashes that mean nothing. For \bin5 and a
            // blank, the scan goes on after the number, that blank and 5 bytes; a negative length
            // counts as 0.
            if (control == "bin") // binary data follows: skipped whole
                end = digits + 1 + qMax<qsizetype>(0, rtf.mid(end, digits - end).toLongLong());
            else if (control == "nonshppict" && alternativeDepth < 0)
                alternativeDepth = depth;
            else if (control == "pict" && alternativeDepth < 0)
                counts.add(QStringLiteral("picture"), QStringLiteral("pictures"));
            // The loop adds the 1 again. The limit to n covers a length that reaches past the end
            // of the data.
            i = std::min(end, n) - 1;
        }
    }
    return counts.lines();
}

bool RtfReader::looksLikeRtf(const QByteArray& data)
{
    qsizetype i = 0;
    // A UTF-8 byte-order mark or blanks may precede the header.
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size()
        && (data.at(i) == ' ' || data.at(i) == '\r' || data.at(i) == '\n' || data.at(i) == '\t'))
        ++i;
    // If fewer than five bytes are left, mid() gives a shorter piece and the comparison fails, so
    // empty input is not RTF.
    return data.mid(i, 5) == "{\\rtf";
}

bool RtfReader::read(
    const QByteArray& rtf, QTextDocument* document, QString* error, const RtfReadOptions& options)
{
    if (!document) {
        if (error)
            *error = QStringLiteral("No document to read into.");
        return false;
    }
    // A new parser for each call, as its state serves one document only.
    Parser parser(rtf, document, options);
    return parser.run(error);
}

// Brings failures of the file into the same form as those of the content: a message, an emptied
// document and false. A null document is allowed here and is reported by read().
bool RtfReader::readFile(
    const QString& path, QTextDocument* document, QString* error, const RtfReadOptions& options)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString());
        if (document)
            document->clear();
        return false;
    }
    // Tested before reading, so that an oversized file is not loaded into memory first; run()
    // tests the bytes actually read once more.
    if (file.size() > options.maxInputBytes) {
        if (error)
            *error = QStringLiteral("The rich text is too large.");
        if (document)
            document->clear();
        return false;
    }
    return read(file.readAll(), document, error, options);
}

// The caller owns the new document. On an error it is destroyed here, and the bounds are the
// default ones.
std::unique_ptr<QTextDocument> RtfReader::documentFromFile(const QString& path, QString* error)
{
    auto document = std::make_unique<QTextDocument>();
    if (!readFile(path, document.get(), error))
        return nullptr;
    return document;
}

} // namespace plat::text
