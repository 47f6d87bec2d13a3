// The value that stands for "not found" (a range's location, a divider index),
// as the program's bindings and ranges expect it.
#pragma once

#include <cstdint>
#include <limits>

inline constexpr std::int64_t TQNotFound = std::numeric_limits<std::int64_t>::max();
