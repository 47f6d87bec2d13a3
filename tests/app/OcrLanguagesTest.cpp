/*
 * Checks VRL_OCRLanguages on how it localizes and sorts catalogue entries, what the shipped
 * catalogue holds, and how it downloads language data into a folder. The download test serves its
 * files from a loopback server, writes a catalogue that points at them, and sets both catalogue
 * and folder before it asks for a language. Results come back as notifications, which an observer
 * gathers into a list of outcomes. The test waits for that list to reach a count, then compares
 * the reported success with the files on disk and the requests the server saw.
 */
#include "app/OcrLanguages.h"
#include "platform/testing/EventPump.h"

#include "platform/notify/NotificationCenter.h"
#include "platform/store/Plist.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/LoopbackHttp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>

using varnel::test::ArchiveEntry;
using varnel::test::LoopbackHttp;
using varnel::test::makeZip;

namespace {

// Answers in the "OCRLanguageNames" context alone, so a lookup made under another context keeps
// the English names and the sorting test fails.
class FakeGerman : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "OCRLanguageNames") != 0)
            return {};
        if (qstrcmp(source, "German") == 0)
            return QStringLiteral("Deutsch");
        if (qstrcmp(source, "English") == 0)
            return QStringLiteral("Englisch");
        if (qstrcmp(source, "Spanish") == 0)
            return QStringLiteral("Spanisch");
        // A null string means "no translation here", and Qt falls back to the source text; this is
        // how "Afrikaans" keeps its name.
        return {};
    }
    // A QTranslator with no file loaded reports itself empty, and installTranslator then returns
    // false; this one has its strings in code and must say otherwise.
    bool isEmpty() const override { return false; }
};

QVariantMap entry(const QString& name, const QString& code, const QString& url)
{
    return { { QStringLiteral("name"), name }, { QStringLiteral("code"), code },
        { QStringLiteral("url"), url } };
}

bool writeCatalogue(const QString& path, const QVariantList& entries)
{
    return plat::Plist::writeFile(path, plat::PlistValue::fromVariant(entries));
}

// One notification as the test received it. A missing "success" value reads as false, so it counts
// as a failure.
struct Outcome
{
    QString code;
    bool success;
};

} // namespace

TEST(OcrLanguages, CatalogueIsLocalizedAndSortedByLocalizedName)
{
    FakeGerman german;
    QCoreApplication::installTranslator(&german);
    // The names are chosen so that translation changes the order: in English, German follows
    // English, but "Deutsch" comes before "Englisch".
    const QVariantList sorted
        = VRL_OCRLanguages::localizedAndSorted({ entry(QStringLiteral("English"), QStringLiteral("eng"), {}),
            entry(QStringLiteral("German"), QStringLiteral("deu"), {}),
            entry(QStringLiteral("Spanish"), QStringLiteral("spa"), {}),
            entry(QStringLiteral("Afrikaans"), QStringLiteral("afr"), {}) });
    QCoreApplication::removeTranslator(&german);
    QStringList names;
    for (const QVariant& v : sorted)
        names << v.toMap().value(QStringLiteral("name")).toString();
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("Afrikaans"), QStringLiteral("Deutsch"), QStringLiteral("Englisch"),
            QStringLiteral("Spanisch") }));
    // The code must travel with its entry: index 1 is "deu" here, where sorting by the English
    // names would put "eng".
    EXPECT_EQ(sorted.at(1).toMap().value(QStringLiteral("code")).toString(), QStringLiteral("deu"));
}

TEST(OcrLanguages, ShippedCatalogueListsDataFilesOverHttps)
{
    // No catalogue file is set, so this object has to find the shipped one by itself.
    VRL_OCRLanguages languages(nullptr);
    ASSERT_FALSE(languages.catalogueFile().isEmpty())
        << "TesseractLanguages.plist not found among the resources";
    const QVariantList list = languages.ocrLanguages();
    EXPECT_GT(list.size(), 100);
    bool hasGerman = false;
    for (const QVariant& v : list) {
        const QVariantMap e = v.toMap();
        EXPECT_TRUE(e.value(QStringLiteral("url")).toString().startsWith(QStringLiteral("https://")));
        EXPECT_FALSE(e.value(QStringLiteral("code")).toString().isEmpty());
        hasGerman |= e.value(QStringLiteral("code")).toString() == QStringLiteral("deu");
    }
    EXPECT_TRUE(hasGerman);
}

// Downloads from a loopback server: a good archive, a damaged one, one with
// "../" entries, one without the data file, the plain data file, a code twice
// in the catalogue, an unknown code and a missing folder.
TEST(OcrLanguages, DownloadsUnpacksAndReportsOnlyWhatReallyArrived)
{
    LoopbackHttp server;
    ASSERT_TRUE(server.isListening());
    const QByteArray good
        = makeZip({ { "deu.traineddata", QByteArray(40000, 'D') }, { "__MACOSX/._deu.traineddata", "x" } });
    QByteArray damaged
        = makeZip({ { "fra.traineddata", QByteArray(40000, 'F') + QByteArray::number(12345678) } });
    // Flips bits in every 13th byte but leaves the first 40 and the last 30 bytes alone, so the
    // file still starts and ends like a zip archive and the damage lies in between.
    for (int i = 40; i < damaged.size() - 30; i += 13)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x33);
    // The first entry is the very file asked for; the "../" entry beside it must be enough to have
    // the whole archive refused.
    const QByteArray traversal = makeZip({ { "ita.traineddata", "I" }, { "../evil.traineddata", "evil" } });
    const QByteArray noData = makeZip({ { "readme.txt", "nothing for spa" } });
    server.route("/deu.zip", { 200, good });
    server.route("/fra.zip", { 200, damaged });
    server.route("/ita.zip", { 200, traversal });
    server.route("/spa.zip", { 200, noData });
    server.route("/eng.traineddata", { 200, QByteArray(3000, 'E') });
    server.route("/first.zip", { 200, makeZip({ { "dup.traineddata", "first" } }) });
    server.route("/second.zip", { 200, makeZip({ { "dup.traineddata", "second" } }) });

    QTemporaryDir dir;
    // The folder lies two levels down, so an escaping "../evil.traineddata" would land in "PDF
    // Varnel", still inside the temporary directory, where the test looks for it.
    const QString tessdata = dir.filePath(QStringLiteral("PDF Varnel/tessdata"));
    ASSERT_TRUE(QDir().mkpath(tessdata));
    const QString catalogue = dir.filePath(QStringLiteral("TesseractLanguages.plist"));
    auto url = [&](const char* path) { return server.url(QString::fromLatin1(path)).toString(); };
    ASSERT_TRUE(writeCatalogue(catalogue,
        { entry(QStringLiteral("German"), QStringLiteral("deu"), url("/deu.zip")),
            entry(QStringLiteral("French"), QStringLiteral("fra"), url("/fra.zip")),
            entry(QStringLiteral("Italian"), QStringLiteral("ita"), url("/ita.zip")),
            entry(QStringLiteral("Spanish"), QStringLiteral("spa"), url("/spa.zip")),
            entry(QStringLiteral("English"), QStringLiteral("eng"), url("/eng.traineddata")),
            // Sorted by name, "Zulu-like" comes after "Alpha": its address is used.
            entry(QStringLiteral("Zz Later"), QStringLiteral("dup"), url("/second.zip")),
            entry(QStringLiteral("Aa Earlier"), QStringLiteral("dup"), url("/first.zip")) }));

    // Only its address matters: it identifies this object's notifications to the observer.
    int sender = 0;
    VRL_OCRLanguages languages(&sender);
    languages.setCatalogueFile(catalogue);
    languages.setTessdataFolder(tessdata);

    QList<Outcome> outcomes;
    auto& center = plat::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(static_cast<const void*>(nullptr),
        VRL_OCRLanguageDownloadProgressNotification, &sender, [&](const plat::Notification& n) {
            outcomes.append({ n.userInfo.value(QStringLiteral("code")).toString(),
                n.userInfo.value(QStringLiteral("success")).toBool() });
        });
    auto waitFor
        = [&](int count) { return plat::EventPump::until([&] { return outcomes.size() >= count; }, 20000); };
    // Gives 1 for success, 0 for a reported failure and -1 when no notification named the code, so
    // a silent failure cannot pass for a reported one.
    auto resultFor = [&](const QString& code) {
        for (const Outcome& o : outcomes)
            if (o.code == code)
                return o.success ? 1 : 0;
        return -1;
    };

    // All seven are requested without waiting in between, so results are looked up by code and not
    // by arrival order. "none" is not in the catalogue and must still be reported.
    for (const char* code : { "deu", "fra", "ita", "spa", "eng", "dup", "none" })
        languages.downloadLanguageWithCode(QString::fromLatin1(code));
    ASSERT_TRUE(waitFor(7));
    // Were this observer still registered beside the later one, each notification would be counted
    // twice and a single download would satisfy waitFor(2).
    center.removeObserver(token);

    EXPECT_EQ(resultFor(QStringLiteral("deu")), 1);
    EXPECT_EQ(resultFor(QStringLiteral("fra")), 0);
    EXPECT_EQ(resultFor(QStringLiteral("ita")), 0);
    EXPECT_EQ(resultFor(QStringLiteral("spa")), 0);
    EXPECT_EQ(resultFor(QStringLiteral("eng")), 1);
    EXPECT_EQ(resultFor(QStringLiteral("dup")), 1);
    EXPECT_EQ(resultFor(QStringLiteral("none")), 0);

    // A file that cannot be opened reads as empty, which differs from each content expected below.
    auto read = [&](const QString& name) {
        QFile f(QDir(tessdata).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(read(QStringLiteral("deu.traineddata")), QByteArray(40000, 'D'));
    EXPECT_EQ(read(QStringLiteral("eng.traineddata")), QByteArray(3000, 'E'));
    // In file order the last "dup" entry is "Aa Earlier"; getting "second" shows that the sorted
    // order decides.
    EXPECT_EQ(read(QStringLiteral("dup.traineddata")), QByteArray("second"));
    EXPECT_EQ(server.requests("/first.zip"), 0);
    // No archives and no Finder leftovers remain, nothing of the refused
    // archives was unpacked and nothing escaped the folder; the archive
    // without the data file unpacked what it held.
    EXPECT_EQ(QDir(tessdata).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList { QStringLiteral("deu.traineddata"), QStringLiteral("dup.traineddata"),
            QStringLiteral("eng.traineddata"), QStringLiteral("readme.txt") }));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("PDF Varnel/evil.traineddata"))));

    // Twice in a row: two downloads, two notifications.
    outcomes.clear();
    const auto again = center.addObserver(static_cast<const void*>(nullptr),
        VRL_OCRLanguageDownloadProgressNotification, &sender, [&](const plat::Notification& n) {
            outcomes.append({ n.userInfo.value(QStringLiteral("code")).toString(),
                n.userInfo.value(QStringLiteral("success")).toBool() });
        });
    languages.downloadLanguageWithCode(QStringLiteral("deu"));
    languages.downloadLanguageWithCode(QStringLiteral("deu"));
    EXPECT_TRUE(waitFor(2));
    // One request from the first round plus these two: data already in the folder does not spare a
    // download, and equal requests are not joined.
    EXPECT_EQ(server.requests("/deu.zip"), 3);

    // Without the folder the data cannot be stored.
    outcomes.clear();
    // Neither "missing" nor its subfolder exists. The same archive arrived intact before, so the
    // failure expected here comes from the folder.
    languages.setTessdataFolder(dir.filePath(QStringLiteral("missing/tessdata")));
    languages.downloadLanguageWithCode(QStringLiteral("deu"));
    ASSERT_TRUE(waitFor(1));
    EXPECT_FALSE(outcomes.first().success);
    center.removeObserver(again);
}
