// Access to the shared corpus of real-world PDFs (read only) for tests.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace varnel::test {

struct CorpusEntry
{
    QString file; // file name inside the corpus folder
    QString path; // absolute path
    qint64 bytes = 0;
    QString pagesField; // as written in the manifest, e.g. "12" or "9999999999" or "3 (pdfinfo)"
    std::optional<qint64> pages; // parsed page count, when the field is a plain number
    QString encrypted; // "none" or the method with user=/owner= passwords
    QString userPassword; // empty when none or "(empty)"
    QString ownerPassword;
    QStringList features;
    QString damaged;
    QString firstText;
    QString notes;

    bool hasFeature(const QString& f) const { return features.contains(f); }
    bool isEncrypted() const { return encrypted != QLatin1String("none"); }
    bool isHostile() const { return hasFeature(QStringLiteral("hostile")); }
};

// The corpus folder: $VARNEL_CORPUS_DIR when set (read at run time, so it wins
// over the folder configured for the build), else the configured folder
// ($VARNEL_CORPUS_DEFAULT, which ctest sets), else ../shared/corpus beside the
// source tree. Empty when that folder holds no manifest.
QString corpusDir();

// Counts a corpus file as used by this run; corpusEntry() counts the files it
// finds. Tests that walk corpusEntries() call it for each file they open.
void noteCorpusFileUsed(const CorpusEntry& entry);
// How many different corpus files this run used.
int corpusFilesUsed();
// Prints how many corpus files the run used (and from where) to stdout, and
// appends it to the file $VARNEL_CORPUS_REPORT names when set. Silent when the
// run never asked for the corpus.
void reportCorpusUse(const QString& suite);

// Every row of MANIFEST.tsv. Empty when the corpus is absent.
const std::vector<CorpusEntry>& corpusEntries();

// The entry for one file name, or nullopt.
std::optional<CorpusEntry> corpusEntry(const QString& file);

// Path of a file inside tests/data of the source tree.
QString testDataPath(const QString& name);

} // namespace varnel::test

// Skips the current test when the corpus is absent.
#define VARNEL_REQUIRE_CORPUS()                                                                              \
    do {                                                                                                     \
        if (::varnel::test::corpusDir().isEmpty())                                                           \
            GTEST_SKIP() << "corpus not found: set VARNEL_CORPUS_DIR to ../shared/corpus";                   \
    } while (0)
