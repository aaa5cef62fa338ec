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
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <xf86drm.h>
#include <xf86drmMode.h>

namespace {

using Clock = std::chrono::steady_clock;
using Row = std::vector<uint8_t>;

// Once the row stayed the same this long, the program is taken to be
// waiting with its picture up: the emulated machine is slow, and a program
// may take the card well before its picture is in it.
constexpr auto settled_after = std::chrono::seconds(2);
constexpr auto give_up_after = std::chrono::seconds(120);
// Between polls: the card's registers are read through the emulator too.
constexpr useconds_t poll_pause_us = 1000;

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

// `command`, with this process's standard input and output (the console),
// as a child that ends with it, whatever way it ends.
pid_t start(char **command)
{
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        execvp(command[0], command);
        std::perror(command[0]);
        _exit(127);
    }
    return child;
}

struct Watch {
    // Each change of the row, with the time since the start of the poll
    // that saw it.
    std::vector<std::pair<Clock::duration, Row>> changes;
    bool ended = false; // the program ended before the row settled
};

Watch watch_screen(ScanOut &screen, Clock::time_point started, pid_t child)
{
    Watch watch;
    Row last = screen.read();
    Clock::time_point last_change = started;
    for (;;) {
        Row now = screen.read();
        const Clock::time_point seen = Clock::now();
        if (now != last) {
            watch.changes.emplace_back(seen - started, now);
            last = std::move(now);
            last_change = seen;
        }
        if (!watch.changes.empty() && seen - last_change >= settled_after)
            return watch;
        if (waitpid(child, nullptr, WNOHANG) == child) {
            watch.ended = true;
            return watch;
        }
        if (seen - started >= give_up_after)
            return watch;
        usleep(poll_pause_us);
    }
}

// The program's peak resident set (VmHWM: its own, where wait4's figure
// would count this process's forked copy too), in kB.
long peak_resident_kb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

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

int fail(pid_t child, const char *why)
{
    std::fprintf(stderr, "console_first_picture: %s\n", why);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return 1;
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
    const pid_t child = start(argv + 2);
    const Watch watch = watch_screen(screen, started, child);
    if (watch.ended)
        return fail(child, "the program ended before its picture settled");
    if (watch.changes.empty())
        return fail(child, "the screen never changed");
    const Row &final_row = watch.changes.back().second;
    if (std::set<uint8_t>(final_row.begin(), final_row.end()).size() < 3)
        return fail(child, "the screen settled on one colour, not a picture");
    const long peak_kb = peak_resident_kb(child);
    const long device_kb = device_resident_kb(child);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);

    FILE *result = std::fopen(argv[1], "w");
    if (result == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    Clock::duration first_picture{};
    for (const auto &[when, pixels] : watch.changes) {
        if (pixels == final_row) {
            first_picture = when;
            break;
        }
    }
    std::fprintf(result, "first_picture_ms=%.2f peak_rss_kb=%ld device_rss_kb=%ld changes=%zu\n",
                 std::chrono::duration<double, std::milli>(first_picture).count(), peak_kb, device_kb,
                 watch.changes.size());
    std::fclose(result);
    close(card);
    return 0;
}
