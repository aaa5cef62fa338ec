// The graphics card through the kernel's mode setting (KMS, libdrm): one
// connected output at its preferred mode, scanning out a buffer of the
// show's own (a dumb buffer, XRGB8888). The show drives the card only as
// its DRM master, which it gives up and takes again as its console is
// switched away and back; it never takes the card from a program that
// holds it.
#ifndef PLATFORM_DRM_CARD_H
#define PLATFORM_DRM_CARD_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace drm {

class Card {
public:
    // The first card of /dev/dri that has a connected output and that the
    // show may drive, with its buffer made and mapped (not shown yet);
    // nothing with the reason in `error` otherwise.
    static std::unique_ptr<Card> open(std::string &error);
    Card(const Card &) = delete;
    Card &operator=(const Card &) = delete;
    // The output as it was found, the master given up.
    ~Card();

    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }

    // Puts `pixels` (height() rows of width() pixels, 0xFFRRGGBB) into the
    // buffer on the screen.
    void put(std::span<const uint32_t> pixels);

    // The output showing the buffer, as master: false where the card cannot
    // be had (another program became its master meanwhile).
    bool show() const;
    // The output as it was found, and the master given up, for the console
    // to be another's for a while.
    static void give_back();

private:
    Card() = default;
    // The card of `path`, if the show may drive it; false with the reason
    // otherwise.
    bool take(const std::string &path, std::string &reason);

    int fd_ = -1;
    int width_ = 0;
    int height_ = 0;
    uint32_t pitch_ = 0;
    uint32_t handle_ = 0;
    uint32_t buffer_ = 0;
    uint32_t crtc_ = 0;
    uint32_t connector_ = 0;
    std::size_t size_ = 0;
    uint8_t *map_ = nullptr;
};

// The output as it was found, and the master given up, from a handler of
// a signal that ends the process: only async-signal-safe calls.
void put_card_back();

} // namespace drm

#endif
