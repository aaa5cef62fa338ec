#include "platform/x11/keys.h"

// xcb's XKB header names a field "explicit", which C++ reserves.
#define explicit explicit_components
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

namespace x11 {

namespace {

// What the XKB extension's events share: their kind is their second byte.
struct XkbEventHeader {
    uint8_t response_type;
    uint8_t xkb_type;
    uint16_t sequence;
    xcb_timestamp_t time;
    uint8_t device;
};

} // namespace

std::unique_ptr<Keys> Keys::open(const Connection &connection)
{
    xcb_connection_t *c = connection.get();
    uint8_t first_event = 0;
    if (xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &first_event,
                                    nullptr) == 0)
        return nullptr;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(c);
    xkb::Context context = xkb::quiet_context(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    if (device < 0 || !context)
        return nullptr;
    xkb_keymap *keymap = xkb_x11_keymap_new_from_device(context.get(), c, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr)
        return nullptr;
    xkb_state *state = xkb_x11_state_new_from_device(keymap, c, device);
    if (state == nullptr) {
        xkb_keymap_unref(keymap);
        return nullptr;
    }
    auto keyboard =
        std::make_unique<xkb::Keyboard>(context.get(), keymap, state, xkb::Keyboard::Modifiers::from_server);

    // The modifiers' state as the server keeps it, and a new keymap when
    // the user changes layout.
    constexpr uint16_t events =
        XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    constexpr uint16_t map_parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                   XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                   XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                   XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events(c, static_cast<xcb_xkb_device_spec_t>(device), events, 0, events, map_parts, map_parts,
                          nullptr);
    return std::unique_ptr<Keys>(
        new Keys(connection, std::move(context), std::move(keyboard), device, first_event));
}

Keys::Keys(const Connection &connection, xkb::Context context, std::unique_ptr<xkb::Keyboard> keyboard,
           int32_t device, uint8_t first_event)
    : connection_(connection), context_(std::move(context)), keyboard_(std::move(keyboard)), device_(device),
      first_event_(first_event)
{
}

xkb::Press Keys::press(xcb_keycode_t key, uint16_t state, pc::KeyBuffer &keys)
{
    // The press's own state rather than the last XKB state notice: a press
    // that waited in the connection while the keymap was read (Alt+Enter
    // typed as the first picture came) went down with modifiers whose
    // notices came before the show asked for them, and that are up again
    // by now. The eight real modifiers are the keymap's first eight, and
    // the group is in bits 13 and 14.
    constexpr uint16_t modifiers = 0xFF;
    constexpr int group_shift = 13;
    keyboard_->update_modifiers(state & modifiers, 0, 0, 0, 0,
                                static_cast<xkb_layout_index_t>((state >> group_shift) & 3));
    return keyboard_->press(key, keys);
}

void Keys::handle_xkb_event(const xcb_generic_event_t &event)
{
    const auto &header = reinterpret_cast<const XkbEventHeader &>(event);
    if (header.device != device_)
        return;
    switch (header.xkb_type) {
    case XCB_XKB_STATE_NOTIFY: {
        const auto &state = reinterpret_cast<const xcb_xkb_state_notify_event_t &>(event);
        keyboard_->update_modifiers(state.baseMods, state.latchedMods, state.lockedMods,
                                    static_cast<xkb_layout_index_t>(state.baseGroup),
                                    static_cast<xkb_layout_index_t>(state.latchedGroup),
                                    static_cast<xkb_layout_index_t>(state.lockedGroup));
        break;
    }
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY: {
        xkb_keymap *keymap = xkb_x11_keymap_new_from_device(context_.get(), connection_.get(), device_,
                                                            XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (keymap == nullptr)
            break;
        xkb_state *state = xkb_x11_state_new_from_device(keymap, connection_.get(), device_);
        if (state == nullptr) {
            xkb_keymap_unref(keymap);
            break;
        }
        keyboard_->replace_keymap(keymap, state);
        break;
    }
    default:
        break;
    }
}

} // namespace x11
