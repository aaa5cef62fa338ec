// Watches the first output of a wlroots compositor frame by frame, as the
// Wayland start-up bench's eye: the output's frame as it is now is copied
// once (wlr-screencopy), then every frame that changes the output, each
// with the time at which the compositor presented it.
//
//   wayland_frames [SCREEN.ppm]
//
// Prints one line a frame copied, the first one being the output as it was
// when this tool started:
//
//   frame NANOSECONDS HASH
//
// NANOSECONDS on the compositor's presentation clock (CLOCK_MONOTONIC for
// wlroots), HASH of the frame's whole picture. When its standard input
// ends, it writes the last frame to SCREEN.ppm, if given, and ends. Two
// copies wait for the next changing frame at any time, so that a frame that
// comes while one is being read is not missed.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

#include "screencopy-client.h"

namespace {

constexpr std::size_t slot_count = 3;

struct Slot {
    wl_buffer *buffer = nullptr;
    uint8_t *pixels = nullptr;
    bool busy = false;
};

struct Watcher {
    wl_shm *shm = nullptr;
    wl_output *output = nullptr;
    zwlr_screencopy_manager_v1 *manager = nullptr;
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    std::array<Slot, slot_count> slots{};
    int last = -1; // the slot holding the last frame copied
    bool inverted = false;
    bool failed = false;
};

struct Capture {
    Watcher *watcher;
    int slot;
    bool with_damage;
    bool inverted = false;
};

void request(Watcher &watcher, bool with_damage);

bool make_slots(Watcher &watcher)
{
    const std::size_t size = std::size_t{watcher.stride} * watcher.height;
    for (Slot &slot : watcher.slots) {
        const int fd = memfd_create("frame", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)
            return false;
        void *memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED)
            return false;
        slot.pixels = static_cast<uint8_t *>(memory);
        wl_shm_pool *pool = wl_shm_create_pool(watcher.shm, fd, static_cast<int32_t>(size));
        slot.buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(watcher.width),
                                                static_cast<int32_t>(watcher.height),
                                                static_cast<int32_t>(watcher.stride), watcher.format);
        wl_shm_pool_destroy(pool);
        close(fd);
    }
    return true;
}

// The frame's picture, its padding and unused byte left out.
uint64_t hash_of(const Watcher &watcher, const uint8_t *pixels)
{
    uint64_t hash = 14695981039346656037ULL;
    for (uint32_t y = 0; y < watcher.height; ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(pixels + std::size_t{y} * watcher.stride);
        for (uint32_t x = 0; x < watcher.width; ++x)
            hash = (hash ^ (row[x] & 0xFFFFFFu)) * 1099511628211ULL;
    }
    return hash;
}

void on_buffer(void *data, zwlr_screencopy_frame_v1 *frame, uint32_t format, uint32_t width, uint32_t height,
               uint32_t stride)
{
    auto &capture = *static_cast<Capture *>(data);
    Watcher &watcher = *capture.watcher;
    if (watcher.slots[0].buffer == nullptr) {
        watcher.format = format;
        watcher.width = width;
        watcher.height = height;
        watcher.stride = stride;
        if (!make_slots(watcher)) {
            watcher.failed = true;
            return;
        }
    }
    for (std::size_t index = 0; index < slot_count; ++index) {
        Slot &slot = watcher.slots[index];
        if (!slot.busy && static_cast<int>(index) != watcher.last) {
            slot.busy = true;
            capture.slot = static_cast<int>(index);
            if (capture.with_damage)
                zwlr_screencopy_frame_v1_copy_with_damage(frame, slot.buffer);
            else
                zwlr_screencopy_frame_v1_copy(frame, slot.buffer);
            return;
        }
    }
    watcher.failed = true;
}

void on_flags(void *data, zwlr_screencopy_frame_v1 * /*frame*/, uint32_t flags)
{
    static_cast<Capture *>(data)->inverted = (flags & 1U) != 0;
}

void on_ready(void *data, zwlr_screencopy_frame_v1 *frame, uint32_t seconds_high, uint32_t seconds_low,
              uint32_t nanoseconds)
{
    auto *capture = static_cast<Capture *>(data);
    Watcher &watcher = *capture->watcher;
    if (watcher.last >= 0)
        watcher.slots[static_cast<std::size_t>(watcher.last)].busy = false;
    watcher.last = capture->slot;
    watcher.inverted = capture->inverted;
    zwlr_screencopy_frame_v1_destroy(frame);
    delete capture;
    // The next copy waits at once: the hash takes a while.
    request(watcher, true);
    const uint64_t seconds = (uint64_t{seconds_high} << 32) | seconds_low;
    std::printf("frame %llu %016llx\n", static_cast<unsigned long long>(seconds * 1000000000ULL + nanoseconds),
                static_cast<unsigned long long>(
                    hash_of(watcher, watcher.slots[static_cast<std::size_t>(watcher.last)].pixels)));
    std::fflush(stdout);
}

void on_failed(void *data, zwlr_screencopy_frame_v1 *frame)
{
    auto *capture = static_cast<Capture *>(data);
    Watcher &watcher = *capture->watcher;
    if (capture->slot >= 0)
        watcher.slots[static_cast<std::size_t>(capture->slot)].busy = false;
    zwlr_screencopy_frame_v1_destroy(frame);
    const bool with_damage = capture->with_damage;
    delete capture;
    request(watcher, with_damage);
}

void on_damage(void * /*data*/, zwlr_screencopy_frame_v1 * /*frame*/, uint32_t /*x*/, uint32_t /*y*/,
               uint32_t /*width*/, uint32_t /*height*/)
{
}

constexpr zwlr_screencopy_frame_v1_listener frame_listener{on_buffer, on_flags, on_ready, on_failed, on_damage};

void request(Watcher &watcher, bool with_damage)
{
    zwlr_screencopy_frame_v1 *frame =
        zwlr_screencopy_manager_v1_capture_output(watcher.manager, 0, watcher.output);
    zwlr_screencopy_frame_v1_add_listener(frame, &frame_listener, new Capture{&watcher, -1, with_damage});
}

void on_global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    auto &watcher = *static_cast<Watcher *>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0)
        watcher.shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, wl_output_interface.name) == 0 && watcher.output == nullptr)
        watcher.output = static_cast<wl_output *>(wl_registry_bind(registry, name, &wl_output_interface, 1));
    else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 && version >= 2)
        watcher.manager = static_cast<zwlr_screencopy_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 2));
}
void on_global_remove(void * /*data*/, wl_registry * /*registry*/, uint32_t /*name*/) {}
constexpr wl_registry_listener registry_listener{on_global, on_global_remove};

bool write_ppm(const Watcher &watcher, const char *path)
{
    FILE *out = std::fopen(path, "wb");
    if (out == nullptr)
        return false;
    std::fprintf(out, "P6\n%u %u\n255\n", watcher.width, watcher.height);
    const uint8_t *pixels = watcher.slots[static_cast<std::size_t>(watcher.last)].pixels;
    std::vector<uint8_t> line(std::size_t{watcher.width} * 3);
    for (uint32_t y = 0; y < watcher.height; ++y) {
        const uint32_t row = watcher.inverted ? watcher.height - 1 - y : y;
        const auto *from = reinterpret_cast<const uint32_t *>(pixels + std::size_t{row} * watcher.stride);
        for (uint32_t x = 0; x < watcher.width; ++x) {
            line[std::size_t{x} * 3] = static_cast<uint8_t>(from[x] >> 16);
            line[std::size_t{x} * 3 + 1] = static_cast<uint8_t>(from[x] >> 8);
            line[std::size_t{x} * 3 + 2] = static_cast<uint8_t>(from[x]);
        }
        std::fwrite(line.data(), 1, line.size(), out);
    }
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    wl_display *display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wayland_frames: no compositor\n");
        return 1;
    }
    Watcher watcher;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &watcher);
    wl_display_roundtrip(display);
    if (watcher.shm == nullptr || watcher.output == nullptr || watcher.manager == nullptr) {
        std::fprintf(stderr, "wayland_frames: no output, shared memory or screencopy (version 2)\n");
        return 1;
    }
    // The output as it is, then every frame that changes it.
    request(watcher, false);
    while (watcher.last < 0 && !watcher.failed && wl_display_dispatch(display) >= 0) {
    }
    // (Its ready event asked for one already.)
    request(watcher, true);

    std::array<pollfd, 2> descriptors{{{wl_display_get_fd(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}}};
    while (!watcher.failed) {
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        wl_display_flush(display);
        if (poll(descriptors.data(), descriptors.size(), -1) < 0) {
            wl_display_cancel_read(display);
            continue;
        }
        if ((descriptors[0].revents & POLLIN) != 0) {
            if (wl_display_read_events(display) < 0)
                break;
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0)
            break;
        if ((descriptors[1].revents & (POLLIN | POLLHUP)) != 0) {
            std::array<char, 256> input{};
            if (read(STDIN_FILENO, input.data(), input.size()) <= 0)
                return argc > 1 && !write_ppm(watcher, argv[1]) ? 1 : 0;
        }
    }
    std::fprintf(stderr, "wayland_frames: a copy failed, or the compositor went\n");
    return 1;
}
