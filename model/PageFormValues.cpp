/*
 * Turns form-field values into comma-separated text and back. quoteField prepares one field for
 * writing, and parseRecords undoes that quoting while it scans a whole text once, gathering
 * characters into a field, fields into a record and records into the result. Neither reports an
 * error: odd quoting is kept as text.
 */
#include "model/PageFormValues.h"

namespace VRL_FormValues {

QString quoteField(const QString& field)
{
    // Line breaks count too, since a bare one would end the record in parseRecords.
    const bool needsQuotes = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"'))
        || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
    if (!needsQuotes)
        return field;
    QString quoted = field;
    // Inner quotes are doubled before the outer pair goes on, so a"b becomes "a""b".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QList<QStringList> parseRecords(const QString& text)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    // Set by commas and quotes as well as text, so a line holding just a comma gives two empty
    // fields while a blank line gives no record.
    bool lineHasContent = false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto endField = [&] {
        fields << field;
        field.clear();
    };
    const auto endRecord = [&] {
        if (lineHasContent) {
            endField();
            records << fields;
        }
        fields.clear();
        field.clear();
        lineHasContent = false;
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') && field.isEmpty()) {
            // A quoted field. A quote ends it only before a comma, a line end
            // or the end of the text; a doubled quote is one quote; any other
            // quote (the older form) is kept as it is.
            lineHasContent = true;
            ++i;
            while (i < n) {
                const QChar q = text.at(i);
                if (q == QLatin1Char('"')) {
                    // The null character stands for the end of the text.
                    const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
                    if (next == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    if (next.isNull() || next == QLatin1Char(',') || next == QLatin1Char('\n')
                        || next == QLatin1Char('\r')) {
                        ++i;
                        break;
                    }
                }
                // Commas and line breaks inside quotes land here as text; an unclosed quote takes
                // everything up to the end.
                field += q;
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            lineHasContent = true;
            endField();
            ++i;
            continue;
        }
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            endRecord();
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++i;
            continue;
        }
        lineHasContent = true;
        field += c;
        ++i;
    }
    // Stores a last line that has no line end; after a line end it adds nothing.
    endRecord();
    return records;
}

} // namespace VRL_FormValues
