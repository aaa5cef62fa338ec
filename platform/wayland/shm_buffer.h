// One picture's worth of pixels in memory shared with the compositor
// (wl_shm): 32-bit XRGB, which every compositor takes. The compositor reads
// it until it gives it back (wl_buffer.release); meanwhile it is busy.
#ifndef PLATFORM_WAYLAND_SHM_BUFFER_H
#define PLATFORM_WAYLAND_SHM_BUFFER_H

#include <cstdint>
#include <memory>
#include <span>

#include "platform/wayland/proxy.h"

namespace wayland {

class ShmBuffer {
public:
    // Nothing where the memory cannot be had.
    static std::unique_ptr<ShmBuffer> create(wl_shm *shm, int width, int height);
    ~ShmBuffer();

    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    // Row by row, `width()` pixels each, 0x00RRGGBB.
    [[nodiscard]] std::span<uint32_t> pixels() const { return pixels_; }
    [[nodiscard]] wl_buffer *buffer() const { return buffer_.get(); }

    [[nodiscard]] bool busy() const { return busy_; }
    // Attached and committed: the compositor's until it releases it.
    void hand_over() { busy_ = true; }
    void released() { busy_ = false; }

private:
    ShmBuffer(int width, int height, std::span<uint32_t> pixels, Proxy<wl_buffer> buffer);

    int width_;
    int height_;
    std::span<uint32_t> pixels_;
    Proxy<wl_buffer> buffer_;
    bool busy_ = false;
};

} // namespace wayland

#endif
