// The desktop's named sounds, played through the freedesktop sound theme
// (libcanberra, opened the first time a sound plays). A sound is named as
// the program names it ("Tink"); each name maps to a sound of the theme.
// Playing never waits and never fails the caller: without the library, a
// sound server or a sound device nothing is heard. Tests install a handler
// (the names played reach it instead of the desktop).
#pragma once

#include <QString>

#include <functional>

namespace plat {

class SystemSound
{
public:
    using Handler = std::function<void(const QString& name)>;

    // Plays the named sound (any thread).
    static void play(const QString& name);
    // The theme's sound for a name ("Tink" is "audio-volume-change", a short
    // click); the name itself for a name the table does not hold.
    static QString themeSoundFor(const QString& name);
    // Installs a handler and returns the previous one (empty: the desktop's).
    static Handler setHandler(Handler handler);
    // Sounds played since the process started, whatever the handler.
    static long long count();
};

} // namespace plat
