// The templates file: missing, invalid, duplicate identifiers, sorting, and
// writes that fail or would replace a file that could not be read.
#include "imposition/TemplatesFile.h"
#include "platform/store/Plist.h"
#include "platform/testing/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Serializing a real template gives the tests a complete dictionary, of which they then spoil one
// entry at a time. An empty id takes the uniqueID key out altogether, so the reader meets a
// template without an identifier and not one with an empty string.
plat::PlistValue templateDict(const QString& name, const QString& id)
{
    VRL_ImpositionTemplate t(id, name);
    plat::PlistDict d = t.dictionaryForSerialization().dict();
    if (id.isEmpty())
        d.remove(QStringLiteral("uniqueID"));
    return plat::PlistValue(std::move(d));
}

// The version is a property list value and not a string, so that a test can store it with another
// type, such as the integer 5, and see what reading and writing make of it.
bool writeTemplates(const QString& path, plat::PlistArray dicts, const plat::PlistValue& version = "4")
{
    plat::PlistDict root;
    root.insert(QStringLiteral("impositionTemplates"), plat::PlistValue(std::move(dicts)));
    root.insert(QStringLiteral("version"), version);
    return plat::Plist::writeFile(path, plat::PlistValue(std::move(root)));
}

// Keeps the order of the list, so comparing names also checks how the list is sorted.
QStringList names(const ImpositionTemplateList& list)
{
    QStringList n;
    for (const auto& t : list)
        n.append(t->name());
    return n;
}

// A file that can't be opened gives the same empty array as an empty file. The callers compare
// with bytes that are not empty, so a missing file still fails the comparison.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(TemplatesFile, MissingFileIsMadeFromTheDefaultsOrEmpty)
{
    QTemporaryDir dir;
    ImpositionTemplatesFile empty(dir.path());
    // Reading is what makes the file: the lines below load it from disk although nothing here
    // wrote it.
    const ImpositionTemplatesRead r = empty.read();
    EXPECT_TRUE(r.templates.isEmpty());
    EXPECT_EQ(r.messages, QStringList({ "Error: Could not initialize impositions file" }));
    const plat::PlistReadResult written = plat::Plist::readFile(empty.path());
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value[QStringLiteral("version")].toString(), QStringLiteral("4"));
    EXPECT_EQ(written.value[QStringLiteral("impositionTemplates")].count(), 0u);
    // Qt's permission flags are hexadecimal digits, not octal ones: 0x0644 is read and write for
    // the user, read for group and others. The mask drops the separate owner digit, 0x4000 and its
    // neighbours.
    EXPECT_EQ(QFileInfo(empty.path()).permissions() & 0x0777, QFile::Permissions(0x0644));

    QTemporaryDir other;
    const QString defaults = other.filePath(QStringLiteral("defaults.plist"));
    ASSERT_TRUE(writeTemplates(defaults, { templateDict("Cards", "C1") }));
    ImpositionTemplatesFile seeded(other.filePath(QStringLiteral("user")), defaults);
    // The folder comes into being after the object but before read(), the call that puts the copy
    // of the defaults into it.
    ASSERT_TRUE(QDir().mkpath(other.filePath(QStringLiteral("user"))));
    const ImpositionTemplatesRead s = seeded.read();
    EXPECT_TRUE(s.messages.isEmpty());
    EXPECT_EQ(names(s.templates), QStringList({ "Cards" }));
    EXPECT_EQ(QFileInfo(seeded.path()).permissions() & 0x0777, QFile::Permissions(0x0644));

    // With an empty folder path there is no place for a file: reading answers a message and
    // writing a failed status.
    ImpositionTemplatesFile nowhere({});
    EXPECT_EQ(
        nowhere.read().messages, QStringList({ "The PDF Varnel Application Support folder is missing" }));
    EXPECT_FALSE(nowhere.write({}).ok());
}

TEST(TemplatesFile, IdentifiersNamesOrderAndRoundTrip)
{
    QTemporaryDir dir;
    ImpositionTemplatesFile file(dir.path());
    // The dictionary stays well formed and only its row count is out of range, so the refusal
    // comes from the value and not from the file's structure.
    plat::PlistValue tooLarge = templateDict("Huge", "H");
    tooLarge.dict().insert(QStringLiteral("rows"), plat::PlistValue(qint64(60000)));
    ASSERT_TRUE(writeTemplates(file.path(),
        { templateDict("beta", "SAME"), templateDict("Alpha", "SAME"), templateDict("alpha", ""), tooLarge },
        plat::PlistValue(qint64(5))));
    const ImpositionTemplatesRead r = file.read();
    // The file lists beta first, but the result is sorted, so the indexes below follow the sorted
    // order: 0 is Alpha, 1 is alpha, 2 is beta.
    EXPECT_EQ(names(r.templates), QStringList({ "Alpha", "alpha", "beta" }));
    ASSERT_EQ(r.messages.size(), 1); // the huge grid is refused, said so
    EXPECT_TRUE(r.messages[0].contains(QStringLiteral("Huge")));
    EXPECT_EQ(r.templates[2]->uniqueID(), QStringLiteral("SAME")); // read first, keeps it
    EXPECT_NE(r.templates[0]->uniqueID(), QStringLiteral("SAME"));
    EXPECT_FALSE(r.templates[1]->uniqueID().isEmpty());

    // Only the three accepted templates are handed over; the fourth entry found below is added by
    // the write itself.
    ASSERT_TRUE(file.write(r.templates).ok());
    // The refused template is no one's to delete: it stays in the file as it was.
    const plat::PlistReadResult written = plat::Plist::readFile(file.path());
    ASSERT_TRUE(written.ok());
    const plat::PlistArray& stored = written.value[QStringLiteral("impositionTemplates")].array();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored.back(), tooLarge);
    const ImpositionTemplatesRead again = file.read();
    ASSERT_EQ(again.messages.size(), 1);
    EXPECT_TRUE(again.messages[0].contains(QStringLiteral("Huge")));
    EXPECT_EQ(names(again.templates), names(r.templates));
    // Alpha and alpha were given new identifiers by the first read. Once written, these must come
    // back unchanged, or anything that refers to a template by identifier would lose it on the
    // next read.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(again.templates[i]->uniqueID(), r.templates[i]->uniqueID());
    // The file came with the integer 5 as its version; writing replaces it with the string 4.
    EXPECT_EQ(
        plat::Plist::readFile(file.path()).value[QStringLiteral("version")].toString(), QStringLiteral("4"));
}

// A file of 100,000 templates, half of them sharing one identifier, reads in
// one pass (checked against every template read before, it took minutes and
// kept the window from opening), each template with an identifier of its own.
TEST(TemplatesFile, AFileOfManyTemplatesReadsInOnePass)
{
    QTemporaryDir dir;
    ImpositionTemplatesFile file(dir.path());
    constexpr int kCount = 100000;
    // Written as text: each template by its name and identifier alone.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                     "<key>impositionTemplates</key><array>";
    // Odd templates share SAME and even ones keep their own: template 3 is T3 with SAME, template
    // 4 is T4 with ID4. That leaves 50,000 claims to one identifier.
    for (int i = 0; i < kCount; ++i)
        xml += "<dict><key>name</key><string>T" + QByteArray::number(i)
            + "</string><key>uniqueID</key><string>"
            + (i % 2 ? QByteArray("SAME") : "ID" + QByteArray::number(i)) + "</string></dict>";
    xml += "</array><key>version</key><string>4</string></dict></plist>\n";
    ASSERT_TRUE(plat::testing::writeFile(file.path(), xml));
    QElapsedTimer clock;
    clock.start();
    const ImpositionTemplatesRead r = file.read();
    EXPECT_LT(clock.elapsed(), 30000);
    ASSERT_EQ(r.templates.size(), kCount) << r.messages.value(0).toStdString();
    QSet<QString> ids;
    for (const auto& t : r.templates)
        ids.insert(t->uniqueID());
    // A set drops duplicates, so its size reaches the template count only if no two templates
    // share an identifier. SAME must still be among them, since one holder keeps it.
    EXPECT_EQ(ids.size(), kCount);
    EXPECT_TRUE(ids.contains(QStringLiteral("SAME")));
}

TEST(TemplatesFile, AnUnreadableFileIsKeptAsideBeforeItIsReplaced)
{
    // The first content can't be parsed at all; the second is a well-formed property list whose
    // root is an array where a dictionary is needed. Both must be handled the same way.
    for (const QByteArray& bad :
        { QByteArray("not a property list"), QByteArray("<?xml version=\"1.0\"?><plist><array/></plist>") }) {
        QTemporaryDir dir;
        ImpositionTemplatesFile file(dir.path());
        ASSERT_TRUE(plat::testing::writeFile(file.path(), bad));
        const ImpositionTemplatesRead r = file.read();
        EXPECT_TRUE(r.templates.isEmpty());
        ASSERT_EQ(r.messages.size(), 1);
        EXPECT_TRUE(r.messages[0].startsWith(QStringLiteral("The imposition templates file is invalid.\n")));
        EXPECT_EQ(contents(file.path()), bad); // reading changed nothing

        // The unreadable bytes are moved aside by the write, not by the read before it, and must
        // arrive there unchanged.
        ASSERT_TRUE(file.write({ ImpositionTemplatesFile::sampleTemplate() }).ok());
        EXPECT_EQ(
            contents(dir.filePath(QStringLiteral("PDF Varnel Imposition Templates (unreadable).plist"))),
            bad);
        EXPECT_EQ(names(file.read().templates), QStringList({ "Sample Imposition (1-up)" }));
    }
}

TEST(TemplatesFile, AFailedWriteIsReported)
{
    QTemporaryDir dir;
    // A folder where the file should be: it can be neither read nor replaced.
    ImpositionTemplatesFile file(dir.path());
    ASSERT_TRUE(QDir().mkpath(file.path()));
    const ImpositionTemplatesRead r = file.read();
    EXPECT_TRUE(r.templates.isEmpty());
    EXPECT_EQ(r.messages.size(), 1);
    const ImpositionStatus s = file.write({ ImpositionTemplatesFile::sampleTemplate() });
    EXPECT_FALSE(s.ok());
    EXPECT_FALSE(s.error.isEmpty());
    EXPECT_TRUE(QFileInfo(file.path()).isDir());

    // Here the parent folder is missing, so even an empty list can't be saved. The status has to
    // carry the text shown to the user.
    ImpositionTemplatesFile nowhere(dir.filePath(QStringLiteral("no such folder")));
    const ImpositionStatus failed = nowhere.write({});
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error.startsWith(QStringLiteral("The imposition templates could not be saved")))
        << failed.error.toStdString();
}

TEST(TemplatesFile, SampleTemplate)
{
    const auto s = ImpositionTemplatesFile::sampleTemplate();
    // AnUnreadableFileIsKeptAsideBeforeItIsReplaced expects the same name after a round trip, so a
    // new name has to be changed in both tests.
    EXPECT_EQ(s->name(), QStringLiteral("Sample Imposition (1-up)"));
    EXPECT_EQ(s->sheetSize(), QSizeF(500, 800));
    EXPECT_EQ(s->slotSizeMode(), 2);
    EXPECT_EQ(s->trimMarkHorizontalLength(), 15);
    EXPECT_EQ(s->trimMarkVerticalGap(), 5);
    EXPECT_TRUE(
        s->drawsTrimMarks() && s->derivesMarksFromSourcePages() && s->centersContentsWithinSheetMargins());
    EXPECT_EQ(s->sheetsPerSignature(), 1);
    EXPECT_EQ(s->rowGroupingBy(), 1);
}
