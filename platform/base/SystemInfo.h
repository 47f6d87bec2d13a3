// Small facts about the user and the system.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace plat {

class SystemInfo
{
public:
    // The user's full name: the first comma-separated field of the password
    // entry's comment (GECOS), else the login name.
    static QString fullUserName();
    static QString loginName();

    // True where the system locale measures in inches (US and UK imperial).
    static bool isInchesLocale();

    // A new UUID as 36 upper-case characters without braces.
    static QString newUUIDString();

    // Caps Lock state where the windowing system lets us read it, else off.
    // The widget layer installs a reader (XKB on X11).
    static bool capsLockOn();
    static void setCapsLockReader(std::function<std::optional<bool>()> reader);

    // Version gates written against the original platform always pass here.
    static constexpr bool isAtLeast(int /*major*/, int /*minor*/ = 0) { return true; }

    // "Debian GNU/Linux 12 (bookworm)" and the like.
    static QString systemVersionString();
};

} // namespace plat
