// The reading of index lines: the page numbers of one line and the entry
// before them. Kept apart from the job that adds the links (IndexLinks.cpp)
// so that it builds without the document.
#include "outlines/IndexLinks.h"

#include "foundation/RegularExpressions.h"
#include "outlines/OutlineStrings.h"

using VRL_OutlineStrings::localized;

namespace {

const QString kSeparators = QStringLiteral(" ,\u2013-\u00AD\u2014\t");

// A token of a line and where it stands in the line's text.
struct Token
{
    QString text;
    qsizetype at = 0;
};

// The tokens of text[from, to), split at every character of the trim set
// (two separators in a row give an empty token).
std::vector<Token> tokensOf(const QString& text, qsizetype from, qsizetype to)
{
    std::vector<Token> tokens;
    Token token { QString(), from };
    for (qsizetype i = from; i < to; ++i) {
        if (VRL_IndexLinks::isSeparator(text.at(i))) {
            tokens.push_back(token);
            token = { QString(), i + 1 };
        } else {
            token.text += text.at(i);
        }
    }
    tokens.push_back(token);
    return tokens;
}

} // namespace

namespace VRL_IndexLinks {

bool isSeparator(QChar c)
{
    return c.isSpace() || kSeparators.contains(c);
}

QString problemWithSkipExpression(const QString& skip)
{
    if (skip.isEmpty())
        return {};
    const TQRegularExpression expression(skip);
    if (!expression.isValid())
        return localized("The skip expression is not a valid regular expression. %1")
            .arg(expression.errorDescription());
    return {};
}

std::vector<VRL_IndexRecord> recordsForLine(
    const QString& lineText, const QHash<QString, qint64>& labels, bool linkWholeMatch, const QString& skip)
{
    qsizetype to = lineText.size();
    if (!skip.isEmpty()) {
        const TQRange cut = rangeOfRegularExpressionWithPattern(lineText, skip);
        if (cut.found())
            to = qsizetype(cut.location);
    }
    // The clean text: the line up to the cut, trimmed of the trim set.
    qsizetype from = 0;
    while (from < to && VRL_IndexLinks::isSeparator(lineText.at(from)))
        ++from;
    while (to > from && VRL_IndexLinks::isSeparator(lineText.at(to - 1)))
        --to;
    const std::vector<Token> tokens = tokensOf(lineText, from, to);
    std::vector<VRL_IndexRecord> records;
    for (auto t = tokens.rbegin(); t != tokens.rend(); ++t) {
        if (t->text.isEmpty())
            continue;
        const auto page = labels.constFind(t->text);
        if (page != labels.constEnd()) {
            records.push_back({ t->text, page.value(), QString(), t->at, t->text.size() });
            continue;
        }
        // The first word that is no label ends the walk; the words up to it
        // are the entry.
        if (!records.empty()) {
            VRL_IndexRecord& last = records.back();
            last.entryText = lineText.mid(from, t->at + t->text.size() - from);
            if (linkWholeMatch) {
                last.length = last.location + last.length - from;
                last.location = from;
                last.linkText = lineText.mid(from, qsizetype(last.length));
            }
        }
        break;
    }
    return records;
}

} // namespace VRL_IndexLinks
