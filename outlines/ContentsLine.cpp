/*
 * Reads lines of a contents page as outline entries and converts the special terms that steer this
 * to and from their settings form. The parser compiles the term patterns and indexes the page
 * labels once, in its constructor; parsing is const and works from that state. A line is cleaned
 * of dot leaders, matched against the terms, cut free of its term and trailer, and then gives up a
 * word at its start or end as page label. A term line without a page label borrows the label of a
 * later line, so parseAll walks the items from last to first, while parse searches forward for one
 * item.
 */
#include "outlines/ContentsLine.h"

#include "foundation/RegularExpressions.h"
#include "outlines/OutlineStrings.h"

#include <algorithm>

using VRL_OutlineStrings::localized;

namespace {

// The full stop and two raised dots that look alike but are distinct code points, so both have to
// be listed.
const QString kDots = QStringLiteral(".\u00B7\u0387");

QString trimmedOf(const QString& text, const QString& characters)
{
    qsizetype from = 0, to = text.size();
    while (from < to && characters.contains(text.at(from)))
        ++from;
    while (to > from && characters.contains(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// The words of the text, parted by runs of ASCII white space (a no-break
// space inside a label keeps it whole).
QStringList words(const QString& text)
{
    // QChar::isSpace would also accept a no-break space and split a label such as "A 1" written
    // with one; hence the explicit ASCII test.
    const auto isSeparator = [](QChar c) {
        const char16_t u = c.unicode();
        return u == u' ' || (u >= u'\t' && u <= u'\r');
    };
    const QString trimmed = text.trimmed();
    QStringList list;
    qsizetype from = 0;
    // The index runs one past the last character, so the end of the text closes the final word
    // just as a separator would. The test i > from keeps a run of several separators from yielding
    // empty words.
    for (qsizetype i = 0; i <= trimmed.size(); ++i) {
        if (i < trimmed.size() && !isSeparator(trimmed.at(i)))
            continue;
        if (i > from)
            list << trimmed.mid(from, i - from);
        from = i + 1;
    }
    return list;
}

std::uint32_t caseOption(const TQOutlineGenerationSpecialTerm& term)
{
    return term.matchCase ? 0u : std::uint32_t(TQRegexCaseInsensitive);
}

// The first word after offset (leading whitespace skipped), and where it ends.
QString firstWordAfter(const QString& text, qsizetype offset, qsizetype* end = nullptr)
{
    qsizetype from = offset;
    while (from < text.size() && text.at(from).isSpace())
        ++from;
    qsizetype to = from;
    while (to < text.size() && !text.at(to).isSpace())
        ++to;
    if (end)
        *end = to;
    return from < to ? text.mid(from, to - from) : QString();
}

// Entry number - 1 is the settings key of option number. The order must agree with option() and
// setOption(), and since the strings are what toVariant writes and fromVariant looks up, changing
// one loses that option from stored settings. Two keys differ from their fields: "hasPageNumber"
// is hasPageLabel and "ignore" is hideTerm.
const char* const kKeys[] = { "hasPageNumber", "ignore", "hasTrailer", "hideTrailer", "hasHierarchicalIndex",
    "linkLineToPageItAppearsOn", "matchCase", "outdent", "indentNext" };

} // namespace

// Numbers outside 1 to 9 read as false, matching setOption, which ignores them.
bool TQOutlineGenerationSpecialTerm::option(int number) const
{
    switch (number) {
    case 1:
        return hasPageLabel;
    case 2:
        return hideTerm;
    case 3:
        return hasTrailer;
    case 4:
        return hideTrailer;
    case 5:
        return hasHierarchicalIndex;
    case 6:
        return linkLineToPageItAppearsOn;
    case 7:
        return matchCase;
    case 8:
        return outdent;
    case 9:
        return indentNext;
    default:
        return false;
    }
}

void TQOutlineGenerationSpecialTerm::setOption(int number, bool on)
{
    // Same order as the cases of option(); toVariant reads through one and fromVariant writes
    // through the other, so a mismatch would swap options on a round trip.
    bool* fields[] = { &hasPageLabel, &hideTerm, &hasTrailer, &hideTrailer, &hasHierarchicalIndex,
        &linkLineToPageItAppearsOn, &matchCase, &outdent, &indentNext };
    if (number >= 1 && number <= 9)
        *fields[number - 1] = on;
}

QVariantMap TQOutlineGenerationSpecialTerm::toVariant() const
{
    QVariantMap map;
    // A null string is left out, so it comes back null; an empty but non-null string is written.
    if (!string.isNull())
        map.insert(QStringLiteral("string"), string);
    for (int i = 1; i <= 9; ++i)
        map.insert(QString::fromLatin1(kKeys[i - 1]), option(i));
    return map;
}

TQOutlineGenerationSpecialTerm TQOutlineGenerationSpecialTerm::fromVariant(const QVariant& value)
{
    TQOutlineGenerationSpecialTerm term;
    if (value.typeId() != QMetaType::QVariantMap)
        return term;
    const QVariantMap map = value.toMap();
    const QVariant s = map.value(QStringLiteral("string"));
    if (s.typeId() == QMetaType::QString)
        term.string = s.toString();
    for (int i = 1; i <= 9; ++i) {
        const QVariant b = map.value(QString::fromLatin1(kKeys[i - 1]));
        // The type is checked before toBool because QVariant would also convert numbers and
        // strings; a missing key gives an invalid variant and so false.
        term.setOption(i, b.typeId() == QMetaType::Bool && b.toBool());
    }
    return term;
}

// Neither term sets hasPageLabel, so no word of such a line is taken as a page label: the first
// takes the label of the page it stands on, the second the label of a later line. "Chapter 3
// Methods" loses the term, keeps "3" as its trailer and ends up labelled "3 Methods".
VRL_SpecialTerms VRL_defaultSpecialTerms()
{
    TQOutlineGenerationSpecialTerm toc;
    toc.string = localized("Table of Contents");
    toc.linkLineToPageItAppearsOn = true;
    toc.matchCase = true;
    TQOutlineGenerationSpecialTerm chapter;
    chapter.string = localized("Chapter");
    chapter.hideTerm = true;
    chapter.hasTrailer = true;
    chapter.matchCase = true;
    return { toc, chapter };
}

TQOutlineGenerationSpecialTerm VRL_newSpecialTerm()
{
    TQOutlineGenerationSpecialTerm term;
    term.string = QStringLiteral("NEW");
    term.matchCase = true;
    return term;
}

QVariantList VRL_specialTermsToVariant(const VRL_SpecialTerms& terms)
{
    QVariantList list;
    for (const auto& t : terms)
        list << t.toVariant();
    return list;
}

VRL_SpecialTerms VRL_specialTermsFromVariant(const QVariantList& list)
{
    VRL_SpecialTerms terms;
    for (const QVariant& v : list)
        if (v.typeId() == QMetaType::QVariantMap)
            terms << TQOutlineGenerationSpecialTerm::fromVariant(v);
    return terms;
}

// Counts the full stops in the first word: "2.1.3 Methods" gives 2, "3 Methods" gives 0, and "1.
// Methods" gives 1. A raw line that is empty or starts with white space gives 0.
unsigned TQOutlineGenerationLine::textNumberingLevel() const
{
    const qsizetype space = [&] {
        for (qsizetype i = 0; i < rawLine.size(); ++i)
            if (rawLine.at(i).isSpace())
                return i;
        return rawLine.size();
    }();
    const QString first = rawLine.left(space);
    if (first.isEmpty())
        return 0;
    return unsigned(first.count(QLatin1Char('.')));
}

TQOutlineGenerationLine& TQOutlineGenerationLine::appendLine(const TQOutlineGenerationLine& b)
{
    // A null rectangle on either side yields the other one, so a line without bounds does not pull
    // the union towards the origin.
    bounds = bounds.isNull() ? b.bounds : (b.bounds.isNull() ? bounds : bounds.united(b.bounds));
    rawLine = rawLine + QLatin1Char(' ') + b.rawLine;
    // Without a target page, b adds to the raw text and bounds only; this line's label and target
    // stay as they were.
    if (b.targetPage >= 0) {
        targetPage = b.targetPage;
        targetPageLabel = b.targetPageLabel;
        outlineLabelText = outlineLabelText + QLatin1Char(' ') + b.outlineLabelText;
    }
    return *this;
}

QString TQOutlineGenerationLine::description() const
{
    return QStringLiteral(
        "TQOutlineGenerationLine:\n\t\"%1\"\n\tBounds: {{%2, %3}, {%4, %5}}\n\tIndentation Level: %6\n\t"
        "LabelText: %7\n\tPageLabel: %8\n\tSpecial Term:%9\n\tTrailer: %10")
        .arg(rawLine)
        .arg(bounds.x())
        .arg(bounds.y())
        .arg(bounds.width())
        .arg(bounds.height())
        .arg(textNumberingLevel())
        .arg(outlineLabelText, targetPageLabel)
        .arg(specialTerm)
        .arg(specialTermTrailer);
}

VRL_ContentsLineParser::VRL_ContentsLineParser(
    VRL_SpecialTerms terms, int pageIndexLocation, int indentationStyle, QStringList labels)
    : m_terms(std::move(terms))
    , m_location(pageIndexLocation)
    , m_style(indentationStyle)
    , m_labels(std::move(labels))
{
    for (const auto& term : m_terms) {
        // The visual style accepts a term only at the line's start. The other styles also accept
        // it after one leading word, so "2.1 Chapter" is recognised too.
        const QString pattern = m_style == VRL_IndentVisual
            ? QStringLiteral("^%1").arg(term.string)
            : QStringLiteral("^%1|^\\S*\\s%2").arg(term.string, term.string);
        TQRegularExpression expression(pattern, caseOption(term));
        // An invalid pattern still takes a slot, because both vectors are indexed by the term's
        // position in m_terms.
        m_termPatterns.push_back(expression.isValid() ? std::optional(expression) : std::nullopt);
        m_termExpressions.emplace_back(term.string, caseOption(term));
    }
    // Walking the pages upwards leaves each label's page list sorted, which the binary search in
    // pageWithLabel depends on.
    for (qint64 i = 0; i < m_labels.size(); ++i)
        if (!m_labels.at(i).isNull())
            m_pagesOfLabel[m_labels.at(i)].push_back(i);
}

QString VRL_ContentsLineParser::cleanupOutlineCandidateString(const QString& input)
{
    if (input.isNull())
        return {};
    QString text = input;
    // The order matters: replacing ".." can leave an odd dot behind a space, which " ." then
    // removes. "Intro.....12" becomes "Intro  .12", then "Intro  12", and "Intro 12" once spaces
    // are collapsed. A single dot inside "2.1" survives.
    for (const QString& s :
        { QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\u000B"), QStringLiteral("\u000C"),
            QStringLiteral(".."), QStringLiteral(" ."), QStringLiteral("\u00B7"), QStringLiteral("\u0387") })
        text.replace(s, QStringLiteral(" "));
    text = trimmedOf(text, kDots);
    // One pass only shortens a run of spaces (four become two), so it repeats until no pair is
    // left.
    while (text.contains(QStringLiteral("  ")))
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

// The longest match wins and the earlier term wins a tie. As bestLength starts at 0, an empty
// match never selects a term. Terms with an invalid pattern are skipped.
int VRL_ContentsLineParser::specialOutlineGenerationWordInString(const QString& text) const
{
    int best = -1;
    std::int64_t bestLength = 0;
    for (int i = 0; i < m_terms.size(); ++i) {
        const auto& expression = m_termPatterns[size_t(i)];
        if (!expression)
            continue;
        const TQRange r = rangeOfRegularExpression(text, *expression);
        if (r.found() && r.length > bestLength) {
            best = i;
            bestLength = r.length;
        }
    }
    return best;
}

namespace {

// Cuts only when the first match stands at the very start; otherwise the text comes back
// unchanged, which parseWith uses to tell whether the trailer was taken out. When it does cut,
// replaceAll removes later matches as well.
QString removeTerm(
    const TQOutlineGenerationSpecialTerm& term, const TQRegularExpression& expression, const QString& text)
{
    const TQRange first = rangeOfRegularExpression(text, expression);
    if (!first.found() || first.location != 0)
        return text;
    QString rest = expression.replaceAll(text, QString()).value_or(text);
    // The trailer (the first word after the term) leaves the text: the label
    // puts it back once, in front, unless it is hidden.
    if (term.hasTrailer) {
        qsizetype end = 0;
        if (!firstWordAfter(rest, 0, &end).isEmpty())
            rest = rest.mid(end);
    }
    return rest;
}

} // namespace

// Compiles the term's expression on each call; parseWith uses the one compiled in the constructor
// instead.
QString VRL_ContentsLineParser::removeSpecialTerm(
    const TQOutlineGenerationSpecialTerm& term, const QString& text)
{
    return removeTerm(term, TQRegularExpression(term.string, caseOption(term)), text);
}

// For "iv!" and pages labelled "i", "ii", "iv": page 0 takes off the "!", page 1 finds nothing
// more to take off, and the lookup of "iv" past page 1 returns 2.
qint64 VRL_ContentsLineParser::pageWithLabel(QString label) const
{
    if (label.isNull())
        return -1;
    const auto matches = [&](const QString& pageLabel) {
        return label == pageLabel || label == QLatin1Char('.') + pageLabel;
    };
    // Each page tried takes a leading "." and a final "!" off the label;
    // once nothing more comes off (so no "." leads it), the next page
    // bearing it is looked up rather than walked to.
    for (qint64 i = 0; i < m_labels.size(); ++i) {
        const QString& pageLabel = m_labels.at(i);
        if (pageLabel.isNull())
            continue;
        if (matches(pageLabel))
            return i;
        const QString before = label;
        if (label.startsWith(QLatin1Char('.')))
            label.remove(0, 1);
        // Only a "!" that is both the first and the last one comes off, so "a!!" keeps its marks.
        const qsizetype bang = label.indexOf(QLatin1Char('!'));
        if (bang >= 0 && bang == label.size() - 1)
            label.chop(1);
        if (matches(pageLabel))
            return i;
        if (label == before) {
            const auto pages = m_pagesOfLabel.constFind(label);
            if (pages == m_pagesOfLabel.constEnd())
                return -1;
            // Pages up to i have already been compared, so the search starts strictly after i.
            const auto at = std::upper_bound(pages->begin(), pages->end(), i);
            return at != pages->end() ? *at : -1;
        }
    }
    return -1;
}

std::vector<TQOutlineGenerationLine> VRL_ContentsLineParser::parseAll(
    const std::vector<VRL_ContentsItem>& items, const std::function<void(int)>& progress) const
{
    std::vector<TQOutlineGenerationLine> lines(items.size());
    QString next; // the page label the look-ahead from the current index finds
    // Going backwards lets each line see the nearest label below it without a search. With
    // "Chapter 1 Basics" followed by "Intro 5", next is "5" by the time the chapter line is read.
    // It must be updated after parseWith, or a line would see its own label.
    for (size_t i = items.size(); i-- > 0;) {
        if (progress)
            progress(int(items.size() - i));
        lines[i] = parseWith(items[i], next);
        if (!lines[i].targetPageLabel.isNull())
            next = lines[i].targetPageLabel;
    }
    return lines;
}

TQOutlineGenerationLine VRL_ContentsLineParser::parse(
    const std::vector<VRL_ContentsItem>& items, size_t index) const
{
    if (index >= items.size())
        return {};
    QString next;
    for (size_t j = index + 1; j < items.size() && next.isNull(); ++j) {
        // Only the page label of the line is looked at; its own look-ahead
        // would find what the loop finds next, so it is not needed here.
        const TQOutlineGenerationLine line = parseWith(items[j], QString());
        if (!line.targetPageLabel.isNull())
            next = line.targetPageLabel;
    }
    return parseWith(items[index], next);
}

// Does the reading for both parse and parseAll. An item without a page gives a default line, with
// sourcePage -1 and a null page label.
TQOutlineGenerationLine VRL_ContentsLineParser::parseWith(
    const VRL_ContentsItem& item, const QString& nextLabel) const
{
    TQOutlineGenerationLine line;
    if (item.pageIndex < 0)
        return line;
    line.sourcePage = item.pageIndex;
    // The raw line keeps its dots and leaders; the cleanup applies only to the working copy, from
    // which term, label and page are read.
    line.rawLine = item.text.trimmed();
    line.bounds = item.bounds;

    QString text = cleanupOutlineCandidateString(line.rawLine);
    line.specialTerm = specialOutlineGenerationWordInString(text);
    const TQOutlineGenerationSpecialTerm* term
        = line.specialTerm >= 0 ? &m_terms.at(line.specialTerm) : nullptr;
    const TQRegularExpression* termExpression
        = line.specialTerm >= 0 ? &m_termExpressions[size_t(line.specialTerm)] : nullptr;

    const auto sourceLabel = [&] { return m_labels.value(item.pageIndex); };
    bool termRemoved = false;
    // Captures by reference, so the trailer and termRemoved have to be settled before it is
    // called. If the term was not cut, the trailer is still in the body and is not added again.
    // For "Chapter 3" with a hidden term, the empty body becomes "3 " and the final trim leaves
    // "3".
    const auto compose = [&](QString body) {
        QString label;
        body = body.trimmed();
        if (term) {
            // The trailer left the text with the term; it stands once, in front.
            if (term->hasTrailer && !term->hideTrailer && termRemoved && !line.specialTermTrailer.isEmpty())
                body = line.specialTermTrailer + QLatin1Char(' ') + body;
            label = term->hideTerm ? body : term->string + QLatin1Char(' ') + body;
        } else {
            label = body;
        }
        line.outlineLabelText = trimmedOf(label, QStringLiteral(" ."));
    };

    if (term) {
        const TQRange r = rangeOfRegularExpression(text, *termExpression);
        if (term->hasTrailer && r.found()) {
            // The trailer must be read before removeTerm, which drops it from the text.
            const QString trailer = firstWordAfter(text, qsizetype(r.end()));
            if (!trailer.isEmpty())
                line.specialTermTrailer = trailer;
        }
        // Sets the label alone; targetPage stays -1 unless a page label is looked up further down.
        if (term->linkLineToPageItAppearsOn)
            line.targetPageLabel = sourceLabel();
        const QString removed = removeTerm(*term, *termExpression, text);
        termRemoved = removed != text;
        text = removed;
        // The line holds nothing but a visible term and perhaps its trailer. It takes the next
        // label even if the term has hasPageLabel, as no word is left to read one from.
        if (text.trimmed().isEmpty() && !term->linkLineToPageItAppearsOn && !term->hideTerm) {
            if (!nextLabel.isNull())
                line.targetPageLabel = nextLabel;
            line.outlineLabelText = term->string;
            if (term->hasTrailer && !term->hideTrailer && termRemoved && !line.specialTermTrailer.isEmpty())
                line.outlineLabelText += QLatin1Char(' ') + line.specialTermTrailer;
            return line;
        }
        // Returning here keeps a closing number in the label text instead of treating it as a page
        // label.
        if (!term->hasPageLabel) {
            if (!term->linkLineToPageItAppearsOn && !nextLabel.isNull())
                line.targetPageLabel = nextLabel;
            compose(text);
            return line;
        }
    }

    // Reached by lines without a term and by terms with hasPageLabel. For the latter, a word found
    // here replaces the source page's label set above.
    QStringList parts = words(text);
    if (!parts.isEmpty()
        && (m_location == VRL_PageIndexAtLineStart || m_location == VRL_PageIndexAtLineEnd)) {
        const bool atStart = m_location == VRL_PageIndexAtLineStart;
        line.targetPageLabel = atStart ? parts.first() : parts.last();
        const qint64 page = pageWithLabel(line.targetPageLabel);
        // The word leaves the text only when a page bears it. With such a page, "Intro 12" read at
        // its end gives the label "Intro"; without one, the label stays "Intro 12",
        // targetPageLabel is still "12" and targetPage is -1.
        if (page >= 0) {
            line.targetPage = page;
            if (atStart)
                parts.removeFirst();
            else
                parts.removeLast();
        }
    }
    // The lookup forgives a final "!" on its own copy, so the stored label is shortened here; a
    // lone "!" is kept.
    if (line.targetPageLabel.size() >= 2 && line.targetPageLabel.endsWith(QLatin1Char('!')))
        line.targetPageLabel.chop(1);
    compose(parts.join(QLatin1Char(' ')));
    return line;
}
