// Shared by the benchmarks: the generated text file they work on and the
// timing of a peer tool run as a whole process.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QEvent>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace bench {

// Calls then() on the event-loop turn after the first paint of what it filters.
struct FirstPaint : QObject
{
    std::function<void()> then;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && then) {
            QTimer::singleShot(0, std::move(then));
            then = nullptr;
        }
        return false;
    }
};

// Letter pages of text: a title line and 40 lines of words, and a frame
// (or, with filledBox, a filled red box for colour work). The title is
// "Page n", or "File f, page n" when a file number is given.
inline void writeTextPages(const QString& path, int pages, int file = -1, bool filledBox = false)
{
    QPdfWriter w(path);
    w.setResolution(72);
    w.setPageSize(QPageSize(QSizeF(612, 792), QPageSize::Point));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            w.newPage();
        p.drawText(QPointF(72, 72),
            file < 0 ? QStringLiteral("Page %1").arg(i + 1)
                     : QStringLiteral("File %1, page %2").arg(file).arg(i + 1));
        for (int line = 0; line < 40; ++line)
            p.drawText(QPointF(72, 100 + line * 16),
                QStringLiteral("Line %1 of page %2, some words to set.").arg(line).arg(i + 1));
        if (filledBox)
            p.fillRect(QRectF(400, 600, 120, 80), QColor(200, 60, 40));
        else
            p.drawRect(QRectF(60, 60, 480, 680));
    }
}

// Milliseconds a program takes, start to exit; a failure is reported on
// stderr (the time still counts).
inline double toolMs(const QString& program, const QStringList& arguments, int timeoutMs = 1800000)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace bench
