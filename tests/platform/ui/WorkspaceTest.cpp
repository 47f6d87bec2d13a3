/*
 * Checks which locations are opened at once, which need a confirmation first and which are
 * refused. The tests work on the shared Workspace and put a recording service in place of the real
 * one, so nothing is launched. The fixture also supplies the answer to the confirmation, while the
 * last test keeps the built-in question and presses its buttons. Since the instance is shared,
 * each test takes its replacements out again.
 */
#include "platform/ui/Workspace.h"
#include "platform/ui/Sheet.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>

using plat::Workspace;

namespace {

struct RecordingService : plat::WorkspaceService
{
    QList<QUrl> urls;
    // Reports success without opening anything, so a result of false has to come from the
    // Workspace itself.
    bool openUrl(const QUrl& url) override
    {
        urls << url;
        return true;
    }
};

struct Fixture
{
    // Shared with the Workspace, and kept here so that a test can read the recorded URLs.
    std::shared_ptr<RecordingService> service = std::make_shared<RecordingService>();
    QList<QUrl> asked;
    bool reply = false;
    Fixture()
    {
        Workspace::shared()->setService(service);
        // Answers within the call, so a test sees the result as soon as openUrl() returns. The
        // lambda captures this fixture, which is why the destructor has to remove it.
        Workspace::shared()->setConfirmer([this](const QUrl& u, QWidget*, std::function<void(bool)> answer) {
            asked << u;
            answer(reply);
        });
    }
    ~Fixture()
    {
        Workspace::shared()->setService(nullptr);
        Workspace::shared()->setConfirmer(nullptr);
    }
};

} // namespace

TEST(Workspace, WebAndMailOpenAtOnceEverythingElseAsksFirst)
{
    Fixture f;
    struct Case
    {
        QString url;
        bool asks;
        bool reply;
        bool opened;
    };
    const QList<Case> cases = {
        { "https://example.org/page", false, false, true },
        { "HTTP://example.org", false, false, true },
        { "mailto:someone@example.org", false, false, true },
        { "file:///etc/passwd", true, false, false },
        { "file:///tmp/x.pdf", true, true, true },
        { "smb://server/share", true, false, false },
        { "javascript:alert(1)", true, false, false },
        { "http:///nohost", true, false, false },
        { "relative/path.pdf", false, false, false }, // refused: not a location
        { "", false, false, false },
    };
    for (const auto& c : cases) {
        f.asked.clear();
        f.service->urls.clear();
        f.reply = c.reply;
        int calls = 0;
        // Starts as the opposite of what is expected, so a callback that never runs cannot pass by
        // chance.
        bool result = !c.opened;
        Workspace::shared()->openUrl(QUrl(c.url), nullptr, [&](bool ok) {
            ++calls;
            result = ok;
        });
        // The callback runs once in each case, also when the location is refused.
        EXPECT_EQ(calls, 1) << c.url.toStdString();
        EXPECT_EQ(result, c.opened) << c.url.toStdString();
        EXPECT_EQ(f.asked.size(), c.asks ? 1 : 0) << c.url.toStdString();
        EXPECT_EQ(f.service->urls.size(), c.opened ? 1 : 0) << c.url.toStdString();
    }
}

TEST(Workspace, FilesMustExistAndRevealOpensTheFolder)
{
    Fixture f;
    f.reply = true;
    QTemporaryDir dir;
    const QString file = dir.filePath("a.pdf");
    // Opening for writing creates an empty file; the temporary QFile closes it at the end of the
    // statement.
    QFile(file).open(QIODevice::WriteOnly);
    bool ok = false;
    Workspace::shared()->openFile(dir.filePath("missing.pdf"), nullptr, [&](bool r) { ok = r; });
    EXPECT_FALSE(ok);
    // A missing file is refused before the question, even though the answer would have been yes.
    EXPECT_TRUE(f.asked.isEmpty());
    Workspace::shared()->openFile(file, nullptr, [&](bool r) { ok = r; });
    EXPECT_TRUE(ok);
    Workspace::shared()->revealInFileManager(file);
    ASSERT_EQ(f.service->urls.size(), 2);
    EXPECT_EQ(f.service->urls.at(0), QUrl::fromLocalFile(file));
    // Revealing passes the folder that holds the file, not the file itself.
    EXPECT_EQ(f.service->urls.at(1), QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

TEST(Workspace, DefaultQuestionIsASheetThatOpensOnlyOnOpen)
{
    auto service = std::make_shared<RecordingService>();
    // Only the service is replaced; the fixture is not used here because its confirmer would take
    // the place of the default question.
    Workspace::shared()->setService(service);
    QWidget window;
    window.show();
    for (const char* press : { "Cancel", "Open" }) {
        // The value -1 means not answered yet, which keeps waiting apart from a refusal (0).
        int answered = -1;
        Workspace::shared()->openUrl(
            QUrl("ftp://example.org/f.pdf"), &window, [&](bool ok) { answered = ok ? 1 : 0; });
        auto* box = qobject_cast<QMessageBox*>(plat::Sheet::attachedSheet(&window));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().contains("ftp://example.org/f.pdf"));
        EXPECT_EQ(answered, -1); // nothing happens before the answer
        for (QAbstractButton* b : box->buttons()) {
            // Buttons are found by their label. The loop ends right after the click, since that
            // click ends the sheet.
            if (b->text() == QLatin1String(press)) {
                b->click();
                break;
            }
        }
        EXPECT_EQ(answered, QLatin1String(press) == QLatin1String("Open") ? 1 : 0);
    }
    // Two rounds leave one URL: "Cancel" never reached the service.
    EXPECT_EQ(service->urls, QList<QUrl> { QUrl("ftp://example.org/f.pdf") });
    Workspace::shared()->setService(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
