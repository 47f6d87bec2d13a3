#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

using VRL_CommandLine::Result;

// A start of the program under the offscreen platform with a home of its own,
// the first run done, and the launch log on.
struct ProgramHome
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    ProgramHome()
    {
        const QString home = dir.path();
        for (const char* sub : { "config/PDF Varnel", "data", "cache", "run" })
            QDir(home).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile prefs(home + "/config/PDF Varnel/preferences.plist");
        if (prefs.open(QIODevice::WriteOnly))
            prefs.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>VRL_FirstRun</key><string>NO</string>
<key>VRL_HasAgreedToEULA</key><true/>
<key>VRL_ShowAskAutoUpdateDialog</key><false/>
<key>ShowWelcomeScreenUponStartup</key><false/>
</dict></plist>
)");
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "varnel.launch.debug=true");
        env.remove("WAYLAND_DISPLAY");
    }

    QString pdf(const QString& name) const
    {
        const QString path = dir.filePath(name);
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawText(100, 100, name);
        return path;
    }

    std::unique_ptr<QProcess> start(const QString& display, const QStringList& files) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = env;
        e.insert("DISPLAY", display);
        p->setProcessEnvironment(e);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QStringLiteral(VARNEL_PROGRAM), files);
        return p;
    }
};

// Reads the program's standard error until it says it opened the file.
bool waitUntilOpened(QProcess& p, const QString& file, QByteArray& seen, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        p.waitForReadyRead(200);
        seen += p.readAllStandardError();
        if (seen.contains(("opened " + file).toLocal8Bit()))
            return true;
        if (p.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

void stop(QProcess& p)
{
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

} // namespace

TEST(CommandLine, OptionsAndFilesAreReadAsDesktopProgramsReadThem)
{
    struct Case
    {
        QStringList arguments;
        Result::Kind kind;
        QStringList files;
        QString language;
    } cases[] = {
        { { "pdf-varnel" }, Result::Run, {}, {} },
        { { "pdf-varnel", "a.pdf", "file:///tmp/b%20c.pdf" }, Result::Run,
            { "a.pdf", "file:///tmp/b%20c.pdf" }, {} },
        { { "pdf-varnel", "--lang", "de", "a.pdf" }, Result::Run, { "a.pdf" }, "de" },
        { { "pdf-varnel", "--lang=pt_BR" }, Result::Run, {}, "pt_BR" },
        { { "pdf-varnel", "--", "-dash.pdf" }, Result::Run, { "-dash.pdf" }, {} },
        { { "pdf-varnel", "--help" }, Result::Help, {}, {} },
        { { "pdf-varnel", "-h" }, Result::Help, {}, {} },
        { { "pdf-varnel", "--version" }, Result::Version, {}, {} },
        { { "pdf-varnel", "--bogus", "a.pdf" }, Result::Error, {}, {} },
        { { "pdf-varnel", "--lang" }, Result::Error, {}, {} },
        { { "pdf-varnel", "--script", "s.js", "--no-window", "a.pdf" }, Result::Run, { "a.pdf" }, {} },
        { { "pdf-varnel", "--no-window", "a.pdf" }, Result::Error, {}, {} },
        { { "pdf-varnel", "--script" }, Result::Error, {}, {} },
    };
    for (const Case& c : cases) {
        const Result r = VRL_CommandLine::parse(c.arguments, "1.2.3");
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(r.kind, c.kind) << what;
        EXPECT_EQ(r.files, c.files) << what;
        EXPECT_EQ(r.language, c.language) << what;
        EXPECT_EQ(r.exitStatus(), c.kind == Result::Error ? 2 : 0) << what;
    }
    EXPECT_EQ(VRL_CommandLine::parse({ "pdf-varnel", "--version" }, "1.2.3").text, "PDF Varnel 1.2.3\n");
    EXPECT_TRUE(VRL_CommandLine::parse({ "pdf-varnel", "--bogus" }, "1").text.contains("bogus"));
    // The launch reads what follows "--" as files only.
    EXPECT_EQ(VRL_CommandLine::launchArguments("p", { "-x.pdf" }), (QStringList { "p", "--", "-x.pdf" }));
}

// The program answers --help and --version and refuses an unknown option, with
// or without a display.
TEST(CommandLine, TheProgramAnswersAndExits)
{
    struct Case
    {
        QStringList arguments;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        { { "--help" }, 0, "--version", "" },
        { { "--version" }, 0, "PDF Varnel " PDF_VARNEL_VERSION, "" },
        { { "--bogus" }, 2, "", "bogus" },
    };
    for (bool display : { false, true }) {
        for (const Case& c : cases) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
                env.remove(QString::fromLatin1(name));
            if (display)
                env.insert("QT_QPA_PLATFORM", "offscreen");
            else if (c.status != 0)
                continue; // without a display an error of the options comes second
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(VARNEL_PROGRAM), c.arguments);
            ASSERT_TRUE(p.waitForFinished(60000)) << c.arguments.join(' ').toStdString();
            const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
            const QString err = QString::fromLocal8Bit(p.readAllStandardError());
            EXPECT_EQ(p.exitCode(), c.status) << c.arguments.join(' ').toStdString() << err.toStdString();
            EXPECT_TRUE(out.contains(QString::fromLatin1(c.out))) << out.toStdString();
            EXPECT_TRUE(err.contains(QString::fromLatin1(c.err))) << err.toStdString();
        }
    }
}

// A start on another display opens its own window; a start on the same display
// hands its file to the instance there and exits.
TEST(CommandLine, EachDisplayKeepsItsOwnInstance)
{
    ProgramHome home;
    ASSERT_TRUE(home.dir.isValid());
    const QString a = home.pdf("a.pdf"), b = home.pdf("b.pdf"), c = home.pdf("c.pdf");

    QByteArray firstLog, secondLog;
    auto first = home.start(":41", { a });
    ASSERT_TRUE(waitUntilOpened(*first, a, firstLog)) << firstLog.constData();
    auto second = home.start(":42", { b });
    ASSERT_TRUE(waitUntilOpened(*second, b, secondLog)) << secondLog.constData();

    auto third = home.start(":41.0", { c });
    ASSERT_TRUE(third->waitForFinished(60000));
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_TRUE(waitUntilOpened(*first, c, firstLog)) << firstLog.constData();
    secondLog += second->readAllStandardError();
    EXPECT_FALSE(secondLog.contains("opened " + c.toLocal8Bit()));
    EXPECT_EQ(second->state(), QProcess::Running);

    stop(*second);
    stop(*first);
}

// Opening a file into its window maps neither the script engine (its module
// is opened at the first script) nor Qt's image-format plugins (the kit's
// style draws the standard icons of the menu bars), and compiles no regular
// expression (the pattern library turns each into machine code, in memory
// of its own that is writable and executable): the program does not wait
// for them before the page shows.
TEST(CommandLine, AnOpenedWindowHasNotLoadedTheScriptEngineNorImagePlugins)
{
    ProgramHome home;
    ASSERT_TRUE(home.dir.isValid());
    const QString file = home.pdf(QStringLiteral("Lean.pdf"));
    auto p = home.start(QStringLiteral(":vrl-lean-start"), { file });
    QByteArray seen;
    ASSERT_TRUE(waitUntilOpened(*p, file, seen)) << seen.toStdString();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(p->processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_FALSE(mapped.contains("libQt6Qml")) << "the script engine is loaded at start";
    EXPECT_FALSE(mapped.contains("pdf-varnel-scripting")) << "the scripting module is loaded at start";
    EXPECT_FALSE(mapped.contains("/imageformats/")) << "image-format plugins are loaded at start";
    for (const QByteArray& line : mapped.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Address, permissions, offset, device, inode, and no path.
        if (fields.size() == 5 && fields.at(1).contains('x'))
            ADD_FAILURE() << "anonymous executable memory at start (a compiled regular expression?): "
                          << line.toStdString();
    }
    stop(*p);
}
