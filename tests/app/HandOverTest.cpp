/*
 * Follows files from the command line, from a direct open request and from a second start through
 * the application delegate to the document controller. The fixture builds a real controller and
 * delegate around a minimal document class, with preferences set so that no first-run dialog gets
 * in the way. The tests then compare the controller's open documents with the files handed over.
 * With accumulation switched on, files go to an importer callback instead, which the last test
 * replaces with a recorder.
 */
#include "app/AppDelegate.h"
#include "services/FactoryDefaults.h"

#include "platform/base/Paths.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/WindowController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

// Stands in for a real PDF document: it looks only at the first five bytes and keeps no content,
// so the tests need no valid pages. A file that can't be opened and one with another header fail
// with the same error.
class PdfDocument : public plat::Document
{
public:
    bool readFromUrl(const QUrl& url, const QString&, plat::Error* error) override
    {
        QFile f(url.toLocalFile());
        if (!f.open(QIODevice::ReadOnly) || !f.read(5).startsWith("%PDF-")) {
            *error = plat::Error(QStringLiteral("Test"), -1, QStringLiteral("Not a PDF."));
            return false;
        }
        return true;
    }
    void makeWindowControllers() override { addWindowController(new plat::WindowController(this)); }
};

struct HandOverFixture : ::testing::Test
{
    QTemporaryDir tmp;
    std::unique_ptr<plat::DocumentController> controller;
    std::unique_ptr<VRL_AppDelegate> delegate;

    void SetUp() override
    {
        // A controller left over from another test would still be the shared one, so the fixture
        // refuses to go on.
        ASSERT_EQ(plat::DocumentController::sharedIfAny(), nullptr);
        VRL_UserDefaults::setupUserDefaults();
        auto& d = plat::UserDefaults::standard();
        // A leftover value here would send opened files to the importer instead of opening them as
        // documents.
        d.remove(QStringLiteral("AccumulateDocumentsIntoSingleFile"));
        // A program that was set up before: the launch shows no first-run dialog.
        d.setString(QStringLiteral("VRL_FirstRun"), QStringLiteral("NO"));
        d.setBool(QStringLiteral("VRL_HasAgreedToEULA"), true);
        d.setBool(QStringLiteral("ShowWelcomeScreenUponStartup"), false);
        controller = std::make_unique<plat::DocumentController>();
        controller->registerDocumentType(
            { QStringLiteral("com.adobe.pdf"), QStringLiteral("PDF Document"), { QStringLiteral("pdf") } });
        controller->setDocumentFactory([](const QString&) { return new PdfDocument; });
        delegate = std::make_unique<VRL_AppDelegate>();
    }
    void TearDown() override
    {
        for (const char* key : { "AccumulateDocumentsIntoSingleFile", "VRL_FirstRun", "VRL_HasAgreedToEULA",
                 "ShowWelcomeScreenUponStartup" })
            plat::UserDefaults::standard().remove(QString::fromLatin1(key));
        // The documents go first, while the controller that lists them still exists.
        for (plat::Document* d : controller->documents())
            delete d;
        delegate.reset();
        controller.reset();
        // The delegate has just been destroyed, so the responder chain must not go on pointing to
        // it.
        plat::ResponderChain::setApplicationDelegate(nullptr);
        QDir(VRL_AppDelegate::applicationSupportDirectory() + QStringLiteral("/PDF Varnel"))
            .removeRecursively();
    }
    // Writes a file with just a header and an end marker, enough for PdfDocument to accept it, and
    // returns its path. The open is checked with EXPECT because ASSERT can't be used in a function
    // that returns a value.
    QString pdf(const QString& name) const
    {
        QFile f(tmp.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n%%EOF\n");
        return tmp.filePath(name);
    }
    // Lists the documents in the controller's order, which the tests compare as well; one without
    // a file address appears as "untitled".
    QStringList openNames() const
    {
        QStringList out;
        for (plat::Document* d : controller->documents())
            out << (d->fileUrl().isEmpty() ? QStringLiteral("untitled") : d->fileUrl().fileName());
        return out;
    }
};

} // namespace

TEST_F(HandOverFixture, FilesOnTheCommandLineOpenThroughTheControllerAndNothingElse)
{
    const QString a = pdf(QStringLiteral("a.pdf"));
    const QString b = pdf(QStringLiteral("b c.pdf"));
    plat::Application app;
    app.setDelegate(delegate.get());
    // Keeps the launch from looking for another running copy, so the files open in this process.
    app.setSingleInstanceEnabled(false);
    ASSERT_TRUE(app.launch({ QStringLiteral("pdf-varnel"), a, QStringLiteral("file://") + b }));
    EXPECT_EQ(openNames(), (QStringList { QStringLiteral("a.pdf"), QStringLiteral("b c.pdf") }));

    // The same file again is brought forward, not opened twice; a file that
    // cannot be read is refused and opens no window.
    EXPECT_TRUE(delegate->applicationOpenFile(a));
    EXPECT_FALSE(delegate->applicationOpenFile(tmp.filePath(QStringLiteral("missing.pdf"))));
    EXPECT_EQ(controller->documents().size(), 2);
    // The refusal is shown, naming the file.
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible())
            continue;
        // The two texts are joined because the file name may stand in either.
        if ((box->text() + box->informativeText()).contains(QStringLiteral("missing.pdf")))
            ++shown;
        // Closes each visible message box, matching or not, so that none stays open for a later
        // test.
        box->close();
    }
    EXPECT_EQ(shown, 1);
}

TEST_F(HandOverFixture, LaunchingWithoutFilesOpensNoDocument)
{
    plat::Application app;
    app.setDelegate(delegate.get());
    app.setSingleInstanceEnabled(false);
    ASSERT_TRUE(app.launch({ QStringLiteral("pdf-varnel") }));
    EXPECT_TRUE(controller->documents().isEmpty());
}

TEST_F(HandOverFixture, ALaterStartHandsItsFilesToTheController)
{
    const QString a = pdf(QStringLiteral("later.pdf"));
    const QString folder = tmp.filePath(QStringLiteral("run"));
    plat::Application app;
    app.setDelegate(delegate.get());
    // A folder of its own keeps this pair of instances apart from any copy running on the machine.
    app.setInstanceFolder(folder);
    ASSERT_TRUE(app.launch({ QStringLiteral("pdf-varnel") }));

    // -1 means that the sender has not finished yet; after that it holds 1 for files handed over
    // or 0 for not.
    std::atomic<int> handed { -1 };
    // The second start is played by a thread, so that this one stays free to process events in
    // qWaitFor while the files are being sent.
    std::thread second([&] {
        plat::SingleInstance other;
        other.setFolder(folder);
        handed = other.sendToRunningInstance({ a }) ? 1 : 0;
    });
    const bool opened
        = QTest::qWaitFor([&] { return handed != -1 && controller->documents().size() == 1; }, 10000);
    // Joined before the assertion: a failing ASSERT returns at once, and destroying a thread that
    // is still joinable ends the whole process.
    second.join();
    ASSERT_TRUE(opened);
    EXPECT_EQ(openNames(), QStringList { QStringLiteral("later.pdf") });
}

TEST_F(HandOverFixture, AccumulatingAppendsToTheDocumentOpenedLast)
{
    QList<QPair<plat::Document*, QString>> imports;
    // Only records the target document and path, so nothing is really imported. It refers to the
    // local list, so it must not be called once this test has returned.
    delegate->setFileImporter([&](plat::Document* d, const QString& path) { imports.append({ d, path }); });
    plat::UserDefaults::standard().setBool(QStringLiteral("AccumulateDocumentsIntoSingleFile"), true);

    // No document open: an untitled one receives the file.
    const QString a = pdf(QStringLiteral("a.pdf"));
    EXPECT_TRUE(delegate->applicationOpenFile(a));
    ASSERT_EQ(controller->documents().size(), 1);
    EXPECT_EQ(openNames(), QStringList { QStringLiteral("untitled") });
    ASSERT_EQ(imports.size(), 1);
    EXPECT_EQ(imports.at(0).first, controller->documents().at(0));
    EXPECT_EQ(imports.at(0).second, a);

    // Two documents open: the one opened last, whichever window is in front.
    plat::UserDefaults::standard().setBool(QStringLiteral("AccumulateDocumentsIntoSingleFile"), false);
    plat::Document* second
        = controller->openDocument(QUrl::fromLocalFile(pdf(QStringLiteral("b.pdf"))), true);
    ASSERT_TRUE(second);
    // Shows the untitled document's windows again, so that window order and opening order differ;
    // c.pdf must still go to b.pdf's document.
    controller->documents().at(0)->showWindows();
    plat::UserDefaults::standard().setBool(QStringLiteral("AccumulateDocumentsIntoSingleFile"), true);
    EXPECT_TRUE(delegate->applicationOpenFile(pdf(QStringLiteral("c.pdf"))));
    ASSERT_EQ(imports.size(), 2);
    EXPECT_EQ(imports.at(1).first, second);
    // Still the untitled document and b.pdf: c.pdf was added to one of them and made no third.
    EXPECT_EQ(controller->documents().size(), 2);
}
