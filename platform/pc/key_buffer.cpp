/*
 * A ring: push writes count_ slots past first_, pop advances first_, both modulo capacity.
 */
#include "platform/pc/key_buffer.h"

namespace pc {

bool KeyBuffer::push(Keystroke keystroke)
{
    if (count_ == capacity)
        return false;
    // With first_ 14 and count_ 2 the slot is 16 % 15 = 1.
    slots_[(first_ + count_) % capacity] = keystroke;
    ++count_;
    return true;
}

std::optional<Keystroke> KeyBuffer::pop()
{
    if (count_ == 0)
        return std::nullopt;
    const Keystroke keystroke = slots_[first_];
    first_ = (first_ + 1) % capacity;
    --count_;
    return keystroke;
}

} // namespace pc
