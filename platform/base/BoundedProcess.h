// Running an outside program on input we do not trust, within bounds: the
// program gets an argument list (never a shell), no standard input and no
// controlling terminal, and limits set in the child before it starts (address
// space, processor time, the size of any file it writes, no core file). It is
// killed when it outlives its time, when its output grows past the bound,
// when the caller cancels, and when this process dies.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace plat {

struct ProcessLimits
{
    // Wall-clock time from the start; the processor time limit is a little
    // longer, for a program that stops answering to time.
    int milliseconds = 60000;
    // Address space of the child.
    qint64 memoryBytes = 2LL * 1024 * 1024 * 1024;
    // The largest file the child may write.
    qint64 fileBytes = 256LL * 1024 * 1024;
    // Standard output kept; more ends the run.
    qint64 outputBytes = 64LL * 1024 * 1024;
};

struct ProcessOutcome
{
    enum class End {
        Finished, // exited by itself: see exitCode
        NotStarted, // no such program, or it could not be run
        Crashed, // ended by a signal (also a limit it broke)
        TimedOut,
        OutputTooLarge,
        Cancelled,
    };
    End end = End::NotStarted;
    int exitCode = -1;
    QByteArray output; // standard output (up to the bound)
    QByteArray errors; // the last few kilobytes of standard error
    QString startError; // why it did not start

    bool succeeded() const { return end == End::Finished && exitCode == 0; }
};

class BoundedProcess
{
public:
    // Runs the program (a path, or a name looked up in PATH) to its end,
    // blocking the calling thread; cancelled is polled while it runs.
    static ProcessOutcome run(const QString& program, const QStringList& arguments,
        const QString& workingFolder, const ProcessLimits& limits,
        const std::function<bool()>& cancelled = {});
};

} // namespace plat
