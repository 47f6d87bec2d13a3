/*
 * Drives the calling thread's event loop for tests, for a few rounds or up to a deadline.
 */
#include "platform/testing/EventPump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace plat {

void EventPump::endEvent()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

bool EventPump::until(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick; // wakes the loop so that conditions changed by workers are seen
    tick.start(10);
    // Tested before the deadline, so a condition that already holds succeeds even with a timeout
    // of 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Blocks until something arrives; the tick ensures the deadline is looked at again.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace plat
