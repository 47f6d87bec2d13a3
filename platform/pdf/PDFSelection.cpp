/*
 * Keeps a selection as a list of character ranges, each holding its page shared, and works out
 * text, styling, HTML and geometry from the pages' text at every call; only the ranges and a
 * colour are stored. The constructor and addRange() both drop a range without a page or with no
 * positive length. The two extend methods change the range at one end of the list, then go on to
 * neighbouring pages of the document once the page has no characters left.
 */
#include "platform/pdf/PDFSelection.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/TextPage.h"

namespace plat {

PDFSelection::PDFSelection(std::shared_ptr<PDFPage> page, qint64 location, qint64 length)
{
    // The location is kept as given; attributedString() clips it to the text when reading.
    if (page && length > 0)
        m_ranges.push_back({ std::move(page), location, length });
}

bool PDFSelection::isEmpty() const
{
    return m_ranges.empty();
}

QString PDFSelection::string() const
{
    QString s;
    // Ranges are joined in list order with no separator between them.
    for (const auto& r : m_ranges)
        s += r.page->string().mid(r.location, r.length);
    return s;
}

std::vector<PDFTextRun> PDFSelection::attributedString() const
{
    std::vector<PDFTextRun> runs;
    for (const auto& r : m_ranges) {
        auto tp = r.page->textPage();
        // A range may reach past the text, so it is cut to the characters that exist: location 95
        // with length 10 on a text of 100 reads 95 to 99.
        const qint64 end = std::min<qint64>(r.location + r.length, tp->string().size());
        for (qint64 i = std::max<qint64>(r.location, 0); i < end; ++i) {
            const auto& ch = tp->chars()[size_t(i)];
            PDFTextRun attrs;
            const auto& style = tp->styleOf(ch);
            // A negative font index means no font entry: it must not reach fonts(), and the name
            // stays empty.
            if (style.font >= 0) {
                const auto& f = tp->fonts()[size_t(style.font)];
                attrs.fontName = f.name;
                attrs.bold = f.bold;
                attrs.italic = f.italic;
            }
            attrs.fontSize = style.size;
            attrs.color = QColor::fromRgb(style.color);
            // A character without an area joins the run before it whatever its style, so
            // separators do not split runs. At the very start there is no run to join and it opens
            // one.
            const bool separator = ch.isEmpty() && !runs.empty();
            if (!runs.empty()
                && (separator
                    || (runs.back().fontName == attrs.fontName && runs.back().fontSize == attrs.fontSize
                        && runs.back().color == attrs.color))) {
                runs.back().text += tp->string().at(i);
            } else {
                attrs.text = tp->string().at(i);
                runs.push_back(attrs);
            }
        }
    }
    return runs;
}

QString PDFSelection::html() const
{
    QString h = QStringLiteral("<html><body><p>");
    for (const auto& r : attributedString()) {
        // Escaping has to come before the line breaks are replaced, or the inserted break tags
        // would be escaped too.
        QString text = r.text.toHtmlEscaped();
        text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        // The text is filled in last, since a percent sign and digit in it would be taken for a
        // placeholder by a later arg().
        h += QStringLiteral("<span style=\"font-family:'%1'; font-size:%2pt; color:%3;%4%5\">%6</span>")
                 .arg(r.fontName.toHtmlEscaped())
                 .arg(r.fontSize)
                 .arg(r.color.name())
                 .arg(r.bold ? QStringLiteral(" font-weight:bold;") : QString())
                 .arg(r.italic ? QStringLiteral(" font-style:italic;") : QString())
                 .arg(text);
    }
    return h + QStringLiteral("</p></body></html>");
}

std::vector<std::shared_ptr<PDFPage>> PDFSelection::pages() const
{
    std::vector<std::shared_ptr<PDFPage>> out;
    // Keeps the order in which pages first appear among the ranges.
    for (const auto& r : m_ranges)
        if (std::find(out.begin(), out.end(), r.page) == out.end())
            out.push_back(r.page);
    return out;
}

// Matches the page by pointer; a page outside the selection gives a null rectangle.
QRectF PDFSelection::boundsForPage(const PDFPage* page) const
{
    QRectF b;
    for (const auto& r : m_ranges) {
        if (r.page.get() != page)
            continue;
        const QRectF rr = r.page->textPage()->boundsOfRange(r.location, r.length);
        if (!rr.isNull())
            b = b.isNull() ? rr : b.united(rr);
    }
    return b;
}

std::vector<PDFSelection> PDFSelection::selectionsByLine() const
{
    std::vector<PDFSelection> out;
    for (const auto& r : m_ranges) {
        // Each range is split on its own, so two separate ranges on one line give two selections.
        for (const auto& [b, e] : r.page->textPage()->lineRangesOf(r.location, r.length)) {
            PDFSelection s(r.page, b, e - b);
            s.setColor(m_color);
            out.push_back(s);
        }
    }
    return out;
}

void PDFSelection::addRange(const Range& r)
{
    if (!r.page || r.length <= 0)
        return;
    for (auto& x : m_ranges) {
        if (x.page != r.page)
            continue;
        const qint64 xe = x.location + x.length, re = r.location + r.length;
        // Equality counts as touching: 0 to 5 and 5 to 8 (ends exclusive) become location 0,
        // length 8.
        if (r.location <= xe && x.location <= re) {
            x.location = std::min(x.location, r.location);
            x.length = std::max(xe, re) - x.location;
            return;
        }
    }
    m_ranges.push_back(r);
}

void PDFSelection::addSelection(const PDFSelection& other)
{
    for (const auto& r : other.m_ranges)
        addRange(r);
    // A colour already set wins over the other selection's.
    if (!m_color.isValid())
        m_color = other.m_color;
}

void PDFSelection::extendSelectionAtEnd(qint64 characters)
{
    if (m_ranges.empty() || characters <= 0)
        return;
    // Not to be used once the loop below runs: addRange() may reallocate the vector it points
    // into.
    Range* last = &m_ranges.back();
    qint64 left = characters;
    const qint64 n = last->page->numberOfCharacters();
    const qint64 room = n - (last->location + last->length);
    const qint64 take = std::min(room, left);
    last->length += take;
    left -= take;
    PDFDocument* doc = last->page->document();
    qint64 index = doc ? doc->indexForPage(last->page.get()) : PDFNotFound;
    // PDFNotFound is the largest qint64, so it must be ruled out before index + 1 is computed.
    while (left > 0 && doc && index != PDFNotFound && index + 1 < doc->pageCount()) {
        ++index;
        auto next = doc->pageAtIndex(index);
        const qint64 m = next->numberOfCharacters();
        const qint64 t = std::min(m, left);
        if (t > 0)
            addRange({ next, 0, t });
        left -= std::max<qint64>(t, 0);
        if (m == 0)
            continue;
    }
}

void PDFSelection::extendSelectionAtStart(qint64 characters)
{
    if (m_ranges.empty() || characters <= 0)
        return;
    Range& first = m_ranges.front();
    qint64 left = characters;
    // With location 3 and 10 characters asked for, 3 are taken here and 7 remain; a previous page
    // of 50 characters then adds 43 to 50.
    const qint64 take = std::min(first.location, left);
    first.location -= take;
    first.length += take;
    left -= take;
    PDFDocument* doc = first.page->document();
    qint64 index = doc ? doc->indexForPage(first.page.get()) : PDFNotFound;
    std::vector<Range> before;
    while (left > 0 && doc && index != PDFNotFound && index > 0) {
        --index;
        auto prev = doc->pageAtIndex(index);
        const qint64 m = prev->numberOfCharacters();
        const qint64 t = std::min(m, left);
        // Pages are visited backwards, so inserting at the front leaves the new ranges in page
        // order.
        if (t > 0)
            before.insert(before.begin(), { prev, m - t, t });
        left -= t;
    }
    m_ranges.insert(m_ranges.begin(), before.begin(), before.end());
}

} // namespace plat
