// Office Open XML word-processing documents (.docx): the main part with the
// styles, numbering, theme fonts and relationships it names.
#include "platform/text/WordTextBuilder.h"

#include <QSet>
#include <QXmlStreamReader>

#include <array>
#include <functional>

namespace plat::text::word {

namespace {

// An attribute that is absent, not a whole number or out of the range of int gives the fallback:
// "12.5" counts as malformed, not as 12.
int intAttribute(const QXmlStreamReader& x, QLatin1String local, int fallback = 0)
{
    bool ok = false;
    const int v = xmlAttribute(x, local).toInt(&ok);
    return ok ? v : fallback;
}

std::optional<double> twips(const QXmlStreamReader& x, QLatin1String local)
{
    bool ok = false;
    const double v = xmlAttribute(x, local).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v / 20;
}

// A target of a relationship, as the archive names it, from the folder of
// the part that holds the relationship.
QString resolvedTarget(const QString& folder, const QString& target)
{
    // From the folder "word", "media/a.png" becomes "word/media/a.png" and "../media/a.png"
    // becomes "media/a.png". A leading slash means the archive's top, so the folder is then left
    // out. The result has no leading slash, to match the keys of the archive's file table.
    QString path = target;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    if (!path.startsWith(QLatin1Char('/')))
        parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) {
            // Above the archive's top there is nothing: the target is
            // looked for inside it.
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (part != QLatin1String("."))
            parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

// The names are matched with their exact case. An unknown one, such as "none", gives an invalid
// colour, which the caller takes as no background given.
QColor highlightColor(const QString& name)
{
    static const QHash<QString, QColor> colors {
        { QStringLiteral("yellow"), QColor(255, 255, 0) },
        { QStringLiteral("green"), QColor(0, 255, 0) },
        { QStringLiteral("cyan"), QColor(0, 255, 255) },
        { QStringLiteral("magenta"), QColor(255, 0, 255) },
        { QStringLiteral("blue"), QColor(0, 0, 255) },
        { QStringLiteral("red"), QColor(255, 0, 0) },
        { QStringLiteral("darkBlue"), QColor(0, 0, 128) },
        { QStringLiteral("darkCyan"), QColor(0, 128, 128) },
        { QStringLiteral("darkGreen"), QColor(0, 128, 0) },
        { QStringLiteral("darkMagenta"), QColor(128, 0, 128) },
        { QStringLiteral("darkRed"), QColor(128, 0, 0) },
        { QStringLiteral("darkYellow"), QColor(128, 128, 0) },
        { QStringLiteral("darkGray"), QColor(128, 128, 128) },
        { QStringLiteral("lightGray"), QColor(192, 192, 192) },
        { QStringLiteral("black"), QColor(0, 0, 0) },
        { QStringLiteral("white"), QColor(255, 255, 255) },
    };
    return colors.value(name);
}

// What one style says by itself; the styleRun, styleParagraph and styleNumbering methods add what
// it inherits through basedOn. A numId or level of -1 means that the style does not name one,
// which differs from numId 0, an explicit "no list".
struct Style
{
    QString basedOn;
    RunProperties run;
    ParagraphProperties paragraph;
    int numId = -1;
    int level = -1;
};

// One of the nine levels of a list definition. The defaults serve a level the definition leaves
// out: decimal numbers from 1, with an empty text for which label() makes up a pattern.
struct Level
{
    QString format = QStringLiteral("decimal");
    QString text;
    int start = 1;
    ParagraphProperties paragraph;
    RunProperties run;
};

// An external target is kept as written, for instance a web address; any other is a path inside
// the archive, resolved against the folder of the part that names it.
struct Relationship
{
    QString target;
    bool external = false;
};

// Streams the main part into the TextBuilder in one pass, after the relationships, theme, styles
// and numbering have been loaded into the members. The reading methods share one cursor rule: each
// is called on an element's start tag and consumes that element up to its end tag. A branch that
// calls one must therefore not call skipCurrentElement() afterwards, and a branch that reads
// nothing must call it.
class Docx : public PartReader
{
public:
    Docx(const QHash<QString, QByteArray>& files, TextBuilder& builder, const WordReadOptions& options)
        : PartReader(files, options)
        , m_builder(builder)
    {
    }

    bool read(QString* error);

private:
    QHash<QString, Relationship> readRelationships(const QString& part);
    void readStyles(QXmlStreamReader& x);
    void readNumbering(QXmlStreamReader& x);
    void readTheme(QXmlStreamReader& x);
    RunProperties readRunProperties(QXmlStreamReader& x, QString* styleId = nullptr);
    ParagraphProperties readParagraphProperties(
        QXmlStreamReader& x, QString* styleId = nullptr, int* numId = nullptr, int* level = nullptr);

    RunProperties styleRun(const QString& id, int depth = 0) const;
    ParagraphProperties styleParagraph(const QString& id, int depth = 0) const;
    void styleNumbering(const QString& id, int* numId, int* level, int depth = 0) const;

    void readBlocks(QXmlStreamReader& x);
    void readParagraph(QXmlStreamReader& x);
    void readInline(QXmlStreamReader& x, const RunProperties& base, const QString& link);
    void readRun(QXmlStreamReader& x, const RunProperties& base, const QString& link);
    void readTable(QXmlStreamReader& x);
    void readDrawing(QXmlStreamReader& x);
    void readVml(QXmlStreamReader& x, bool object);
    void addPicture(const QString& relationshipId, const QSizeF& points);
    void noteSection(QXmlStreamReader& x);
    QString label(int numId, int level, RunProperties* run, ParagraphProperties* paragraph);

    TextBuilder& m_builder;
    QString m_folder; // of the main part
    // Of the main part, under two kinds of key: the relationship's id, and "type:" with the last
    // word of its type.
    QHash<QString, Relationship> m_relationships;
    QHash<QString, Style> m_styles;
    QString m_defaultParagraphStyle;
    RunProperties m_defaultRun;
    ParagraphProperties m_defaultParagraph;
    // Filled from the theme, and used while run properties are read, so the theme has to be parsed
    // before the styles.
    QString m_minorFont, m_majorFont;
    // A paragraph names a numId, which leads here to the abstract definition holding the levels.
    QHash<int, int> m_numToAbstract;
    QHash<int, std::array<Level, 9>> m_abstracts;
    // Counted by numId and not by abstract definition, so two lists sharing one definition count
    // separately.
    QHash<int, std::array<int, 9>> m_counters;
    // Whether a level has been counted since a shallower one last advanced; if not, its next label
    // uses the level's start value.
    QHash<int, std::array<bool, 9>> m_started;
    // Targets already examined, as several sections can refer to the same header or footer.
    QSet<QString> m_headersSeen;
};

QHash<QString, Relationship> Docx::readRelationships(const QString& part)
{
    const int slash = int(part.lastIndexOf(QLatin1Char('/')));
    const QString folder = slash < 0 ? QString() : part.left(slash);
    const QString file = part.mid(slash + 1);
    // "word/document.xml" has its relationships in "word/_rels/document.xml.rels". An empty part
    // name gives "_rels/.rels", the relationships of the package itself.
    const QString rels = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/")
        + file + QStringLiteral(".rels");
    QHash<QString, Relationship> out;
    parse(rels, [&](QXmlStreamReader& x) {
        children(x, [&] {
            if (x.name() == QLatin1String("Relationship")) {
                Relationship r;
                r.external = xmlAttribute(x, QLatin1String("TargetMode")) == QLatin1String("External");
                const QString target = xmlAttribute(x, QLatin1String("Target"));
                r.target = r.external ? target : resolvedTarget(folder, target);
                // The type's last word names what the target is to the part.
                const QString type = xmlAttribute(x, QLatin1String("Type")).section(QLatin1Char('/'), -1);
                out.insert(xmlAttribute(x, QLatin1String("Id")), r);
                // The second key finds a part by its role, such as "type:styles". When several
                // relationships share a type, the last one replaces the others, so this key suits
                // roles that occur once; pictures and links are looked up by id.
                out.insert(QStringLiteral("type:") + type, r);
            }
            x.skipCurrentElement();
        });
    });
    return out;
}

// Sets only the fields the element names and leaves the others unset, so the result can be laid
// over a style's properties. A character style is reported through styleId, not applied, because
// the caller has to put it beneath these direct properties.
RunProperties Docx::readRunProperties(QXmlStreamReader& x, QString* styleId)
{
    RunProperties r;
    children(x, [&] {
        const auto n = x.name();
        const QString val = xmlAttribute(x, QLatin1String("val"));
        if (n == QLatin1String("rStyle") && styleId)
            *styleId = val;
        else if (n == QLatin1String("b"))
            r.bold = onOff(val);
        else if (n == QLatin1String("i"))
            r.italic = onOff(val);
        else if (n == QLatin1String("u"))
            r.underline = !val.isEmpty() && val != QLatin1String("none");
        else if (n == QLatin1String("strike") || n == QLatin1String("dstrike"))
            r.strike = onOff(val);
        else if (n == QLatin1String("vanish"))
            r.hidden = onOff(val);
        else if (n == QLatin1String("sz")) {
            // Sizes are in half points: "24" gives 12 pt. Zero, negative and unreadable values
            // leave the size unset, so the inherited one stays.
            bool ok = false;
            const double half = val.toDouble(&ok);
            if (ok && half > 0)
                r.size = half / 2;
        } else if (n == QLatin1String("color")) {
            // A value that is no colour leaves the field unset instead of storing an invalid
            // colour over the inherited one.
            if (const QColor c = colorFromHex(val); c.isValid())
                r.color = c;
        } else if (n == QLatin1String("highlight")) {
            if (const QColor c = highlightColor(val); c.isValid())
                r.background = c;
        } else if (n == QLatin1String("shd")) {
            // Shading and highlight share the background field, so the later of the two in the
            // element wins.
            if (const QColor c = colorFromHex(xmlAttribute(x, QLatin1String("fill"))); c.isValid())
                r.background = c;
        } else if (n == QLatin1String("vertAlign")) {
            // 1 is superscript and 2 subscript. Any other value stores 0, not an unset field, so a
            // run can return to the baseline when its style raises it.
            r.vertical = val == QLatin1String("superscript") ? 1 : val == QLatin1String("subscript") ? 2 : 0;
        } else if (n == QLatin1String("rFonts")) {
            // An explicit font name goes before a theme reference. With neither, or with a theme
            // font that was not found, the family stays unset and is inherited.
            QString family = xmlAttribute(x, QLatin1String("ascii"));
            if (family.isEmpty())
                family = xmlAttribute(x, QLatin1String("hAnsi"));
            if (family.isEmpty()) {
                // Only the prefix counts: "minorHAnsi" selects the minor font and "majorHAnsi" the
                // major one.
                const QString theme = xmlAttribute(x, QLatin1String("asciiTheme"));
                family = theme.startsWith(QLatin1String("major")) ? m_majorFont
                    : theme.startsWith(QLatin1String("minor"))    ? m_minorFont
                                                                  : QString();
            }
            if (!family.isEmpty())
                r.family = family;
        }
        x.skipCurrentElement();
    });
    return r;
}

// Like readRunProperties, returns only what the element sets. Style id, list number and level go
// out through the pointers, which are written only when the element names them, so the caller's
// initial values serve as "not given". The numbering is skipped unless both numId and level are
// passed.
ParagraphProperties Docx::readParagraphProperties(
    QXmlStreamReader& x, QString* styleId, int* numId, int* level)
{
    ParagraphProperties p;
    children(x, [&] {
        const auto n = x.name();
        const QString val = xmlAttribute(x, QLatin1String("val"));
        if (n == QLatin1String("pStyle") && styleId) {
            *styleId = val;
        } else if (n == QLatin1String("jc")) {
            // "end" counts as right; "left", "start" and unknown values fall to the last branch
            // and align left.
            if (val == QLatin1String("center"))
                p.alignment = Qt::AlignHCenter;
            else if (val == QLatin1String("right") || val == QLatin1String("end"))
                p.alignment = Qt::AlignRight;
            else if (val == QLatin1String("both") || val == QLatin1String("distribute"))
                p.alignment = Qt::AlignJustify;
            else
                p.alignment = Qt::AlignLeft;
        } else if (n == QLatin1String("ind")) {
            // The side has two attribute names; "start" is tried only when "left" gives no number.
            // An explicit 0 in "left" still counts as given, because the test is on the optional
            // and not on its value.
            if (auto v = twips(x, QLatin1String("left")); v || (v = twips(x, QLatin1String("start"))))
                p.left = v;
            if (auto v = twips(x, QLatin1String("right")); v || (v = twips(x, QLatin1String("end"))))
                p.right = v;
            if (auto v = twips(x, QLatin1String("firstLine")))
                p.firstLine = v;
            // A hanging indent is a negative first line: "360" gives -18 pt. Read after firstLine,
            // it wins when both are present.
            if (auto v = twips(x, QLatin1String("hanging")))
                p.firstLine = -*v;
        } else if (n == QLatin1String("spacing")) {
            if (auto v = twips(x, QLatin1String("before")))
                p.before = v;
            if (auto v = twips(x, QLatin1String("after")))
                p.after = v;
        } else if (n == QLatin1String("numPr") && numId && level) {
            // An explicit numId of 0 is kept apart from -1, as it switches off the list a style
            // would bring. The level is held within 0 to 8 because label() uses it as an index
            // into arrays of nine without another check.
            children(x, [&] {
                if (x.name() == QLatin1String("numId"))
                    *numId = intAttribute(x, QLatin1String("val"), -1);
                else if (x.name() == QLatin1String("ilvl"))
                    *level = std::clamp(intAttribute(x, QLatin1String("val")), 0, 8);
                x.skipCurrentElement();
            });
            // The inner loop has already consumed numPr. Skipping from its end tag would run on to
            // the end of the enclosing pPr and lose the properties that follow.
            return;
        }
        x.skipCurrentElement();
    });
    return p;
}

// Collects the document defaults and the styles as written. Inheritance is resolved only when a
// style is used, since a style may be based on one that comes later in the part.
void Docx::readStyles(QXmlStreamReader& x)
{
    children(x, [&] {
        if (x.name() == QLatin1String("docDefaults")) {
            children(x, [&] {
                if (x.name() == QLatin1String("rPrDefault") || x.name() == QLatin1String("pPrDefault")) {
                    // The defaults sit one level deeper than in a style, as rPrDefault > rPr and
                    // pPrDefault > pPr.
                    children(x, [&] {
                        if (x.name() == QLatin1String("rPr"))
                            m_defaultRun.overlay(readRunProperties(x));
                        else if (x.name() == QLatin1String("pPr"))
                            m_defaultParagraph.overlay(readParagraphProperties(x));
                        else
                            x.skipCurrentElement();
                    });
                } else {
                    x.skipCurrentElement();
                }
            });
            return;
        }
        if (x.name() != QLatin1String("style")) {
            x.skipCurrentElement();
            return;
        }
        const QString id = xmlAttribute(x, QLatin1String("styleId"));
        const QString type = xmlAttribute(x, QLatin1String("type"));
        // The separate test for an empty value keeps a style without the attribute from becoming
        // the default, whatever onOff() makes of an empty string. Only paragraph styles qualify,
        // as this one serves paragraphs that name no style.
        if (type == QLatin1String("paragraph") && onOff(xmlAttribute(x, QLatin1String("default")))
            && !xmlAttribute(x, QLatin1String("default")).isEmpty())
            m_defaultParagraphStyle = id;
        Style style;
        children(x, [&] {
            if (x.name() == QLatin1String("basedOn")) {
                style.basedOn = xmlAttribute(x, QLatin1String("val"));
                x.skipCurrentElement();
            } else if (x.name() == QLatin1String("rPr")) {
                style.run.overlay(readRunProperties(x));
            } else if (x.name() == QLatin1String("pPr")) {
                // A style can carry the list itself, so its number and level are kept for
                // paragraphs that have no numbering of their own.
                style.paragraph.overlay(readParagraphProperties(x, nullptr, &style.numId, &style.level));
            } else {
                x.skipCurrentElement();
            }
        });
        // Styles of all types go into one table by id; a repeated id replaces the earlier entry,
        // and a style without an id could not be referred to.
        if (!id.isEmpty())
            m_styles.insert(id, style);
    });
}

// Fills the two tables that label() goes through: abstract definitions with their nine levels, and
// the numbers that point to them. The order of the two does not matter here, because they are
// joined only at lookup.
void Docx::readNumbering(QXmlStreamReader& x)
{
    children(x, [&] {
        if (x.name() == QLatin1String("abstractNum")) {
            std::array<Level, 9> levels;
            const int id = intAttribute(x, QLatin1String("abstractNumId"), -1);
            children(x, [&] {
                if (x.name() != QLatin1String("lvl")) {
                    x.skipCurrentElement();
                    return;
                }
                // A level without a readable index gets -1 and is dropped below, though its
                // element is still read to the end to keep the cursor in step.
                const int index = intAttribute(x, QLatin1String("ilvl"), -1);
                Level level;
                children(x, [&] {
                    const auto n = x.name();
                    if (n == QLatin1String("numFmt"))
                        level.format = xmlAttribute(x, QLatin1String("val"));
                    else if (n == QLatin1String("lvlText"))
                        level.text = xmlAttribute(x, QLatin1String("val"));
                    else if (n == QLatin1String("start"))
                        level.start = intAttribute(x, QLatin1String("val"), 1);
                    else if (n == QLatin1String("pPr")) {
                        // The property readers consume their element, hence the return past the
                        // skip below.
                        level.paragraph = readParagraphProperties(x);
                        return;
                    } else if (n == QLatin1String("rPr")) {
                        level.run = readRunProperties(x);
                        return;
                    }
                    x.skipCurrentElement();
                });
                // Guards the fixed array; levels that are not defined keep the defaults of Level.
                if (index >= 0 && index < 9)
                    levels[size_t(index)] = level;
            });
            m_abstracts.insert(id, levels);
        } else if (x.name() == QLatin1String("num")) {
            const int id = intAttribute(x, QLatin1String("numId"), -1);
            children(x, [&] {
                if (x.name() == QLatin1String("abstractNumId"))
                    m_numToAbstract.insert(id, intAttribute(x, QLatin1String("val"), -1));
                x.skipCurrentElement();
            });
        } else {
            x.skipCurrentElement();
        }
    });
}

void Docx::readTheme(QXmlStreamReader& x)
{
    // a:theme > a:themeElements > a:fontScheme > a:majorFont|a:minorFont > a:latin
    QString* target = nullptr;
    // The cursor is on the root element at the first call. The target is remembered on the way
    // down, so a latin element fills the major or minor font depending on which of them was
    // entered last.
    std::function<void()> walk = [&] {
        const auto n = x.name();
        if (n == QLatin1String("majorFont"))
            target = &m_majorFont;
        else if (n == QLatin1String("minorFont"))
            target = &m_minorFont;
        if (n == QLatin1String("latin") && target) {
            *target = xmlAttribute(x, QLatin1String("typeface"));
            x.skipCurrentElement();
            return;
        }
        // Descends only along the chain to the fonts; colours, formats and the fonts of other
        // scripts are skipped whole.
        if (n == QLatin1String("theme") || n == QLatin1String("themeElements")
            || n == QLatin1String("fontScheme") || n == QLatin1String("majorFont")
            || n == QLatin1String("minorFont"))
            children(x, walk);
        else
            x.skipCurrentElement();
    };
    walk();
}

// Resolves the basedOn chain from its root down, so a derived style overrides its parent: with a
// parent of 11 pt and a bold child, the child gives bold 11 pt. An unknown id gives empty
// properties. The depth limit ends circular chains, such as A based on B based on A, which the
// test for a style based on itself does not catch.
RunProperties Docx::styleRun(const QString& id, int depth) const
{
    const auto it = m_styles.constFind(id);
    if (it == m_styles.cend() || depth > 32)
        return {};
    RunProperties r
        = it->basedOn.isEmpty() || it->basedOn == id ? RunProperties() : styleRun(it->basedOn, depth + 1);
    r.overlay(it->run);
    return r;
}

// Works as styleRun does, for the paragraph's side of the style.
ParagraphProperties Docx::styleParagraph(const QString& id, int depth) const
{
    const auto it = m_styles.constFind(id);
    if (it == m_styles.cend() || depth > 32)
        return {};
    ParagraphProperties p = it->basedOn.isEmpty() || it->basedOn == id
        ? ParagraphProperties()
        : styleParagraph(it->basedOn, depth + 1);
    p.overlay(it->paragraph);
    return p;
}

// Visits the parent first, so that the style's own values overwrite inherited ones. Number and
// level are inherited separately: a child that sets only the level keeps its parent's list. When
// no style in the chain names a value, the caller's stays as it was.
void Docx::styleNumbering(const QString& id, int* numId, int* level, int depth) const
{
    const auto it = m_styles.constFind(id);
    if (it == m_styles.cend() || depth > 32)
        return;
    if (!it->basedOn.isEmpty() && it->basedOn != id)
        styleNumbering(it->basedOn, numId, level, depth + 1);
    if (it->numId >= 0)
        *numId = it->numId;
    if (it->level >= 0)
        *level = it->level;
}

// Makes the label of the next paragraph of a list and advances the list's counters, so it must be
// called exactly once for each numbered paragraph, in document order. It also lays the level's own
// properties over the run and paragraph passed in, which should already hold the style's.
QString Docx::label(int numId, int level, RunProperties* run, ParagraphProperties* paragraph)
{
    const auto abstract = m_abstracts.constFind(m_numToAbstract.value(numId, -1));
    // Without a list or a known definition there is no label, and neither the counters nor the
    // caller's properties change.
    if (numId <= 0 || abstract == m_abstracts.cend())
        return {};
    const std::array<Level, 9>& levels = *abstract;
    std::array<int, 9>& counters = m_counters[numId];
    std::array<bool, 9>& started = m_started[numId];
    const Level& l = levels[size_t(level)];
    // The first use takes the start value, later ones add 1: with a start of 3 the labels run 3,
    // 4, 5.
    counters[size_t(level)] = started[size_t(level)] ? counters[size_t(level)] + 1 : l.start;
    started[size_t(level)] = true;
    // A paragraph at this level makes the deeper ones begin again: after 1, 1.1, 1.2 and 2, the
    // next one at the second level is 2.1.
    for (size_t deeper = size_t(level) + 1; deeper < 9; ++deeper)
        started[deeper] = false;
    paragraph->overlay(l.paragraph);
    run->overlay(l.run);
    // Tested only after the counters and properties are updated, so an unlabelled level still
    // counts and still brings its indents.
    if (l.format == QLatin1String("none"))
        return {};
    if (l.format == QLatin1String("bullet")) {
        // Bullets in symbol fonts sit in the private use area: shown as a
        // plain bullet, in the text's own font.
        run->family.reset();
        const QString text = l.text;
        if (text.isEmpty() || (text.at(0).unicode() >= 0xE000 && text.at(0).unicode() <= 0xF8FF))
            return QStringLiteral("•");
        return text;
    }
    // Without a pattern the level shows its own number and a dot: level 0 uses "%1.", level 1
    // "%2.".
    QString out
        = l.text.isEmpty() ? QStringLiteral("%") + QString::number(level + 1) + QLatin1Char('.') : l.text;
    // Placeholders count levels from 1 and may name other levels than this one: "%1.%2" with the
    // counters 2 and 3 gives "2.3" in decimal, each number in its own level's format.
    for (int k = 9; k >= 1; --k) {
        const QString placeholder = QLatin1Char('%') + QString::number(k);
        if (!out.contains(placeholder))
            continue;
        const size_t i = size_t(k - 1);
        // A level not counted since its last restart shows its start value, and is not marked as
        // started by that. A list that opens at the second level thus gives 1.1 and not 0.1.
        const int value = started[i] ? counters[i] : levels[i].start;
        out.replace(placeholder, listNumber(value, levels[i].format));
    }
    return out;
}

// Hands the picture's bytes to the builder, or notes why it is left out. The size may be empty
// when the document gave none that could be read.
void Docx::addPicture(const QString& relationshipId, const QSizeF& points)
{
    const auto rel = m_relationships.constFind(relationshipId);
    // An id without a relationship is reported like a picture kept outside the archive, since
    // neither has bytes here.
    if (rel == m_relationships.cend() || rel->external) {
        m_builder.leaveOut(QStringLiteral("linked picture"), QStringLiteral("linked pictures"));
        return;
    }
    const auto bytes = m_files.constFind(rel->target);
    if (bytes == m_files.cend()) {
        m_builder.leaveOut(
            QStringLiteral("missing or oversized picture"), QStringLiteral("missing or oversized pictures"));
        return;
    }
    m_builder.addPicture(*bytes, rel->target, points);
}

// Header and footer text is not added to the document; this only notes that there was some, so
// that the reader can be told.
void Docx::noteSection(QXmlStreamReader& x)
{
    children(x, [&] {
        if (x.name() == QLatin1String("headerReference") || x.name() == QLatin1String("footerReference")) {
            const Relationship r
                = m_relationships.value(xmlAttribute(x, QLatin1String("id"), QLatin1String("relationships")));
            // A header used by three sections is parsed and reported once. It is marked before its
            // text is known, so one without text is not parsed again either.
            if (!r.target.isEmpty() && !m_headersSeen.contains(r.target)) {
                m_headersSeen.insert(r.target);
                bool hasText = false;
                parse(r.target, [&](QXmlStreamReader& h) {
                    // Stops at the first text that is not blank. Empty paragraphs or a lone
                    // picture do not count as a header left out.
                    while (!h.atEnd() && !hasText) {
                        h.readNext();
                        if (h.isStartElement() && h.name() == QLatin1String("t"))
                            hasText = !h.readElementText().trimmed().isEmpty();
                    }
                });
                if (hasText)
                    m_builder.leaveOut(
                        QStringLiteral("header or footer"), QStringLiteral("headers and footers"));
            }
        }
        x.skipCurrentElement();
    });
}

// Reads the content of a body, cell, text box or wrapper. Wrappers such as content controls,
// insertions and move targets are transparent: the method calls itself, and their paragraphs join
// the flow in place. Elements not listed, deletions among them, are skipped with all they hold.
void Docx::readBlocks(QXmlStreamReader& x)
{
    children(x, [&] {
        const auto n = x.name();
        if (n == QLatin1String("p"))
            readParagraph(x);
        else if (n == QLatin1String("tbl"))
            readTable(x);
        else if (n == QLatin1String("sdt") || n == QLatin1String("sdtContent")
            || n == QLatin1String("customXml") || n == QLatin1String("ins") || n == QLatin1String("moveTo")
            || n == QLatin1String("txbxContent"))
            readBlocks(x);
        else if (n == QLatin1String("AlternateContent"))
            readBlocks(x);
        else if (n == QLatin1String("Choice")) {
            // The matching Fallback is not listed and ends in the last branch, so the same content
            // is not read a second time from there.
            readBlocks(x);
        } else if (n == QLatin1String("sectPr"))
            noteSection(x);
        else if (n == QLatin1String("oMathPara") || n == QLatin1String("oMath")) {
            m_builder.leaveOut(QStringLiteral("equation"), QStringLiteral("equations"));
            x.skipCurrentElement();
        } else
            x.skipCurrentElement();
    });
}

// Combines the property layers of a paragraph, opens it in the builder, and then sends its runs.
// For the paragraph the order is document defaults, style, list level, direct properties, each
// over the one before.
void Docx::readParagraph(QXmlStreamReader& x)
{
    QString styleId;
    int numId = -1;
    int level = 0;
    ParagraphProperties direct;
    bool started = false;
    RunProperties base;
    // Opening waits for the first content element, because the paragraph's style and numbering are
    // known only once pPr, which comes first, has been read. The flag makes later calls do
    // nothing, so label() advances the list once.
    auto start = [&] {
        if (started)
            return;
        started = true;
        const QString style = styleId.isEmpty() ? m_defaultParagraphStyle : styleId;
        ParagraphProperties paragraph = m_defaultParagraph;
        paragraph.overlay(styleParagraph(style));
        base = m_defaultRun;
        // Used when the document defaults name no size; a size in the style still overrides it.
        if (!base.size)
            base.size = 10;
        base.overlay(styleRun(style));
        int styleNum = -1, styleLevel = 0;
        styleNumbering(style, &styleNum, &styleLevel);
        // Only -1 means that the paragraph says nothing about a list. A direct 0 skips the style's
        // list here and then gets no label below.
        if (numId < 0) {
            numId = styleNum;
            level = styleLevel;
        }
        // A copy, so that the level's font or colour reaches the label and not the paragraph's
        // text.
        RunProperties labelRun = base;
        QString text;
        if (numId > 0)
            text = label(numId, level, &labelRun, &paragraph);
        // Laid on after label(), which adds the list level's indents: an indent set on the
        // paragraph itself has to win over the list's.
        paragraph.overlay(direct);
        m_builder.startParagraph(paragraph, text, labelRun);
    };
    children(x, [&] {
        if (x.name() == QLatin1String("pPr")) {
            direct = readParagraphProperties(x, &styleId, &numId, &level);
            // Section properties of the paragraph's mark.
            return;
        }
        start();
        readInline(x, base, QString());
    });
    // A paragraph with no content, or with properties alone, has not been opened yet; this keeps
    // it as an empty paragraph and counts it in its list.
    start();
    m_builder.endParagraph();
}

// One element of a paragraph's content (a run, a link, an insertion, a
// field, a content control), read with its runs.
void Docx::readInline(QXmlStreamReader& x, const RunProperties& base, const QString& link)
{
    const auto n = x.name();
    if (n == QLatin1String("r")) {
        readRun(x, base, link);
    } else if (n == QLatin1String("hyperlink")) {
        QString target = link;
        const QString id = xmlAttribute(x, QLatin1String("id"), QLatin1String("relationships"));
        // A relationship goes before an anchor, which becomes "#name", a place inside the
        // document. With neither, the link of an enclosing element stays in force.
        if (const auto rel = m_relationships.constFind(id); !id.isEmpty() && rel != m_relationships.cend())
            target = rel->target;
        else if (const QString anchor = xmlAttribute(x, QLatin1String("anchor")); !anchor.isEmpty())
            target = QLatin1Char('#') + anchor;
        children(x, [&] { readInline(x, base, target); });
    } else if (n == QLatin1String("ins") || n == QLatin1String("moveTo") || n == QLatin1String("smartTag")
        || n == QLatin1String("fldSimple") || n == QLatin1String("sdt") || n == QLatin1String("sdtContent")
        || n == QLatin1String("customXml") || n == QLatin1String("AlternateContent")
        || n == QLatin1String("Choice") || n == QLatin1String("dir") || n == QLatin1String("bdo")) {
        // These wrappers add nothing of their own; the same base and link pass through to the runs
        // inside.
        children(x, [&] { readInline(x, base, link); });
    } else if (n == QLatin1String("oMath") || n == QLatin1String("oMathPara")) {
        m_builder.leaveOut(QStringLiteral("equation"), QStringLiteral("equations"));
        x.skipCurrentElement();
    } else {
        // Deletions, bookmarks, proofing marks, the choices' fallbacks.
        x.skipCurrentElement();
    }
}

void Docx::readRun(QXmlStreamReader& x, const RunProperties& base, const QString& link)
{
    // A copy for this run alone, so its properties do not leak into the next one.
    RunProperties run = base;
    children(x, [&] {
        const auto n = x.name();
        if (n == QLatin1String("rPr")) {
            QString style;
            // The character style goes over the paragraph's base, and the direct properties over
            // the style, wherever the style reference stands within rPr. Text already sent keeps
            // its look, so this relies on rPr coming first in the run.
            const RunProperties direct = readRunProperties(x, &style);
            if (!style.isEmpty())
                run.overlay(styleRun(style));
            run.overlay(direct);
        } else if (n == QLatin1String("t")) {
            // Child elements inside the text are skipped; by default readElementText() would raise
            // an error on them and end the parse.
            m_builder.addText(x.readElementText(QXmlStreamReader::SkipChildElements), run, link);
        } else if (n == QLatin1String("tab") || n == QLatin1String("ptab")) {
            m_builder.addText(QStringLiteral("\t"), run, link);
            x.skipCurrentElement();
        } else if (n == QLatin1String("br") || n == QLatin1String("cr")) {
            // The line separator breaks the line within the paragraph, so spacing and numbering
            // are not applied anew.
            m_builder.addText(QString(QChar::LineSeparator), run, link);
            x.skipCurrentElement();
        } else if (n == QLatin1String("noBreakHyphen")) {
            m_builder.addText(QString(QChar(0x2011)), run, link);
            x.skipCurrentElement();
        } else if (n == QLatin1String("softHyphen")) {
            m_builder.addText(QString(QChar(0x00AD)), run, link);
            x.skipCurrentElement();
        } else if (n == QLatin1String("sym")) {
            bool ok = false;
            // The code is hexadecimal: "F0B7" lies in the range from F000 and becomes a plain
            // bullet, while "2022" is added as that character. Zero, unreadable codes and codes
            // beyond 16 bits add nothing.
            const uint code = xmlAttribute(x, QLatin1String("char")).toUInt(&ok, 16);
            // Symbol-font characters are written in the private use area.
            if (ok && code > 0 && code < 0x10000)
                m_builder.addText(
                    code >= 0xF000 ? QStringLiteral("•") : QString(QChar(char16_t(code))), run, link);
            x.skipCurrentElement();
        } else if (n == QLatin1String("drawing")) {
            readDrawing(x);
        } else if (n == QLatin1String("pict")) {
            readVml(x, false);
        } else if (n == QLatin1String("object")) {
            // The flag only matters when no picture is found: the content is then reported as an
            // embedded object instead of a drawn shape.
            readVml(x, true);
        } else if (n == QLatin1String("AlternateContent")) {
            // The first choice is the document's own; the fallback repeats it.
            bool taken = false;
            children(x, [&] {
                if (x.name() == QLatin1String("Choice") && !taken) {
                    taken = true;
                    children(x, [&] {
                        if (x.name() == QLatin1String("drawing"))
                            readDrawing(x);
                        else if (x.name() == QLatin1String("pict"))
                            readVml(x, false);
                        else
                            x.skipCurrentElement();
                    });
                } else {
                    x.skipCurrentElement();
                }
            });
        } else if (n == QLatin1String("footnoteReference") || n == QLatin1String("endnoteReference")) {
            // The note's own text is not read; only the reference is counted among what was left
            // out.
            m_builder.leaveOut(
                QStringLiteral("footnote or endnote"), QStringLiteral("footnotes and endnotes"));
            x.skipCurrentElement();
        } else if (n == QLatin1String("commentReference")) {
            m_builder.leaveOut(QStringLiteral("comment"), QStringLiteral("comments"));
            x.skipCurrentElement();
        } else {
            // Field instructions and characters, deleted text, page-break marks.
            x.skipCurrentElement();
        }
    });
}

// Walks the whole drawing first, gathering what it holds, and decides only afterwards, since
// picture, chart and shape markers sit at different depths. At most one picture is added and at
// most one omission noted per drawing, while text boxes are read on the way.
void Docx::readDrawing(QXmlStreamReader& x)
{
    QSizeF size;
    QString embed;
    bool linked = false, chart = false, diagram = false, shape = false;
    std::function<void()> walk = [&] {
        const auto n = x.name();
        // The first extent with a real area is taken. There are 12700 units to a point, so 914400
        // gives 72 pt, one inch.
        if (n == QLatin1String("extent") && size.isEmpty()) {
            bool okX = false, okY = false;
            const double cx = xmlAttribute(x, QLatin1String("cx")).toDouble(&okX);
            const double cy = xmlAttribute(x, QLatin1String("cy")).toDouble(&okY);
            if (okX && okY)
                size = QSizeF(cx / 12700, cy / 12700); // EMUs
        } else if (n == QLatin1String("blip")) {
            // Only the first embedded picture of the drawing is kept.
            if (embed.isEmpty())
                embed = xmlAttribute(x, QLatin1String("embed"), QLatin1String("relationships"));
            linked
                = linked || !xmlAttribute(x, QLatin1String("link"), QLatin1String("relationships")).isEmpty();
        } else if (n == QLatin1String("chart")) {
            chart = true;
        } else if (n == QLatin1String("relIds")) {
            diagram = true;
        } else if (n == QLatin1String("wsp")) {
            // Provisional: a text box found further in clears it, so a shape that turns out to
            // hold text is not reported as left out.
            shape = true;
        } else if (n == QLatin1String("txbxContent")) {
            // A text box's paragraphs join the flow.
            shape = false;
            readBlocks(x);
            return;
        }
        children(x, walk);
    };
    children(x, walk);
    // From the most to the least useful: an embedded picture hides the other findings, so a
    // drawing with both a picture and a shape is not reported as incomplete.
    if (!embed.isEmpty())
        addPicture(embed, size);
    else if (linked)
        m_builder.leaveOut(QStringLiteral("linked picture"), QStringLiteral("linked pictures"));
    else if (chart)
        m_builder.leaveOut(QStringLiteral("chart"), QStringLiteral("charts"));
    else if (diagram)
        m_builder.leaveOut(QStringLiteral("diagram"), QStringLiteral("diagrams"));
    else if (shape)
        m_builder.leaveOut(QStringLiteral("drawn shape"), QStringLiteral("drawn shapes"));
}

// The counterpart of readDrawing for the older VML markup, with the same walk first and decision
// after.
void Docx::readVml(QXmlStreamReader& x, bool object)
{
    QSizeF size;
    QString image;
    bool text = false;
    std::function<void()> walk = [&] {
        const auto n = x.name();
        // Further shapes are considered only while the size is empty, which includes one with just
        // a width or just a height.
        if ((n == QLatin1String("shape") || n == QLatin1String("rect")) && size.isEmpty()) {
            // style="width:120pt;height:40pt"
            double w = 0, h = 0;
            for (const QString& item : xmlAttribute(x, QLatin1String("style")).split(QLatin1Char(';'))) {
                const QString key = item.section(QLatin1Char(':'), 0, 0).trimmed();
                // The name is what stands before the first colon and the value all after it:
                // "width:120pt" gives 120. Items whose value is no length are ignored.
                const std::optional<double> v = lengthInPoints(item.section(QLatin1Char(':'), 1).trimmed());
                if (key == QLatin1String("width") && v)
                    w = *v;
                else if (key == QLatin1String("height") && v)
                    h = *v;
            }
            size = QSizeF(w, h);
        } else if (n == QLatin1String("imagedata") && image.isEmpty()) {
            image = xmlAttribute(x, QLatin1String("id"), QLatin1String("relationships"));
        } else if (n == QLatin1String("txbxContent")) {
            text = true;
            readBlocks(x);
            return;
        }
        children(x, walk);
    };
    children(x, walk);
    // An embedded object usually carries a preview picture; when there is one it is shown, and the
    // object is not reported.
    if (!image.isEmpty())
        addPicture(image, size);
    else if (object)
        m_builder.leaveOut(QStringLiteral("embedded object"), QStringLiteral("embedded objects"));
    else if (!text)
        m_builder.leaveOut(QStringLiteral("drawn shape"), QStringLiteral("drawn shapes"));
}

// Rows and cells are announced to the builder as they start and only the table is closed
// explicitly. Cell content goes through readBlocks, so a table inside a cell comes back here
// before the outer one has ended.
void Docx::readTable(QXmlStreamReader& x)
{
    m_builder.startTable();
    children(x, [&] {
        const auto n = x.name();
        if (n == QLatin1String("tr")) {
            m_builder.startRow();
            children(x, [&] {
                const auto c = x.name();
                if (c == QLatin1String("tc")) {
                    m_builder.startCell();
                    readBlocks(x);
                } else if (c == QLatin1String("sdt") || c == QLatin1String("sdtContent")
                    || c == QLatin1String("customXml")) {
                    // A cell inside a content control.
                    children(x, [&] {
                        // Covers both nestings: customXml > tc, where the cell is a direct child,
                        // and sdt > sdtContent > tc, one level deeper.
                        if (x.name() == QLatin1String("tc")) {
                            m_builder.startCell();
                            readBlocks(x);
                        } else if (x.name() == QLatin1String("sdtContent")) {
                            children(x, [&] {
                                if (x.name() == QLatin1String("tc")) {
                                    m_builder.startCell();
                                    readBlocks(x);
                                } else {
                                    x.skipCurrentElement();
                                }
                            });
                        } else {
                            x.skipCurrentElement();
                        }
                    });
                } else {
                    x.skipCurrentElement();
                }
            });
        } else {
            x.skipCurrentElement();
        }
    });
    m_builder.endTable();
}

// Finds the main part, loads what its text depends on, then reads the body. Returns false with a
// message in error when there is no main part, its XML is broken or it has no body.
bool Docx::read(QString* error)
{
    const QHash<QString, Relationship> package = readRelationships(QString());
    QString main = package.value(QStringLiteral("type:officeDocument")).target;
    // The usual location is tried when the package names no main part or names one the archive
    // does not hold.
    if (main.isEmpty() || !m_files.contains(main))
        main = QStringLiteral("word/document.xml");
    if (!m_files.contains(main)) {
        *error = QStringLiteral("The document has no main text part.");
        return false;
    }
    m_folder = main.section(QLatin1Char('/'), 0, -2);
    m_relationships = readRelationships(main);
    // Takes the part the relationships name for this role, or else its customary name in the main
    // part's folder, such as "word/styles.xml".
    auto partOf = [&](const char* type, const char* fallback) {
        const QString target = m_relationships.value(QStringLiteral("type:") + QLatin1String(type)).target;
        return target.isEmpty() ? m_folder + QLatin1Char('/') + QLatin1String(fallback) : target;
    };
    // The order matters: styles and numbering look up theme fonts as they are read, and the body
    // needs all three. Their results are not checked, so a document whose styles cannot be parsed
    // is still read, with plainer formatting.
    parse(partOf("theme", "theme/theme1.xml"), [&](QXmlStreamReader& x) { readTheme(x); });
    parse(partOf("styles", "styles.xml"), [&](QXmlStreamReader& x) { readStyles(x); });
    parse(partOf("numbering", "numbering.xml"), [&](QXmlStreamReader& x) { readNumbering(x); });
    bool body = false;
    // Text goes to the builder during the parse, so after a failure the builder may already hold
    // the part before the error.
    const bool wellFormed = parse(
        main,
        [&](QXmlStreamReader& x) {
            children(x, [&] {
                if (x.name() == QLatin1String("body")) {
                    body = true;
                    readBlocks(x);
                } else {
                    x.skipCurrentElement();
                }
            });
        },
        error);
    if (!wellFormed)
        return false;
    if (!body) {
        *error = QStringLiteral("The document's main part holds no text body.");
        return false;
    }
    leaveOutTooDeep(m_builder);
    return true;
}

} // namespace

// The reader lives for one call, so styles, counters and headers seen start afresh with each
// document. It holds the builder by reference, and error must point to a string, as failures are
// written to it.
bool readDocx(const QHash<QString, QByteArray>& files, TextBuilder& builder, const WordReadOptions& options,
    QString* error)
{
    Docx docx(files, builder, options);
    return docx.read(error);
}

} // namespace plat::text::word
