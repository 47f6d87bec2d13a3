/*
 * Tests how a start turns its arguments into opened files, and how a later start passes its files
 * to the instance already running. Paths go from the arguments through launch() to the delegate,
 * or are encoded into a frame, sent over a local socket, checked by the receiver and announced by
 * a signal. The receiving side works in the event loop of the test's thread, so clients block on
 * threads of their own while that loop is kept turning. The application delegate is global state
 * that has to be reset between tests, and the socket's path depends on both the folder and the
 * display key.
 */
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SingleInstance.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace plat;

namespace {

// Writes the hooks it receives into one list, so a test can compare both which were called and in
// what order. As a Q_OBJECT class inside a .cpp file, it needs the .moc file included at the end.
class RecordingDelegate : public ApplicationDelegate
{
    Q_OBJECT
public:
    QStringList log;
    // The answer given when asked for an untitled document; tests switch it to see both outcomes.
    bool untitled = false;
    void applicationWillFinishLaunching() override { log << "will"; }
    void applicationDidFinishLaunching() override { log << "did"; }
    bool applicationShouldOpenUntitledFile() override
    {
        log << "untitled?";
        return untitled;
    }
    bool applicationOpenFile(const QString& path) override
    {
        // Logs just the file name, which keeps the expected lists free of temporary folders.
        // Returning true without touching the file lets the tests use paths that need not exist.
        log << "open:" + QFileInfo(path).fileName();
        return true;
    }
    // Q_INVOKABLE lets the method be found at run time by its name, which is how the responder
    // chain is asked for it.
    Q_INVOKABLE void showAbout() { log << "about"; }
};

struct AppFixture : ::testing::Test
{
    QTemporaryDir tmp;
    std::unique_ptr<DocumentController> controller;
    RecordingDelegate delegate;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        controller = std::make_unique<DocumentController>();
    }
    void TearDown() override
    {
        // Documents go before the controller that lists them.
        for (Document* d : controller->documents())
            delete d;
        controller.reset();
        // The delegate is a member of the fixture and dies with it, so the chain must not keep
        // pointing to it.
        ResponderChain::setApplicationDelegate(nullptr);
    }
    // The subfolder does not exist yet, so the launch has to create it, with the mode checked
    // below.
    QString folder() const { return QDir(tmp.path()).filePath("run"); }
};

} // namespace

TEST(Application, FilesFromArguments)
{
    const QString cwd = QDir::currentPath();
    struct Case
    {
        QStringList args;
        QStringList files;
    };
    // The first argument is the program and is skipped, as are options. A file URL is decoded
    // ("%20" becomes a blank) and a web address is dropped. After "--" a leading dash belongs to a
    // file name, and relative names are resolved against the current folder.
    const QList<Case> cases {
        { { "prog" }, {} },
        { { "prog", "/a/b.pdf", "rel.pdf" }, { "/a/b.pdf", cwd + "/rel.pdf" } },
        { { "prog", "--lang", "-x", "file:///tmp/x%20y.pdf", "https://example.org/z.pdf" },
            { "/tmp/x y.pdf" } },
        { { "prog", "--", "-dash.pdf" }, { cwd + "/-dash.pdf" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Application::filesFromArguments(c.args), c.files) << c.args.join(' ').toStdString();
}

TEST_F(AppFixture, LaunchRunsTheHooksInOrder)
{
    {
        Application app;
        app.setDelegate(&delegate);
        // Switched off so that a start here neither hands its files to another instance nor
        // depends on one.
        app.setSingleInstanceEnabled(false);
        ASSERT_TRUE(app.launch({ "prog", "/x/one.pdf", "/x/two.pdf" }));
        EXPECT_EQ(delegate.log, (QStringList { "will", "open:one.pdf", "open:two.pdf", "did" }));
        EXPECT_TRUE(app.isLaunched());
        // The delegate ends every responder chain.
        EXPECT_TRUE(ResponderChain::send(QStringLiteral("showAbout"), nullptr, nullptr));
        EXPECT_EQ(delegate.log.last(), QStringLiteral("about"));
    }
    delegate.log.clear();
    {
        Application app;
        app.setDelegate(&delegate);
        app.setSingleInstanceEnabled(false);
        ASSERT_TRUE(app.launch({ "prog" }));
        // Without files the question about an untitled document comes last, after the launch has
        // finished. The start with files above did not ask it at all.
        EXPECT_EQ(delegate.log, (QStringList { "will", "did", "untitled?" }));
        EXPECT_TRUE(controller->documents().isEmpty());
    }
    delegate.log.clear();
    delegate.untitled = true;
    {
        Application app;
        app.setDelegate(&delegate);
        app.setSingleInstanceEnabled(false);
        ASSERT_TRUE(app.launch({ "prog" }));
        EXPECT_EQ(controller->documents().size(), 1);
    }
}

TEST_F(AppFixture, ALaterStartHandsItsFilesToTheRunningInstance)
{
    Application app;
    app.setDelegate(&delegate);
    app.setInstanceFolder(folder());
    ASSERT_TRUE(app.launch({ "prog" }));
    // Drops the entries of the launch, so the log below holds just what the hand-over brings.
    delegate.log.clear();

    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &st), 0);
    // The mask removes the file type bits and keeps the permissions: access for the owner and
    // nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The socket itself is the user's only.
    SingleInstance probe;
    // This instance does not listen; it merely works out the path of the socket for the same
    // folder.
    probe.setFolder(folder());
    ASSERT_EQ(::stat(QFile::encodeName(probe.socketPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The second start runs on its own thread: it blocks while the first one
    // (this thread) answers from its event loop.
    std::atomic<int> handed { -1 };
    std::thread second([&] {
        SingleInstance other;
        other.setFolder(folder());
        handed = other.sendToRunningInstance({ "/docs/a.pdf", "/docs/b c.pdf" }) ? 1 : 0;
    });
    // Waits for both sides, the sender's answer and the two opened files, since either may come
    // first. Waiting this way runs the event loop, without which nobody would answer the sender.
    const bool finished = QTest::qWaitFor([&] { return handed != -1 && delegate.log.size() == 2; }, 10000);
    // Joined before the assertion: a failed ASSERT returns at once, and destroying a thread that
    // is still joinable ends the process.
    second.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(delegate.log, (QStringList { "open:a.pdf", "open:b c.pdf" }));

    // A third instance in this process cannot take over.
    SingleInstance third;
    third.setFolder(folder());
    EXPECT_FALSE(third.listen());
}

TEST(SingleInstance, EachDisplayHasAnInstanceOfItsOwn)
{
    struct Case
    {
        const char* platform;
        const char* x11;
        const char* wayland;
        const char* key;
    };
    // On X11 the screen number is cut, so ":0.1" becomes ":0", while the dot in a Wayland name
    // such as "wayland-1.5" stays. An unnamed Wayland display counts as "wayland-0". Other
    // platforms take the X11 name if there is one, then their own name, then "default".
    const Case cases[] = {
        { "xcb", ":0", "wayland-0", ":0" },
        { "xcb", ":0.1", "", ":0" },
        { "xcb", "host.example:10.0", "", "host.example_10" },
        { "xcb", "host:10.12", "", "host_10" },
        // No screen number after a display number: the name stays whole.
        { "xcb", ":0.", "", ":0." },
        { "xcb", ":.1", "", ":.1" },
        { "xcb", "host.1", "", "host.1" },
        { "xcb", ":0.1a", "", ":0.1a" },
        { "wayland", "", "wayland-1.5", "wayland-1.5" },
        { "wayland", ":0", "wayland-1", "wayland-1" },
        { "wayland-egl", "", "", "wayland-0" },
        { "offscreen", ":7", "", "_7" },
        { "offscreen", "", "", "offscreen" },
        { "", "", "", "default" },
    };
    for (const Case& c : cases) {
        QString key = SingleInstance::displayKeyFor(c.platform, c.x11, c.wayland);
        // The table keeps colons for ease of reading; they are turned into underscores here, so
        // ":0" is compared as "_0".
        EXPECT_EQ(key.toStdString(), QString::fromLatin1(c.key).replace(':', '_').toStdString())
            << c.platform << " " << c.x11 << " " << c.wayland;
    }
    // A Wayland socket given as a long path still makes a short, safe name.
    const QString longKey
        = SingleInstance::displayKeyFor("wayland", "", "/run/user/1000/" + QString(80, 'w'));
    // The input has 15 + 80 = 95 characters. The key decides the socket's path, and a Unix socket
    // address has room for a short path only.
    EXPECT_LE(longKey.size(), 40);
    EXPECT_FALSE(longKey.contains('/'));

    // Two displays: each start becomes the instance of its own display, and a
    // start on the first display hands its files to the first.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    SingleInstance first, second, again;
    for (auto* i : { &first, &second, &again })
        i->setFolder(tmp.path());
    first.setDisplayKey(SingleInstance::displayKeyFor("xcb", ":1", ""));
    second.setDisplayKey(SingleInstance::displayKeyFor("xcb", ":2", ""));
    again.setDisplayKey(SingleInstance::displayKeyFor("xcb", ":1.0", ""));
    ASSERT_TRUE(first.listen());
    // The first instance is listening in the same folder, yet the second finds nobody, because its
    // display has a socket of its own.
    EXPECT_FALSE(second.sendToRunningInstance({ "/b.pdf" }, 500));
    EXPECT_TRUE(second.listen());
    EXPECT_NE(first.socketPath(), second.socketPath());
    // ":1.0" is a screen of display ":1", so both starts must meet at one socket.
    EXPECT_EQ(first.socketPath(), again.socketPath());
}

TEST(SingleInstance, HandOverFramesAreCheckedAndBounded)
{
    bool ok = false;
    const QStringList paths { "/a.pdf", "/b/ü.pdf" };
    EXPECT_EQ(SingleInstance::decode(SingleInstance::encode(paths), &ok), paths);
    EXPECT_TRUE(ok);
    QByteArray bad = SingleInstance::encode(paths);
    bad[3] = 'X';
    EXPECT_TRUE(SingleInstance::decode(bad, &ok).isEmpty());
    EXPECT_FALSE(ok);
    // Encoding lets a relative path through and decoding refuses it: the receiver may have another
    // current folder, where the name would mean a different file.
    EXPECT_TRUE(SingleInstance::decode(SingleInstance::encode({ "relative.pdf" }), &ok).isEmpty());
    EXPECT_FALSE(ok);
    QByteArray truncated = SingleInstance::encode(paths);
    truncated.chop(3);
    EXPECT_TRUE(SingleInstance::decode(truncated, &ok).isEmpty());
    EXPECT_FALSE(ok);
    QStringList many;
    // Counting from 0 up to and including kMaxPaths gives one path more than allowed.
    for (int i = 0; i <= SingleInstance::kMaxPaths; ++i)
        many << QStringLiteral("/f%1").arg(i);
    EXPECT_TRUE(SingleInstance::decode(SingleInstance::encode(many), &ok).isEmpty());
    EXPECT_FALSE(ok);
}

namespace {

// A client of the running instance that sends bytes as given, in pieces.
int connectRaw(const QString& path)
{
    // Zero-filled, so the path copied below without its terminator still ends in a NUL.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A failed connection closes the descriptor here; on success the caller owns it and has to
    // close it.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST(SingleInstance, TheRunningInstanceTakesOnlyWholeWellFormedFrames)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    SingleInstance instance;
    instance.setFolder(tmp.path());
    // A socket left behind by an instance that ended without removing it.
    {
        // Used for the path alone. Binding creates the socket's file and closing does not remove
        // it, so listen() below has to replace a file nobody answers on. A socket with a live
        // instance behind it is left alone, as the test of the later start shows.
        SingleInstance crashed;
        crashed.setFolder(tmp.path());
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(crashed.socketPath());
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    ASSERT_TRUE(instance.listen());
    QStringList received;
    int deliveries = 0;
    QObject::connect(&instance, &SingleInstance::filesReceived, [&](const QStringList& paths) {
        received = paths;
        ++deliveries;
    });

    const QByteArray frame = SingleInstance::encode({ "/docs/a.pdf" });
    QByteArray badMagic = frame;
    badMagic[0] = 'X';
    // The offset just past the first newline. The four bytes after it are replaced by a huge
    // length, and the rest of the frame is kept as it was.
    const qsizetype magic = frame.indexOf('\n') + 1;
    const QByteArray oversized = frame.left(magic) + QByteArray::fromHex("7fffffff") + frame.mid(magic + 4);
    struct Case
    {
        const char* name;
        QList<QByteArray> pieces;
        bool taken;
    };
    // The cuts at 5 and 5 + 17 = 22 bytes split a good frame in three, which has to be put
    // together again before it is judged.
    const Case cases[] = {
        { "whole", { frame }, true },
        { "in pieces", { frame.left(5), frame.mid(5, 17), frame.mid(22) }, true },
        { "wrong magic", { badMagic }, false },
        { "length over the limit", { oversized }, false },
        { "cut short", { frame.left(frame.size() - 2) }, false },
    };
    for (const Case& c : cases) {
        deliveries = 0;
        std::atomic<int> answered { -1 };
        std::thread client([&] {
            const int fd = connectRaw(instance.socketPath());
            if (fd < 0) {
                answered = 0;
                return;
            }
            // The instance may close the connection while pieces are still being sent.
            // MSG_NOSIGNAL turns that into a failed send instead of a signal that would end the
            // test program.
            for (const QByteArray& piece : c.pieces) {
                ::send(fd, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL);
                // The pause lets the pieces arrive as separate reads rather than as one.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ::shutdown(fd, SHUT_WR);
            // Larger than the three bytes expected, so a longer answer fails the length check
            // instead of passing as its own beginning.
            char reply[8] = {};
            answered = ::recv(fd, reply, sizeof(reply), 0) == 3 && QByteArray(reply, 3) == "OK\n" ? 1 : 0;
            ::close(fd);
        });
        // Answered or closed at once: well before the limit for clients that stall.
        const bool done = QTest::qWaitFor([&] { return answered != -1; }, 5000);
        client.join();
        ASSERT_TRUE(done) << c.name;
        // Handles events still waiting, so a delivery that comes after the client's answer is
        // counted in this case and not in the next.
        QCoreApplication::processEvents();
        EXPECT_EQ(answered == 1, c.taken) << c.name;
        EXPECT_EQ(deliveries, c.taken ? 1 : 0) << c.name;
        if (c.taken) {
            EXPECT_EQ(received, QStringList { "/docs/a.pdf" }) << c.name;
        }
    }
}

TEST(SingleInstance, TheSocketFolderMustBePrivate)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString open = QDir(tmp.path()).filePath("open");
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    QString why;
    // A folder of the user's own that is too open is tightened to 0700 and accepted, not refused.
    EXPECT_TRUE(SingleInstance::ensurePrivateFolder(open, &why)) << why.toStdString();
    struct stat st
    {
    };
    ::stat(QFile::encodeName(open).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const QString link = QDir(tmp.path()).filePath("link");
    QFile::link(open, link);
    // The link leads to the folder that has just been accepted, so it is refused for being a link.
    EXPECT_FALSE(SingleInstance::ensurePrivateFolder(link, &why));
    const QString file = QDir(tmp.path()).filePath("file");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_FALSE(SingleInstance::ensurePrivateFolder(file, &why));

    // Giving a folder to another user takes root's rights, so this part is skipped for ordinary
    // users.
    if (::geteuid() == 0) {
        const QString foreign = QDir(tmp.path()).filePath("foreign");
        QDir().mkpath(foreign);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        EXPECT_FALSE(SingleInstance::ensurePrivateFolder(foreign, &why));
        EXPECT_TRUE(why.contains(QStringLiteral("another user")));
        SingleInstance instance;
        instance.setFolder(foreign);
        // Listening fails on such a folder too, so a caller need not have checked it beforehand.
        EXPECT_FALSE(instance.listen());
    }
}

#include "ApplicationTest.moc"
