#include "platform/terminal/presenter.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/pc/ending_signals.h"
#include "platform/pc/environment.h"
#include "platform/pc/video_mode.h"

extern char **environ;

namespace pc::terminal {

namespace {

volatile sig_atomic_t size_changed = 0;
volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t continued = 0;

void on_size_signal(int) { size_changed = 1; }
void on_stop_signal(int) { stop_requested = 1; }
void on_continue_signal(int) { continued = 1; }

// Stops the show's whole job (its process group: a script that started it
// too, so that the shell sees the job stopped), as SIGTSTP's default would
// stop the process. Where nothing would start it again (a process group
// that no shell with job control looks after), the kernel does not stop it.
void stop_here()
{
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    struct sigaction previous{};
    sigaction(SIGTSTP, &action, &previous);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    kill(0, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr); // stopped here, until SIGCONT
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    sigaction(SIGTSTP, &previous, nullptr);
    // The SIGCONT that went on from the stop: the caller takes the
    // terminal again anyway.
    sigset_t cont;
    sigemptyset(&cont);
    sigaddset(&cont, SIGCONT);
    const timespec now{0, 0};
    while (sigtimedwait(&cont, nullptr, &now) == SIGCONT) {
    }
}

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
    std::string frame = drawing_.draw(size());
    if (!resized && frame == shown_)
        return;
    session_->write(frame);
    shown_ = std::move(frame);
}

int Presenter::wait(std::span<pollfd> descriptors, const timespec *timeout)
{
    const int ready = signals_.poll(descriptors, timeout);
    if (ready < 0 && errno != EINTR)
        fail_show(std::string("le terminal ne répond plus: ") + std::strerror(errno));
    if (stop_requested != 0) {
        stop_requested = 0;
        session_->give_back();
        stop_here();
        continued = 1;
    }
    if (continued != 0) {
        continued = 0;
        session_->take();
        present(true);
    } else if (size_changed != 0) {
        size_changed = 0;
        present(true);
    }
    return ready;
}

std::optional<Keystroke> Presenter::wait_keystroke(KeyBuffer &keys)
{
    if (end_requested())
        return std::nullopt;
    present(false);
    for (;;) {
        if (end_requested())
            return std::nullopt;
        if (!keys.empty())
            return keys.pop();

        std::array<pollfd, 1> input{{{session_->input(), POLLIN, 0}}};
        const timespec sequence_time{0, std::chrono::nanoseconds(KeyDecoder::sequence_time).count()};
        const int ready = wait(input, decoder_.incomplete() ? &sequence_time : nullptr);
        if (ready == 0) {
            decoder_.timeout(keys);
        } else if (ready > 0) {
            std::array<char, 256> bytes{};
            const ssize_t count = read(session_->input(), bytes.data(), bytes.size());
            if (count == 0)
                return std::nullopt; // the terminal is gone: as if the user had closed it
            if (count < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                fail_show(std::string("le terminal ne répond plus: ") + std::strerror(errno));
            }
            decoder_.feed(std::string_view(bytes.data(), static_cast<std::size_t>(count)), keys);
        }
    }
}

bool Presenter::wait_readable(int fd)
{
    for (;;) {
        if (end_requested())
            return false;
        std::array<pollfd, 1> file{{{fd, POLLIN, 0}}};
        if (wait(file, nullptr) > 0)
            return true;
    }
}

} // namespace pc::terminal
