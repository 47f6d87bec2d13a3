// Where Save writes, for files a user keeps in awkward places: a symbolic
// link (the link stays and its file gets the edit), a chain of links into
// another folder, a name with spaces and letters beyond ASCII, and a
// read-only file (asked first, its permissions kept). Each written file is
// read back with qpdf and pdftotext, and nothing is left beside it.
#include "ProgramWindow.h"

#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using varnel::test::ProgramWindow;

// The names in a folder, hidden ones included.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

// Opens the file in the window and turns its first page with Tools ▸
// Rotate ▸ Rotate Right; false when either fails.
bool openAndRotate(ProgramWindow& w, const QString& path)
{
    if (!w.open(path)
        || !w.choose({ QStringLiteral("Tools"), QStringLiteral("Rotate"), QStringLiteral("Rotate Right") })
        || !w.doc()->waitForBackgroundWork(20000))
        return false;
    plat::EventPump::endEvent();
    return w.doc()->isDocumentEdited();
}

} // namespace

TEST(SaveTargets, SaveWritesThroughLinksAndKeepsWhatTheFileWas)
{
    struct Case
    {
        const char* name;
        // The path opened, relative to the case's folder, and the file it
        // finally names; equal when it is no link.
        QString opened;
        QString file;
        // Links made before opening: path -> what it points to (as written).
        QList<QPair<QString, QString>> links;
        bool readOnly;
    };
    const QString odd = QStringLiteral("Été 2026 — ünïcode & spaces.pdf");
    const QList<Case> cases {
        { "a link beside its file", "Link.pdf", "Target.pdf", { { "Link.pdf", "Target.pdf" } }, false },
        { "a chain of links into another folder", "a/Link.pdf", "b/c/" + odd,
            { { "a/Link.pdf", "../a/Hop.pdf" }, { "a/Hop.pdf", "../b/c/" + odd } }, false },
        { "a name beyond ASCII", odd, odd, {}, false },
        { "a read-only file", "Locked.pdf", "Locked.pdf", {}, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const auto at = [&](const QString& relative) { return dir.filePath(relative); };
        const QString file = at(c.file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        ASSERT_TRUE(plat::testing::writeFile(
            file, plat::testing::makePdf({ QStringLiteral("first"), QStringLiteral("second") })));
        for (const auto& [link, to] : c.links) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(at(link)).absolutePath()));
            ASSERT_EQ(
                ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at(link)).constData()), 0);
        }
        if (c.readOnly) {
            ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
        }
        const QString opened = at(c.opened);
        const QStringList before = namesIn(QFileInfo(file).absolutePath());
        const QStringList beforeOpened = namesIn(QFileInfo(opened).absolutePath());

        ProgramWindow w;
        ASSERT_TRUE(openAndRotate(w, opened));
        w.shortcut(QKeySequence::Save);
        const QString told = varnel::test::answerShownAlert(QStringLiteral("Replace"), 500);
        EXPECT_EQ(told.contains(QStringLiteral("is read-only")), c.readOnly) << told.toStdString();
        ASSERT_TRUE(plat::EventPump::until(
            [&] { return !w.doc()->isSaving() && !w.doc()->isDocumentEdited(); }, 20000))
            << varnel::test::answerShownAlert().toStdString();
        EXPECT_TRUE(varnel::test::answerShownAlert({}, 300).isEmpty());
        EXPECT_EQ(w.doc()->fileUrl(), QUrl::fromLocalFile(opened));

        // Every link is still a link, to where it pointed.
        for (const auto& [link, to] : c.links) {
            const QFileInfo info(at(link));
            EXPECT_TRUE(info.isSymLink()) << link.toStdString();
            EXPECT_EQ(info.symLinkTarget().toStdString(),
                QDir::cleanPath(info.absolutePath() + QLatin1Char('/') + to).toStdString());
        }
        // The file holds the edit, whole, and keeps its permissions.
        EXPECT_FALSE(QFileInfo(file).isSymLink());
        const auto back = plat::PDFDocument::fromFile(file);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->pageCount(), 2);
        EXPECT_EQ(back->pageAtIndex(0)->rotation(), 90);
        EXPECT_TRUE(plat::testing::qpdfCheck(file).passed());
        EXPECT_TRUE(
            plat::testing::pdftotextText(file).value_or(QString()).contains(QStringLiteral("second")));
        EXPECT_EQ(bool(QFileInfo(file).permissions() & QFile::WriteOwner), !c.readOnly);
        EXPECT_EQ(namesIn(QFileInfo(file).absolutePath()), before);
        EXPECT_EQ(namesIn(QFileInfo(opened).absolutePath()), beforeOpened);
    }
}

// A file another program replaced, removed, touched or rewrote after it was
// opened. Save asks before it writes over a file replaced (renamed over it,
// as programs save) or rewritten in place, also where only its middle
// changed: Cancel leaves that file and the edits as they are, Save Anyway
// writes the document over a replaced file. A large file rewritten in place
// no longer holds the document's unread parts: Save Anyway then refuses and
// says why. A file only removed or touched saves unasked.
TEST(SaveTargets, SaveOverAFileAnotherProgramChanged)
{
    // Large enough to be read as needed rather than whole: a page whose
    // text's font is an object of its own, behind a long stream.
    const QByteArray filler(1 << 20, ' ');
    const QByteArray content = "BT /F1 24 Tf 72 700 Td (kept) Tj ET";
    const QByteArray large = plat::testing::rawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 6 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Length " + QByteArray::number(filler.size()) + " >>\nstream\n" + filler + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
    const QByteArray small = plat::testing::makePdf({ QStringLiteral("kept"), QStringLiteral("second") });
    const QByteArray other = plat::testing::makePdf({ QStringLiteral("another program's page") });
    enum Change { Replaced, ReplacedSmall, Removed, Touched, RewrittenInPlace, MiddleRewritten };
    const QString question = QStringLiteral("has been changed by another application");
    for (const Change change :
        { Replaced, ReplacedSmall, Removed, Touched, RewrittenInPlace, MiddleRewritten }) {
        SCOPED_TRACE(int(change));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Large.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(file, change == ReplacedSmall ? small : large));
        ProgramWindow w;
        ASSERT_TRUE(openAndRotate(w, file));

        const QString aside = dir.filePath(QStringLiteral("other.pdf"));
        QByteArray now = other; // what the file holds after the change
        switch (change) {
        case Replaced:
        case ReplacedSmall:
            ASSERT_TRUE(plat::testing::writeFile(aside, other));
            ASSERT_EQ(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(file).constData()), 0);
            break;
        case Removed:
            ASSERT_TRUE(QFile::remove(file));
            break;
        case Touched: { // its time alone moves (a program keeping copies in step)
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(
                f.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
            break;
        }
        case RewrittenInPlace: {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_EQ(f.write(other), other.size());
            ASSERT_TRUE(f.resize(other.size()));
            break;
        }
        case MiddleRewritten: { // same length, same first and last 64 KB
            now = large;
            now.replace(now.size() / 2, 5, "XXXXX");
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.seek(now.size() / 2));
            ASSERT_EQ(f.write("XXXXX"), 5);
            f.close();
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(
                f.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
            break;
        }
        }
        const auto holds = [&](const QByteArray& bytes) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) && f.readAll() == bytes;
        };
        if (change == Removed || change == Touched) {
            w.shortcut(QKeySequence::Save);
        } else {
            // Asked, and Cancel keeps the other program's file and the edits.
            w.shortcut(QKeySequence::Save);
            const QString asked = varnel::test::answerShownAlert(QStringLiteral("Cancel"), 20000);
            EXPECT_TRUE(asked.contains(question)) << asked.toStdString();
            EXPECT_TRUE(plat::EventPump::until([&] { return !w.doc()->isSaving(); }, 5000));
            EXPECT_TRUE(w.doc()->isDocumentEdited());
            EXPECT_TRUE(holds(now));
            // Asked again (through the menu), and Save Anyway goes on.
            ASSERT_TRUE(w.choose({ QStringLiteral("File"), QStringLiteral("Save") }));
            const QString again = varnel::test::answerShownAlert(QStringLiteral("Save Anyway"), 20000);
            EXPECT_TRUE(again.contains(question)) << again.toStdString();
        }
        if (change == RewrittenInPlace || change == MiddleRewritten) {
            const QString told = varnel::test::answerShownAlert({}, 20000);
            EXPECT_TRUE(told.contains(QStringLiteral("Another program changed the file")))
                << told.toStdString();
            EXPECT_FALSE(w.doc()->isSaving());
            EXPECT_TRUE(w.doc()->isDocumentEdited());
            EXPECT_TRUE(holds(now));
            EXPECT_EQ(namesIn(dir.path()), QStringList { "Large.pdf" });
            continue;
        }
        ASSERT_TRUE(plat::EventPump::until(
            [&] { return !w.doc()->isSaving() && !w.doc()->isDocumentEdited(); }, 20000))
            << varnel::test::answerShownAlert().toStdString();
        EXPECT_TRUE(plat::testing::qpdfCheck(file).passed());
        const auto back = plat::PDFDocument::fromFile(file);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->pageAtIndex(0)->rotation(), 90);
        EXPECT_TRUE(plat::testing::pdftotextText(file).value_or(QString()).contains(QStringLiteral("kept")));
        // The file saved is the one the next save compares with: no question.
        ASSERT_TRUE(
            w.choose({ QStringLiteral("Tools"), QStringLiteral("Rotate"), QStringLiteral("Rotate Right") }));
        ASSERT_TRUE(w.doc()->waitForBackgroundWork(20000));
        w.shortcut(QKeySequence::Save);
        EXPECT_TRUE(plat::EventPump::until(
            [&] { return !w.doc()->isSaving() && !w.doc()->isDocumentEdited(); }, 20000))
            << varnel::test::answerShownAlert().toStdString();
    }
}

// A full disk (a small file system mounted for the test, where the tests
// may mount one): Save fails saying there is not enough space, naming the
// folder, with no advice that cannot work (exporting the pages would fail
// the same way); it leaves the file and the edits as they were and nothing
// beside the file, and succeeds once there is room.
TEST(SaveTargets, SaveOntoAFullDiskSaysWhyAndKeepsTheFile)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray mountPoint = QFile::encodeName(folder);
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "a file system cannot be mounted here: " << std::strerror(errno);
    const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
    const QString file = QDir(folder).filePath(QStringLiteral("Full.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(file, plat::testing::makePdf({ QStringLiteral("kept") })));
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QByteArray original = read.readAll();
    ProgramWindow w;
    ASSERT_TRUE(openAndRotate(w, file));
    // Another file takes the rest of the disk.
    const QString hog = QDir(folder).filePath(QStringLiteral("hog"));
    {
        QFile f(hog);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size() && f.flush()) { }
    }

    w.shortcut(QKeySequence::Save);
    const QString told = varnel::test::answerShownAlert({}, 20000);
    EXPECT_TRUE(told.contains(QStringLiteral("not enough space"))) << told.toStdString();
    EXPECT_TRUE(told.contains(folder)) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("Export"))) << told.toStdString();
    EXPECT_TRUE(w.doc()->isDocumentEdited());
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_TRUE(after.readAll() == original);
    EXPECT_EQ(namesIn(folder), (QStringList { "Full.pdf", "hog" }));

    ASSERT_TRUE(QFile::remove(hog));
    ASSERT_TRUE(w.choose({ QStringLiteral("File"), QStringLiteral("Save") }));
    ASSERT_TRUE(
        plat::EventPump::until([&] { return !w.doc()->isSaving() && !w.doc()->isDocumentEdited(); }, 20000))
        << w.doc()->isSaving() << w.doc()->isDocumentEdited()
        << varnel::test::answerShownAlert().toStdString();
    EXPECT_TRUE(plat::testing::qpdfCheck(file).passed());
    const auto back = plat::PDFDocument::fromFile(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pageAtIndex(0)->rotation(), 90);
}
