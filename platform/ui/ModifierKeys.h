// Modifier keys held down in the event being handled.
//
// The desktop's keys map onto the program's names as follows: Command is Ctrl,
// Option is Alt, Control is Meta (the Super key). Caps Lock is not a Qt modifier:
// it is read from the windowing system where that is possible (X11) and counts
// as off elsewhere. Tests can force a state with ScopedOverride.
#pragma once

#include <QFlags>
#include <Qt>
#include <optional>

namespace plat {

class ModifierKeys
{
public:
    enum Key {
        None = 0,
        Command = 1 << 0,
        Option = 1 << 1,
        Shift = 1 << 2,
        Control = 1 << 3,
        CapsLock = 1 << 4,
    };
    Q_DECLARE_FLAGS(Keys, Key)

    // The keys held down as of the last event the application processed.
    static Keys current();
    static bool isKeyDown(Keys mask) { return (current() & mask) != None; }
    static bool isCommandKeyDown() { return isKeyDown(Command); }
    static bool isAlternateKeyDown() { return isKeyDown(Option); }
    static bool isShiftKeyDown() { return isKeyDown(Shift); }
    static bool isControlKeyDown() { return isKeyDown(Control); }
    static bool isCapsLockKeyDown() { return isKeyDown(CapsLock); }

    // Translation of Qt's modifier flags (the Caps Lock state is passed apart).
    static Keys fromQt(Qt::KeyboardModifiers modifiers, bool capsLock = false);
    static Qt::KeyboardModifiers toQt(Keys keys);

    // Lets SystemInfo::capsLockOn read the Caps Lock state from the X server
    // (XKB) when the application runs on X11; elsewhere Caps Lock reads as off.
    static void installCapsLockReader();
    // The X11 reading itself; none when not on X11.
    static std::optional<bool> readCapsLockFromX11();

    // Forces current() to answer `keys` while alive (tests); nests.
    class ScopedOverride
    {
    public:
        explicit ScopedOverride(Keys keys);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        std::optional<Keys> m_previous;
    };
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ModifierKeys::Keys)

} // namespace plat
