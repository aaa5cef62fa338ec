#include "platform/wayland/seat.h"

#include <utility>

namespace wayland {

namespace {

void on_capabilities(void *data, wl_seat * /*seat*/, uint32_t capabilities)
{
    static_cast<Seat *>(data)->set_capabilities(capabilities);
}

void on_name(void * /*data*/, wl_seat * /*seat*/, const char * /*name*/) {}

constexpr wl_seat_listener seat_listener{on_capabilities, on_name};

// No cursor at all over the window: a null cursor surface hides it.
void on_pointer_enter(void *data, wl_pointer *pointer, uint32_t serial, wl_surface *surface, wl_fixed_t /*x*/,
                      wl_fixed_t /*y*/)
{
    const wl_surface *hidden = static_cast<const Seat *>(data)->hidden_over();
    if (hidden == nullptr || surface == hidden)
        wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}
void on_pointer_leave(void * /*data*/, wl_pointer * /*pointer*/, uint32_t /*serial*/, wl_surface * /*surface*/) {}
void on_pointer_motion(void * /*data*/, wl_pointer * /*pointer*/, uint32_t /*time*/, wl_fixed_t /*x*/,
                       wl_fixed_t /*y*/)
{
}
void on_pointer_button(void * /*data*/, wl_pointer * /*pointer*/, uint32_t /*serial*/, uint32_t /*time*/,
                       uint32_t /*button*/, uint32_t /*state*/)
{
}
void on_pointer_axis(void * /*data*/, wl_pointer * /*pointer*/, uint32_t /*time*/, uint32_t /*axis*/,
                     wl_fixed_t /*value*/)
{
}
void on_pointer_frame(void * /*data*/, wl_pointer * /*pointer*/) {}
void on_pointer_axis_source(void * /*data*/, wl_pointer * /*pointer*/, uint32_t /*source*/) {}
void on_pointer_axis_stop(void * /*data*/, wl_pointer * /*pointer*/, uint32_t /*time*/, uint32_t /*axis*/) {}
void on_pointer_axis_discrete(void * /*data*/, wl_pointer * /*pointer*/, uint32_t /*axis*/, int32_t /*discrete*/)
{
}

constexpr wl_pointer_listener pointer_listener{
    on_pointer_enter, on_pointer_leave,       on_pointer_motion,    on_pointer_button,        on_pointer_axis,
    on_pointer_frame, on_pointer_axis_source, on_pointer_axis_stop, on_pointer_axis_discrete,
    nullptr, // axis_value120, of version 8: never sent to version 5
};

} // namespace

Seat::Seat(Proxy<wl_seat> seat) : seat_(std::move(seat))
{
    wl_seat_add_listener(seat_.get(), &seat_listener, this);
}

void Seat::set_capabilities(uint32_t capabilities)
{
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (keyboard && keyboard_ == nullptr) {
        keyboard_.reset(wl_seat_get_keyboard(seat_.get()));
        keys_.listen(keyboard_.get());
    } else if (!keyboard && keyboard_ != nullptr) {
        keys_.forget();
        keyboard_.reset();
    }

    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (pointer && pointer_ == nullptr) {
        pointer_.reset(wl_seat_get_pointer(seat_.get()));
        wl_pointer_add_listener(pointer_.get(), &pointer_listener, this);
    } else if (!pointer && pointer_ != nullptr) {
        pointer_.reset();
    }
}

} // namespace wayland
