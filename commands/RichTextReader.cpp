/*
 * Turns rich-text bytes into formatted text in a QTextDocument in one forward pass. The main loop
 * sends braces to a stack of states, backslashes to the control-word parser and other bytes to a
 * routine that files them by the current destination: body text, font table, colour table or
 * nothing. Body text gathers in a buffer that is written out under the current format, so the
 * buffer has to be flushed before a change of format takes effect. Fonts and colours are looked up
 * at that moment, which is why their tables must come before the text that uses them.
 */
#include "commands/RichTextReader.h"

#include <QColor>
#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace VRL_RichTextReader {

namespace {

// Groups nested deeper than this are refused (no real document comes near).
constexpr int kMaxDepth = 2000;

// Windows code page 1252, the code page of nearly every rich-text file:
// 0x80-0x9F differ from Latin-1.
QChar fromCodePage1252(uchar byte)
{
    // Indexed by byte minus 0x80: 0x93 gives entry 19, U+201C, the left double quote. 0xFFFD marks
    // the bytes the code page leaves unassigned.
    static const char16_t high[32] = { 0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
        0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D,
        0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178 };
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(high[byte - 0x80]);
    return QChar(byte);
}

// Where the characters of the current group go; Skip drops them.
enum class Destination { Text, Skip, FontTable, ColorTable };

// The settings a group inherits from the one around it. An opening brace saves a copy and the
// closing brace brings it back, so a change made inside a group ends with it.
struct State
{
    Destination destination = Destination::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // -1 means no font chosen yet; the font table stores nothing under it.
    int font = -1;
    // Sizes are counted in half points, so 24 is 12 pt.
    int halfPoints = 24;
    int color = 0;
    int unicodeSkip = 1;
    Qt::Alignment alignment = Qt::AlignLeft;
};

class Reader
{
public:
    Reader(const QByteArray& rtf, QTextDocument& document)
        : m_in(rtf)
        , m_cursor(&document)
    {
    }

    bool run()
    {
        // The only check on the kind of input; the opening brace is not consumed here, so the loop
        // still pushes the outermost group.
        if (!m_in.startsWith("{\\rtf"))
            return false;
        m_blockFormat.setAlignment(Qt::AlignLeft);
        m_cursor.setBlockFormat(m_blockFormat);
        while (m_pos < m_in.size()) {
            const char c = m_in.at(m_pos++);
            switch (c) {
            case '{':
                flush();
                if (int(m_stack.size()) >= kMaxDepth)
                    return false;
                // The current state stays in force, so the inner group starts with the outer one's
                // settings.
                m_stack.push_back(m_state);
                break;
            case '}':
                // Both calls read the state of the group that is closing, so they must come before
                // the pop.
                flush();
                endGroup();
                // A closing brace without an open group ends the reading as a success, with the
                // text so far already flushed.
                if (m_stack.empty())
                    return true;
                m_state = m_stack.back();
                m_stack.pop_back();
                break;
            case '\\':
                controlWord();
                break;
            case '\r':
            // Bare line breaks only lay out the source; paragraphs come from control words.
            case '\n':
                break;
            default:
                character(QChar(uchar(c)));
                break;
            }
        }
        // Input that stops inside open groups is accepted, and its last text is still written.
        flush();
        return true;
    }

private:
    // Takes one decoded character, whether it came from a plain byte, a hex escape or a named
    // symbol, so each of these counts as one when fallback characters are being skipped.
    void character(QChar c)
    {
        if (m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        switch (m_state.destination) {
        case Destination::Text:
            m_pending += c;
            break;
        case Destination::FontTable:
            // A semicolon ends a font name, which is stored under the number set by the last \f.
            if (c == QLatin1Char(';')) {
                if (m_state.font >= 0)
                    m_fonts.insert(m_state.font, m_fontName.trimmed());
                m_fontName.clear();
            } else {
                m_fontName += c;
            }
            break;
        case Destination::ColorTable:
            if (c == QLatin1Char(';')) {
                // An entry without components is stored as an invalid colour, meaning the default.
                // For ";\red255\green0\blue0;" index 0 is invalid and index 1 is red.
                m_colors.push_back(m_colorSet ? m_color : QColor());
                m_color = QColor(0, 0, 0);
                m_colorSet = false;
            }
            break;
        case Destination::Skip:
            break;
        }
    }

    void endGroup()
    {
        // Catches a font name that the group ended without a semicolon. After a semicolon the name
        // is already empty, and the test keeps that from overwriting the stored one.
        if (m_state.destination == Destination::FontTable && m_state.font >= 0
            && !m_fontName.trimmed().isEmpty())
            m_fonts.insert(m_state.font, m_fontName.trimmed());
        m_fontName.clear();
    }

    // The text gathered so far, in the format in force.
    void flush()
    {
        if (m_pending.isEmpty())
            return;
        QTextCharFormat format;
        if (const auto font = m_fonts.constFind(m_state.font); font != m_fonts.constEnd() && !font->isEmpty())
            format.setFontFamilies({ *font });
        // The clamp keeps the size between 1 and 1500 pt whatever the file says; 24 half points
        // give 12 pt.
        format.setFontPointSize(std::clamp(m_state.halfPoints, 2, 3000) / 2.0);
        format.setFontWeight(m_state.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(m_state.italic);
        format.setFontUnderline(m_state.underline);
        format.setFontStrikeOut(m_state.strike);
        // Index 0, an index past the table and an entry without components all leave the
        // foreground unset.
        if (m_state.color > 0 && m_state.color < int(m_colors.size())
            && m_colors[size_t(m_state.color)].isValid())
            format.setForeground(m_colors[size_t(m_state.color)]);
        // Alignment belongs to the whole paragraph, so the value in force at its last flush wins.
        if (m_blockFormat.alignment() != m_cursor.blockFormat().alignment())
            m_cursor.setBlockFormat(m_blockFormat);
        m_cursor.insertText(m_pending, format);
        m_pending.clear();
    }

    void paragraph()
    {
        flush();
        // Set here as well because flush() returns early on an empty buffer, and an empty
        // paragraph needs its alignment too. The new block starts with the same format.
        m_cursor.setBlockFormat(m_blockFormat);
        m_cursor.insertBlock(m_blockFormat);
    }

    void text(const QString& s)
    {
        for (QChar c : s)
            character(c);
    }

    // Reads a backslash sequence with m_pos just after the backslash: a letter starts a word with
    // an optional signed number, anything else is a one-character symbol. A backslash at the very
    // end of the input is ignored.
    void controlWord()
    {
        if (m_pos >= m_in.size())
            return;
        const char first = m_in.at(m_pos);
        if (!std::isalpha(uchar(first))) {
            ++m_pos;
            controlSymbol(first);
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_in.size() && std::isalpha(uchar(m_in.at(m_pos))) && m_pos - start < 32)
            ++m_pos;
        const QByteArray word = m_in.mid(start, m_pos - start);
        bool hasParameter = false;
        qint64 parameter = 0;
        const qsizetype numberStart = m_pos;
        if (m_pos < m_in.size() && (m_in.at(m_pos) == '-' || std::isdigit(uchar(m_in.at(m_pos))))) {
            ++m_pos;
            // At most 11 characters, sign included, so the number fits in 64 bits.
            while (m_pos < m_in.size() && std::isdigit(uchar(m_in.at(m_pos))) && m_pos - numberStart < 11)
                ++m_pos;
            bool ok = false;
            parameter = m_in.mid(numberStart, m_pos - numberStart).toLongLong(&ok);
            hasParameter = ok;
        }
        // One space ends a control word and belongs to it.
        if (m_pos < m_in.size() && m_in.at(m_pos) == ' ')
            ++m_pos;
        // Binary data follows as raw bytes, braces included.
        if (word == "bin") {
            // The jump is cut to the bytes that remain, so an overlong count ends at the end of
            // the input.
            if (hasParameter && parameter > 0)
                m_pos += std::min<qint64>(parameter, m_in.size() - m_pos);
            return;
        }
        // Clamped before narrowing, so the int conversion and the later additions cannot overflow.
        apply(word, hasParameter, int(std::clamp<qint64>(parameter, -1000000, 1000000)));
    }

    void controlSymbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            character(QLatin1Char(c));
            break;
        case '~':
            character(QChar(0x00A0));
            break;
        case '_':
            character(QChar(0x2011));
            break;
        case '-':
            break;
        // Marks a destination that readers may ignore; the rest of the group is dropped until its
        // closing brace restores the outer state.
        case '*':
            m_state.destination = Destination::Skip;
            break;
        case '\'': {
            bool ok = false;
            // Two hex digits name one byte: \'93 becomes U+201C. If they do not parse, both
            // characters are passed over. Near the end of the input m_pos may move past it, which
            // the loop's bound check allows for.
            const uint byte = m_in.mid(m_pos, 2).toUInt(&ok, 16);
            m_pos += 2;
            if (ok)
                character(fromCodePage1252(uchar(byte)));
            break;
        }
        case '\r':
        case '\n':
            // A backslash before a line break acts as \par, but only in body text.
            if (m_state.destination == Destination::Text)
                paragraph();
            break;
        default:
            break;
        }
    }

    // Carries out one control word. The order of the tests matters: words that open a destination
    // are recognised everywhere, colour components only in the colour table, and \f before the
    // body-text test because the font table needs it too. Below that test the words affect body
    // text only, and unknown ones are ignored.
    void apply(const QByteArray& word, bool hasParameter, int parameter)
    {
        // A switch without a number or with a nonzero one turns on, so \b and \b1 start bold and
        // \b0 ends it.
        const bool on = !hasParameter || parameter != 0;
        static const QList<QByteArray> skipped { "pict", "object", "header", "headerl", "headerr", "headerf",
            "footer", "footerl", "footerr", "footerf", "footnote", "fldinst", "info", "stylesheet",
            "listtable", "listoverridetable", "revtbl", "rsidtbl", "generator", "xmlnstbl", "themedata",
            "colorschememapping", "latentstyles", "datastore", "bkmkstart", "bkmkend", "pgdsctbl", "filetbl",
            "mmathPr" };
        if (word == "fonttbl") {
            m_state.destination = Destination::FontTable;
        } else if (word == "colortbl") {
            m_state.destination = Destination::ColorTable;
        } else if (skipped.contains(word)) {
            m_state.destination = Destination::Skip;
        } else if (m_state.destination == Destination::ColorTable) {
            if (word == "red")
                m_color.setRed(std::clamp(parameter, 0, 255));
            else if (word == "green")
                m_color.setGreen(std::clamp(parameter, 0, 255));
            else if (word == "blue")
                m_color.setBlue(std::clamp(parameter, 0, 255));
            m_colorSet = true;
        } else if (word == "f") {
            flush();
            m_state.font = parameter;
        } else if (m_state.destination != Destination::Text) {
            if (word == "u" && hasParameter)
                character(QChar(ushort(parameter < 0 ? parameter + 65536 : parameter)));
        } else if (word == "par" || word == "sect" || word == "page") {
            paragraph();
        } else if (word == "line") {
            // A line separator breaks the line without starting a new paragraph.
            character(QChar(QChar::LineSeparator));
        } else if (word == "tab" || word == "cell") {
            // Table cells become tabs and \row ends the paragraph, so a table row reads as one
            // tabbed line.
            character(QLatin1Char('\t'));
        } else if (word == "row") {
            paragraph();
        } else if (word == "b") {
            flush();
            m_state.bold = on;
        } else if (word == "i") {
            flush();
            m_state.italic = on;
        } else if (word == "ul") {
            flush();
            m_state.underline = on;
        } else if (word == "ulnone") {
            flush();
            m_state.underline = false;
        } else if (word == "strike") {
            flush();
            m_state.strike = on;
        } else if (word == "fs" && hasParameter) {
            flush();
            m_state.halfPoints = parameter;
        } else if (word == "cf") {
            flush();
            m_state.color = parameter;
        } else if (word == "plain") {
            flush();
            // Only character formatting goes back to its defaults. The destination and the
            // fallback count are not formatting and must survive the reset.
            const State kept = m_state;
            m_state = State();
            m_state.destination = kept.destination;
            m_state.unicodeSkip = kept.unicodeSkip;
        } else if (word == "pard") {
            flush();
            // Alignment is kept outside State, so it lasts until the next alignment word or \pard,
            // not until the group closes.
            m_blockFormat.setAlignment(Qt::AlignLeft);
        } else if (word == "ql" || word == "qr" || word == "qc" || word == "qj") {
            flush();
            m_blockFormat.setAlignment(word == "qr" ? Qt::AlignRight
                    : word == "qc"                  ? Qt::AlignHCenter
                    : word == "qj"                  ? Qt::AlignJustify
                                                    : Qt::AlignLeft);
        } else if (word == "uc" && hasParameter) {
            m_state.unicodeSkip = std::clamp(parameter, 0, 10);
        } else if (word == "u" && hasParameter) {
            character(QChar(ushort(parameter < 0 ? parameter + 65536 : parameter)));
            m_skipChars = m_state.unicodeSkip;
        } else if (word == "emdash") {
            character(QChar(0x2014));
        } else if (word == "endash") {
            character(QChar(0x2013));
        } else if (word == "bullet") {
            character(QChar(0x2022));
        } else if (word == "lquote") {
            character(QChar(0x2018));
        } else if (word == "rquote") {
            character(QChar(0x2019));
        } else if (word == "ldblquote") {
            character(QChar(0x201C));
        } else if (word == "rdblquote") {
            character(QChar(0x201D));
        }
    }

    // A reference, not a copy: the bytes must outlive the reader.
    const QByteArray& m_in;
    qsizetype m_pos = 0;
    QTextCursor m_cursor;
    QTextBlockFormat m_blockFormat;
    State m_state;
    std::vector<State> m_stack;
    // Body text waiting to be inserted, all of it in one character format.
    QString m_pending;
    int m_skipChars = 0;
    QHash<int, QString> m_fonts;
    QString m_fontName;
    std::vector<QColor> m_colors;
    QColor m_color { 0, 0, 0 };
    // Whether the current colour entry has had a control word since the last semicolon.
    bool m_colorSet = false;
};

} // namespace

bool read(const QByteArray& rtf, QTextDocument& document)
{
    document.clear();
    if (!Reader(rtf, document).run()) {
        // A refusal for deep nesting can come after text was inserted, so the partial result is
        // removed and the caller gets an empty document.
        document.clear();
        return false;
    }
    return true;
}

} // namespace VRL_RichTextReader
