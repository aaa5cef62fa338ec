// The Linux virtual console that the show was started from, while the card
// shows the picture on it: in graphics mode, so that the console draws no
// text over the picture; its switches to other consoles asked of the show
// by signals, so that the card is let go and taken again in turn; its keys
// read raw (no echo, no line editing, Ctrl-C and Ctrl-Z characters as
// under DOS). However the process ends, even by a signal that kills it,
// the console is given back as it was found; it can also be given back for
// a while (the show stopped by job control) and taken again.
#ifndef PLATFORM_DRM_CONSOLE_H
#define PLATFORM_DRM_CONSOLE_H

#include <csignal>
#include <memory>
#include <string>

namespace drm {

// What the kernel sends when the user switches from the show's console to
// another, and back to it.
inline constexpr int release_signal = SIGUSR1;
inline constexpr int acquire_signal = SIGUSR2;

// Whether the console is the process's controlling terminal, and the
// process is in its foreground job.
enum class Ownership { not_controlling, background, foreground };

class Console {
public:
    // The controlling terminal, where it is a virtual console on the screen
    // now, in text mode, that the show may take; nothing with the reason in
    // `error` otherwise. Nothing is changed yet.
    static std::unique_ptr<Console> open(std::string &error);
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;
    ~Console();

    // Graphics mode, the switches asked of the show, keys raw; false where
    // the console refuses one of them (it is then given back).
    bool take() const;
    // As it was found: its mode, its switches, its keyboard, its settings.
    static void give_back();

    // On the screen now.
    [[nodiscard]] bool shown() const;
    // After release_signal: the switch to another console allowed; false
    // where none was asked (a signal from someone else).
    bool release() const;
    // After acquire_signal: the switch back to the show's console done.
    void acknowledge() const;

    [[nodiscard]] Ownership ownership() const;
    [[nodiscard]] int fd() const { return fd_; }

private:
    Console(int fd, int number) : fd_(fd), number_(number) {}

    int fd_;
    int number_; // tty1 is 1
};

// The console as it was found, from a handler of a signal that ends the
// process: only async-signal-safe calls.
void put_console_back();

} // namespace drm

#endif
