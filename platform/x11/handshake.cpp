#include "platform/x11/handshake.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <mutex>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#include "platform/pc/show_end.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/signal_wait.h"
#include "platform/x11/connection.h"

namespace x11 {

namespace {

// Standard error (file descriptor 2) sent to a file in memory for as long
// as this lives, then given back; what was written meanwhile, on one line.
class CaughtErrors {
public:
    CaughtErrors() : saved_(dup(STDERR_FILENO)), caught_(memfd_create("xcb-errors", MFD_CLOEXEC))
    {
        if (caught_ >= 0)
            dup2(caught_, STDERR_FILENO);
    }
    CaughtErrors(const CaughtErrors &) = delete;
    CaughtErrors &operator=(const CaughtErrors &) = delete;
    ~CaughtErrors() { release(); }

    std::string release()
    {
        if (caught_ < 0)
            return {};
        // Standard error as it was: closed, if it was.
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        } else {
            close(STDERR_FILENO);
        }
        std::string text;
        std::array<char, 256> chunk{};
        ssize_t count = 0;
        while (text.size() < 4096 &&
               (count = pread(caught_, chunk.data(), chunk.size(), static_cast<off_t>(text.size()))) > 0)
            text.append(chunk.data(), static_cast<std::size_t>(count));
        close(caught_);
        caught_ = -1;
        return one_line(text);
    }

private:
    // Each run of white space (line ends among them) as one space, none at
    // either end.
    static std::string one_line(const std::string &text)
    {
        std::string line;
        bool space = false;
        for (const char c : text) {
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                space = !line.empty();
                continue;
            }
            if (space)
                line += ' ';
            space = false;
            line += c;
        }
        return line;
    }

    int saved_;
    int caught_;
};

// What the connecting thread and the show share: whichever of them is
// left last lets it go.
struct Attempt {
    Attempt() : done(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    Attempt(const Attempt &) = delete;
    Attempt &operator=(const Attempt &) = delete;
    ~Attempt()
    {
        if (done >= 0)
            close(done);
    }

    std::mutex lock;
    bool abandoned = false;
    xcb_connection_t *connection = nullptr;
    int screen = 0;
    int done; // readable once xcb_connect has returned
};

void connect(const std::shared_ptr<Attempt> &attempt)
{
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    const std::lock_guard guard(attempt->lock);
    if (attempt->abandoned) {
        // The show went on without it: nobody else will.
        xcb_disconnect(connection);
        return;
    }
    attempt->connection = connection;
    attempt->screen = screen;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(attempt->done, &one, sizeof one);
}

} // namespace

Handshake shake_hands(std::chrono::milliseconds patience)
{
    auto attempt = std::make_shared<Attempt>();
    if (attempt->done < 0)
        return {Handshake::Outcome::failed, nullptr, 0, {}};
    CaughtErrors errors;
    // The thread starts with the ending signals held, as they are here:
    // they come to the wait below.
    std::thread connecting(connect, attempt);
    const posix::SignalWait signals{};
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::array<pollfd, 1> descriptor{{{attempt->done, POLLIN, 0}}};
    for (;;) {
        const timespec timeout = time_until(deadline);
        const int ready = signals.poll(descriptor, &timeout);
        if (ready > 0)
            break;
        const bool ending = posix::end_requested();
        if (ending || ready == 0 || (ready < 0 && errno != EINTR)) {
            {
                const std::lock_guard guard(attempt->lock);
                attempt->abandoned = true;
            }
            connecting.detach();
            errors.release();
            if (ending)
                pc::end_show();
            return {Handshake::Outcome::silent, nullptr, 0, {}};
        }
    }
    connecting.join();
    std::string refusal = errors.release();
    if (xcb_connection_has_error(attempt->connection) != 0) {
        xcb_disconnect(attempt->connection);
        return {Handshake::Outcome::failed, nullptr, 0, std::move(refusal)};
    }
    return {Handshake::Outcome::connected, attempt->connection, attempt->screen, {}};
}

} // namespace x11
