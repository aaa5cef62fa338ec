/*
 * Shows the picture in a terminal and turns its input bytes into keystrokes. Opening takes the
 * terminal session first, then installs the signal handlers and blocks those signals; each wait
 * draws, then loops over queued keys, ppoll and read, letting the signals in only inside ppoll.
 * The handlers just set two file-wide flags that the loop looks at. The saved signal actions are
 * file-wide too, so only one screen may be alive at a time.
 */
#include "platform/terminal_screen.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

extern char **environ;

namespace pc {

namespace {

volatile sig_atomic_t end_requested = 0;
volatile sig_atomic_t size_changed = 0;

void on_end_signal(int) { end_requested = 1; }
void on_size_signal(int) { size_changed = 1; }

// SIGTERM, SIGINT (only from kill: Ctrl-C is a character here) and SIGHUP
// end the show as closing the window does; SIGWINCH redraws.
constexpr std::array end_signals{SIGTERM, SIGINT, SIGHUP};
// One slot per ending signal, in the order of end_signals, and the last for SIGWINCH: slots 0 to
// 2, then 3.
std::array<struct sigaction, end_signals.size() + 1> previous_actions{};

void install(int number, void (*handler)(int), struct sigaction *previous)
{
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, previous);
}

} // namespace

bool terminal_can_show_pictures()
{
    const char *term = std::getenv("TERM");
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && term != nullptr && *term != '\0' &&
           std::strcmp(term, "dumb") != 0;
}

std::unique_ptr<TerminalScreen> TerminalScreen::open()
{
    std::unique_ptr<TerminalSession> session = TerminalSession::open(STDIN_FILENO, STDOUT_FILENO);
    if (!session)
        return nullptr;
    return std::unique_ptr<TerminalScreen>(new TerminalScreen(std::move(session)));
}

TerminalScreen::TerminalScreen(std::unique_ptr<TerminalSession> session)
    : session_(std::move(session)), picture_(environ)
{
    // Cleared before the handlers go in: a flag left by an earlier screen would end this one at
    // once, and clearing later could lose a new signal.
    end_requested = 0;
    size_changed = 0;
    for (std::size_t i = 0; i < end_signals.size(); ++i)
        install(end_signals[i], on_end_signal, &previous_actions[i]);
    install(SIGWINCH, on_size_signal, &previous_actions.back());

    // Held back except while waiting, so that one that comes between two
    // looks still ends or redraws the wait.
    sigset_t held;
    sigemptyset(&held);
    for (const int number : end_signals)
        sigaddset(&held, number);
    sigaddset(&held, SIGWINCH);
    pthread_sigmask(SIG_BLOCK, &held, &previous_mask_);
}

TerminalScreen::~TerminalScreen()
{
    session_.reset(); // the terminal as it was, before any signal can strike
    for (std::size_t i = 0; i < end_signals.size(); ++i)
        sigaction(end_signals[i], &previous_actions[i], nullptr);
    sigaction(SIGWINCH, &previous_actions.back(), nullptr);
    // Last, once the former actions are back: a signal held back until now goes to them and not to
    // the handlers here.
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

TerminalSize TerminalScreen::size() const
{
    TerminalSize size;
    winsize window{};
    // A failed call or a zero count of cells leaves the defaults of TerminalSize; the pixel sizes
    // are passed on even when they are zero.
    if (ioctl(session_->output(), TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
        size.columns = window.ws_col;
        size.rows = window.ws_row;
        size.pixel_width = window.ws_xpixel;
        size.pixel_height = window.ws_ypixel;
    }
    return size;
}

void TerminalScreen::present(bool resized)
{
    std::string frame = picture_.draw(size());
    // After a resize even an equal frame is written, since the terminal may have moved or cut what
    // it showed.
    if (!resized && frame == shown_)
        return;
    session_->write(frame);
    shown_ = std::move(frame);
}

std::optional<Keystroke> TerminalScreen::wait_keystroke(KeyBuffer &keys)
{
    present(false);
    for (;;) {
        // Looked at before the keys, so a request to end wins over keystrokes still queued.
        if (end_requested != 0)
            return std::nullopt;
        if (!keys.empty())
            return keys.pop();

        pollfd input{session_->input(), POLLIN, 0};
        // The whole time goes into the nanoseconds field, so sequence_time must stay below one
        // second. It limits the wait only while a key sequence is half read; otherwise the wait
        // has no limit, and a result of 0 cannot come.
        const timespec sequence_time{0, std::chrono::nanoseconds(TerminalKeys::sequence_time).count()};
        const int ready = ppoll(&input, 1, keys_.incomplete() ? &sequence_time : nullptr, &previous_mask_);
        // An interrupted wait is no failure: ready is -1, both branches below are skipped, and the
        // next turn looks at end_requested.
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        if (size_changed != 0) {
            size_changed = 0;
            present(true);
        }
        if (ready == 0) {
            keys_.timeout(keys);
        } else if (ready > 0) {
            std::array<char, 256> bytes{};
            const ssize_t count = read(session_->input(), bytes.data(), bytes.size());
            if (count <= 0)
                return std::nullopt; // the terminal is gone
            keys_.feed(std::string_view(bytes.data(), static_cast<std::size_t>(count)), keys);
        }
    }
}

} // namespace pc
