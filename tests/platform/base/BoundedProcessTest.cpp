// An outside program run within bounds: each way a run can end, and the
// limits as the child sees them.
#include "platform/base/BoundedProcess.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

using plat::BoundedProcess;
using plat::ProcessLimits;
using plat::ProcessOutcome;

TEST(BoundedProcess, EachEndAndTheChildsLimits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProcessLimits small;
    // The limits are small so that the cases meet them fast: 300 ms cuts off a sleep of 20
    // seconds, and 10000 bytes are soon passed by a program that prints without end. The other
    // programs print far less.
    small.milliseconds = 300;
    small.outputBytes = 10000;
    small.memoryBytes = 512LL * 1024 * 1024;
    small.fileBytes = 1024 * 1024;
    struct Case
    {
        const char* name;
        QString program;
        QStringList arguments;
        ProcessOutcome::End end;
        int exitCode; // when it finished
        QByteArray output; // what its output holds
        bool cancel = false;
    };
    const QString sh = QStringLiteral("sh");
    // The limits case prints the values set above in the shell's units: 512 * 1024 * 1024 bytes
    // are 524288 KiB, and 1024 * 1024 bytes are 2048 blocks of 512. The core size of 0 is not set
    // here, so it has to come from the run itself. An exit code of -1 only fills the field where
    // the program does not finish.
    const Case cases[] = {
        { "exit status and both outputs", sh, { "-c", "echo out; echo err >&2; exit 3" },
            ProcessOutcome::End::Finished, 3, "out\n" },
        // Address space in KiB, core files, file size in blocks of 512 bytes.
        { "limits in the child", sh, { "-c", "ulimit -v; ulimit -c; ulimit -f; pwd" },
            ProcessOutcome::End::Finished, 0,
            "524288\n0\n2048\n" + QFileInfo(dir.path()).canonicalFilePath().toUtf8() + "\n" },
        { "no input to wait on", QStringLiteral("cat"), {}, ProcessOutcome::End::Finished, 0, "" },
        { "time-out", QStringLiteral("sleep"), { "20" }, ProcessOutcome::End::TimedOut, -1, "" },
        { "endless output", QStringLiteral("yes"), {}, ProcessOutcome::End::OutputTooLarge, -1, "" },
        { "crash", sh, { "-c", "kill -SEGV $$" }, ProcessOutcome::End::Crashed, -1, "" },
        { "no such program", QStringLiteral("/nonexistent/program"), {}, ProcessOutcome::End::NotStarted, -1,
            "" },
        { "cancelled", QStringLiteral("sleep"), { "20" }, ProcessOutcome::End::Cancelled, -1, "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const ProcessOutcome outcome
            = BoundedProcess::run(c.program, c.arguments, dir.path(), small, [&] { return c.cancel; });
        // The sleeping programs would need 20 seconds by themselves, so staying under 10 shows
        // that the run ended them.
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(outcome.end, c.end);
        if (c.end == ProcessOutcome::End::Finished) {
            EXPECT_EQ(outcome.exitCode, c.exitCode);
            // The comparison is exact, so "err" from the first case must not be mixed into the
            // output.
            EXPECT_EQ(outcome.output, c.output);
        }
        if (c.end == ProcessOutcome::End::NotStarted)
            EXPECT_FALSE(outcome.startError.isEmpty());
    }
}
