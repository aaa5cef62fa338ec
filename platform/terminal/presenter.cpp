#include "platform/terminal/presenter.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/pc/environment.h"

extern char **environ;

namespace pc::terminal {

namespace {

volatile sig_atomic_t end_requested = 0;
volatile sig_atomic_t size_changed = 0;

void on_end_signal(int) { end_requested = 1; }
void on_size_signal(int) { size_changed = 1; }

} // namespace

bool can_show_pictures()
{
    if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1 || !environment_set("TERM"))
        return false;
    const char *term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") != 0;
}

std::unique_ptr<Presenter> Presenter::open()
{
    std::unique_ptr<Session> session = Session::open(STDIN_FILENO, STDOUT_FILENO);
    if (!session)
        return nullptr;
    return std::unique_ptr<Presenter>(new Presenter(std::move(session)));
}

Presenter::Presenter(std::unique_ptr<Session> session)
    : signals_({{SIGTERM, on_end_signal},
                {SIGINT, on_end_signal},
                {SIGHUP, on_end_signal},
                {SIGWINCH, on_size_signal}}),
      session_(std::move(session)), drawing_(environ)
{
    end_requested = 0;
    size_changed = 0;
}

Presenter::~Presenter()
{
    session_.reset(); // the terminal as it was, before any signal can strike
}

TerminalSize Presenter::size() const
{
    TerminalSize size;
    winsize window{};
    if (ioctl(session_->output(), TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
        size.columns = window.ws_col;
        size.rows = window.ws_row;
        size.pixel_width = window.ws_xpixel;
        size.pixel_height = window.ws_ypixel;
    }
    return size;
}

void Presenter::present(bool resized)
{
    std::string frame = drawing_.draw(size());
    if (!resized && frame == shown_)
        return;
    session_->write(frame);
    shown_ = std::move(frame);
}

std::optional<Keystroke> Presenter::wait_keystroke(KeyBuffer &keys)
{
    present(false);
    for (;;) {
        if (end_requested != 0)
            return std::nullopt;
        if (!keys.empty())
            return keys.pop();

        std::array<pollfd, 1> input{{{session_->input(), POLLIN, 0}}};
        const timespec sequence_time{0, std::chrono::nanoseconds(KeyDecoder::sequence_time).count()};
        const int ready = signals_.poll(input, decoder_.incomplete() ? &sequence_time : nullptr);
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        if (size_changed != 0) {
            size_changed = 0;
            present(true);
        }
        if (ready == 0) {
            decoder_.timeout(keys);
        } else if (ready > 0) {
            std::array<char, 256> bytes{};
            const ssize_t count = read(session_->input(), bytes.data(), bytes.size());
            if (count <= 0)
                return std::nullopt; // the terminal is gone
            decoder_.feed(std::string_view(bytes.data(), static_cast<std::size_t>(count)), keys);
        }
    }
}

} // namespace pc::terminal
