#include "platform/wayland/keys.h"

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

namespace wayland {

namespace {

// Wayland's keycodes are the kernel's; xkbcommon's are 8 more, as X11's.
constexpr uint32_t evdev_offset = 8;

Keys &keys_of(void *data) { return *static_cast<Keys *>(data); }

void on_keymap(void *data, wl_keyboard * /*keyboard*/, uint32_t format, int32_t fd, uint32_t size)
{
    keys_of(data).set_keymap(format, fd, size);
}

void on_enter(void * /*data*/, wl_keyboard * /*keyboard*/, uint32_t /*serial*/, wl_surface * /*surface*/,
              wl_array * /*keys*/)
{
    // Keys already down when the window gets the focus were pressed for
    // something else: they type nothing here.
}

void on_leave(void *data, wl_keyboard * /*keyboard*/, uint32_t /*serial*/, wl_surface * /*surface*/)
{
    keys_of(data).stop_repeat();
}

void on_key(void *data, wl_keyboard * /*keyboard*/, uint32_t /*serial*/, uint32_t /*time*/, uint32_t key,
            uint32_t state)
{
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
        keys_of(data).press(key, Keys::Clock::now());
    else
        keys_of(data).release(key);
}

void on_modifiers(void *data, wl_keyboard * /*keyboard*/, uint32_t /*serial*/, uint32_t depressed,
                  uint32_t latched, uint32_t locked, uint32_t group)
{
    keys_of(data).set_modifiers(depressed, latched, locked, group);
}

void on_repeat_info(void *data, wl_keyboard * /*keyboard*/, int32_t rate, int32_t delay)
{
    keys_of(data).set_repeat(rate, delay);
}

constexpr wl_keyboard_listener keyboard_listener{on_keymap, on_enter,     on_leave,
                                                 on_key,    on_modifiers, on_repeat_info};

} // namespace

Keys::Keys() = default;

Keys::~Keys() = default;

void Keys::listen(wl_keyboard *keyboard) { wl_keyboard_add_listener(keyboard, &keyboard_listener, this); }

void Keys::deliver_to(pc::KeyBuffer &buffer)
{
    buffer_ = &buffer;
    while (const std::optional<pc::Keystroke> keystroke = early_.pop())
        buffer.push(*keystroke);
}

void Keys::forget()
{
    held_.reset();
    keyboard_.reset();
    pending_keymap_.reset();
}

void Keys::set_keymap(uint32_t format, int fd, uint32_t size)
{
    // Only the text is kept: compiling it takes milliseconds, which the
    // first picture does not wait for (load_keymap).
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        // One that does not compile leaves the one before: that one first.
        load_keymap();
        void *text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            pending_keymap_.emplace(static_cast<const char *>(text), size);
            munmap(text, size);
        }
    }
    close(fd);
}

void Keys::load_keymap()
{
    if (!pending_keymap_)
        return;
    const std::string text = std::move(*pending_keymap_);
    pending_keymap_.reset();
    if (!context_)
        context_ = xkb::quiet_context();
    if (!context_)
        return;
    std::unique_ptr<xkb::Keyboard> keyboard =
        xkb::Keyboard::from_text(context_.get(), text, xkb::Keyboard::Modifiers::from_server);
    // A keymap that does not compile leaves the one before.
    if (!keyboard)
        return;
    held_.reset();
    keyboard_ = std::move(keyboard);
    const auto [depressed, latched, locked, group] = modifiers_;
    keyboard_->update_modifiers(depressed, latched, locked, 0, 0, group);
}

void Keys::press(uint32_t key, Clock::time_point now)
{
    load_keymap();
    if (!keyboard_)
        return;
    const xkb_keycode_t code = key + evdev_offset;
    const xkb::Press press = keyboard_->press(code, target());
    if (press == xkb::Press::full_screen) {
        full_screen_requested_ = true;
        held_.reset();
        return;
    }
    // A key that types held down repeats; a modifier pressed meanwhile
    // leaves it repeating, as on the PC.
    if (press == xkb::Press::keystrokes && rate_ > 0 && keyboard_->repeats(code)) {
        held_ = code;
        next_repeat_ = now + delay_;
    }
}

void Keys::release(uint32_t key)
{
    if (held_ == key + evdev_offset)
        held_.reset();
}

void Keys::set_modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group)
{
    // Kept for a keymap not compiled yet, which starts from them.
    modifiers_ = {depressed, latched, locked, group};
    if (keyboard_ && !pending_keymap_)
        keyboard_->update_modifiers(depressed, latched, locked, 0, 0, group);
}

void Keys::set_repeat(int32_t rate, int32_t delay)
{
    rate_ = rate > 0 ? rate : 0;
    delay_ = std::chrono::milliseconds(delay > 0 ? delay : 0);
    if (rate_ == 0)
        held_.reset();
}

std::optional<Keys::Clock::time_point> Keys::next_repeat() const
{
    if (!held_)
        return std::nullopt;
    return next_repeat_;
}

void Keys::repeat_until(Clock::time_point now)
{
    if (!held_ || !keyboard_ || next_repeat_ > now)
        return;
    keyboard_->press(*held_, target());
    // One repeat however late the wait woke: the PC's typematic does not
    // make up for a busy moment either.
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / rate_;
    next_repeat_ = std::max(next_repeat_ + interval, now + interval / 2);
}

} // namespace wayland
