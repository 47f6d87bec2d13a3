#include "tests/support/Corpus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace varnel::test {

namespace {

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
    while (value.endsWith(QLatin1Char(',')) || value.endsWith(QLatin1Char(';')))
        value.chop(1);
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
        if (header.isEmpty()) {
            header = cols;
            continue;
        }
        auto col = [&](const char* name) {
            const int i = header.indexOf(QLatin1String(name));
            return i >= 0 && i < cols.size() ? cols[i] : QString();
        };
        CorpusEntry e;
        e.file = col("file");
        e.path = QDir(dir).filePath(e.file);
        e.bytes = col("bytes").toLongLong();
        e.pagesField = col("pages");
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

QString corpusDir()
{
    static const QString dir = [] {
        QStringList candidates;
        const QString env = qEnvironmentVariable("VARNEL_CORPUS_DIR");
        if (!env.isEmpty())
            candidates << env;
        candidates << QStringLiteral(VARNEL_SOURCE_DIR "/../shared/corpus");
        for (const QString& c : candidates) {
            if (QFileInfo::exists(QDir(c).filePath(QStringLiteral("MANIFEST.tsv"))))
                return QDir(c).absolutePath();
        }
        return QString();
    }();
    return dir;
}

const std::vector<CorpusEntry>& corpusEntries()
{
    static const std::vector<CorpusEntry> entries
        = corpusDir().isEmpty() ? std::vector<CorpusEntry> {} : loadManifest(corpusDir());
    return entries;
}

std::optional<CorpusEntry> corpusEntry(const QString& file)
{
    for (const CorpusEntry& e : corpusEntries())
        if (e.file == file)
            return e;
    return std::nullopt;
}

QString testDataPath(const QString& name)
{
    QString base = qEnvironmentVariable("VARNEL_TEST_DATA");
    if (base.isEmpty())
        base = QStringLiteral(VARNEL_SOURCE_DIR "/tests/data");
    return QDir(base).filePath(name);
}

} // namespace varnel::test
