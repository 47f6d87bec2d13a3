/*
 * Reports modifier keys in the program's own flags, joining Qt's modifiers with the Caps Lock
 * state from SystemInfo. current() prefers the shared override state when it is set.
 * ScopedOverride saves the previous state and restores it, so nested overrides must end in reverse
 * order, as scopes do.
 */
#include "platform/ui/ModifierKeys.h"

#include "platform/base/SystemInfo.h"

#include <QGuiApplication>

namespace plat {

namespace {

std::optional<ModifierKeys::Keys>& overrideState()
{
    static std::optional<ModifierKeys::Keys> state;
    return state;
}

} // namespace

ModifierKeys::Keys ModifierKeys::current()
{
    // The optional tells "no override" from an override of None, which forces the answer that no
    // key is down.
    if (overrideState())
        return *overrideState();
    return fromQt(QGuiApplication::keyboardModifiers(), SystemInfo::capsLockOn());
}

ModifierKeys::Keys ModifierKeys::fromQt(Qt::KeyboardModifiers modifiers, bool capsLock)
{
    Keys keys = None;
    if (modifiers & Qt::ControlModifier)
        keys |= Command;
    if (modifiers & Qt::AltModifier)
        keys |= Option;
    if (modifiers & Qt::ShiftModifier)
        keys |= Shift;
    if (modifiers & Qt::MetaModifier)
        keys |= Control;
    if (capsLock)
        keys |= CapsLock;
    return keys;
}

// Caps Lock has no Qt flag and is dropped: Command | CapsLock gives ControlModifier, which fromQt
// turns back into Command alone.
Qt::KeyboardModifiers ModifierKeys::toQt(Keys keys)
{
    Qt::KeyboardModifiers m = Qt::NoModifier;
    if (keys & Command)
        m |= Qt::ControlModifier;
    if (keys & Option)
        m |= Qt::AltModifier;
    if (keys & Shift)
        m |= Qt::ShiftModifier;
    if (keys & Control)
        m |= Qt::MetaModifier;
    return m;
}

void ModifierKeys::installCapsLockReader()
{
    SystemInfo::setCapsLockReader(&ModifierKeys::readCapsLockFromX11);
}

ModifierKeys::ScopedOverride::ScopedOverride(Keys keys)
    : m_previous(overrideState())
{
    overrideState() = keys;
}

ModifierKeys::ScopedOverride::~ScopedOverride()
{
    overrideState() = m_previous;
}

// X11's headers define macros (None, Bool, Status) that clash with ordinary
// names, so they come last.
} // namespace plat

#include <X11/XKBlib.h>

namespace plat {

std::optional<bool> ModifierKeys::readCapsLockFromX11()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return std::nullopt;
    // locked_mods tells whether the lock is switched on, not whether the key is being pressed.
    return (state.locked_mods & LockMask) != 0;
}

} // namespace plat
