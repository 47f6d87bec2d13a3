/*
 * Fakes the held modifier keys with a scoped override and checks what the key queries report. The
 * blocks keep one override alive at a time, so the combinations do not mix.
 */
#include "foundation/widgets/ModifierKeys.h"

#include "Printers.h"

#include "platform/ui/ModifierKeys.h"

#include <gtest/gtest.h>

TEST(ModifierKeys, ReadsTheCurrentEvent)
{
    using plat::ModifierKeys;
    {
        ModifierKeys::ScopedOverride keys(ModifierKeys::Shift);
        EXPECT_TRUE(isShiftKeyDown());
        EXPECT_FALSE(isAlternateKeyDown());
        EXPECT_FALSE(isCommandKeyDown());
    }
    {
        ModifierKeys::ScopedOverride keys(ModifierKeys::Option);
        EXPECT_FALSE(isShiftKeyDown());
        EXPECT_TRUE(isAlternateKeyDown());
    }
    {
        ModifierKeys::ScopedOverride keys(ModifierKeys::Shift | ModifierKeys::Command);
        EXPECT_TRUE(isShiftKeyDown());
        EXPECT_TRUE(isCommandKeyDown());
        EXPECT_FALSE(isControlKeyDown());
        // A mask matches when at least one of its bits is down: Command is held here, Control is
        // not.
        EXPECT_TRUE(isKeyDown(TQControlKeyMask | TQCommandKeyMask));
        EXPECT_EQ(TQCurrentModifierFlags(), TQShiftKeyMask | TQCommandKeyMask);
    }
    {
        ModifierKeys::ScopedOverride keys(ModifierKeys::Control | ModifierKeys::CapsLock);
        EXPECT_TRUE(isControlKeyDown());
        EXPECT_TRUE(isCapsLockKeyDown());
        // Equality, unlike isKeyDown, also proves that no further modifier bit is set.
        EXPECT_EQ(TQCurrentModifierFlags(), 0x50000);
    }
    // An explicit empty override keeps keys really held on the keyboard out of the result. The
    // mask 0x1F0000 covers bits 16 to 20, which include both bits of 0x50000.
    ModifierKeys::ScopedOverride none(ModifierKeys::None);
    EXPECT_FALSE(isKeyDown(0x1F0000));
}
