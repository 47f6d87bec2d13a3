#include "platform/ui/ModifierKeys.h"

#include <QGuiApplication>

namespace plat {

namespace {

std::optional<ModifierKeys::Keys>& overrideState()
{
    static std::optional<ModifierKeys::Keys> state;
    return state;
}

std::function<bool()>& capsLockReader()
{
    static std::function<bool()> reader;
    return reader;
}

bool capsLockDown()
{
    const auto& reader = capsLockReader();
    return reader ? reader() : false;
}

} // namespace

ModifierKeys::Keys ModifierKeys::current()
{
    if (overrideState())
        return *overrideState();
    return fromQt(QGuiApplication::keyboardModifiers(), capsLockDown());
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

void ModifierKeys::setCapsLockReader(std::function<bool()> reader)
{
    capsLockReader() = std::move(reader);
}

ModifierKeys::ScopedOverride::ScopedOverride(Keys keys)
    : previous_(overrideState())
{
    overrideState() = keys;
}

ModifierKeys::ScopedOverride::~ScopedOverride()
{
    overrideState() = previous_;
}

} // namespace plat
