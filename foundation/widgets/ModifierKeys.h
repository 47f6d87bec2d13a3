// Whether a modifier key is held down in the event being handled. The masks are
// the program's modifier-flag values; Command is Ctrl, Option is Alt, Control is
// Meta on this desktop.
#pragma once

#include <cstdint>

inline constexpr std::int64_t TQCapsLockKeyMask = 0x10000;
inline constexpr std::int64_t TQShiftKeyMask = 0x20000;
inline constexpr std::int64_t TQControlKeyMask = 0x40000;
inline constexpr std::int64_t TQAlternateKeyMask = 0x80000;
inline constexpr std::int64_t TQCommandKeyMask = 0x100000;

// True when the modifiers of the current event share a bit with the mask.
bool isKeyDown(std::int64_t mask);
bool isCommandKeyDown();
bool isAlternateKeyDown();
bool isControlKeyDown();
bool isShiftKeyDown();
bool isCapsLockKeyDown();

// The modifiers of the current event as a mask of the values above.
std::int64_t TQCurrentModifierFlags();
