// Standard output and standard error on Linux, from the first graphics
// mode on: streams of their own whose writes wait in the signal-aware wait.
#include "platform/posix/careful_output.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/types.h>
#include <unistd.h>

#include "platform/pc/video_mode.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/job_control.h"
#include "platform/posix/prompt_line.h"
#include "platform/posix/signal_wait.h"

namespace posix {

namespace {

volatile sig_atomic_t stopped_for_output = 0;

void on_output_stop(int /*number*/) { stopped_for_output = 1; }

// What the stream of `fd` writes: as much of `bytes` as could be written,
// or -1 where nothing could (an error, or the end asked for).
ssize_t write_text(void *cookie, const char *bytes, std::size_t size)
{
    const int fd = *static_cast<const int *>(cookie);
    // SIGTTOU from a write in the background cuts the write short instead
    // of stopping the show where no ending signal could reach it.
    const SignalWait wait({{SIGTTOU, on_output_stop}});
    std::size_t written = 0;
    while (written < size) {
        // Once the end is asked for, only what goes at once still goes
        // (the text screen cleared after a show ended at a wait).
        std::array<pollfd, 1> output{{{fd, POLLOUT, 0}}};
        const timespec now{0, 0};
        const int ready = wait.poll(output, end_requested() ? &now : nullptr);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            break;
        // Where even ppoll fails (no file may be open any more, say), the
        // write is tried all the same.
        // At most what a pipe takes whole once ppoll says it has room.
        const std::size_t chunk = std::min<std::size_t>(size - written, PIPE_BUF);
        stopped_for_output = 0;
        const ssize_t count = wait.let_through([&] { return ::write(fd, bytes + written, chunk); });
        if (count > 0) {
            if (isatty(fd) == 1)
                note_terminal_text(bytes + written, static_cast<std::size_t>(count));
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            if (stopped_for_output != 0 && !stop_job(SIGTTOU))
                break;
            continue;
        }
        break;
    }
    // Asked to end in text mode while the text waited: here and now,
    // quietly, as at a wait.
    if (written < size && end_requested() && pc::graphics_screen() == nullptr)
        std::_Exit(0);
    return written > 0 ? static_cast<ssize_t>(written) : -1;
}

FILE *guarded_stream(const int &fd, int buffering)
{
    cookie_io_functions_t functions{};
    functions.write = write_text;
    FILE *stream = fopencookie(const_cast<int *>(&fd), "w", functions);
    if (stream != nullptr)
        std::setvbuf(stream, nullptr, buffering, BUFSIZ);
    return stream;
}

} // namespace

void guard_standard_output()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    end_open_line_at_exit();
    static const int output = STDOUT_FILENO;
    static const int errors = STDERR_FILENO;
    std::fflush(stdout);
    if (FILE *stream = guarded_stream(output, isatty(STDOUT_FILENO) != 0 ? _IOLBF : _IOFBF))
        stdout = stream;
    std::fflush(stderr);
    if (FILE *stream = guarded_stream(errors, _IONBF))
        stderr = stream;
}

} // namespace posix
