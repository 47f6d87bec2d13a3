/*
 * Checks how a stored bookmark finds its file again after the file was changed on disk, and how
 * file types are told from identifiers, extensions, MIME types, names and contents. Both parts
 * work on small files written into a temporary folder. The bookmark cases share one path and
 * rebuild the folder each time, while the type checks are mostly tables of a question and its
 * answer.
 */
#include "platform/base/FileBookmark.h"
#include "platform/base/FileTypes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

using namespace plat;

namespace {
// Replaces what the file held, and closes it on return, so the bytes can be read back at once. A
// failed ASSERT leaves only this helper: the test is marked as failed, but its caller goes on.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

TEST(FileBookmark, ResolveTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("a.pdf");

    // An empty expectPath means that the bookmark must not resolve, and expectStale is then not
    // looked at. The change runs after the bookmark was made and stored.
    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::optional<QString> expectPath;
        bool expectStale;
    };
    // A rename within the folder is followed and reported as stale, because the stored path no
    // longer fits. A move into a subfolder is not followed, even though the file still exists
    // there.
    const QList<Case> cases {
        { "same path", [] {}, a, false },
        { "replaced by an atomic save",
            [&] {
                // QSaveFile writes a temporary file and renames it over the old one, so the path
                // stays while the file behind it is a new one. The bookmark must still resolve to
                // that path and not count as stale.
                QSaveFile f(a);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("%PDF-1.4 new");
                ASSERT_TRUE(f.commit());
            },
            a, false },
        { "renamed in place", [&] { ASSERT_TRUE(QFile::rename(a, dir.filePath("renamed.pdf"))); },
            dir.filePath("renamed.pdf"), true },
        { "moved to another folder",
            [&] {
                QDir(dir.path()).mkdir("sub");
                ASSERT_TRUE(QFile::rename(a, dir.filePath("sub/a.pdf")));
            },
            std::nullopt, false },
        { "deleted", [&] { QFile::remove(a); }, std::nullopt, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases leave renamed.pdf or sub/a.pdf behind, so the folder is emptied and made
        // again before each case. The file must exist before the bookmark is created from it.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        write(a, "%PDF-1.4 old");
        auto bookmark = FileBookmark::create(a);
        ASSERT_TRUE(bookmark);
        // Through its stored form, as callers keep it.
        auto stored = FileBookmark::fromData(bookmark->data());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->inode(), bookmark->inode());
        c.change();
        const auto resolved = stored->resolve();
        EXPECT_EQ(resolved.has_value(), c.expectPath.has_value());
        // The check above does not stop the test, so both values are tested before they are read.
        if (resolved && c.expectPath) {
            EXPECT_EQ(resolved->path, *c.expectPath);
            EXPECT_EQ(resolved->stale, c.expectStale);
        }
    }
}

TEST(FileBookmark, BadInputIsRefused)
{
    QString error;
    EXPECT_FALSE(FileBookmark::create("/no/such/file.pdf", &error));
    EXPECT_TRUE(error.contains("/no/such/file.pdf"));
    // In turn: nothing at all, text that is no property list, one cut off in the middle, a
    // complete dictionary whose path is relative, and 200000 bytes of filler. The failure message
    // shows only the first 40 bytes.
    for (const QByteArray& bad : { QByteArray(), QByteArray("garbage"), QByteArray("<plist><dict><key>Kind"),
             QByteArray("<plist><dict><key>Kind</key><string>FileBookmark</string>"
                        "<key>Path</key><string>relative</string></dict></plist>"),
             QByteArray(200000, 'x') })
        EXPECT_FALSE(FileBookmark::fromData(bad)) << bad.left(40).constData();
}

TEST(FileTypes, ConformanceTable)
{
    struct Case
    {
        const char* uti;
        const char* type;
        bool conforms;
    };
    // Conformance runs one way: RTF is text, but text is not RTF. A plain extension such as "tif"
    // is accepted on either side, an RTFD counts as a package and not as text, and an empty
    // identifier does not even conform to public.item.
    const Case cases[] = {
        { "com.adobe.pdf", "com.adobe.pdf", true },
        { "com.adobe.pdf", "public.data", true },
        { "com.adobe.pdf", "public.image", false },
        { "public.plain-text", "public.text", true },
        { "public.rtf", "public.text", true },
        { "public.text", "public.rtf", false },
        { "public.tiff", "public.image", true },
        { "tif", "public.image", true },
        { "public.png", "tif", false },
        { "public.aiff-audio", "public.audio", true },
        { "com.apple.rtfd", "public.text", false },
        { "com.apple.rtfd", "com.apple.package", true },
        { "com.microsoft.word.doc", "public.text", false },
        { "public.html", "public.text", true },
        { "", "public.item", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileTypes::conformsTo(c.uti, c.type), c.conforms) << c.uti << " -> " << c.type;

    EXPECT_EQ(FileTypes::mimeTypeForUti("com.adobe.pdf"), "application/pdf");
    EXPECT_EQ(FileTypes::utiForMimeType("application/pdf"), "com.adobe.pdf");
    EXPECT_EQ(FileTypes::utiForMimeType("text/rtf"), "public.rtf"); // an alias
    // The case of the extension does not matter.
    EXPECT_EQ(FileTypes::utiForExtension("TIF"), "public.tiff");
    EXPECT_EQ(FileTypes::utiForExtension("docx"), "org.openxmlformats.wordprocessingml.document");
}

TEST(FileTypes, FilesByNameAndContent)
{
    QTemporaryDir dir;
    write(dir.filePath("doc.pdf"), "%PDF-1.4\n");
    // No extension to go by, so only the "%PDF-" at the start can give the type.
    write(dir.filePath("noextension"), "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n");
    // The length is given because the data holds zero bytes; without it the array would end after
    // the 8 bytes of the PNG signature. The 16 bytes are that signature, a chunk length of 4 and
    // the name IHDR.
    write(dir.filePath("picture"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    write(dir.filePath("notes.txt"), "hello");
    write(dir.filePath("letter.rtf"), "{\\rtf1\\ansi hello}");
    // An RTFD is a folder, which must exist before the file inside it can be written.
    QDir(dir.path()).mkdir("Read Me.rtfd");
    write(dir.filePath("Read Me.rtfd/TXT.rtf"), "{\\rtf1 x}");

    EXPECT_EQ(FileTypes::utiForFile(dir.filePath("doc.pdf")), "com.adobe.pdf");
    EXPECT_EQ(FileTypes::utiForFile(dir.filePath("noextension")), "com.adobe.pdf");
    EXPECT_TRUE(FileTypes::fileConformsTo(dir.filePath("picture"), "public.image"));
    EXPECT_TRUE(FileTypes::fileConformsTo(dir.filePath("notes.txt"), "public.text"));
    EXPECT_TRUE(FileTypes::fileConformsTo(dir.filePath("letter.rtf"), "public.text"));
    EXPECT_TRUE(FileTypes::fileConformsTo(dir.filePath("letter.rtf"), "public.rtf"));
    EXPECT_EQ(FileTypes::utiForFile(dir.filePath("Read Me.rtfd")), "com.apple.rtfd");
    // The RTF inside does not make the folder itself text.
    EXPECT_FALSE(FileTypes::fileConformsTo(dir.filePath("Read Me.rtfd"), "public.text"));
    // For a file that does not exist, the .pdf in its name is not enough.
    EXPECT_FALSE(FileTypes::fileConformsTo(dir.filePath("missing.pdf"), "com.adobe.pdf"));
}

TEST(FileTypes, NameFilters)
{
    const QStringList pdf = FileTypes::globPatternsFor({ "com.adobe.pdf" });
    EXPECT_TRUE(pdf.contains("*.pdf"));
    const QStringList images = FileTypes::globPatternsFor({ "public.image" });
    for (const char* p : { "*.png", "*.tif", "*.tiff", "*.jpg" })
        EXPECT_TRUE(images.contains(p)) << p;
    EXPECT_FALSE(images.contains("*.pdf"));
    const QStringList filters = FileTypes::nameFiltersFor({ "com.adobe.pdf", "public.rtf", "public.text" });
    // Stops the test here if the count is wrong, since the lines below index the list. There is
    // one filter for each type asked for, in the same order.
    ASSERT_EQ(filters.size(), 3);
    EXPECT_TRUE(filters[0].endsWith(")"));
    EXPECT_TRUE(filters[0].contains("*.pdf"));
    EXPECT_TRUE(filters[2].contains("*.txt"));
    // The text filter also takes in the patterns of types that conform to text, so *.rtf appears
    // here as well as under its own type.
    EXPECT_TRUE(filters[2].contains("*.rtf"));
}
