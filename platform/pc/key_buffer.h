// The BIOS keyboard buffer: keystrokes typed before anybody reads them wait
// here, the oldest first, 15 at most; a keystroke that finds it full is lost.
#ifndef PLATFORM_PC_KEY_BUFFER_H
#define PLATFORM_PC_KEY_BUFFER_H

#include <array>
#include <cstddef>
#include <optional>

#include "platform/pc/keystroke.h"

namespace pc {

class KeyBuffer {
public:
    static constexpr std::size_t capacity = 15;

    // False when the buffer was full and the keystroke is lost.
    bool push(Keystroke keystroke);
    std::optional<Keystroke> pop();
    [[nodiscard]] bool empty() const { return count_ == 0; }

private:
    std::array<Keystroke, capacity> slots_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

} // namespace pc

#endif
