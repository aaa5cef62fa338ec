// PC keystrokes from the seat's Wayland keyboard: the keymap and the
// modifiers' state come from the compositor and go to xkbcommon, which
// names the keys; a key held down repeats as the compositor's repeat_info
// says, since Wayland leaves repeating to the client.
#ifndef PLATFORM_WAYLAND_KEYS_H
#define PLATFORM_WAYLAND_KEYS_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <wayland-client.h>

#include "platform/pc/key_buffer.h"
#include "platform/xkb/keyboard.h"

namespace wayland {

class Keys {
public:
    using Clock = std::chrono::steady_clock;

    Keys();
    Keys(const Keys &) = delete;
    Keys &operator=(const Keys &) = delete;
    ~Keys();

    // The seat's keyboard, from now on; forget() when the seat loses it.
    void listen(wl_keyboard *keyboard);
    void forget();

    // Where the keystrokes go from now on, those typed until then first.
    void deliver_to(pc::KeyBuffer &buffer);

    // Alt+Enter was pressed since the last call.
    bool take_full_screen_request() { return std::exchange(full_screen_requested_, false); }

    // When the key held down repeats next; nothing while none repeats.
    [[nodiscard]] std::optional<Clock::time_point> next_repeat() const;
    // The repeats due by `now`.
    void repeat_until(Clock::time_point now);

    // What the compositor says, through the keyboard's listener. The
    // keymap is compiled when a key needs it, or at load_keymap(), called
    // once the first picture is on its way.
    void set_keymap(uint32_t format, int fd, uint32_t size);
    void load_keymap();
    [[nodiscard]] bool keymap_pending() const { return pending_keymap_.has_value(); }
    void press(uint32_t key, Clock::time_point now);
    void release(uint32_t key);
    void set_modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
    void set_repeat(int32_t rate, int32_t delay);
    void stop_repeat() { held_.reset(); }

private:
    xkb::Context context_; // made with the first keymap
    std::unique_ptr<xkb::Keyboard> keyboard_;
    std::optional<std::string> pending_keymap_;
    // The compositor's last modifiers: depressed, latched, locked, group.
    std::tuple<uint32_t, uint32_t, uint32_t, uint32_t> modifiers_{};
    [[nodiscard]] pc::KeyBuffer &target() { return buffer_ != nullptr ? *buffer_ : early_; }

    pc::KeyBuffer *buffer_ = nullptr;
    pc::KeyBuffer early_; // keystrokes before there was a buffer to deliver to
    bool full_screen_requested_ = false;
    // Keys per second (0: no repeat) and the wait before the first repeat,
    // as the compositor gives them; until it does, the usual compositors'
    // defaults.
    int32_t rate_ = 25;
    std::chrono::milliseconds delay_{600};
    std::optional<xkb_keycode_t> held_;
    Clock::time_point next_repeat_;
};

} // namespace wayland

#endif
