// The system beep, through a replaceable handler. Qt Core cannot sound it: the
// widget layer installs QApplication::beep at start-up; tests install a counter
// (plat::FakeBeep in platform/testing). Without a handler a beep is only counted
// and logged at debug level.
#pragma once

#include <functional>

namespace plat {

class Beep
{
public:
    using Handler = std::function<void()>;

    // Sounds the beep (any thread; the handler runs on the calling thread).
    static void play();
    // Installs a handler and returns the previous one (empty for none).
    static Handler setHandler(Handler handler);
    // Beeps played since the process started, whatever the handler.
    static long long count();
};

} // namespace plat
