// Rounding a value that is not negative to the nearest whole number, halves
// up, as std::lround does. It does without libm, which the room would
// otherwise map and relocate at every start for that one function.
#ifndef PLATFORM_WAYLAND_ROUNDING_H
#define PLATFORM_WAYLAND_ROUNDING_H

#include <cstdint>

namespace wayland {

constexpr int64_t rounded(double value)
{
    return static_cast<int64_t>(value + 0.5); // NOLINT(bugprone-incorrect-roundings): never negative
}

} // namespace wayland

#endif
