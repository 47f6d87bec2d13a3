/*
 * Runs a program in a child process and blocks the calling thread until it ends or is stopped. The
 * resource limits are set between fork and exec, before the program's own code runs. The loop then
 * waits in short slices, drains both streams and checks for too much output, cancellation and
 * timeout, in that order. A stopped or crashed run returns with its standard output cleared but
 * keeps the tail of standard error.
 */
#include "platform/base/BoundedProcess.h"

#include <QElapsedTimer>
#include <QProcess>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace plat {

namespace {

// Standard error kept from the end.
constexpr qsizetype kErrorTail = 4096;

void limit(int resource, qint64 value)
{
    const rlimit bound { rlim_t(value), rlim_t(value) };
    setrlimit(resource, &bound);
}

// Ends the child and whatever it started (its own session and group).
void killAll(QProcess& process)
{
    if (const qint64 pid = process.processId(); pid > 0)
        ::kill(pid_t(-pid), SIGKILL);
    // Still reaches the child itself if it has not yet become a group leader; the wait then reaps
    // it, for at most five seconds.
    process.kill();
    process.waitForFinished(5000);
}

} // namespace

ProcessOutcome BoundedProcess::run(const QString& program, const QStringList& arguments,
    const QString& workingFolder, const ProcessLimits& limits, const std::function<bool()>& cancelled)
{
    ProcessOutcome outcome;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    const qint64 memory = limits.memoryBytes;
    const qint64 files = limits.fileBytes;
    // Whole seconds plus two: 60000 ms gives 62, and 1500 ms gives 1 + 2 = 3, so the limit is
    // never zero.
    const qint64 seconds = limits.milliseconds / 1000 + 2;
    // In the child, between fork and exec: system calls only.
    process.setChildProcessModifier([memory, files, seconds] {
        setsid(); // no controlling terminal to ask a password on
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        limit(RLIMIT_AS, memory);
        limit(RLIMIT_FSIZE, files);
        limit(RLIMIT_CPU, seconds);
        limit(RLIMIT_CORE, 0);
    });
    QElapsedTimer clock;
    clock.start();
    process.start();
    if (!process.waitForStarted(std::max(limits.milliseconds, 1000))) {
        outcome.end = ProcessOutcome::End::NotStarted;
        outcome.startError = process.errorString();
        killAll(process);
        return outcome;
    }
    const auto collect = [&] {
        outcome.output += process.readAllStandardOutput();
        outcome.errors += process.readAllStandardError();
        if (outcome.errors.size() > kErrorTail)
            outcome.errors = outcome.errors.right(kErrorTail);
    };
    for (;;) {
        const qint64 left = limits.milliseconds - clock.elapsed();
        // Slices of at most 50 ms keep the cancel poll and the output check frequent; with no time
        // left the wait is skipped.
        const bool finished = left > 0 && process.waitForFinished(int(std::clamp<qint64>(left, 1, 50)));
        collect();
        // The state is checked too, because waitForFinished also returns false for a process that
        // has already ended.
        if (finished || process.state() == QProcess::NotRunning)
            break;
        ProcessOutcome::End stop = ProcessOutcome::End::Finished;
        if (outcome.output.size() > limits.outputBytes)
            stop = ProcessOutcome::End::OutputTooLarge;
        else if (cancelled && cancelled())
            stop = ProcessOutcome::End::Cancelled;
        else if (clock.elapsed() >= limits.milliseconds)
            stop = ProcessOutcome::End::TimedOut;
        if (stop != ProcessOutcome::End::Finished) {
            killAll(process);
            outcome.end = stop;
            outcome.output.clear();
            return outcome;
        }
    }
    // The loop breaks on a finished child before testing the size, so the last output collected is
    // measured here. Exactly outputBytes is still accepted.
    if (outcome.output.size() > limits.outputBytes) {
        outcome.end = ProcessOutcome::End::OutputTooLarge;
        outcome.output.clear();
        return outcome;
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        outcome.end = ProcessOutcome::End::Crashed;
        outcome.output.clear();
        return outcome;
    }
    outcome.end = ProcessOutcome::End::Finished;
    outcome.exitCode = process.exitCode();
    return outcome;
}

} // namespace plat
