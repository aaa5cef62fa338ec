// What the start-up timers share: the program started as their child, a
// row of the screen watched from just before its start until it settles,
// and the program's own peak memory.
#ifndef BENCH_SCREEN_WATCH_H
#define BENCH_SCREEN_WATCH_H

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

template <typename Duration>
double milliseconds(Duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// `command` as a child that ends with this process, whatever way it ends;
// with `quiet`, its standard input and output are /dev/null, otherwise
// this process's own.
inline pid_t start(char **command, bool quiet)
{
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (quiet) {
            const int nothing = open("/dev/null", O_RDWR);
            dup2(nothing, STDIN_FILENO);
            dup2(nothing, STDOUT_FILENO);
        }
        execvp(command[0], command);
        std::perror(command[0]);
        _exit(127);
    }
    return child;
}

// How long the row must stay the same for the program to be taken to be
// waiting with its picture up, and how long it may take to get there.
struct Patience {
    Clock::duration settled_after;
    Clock::duration give_up_after;
};

template <typename Row>
struct Watch {
    // Each change of the row, with the time since the start of the poll
    // that saw it.
    std::vector<std::pair<Clock::duration, Row>> changes;
    bool ended = false; // the program ended before the row settled

    // When the row first was as it is at the end: the picture's arrival.
    [[nodiscard]] Clock::duration first_final() const
    {
        for (const auto &[when, pixels] : changes)
            if (pixels == changes.back().second)
                return when;
        return {};
    }
};

// The row, as `read()` gives it, polled (with `pause` between polls) from
// `started` until it settles, the program `child` ends, or patience runs
// out.
template <typename Read>
auto watch_screen(const Read &read, Clock::time_point started, pid_t child, Patience patience,
                  Clock::duration pause = {})
{
    Watch<decltype(read())> watch;
    auto last = read();
    Clock::time_point last_change = started;
    for (;;) {
        auto now = read();
        const Clock::time_point seen = Clock::now();
        if (now != last) {
            watch.changes.emplace_back(seen - started, now);
            last = std::move(now);
            last_change = seen;
        }
        if (!watch.changes.empty() && seen - last_change >= patience.settled_after)
            return watch;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            watch.ended = true;
            return watch;
        }
        if (seen - started >= patience.give_up_after)
            return watch;
        if (pause != Clock::duration{})
            usleep(static_cast<useconds_t>(std::chrono::duration_cast<std::chrono::microseconds>(pause).count()));
    }
}

// A figure of the program's /proc/PID/status (VmHWM: its peak resident
// set, its own, where wait4's would count the forked copy of this process
// too), in kB; -1 where it has none.
inline long status_kb(pid_t pid, const std::string &name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    return -1;
}

inline int fail(pid_t child, const char *tool, const char *why)
{
    std::fprintf(stderr, "%s: %s\n", tool, why);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return 1;
}

} // namespace bench

#endif
