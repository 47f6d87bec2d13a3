/*
 * Turns page ranges, outline rows and a base path into file names and page groups; nothing here
 * writes a file. Titles, labels and source names go through safeComponent before they reach a
 * path, with a lower byte limit where a number or extension is still to be added. Page indexes are
 * zero-based and are shifted only when a name is made. Clashes between names are settled within
 * one run, ignoring letter case; files already on disk are reported by existingFiles, which
 * renames nothing.
 */
#include "commands/ExportNames.h"

#include "platform/l10n/Strings.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace VRL_ExportNames {

namespace {

QString tr(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

// Cuts at the last dot of the file name: "Report.v2.pdf" gives "Report.v2", and a dot in a
// folder's name is left alone. The extra 1 is the dot itself.
QString withoutExtension(const QString& path)
{
    const QFileInfo info(path);
    if (info.suffix().isEmpty())
        return path;
    return path.left(path.size() - info.suffix().size() - 1);
}

QString numberPart(qint64 index, const ExplodeNaming& naming)
{
    // Tested first because UsePageLabels is the largest qint64 and adding an index to it would
    // overflow. A page whose label is missing or cleans to nothing gets its position: index 4
    // gives "5". Without labels, a first number of 10 and index 4 give "14".
    if (naming.firstNumber == UsePageLabels) {
        const QString label = naming.labelOf ? naming.labelOf(index) : QString();
        return safeComponent(label, QString::number(index + 1));
    }
    return QString::number(naming.firstNumber + index);
}

} // namespace

QString safeComponent(const QString& name, const QString& fallback, int maxBytes)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            out += QLatin1Char('-');
        else if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029))
            continue;
        else
            out += c;
    }
    // Trimmed before the tests below, so a name made only of blanks counts as empty and takes the
    // fallback.
    out = out.trimmed();
    bool onlyDots = true;
    for (const QChar c : std::as_const(out))
        onlyDots = onlyDots && c == QLatin1Char('.');
    // The fallback is not cleaned as the name was, so callers must pass one without separators; it
    // is still cut to maxBytes.
    if (out.isEmpty() || onlyDots)
        out = fallback;
    // Cut whole characters (a surrogate pair stays together) until it fits.
    while (out.toUtf8().size() > maxBytes && !out.isEmpty()) {
        qsizetype cut = out.size() - 1;
        if (cut > 0 && out.at(cut).isLowSurrogate())
            --cut;
        out.truncate(cut);
    }
    // The cut can leave a blank at the end: "ab cd" cut to 3 bytes is "ab " and comes back as
    // "ab".
    return out.trimmed();
}

QList<PageGroup> explodeGroups(
    const QString& basePath, qint64 pageCount, quint64 pagesPerFile, const ExplodeNaming& naming)
{
    QList<PageGroup> groups;
    if (pagesPerFile == 0 || pageCount <= 0)
        return groups;
    // Limited while still unsigned: a pagesPerFile beyond the qint64 range would turn negative in
    // the cast and make the loop step backwards. A value above the page count gives one group with
    // the whole document.
    const qint64 per = qint64(std::min<quint64>(pagesPerFile, quint64(pageCount)));
    const QString folder = QFileInfo(basePath).absolutePath();
    const QString stem = withoutExtension(basePath);
    // Labels may repeat, and a page without one is numbered: a name met
    // before in the run gets a number of its own ("Report iv 2").
    QSet<QString> usedNames;
    // Generated names are recorded too, so a third "Report iv" becomes "Report iv 3". Case is
    // folded so that "Report A" and "Report a" don't meet where the file system ignores case.
    const auto unique = [&usedNames](const QString& name) {
        QString candidate = name;
        for (int n = 2; usedNames.contains(candidate.toCaseFolded()); ++n)
            candidate = QStringLiteral("%1 %2").arg(name).arg(n);
        usedNames.insert(candidate.toCaseFolded());
        return candidate;
    };
    for (qint64 s = 0; s < pageCount; s += per) {
        // Ten pages by three give the indexes 0-2, 3-5, 6-8 and 9; the last group holds one page
        // and gets "10" instead of a range.
        const qint64 last = std::min(s + per, pageCount) - 1;
        QString range = numberPart(s, naming);
        if (per > 1 && last != s)
            range += QLatin1Char('-') + numberPart(last, naming);
        PageGroup group;
        group.first = s;
        group.count = last - s + 1;
        if (naming.sourceNameOf) {
            const QString source = safeComponent(naming.sourceNameOf(s), tr("Untitled"));
            // The 8 bytes held back take ".pdf" and a number added by unique, such as " 999".
            group.title = unique(
                safeComponent(source + QLatin1Char(' ') + range, tr("Untitled"), MaxComponentBytes - 8));
            group.path = QDir(folder).filePath(group.title + QStringLiteral(".pdf"));
        } else {
            // Only the last component changes; the folder part of the stem is kept as the caller
            // wrote it.
            const QString stemName = QFileInfo(stem).fileName();
            group.title = unique(stemName + QLatin1Char(' ') + range);
            group.path = stem.left(stem.size() - stemName.size()) + group.title + QStringLiteral(".pdf");
        }
        groups << group;
    }
    return groups;
}

EvenOddPaths evenOddPaths(const QString& basePath)
{
    // The name of an earlier export is reduced to its stem first, so "Report [Even Pages].pdf"
    // gives the same two paths as "Report.pdf". The suffixes are translated, so they are
    // recognised only as the current table spells them.
    QString stem = withoutExtension(basePath);
    const QString odd = QLatin1Char(' ') + tr("[Odd Pages]");
    const QString even = QLatin1Char(' ') + tr("[Even Pages]");
    if (const qsizetype at = stem.indexOf(even); at >= 0)
        stem.truncate(at);
    else if (const qsizetype at2 = stem.indexOf(odd); at2 >= 0)
        stem.truncate(at2);
    return { stem + odd + QStringLiteral(".pdf"), stem + even + QStringLiteral(".pdf") };
}

OutlinePlan outlineGroups(const QString& folder, const QList<OutlineRow>& rows, QList<int> chosenRows,
    qint64 pageCount, bool appendNextFirst)
{
    OutlinePlan plan;
    if (chosenRows.isEmpty())
        for (int r = 0; r < rows.size(); ++r)
            chosenRows << r;
    // Each group's end is read from the next chosen row, so the rows must be in list order, and a
    // row chosen twice would seem to end where it begins.
    std::sort(chosenRows.begin(), chosenRows.end());
    chosenRows.erase(std::unique(chosenRows.begin(), chosenRows.end()), chosenRows.end());

    const auto hasPage = [&](int r) {
        return r >= 0 && r < rows.size() && rows.at(r).pageIndex >= 0 && rows.at(r).pageIndex < pageCount;
    };
    // Chosen rows that lead to a page of the document, in list order.
    QList<int> usable;
    for (int r : std::as_const(chosenRows)) {
        // Row numbers outside the list are dropped without a line in skipped, since there is no
        // title to report.
        if (r < 0 || r >= rows.size())
            continue;
        if (hasPage(r))
            usable << r;
        else
            plan.skipped << tr("“%1” leads to no page of the document.").arg(rows.at(r).title);
    }

    QHash<QString, int> usedNames;
    for (int i = 0; i < usable.size(); ++i) {
        const int r = usable.at(i);
        const qint64 start = rows.at(r).pageIndex;
        qint64 end = pageCount;
        if (i + 1 < usable.size()) {
            end = rows.at(usable.at(i + 1)).pageIndex;
        } else {
            // The last chosen row ends at the next listed row that has a page, chosen or not: one
            // starting at index 4 with the next at 9 takes indexes 4 to 8. With no such row it
            // runs to the document's end.
            for (int next = r + 1; next < rows.size(); ++next)
                if (hasPage(next)) {
                    end = rows.at(next).pageIndex;
                    break;
                }
        }
        if (end < start) {
            plan.skipped << tr("“%1” ends before it starts: the next entry leads to an earlier page.")
                                .arg(rows.at(r).title);
            continue;
        }
        qint64 count = end - start;
        // Noted before the append below, which could raise the count from 0 to 1 and hide that the
        // entry had no pages of its own.
        const bool empty = count == 0;
        // A group that runs to the document's end has no following page to add. Start 2 and end 5
        // give three pages, or four with the append.
        if (appendNextFirst && end < pageCount)
            ++count;
        PageGroup group;
        group.first = start;
        group.count = std::max<qint64>(count, 1);
        const QString base = safeComponent(rows.at(r).title, tr("Untitled"), MaxComponentBytes - 8);
        const int n = ++usedNames[base.toCaseFolded()];
        group.title = n == 1 ? base : QStringLiteral("%1 %2").arg(base).arg(n);
        group.path = QDir(folder).filePath(group.title + QStringLiteral(".pdf"));
        plan.groups << group;
        // An entry that begins where the next one does takes that one page;
        // the next entry makes no file of its own.
        if (empty && i + 1 < usable.size()) {
            plan.skipped << tr("“%1” begins on the same page as “%2”.")
                                .arg(rows.at(usable.at(i + 1)).title, rows.at(r).title);
            ++i;
        }
    }
    return plan;
}

QString selectionFileName(const QString& sourceName, qint64 firstRow, qint64 lastRow)
{
    // Rows are zero-based, so rows 2 and 6 add " 3-7". The lower limit holds back 30 bytes for the
    // numbers and the extension.
    QString name = safeComponent(sourceName, tr("Untitled"), MaxComponentBytes - 30);
    name += QStringLiteral(" %1").arg(firstRow + 1);
    if (lastRow != firstRow)
        name += QStringLiteral("-%1").arg(lastRow + 1);
    return name + QStringLiteral(".pdf");
}

QStringList existingFiles(const QList<PageGroup>& groups)
{
    QStringList paths;
    for (const PageGroup& g : groups)
        paths << g.path;
    return existingFiles(paths);
}

QStringList existingFiles(const QStringList& paths)
{
    QStringList found;
    // A folder with that name counts as existing too.
    for (const QString& p : paths)
        if (QFileInfo::exists(p))
            found << p;
    return found;
}

} // namespace VRL_ExportNames
