// Starts a picture program on the X display named by DISPLAY and measures
// what its user meets: how long after the start its picture is on the
// screen, its peak resident memory, and the CPU it uses while it just shows
// the picture.
//
//   first_picture [--idle SECONDS] [--key] PROGRAM [ARGUMENT...]
//
// The screen is read back from the X server, not taken from the program's
// word: one row across the middle of the root window, polled in a tight
// loop from just before the process starts until the row has not changed
// for a while (one request a poll, so that the polling slows the X server as
// little as it can). The picture counts as there from the first poll that
// saw the row as it is at the end. With --idle, the program is then left
// alone for SECONDS and the CPU time it takes meanwhile is measured. With
// --key, the window under the pointer is then sent a space key and the row
// watched again until it settles (the show's second picture). Then the
// program's peak resident memory (VmHWM, its own process: wait4's figure
// would count this tool's forked copy too) and the shared objects it maps
// are read from /proc, and it gets SIGTERM. Prints one line:
//
//   first_picture_ms=... peak_rss_kb=... objects=... idle_cpu_ms=... changes=...
//
// (idle_cpu_ms is -1 without --idle; changes counts how often the row
// changed, 1 for a program that goes straight to its picture.) The
// program's standard output goes to /dev/null, its standard error is this
// one's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bench/screen_watch.h"

namespace {

using bench::Clock;
using bench::milliseconds;
using Row = std::vector<unsigned long>;

// Once the row stayed the same this long, the program is taken to be
// waiting with its picture up.
constexpr bench::Patience patience{std::chrono::milliseconds(500), std::chrono::seconds(15)};

int fail(pid_t child, const char *why) { return bench::fail(child, "first_picture", why); }

// The row across the middle of the screen: inside the picture both for a
// 4:3 picture filling the screen and for a 16:10 one fitted to it.
class ScreenRow {
public:
    explicit ScreenRow(Display *display)
        : display_(display), root_(DefaultRootWindow(display)),
          width_(static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display)))),
          y_(DisplayHeight(display, DefaultScreen(display)) / 2)
    {
    }

    [[nodiscard]] Row read() const
    {
        Row pixels;
        XImage *image = XGetImage(display_, root_, 0, y_, width_, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return pixels;
        pixels.reserve(width_);
        for (unsigned x = 0; x < width_; ++x)
            pixels.push_back(XGetPixel(image, static_cast<int>(x), 0));
        XDestroyImage(image);
        return pixels;
    }

private:
    Display *display_;
    Window root_;
    unsigned width_;
    int y_;
};

// The CPU time that process `pid` used so far, all its threads together.
std::optional<std::chrono::nanoseconds> cpu_time(pid_t pid)
{
    clockid_t clock{};
    timespec used{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return std::nullopt;
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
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

int print_usage()
{
    std::fprintf(stderr, "usage: first_picture [--idle SECONDS] [--key] PROGRAM [ARGUMENT...]\n");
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
    if (first >= argc)
        return print_usage();

    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "first_picture: cannot open the display\n");
        return 2;
    }
    const ScreenRow row(display);
    // The X server answers the first request of a connection more slowly.
    (void)row.read();

    const Clock::time_point started = Clock::now();
    const pid_t child = bench::start(argv + first, true);
    const auto read = [&row] { return row.read(); };
    const auto watch = bench::watch_screen(read, started, child, patience);
    if (watch.ended)
        return fail(child, "the program ended before its picture settled");
    if (watch.changes.empty())
        return fail(child, "the screen never changed");
    const Row &final_row = watch.changes.back().second;
    if (std::set<unsigned long>(final_row.begin(), final_row.end()).size() < 2)
        return fail(child, "the screen settled on one colour, not a picture");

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
        const auto second = bench::watch_screen(read, Clock::now(), child, patience);
        if (second.ended)
            return fail(child, "the program ended before its second picture settled");
    }
    const long peak_kb = bench::status_kb(child, "VmHWM");
    const std::size_t objects = shared_objects(child);

    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    XCloseDisplay(display);

    const Clock::duration first_picture = watch.first_final();
    std::printf("first_picture_ms=%.2f peak_rss_kb=%ld objects=%zu idle_cpu_ms=%.3f changes=%zu\n",
                milliseconds(first_picture), peak_kb, objects, idle_cpu_ms, watch.changes.size());
    return 0;
}
