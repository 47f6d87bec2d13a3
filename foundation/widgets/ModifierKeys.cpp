/*
 * Translates the kit's modifier state into the program's own mask bits. The named queries go
 * through isKeyDown to TQCurrentModifierFlags, which reads the state afresh on each call.
 */
#include "foundation/widgets/ModifierKeys.h"

#include "platform/ui/ModifierKeys.h"

std::int64_t TQCurrentModifierFlags()
{
    using plat::ModifierKeys;
    const ModifierKeys::Keys keys = ModifierKeys::current();
    std::int64_t flags = 0;
    if (keys & ModifierKeys::CapsLock)
        flags |= TQCapsLockKeyMask;
    if (keys & ModifierKeys::Shift)
        flags |= TQShiftKeyMask;
    if (keys & ModifierKeys::Control)
        flags |= TQControlKeyMask;
    if (keys & ModifierKeys::Option)
        flags |= TQAlternateKeyMask;
    if (keys & ModifierKeys::Command)
        flags |= TQCommandKeyMask;
    return flags;
}

bool isKeyDown(std::int64_t mask)
{
    // One shared bit is enough: with the mask Shift | Command (0x120000), Shift alone gives
    // 0x20000 and answers true. A zero mask answers false.
    return (TQCurrentModifierFlags() & mask) != 0;
}

bool isCommandKeyDown()
{
    return isKeyDown(TQCommandKeyMask);
}

bool isAlternateKeyDown()
{
    return isKeyDown(TQAlternateKeyMask);
}

bool isControlKeyDown()
{
    return isKeyDown(TQControlKeyMask);
}

bool isShiftKeyDown()
{
    return isKeyDown(TQShiftKeyMask);
}

bool isCapsLockKeyDown()
{
    return isKeyDown(TQCapsLockKeyMask);
}
