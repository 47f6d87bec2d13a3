/*
 * Checks when the program may start without a usable display, first through the function that
 * words the refusal, then by running the real program. The table passes arguments and a made-up
 * environment, and an empty message means that the start may go ahead. The second test strips the
 * display variables from a child process and reads its exit state and error output.
 */
#include "app/GraphicalSession.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// The lambda holds its own copy of the table, so it stays valid after this function returns. A
// name that isn't in the table gives an empty string.
VRL_GraphicalSession::Environment environment(QHash<QString, QString> values)
{
    return [values](const char* name) { return values.value(QString::fromLatin1(name)); };
}

} // namespace

TEST(GraphicalSession, NeedsTheDisplayOfThePluginInUse)
{
    struct Case
    {
        const char* name;
        QStringList arguments;
        QHash<QString, QString> env;
        // True stands for an empty message. With "wayland;xcb" and only DISPLAY set, one usable
        // entry of the list is enough.
        bool starts;
    } cases[] = {
        { "nothing set", {}, {}, false },
        { "X11", {}, { { "DISPLAY", ":0" } }, true },
        { "Wayland", {}, { { "WAYLAND_DISPLAY", "wayland-0" } }, true },
        { "xcb without DISPLAY", {}, { { "QT_QPA_PLATFORM", "xcb" }, { "WAYLAND_DISPLAY", "w" } }, false },
        { "wayland without its display", {}, { { "QT_QPA_PLATFORM", "wayland" }, { "DISPLAY", ":0" } },
            false },
        { "fallback list", {}, { { "QT_QPA_PLATFORM", "wayland;xcb" }, { "DISPLAY", ":0" } }, true },
        { "offscreen", {}, { { "QT_QPA_PLATFORM", "offscreen" } }, true },
        { "argument wins", { "pdf-varnel", "-platform", "offscreen" }, { { "QT_QPA_PLATFORM", "xcb" } },
            true },
        { "argument xcb", { "pdf-varnel", "-platform", "xcb" }, { { "QT_QPA_PLATFORM", "offscreen" } },
            false },
    };
    for (const Case& c : cases) {
        const QString message = VRL_GraphicalSession::missingDisplayMessage(c.arguments, environment(c.env));
        EXPECT_EQ(message.isEmpty(), c.starts) << c.name;
        if (!c.starts) {
            EXPECT_FALSE(message.contains(QLatin1Char('\n'))) << c.name;
            EXPECT_TRUE(message.contains(QStringLiteral("graphical session"))) << c.name;
        }
    }
}

// Started without any display, the program says why in one line and fails,
// instead of Qt aborting the process.
TEST(GraphicalSession, ProgramExplainsAMissingDisplayInOneLine)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a test run under "offscreen" would pass that on, and the program
    // would then need no display.
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        env.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VARNEL_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit); // not aborted by a signal
    EXPECT_NE(program.exitCode(), 0);
    // Trimming drops the final line break, so a count of 0 means one line at most; the text check
    // below rules out empty output.
    const QString err = QString::fromLocal8Bit(program.readAllStandardError()).trimmed();
    EXPECT_EQ(err.count(QLatin1Char('\n')), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("graphical session"))) << err.toStdString();
}
