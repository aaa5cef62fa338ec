#include "platform/drm/presenter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unistd.h>

#include "platform/drm/drawing.h"
#include "platform/pc/frame.h"
#include "platform/pc/show_end.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/environment.h"
#include "platform/posix/job_control.h"

namespace drm {

namespace {

volatile sig_atomic_t release_requested = 0;
volatile sig_atomic_t acquire_requested = 0;
volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t continued = 0;

void on_release_signal(int /*signal*/) { release_requested = 1; }
void on_acquire_signal(int /*signal*/) { acquire_requested = 1; }
void on_stop_signal(int /*signal*/) { stop_requested = 1; }
void on_continue_signal(int /*signal*/) { continued = 1; }

} // namespace

std::unique_ptr<Presenter> Presenter::open(std::string &error)
{
    // A graphical session has the screen: the windows are its rooms.
    if (posix::environment_set("WAYLAND_DISPLAY") || posix::environment_set("DISPLAY")) {
        error = "un affichage graphique est nommé (WAYLAND_DISPLAY ou DISPLAY)";
        return nullptr;
    }
    std::unique_ptr<Console> console = Console::open(error);
    if (!console)
        return nullptr;
    std::unique_ptr<Card> card = Card::open(error);
    if (!card)
        return nullptr;
    std::unique_ptr<Presenter> presenter(new Presenter(std::move(console), std::move(card)));
    if (!presenter->started_) {
        error = "la console refuse le mode graphique";
        return nullptr;
    }
    return presenter;
}

Presenter::Presenter(std::unique_ptr<Console> console, std::unique_ptr<Card> card)
    : signals_({{release_signal, on_release_signal},
                {acquire_signal, on_acquire_signal},
                {SIGTSTP, on_stop_signal},
                {SIGCONT, on_continue_signal}}),
      console_(std::move(console)), card_(std::move(card)),
      pixels_(static_cast<std::size_t>(card_->width()) * static_cast<std::size_t>(card_->height()))
{
    release_requested = 0;
    acquire_requested = 0;
    stop_requested = 0;
    continued = 0;
    // The switches' signals are handled before the console sends them.
    if (!console_->take())
        return;
    started_ = true;
    showing_ = card_->show();
    if (!showing_)
        started_ = false;
}

Presenter::~Presenter()
{
    card_.reset();
    console_.reset();
    // A switch asked just before the console was given back: its signal,
    // held until now, would end the process once the previous handlers
    // are back.
    sigset_t switches;
    sigemptyset(&switches);
    sigaddset(&switches, release_signal);
    sigaddset(&switches, acquire_signal);
    const timespec now{0, 0};
    while (sigtimedwait(&switches, nullptr, &now) > 0) {
    }
}

void Presenter::present(bool again)
{
    if (!showing_)
        return;
    const pc::Frame frame;
    auto screen = std::make_unique<Screen>();
    std::copy_n(pc::display_memory.begin(), screen->pixels.size(), screen->pixels.begin());
    screen->colours = frame.colours();
    if (!again && shown_ && *shown_ == *screen)
        return;
    draw_screen(frame, pixels_, card_->width(), card_->height());
    card_->put(pixels_);
    shown_ = std::move(screen);
}

void Presenter::card_lost() { pc::fail_show("la carte graphique est à un autre programme"); }

void Presenter::release()
{
    if (!showing_)
        return;
    // The card let go before the console, so that the next console's
    // program can take it.
    card_->give_back();
    showing_ = false;
    if (!console_->release()) {
        // No switch was asked: a signal from someone else.
        if (!card_->show())
            card_lost();
        showing_ = true;
        present(true);
    }
}

void Presenter::acquire()
{
    console_->acknowledge();
    if (showing_ || !console_->shown())
        return;
    if (!card_->show())
        card_lost();
    showing_ = true;
    present(true);
}

void Presenter::give_back()
{
    card_->give_back();
    console_->give_back();
    showing_ = false;
}

void Presenter::take_again()
{
    if (!console_->take())
        pc::fail_show("la console refuse le mode graphique");
    if (!console_->shown())
        return; // shown once the console is switched to
    if (!card_->show())
        card_lost();
    showing_ = true;
    present(true);
}

int Presenter::wait(std::span<pollfd> descriptors, const timespec *timeout)
{
    const int ready = signals_.poll(descriptors, timeout);
    if (ready < 0 && errno != EINTR)
        pc::fail_show(std::string("la console ne répond plus: ") + std::strerror(errno));
    if (release_requested != 0) {
        release_requested = 0;
        release();
    }
    if (acquire_requested != 0) {
        acquire_requested = 0;
        acquire();
    }
    if (stop_requested != 0) {
        stop_requested = 0;
        give_back();
        posix::stop_job(SIGTSTP);
        continued = 1;
    }
    if (continued != 0) {
        continued = 0;
        if (in_the_foreground())
            take_again();
    }
    return ready;
}

bool Presenter::in_the_foreground()
{
    int unstopped = 0;
    for (;;) {
        switch (console_->ownership()) {
        case Ownership::foreground:
            return true;
        case Ownership::not_controlling:
            // Hung up: its keys are gone, as if the user had ended the show.
            gone_ = true;
            return false;
        case Ownership::background:
            break;
        }
        // Continued in the background (bg): as a job that needs its
        // console, stopped again until it is the foreground job, or asked
        // to end meanwhile.
        give_back();
        if (!posix::stop_in_the_background(unstopped, signals_, "en arrière-plan, la console n'est pas à moi"))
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

        std::array<pollfd, 1> input{{{console_->fd(), POLLIN, 0}}};
        const timespec sequence_time{0, std::chrono::nanoseconds(tty_keys::KeyDecoder::sequence_time).count()};
        const int ready = wait(input, decoder_.incomplete() ? &sequence_time : nullptr);
        if (ready == 0) {
            decoder_.timeout(keys);
        } else if (ready > 0 && !read_keys(keys)) {
            return std::nullopt;
        }
    }
}

bool Presenter::read_keys(pc::KeyBuffer &keys)
{
    std::array<char, 256> bytes{};
    const ssize_t count = read(console_->fd(), bytes.data(), bytes.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    // Hung up (read gives nothing, or EIO): as if the user had ended the
    // show.
    if (count == 0 || (count < 0 && errno == EIO))
        return false;
    if (count < 0)
        pc::fail_show(std::string("la console ne répond plus: ") + std::strerror(errno));
    decoder_.feed(std::string_view(bytes.data(), static_cast<std::size_t>(count)), keys);
    return true;
}

bool Presenter::wait_readable(int fd)
{
    for (;;) {
        if (posix::end_requested() || gone_)
            return false;
        // The console watched too, only for its going: its keys stay for
        // wait_keystroke.
        std::array<pollfd, 2> file{{{fd, POLLIN, 0}, {console_->fd(), 0, 0}}};
        // The console gone: as if the user had ended the show.
        if (wait(file, nullptr) > 0)
            return (file[1].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    }
}

} // namespace drm
