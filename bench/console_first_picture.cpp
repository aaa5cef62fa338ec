// Starts a picture program on the Linux console and measures what its user
// meets: how long after the start its picture is on the screen, and its
// peak resident memory. Runs as root on the console that the program is to
// take, as its controlling terminal and foreground job (openvt -s -w).
//
//   console_first_picture RESULT PROGRAM [ARGUMENT...]
//
// The screen is read back from the card: the buffer that the CRTC scans
// out, found anew at each poll (a program that takes the card shows a
// buffer of its own, one that draws on /dev/fb0 draws into the console's),
// one row across its middle, polled from just before the start until the
// row has not changed for a while. The picture counts as there from the
// first poll that saw the row as it is at the end. Then the program's peak
// resident memory (VmHWM) and what its mappings of the card and of
// /dev/fb0 hold of its resident memory now are read from /proc, and it gets
// SIGTERM. Writes one line to RESULT:
//
//   first_picture_ms=... peak_rss_kb=... device_rss_kb=... changes=...
//
// The program's standard input and output are this one's: the console.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include <xf86drm.h>
#include <xf86drmMode.h>

#include "bench/screen_watch.h"

namespace {

using bench::Clock;
using Row = std::vector<uint8_t>;

// The emulated machine is slow, and a program may take the card well
// before its picture is in it.
constexpr bench::Patience patience{std::chrono::seconds(2), std::chrono::seconds(120)};
// Between polls: the card's registers are read through the emulator too.
constexpr auto poll_pause = std::chrono::milliseconds(1);

int fail(pid_t child, const char *why) { return bench::fail(child, "console_first_picture", why); }

// What the CRTC of the card's connected output scans out.
class ScanOut {
public:
    explicit ScanOut(int fd) : fd_(fd)
    {
        drmModeRes *resources = drmModeGetResources(fd_);
        if (resources == nullptr)
            return;
        for (int i = 0; i < resources->count_crtcs && crtc_ == 0; ++i) {
            drmModeCrtc *crtc = drmModeGetCrtc(fd_, resources->crtcs[i]);
            if (crtc != nullptr && crtc->buffer_id != 0)
                crtc_ = crtc->crtc_id;
            drmModeFreeCrtc(crtc);
        }
        drmModeFreeResources(resources);
    }
    ScanOut(const ScanOut &) = delete;
    ScanOut &operator=(const ScanOut &) = delete;
    ~ScanOut() { unmap(); }

    [[nodiscard]] bool found() const { return crtc_ != 0; }

    // The middle row of the buffer on the screen now, its bytes as they
    // are; nothing where there is none.
    Row read()
    {
        drmModeCrtc *crtc = drmModeGetCrtc(fd_, crtc_);
        const uint32_t buffer = crtc != nullptr ? crtc->buffer_id : 0;
        drmModeFreeCrtc(crtc);
        if (buffer != buffer_)
            map(buffer);
        if (map_ == nullptr)
            return {};
        const uint8_t *row = map_ + static_cast<std::size_t>(height_ / 2) * pitch_;
        return {row, row + row_bytes_};
    }

private:
    void map(uint32_t buffer)
    {
        unmap();
        buffer_ = buffer;
        drmModeFB *info = buffer != 0 ? drmModeGetFB(fd_, buffer) : nullptr;
        if (info == nullptr)
            return;
        handle_ = info->handle;
        height_ = info->height;
        pitch_ = info->pitch;
        row_bytes_ = static_cast<std::size_t>(info->width) * info->bpp / 8;
        drmModeFreeFB(info);
        uint64_t offset = 0;
        size_ = static_cast<std::size_t>(pitch_) * height_;
        if (handle_ == 0 || drmModeMapDumbBuffer(fd_, handle_, &offset) != 0)
            return;
        void *map = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(offset));
        map_ = map == MAP_FAILED ? nullptr : static_cast<const uint8_t *>(map);
    }

    void unmap()
    {
        if (map_ != nullptr)
            munmap(const_cast<uint8_t *>(map_), size_);
        map_ = nullptr;
        if (handle_ != 0) {
            drm_gem_close close{handle_, 0};
            drmIoctl(fd_, DRM_IOCTL_GEM_CLOSE, &close);
        }
        handle_ = 0;
    }

    int fd_;
    uint32_t crtc_ = 0;
    uint32_t buffer_ = 0;
    uint32_t handle_ = 0;
    uint32_t height_ = 0;
    uint32_t pitch_ = 0;
    std::size_t row_bytes_ = 0;
    std::size_t size_ = 0;
    const uint8_t *map_ = nullptr;
};

// What the program's mappings of the card and the framebuffer device hold
// of its resident memory, in kB.
long device_resident_kb(pid_t pid)
{
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string line;
    bool device = false;
    long total = 0;
    while (std::getline(smaps, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        // A mapping's own line, then its figures, each named with a colon.
        if (!first.empty() && first.back() != ':')
            device = line.find(" /dev/fb") != std::string::npos || line.find(" /dev/dri/") != std::string::npos;
        else if (device && first == "Rss:")
            total += std::strtol(line.c_str() + first.size(), nullptr, 10);
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: console_first_picture RESULT PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    // Not the card's master: the program to be measured is to be.
    const int card = open("/dev/dri/card0", O_RDWR | O_CLOEXEC);
    if (card < 0) {
        std::perror("/dev/dri/card0");
        return 2;
    }
    if (drmIsMaster(card) != 0)
        drmDropMaster(card);
    ScanOut screen(card);
    if (!screen.found()) {
        std::fprintf(stderr, "console_first_picture: no output on the screen\n");
        return 2;
    }

    const Clock::time_point started = Clock::now();
    const pid_t child = bench::start(argv + 2, false);
    const auto watch =
        bench::watch_screen([&screen] { return screen.read(); }, started, child, patience, poll_pause);
    if (watch.ended)
        return fail(child, "the program ended before its picture settled");
    if (watch.changes.empty())
        return fail(child, "the screen never changed");
    const Row &final_row = watch.changes.back().second;
    if (std::set<uint8_t>(final_row.begin(), final_row.end()).size() < 3)
        return fail(child, "the screen settled on one colour, not a picture");
    const long peak_kb = bench::status_kb(child, "VmHWM");
    const long device_kb = device_resident_kb(child);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);

    FILE *result = std::fopen(argv[1], "w");
    if (result == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    std::fprintf(result, "first_picture_ms=%.2f peak_rss_kb=%ld device_rss_kb=%ld changes=%zu\n",
                 bench::milliseconds(watch.first_final()), peak_kb, device_kb, watch.changes.size());
    std::fclose(result);
    close(card);
    return 0;
}
