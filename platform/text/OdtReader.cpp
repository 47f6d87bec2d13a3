// OpenDocument text (.odt): content.xml with the styles of styles.xml (the
// named ones, the defaults and the list styles), and the pictures it holds.
#include "platform/text/WordTextBuilder.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <functional>

namespace plat::text::word {

namespace {

// Holds what one style states itself, without what it inherits. Parents are names and are followed
// only when the style is used, so a style may stand before its parent or in the other part.
struct OdfStyle
{
    QString parent;
    QString listStyle;
    RunProperties run;
    ParagraphProperties paragraph;
};

// One level of a list style. The default values also stand in for a level the list style does not
// declare, because label() looks levels up with QHash::value.
struct OdfListLevel
{
    bool bullet = false;
    QString bulletChar;
    QString format; // "1", "a", "A", "i", "I", "" (no number)
    QString prefix, suffix;
    // How many levels the number shows, counted back from its own: 2 on the third level gives the
    // numbers of levels 2 and 3, such as "4.1".
    int displayLevels = 1;
    int start = 1;
};

// Reads one document in one pass. The styles, fonts and lists are collected into the tables below
// first, and the body is then turned into calls on the builder, so the tables must be filled
// before the first paragraph is met.
class Odt : public PartReader
{
public:
    Odt(const QHash<QString, QByteArray>& files, TextBuilder& builder, const WordReadOptions& options)
        : PartReader(files, options)
        , m_builder(builder)
    {
    }

    bool read(QString* error);

private:
    void readStyleContainer(QXmlStreamReader& x);
    void readStyle(QXmlStreamReader& x, bool isDefault);
    void readListStyle(QXmlStreamReader& x);
    void readFontFaces(QXmlStreamReader& x);
    RunProperties readTextProperties(QXmlStreamReader& x);
    ParagraphProperties readParagraphProperties(QXmlStreamReader& x);

    RunProperties styleRun(const QString& name, int depth = 0) const;
    ParagraphProperties styleParagraph(const QString& name, int depth = 0) const;
    QString styleList(const QString& name, int depth = 0) const;

    void readBlocks(QXmlStreamReader& x);
    void readParagraph(QXmlStreamReader& x);
    void readInline(QXmlStreamReader& x, const RunProperties& run, const QString& link);
    void addCharacters(const QString& text, const RunProperties& run, const QString& link);
    void readList(QXmlStreamReader& x, const QString& inheritedStyle);
    void readTable(QXmlStreamReader& x);
    void readFrame(QXmlStreamReader& x);
    QString label(const QString& listStyle, int level);

    TextBuilder& m_builder;
    QHash<QString, QString> m_fonts; // font face name -> family
    QHash<QString, OdfStyle> m_styles; // paragraph and text styles by name
    // The starting point of a style chain, filled from the default style of the paragraph family
    // alone.
    RunProperties m_defaultRun;
    ParagraphProperties m_defaultParagraph;
    QHash<QString, QHash<int, OdfListLevel>> m_lists;
    // Per list style, the last number given on each level. The vectors have 11 places so that
    // levels 1 to 10 index them directly; 0 means the level has not counted yet.
    QHash<QString, QVector<int>> m_counters;
    int m_listLevel = 0; // 0 outside lists
    QString m_listStyle;
    bool m_listItemLabelPending = false;
    bool m_listHeader = false;
    // Whether the last character written was a blank. It is a member because white space is folded
    // across the borders of spans, not only within one piece of text.
    bool m_lastWasSpace = true;
};

// Fills the table that readTextProperties looks face names up in. Both parts declare faces, and a
// later declaration of the same name replaces the earlier one.
void Odt::readFontFaces(QXmlStreamReader& x)
{
    children(x, [&] {
        if (x.name() == QLatin1String("font-face")) {
            QString family = xmlAttribute(x, QLatin1String("font-family"));
            // The family may be quoted inside the attribute, as in 'Liberation Serif' with its
            // quotes; they are not part of the name.
            family.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
            m_fonts.insert(xmlAttribute(x, QLatin1String("name")), family);
        }
        x.skipCurrentElement();
    });
}

// Sets a field only when its attribute is there and usable. An unset field means "not stated",
// which lets the value of a parent style or of the surrounding text show through.
RunProperties Odt::readTextProperties(QXmlStreamReader& x)
{
    RunProperties r;
    const QString weight = xmlAttribute(x, QLatin1String("font-weight"));
    // A number from 600 up counts as bold, so "700" is bold. "normal" converts to 0 and gives an
    // explicit false, which differs from leaving the field unset.
    if (!weight.isEmpty())
        r.bold = weight == QLatin1String("bold") || weight.toInt() >= 600;
    const QString style = xmlAttribute(x, QLatin1String("font-style"));
    if (!style.isEmpty())
        r.italic = style == QLatin1String("italic") || style == QLatin1String("oblique");
    const QString size = xmlAttribute(x, QLatin1String("font-size"));
    // A relative size such as "80%" is kept as the percentage 80, since the size it refers to is
    // not known while the style is being read.
    if (size.endsWith(QLatin1Char('%'))) {
        bool ok = false;
        const double percent = size.chopped(1).toDouble(&ok);
        if (ok && percent > 0 && percent < 10000)
            r.sizePercent = percent;
    } else if (const std::optional<double> points = lengthInPoints(size); points && *points > 0) {
        r.size = points;
    }
    if (const QColor c = colorFromHex(xmlAttribute(x, QLatin1String("color"))); c.isValid())
        r.color = c;
    if (const QColor c = colorFromHex(xmlAttribute(x, QLatin1String("background-color"))); c.isValid())
        r.background = c;
    const QString underline = xmlAttribute(x, QLatin1String("text-underline-style"));
    if (!underline.isEmpty())
        r.underline = underline != QLatin1String("none");
    const QString strike = xmlAttribute(x, QLatin1String("text-line-through-style"));
    if (!strike.isEmpty())
        r.strike = strike != QLatin1String("none");
    // The first word is the shift and the second, if present, the size: "super 58%" gives 1 and
    // "-33% 58%" gives 2. "0% 100%" gives 0, which states the normal position rather than leaving
    // it open.
    const QString position = xmlAttribute(x, QLatin1String("text-position"));
    if (!position.isEmpty()) {
        const QString shift = position.section(QLatin1Char(' '), 0, 0);
        r.vertical = shift == QLatin1String("super")
                || (shift.endsWith(QLatin1Char('%')) && shift.chopped(1).toDouble() > 0)
            ? 1
            : shift == QLatin1String("sub")
                || (shift.endsWith(QLatin1Char('%')) && shift.chopped(1).toDouble() < 0)
            ? 2
            : 0;
    }
    if (xmlAttribute(x, QLatin1String("display")) == QLatin1String("none"))
        r.hidden = true;
    const QString face = xmlAttribute(x, QLatin1String("font-name"));
    // A face that was not declared is used as the family name itself.
    if (!face.isEmpty())
        r.family = m_fonts.value(face, face);
    // Read after the face name, so a family given directly wins when a style has both.
    QString family = xmlAttribute(x, QLatin1String("font-family"));
    if (!family.isEmpty())
        r.family = family.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
    // This comes last because it moves the reader off the start element, and the attributes can be
    // read only while it stands there.
    x.skipCurrentElement();
    return r;
}

ParagraphProperties Odt::readParagraphProperties(QXmlStreamReader& x)
{
    ParagraphProperties p;
    // An absent attribute leaves the alignment unset; "start", "left" and unknown words all state
    // left.
    const QString align = xmlAttribute(x, QLatin1String("text-align"));
    if (align == QLatin1String("center"))
        p.alignment = Qt::AlignHCenter;
    else if (align == QLatin1String("end") || align == QLatin1String("right"))
        p.alignment = Qt::AlignRight;
    else if (align == QLatin1String("justify"))
        p.alignment = Qt::AlignJustify;
    else if (!align.isEmpty())
        p.alignment = Qt::AlignLeft;
    p.left = lengthInPoints(xmlAttribute(x, QLatin1String("margin-left")));
    p.right = lengthInPoints(xmlAttribute(x, QLatin1String("margin-right")));
    p.firstLine = lengthInPoints(xmlAttribute(x, QLatin1String("text-indent")));
    p.before = lengthInPoints(xmlAttribute(x, QLatin1String("margin-top")));
    p.after = lengthInPoints(xmlAttribute(x, QLatin1String("margin-bottom")));
    x.skipCurrentElement();
    return p;
}

void Odt::readStyle(QXmlStreamReader& x, bool isDefault)
{
    const QString family = xmlAttribute(x, QLatin1String("family"));
    // Only paragraph and text styles are used by the lookups. The others are still read to their
    // end, since the caller goes on from there.
    if (family != QLatin1String("paragraph") && family != QLatin1String("text")) {
        x.skipCurrentElement();
        return;
    }
    OdfStyle style;
    // The style's own attributes are taken before its children are read, because reading them
    // moves the reader on.
    style.parent = xmlAttribute(x, QLatin1String("parent-style-name"));
    style.listStyle = xmlAttribute(x, QLatin1String("list-style-name"));
    const QString name = xmlAttribute(x, QLatin1String("name"));
    children(x, [&] {
        if (x.name() == QLatin1String("text-properties"))
            style.run.overlay(readTextProperties(x));
        else if (x.name() == QLatin1String("paragraph-properties"))
            style.paragraph.overlay(readParagraphProperties(x));
        else
            x.skipCurrentElement();
    });
    // A default style is merged into the defaults and not stored by name. That of the text family
    // is read to its end but not used.
    if (isDefault) {
        if (family == QLatin1String("paragraph")) {
            m_defaultRun.overlay(style.run);
            m_defaultParagraph.overlay(style.paragraph);
        }
        return;
    }
    // A style without a name could not be referred to, so it is not kept.
    if (!name.isEmpty())
        m_styles.insert(name, style);
}

// Collects the levels of one list style under its name for label() to use.
void Odt::readListStyle(QXmlStreamReader& x)
{
    const QString name = xmlAttribute(x, QLatin1String("name"));
    QHash<int, OdfListLevel> levels;
    children(x, [&] {
        const auto n = x.name();
        OdfListLevel level;
        // A missing or unreadable level converts to 0, which the range test below turns away.
        const int index = xmlAttribute(x, QLatin1String("level")).toInt();
        if (n == QLatin1String("list-level-style-bullet")) {
            level.bullet = true;
            level.bulletChar = xmlAttribute(x, QLatin1String("bullet-char"));
        } else if (n == QLatin1String("list-level-style-number")) {
            level.format = xmlAttribute(x, QLatin1String("num-format"));
            level.prefix = xmlAttribute(x, QLatin1String("num-prefix"));
            level.suffix = xmlAttribute(x, QLatin1String("num-suffix"));
            // A missing value converts to 0 and is raised to 1, so the number shows its own level
            // alone.
            level.displayLevels = std::clamp(xmlAttribute(x, QLatin1String("display-levels")).toInt(), 1, 10);
            const int start = xmlAttribute(x, QLatin1String("start-value")).toInt();
            // Numbers start at 1 or above; 0 is reserved in the counters for a level that has not
            // counted.
            level.start = start > 0 ? start : 1;
        } else {
            x.skipCurrentElement();
            return;
        }
        // The range matches the one label() clamps to and the size of the counter vectors.
        if (index >= 1 && index <= 10)
            levels.insert(index, level);
        x.skipCurrentElement();
    });
    if (!name.isEmpty())
        m_lists.insert(name, levels);
}

// Serves both the named and the automatic styles. They share the same tables, so a paragraph may
// name either kind.
void Odt::readStyleContainer(QXmlStreamReader& x)
{
    children(x, [&] {
        const auto n = x.name();
        if (n == QLatin1String("style"))
            readStyle(x, false);
        else if (n == QLatin1String("default-style"))
            readStyle(x, true);
        else if (n == QLatin1String("list-style"))
            readListStyle(x);
        else
            x.skipCurrentElement();
    });
}

// Goes up to the root of the chain first and lays each style over the result on the way back, so
// the nearest style wins. For "Heading 1" with the parent "Heading", the order is the defaults,
// "Heading", then "Heading 1".
RunProperties Odt::styleRun(const QString& name, int depth) const
{
    const auto it = m_styles.constFind(name);
    // The limit on depth ends a chain that runs in a circle, such as A with parent B and B with
    // parent A. A name that is unknown at the start gets the document's defaults.
    if (it == m_styles.cend() || depth > 32)
        return depth == 0 ? m_defaultRun : RunProperties();
    // A style that names itself as its parent is treated as having none.
    RunProperties r
        = it->parent.isEmpty() || it->parent == name ? m_defaultRun : styleRun(it->parent, depth + 1);
    r.overlay(it->run);
    return r;
}

// The same walk as styleRun, for the paragraph properties; the two must keep to the same rules of
// inheritance.
ParagraphProperties Odt::styleParagraph(const QString& name, int depth) const
{
    const auto it = m_styles.constFind(name);
    if (it == m_styles.cend() || depth > 32)
        return depth == 0 ? m_defaultParagraph : ParagraphProperties();
    ParagraphProperties p = it->parent.isEmpty() || it->parent == name
        ? m_defaultParagraph
        : styleParagraph(it->parent, depth + 1);
    p.overlay(it->paragraph);
    return p;
}

// Nothing is merged here: the first style up the chain that names a list style decides, and an
// empty result means that none does.
QString Odt::styleList(const QString& name, int depth) const
{
    const auto it = m_styles.constFind(name);
    if (it == m_styles.cend() || depth > 32)
        return {};
    if (!it->listStyle.isEmpty())
        return it->listStyle;
    return it->parent.isEmpty() || it->parent == name ? QString() : styleList(it->parent, depth + 1);
}

// Counts one item and returns its label. Each call moves the counter on, so it must be called
// exactly once for a paragraph that shows a label.
QString Odt::label(const QString& listStyle, int level)
{
    const QHash<int, OdfListLevel> levels = m_lists.value(listStyle);
    const int index = std::clamp(level, 1, 10);
    const OdfListLevel l = levels.value(index);
    QVector<int>& counters = m_counters[listStyle];
    // A new entry is empty; it is sized here, before any level is indexed.
    if (counters.size() < 11)
        counters.resize(11);
    // The first item takes the level's start value and later ones add 1: a start of 3 gives 3, 4,
    // 5. Bulleted levels count as well.
    counters[index] = counters[index] > 0 ? counters[index] + 1 : l.start;
    // An item on this level begins the levels below it anew, so after item 2 a sublist starts
    // again at its own start value.
    for (int deeper = index + 1; deeper <= 10; ++deeper)
        counters[deeper] = 0;
    // A list style that is unknown or has no levels shows a plain bullet. So does a bullet from
    // the private use area (U+E000 to U+F8FF), whose look depends on a particular symbol font.
    if (l.bullet || levels.isEmpty())
        return l.bulletChar.isEmpty()
                || (l.bulletChar.at(0).unicode() >= 0xE000 && l.bulletChar.at(0).unicode() <= 0xF8FF)
            ? QStringLiteral("•")
            : l.bulletChar;
    // A level without a number format shows no number, only the text set around it.
    if (l.format.isEmpty())
        return l.prefix + l.suffix;
    QStringList numbers;
    // On level 3 with 2 levels shown, k runs from 2 to 3. Counters of 4 and 1 there give "4.1"
    // between the prefix and suffix of level 3. The lower bound of 1 covers a count larger than
    // the level.
    for (int k = std::max(1, index - l.displayLevels + 1); k <= index; ++k) {
        const OdfListLevel& at = k == index ? l : levels.value(k);
        // A level above that has not counted yet holds 0, so its start value is shown instead: a
        // first item directly on level 2 reads "1.1", not "0.1".
        numbers << listNumber(
            std::max(counters[k], at.start), at.format.isEmpty() ? QStringLiteral("1") : at.format);
    }
    return l.prefix + numbers.join(QLatin1Char('.')) + l.suffix;
}

// Reads block content of the body, a section, a table cell or a text box. Sections and indexes add
// no structure of their own; their paragraphs are read in place by calling this again.
void Odt::readBlocks(QXmlStreamReader& x)
{
    children(x, [&] {
        const auto n = x.name();
        if (n == QLatin1String("p") || n == QLatin1String("h"))
            readParagraph(x);
        else if (n == QLatin1String("list"))
            readList(x, QString());
        else if (n == QLatin1String("table"))
            readTable(x);
        else if (n == QLatin1String("section") || n == QLatin1String("index-body")
            || n == QLatin1String("table-of-content") || n == QLatin1String("alphabetical-index")
            || n == QLatin1String("illustration-index") || n == QLatin1String("table-index")
            || n == QLatin1String("user-index") || n == QLatin1String("bibliography")
            || n == QLatin1String("object-index") || n == QLatin1String("text-box"))
            readBlocks(x);
        else if (n == QLatin1String("frame"))
            readFrame(x);
        else
            // Declarations, forms, index sources, sequence declarations.
            x.skipCurrentElement();
    });
}

// Settles the paragraph's properties and label first, since startParagraph takes them together,
// and then reads the content with the style's run as the base.
void Odt::readParagraph(QXmlStreamReader& x)
{
    const QString style = xmlAttribute(x, QLatin1String("style-name"));
    ParagraphProperties paragraph = styleParagraph(style);
    const RunProperties run = styleRun(style);
    QString text;
    // Each list level adds 18 points to the style's own left margin, so a margin of 10 on level 2
    // becomes 46.
    if (m_listLevel > 0) {
        // A list item's first paragraph carries its label; the list's
        // level gives the indent.
        paragraph.left = paragraph.left.value_or(0) + 18.0 * m_listLevel;
        if (m_listItemLabelPending && !m_listHeader) {
            // The style of the list comes first; the list style named by the paragraph's style
            // chain is used only when the list has none. If that is empty too, label() falls back
            // to a bullet.
            QString list = m_listStyle;
            if (list.isEmpty())
                list = styleList(style);
            text = label(list, m_listLevel);
        }
        m_listItemLabelPending = false;
    }
    m_builder.startParagraph(paragraph, text, run);
    // Starting as if after a blank drops white space at the beginning of the paragraph, such as
    // the indentation of the XML.
    m_lastWasSpace = true;
    readInline(x, run, QString());
    m_builder.endParagraph();
}

// Folds white space using m_lastWasSpace from the previous call. "one " followed by a span holding
// " two" thus gives "one two", with the blank kept in the format of the first piece.
void Odt::addCharacters(const QString& text, const RunProperties& run, const QString& link)
{
    // Runs of white space in a paragraph are one blank.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Only these four characters fold. A no-break space is ordinary text here and is kept.
        const bool space = c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r');
        if (space) {
            if (!m_lastWasSpace)
                out += QLatin1Char(' ');
            m_lastWasSpace = true;
        } else {
            out += c;
            m_lastWasSpace = false;
        }
    }
    m_builder.addText(out, run, link);
}

// The content of a paragraph or span, up to its end.
void Odt::readInline(QXmlStreamReader& x, const RunProperties& run, const QString& link)
{
    // Spans can nest without limit and each takes a call of this method, so the depth is tested
    // before going further.
    if (skippedTooDeep(x))
        return;
    ++m_depth;
    while (!x.atEnd()) {
        x.readNext();
        // Each child is read to its own end below, so an end element seen here closes the
        // paragraph or span itself.
        if (x.isEndElement())
            break;
        if (x.isCharacters()) {
            addCharacters(x.text().toString(), run, link);
            continue;
        }
        // Comments and processing instructions carry no text to show.
        if (!x.isStartElement())
            continue;
        const auto n = x.name();
        if (n == QLatin1String("span")) {
            RunProperties inner = run;
            const QString style = xmlAttribute(x, QLatin1String("style-name"));
            // A span whose style is unknown keeps the surrounding run unchanged.
            if (const auto it = m_styles.constFind(style); it != m_styles.cend()) {
                // A style without a parent starts from nothing rather than from the document's
                // defaults, which would otherwise cover what the paragraph's style has set.
                RunProperties own = it->parent.isEmpty() ? RunProperties() : styleRun(it->parent);
                own.overlay(it->run);
                inner.overlay(own);
            }
            readInline(x, inner, link);
        } else if (n == QLatin1String("a")) {
            // The target is handed down, so text in spans inside the link carries it too.
            readInline(x, run, xmlAttribute(x, QLatin1String("href")));
        } else if (n == QLatin1String("s")) {
            // A missing count converts to 0 and is raised to 1. The upper bound keeps a huge
            // number in the file from building a huge string.
            const int count = std::clamp(xmlAttribute(x, QLatin1String("c")).toInt(), 1, 1000);
            // These blanks are meant to be seen, so they go straight to the builder; addCharacters
            // would fold them into one.
            m_builder.addText(QString(count, QLatin1Char(' ')), run, link);
            m_lastWasSpace = true;
            x.skipCurrentElement();
        } else if (n == QLatin1String("tab")) {
            m_builder.addText(QStringLiteral("\t"), run, link);
            m_lastWasSpace = true;
            x.skipCurrentElement();
        } else if (n == QLatin1String("line-break")) {
            // A line separator breaks the line inside the paragraph; a newline could be taken for
            // the start of another one.
            m_builder.addText(QString(QChar::LineSeparator), run, link);
            m_lastWasSpace = true;
            x.skipCurrentElement();
        } else if (n == QLatin1String("frame")) {
            readFrame(x);
        } else if (n == QLatin1String("note")) {
            // The note's body is skipped whole, as its text would otherwise run into the sentence
            // that refers to it.
            m_builder.leaveOut(
                QStringLiteral("footnote or endnote"), QStringLiteral("footnotes and endnotes"));
            x.skipCurrentElement();
        } else if (n == QLatin1String("annotation")) {
            m_builder.leaveOut(QStringLiteral("comment"), QStringLiteral("comments"));
            x.skipCurrentElement();
        } else if (n == QLatin1String("annotation-end") || n == QLatin1String("bookmark")
            || n == QLatin1String("bookmark-start") || n == QLatin1String("bookmark-end")
            || n == QLatin1String("soft-page-break") || n == QLatin1String("reference-mark")
            || n == QLatin1String("reference-mark-start") || n == QLatin1String("reference-mark-end")
            || n == QLatin1String("change-start") || n == QLatin1String("change-end")
            || n == QLatin1String("change") || n == QLatin1String("alphabetical-index-mark")
            || n == QLatin1String("toc-mark")) {
            x.skipCurrentElement();
        } else {
            // Fields (dates, page numbers, references, sequences) show their text.
            readInline(x, run, link);
        }
    }
    // Matches the increment above; each way out of the loop passes here.
    --m_depth;
}

// Numbering is kept by list style, not by list. Nested lists come back here with the outer style,
// and the style and level in effect outside are restored at the end.
void Odt::readList(QXmlStreamReader& x, const QString& inheritedStyle)
{
    QString style = xmlAttribute(x, QLatin1String("style-name"));
    if (style.isEmpty())
        style = inheritedStyle;
    const bool continues = xmlAttribute(x, QLatin1String("continue-numbering")) == QLatin1String("true")
        || !xmlAttribute(x, QLatin1String("continue-list")).isEmpty();
    // Only an outermost list restarts the numbers, and only when it does not ask to continue.
    // Sublists need no reset here, because label() clears the deeper levels with each item above
    // them.
    if (m_listLevel == 0 && !continues)
        m_counters.remove(style);
    const QString outerStyle = m_listStyle;
    m_listStyle = style;
    ++m_listLevel;
    children(x, [&] {
        const auto n = x.name();
        if (n != QLatin1String("list-item") && n != QLatin1String("list-header")) {
            x.skipCurrentElement();
            return;
        }
        // A list header is indented like an item but has no label and does not count.
        const bool header = n == QLatin1String("list-header");
        children(x, [&] {
            const auto c = x.name();
            if (c == QLatin1String("list")) {
                readList(x, style);
            } else if (c == QLatin1String("p") || c == QLatin1String("h")) {
                m_listItemLabelPending = !header;
                m_listHeader = header;
                readParagraph(x);
                m_listHeader = false;
            } else {
                x.skipCurrentElement();
            }
        });
        m_listItemLabelPending = false;
    });
    --m_listLevel;
    m_listStyle = outerStyle;
}

void Odt::readTable(QXmlStreamReader& x)
{
    m_builder.startTable();
    // The table may stand in a text box inside a list item. Its cells are not items of that list,
    // so their paragraphs must not get its indent or labels.
    const int listLevel = std::exchange(m_listLevel, 0);
    // A named function object is needed because row groups pass it to children() again; header
    // rows thus become ordinary rows, at any depth of grouping.
    std::function<void()> rows = [&] {
        const auto n = x.name();
        if (n == QLatin1String("table-row")) {
            m_builder.startRow();
            children(x, [&] {
                if (x.name() == QLatin1String("table-cell")) {
                    m_builder.startCell();
                    readBlocks(x);
                } else {
                    // Cells covered by a merged one hold nothing.
                    x.skipCurrentElement();
                }
            });
        } else if (n == QLatin1String("table-header-rows") || n == QLatin1String("table-rows")
            || n == QLatin1String("table-row-group")) {
            children(x, rows);
        } else {
            x.skipCurrentElement();
        }
    };
    children(x, rows);
    m_listLevel = listLevel;
    m_builder.endTable();
}

// Takes one child of the frame, whichever usable one comes first, so that a picture and its
// replacement do not both appear.
void Odt::readFrame(QXmlStreamReader& x)
{
    // Read before the children, while the reader stands on the frame. A width or height that gives
    // no length is passed as 0.
    const QSizeF size(lengthInPoints(xmlAttribute(x, QLatin1String("width"))).value_or(0),
        lengthInPoints(xmlAttribute(x, QLatin1String("height"))).value_or(0));
    bool done = false;
    children(x, [&] {
        const auto n = x.name();
        if (done) {
            x.skipCurrentElement();
        } else if (n == QLatin1String("image")) {
            // The first picture a frame offers is its own; others are
            // replacements of it.
            done = true;
            const QString href = xmlAttribute(x, QLatin1String("href"));
            if (!href.isEmpty()) {
                // References may be written "./Pictures/a.png" where the file table has
                // "Pictures/a.png".
                const QString name = href.startsWith(QLatin1String("./")) ? href.mid(2) : href;
                if (const auto it = m_files.constFind(name); it != m_files.cend())
                    m_builder.addPicture(*it, name, size);
                else if (href.contains(QLatin1String("://")) || href.startsWith(QLatin1String("../")))
                    m_builder.leaveOut(QStringLiteral("linked picture"), QStringLiteral("linked pictures"));
                else
                    m_builder.leaveOut(QStringLiteral("missing or oversized picture"),
                        QStringLiteral("missing or oversized pictures"));
                x.skipCurrentElement();
            } else {
                // Without a reference the picture is in the document itself, as base64 text. Line
                // breaks in that text do no harm, since fromBase64 skips characters outside its
                // alphabet.
                QByteArray data;
                children(x, [&] {
                    if (x.name() == QLatin1String("binary-data"))
                        data = QByteArray::fromBase64(x.readElementText().toLatin1());
                    else
                        x.skipCurrentElement();
                });
                m_builder.addPicture(data, QStringLiteral("picture"), size);
            }
        } else if (n == QLatin1String("text-box")) {
            done = true;
            readBlocks(x);
        } else if (n == QLatin1String("object") || n == QLatin1String("object-ole")) {
            done = true;
            m_builder.leaveOut(QStringLiteral("embedded object"), QStringLiteral("embedded objects"));
            x.skipCurrentElement();
        } else {
            x.skipCurrentElement();
        }
    });
}

// Reads styles.xml before content.xml, because the body's paragraphs resolve their styles at once.
// Text reaches the builder while the XML is still being parsed, so after a false result the
// builder may hold part of the document.
bool Odt::read(QString* error)
{
    if (!m_files.contains(QStringLiteral("content.xml"))) {
        *error = QStringLiteral("The document has no content part.");
        return false;
    }
    auto styles = [&](QXmlStreamReader& x) {
        children(x, [&] {
            const auto n = x.name();
            // Faces must be known before the styles are read, as font names are turned into
            // families at that moment.
            if (n == QLatin1String("font-face-decls"))
                readFontFaces(x);
            else if (n == QLatin1String("styles") || n == QLatin1String("automatic-styles"))
                readStyleContainer(x);
            else if (n == QLatin1String("master-styles")) {
                // Headers and footers of the page styles.
                bool text = false;
                // The outer level goes through the page styles, the inner one through the parts of
                // each.
                children(x, [&] {
                    children(x, [&] {
                        const auto h = x.name();
                        // The prefix also takes in variants such as those for left pages.
                        if (h.startsWith(QLatin1String("header")) || h.startsWith(QLatin1String("footer")))
                            text = text
                                || !x.readElementText(QXmlStreamReader::IncludeChildElements)
                                        .trimmed()
                                        .isEmpty();
                        else
                            x.skipCurrentElement();
                    });
                });
                // Reported once, however many page styles have such text.
                if (text)
                    m_builder.leaveOut(
                        QStringLiteral("header or footer"), QStringLiteral("headers and footers"));
            } else
                x.skipCurrentElement();
        });
    };
    // The result is not looked at: the text can be read with the styles of content.xml alone.
    parse(QStringLiteral("styles.xml"), styles);
    // Tells a well-formed package of another kind, whose body holds no text element, from a text
    // document that is merely empty.
    bool body = false;
    const bool wellFormed = parse(
        QStringLiteral("content.xml"),
        [&](QXmlStreamReader& x) {
            children(x, [&] {
                const auto n = x.name();
                if (n == QLatin1String("font-face-decls")) {
                    readFontFaces(x);
                } else if (n == QLatin1String("automatic-styles")) {
                    readStyleContainer(x);
                } else if (n == QLatin1String("body")) {
                    children(x, [&] {
                        if (x.name() == QLatin1String("text")) {
                            body = true;
                            readBlocks(x);
                        } else {
                            x.skipCurrentElement();
                        }
                    });
                } else {
                    x.skipCurrentElement();
                }
            });
        },
        error);
    if (!wellFormed)
        return false;
    if (!body) {
        *error = QStringLiteral("The document holds no text (it may be a spreadsheet or a presentation).");
        return false;
    }
    // Comes after the parsing, when it is known whether anything was nested too deeply.
    leaveOutTooDeep(m_builder);
    return true;
}

} // namespace

// The error pointer must not be null, since read() writes through it without a test.
bool readOdt(const QHash<QString, QByteArray>& files, TextBuilder& builder, const WordReadOptions& options,
    QString* error)
{
    Odt odt(files, builder, options);
    return odt.read(error);
}

} // namespace plat::text::word
