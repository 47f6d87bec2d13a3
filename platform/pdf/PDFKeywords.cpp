/*
 * Turns a keyword list into one line of text and parses such a line back. Both directions use the
 * same separator test, so join() quotes what split() would otherwise cut, trim or drop, and a
 * joined list comes back unchanged.
 */
#include "platform/pdf/PDFKeywords.h"

namespace plat::PDFKeywords {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char(';');
}

bool needsQuotes(const QString& keyword)
{
    // The empty test comes first because front() and back() need at least one character.
    if (keyword.isEmpty() || keyword.front().isSpace() || keyword.back().isSpace())
        return true;
    for (const QChar c : keyword)
        if (isSeparator(c) || c == QLatin1Char('"'))
            return true;
    return false;
}

} // namespace

QString join(const QStringList& keywords)
{
    QStringList written;
    written.reserve(keywords.size());
    for (const QString& keyword : keywords) {
        if (!needsQuotes(keyword)) {
            written << keyword;
            continue;
        }
        QString quoted = keyword;
        // The keyword say "hi" is written as "say ""hi""".
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        written << QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return written.join(QLatin1String(", "));
}

QStringList split(const QString& text)
{
    QStringList keywords;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        QString keyword;
        bool quoted = false;
        // A quote that is never closed takes everything up to the end of the text, separators
        // included.
        if (i < n && text.at(i) == QLatin1Char('"')) {
            quoted = true;
            ++i;
            while (i < n) {
                if (text.at(i) != QLatin1Char('"')) {
                    keyword += text.at(i++);
                } else if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    keyword += QLatin1Char('"');
                    i += 2;
                } else {
                    ++i;
                    break;
                }
            }
        }
        // What follows, up to the next separator (all of an unquoted
        // keyword; after a closing quote, whatever another program put there).
        const qsizetype start = i;
        while (i < n && !isSeparator(text.at(i)))
            ++i;
        const QString rest = text.mid(start, i - start).trimmed();
        // So "a" b reads as the one keyword a b, while "" b reads as b.
        if (!rest.isEmpty())
            keyword = quoted && !keyword.isEmpty() ? keyword + QLatin1Char(' ') + rest : keyword + rest;
        // The text a,,b gives two keywords and a,"",b gives three.
        if (quoted || !keyword.isEmpty())
            keywords << keyword;
        ++i; // the separator
    }
    return keywords;
}

} // namespace plat::PDFKeywords
