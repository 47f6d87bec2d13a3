/*
 * Tests downloading and unpacking against local data only: archives are built in memory and
 * written to temporary folders, and answers come from a small server on the loopback address. The
 * download() helper turns the asynchronous call into a blocking one by pumping events, and checks
 * the calling rules on the way. Most tests feed in something that must be refused and then check
 * both the reported failure and that no data or files were left behind.
 */
#include "platform/net/Downloader.h"
#include "platform/net/NetworkModule.h"
#include "platform/net/Unzipper.h"
#include "platform/testing/EventPump.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/LoopbackHttp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace plat;
using varnel::test::ArchiveEntry;
using varnel::test::LoopbackHttp;
using varnel::test::makeZip;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, the same as an empty file, so the callers
    // compare with content that is not empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A short write counts as a failure too, not just a file that will not open.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QStringList entriesOf(const QString& folder)
{
    // Hidden entries are listed as well, so leftovers whose names start with a dot cannot go
    // unnoticed. Sorting by name makes the list comparable with a fixed one.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs one download to its end and checks the rule for completions: once per call, and not before
// get() has returned. This holds for refused addresses too. If nothing comes within 20 seconds the
// check fails and an empty result is returned.
DownloadResult download(const QUrl& url, const DownloadLimits& limits = {})
{
    Downloader downloader;
    bool done = false;
    DownloadResult result;
    downloader.get(url, limits, [&](const DownloadResult& r) {
        EXPECT_FALSE(done) << "completion ran twice";
        result = r;
        done = true;
    });
    EXPECT_FALSE(done) << "completion ran inside get()";
    EXPECT_TRUE(plat::EventPump::until([&] { return done; }, 20000)) << "no completion";
    return result;
}

} // namespace

TEST(Unzipper, UnpacksFilesAndFoldersReplacingOldOnesAndSkipsFinderLeftovers)
{
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("tessdata"));
    ASSERT_TRUE(QDir().mkpath(dest));
    // An older file with the same name, to show that unpacking replaces it.
    ASSERT_TRUE(writeAll(dest + QStringLiteral("/deu.traineddata"), "old"));
    const QString zip = dir.filePath(QStringLiteral("deu.zip"));
    ASSERT_TRUE(writeAll(zip,
        makeZip({ { "deu.traineddata", QByteArray(50000, 'd') }, { "sub/", {}, ArchiveEntry::Directory },
            { "sub/readme.txt", "hello" }, { "./dot.txt", "dot" },
            { "__MACOSX/._deu.traineddata", "finder" } })));

    const UnpackResult r = Unzipper::extract(zip, dest);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(readAll(dest + QStringLiteral("/deu.traineddata")), QByteArray(50000, 'd'));
    EXPECT_EQ(readAll(dest + QStringLiteral("/sub/readme.txt")), QByteArray("hello"));
    EXPECT_EQ(readAll(dest + QStringLiteral("/dot.txt")), QByteArray("dot"));
    // The Finder's folder is missing altogether, and "./dot.txt" has lost its "./" prefix.
    EXPECT_EQ(entriesOf(dest),
        (QStringList {
            QStringLiteral("deu.traineddata"), QStringLiteral("dot.txt"), QStringLiteral("sub") }));
    // Only files are counted: deu.traineddata, sub/readme.txt and dot.txt. The folder entry and
    // the skipped Finder file are not.
    EXPECT_EQ(r.files.size(), 3);
}

TEST(Unzipper, RefusesHostileArchivesWithoutWritingAnything)
{
    struct Case
    {
        const char* name;
        QList<ArchiveEntry> entries;
    };
    // In the first case a harmless file comes before the bad one and still must not appear, so a
    // single bad name has to refuse the whole archive. The last case would write through a link
    // made by its own first entry.
    const Case cases[] = {
        { "parent folder", { { "good.txt", "x" }, { "../evil.txt", "evil" } } },
        { "parent folder deeper", { { "a/../../evil.txt", "evil" } } },
        { "absolute path", { { "/tmp/evil.txt", "evil" } } },
        { "drive letter", { { "C:/evil.txt", "evil" } } },
        { "backslash parent", { { "..\\evil.txt", "evil" } } },
        { "symbolic link", { { "link", {}, ArchiveEntry::Symlink, "/etc/passwd" }, { "link/x", "y" } } },
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        // The target lies one level down inside out, so an entry that climbs by one folder would
        // land in out, where the last check of the loop looks for it.
        const QString dest = dir.filePath(QStringLiteral("out/tessdata"));
        ASSERT_TRUE(QDir().mkpath(dest));
        const QString zip = dir.filePath(QStringLiteral("a.zip"));
        ASSERT_TRUE(writeAll(zip, makeZip(c.entries)));
        const UnpackResult r = Unzipper::extract(zip, dest);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_FALSE(r.error.isEmpty()) << c.name;
        EXPECT_TRUE(r.files.isEmpty()) << c.name;
        EXPECT_TRUE(entriesOf(dest).isEmpty()) << c.name << ": " << entriesOf(dest).join(',').toStdString();
        EXPECT_EQ(entriesOf(dir.filePath(QStringLiteral("out"))), QStringList { QStringLiteral("tessdata") })
            << c.name;
    }
}

TEST(Unzipper, RefusesDamagedTruncatedOversizedAndForeignInput)
{
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("tessdata"));
    ASSERT_TRUE(QDir().mkpath(dest));
    QByteArray payload;
    // Gives varied numbers below 10007, such as 0, 7919 and 5831 (15838 less 10007). With at least
    // one digit and a blank for each of 20000 numbers, the text is at least 40000 bytes long, well
    // over the small limit used below.
    for (int i = 0; i < 20000; ++i)
        payload += QByteArray::number(i * 7919 % 10007) + ' ';
    const QByteArray good = makeZip({ { "fra.traineddata", payload } });

    QByteArray damaged = good;
    // Changes one byte in 97 from byte 60 up to the middle and leaves the end alone, where a zip
    // keeps its list of entries. The damage thus lies in the data, not in the directory. XOR with
    // a value other than zero always changes the byte.
    for (int i = 60; i < damaged.size() / 2; i += 97)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    // Cutting off the second half removes that list of entries at the end.
    const QByteArray truncated = good.left(good.size() / 2);

    struct Case
    {
        const char* name;
        QByteArray bytes;
        UnpackLimits limits;
    };
    UnpackLimits small;
    small.maxTotalBytes = 1000;
    const Case cases[] = {
        { "damaged", damaged, {} },
        { "truncated", truncated, {} },
        { "too large when unpacked", good, small },
        { "not an archive", QByteArray("this is plain text, not an archive at all"), {} },
    };
    for (const Case& c : cases) {
        const QString zip = dir.filePath(QStringLiteral("x.zip"));
        ASSERT_TRUE(writeAll(zip, c.bytes));
        const UnpackResult r = Unzipper::extract(zip, dest, c.limits);
        EXPECT_FALSE(r.ok) << c.name;
        // All cases share this folder, so anything left by one of them shows up here at once.
        EXPECT_TRUE(entriesOf(dest).isEmpty()) << c.name << ": " << entriesOf(dest).join(',').toStdString();
    }
    EXPECT_FALSE(Unzipper::extract(dir.filePath(QStringLiteral("missing.zip")), dest).ok);
    EXPECT_FALSE(
        Unzipper::extract(dir.filePath(QStringLiteral("x.zip")), dir.filePath(QStringLiteral("nofolder")))
            .ok);
}

TEST(Downloader, AcceptsOnlyHttpsOrLoopbackHttp)
{
    struct Case
    {
        const char* url;
        bool allowed;
    };
    // The last address only begins like a loopback one: the whole host name has to match, not its
    // start. Plain http is allowed for the three spellings of the local machine and nowhere else.
    const Case cases[] = {
        { "https://example.org/a.zip", true },
        { "http://example.org/a.zip", false },
        { "http://127.0.0.1:8080/a.zip", true },
        { "http://localhost/a.zip", true },
        { "http://[::1]/a.zip", true },
        { "ftp://example.org/a.zip", false },
        { "file:///etc/passwd", false },
        { "not a url", false },
        { "http://127.0.0.1.example.org/", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Downloader::isAllowedUrl(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;

    // The same rule holds in get() itself, and the refusal arrives through the completion like any
    // other failure.
    const DownloadResult refused = download(QUrl(QStringLiteral("http://example.org/a.zip")));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains(QStringLiteral("https")));
}

TEST(Downloader, FetchesBodiesAndEnforcesStatusSizeChecksumAndRedirects)
{
    LoopbackHttp server;
    ASSERT_TRUE(server.isListening());
    const QByteArray body(100000, 'z');
    server.route("/ok", { 200, body });
    server.route("/missing", { 404, "no" });
    server.route("/big", { 200, QByteArray(5000, 'b') });
    // Redirects need the full address of this server, which is asked from the server object.
    server.route("/to-ok", { 302, {}, { { "Location", server.url(QStringLiteral("/ok")).toEncoded() } } });
    server.route("/to-outside", { 302, {}, { { "Location", "http://example.org/evil" } } });
    // Points to itself, so following redirects without a limit would not end.
    server.route("/loop", { 302, {}, { { "Location", server.url(QStringLiteral("/loop")).toEncoded() } } });

    DownloadResult r = download(server.url(QStringLiteral("/ok")));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.data, body);
    EXPECT_EQ(r.httpStatus, 200);

    DownloadLimits checked;
    // Capital letters are used on purpose; the checksum must match whatever the case of its
    // digits.
    checked.expectedSha256Hex = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().toUpper();
    EXPECT_TRUE(download(server.url(QStringLiteral("/ok")), checked).ok);
    checked.expectedSha256Hex = QByteArray(64, '0');
    r = download(server.url(QStringLiteral("/ok")), checked);
    EXPECT_FALSE(r.ok);
    // Data that fails its checksum is not handed out, so a caller that forgets to look at ok gets
    // nothing.
    EXPECT_TRUE(r.data.isEmpty());

    r = download(server.url(QStringLiteral("/missing")));
    EXPECT_FALSE(r.ok);
    // The status is reported for a failed request as well.
    EXPECT_EQ(r.httpStatus, 404);

    DownloadLimits small;
    small.maxBytes = 1000;
    // The body has 5000 bytes and the limit is 1000.
    r = download(server.url(QStringLiteral("/big")), small);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("larger")));

    r = download(server.url(QStringLiteral("/to-ok")));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.data, body);
    r = download(server.url(QStringLiteral("/to-outside")));
    EXPECT_FALSE(r.ok);
    // The address rule applies to the target of a redirect too, not just to the address first
    // asked for.
    EXPECT_TRUE(r.error.contains(QStringLiteral("https")));
    r = download(server.url(QStringLiteral("/loop")));
    EXPECT_FALSE(r.ok);
}

TEST(Downloader, StopsAStalledTransfer)
{
    LoopbackHttp server;
    server.route("/stall", { 200, {}, {}, true });
    DownloadLimits limits;
    // The limit of 150 ms lies far below the 20 seconds that download() waits, so the transfer has
    // to be ended by the limit and not by the helper giving up.
    limits.stallTimeoutMs = 150;
    const DownloadResult r = download(server.url(QStringLiteral("/stall")), limits);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST(Downloader, OpensItsNetworkModuleOnlyWhereItIsAndSaysWhenItCannot)
{
    QTemporaryDir empty, junk;
    // A file with the module's name but without usable content, to tell a broken module from a
    // missing one.
    ASSERT_TRUE(writeAll(junk.filePath(networkModuleFileName()), "not a module"));
    struct Case
    {
        QStringList folders;
        const char* error; // empty: loads
    };
    // No file in the folders, or no folders at all, counts as not installed. A file that is there
    // but does not load is reported as such, even if more folders follow. The last case shows that
    // an empty folder in front does not stop the search.
    const Case cases[] = {
        { { empty.path() }, "is not installed" },
        { {}, "is not installed" },
        { { junk.path(), empty.path() }, "cannot be loaded" },
        { QStringList { empty.path() } + networkModuleFolders(), "" },
    };
    for (const Case& c : cases) {
        const NetworkModule module = loadNetworkModule(c.folders);
        const std::string where = c.folders.join(' ').toStdString();
        // Tests the first character: an empty text means that loading must succeed.
        if (*c.error) {
            // On failure neither function is set, and the message names the file that was looked
            // for.
            EXPECT_FALSE(module.get) << where;
            EXPECT_FALSE(module.isAllowedUrl) << where;
            EXPECT_TRUE(module.error.contains(QLatin1String(c.error))) << module.error.toStdString();
            EXPECT_TRUE(module.error.contains(networkModuleFileName())) << module.error.toStdString();
        } else {
            EXPECT_TRUE(module.get && module.isAllowedUrl) << module.error.toStdString();
            EXPECT_TRUE(module.error.isEmpty()) << module.error.toStdString();
        }
    }
}
