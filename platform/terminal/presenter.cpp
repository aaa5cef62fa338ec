#include "platform/terminal/presenter.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/pc/show_end.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/environment.h"
#include "platform/posix/job_control.h"

namespace terminal {

namespace {

volatile sig_atomic_t size_changed = 0;
volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t continued = 0;

void on_size_signal(int /*number*/) { size_changed = 1; }
void on_stop_signal(int /*number*/) { stop_requested = 1; }
void on_continue_signal(int /*number*/) { continued = 1; }

// Standard input and output are both a terminal that can show colours.
bool can_show_pictures()
{
    if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1 || !posix::environment_set("TERM"))
        return false;
    const char *term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") != 0;
}

} // namespace

std::unique_ptr<Presenter> Presenter::open(std::string &error)
{
    if (!can_show_pictures()) {
        error = "ni affichage graphique ni terminal pour montrer les images";
        return nullptr;
    }
    // Another terminal's, or one whose foreground is someone else's: the
    // keys are not the show's, and its picture would go over theirs.
    switch (ownership(STDIN_FILENO, STDOUT_FILENO)) {
    case Ownership::not_controlling:
        error = "le terminal n'est pas le terminal de contrôle du diaporama";
        return nullptr;
    case Ownership::background:
        error = "en arrière-plan, le terminal n'est pas à moi";
        return nullptr;
    case Ownership::foreground:
        break;
    }
    std::unique_ptr<Session> session = Session::open(STDIN_FILENO, STDOUT_FILENO);
    if (!session) {
        error = "le terminal refuse ses réglages";
        return nullptr;
    }
    return std::unique_ptr<Presenter>(new Presenter(std::move(session)));
}

Presenter::Presenter(std::unique_ptr<Session> session)
    : signals_({{SIGWINCH, on_size_signal}, {SIGTSTP, on_stop_signal}, {SIGCONT, on_continue_signal}}),
      session_(std::move(session)), drawing_(environ)
{
    size_changed = 0;
    stop_requested = 0;
    continued = 0;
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
    const std::string frame = drawing_.draw(size());
    // Only a digest is kept of what is shown: a picture of pixels is
    // megabytes of text.
    const std::size_t digest = std::hash<std::string>{}(frame);
    if (!resized && shown_ && digest == *shown_)
        return;
    shown_ = digest;
    session_->write(frame, signals_);
}

int Presenter::wait(std::span<pollfd> descriptors, const timespec *timeout)
{
    const int ready = signals_.poll(descriptors, timeout);
    if (ready < 0 && errno != EINTR)
        pc::fail_show(std::string("le terminal ne répond plus: ") + std::strerror(errno));
    if (stop_requested != 0) {
        stop_requested = 0;
        session_->give_back();
        posix::stop_job(SIGTSTP);
        continued = 1;
    }
    if (continued != 0) {
        continued = 0;
        if (!in_the_foreground())
            return ready;
        session_->take();
        present(true);
    } else if (size_changed != 0) {
        size_changed = 0;
        present(true);
    }
    return ready;
}

bool Presenter::in_the_foreground()
{
    int unstopped = 0;
    for (;;) {
        switch (ownership(session_->input(), session_->output())) {
        case Ownership::foreground:
            return true;
        case Ownership::not_controlling:
            // Hung up: its keys are gone, as if the user had closed it.
            session_->give_back();
            gone_ = true;
            return false;
        case Ownership::background:
            break;
        }
        // Continued in the background (bg): as a job that needs its
        // terminal, stopped again until it is the foreground job, or asked
        // to end meanwhile.
        session_->give_back();
        if (!posix::stop_in_the_background(unstopped, signals_, "en arrière-plan, le terminal n'est pas à moi"))
            return false;
    }
}

std::optional<pc::Keystroke> Presenter::wait_keystroke(pc::KeyBuffer &keys)
{
    if (posix::end_requested() || gone_)
        return std::nullopt;
    present(false);
    for (;;) {
        if (posix::end_requested() || gone_)
            return std::nullopt;
        if (!keys.empty())
            return keys.pop();

        std::array<pollfd, 1> input{{{session_->input(), POLLIN, 0}}};
        const timespec sequence_time{0, std::chrono::nanoseconds(tty_keys::KeyDecoder::sequence_time).count()};
        const int ready = wait(input, decoder_.incomplete() ? &sequence_time : nullptr);
        if (ready == 0)
            decoder_.timeout(keys);
        else if (ready > 0 && !read_keys(keys))
            return std::nullopt; // the terminal is gone: as if the user had closed it
    }
}

bool Presenter::read_keys(pc::KeyBuffer &keys)
{
    std::array<char, 256> bytes{};
    const ssize_t count = read(session_->input(), bytes.data(), bytes.size());
    if (count == 0)
        return false;
    if (count < 0) {
        if (errno == EINTR || errno == EAGAIN)
            return true;
        pc::fail_show(std::string("le terminal ne répond plus: ") + std::strerror(errno));
    }
    decoder_.feed(std::string_view(bytes.data(), static_cast<std::size_t>(count)), keys);
    return true;
}

bool Presenter::wait_readable(int fd)
{
    for (;;) {
        if (posix::end_requested() || gone_)
            return false;
        // The terminal watched too, only for its going: its keys stay
        // for wait_keystroke.
        std::array<pollfd, 2> file{{{fd, POLLIN, 0}, {session_->input(), 0, 0}}};
        // A terminal gone is as if the user had closed it.
        if (wait(file, nullptr) > 0)
            return (file[1].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    }
}

} // namespace terminal
