// Starts a picture program on the X display named by DISPLAY and measures
// what its user meets: how long after the start the picture is on the
// screen, its peak resident memory, and the CPU it uses while it just shows
// the picture.
//
//   first_picture [--idle SECONDS] PROGRAM [ARGUMENT...]
//
// The screen is read back from the X server, not taken from the program's
// word: one row across the middle of the root window, polled in a tight
// loop from just before the process starts until it has not changed for a
// while (one request a poll, so that the polling itself slows the X server
// as little as it can). The
// picture counts as there from the first poll that saw the rows as they are
// at the end. Then, with --idle, the program is left alone for SECONDS and
// its CPU time over them is taken; then it gets SIGTERM. Prints one line:
//   first_picture_ms=... peak_rss_kb=... idle_cpu_ms=... changes=...
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Once the rows stayed the same this long, the program is taken to be
// waiting with its picture up.
constexpr auto settled_after = std::chrono::milliseconds(700);
constexpr auto give_up_after = std::chrono::seconds(15);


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

    // The row's pixels as they are now.
    [[nodiscard]] std::vector<unsigned long> read() const
    {
        std::vector<unsigned long> pixels;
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

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int print_usage()
{
    std::fprintf(stderr, "usage: first_picture [--idle SECONDS] PROGRAM [ARGUMENT...]\n");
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
    if (first >= argc)
        return print_usage();

    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "first_picture: cannot open the display\n");
        return 2;
    }
    const ScreenRow row(display);
    const std::vector<unsigned long> before = row.read();

    // Each change of the rows, with the time of the poll that saw it.
    std::vector<std::pair<Clock::duration, std::vector<unsigned long>>> changes;
    const Clock::time_point started = Clock::now();
    const pid_t child = start(argv + first);
    std::vector<unsigned long> last = before;
    Clock::time_point last_change = started;
    int status = 0;
    bool ended = false;
    for (;;) {
        std::vector<unsigned long> now = row.read();
        const Clock::time_point seen = Clock::now();
        if (now != last) {
            changes.emplace_back(seen - started, now);
            last = std::move(now);
            last_change = seen;
        }
        if (!changes.empty() && seen - last_change >= settled_after)
            break;
        if (seen - started >= give_up_after || waitpid(child, &status, WNOHANG) == child) {
            ended = seen - started < give_up_after;
            break;
        }
    }
    if (ended || changes.empty()) {
        std::fprintf(stderr, "first_picture: %s\n",
                     ended ? "the program ended before its picture settled" : "the screen never changed");
        if (!ended)
            kill(child, SIGKILL);
        return 1;
    }
    const std::set<unsigned long> colours(last.begin(), last.end());
    if (colours.size() < 2) {
        std::fprintf(stderr, "first_picture: the screen settled on one colour, not a picture\n");
        kill(child, SIGKILL);
        return 1;
    }

    double idle_cpu_ms = -1;
    if (idle_seconds > 0) {
        const auto cpu_before = cpu_time(child);
        std::this_thread::sleep_for(std::chrono::duration<double>(idle_seconds));
        const auto cpu_after = cpu_time(child);
        if (cpu_before && cpu_after)
            idle_cpu_ms = std::chrono::duration<double, std::milli>(*cpu_after - *cpu_before).count();
    }

    kill(child, SIGTERM);
    rusage usage{};
    wait4(child, &status, 0, &usage);
    XCloseDisplay(display);

    Clock::duration first_picture{};
    for (const auto &[when, pixels] : changes) {
        if (pixels == last) {
            first_picture = when;
            break;
        }
    }
    std::printf("first_picture_ms=%.2f peak_rss_kb=%ld idle_cpu_ms=%.3f changes=%zu\n",
                milliseconds(first_picture), usage.ru_maxrss, idle_cpu_ms, changes.size());
    return 0;
}
