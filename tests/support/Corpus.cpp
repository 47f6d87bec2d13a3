/*
 * Finds the corpus folder, reads its tab-separated manifest into entries, and keeps a record of
 * which corpus files a run used. The folder and the entries are each worked out on first use and
 * then kept for the whole process, so the environment variables that choose the folder must be set
 * before the first call. Looking up an entry by name also records its use in a set guarded by a
 * mutex. The report at the end of a suite reads that set, and prints nothing unless the folder was
 * asked for earlier.
 */
#include "tests/support/Corpus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QTextStream>

#include <cstdio>

namespace varnel::test {

namespace {

// With "user=secret owner=(empty)", the key "user" gives "secret" and "owner" gives an empty
// string. A field without the key, such as "none", gives an empty string too.
QString passwordFrom(const QString& encrypted, const QString& key)
{
    // "... user=secret owner=(empty)"; passwords hold no blanks in the manifest.
    const QString tag = key + QLatin1Char('=');
    const int at = encrypted.indexOf(tag);
    if (at < 0)
        return {};
    int end = encrypted.indexOf(QLatin1Char(' '), at);
    if (end < 0)
        end = encrypted.size();
    QString value = encrypted.mid(at + tag.size(), end - at - tag.size());
    // Separators after a value are dropped, so "user=secret, owner=x" still gives "secret". A
    // password in the manifest therefore can't end in a comma or semicolon.
    while (value.endsWith(QLatin1Char(',')) || value.endsWith(QLatin1Char(';')))
        value.chop(1);
    // An unknown password looks the same as an empty one from here on; only the entry's encrypted
    // field still tells them apart.
    if (value == QLatin1String("(empty)") || value == QLatin1String("unknown"))
        return {};
    return value;
}

std::vector<CorpusEntry> loadManifest(const QString& dir)
{
    std::vector<CorpusEntry> entries;
    QFile f(QDir(dir).filePath(QStringLiteral("MANIFEST.tsv")));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    QStringList header;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty())
            continue;
        const QStringList cols = line.split(QLatin1Char('\t'));
        // The first line that isn't empty names the columns.
        if (header.isEmpty()) {
            header = cols;
            continue;
        }
        // Columns are found by name, so their order in the manifest is free. A missing column or a
        // short row gives an empty string.
        auto col = [&](const char* name) {
            const int i = header.indexOf(QLatin1String(name));
            return i >= 0 && i < cols.size() ? cols[i] : QString();
        };
        CorpusEntry e;
        e.file = col("file");
        e.path = QDir(dir).filePath(e.file);
        e.bytes = col("bytes").toLongLong();
        e.pagesField = col("pages");
        // Only a plain number sets pages: "12" gives 12, while "3 (pdfinfo)" fails to parse and
        // leaves pages unset, with the text kept in pagesField.
        bool ok = false;
        const qint64 n = e.pagesField.toLongLong(&ok);
        if (ok)
            e.pages = n;
        e.encrypted = col("encrypted");
        e.userPassword = passwordFrom(e.encrypted, QStringLiteral("user"));
        e.ownerPassword = passwordFrom(e.encrypted, QStringLiteral("owner"));
        e.features = col("features").split(QLatin1Char(','), Qt::SkipEmptyParts);
        e.damaged = col("damaged");
        e.firstText = col("first_text");
        e.notes = col("notes");
        entries.push_back(std::move(e));
    }
    return entries;
}

} // namespace

namespace {
// Set by corpusDir() and read by reportCorpusUse().
bool g_asked = false;
QMutex g_usedMutex;
// A set of names, so a file that several tests open counts once.
QSet<QString> g_used;
} // namespace

QString corpusDir()
{
    g_asked = true;
    // Runs once. The first variable that isn't empty decides: if its folder has no manifest, the
    // answer is empty and the later choices aren't tried.
    static const QString dir = [] {
        QString chosen = qEnvironmentVariable("VARNEL_CORPUS_DIR");
        if (chosen.isEmpty())
            chosen = qEnvironmentVariable("VARNEL_CORPUS_DEFAULT");
        if (chosen.isEmpty())
            chosen = QStringLiteral(VARNEL_SOURCE_DIR "/../shared/corpus");
        if (QFileInfo::exists(QDir(chosen).filePath(QStringLiteral("MANIFEST.tsv"))))
            return QDir(chosen).absolutePath();
        return QString();
    }();
    return dir;
}

void noteCorpusFileUsed(const CorpusEntry& entry)
{
    QMutexLocker lock(&g_usedMutex);
    g_used.insert(entry.file);
}

int corpusFilesUsed()
{
    QMutexLocker lock(&g_usedMutex);
    return int(g_used.size());
}

void reportCorpusUse(const QString& suite)
{
    // This test must come before the call to corpusDir() below, which sets the flag itself.
    if (!g_asked)
        return;
    const QString dir = corpusDir();
    const int used = corpusFilesUsed();
    const QString line = dir.isEmpty()
        ? QStringLiteral("%1: no corpus found, 0 corpus files used").arg(suite)
        : QStringLiteral("%1: %2 corpus files used from %3").arg(suite).arg(used).arg(dir);
    printf("%s\n", qPrintable(line));
    fflush(stdout);
    const QString report = qEnvironmentVariable("VARNEL_CORPUS_REPORT");
    if (report.isEmpty())
        return;
    // One line per suite, then one per file it used: suite, folder, file.
    QString lines = QStringLiteral("%1\t%2\t\n").arg(suite, dir);
    {
        // Locked only now because corpusFilesUsed() takes the same mutex, which isn't recursive;
        // calling it under this lock would deadlock.
        QMutexLocker lock(&g_usedMutex);
        for (const QString& file : std::as_const(g_used))
            lines += QStringLiteral("%1\t%2\t%3\n").arg(suite, dir, file);
    }
    QFile f(report);
    // Appending keeps the lines of suites that reported earlier to the same file.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        f.write(lines.toUtf8());
}

const std::vector<CorpusEntry>& corpusEntries()
{
    static const std::vector<CorpusEntry> entries
        = corpusDir().isEmpty() ? std::vector<CorpusEntry> {} : loadManifest(corpusDir());
    return entries;
}

std::optional<CorpusEntry> corpusEntry(const QString& file)
{
    // The first row with this exact name wins, and the caller gets a copy.
    for (const CorpusEntry& e : corpusEntries())
        if (e.file == file) {
            noteCorpusFileUsed(e);
            return e;
        }
    return std::nullopt;
}

QString testDataPath(const QString& name)
{
    // Read at each call, unlike the corpus folder. Whether the file exists isn't checked.
    QString base = qEnvironmentVariable("VARNEL_TEST_DATA");
    if (base.isEmpty())
        base = QStringLiteral(VARNEL_SOURCE_DIR "/tests/data");
    return QDir(base).filePath(name);
}

} // namespace varnel::test
