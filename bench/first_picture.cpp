// Starts a picture program on the X display named by DISPLAY and measures
// what its user meets: how long after the start its picture is on the
// screen, its peak resident memory, and the CPU it uses while it just shows
// the picture.
//
//   first_picture [--idle SECONDS] [--key] [--screen FILE.ppm] PROGRAM [ARGUMENT...]
//
// The screen is read back from the X server, not taken from the program's
// word: the whole root window, kept here as a copy that follows the
// server's damage reports (DAMAGE, each drawn rectangle read back through
// MIT-SHM), from just before the process starts until nothing on it has
// changed for a while. The picture counts as there from the first change
// after which the whole screen was what it is at the end; a change is
// timed when its damage report came, or when it was read back if more
// damage was reported meanwhile. With --idle, the program is then left
// alone for SECONDS and the CPU time it takes meanwhile is measured. With
// --key, the window under the pointer is then sent a space key and the
// screen watched again until it settles (the show's second picture). With
// --screen, the first settled screen is written to FILE as a PPM, for the
// caller to check against the picture. Then the program's peak resident
// memory (VmHWM, its own process: wait4's figure would count this tool's
// forked copy too) and the shared objects it maps are read from /proc, and
// it gets SIGTERM. Prints one line:
//
//   first_picture_ms=... peak_rss_kb=... objects=... idle_cpu_ms=... changes=...
//
// (idle_cpu_ms is -1 without --idle; changes counts how often the screen
// changed, 1 for a program that goes straight to its picture; with
// FIRST_PICTURE_CHANGES in the environment, each change's time and hash go
// to standard error too.) The
// program's standard output goes to /dev/null, its standard error is this
// one's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Once the screen stayed the same this long, the program is taken to be
// waiting with its picture up.
constexpr auto settled_after = std::chrono::milliseconds(500);
constexpr auto give_up_after = std::chrono::seconds(15);

// A weight for the pixel at `index`, odd so that no pixel's change cancels.
constexpr uint64_t weight(std::size_t index) { return (index * 0x9E3779B97F4A7C15ULL) | 1; }

// The whole screen as this tool last read it, with a hash of it that each
// read keeps up to date over the rectangle it read alone.
class ScreenCopy {
public:
    explicit ScreenCopy(Display *display)
        : display_(display), root_(DefaultRootWindow(display)),
          width_(DisplayWidth(display, DefaultScreen(display))),
          height_(DisplayHeight(display, DefaultScreen(display)))
    {
        int event_base = 0, error_base = 0;
        if (!XShmQueryExtension(display) || !XDamageQueryExtension(display, &event_base, &error_base))
            throw std::runtime_error("the X server has no MIT-SHM or no DAMAGE");
        damage_event_ = event_base + XDamageNotify;
        Visual *visual = DefaultVisual(display, DefaultScreen(display));
        const int depth = DefaultDepth(display, DefaultScreen(display));
        image_ = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment_,
                                 static_cast<unsigned>(width_), static_cast<unsigned>(height_));
        if (image_ == nullptr || image_->bits_per_pixel != 32)
            throw std::runtime_error("the screen is not of 32-bit pixels");
        segment_.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * height_, IPC_CREAT | 0600);
        segment_.shmaddr = image_->data = static_cast<char *>(shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = False;
        XShmAttach(display, &segment_);
        XSync(display, False);
        // Gone once both sides have detached, whatever way this tool ends.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
        damage_ = XDamageCreate(display, root_, XDamageReportRawRectangles);
        (void)read(0, 0, width_, height_);
    }

    ScreenCopy(const ScreenCopy &) = delete;
    ScreenCopy &operator=(const ScreenCopy &) = delete;

    ~ScreenCopy()
    {
        XDamageDestroy(display_, damage_);
        XShmDetach(display_, &segment_);
        XSync(display_, False);
        shmdt(segment_.shmaddr);
        XFree(image_);
    }

    [[nodiscard]] int damage_event() const { return damage_event_; }
    [[nodiscard]] uint64_t hash() const { return hash_; }

    // Reads the rectangle back; true if anything in it changed.
    bool read(int x, int y, int width, int height)
    {
        x = std::clamp(x, 0, width_);
        y = std::clamp(y, 0, height_);
        width = std::min(width, width_ - x);
        height = std::min(height, height_ - y);
        if (width <= 0 || height <= 0)
            return false;
        // The image's rows are the screen's width: the rectangle is read
        // into its first rows.
        XImage part = *image_;
        part.width = width;
        part.height = height;
        part.bytes_per_line = width * 4;
        if (!XShmGetImage(display_, root_, &part, x, y, AllPlanes))
            return false;
        bool changed = false;
        for (int row = 0; row < height; ++row) {
            const auto *from =
                reinterpret_cast<const uint32_t *>(image_->data + static_cast<std::ptrdiff_t>(row) * width * 4);
            const std::size_t start = static_cast<std::size_t>(y + row) * width_ + static_cast<std::size_t>(x);
            uint32_t *to = &pixels_[start];
            if (std::memcmp(from, to, static_cast<std::size_t>(width) * 4) == 0)
                continue;
            // The pad byte of a 24-bit pixel is no part of what shows.
            for (int column = 0; column < width; ++column) {
                const uint32_t now = from[column] & 0xFFFFFFu;
                if (now != to[column]) {
                    const uint64_t w = weight(start + static_cast<std::size_t>(column));
                    hash_ += (uint64_t{now} - uint64_t{to[column]}) * w;
                    to[column] = now;
                    changed = true;
                }
            }
        }
        return changed;
    }

    [[nodiscard]] bool one_colour() const
    {
        return std::all_of(pixels_.begin(), pixels_.end(), [&](uint32_t p) { return p == pixels_.front(); });
    }

    bool write_ppm(const char *path) const
    {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << width_ << ' ' << height_ << "\n255\n";
        std::vector<char> row(static_cast<std::size_t>(width_) * 3);
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const uint32_t p = pixels_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)];
                row[static_cast<std::size_t>(x) * 3] = static_cast<char>(p >> 16);
                row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<char>(p >> 8);
                row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<char>(p);
            }
            out.write(row.data(), static_cast<std::streamsize>(row.size()));
        }
        return static_cast<bool>(out);
    }

    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }

private:
    Display *display_;
    Window root_;
    int width_;
    int height_;
    int damage_event_ = 0;
    XShmSegmentInfo segment_{};
    XImage *image_ = nullptr;
    Damage damage_ = 0;
    std::vector<uint32_t> pixels_;
    uint64_t hash_ = 0;
};

pid_t start(char **command)
{
    const pid_t child = fork();
    if (child == 0) {
        // Ends with this process, whatever way it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, STDIN_FILENO);
        dup2(nothing, STDOUT_FILENO);
        execvp(command[0], command);
        std::perror(command[0]);
        _exit(127);
    }
    return child;
}

// The CPU time that process `pid` used so far, all its threads together.
std::optional<std::chrono::nanoseconds> cpu_time(pid_t pid)
{
    clockid_t clock{};
    timespec used{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return std::nullopt;
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

template <typename Duration>
double milliseconds(Duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Watch {
    // Each change of the screen, with the time since the start at which its
    // damage report came, and the screen's hash after it.
    std::vector<std::pair<Clock::duration, uint64_t>> changes;
    bool ended = false; // the program ended before the screen settled
};

Watch watch_screen(Display *display, ScreenCopy &screen, Clock::time_point started, pid_t child)
{
    Watch watch;
    Clock::time_point last_change = started;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    for (;;) {
        if (XPending(display) == 0)
            (void)poll(&connection, 1, 5);
        // Every report that has come, as one rectangle around them all.
        int left = screen.width(), top = screen.height(), right = 0, bottom = 0;
        bool damaged = false;
        Clock::time_point reported{};
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != screen.damage_event())
                continue;
            const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
            left = std::min(left, static_cast<int>(damage.area.x));
            top = std::min(top, static_cast<int>(damage.area.y));
            right = std::max(right, damage.area.x + damage.area.width);
            bottom = std::max(bottom, damage.area.y + damage.area.height);
            damaged = true;
            reported = Clock::now();
        }
        if (damaged && screen.read(left, top, right - left, bottom - top)) {
            // Damage reported while the read was waiting (behind a grab of
            // the server, say) may be in what it read: the change is then
            // timed at the read's end, not at a report that came earlier.
            if (XEventsQueued(display, QueuedAfterReading) > 0)
                reported = Clock::now();
            watch.changes.emplace_back(reported - started, screen.hash());
            last_change = reported;
        }
        const Clock::time_point now = Clock::now();
        if (!watch.changes.empty() && now - last_change >= settled_after) {
            // A last look at the whole screen, in case a report was missed.
            if (screen.read(0, 0, screen.width(), screen.height())) {
                watch.changes.emplace_back(now - started, screen.hash());
                last_change = now;
                continue;
            }
            return watch;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            watch.ended = true;
            return watch;
        }
        if (now - started >= give_up_after)
            return watch;
    }
}

// The program's peak resident set, in kB, as the kernel keeps it.
long peak_resident_kb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// How many shared objects the program maps.
std::size_t shared_objects(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> objects;
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            objects.insert(line.substr(slash + 1));
    }
    return objects.size();
}

// A space key to the window under the pointer, as the server would send it.
void send_space(Display *display)
{
    Window root = 0;
    Window child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &x, &y, &mask);
    if (child == 0)
        return;
    XKeyEvent key{};
    key.type = KeyPress;
    key.display = display;
    key.window = child;
    key.root = root;
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(display, XK_space);
    XSendEvent(display, child, True, KeyPressMask, reinterpret_cast<XEvent *>(&key));
    key.type = KeyRelease;
    XSendEvent(display, child, True, KeyReleaseMask, reinterpret_cast<XEvent *>(&key));
    XFlush(display);
}

int fail(pid_t child, const char *why)
{
    std::fprintf(stderr, "first_picture: %s\n", why);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return 1;
}

int print_usage()
{
    std::fprintf(stderr,
                 "usage: first_picture [--idle SECONDS] [--key] [--screen FILE.ppm] PROGRAM [ARGUMENT...]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    int first = 1;
    double idle_seconds = 0;
    if (first + 1 < argc && std::strcmp(argv[first], "--idle") == 0) {
        idle_seconds = std::strtod(argv[first + 1], nullptr);
        first += 2;
    }
    bool second_picture = false;
    if (first < argc && std::strcmp(argv[first], "--key") == 0) {
        second_picture = true;
        ++first;
    }
    const char *screen_file = nullptr;
    if (first + 1 < argc && std::strcmp(argv[first], "--screen") == 0) {
        screen_file = argv[first + 1];
        first += 2;
    }
    if (first >= argc)
        return print_usage();

    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "first_picture: cannot open the display\n");
        return 2;
    }
    ScreenCopy screen(display);

    const Clock::time_point started = Clock::now();
    const pid_t child = start(argv + first);
    const Watch watch = watch_screen(display, screen, started, child);
    if (watch.ended)
        return fail(child, "the program ended before its picture settled");
    if (watch.changes.empty())
        return fail(child, "the screen never changed");
    if (screen.one_colour())
        return fail(child, "the screen settled on one colour, not a picture");
    if (screen_file != nullptr && !screen.write_ppm(screen_file))
        return fail(child, "cannot write the screen");
    const uint64_t final_screen = watch.changes.back().second;

    double idle_cpu_ms = -1;
    if (idle_seconds > 0) {
        const auto before = cpu_time(child);
        std::this_thread::sleep_for(std::chrono::duration<double>(idle_seconds));
        const auto after = cpu_time(child);
        if (!before || !after)
            return fail(child, "cannot read the program's CPU time");
        idle_cpu_ms = milliseconds(*after - *before);
    }

    if (second_picture) {
        send_space(display);
        const Watch second = watch_screen(display, screen, Clock::now(), child);
        if (second.ended)
            return fail(child, "the program ended before its second picture settled");
    }
    const long peak_kb = peak_resident_kb(child);
    const std::size_t objects = shared_objects(child);

    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);

    Clock::duration first_picture{};
    for (const auto &[when, hash] : watch.changes) {
        if (hash == final_screen) {
            first_picture = when;
            break;
        }
    }
    if (std::getenv("FIRST_PICTURE_CHANGES") != nullptr)
        for (const auto &[when, hash] : watch.changes)
            std::fprintf(stderr, "change %.2f %016llx\n", milliseconds(when),
                         static_cast<unsigned long long>(hash));
    std::printf("first_picture_ms=%.2f peak_rss_kb=%ld objects=%zu idle_cpu_ms=%.3f changes=%zu\n",
                milliseconds(first_picture), peak_kb, objects, idle_cpu_ms, watch.changes.size());
    return 0;
}
