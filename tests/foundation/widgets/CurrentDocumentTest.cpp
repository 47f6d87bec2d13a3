/*
 * Checks that the current document follows the active window, and that there is none without a
 * controller, without a document window or off the main thread. The test starts with no
 * controller, then creates one, opens two small files through it and activates their windows in
 * turn. It ends by removing the documents and then the controller, because the controller is
 * reached through shared state that outlives a single test.
 */
#include "foundation/Utilities.h"

#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/WindowController.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <memory>

namespace {

// Accepts whatever file it is given without reading it, and makes one plain window controller so
// that the document has a window to activate.
class PlainDocument : public plat::Document
{
public:
    bool readFromUrl(const QUrl&, const QString&, plat::Error*) override { return true; }
    void makeWindowControllers() override { addWindowController(new plat::WindowController(this)); }
};

} // namespace

TEST(Utilities, CurrentDocumentIsTheDocumentOfTheMainWindow)
{
    // The checks below mean nothing if an earlier test left a controller behind, so the test stops
    // here in that case.
    ASSERT_EQ(plat::DocumentController::sharedIfAny(), nullptr);
    // Without a document controller there is no current document (and
    // asking makes none).
    EXPECT_EQ(Utilities::currentDocument(), nullptr);
    EXPECT_EQ(plat::DocumentController::sharedIfAny(), nullptr);

    QTemporaryDir tmp;
    auto controller = std::make_unique<plat::DocumentController>();
    controller->registerDocumentType(
        { QStringLiteral("com.adobe.pdf"), QStringLiteral("PDF"), { QStringLiteral("pdf") } });
    controller->setDocumentFactory([](const QString&) { return new PlainDocument; });
    EXPECT_EQ(Utilities::currentDocument(), nullptr); // no document window

    // Writes a file holding just a PDF header line, which is enough because PlainDocument never
    // parses it. The checks inside are EXPECT, since ASSERT cannot be used in a lambda that
    // returns a value.
    auto make = [&](const QString& name) {
        QFile f(tmp.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        f.close();
        return controller->openDocument(QUrl::fromLocalFile(tmp.filePath(name)), true);
    };
    plat::Document* a = make(QStringLiteral("a.pdf"));
    plat::Document* b = make(QStringLiteral("b.pdf"));
    ASSERT_TRUE(a && b);
    a->windowForSheet()->activateWindow();
    // Activation is asynchronous, so the window must really have become active before the question
    // is asked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(a->windowForSheet()));
    EXPECT_EQ(Utilities::currentDocument(), a);
    b->windowForSheet()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b->windowForSheet()));
    EXPECT_EQ(Utilities::currentDocument(), b);

    // Off the main thread the answer is none, never a race on the controller.
    std::atomic<plat::Document*> seen { a };
    // The result starts as a, so a null afterwards shows that the thread ran and stored its
    // answer.
    std::unique_ptr<QThread> thread(QThread::create([&] { seen = Utilities::currentDocument(); }));
    thread->start();
    // The lambda captures seen by reference; waiting here makes sure the store is done before the
    // load.
    thread->wait();
    EXPECT_EQ(seen.load(), nullptr);

    for (plat::Document* d : controller->documents())
        delete d;
    controller.reset();
}
