/*
 * Runs the PDF service installer against temporary folders and checks both the outcome it returns
 * and the bytes of the desktop entry it leaves. The first test is one sequence on a single entry
 * file, so its steps depend on their order: each install meets the file the previous step left
 * behind. The second test builds entry text without touching the disk, to check how awkward paths
 * and names are escaped.
 */
#include "app/PdfService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using VRL_PDFService::Outcome;

namespace {

// A file that cannot be opened gives a null string, which compares equal to the text of an empty
// file.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Opening with WriteOnly truncates, so earlier content is replaced whole; a partial write counts
// as failure.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

// Every outcome under a temporary home folder.
TEST(PdfService, InstallsOnceReplacesOnlyItsOwnStaleEntryAndReportsEachOutcome)
{
    QTemporaryDir home;
    const QString apps = home.filePath(QStringLiteral(".local/share/applications"));
    const QString program = home.filePath(QStringLiteral("bin/pdf-varnel"));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("bin"))));
    ASSERT_TRUE(writeText(program, "#!/bin/sh\n"));
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString entry = apps + QLatin1Char('/') + VRL_PDFService::entryFileName();
    const QString name = QStringLiteral("Open PDF in PDF Varnel");

    // Fresh: the folder is made with its parents and the entry written.
    EXPECT_EQ(VRL_PDFService::install(apps, program, name), Outcome::Installed);
    const QString text = readText(entry);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=Open PDF in PDF Varnel\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nMimeType=application/pdf;\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"") + program + QStringLiteral("\" %F\n")));

    // Twice: already installed, nothing changed.
    EXPECT_EQ(VRL_PDFService::install(apps, program, name), Outcome::AlreadyInstalled);
    EXPECT_EQ(readText(entry), text);

    // The program moved away: our stale entry is replaced.
    const QString moved = home.filePath(QStringLiteral("bin/pdf-varnel-new"));
    // After the rename, the Exec path in the entry names a file that no longer exists, which is
    // what makes the entry stale.
    ASSERT_TRUE(QFile::rename(program, moved));
    EXPECT_EQ(VRL_PDFService::install(apps, moved, name), Outcome::Installed);
    EXPECT_TRUE(readText(entry).contains(QStringLiteral("Exec=\"") + moved));

    // Somebody else's file of that name stays untouched.
    ASSERT_TRUE(writeText(entry, "[Desktop Entry]\nName=Other\nExec=other %F\n"));
    EXPECT_EQ(VRL_PDFService::install(apps, moved, name), Outcome::Failed);
    EXPECT_EQ(readText(entry), QStringLiteral("[Desktop Entry]\nName=Other\nExec=other %F\n"));

    // A plain file where the folder should be.
    QTemporaryDir other;
    const QString blocked = other.filePath(QStringLiteral("applications"));
    ASSERT_TRUE(writeText(blocked, "x"));
    EXPECT_EQ(VRL_PDFService::install(blocked, moved, name), Outcome::CannotCreateFolder);
    EXPECT_EQ(VRL_PDFService::install(QString(), moved, name), Outcome::NoFolder);

    EXPECT_EQ(VRL_PDFService::message(Outcome::CannotCreateFolder),
        QStringLiteral("Could not create the \"PDF Services\" Services directory"));
    EXPECT_TRUE(VRL_PDFService::message(Outcome::NoFolder).isEmpty());
}

TEST(PdfService, QuotesProgramPathsAndNamesSafely)
{
    // Without the C++ escapes the path is /opt/my $app/pdf"varnel, and the expected line holds two
    // backslashes before both $ and the inner quote. A desktop entry is unescaped twice, first as
    // a string value and then as a quoted argument, so \\$ becomes \$ and then $.
    const QString text = VRL_PDFService::entryText(
        QStringLiteral("/opt/my $app/pdf\"varnel"), QStringLiteral("Name\nExec=evil"));
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/opt/my \\\\$app/pdf\\\\\"varnel\" %F\n")))
        << text.toStdString();
    // The line break inside the name must not begin a second Exec line.
    EXPECT_FALSE(text.contains(QStringLiteral("\nExec=evil")));
}
