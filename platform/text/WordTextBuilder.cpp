/*
 * Turns layered style values into Qt formats and writes paragraphs, table rows and pictures
 * through one cursor. Style layers are merged with overlay(), and format() then sets only the
 * values that some layer gave. TextBuilder opens blocks as late as it can: flags record whether
 * the current block is used, whether an outer paragraph must go on in a new one, and how far a
 * table row has come. Whatever is dropped is counted, and finish() has to be called last to hand
 * those counts over. PartReader walks the XML with a nesting bound shared by its nested calls.
 */
#include "platform/text/WordTextBuilder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <QXmlStreamReader>

namespace plat::text::word {

namespace {

// A set value replaces the earlier one even when it is false or zero, so a later layer can switch
// bold off again.
template <typename T> void take(std::optional<T>& value, const std::optional<T>& over)
{
    if (over)
        value = over;
}

// Takes the largest numeral that fits until nothing is left. The subtractive pairs stand in the
// table, so 1994 becomes m, cm, xc, iv without special cases. Values outside 1 to 3999 stay
// decimal.
QString roman(int value, bool upper)
{
    if (value <= 0 || value >= 4000)
        return QString::number(value);
    static const std::pair<int, const char*> numerals[]
        = { { 1000, "m" }, { 900, "cm" }, { 500, "d" }, { 400, "cd" }, { 100, "c" }, { 90, "xc" },
              { 50, "l" }, { 40, "xl" }, { 10, "x" }, { 9, "ix" }, { 5, "v" }, { 4, "iv" }, { 1, "i" } };
    QString out;
    for (const auto& [n, text] : numerals)
        while (value >= n) {
            out += QLatin1String(text);
            value -= n;
        }
    return upper ? out.toUpper() : out;
}

QString letters(int value, bool upper)
{
    if (value <= 0)
        return QString::number(value);
    // a..z, then aa..zz, as word processors count.
    const QChar letter(char16_t((upper ? 'A' : 'a') + (value - 1) % 26));
    // 26 gives one "z", 27 gives "aa" and 28 gives "bb": the letter repeats once more after each
    // full round of 26.
    return QString((value - 1) / 26 + 1, letter);
}

} // namespace

void RunProperties::overlay(const RunProperties& over)
{
    take(family, over.family);
    // An absolute size wins over a percentage and discards one still waiting. A percentage is
    // applied at once when a size is known, so 80 over 12 points gives 9.6; otherwise it is kept
    // as it is.
    if (over.size) {
        size = over.size;
        sizePercent.reset();
    } else if (over.sizePercent) {
        if (size)
            size = *size * *over.sizePercent / 100;
        else
            sizePercent = over.sizePercent;
    }
    take(bold, over.bold);
    take(italic, over.italic);
    take(underline, over.underline);
    take(strike, over.strike);
    take(hidden, over.hidden);
    take(color, over.color);
    take(background, over.background);
    take(vertical, over.vertical);
}

// A sizePercent that never met a size has no effect here, and neither has hidden, which addText()
// handles.
QTextCharFormat RunProperties::format() const
{
    QTextCharFormat f;
    if (family && !family->trimmed().isEmpty())
        f.setFontFamilies(QStringList { family->trimmed() });
    if (size && *size > 0)
        f.setFontPointSize(std::clamp(*size, 1.0, 1638.0));
    if (bold)
        f.setFontWeight(*bold ? QFont::Bold : QFont::Normal);
    if (italic)
        f.setFontItalic(*italic);
    if (underline)
        f.setFontUnderline(*underline);
    if (strike)
        f.setFontStrikeOut(*strike);
    // An invalid colour that is set still replaces an earlier one in overlay(); here it then sets
    // nothing, which leaves the text in the default colour.
    if (color && color->isValid())
        f.setForeground(*color);
    if (background && background->isValid())
        f.setBackground(*background);
    // An unset value equals neither number, so it needs no test of its own.
    if (vertical == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (vertical == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    return f;
}

void ParagraphProperties::overlay(const ParagraphProperties& over)
{
    take(alignment, over.alignment);
    take(left, over.left);
    take(right, over.right);
    take(firstLine, over.firstLine);
    take(before, over.before);
    take(after, over.after);
}

QTextBlockFormat ParagraphProperties::format() const
{
    // Lengths beyond a page are damage, not layout.
    auto length = [](double v) { return std::clamp(v, -1000.0, 1000.0); };
    QTextBlockFormat f;
    if (alignment)
        f.setAlignment(*alignment);
    if (left)
        f.setLeftMargin(std::max(0.0, length(*left)));
    if (right)
        f.setRightMargin(std::max(0.0, length(*right)));
    // Unlike the margins this may be negative, for a hanging indent: left 36 with first line -18
    // starts the first line at 18.
    if (firstLine)
        f.setTextIndent(length(*firstLine));
    if (before)
        f.setTopMargin(std::max(0.0, length(*before)));
    if (after)
        f.setBottomMargin(std::max(0.0, length(*after)));
    return f;
}

QString listNumber(int value, const QString& format)
{
    if (format == QLatin1String("lowerLetter") || format == QLatin1String("a"))
        return letters(value, false);
    if (format == QLatin1String("upperLetter") || format == QLatin1String("A"))
        return letters(value, true);
    if (format == QLatin1String("lowerRoman") || format == QLatin1String("i"))
        return roman(value, false);
    if (format == QLatin1String("upperRoman") || format == QLatin1String("I"))
        return roman(value, true);
    return QString::number(value);
}

std::optional<double> lengthInPoints(const QString& text)
{
    // The unit is required and in lower case, so "12", "50%" and "2CM" give none; ".5in" is
    // accepted.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(-?[0-9]*\\.?[0-9]+)\\s*(cm|mm|in|pt|pc|px)\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const double v = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    double points = v;
    // Inches are the common base at 72 points each: 2.54cm, 25.4mm, 6pc and 96px all come to 72.
    if (unit == QLatin1String("cm"))
        points = v * 72 / 2.54;
    else if (unit == QLatin1String("mm"))
        points = v * 72 / 25.4;
    else if (unit == QLatin1String("in"))
        points = v * 72;
    else if (unit == QLatin1String("pc"))
        points = v * 12;
    else if (unit == QLatin1String("px"))
        points = v * 0.75;
    if (!std::isfinite(points))
        return std::nullopt;
    return points;
}

QColor colorFromHex(const QString& text)
{
    static const QRegularExpression hex(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch m = hex.match(text.trimmed());
    return m.hasMatch() ? QColor(QLatin1Char('#') + m.captured(1)) : QColor();
}

// xmlAttribute() returns an empty text for a missing attribute, so an element that is present
// without a value counts as on. Anything not listed, such as "0" or "True", is off.
bool onOff(const QString& value)
{
    return value.isEmpty() || value == QLatin1String("1") || value == QLatin1String("true")
        || value == QLatin1String("on");
}

// The document, options and list are held by reference and must outlive the builder.
TextBuilder::TextBuilder(QTextDocument& document, const WordReadOptions& options, QStringList& leftOut)
    : m_document(document)
    , m_cursor(&document)
    , m_options(options)
    , m_leftOut(leftOut)
{
}

void LeftOutCounts::add(const QString& one, const QString& many)
{
    // The singular is the key, so calls with the same singular share one count and the last plural
    // given is used. The map also sorts the lines by that text, not by order of appearance.
    Count& entry = m_counts[one];
    entry.many = many;
    ++entry.count;
}

QStringList LeftOutCounts::lines() const
{
    QStringList lines;
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
        lines << (it->count == 1 ? QStringLiteral("1 %1").arg(it.key())
                                 : QStringLiteral("%1 %2").arg(it->count).arg(it->many));
    return lines;
}

QImage boundedPicture(QIODevice* device, int maxSide)
{
    QImageReader reader(device);
    reader.setAutoTransform(true);
    // The size is asked for before any pixels are decoded, so the scaled size can be set in time
    // for read(). With a bound of 4096, a picture of 8000 by 6000 is read as 4096 by 3072.
    QSize size = reader.canRead() ? reader.size() : QSize();
    if (!size.isValid())
        return {};
    if (std::max(size.width(), size.height()) > maxSide) {
        size = size.scaled(maxSide, maxSide, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    return reader.read();
}

void TextBuilder::leaveOut(const QString& one, const QString& many)
{
    m_leftOutCounts.add(one, many);
}

void TextBuilder::openBlock()
{
    const QTextBlockFormat format = m_open.empty() ? QTextBlockFormat() : m_open.back();
    // A cleared document already has one empty block. The first paragraph takes it over, as
    // inserting another would leave a blank line at the top.
    if (!m_blockUsed) {
        m_cursor.setBlockFormat(format);
        m_blockUsed = true;
    } else {
        m_cursor.insertBlock(format, QTextCharFormat());
    }
    m_needsBlock = false;
}

void TextBuilder::insert(const QString& text, const QTextCharFormat& format)
{
    if (m_full || text.isEmpty())
        return;
    // A text that does not fit is dropped whole, not cut. From then on m_full turns away all later
    // text, even shorter pieces that would fit, so this is counted just once.
    if (m_characters + text.size() > m_options.maxCharacters) {
        m_full = true;
        leaveOut(QStringLiteral("part of the text beyond the import's limit"),
            QStringLiteral("parts of the text beyond the import's limit"));
        return;
    }
    // The block is opened only now that there is something to put in it, so a paragraph that ends
    // after its text box leaves no empty block behind.
    if (m_needsBlock || !m_blockUsed)
        openBlock();
    m_characters += text.size();
    m_cursor.insertText(text, format);
}

void TextBuilder::startParagraph(
    const ParagraphProperties& properties, const QString& label, const RunProperties& labelRun)
{
    QTextBlockFormat format = properties.format();
    // In a table, the first paragraph of a row opens the row's block and later ones in the same
    // cell are joined by a space: a cell with "a" and "b" reads "a b".
    if (m_tableDepth > 0) {
        m_open.push_back(format);
        if (!m_rowOpen) {
            openBlock();
            m_rowOpen = true;
        } else if (m_cellHasParagraph) {
            insert(QStringLiteral(" "), QTextCharFormat());
        }
        m_cellHasParagraph = true;
    } else {
        m_open.push_back(format);
        openBlock();
    }
    if (!label.isEmpty())
        insert(label + QLatin1Char(' '), labelRun.format());
}

void TextBuilder::endParagraph()
{
    if (!m_open.empty())
        m_open.pop_back();
    // The paragraph around a text box's goes on in a block of its own.
    if (m_tableDepth == 0 && !m_open.empty())
        m_needsBlock = true;
}

void TextBuilder::addText(const QString& text, const RunProperties& run, const QString& link)
{
    // Returning before insert() means hidden text neither opens a block nor uses up the character
    // limit.
    if (run.hidden.value_or(false))
        return;
    QTextCharFormat format = run.format();
    if (!link.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(link);
    }
    insert(text, format);
}

void TextBuilder::endTable()
{
    // The row state belongs to the outermost table, so it is reset only when that one ends. The
    // test for zero keeps an unmatched call from making the depth negative.
    if (m_tableDepth > 0 && --m_tableDepth == 0) {
        m_rowOpen = false;
        m_cellStarted = false;
        m_cellHasParagraph = false;
        if (!m_open.empty())
            m_needsBlock = true;
    }
}

void TextBuilder::startRow()
{
    // The row's block is not opened yet; its first paragraph or first tab does that. Rows of inner
    // tables stay in the outer cell's text, set apart by spaces.
    if (m_tableDepth == 1) {
        m_rowOpen = false;
        m_cellStarted = false;
    } else if (m_tableDepth > 1 && m_cellHasParagraph) {
        insert(QStringLiteral(" "), QTextCharFormat());
    }
}

void TextBuilder::startCell()
{
    if (m_tableDepth == 1) {
        if (m_cellStarted) {
            // With an empty first cell no paragraph has opened the row, and the tab would land at
            // the end of the previous row. A row of an empty cell and "x" becomes a tab followed
            // by "x".
            if (!m_rowOpen) {
                openBlock();
                m_rowOpen = true;
            }
            insert(QStringLiteral("\t"), QTextCharFormat());
        }
        m_cellStarted = true;
        // Reset so that the cell's first paragraph gets no joining space.
        m_cellHasParagraph = false;
    } else if (m_tableDepth > 1 && m_cellHasParagraph) {
        insert(QStringLiteral(" "), QTextCharFormat());
    }
}

void TextBuilder::addPicture(const QByteArray& bytes, const QString& name, const QSizeF& points)
{
    if (m_full)
        return;
    if (m_pictures >= m_options.maxPictures) {
        leaveOut(QStringLiteral("picture beyond the import's limit"),
            QStringLiteral("pictures beyond the import's limit"));
        return;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Used only to word the message. As part of the key it gives each unreadable format a line of
    // its own.
    const QString suffix = name.section(QLatin1Char('.'), -1).toUpper();
    const QImage image = boundedPicture(&buffer, m_options.maxPictureSide);
    if (image.isNull()) {
        leaveOut(QStringLiteral("picture in a format that cannot be drawn (%1)").arg(suffix),
            QStringLiteral("pictures in a format that cannot be drawn (%1)").arg(suffix));
        return;
    }
    // Counted only once decoded, so unreadable pictures do not use up the limit.
    ++m_pictures;
    QSizeF shown = points;
    // Written as a negated test so that a size that is not a number also falls back to the
    // picture's own. At 96 pixels an inch, a width of 192 pixels gives 144 points.
    if (!(shown.width() > 0 && shown.height() > 0 && shown.width() < 1e5 && shown.height() < 1e5)) {
        // Without a size of its own, as large as its pixels at 96 an inch
        // (at its resolution when it has one).
        const double dpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 96;
        const double dpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 96;
        shown = QSizeF(image.width() * 72 / dpiX, image.height() * 72 / dpiY);
    }
    // The document finds the image by this name, so the resource and the format must use the same
    // one; the running count keeps it unique.
    const QUrl url(QStringLiteral("word-picture:%1").arg(m_pictures));
    m_document.addResource(QTextDocument::ImageResource, url, image);
    QTextImageFormat format;
    format.setName(url.toString());
    format.setWidth(shown.width());
    format.setHeight(shown.height());
    // Pictures do not pass through insert(), so the waiting block has to be opened here too.
    if (m_needsBlock || !m_blockUsed)
        openBlock();
    m_cursor.insertImage(format);
}

QString xmlAttribute(const QXmlStreamReader& x, QLatin1String local, QLatin1String ns)
{
    // With a fragment given, an attribute without a prefix never matches, as it has no namespace;
    // this tells "r:id" from a plain "id".
    for (const QXmlStreamAttribute& a : x.attributes())
        if (a.name() == local && (ns.isEmpty() || a.namespaceUri().contains(ns)))
            return a.value().toString();
    return {};
}

bool PartReader::parse(const QString& part, const std::function<void(QXmlStreamReader&)>& fn, QString* error)
{
    const auto it = m_files.constFind(part);
    // The error text is left untouched here, which lets a caller tell a missing part from a
    // damaged one.
    if (it == m_files.cend())
        return false;
    QXmlStreamReader x(*it);
    // These formats never declare a document type: one that does (its
    // entities may name files outside the document) is not read.
    while (!x.atEnd() && !x.isStartElement()) {
        x.readNext();
        if (x.isDTD()) {
            if (error)
                *error
                    = QStringLiteral("The part %1 declares a document type with entities of its own, which "
                                     "such documents never hold: it is not read.")
                          .arg(part);
            return false;
        }
    }
    if (x.isStartElement())
        fn(x);
    // A part that merely ends too soon is accepted with what fn has read up to there; other XML
    // errors fail, even after fn has already passed content on.
    if (x.hasError() && x.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
        if (error)
            *error = QStringLiteral("The part %1 is damaged: %2 (line %3).")
                         .arg(part, x.errorString())
                         .arg(x.lineNumber());
        return false;
    }
    return true;
}

bool PartReader::skippedTooDeep(QXmlStreamReader& x)
{
    if (m_depth < m_options.maxDepth)
        return false;
    ++m_tooDeep;
    // Moves to the element's end, so the caller's loop goes on with the next sibling as if the
    // element had been read.
    x.skipCurrentElement();
    return true;
}

void PartReader::leaveOutTooDeep(TextBuilder& builder) const
{
    // Every skipped element adds to the same entry, giving one line with the total. Call this once
    // and before the builder's finish(), since the count is not reset.
    for (int i = 0; i < m_tooDeep; ++i)
        builder.leaveOut(QStringLiteral("part nested deeper than %1 levels").arg(m_options.maxDepth),
            QStringLiteral("parts nested deeper than %1 levels").arg(m_options.maxDepth));
}

void PartReader::children(QXmlStreamReader& x, const std::function<void()>& fn)
{
    if (skippedTooDeep(x))
        return;
    ++m_depth;
    // The loop ends at the parent's end tag, so fn must consume its element completely. If it
    // stopped halfway, the loop would go into that element's children and take its end tag for the
    // parent's.
    while (x.readNextStartElement())
        fn();
    --m_depth;
}

void TextBuilder::finish()
{
    // Appends to the caller's list, so a second call would repeat the lines.
    m_leftOut << m_leftOutCounts.lines();
}

} // namespace plat::text::word
