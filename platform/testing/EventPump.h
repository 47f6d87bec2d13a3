// Runs the event loop in tests: to end the current "event" (which closes the
// undo manager's event groups), or until a condition holds. Waits are bounded
// and wake on events, never on fixed sleeps.
#pragma once

#include <functional>

namespace plat {

class EventPump
{
public:
    // Delivers everything queued so far, including what those calls queue in
    // turn (up to a few rounds); timers that are not due yet do not fire.
    static void endEvent();
    // Runs the loop until condition() is true; false when timeoutMs passed first.
    static bool until(const std::function<bool()>& condition, int timeoutMs = 5000);
};

} // namespace plat
