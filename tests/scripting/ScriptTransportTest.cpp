// Scripts from outside: varnel-script sends a script over a private session
// bus to the open program, which changes the document in its window; Save
// from the window's menu bar writes the change. And the batch run of
// `pdf-varnel --script FILE --no-window`.
#include "app/MainMenu.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptService.h"

#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdfview/PDFView.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ActionDispatcher.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/MenuItemState.h"
#include "platform/undo/UndoManager.h"

#include "tests/scripting/BatchEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

#include <unistd.h>

namespace {

constexpr const char* kInsideBus = "VARNEL_TEST_INSIDE_PRIVATE_BUS";

QAction* findCommand(QMenu* menu, const QString& command)
{
    for (QAction* a : menu->actions()) {
        if (plat::MenuItemState::command(a) == command)
            return a;
        if (a->menu())
            if (QAction* found = findCommand(a->menu(), command))
                return found;
    }
    return nullptr;
}

// What mutool draws of the first page: one line per path and glyph run.
QString trace(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("mutool"),
        { QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("trace"), QStringLiteral("-o"),
            QStringLiteral("-"), path, QStringLiteral("1") });
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Runs the test of the inside suite named by filter in a session bus of its own.
void runInsidePrivateBus(const char* test)
{
    if (qEnvironmentVariableIsSet(kInsideBus))
        GTEST_SKIP() << "the outer run of this test";
    const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (runner.isEmpty())
        GTEST_SKIP() << "dbus-run-session is not installed: the transport is tested in-process only";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kInsideBus), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(runner,
        { QStringLiteral("--"), QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_filter=ScriptTransportInsideBus.%1").arg(QLatin1String(test)) });
    ASSERT_TRUE(child.waitForFinished(180000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST(ScriptTransport, VarnelScriptChangesTheOpenDocumentAndSaveWritesIt)
{
    runInsidePrivateBus("ServesTheClientThenSavesFromTheMenuBar");
}

TEST(ScriptTransport, AScriptWhoseSenderQuitsIsStopped)
{
    runInsidePrivateBus("StopsAScriptWhenItsSenderQuits");
}

TEST(ScriptTransport, FailuresAndOversizedResultsAreErrorRepliesAndTheServiceStays)
{
    runInsidePrivateBus("AnswersFailuresAsErrorsAndStaysOnTheBus");
}

TEST(ScriptTransport, AnnotationChangesOfAScriptAreUndoneFromTheEditMenu)
{
    runInsidePrivateBus("UndoesAScriptsAnnotationChangesFromTheMenuBar");
}

TEST(ScriptTransport, ASecondStartWithAScriptRunsItInTheRunningProgram)
{
    runInsidePrivateBus("RunsTheScriptOfASecondStartInTheRunningProgram");
}

TEST(ScriptTransport, NoScriptKeepsTheProgramBusyForGood)
{
    runInsidePrivateBus("StopsAtTheTimeLimitAndRefusesASecondScriptMeanwhile");
}

// The tests run again inside the private bus: each with a one-page letter
// in a folder of its own.
class ScriptTransportInsideBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(kInsideBus))
            GTEST_SKIP() << "runs inside the private bus of ScriptTransport";
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(
            plat::testing::writeFile(path, plat::testing::makePdf({ QStringLiteral("Dear reader") })));
    }

    // The letter opened as the program opens a file, in a shown window (the
    // program's document type registered, so that Save writes the file).
    PDFVarnelDocument* openInWindow() const
    {
        plat::DocumentController::shared()->registerDocumentType({ QStringLiteral("com.adobe.pdf"),
            QStringLiteral("PDF Document"), { QStringLiteral("pdf") }, false, true });
        auto* doc = new PDFVarnelDocument;
        plat::Error error;
        if (!doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error)) {
            ADD_FAILURE() << "the letter does not open";
            delete doc;
            return nullptr;
        }
        doc->makeWindowControllers();
        doc->showWindows();
        return doc;
    }

    // Runs a script file through varnel-script; its exit status, output and
    // errors.
    struct Sent
    {
        int status;
        QByteArray out;
        QByteArray err;
    };
    Sent send(const QString& name, const QByteArray& source) const
    {
        QProcess client;
        client.start(QStringLiteral(VARNEL_SCRIPT_CLIENT), { writeScript(dir, name, source) });
        if (!plat::EventPump::until([&] { return client.state() == QProcess::NotRunning; }, 120000))
            ADD_FAILURE() << "varnel-script did not end";
        return { client.exitCode(), client.readAllStandardOutput().trimmed(), client.readAllStandardError() };
    }

    // The program's script engine serving the one document through the
    // service the bus reaches.
    struct Serving
    {
        explicit Serving(PDFVarnelDocument* doc)
        {
            engine.setDocumentSource([doc] { return QList<PDFVarnelDocument*> { doc }; });
        }
        VRL_ScriptEngine engine;
        VRL_ScriptService service { [this](const QString& source, const QString& fileName) {
            return engine.run(source, fileName);
        } };
    };

    static void serveOnTheBus(VRL_ScriptService& service)
    {
        QString why;
        ASSERT_TRUE(service.registerOnSessionBus(&why)) << why.toStdString();
    }

    // Sends a command of the menu bar, as the window's menus send it.
    static void triggerFromMenuBar(DocumentWindowController* wc, const QString& command)
    {
        plat::ActionDispatcher dispatcher;
        plat::PDFView* view = wc->pdfView();
        dispatcher.setChainStart([view] { return view; });
        std::unique_ptr<QMenuBar> bar(VRL_MainMenu::buildMenuBar(&dispatcher));
        QAction* action = nullptr;
        for (QAction* top : bar->actions())
            if (top->menu() && !action)
                action = findCommand(top->menu(), command);
        ASSERT_TRUE(action) << command.toStdString();
        ASSERT_TRUE(dispatcher.validateAction(action)) << command.toStdString();
        action->trigger();
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Letter.pdf"));
};

TEST_F(ScriptTransportInsideBus, ServesTheClientThenSavesFromTheMenuBar)
{
    const int pathsBefore = int(trace(path).count(QLatin1String("<fill_path")));

    PDFVarnelDocument* doc = openInWindow();
    ASSERT_TRUE(doc);
    auto* wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
    ASSERT_TRUE(wc);

    Serving serving(doc);
    ASSERT_NO_FATAL_FAILURE(serveOnTheBus(serving.service));

    const QString script = writeScript(dir, QStringLiteral("change.js"),
        "var d = app.documents.item(1);\n"
        "d.authorAttributeForScripting = 'Script';\n"
        "d.pages.item(1).rectangles.make({scriptingBounds: [100, 100, 200, 150], drawsFill: true,"
        " fillColor: '#3366cc'});\n"
        "d.pages.item(1).rectangles.length\n");
    QProcess client;
    client.start(QStringLiteral(VARNEL_SCRIPT_CLIENT), { script });
    ASSERT_TRUE(plat::EventPump::until([&] { return client.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
    EXPECT_EQ(client.readAllStandardOutput().trimmed(), "1");
    EXPECT_TRUE(doc->isDocumentEdited());

    // A script error comes back with its number and a failing status.
    const QString bad = writeScript(dir, QStringLiteral("bad.js"), "app.documents.item(7)");
    QProcess failing;
    failing.start(QStringLiteral(VARNEL_SCRIPT_CLIENT), { bad });
    ASSERT_TRUE(plat::EventPump::until([&] { return failing.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(failing.exitCode(), 1);
    EXPECT_TRUE(failing.readAllStandardError().startsWith("error -1728:"));

    // Save, as the File menu sends it from the window.
    ASSERT_NO_FATAL_FAILURE(triggerFromMenuBar(wc, QStringLiteral("saveDocument")));
    ASSERT_TRUE(plat::EventPump::until([&] { return !doc->isDocumentEdited(); }, 30000));
    doc->close();

    const auto check = plat::testing::qpdfCheck(path);
    if (check.ran) {
        EXPECT_EQ(check.exitCode, 0) << check.report.toStdString();
    }
    PDFVarnelDocument reopened;
    plat::Error error;
    ASSERT_TRUE(
        reopened.initWithContentsOfUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
    EXPECT_EQ(reopened.sourcePDFDocument()->documentAttributes().value(QStringLiteral("Author")).toString(),
        "Script");
    EXPECT_GT(trace(path).count(QLatin1String("<fill_path")), pathsBefore);
}

// A script that never ends (a loop that counts the wrong way): the user
// breaks varnel-script off with Ctrl+C, and the program stops the script
// and answers the next one, with the first one's changes still one step of
// Undo.
TEST_F(ScriptTransportInsideBus, StopsAScriptWhenItsSenderQuits)
{
    PDFVarnelDocument* doc = openInWindow();
    ASSERT_TRUE(doc);

    VRL_ScriptEngine engine;
    engine.setDocumentSource([doc] { return QList<PDFVarnelDocument*> { doc }; });
    VRL_ScriptService service(
        [&engine](const QString& source, const QString& fileName) { return engine.run(source, fileName); },
        [&engine](bool stop) {
            if (stop)
                engine.interrupt();
            else
                engine.jsEngine().setInterrupted(false);
        });
    ASSERT_NO_FATAL_FAILURE(serveOnTheBus(service));

    const QString endless = writeScript(dir, QStringLiteral("endless.js"),
        "var p = app.documents.item(1).pages.item(1);\n"
        "p.ovals.make({scriptingBounds: [100, 100, 50, 50]});\n"
        "for (var i = 0; i < 10; i--) { }\n");
    QProcess client;
    client.start(QStringLiteral(VARNEL_SCRIPT_CLIENT), { endless });
    ASSERT_TRUE(client.waitForStarted());
    // The program is busy with the script from here on: the interrupt comes
    // from another thread, as from the user's terminal.
    const qint64 pid = client.processId();
    std::thread user([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::kill(pid_t(pid), SIGINT);
    });
    const bool ended = plat::EventPump::until([&] { return client.state() == QProcess::NotRunning; }, 60000);
    user.join();
    ASSERT_TRUE(ended);
    EXPECT_NE(client.exitCode(), 0);

    // The program answers again, and a script in the program reports the
    // stop as a stop.
    const QString next
        = writeScript(dir, QStringLiteral("next.js"), "app.documents.item(1).pages.item(1).ovals.length");
    QProcess second;
    second.start(QStringLiteral(VARNEL_SCRIPT_CLIENT), { next });
    ASSERT_TRUE(plat::EventPump::until([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(second.readAllStandardOutput().trimmed(), "1");

    // The stopped script's oval is one step of Undo.
    ASSERT_TRUE(doc->undoManager()->canUndo());
    doc->undoManager()->undo();
    EXPECT_EQ(doc->objectInPagesAtIndex(0)->pageObjects().size(), 0);
    doc->close();
}

// A throw of any value is an error reply; a result larger than the bus takes
// is an error reply too, and the program stays on the bus for the next.
TEST_F(ScriptTransportInsideBus, AnswersFailuresAsErrorsAndStaysOnTheBus)
{
    PDFVarnelDocument* doc = openInWindow();
    ASSERT_TRUE(doc);
    Serving serving(doc);
    ASSERT_NO_FATAL_FAILURE(serveOnTheBus(serving.service));

    const Sent thrown = send(QStringLiteral("throw.js"), "var n = 1;\nthrow 'no title';");
    EXPECT_EQ(thrown.status, 1);
    EXPECT_TRUE(thrown.err.startsWith("error -2700: Uncaught exception: no title (line 2)"))
        << thrown.err.constData();
    EXPECT_TRUE(thrown.out.isEmpty());

    const Sent huge = send(QStringLiteral("huge.js"), "'x'.repeat(40 * 1024 * 1024)");
    EXPECT_EQ(huge.status, 1);
    EXPECT_TRUE(huge.err.startsWith("error -2701: The result is too large")) << huge.err.constData();

    const Sent next = send(QStringLiteral("next.js"), "app.documents.item(1).pageCount");
    EXPECT_EQ(next.status, 0) << next.err.constData();
    EXPECT_EQ(next.out, "1");
    doc->close();
}

// No script keeps the program from answering: an annotation that leads to
// itself through its action is serialised, a script that never ends is
// stopped at the time limit, and a second script sent meanwhile fails at
// once instead of waiting behind it.
TEST_F(ScriptTransportInsideBus, StopsAtTheTimeLimitAndRefusesASecondScriptMeanwhile)
{
    PDFVarnelDocument* doc = openInWindow();
    ASSERT_TRUE(doc);
    qputenv("VARNEL_SCRIPT_TIME_LIMIT", "4");
    Serving serving(doc);
    ASSERT_NO_FATAL_FAILURE(serveOnTheBus(serving.service));

    const Sent serialised = send(QStringLiteral("cycle.js"),
        "var p = app.documents.item(1).pages.item(1);\n"
        "var l = p.annotationLinks.make({scriptingBounds: [10, 10, 50, 20], actionType: 'GoTo', "
        "actionPageIndex: 1});\n"
        "JSON.stringify(l.mouseUpAction)");
    EXPECT_EQ(serialised.status, 0) << serialised.err.constData();
    EXPECT_EQ(
        serialised.out, "\"app.documents.item(1).pages.item(1).scriptingAnnotations.item(1).mouseUpAction\"");

    QProcess endless;
    endless.start(QStringLiteral(VARNEL_SCRIPT_CLIENT),
        { writeScript(dir, QStringLiteral("endless.js"), "var n = 0;\nfor (;;) ++n;") });
    ASSERT_TRUE(endless.waitForStarted());
    // The main thread is busy with the endless script from here on: the
    // second script is sent from another thread, as from another terminal.
    const std::string second
        = QStringLiteral("'%1' '%2' 2>'%3'")
              .arg(QStringLiteral(VARNEL_SCRIPT_CLIENT), writeScript(dir, QStringLiteral("second.js"), "1"),
                  dir.filePath(QStringLiteral("second.err")))
              .toStdString();
    int secondStatus = -1;
    qint64 secondTook = -1;
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        QElapsedTimer took;
        took.start();
        const int status = std::system(second.c_str());
        secondTook = took.elapsed();
        secondStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    });
    const bool ended = plat::EventPump::until([&] { return endless.state() == QProcess::NotRunning; }, 60000);
    other.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(endless.exitCode(), 1);
    const QByteArray stopped = endless.readAllStandardError();
    EXPECT_TRUE(stopped.startsWith("error -1712: The script ran longer than scripts may (4 s"))
        << stopped.constData();
    EXPECT_EQ(secondStatus, 1);
    EXPECT_LT(secondTook, 2500);
    QFile secondErr(dir.filePath(QStringLiteral("second.err")));
    ASSERT_TRUE(secondErr.open(QIODevice::ReadOnly));
    EXPECT_TRUE(secondErr.readAll().startsWith("error -2700: Another script is running"));

    const Sent next = send(QStringLiteral("next.js"), "app.documents.item(1).pageCount");
    EXPECT_EQ(next.status, 0) << next.err.constData();
    EXPECT_EQ(next.out, "1");
    qunsetenv("VARNEL_SCRIPT_TIME_LIMIT");
    doc->close();
}

// A script changes a note's width and icon in the open window; Undo from the
// window's Edit menu takes both back, and the page shows the note as before.
TEST_F(ScriptTransportInsideBus, UndoesAScriptsAnnotationChangesFromTheMenuBar)
{
    PDFVarnelDocument* doc = openInWindow();
    ASSERT_TRUE(doc);
    auto* wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
    ASSERT_TRUE(wc);
    Serving serving(doc);
    ASSERT_NO_FATAL_FAILURE(serveOnTheBus(serving.service));

    const Sent made = send(QStringLiteral("make.js"),
        "app.documents.item(1).pages.item(1).annotationTexts.make({scriptingBounds: [100, 100, 20, 20],"
        " contents: 'note'}); var n = app.documents.item(1).pages.item(1).annotationTexts.item(1);"
        "[n.iconType, n.scriptingLineWidth]");
    ASSERT_EQ(made.status, 0) << made.err.constData();
    const Sent changed = send(QStringLiteral("change.js"),
        "var n = app.documents.item(1).pages.item(1).annotationTexts.item(1);"
        "n.iconType = 'KyIc'; n.scriptingLineWidth = 5; [n.iconType, n.scriptingLineWidth]");
    ASSERT_EQ(changed.status, 0) << changed.err.constData();
    EXPECT_EQ(changed.out, "[\"KyIc\",5]");
    ASSERT_NE(made.out, changed.out);

    ASSERT_NO_FATAL_FAILURE(triggerFromMenuBar(wc, QStringLiteral("undo")));
    const Sent after = send(QStringLiteral("read.js"),
        "var n = app.documents.item(1).pages.item(1).annotationTexts.item(1); [n.iconType, "
        "n.scriptingLineWidth]");
    EXPECT_EQ(after.status, 0) << after.err.constData();
    EXPECT_EQ(after.out, made.out);
    doc->close();
}

// The program runs on the display; `pdf-varnel --script FILE.js A.pdf`
// hands A.pdf over, runs the script there once it is open and exits with
// the script's status.
TEST_F(ScriptTransportInsideBus, RunsTheScriptOfASecondStartInTheRunningProgram)
{
    QProcessEnvironment env = batchEnvironment(dir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const QString other = dir.filePath(QStringLiteral("Other.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(
        other, plat::testing::makePdf({ QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z") })));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(VARNEL_PROGRAM), { path });
    ASSERT_TRUE(first.waitForStarted());
    const auto served = [] {
        return QDBusConnection::sessionBus()
            .interface()
            ->isServiceRegistered(QStringLiteral("com.ostrelle.PDFVarnel"))
            .value();
    };
    ASSERT_TRUE(plat::EventPump::until(served, 60000)) << first.readAllStandardError().toStdString();

    const auto second = [&](const QByteArray& source) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VARNEL_PROGRAM),
            { QStringLiteral("--script"), writeScript(dir, QStringLiteral("second.js"), source), other });
        const bool ended = p.waitForFinished(120000);
        EXPECT_TRUE(ended);
        return Sent { p.exitCode(), p.readAllStandardOutput().trimmed(), p.readAllStandardError() };
    };
    const Sent counted
        = second("app.documents.all().filter(function (d) { return d.name.indexOf('Other') === 0; })"
                 ".map(function (d) { return d.pageCount; })");
    EXPECT_EQ(counted.status, 0) << counted.err.constData();
    EXPECT_EQ(counted.out, "[3]");
    // The file handed over is the script's first document, though the
    // program opened the letter before it; the others follow.
    const Sent reached = second("[app.documents.item(1).name, app.documents.item(1).pageCount,"
                                " app.documents.item(2).name, app.documents.length]");
    EXPECT_EQ(reached.status, 0) << reached.err.constData();
    EXPECT_EQ(reached.out, "[\"Other.pdf\",3,\"Letter.pdf\",2]");
    // A script sent alone sees the program's documents in the order they
    // were opened.
    EXPECT_EQ(send(QStringLiteral("first.js"), "app.documents.item(1).name").out, "Letter.pdf");
    const Sent failed = second("throw 'stop here';");
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.err.contains("error -2700: Uncaught exception: stop here")) << failed.err.constData();
    // The first program still runs and answers.
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(send(QStringLiteral("count.js"), "app.documents.length").out, "2");
    // A file a password keeps shut is refused as the batch run refuses it:
    // the script does not run on a document without pages. The program has
    // opened it as any file handed to it, for the user to unlock.
    const QString locked = dir.filePath(QStringLiteral("Locked.pdf"));
    {
        plat::PDFWriteOptions options;
        options.userPassword = QStringLiteral("user");
        options.ownerPassword = QStringLiteral("owner");
        ASSERT_TRUE(plat::PDFDocument::fromFile(other)->writeToFile(locked, options));
    }
    QProcess refused;
    refused.setProcessEnvironment(env);
    refused.start(QStringLiteral(VARNEL_PROGRAM),
        { QStringLiteral("--script"), writeScript(dir, QStringLiteral("locked.js"), "app.documents.length"),
            locked });
    ASSERT_TRUE(refused.waitForFinished(120000));
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_TRUE(refused.readAllStandardOutput().isEmpty());
    const QByteArray why = refused.readAllStandardError();
    EXPECT_TRUE(why.contains(
        "error -43: The file " + locked.toUtf8() + " cannot be opened: the file is protected by a password"))
        << why.constData();
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(send(QStringLiteral("count.js"), "app.documents.length").out, "3");

    first.terminate();
    if (!first.waitForFinished(20000)) {
        first.kill();
        first.waitForFinished(5000);
    }
}

TEST(ScriptBatch, RunsOnTheFilesWithoutWindowsAndExitsWithTheScriptsStatus)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("Two.pdf"));
    ASSERT_TRUE(
        plat::testing::writeFile(pdf, plat::testing::makePdf({ QStringLiteral("a"), QStringLiteral("b") })));
    const QProcessEnvironment env = batchEnvironment(dir);

    const BatchCase cases[] = {
        { "var d = app.documents.item(1); d.pages.item(2).ovals.make({}); [d.pageCount, "
          "d.pages.item(2).ovals.length]",
            0, "[2,1]", "" },
        { "app.documents.item(1).pages.item(3)", 1, "", "error -1728:" },
        // Saved with the window's save: the program's drawing and a made
        // annotation go into the written file.
        { "var d = app.documents.item(1), p = d.pages.item(1);"
          "p.rectangles.make({scriptingBounds: [100, 100, 200, 150], drawsFill: true});"
          "p.annotationSquares.make({scriptingBounds: [300, 300, 50, 50], contents: 'made'});"
          "d.save({File: '"
                + dir.filePath(QStringLiteral("Saved.pdf")).toUtf8() + "'}); d.modified",
            0, "false", "" },
        { "app.documents.item(1).save({File: '/nonexistent-folder/x.pdf'})", 1, "", "error 8:" },
    };
    for (const BatchCase& c : cases)
        expectBatchRun(env, writeScript(dir, QStringLiteral("s.js"), c.source), pdf, c);
    const QString saved = dir.filePath(QStringLiteral("Saved.pdf"));
    const auto check = plat::testing::qpdfCheck(saved);
    if (check.ran) {
        EXPECT_EQ(check.exitCode, 0) << check.report.toStdString();
    }
    EXPECT_GT(trace(saved).count(QLatin1String("<fill_path")), trace(pdf).count(QLatin1String("<fill_path")));
    PDFVarnelDocument reopened;
    plat::Error error;
    ASSERT_TRUE(
        reopened.initWithContentsOfUrl(QUrl::fromLocalFile(saved), QStringLiteral("com.adobe.pdf"), &error));
    const auto annotations = reopened.objectInPagesAtIndex(0)->annotations();
    ASSERT_EQ(annotations.size(), 1u);
    EXPECT_EQ(annotations.front()->contents(), "made");
}

// The engine is in the scripting module beside the program (lib/pdf-varnel):
// a program that lacks it says which module is missing and where it looked,
// and fails the script.
TEST(ScriptBatch, AProgramWithoutItsScriptingModuleSaysSo)
{
    // Beside the build's program, so that it can be linked rather than copied.
    QTemporaryDir dir(
        QFileInfo(QStringLiteral(VARNEL_PROGRAM)).absolutePath() + QStringLiteral("/moduleless-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("One.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(pdf, plat::testing::makePdf({ QStringLiteral("a") })));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bin")));
    const QString program = dir.filePath(QStringLiteral("bin/pdf-varnel"));
    const auto linkOrCopy = [](const QString& from, const QString& to) {
        return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
            || QFile::copy(from, to);
    };
    ASSERT_TRUE(linkOrCopy(QStringLiteral(VARNEL_PROGRAM), program));
    const QString script = writeScript(dir, QStringLiteral("count.js"), "app.documents.item(1).pageCount");
    QProcess p;
    p.setProcessEnvironment(batchEnvironment(dir));
    p.start(program, { QStringLiteral("--script"), script, QStringLiteral("--no-window"), pdf });
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardOutput().trimmed().isEmpty());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("the scripting module pdf-varnel-scripting.so is not installed")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/lib/pdf-varnel")))
        << err.toStdString();

    // The same program with the module where an installed tree has it runs
    // the script.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("lib/pdf-varnel")));
    const QString module = QFileInfo(QStringLiteral(VARNEL_PROGRAM)).absolutePath()
        + QStringLiteral("/../lib/pdf-varnel/pdf-varnel-scripting.so");
    ASSERT_TRUE(linkOrCopy(module, dir.filePath(QStringLiteral("lib/pdf-varnel/pdf-varnel-scripting.so"))));
    QProcess again;
    again.setProcessEnvironment(batchEnvironment(dir));
    again.start(program, { QStringLiteral("--script"), script, QStringLiteral("--no-window"), pdf });
    ASSERT_TRUE(again.waitForFinished(60000));
    EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
    EXPECT_EQ(again.readAllStandardOutput().trimmed(), "1");
}
