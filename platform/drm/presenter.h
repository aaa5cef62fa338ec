// The graphics screen on the Linux console with real pixels, where there is
// no graphical display: the card's output through the kernel's mode
// setting, the picture in its largest 4:3 area, keys read raw from the
// console. The console goes on switching to the others (Alt+F2...), and
// the card is let go while another console is shown.
#ifndef PLATFORM_DRM_PRESENTER_H
#define PLATFORM_DRM_PRESENTER_H

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/drm/card.h"
#include "platform/drm/console.h"
#include "platform/drm/fatal_signals.h"
#include "platform/pc/dac.h"
#include "platform/pc/display_memory.h"
#include "platform/pc/presenter.h"
#include "platform/posix/signal_wait.h"
#include "platform/tty_keys/key_decoder.h"

namespace drm {

class Presenter final : public pc::Presenter {
public:
    // The console and a card, where neither WAYLAND_DISPLAY nor DISPLAY
    // names a display, the show's controlling terminal is the virtual
    // console on the screen, the show is its foreground job and a card with
    // a connected output is the show's to drive; nothing with the reason in
    // `error` otherwise.
    static std::unique_ptr<Presenter> open(std::string &error);
    // The card's output, then the console, as they were found.
    ~Presenter() override;

    std::optional<pc::Keystroke> wait_keystroke(pc::KeyBuffer &keys) override;
    bool wait_readable(int fd) override;

private:
    Presenter(std::unique_ptr<Console> console, std::unique_ptr<Card> card);

    // The screen drawn where it changed since it was last drawn, or
    // `again`; nothing while another console is shown.
    void present(bool again);
    // One wait for `descriptors` (the console's keys, or a file), with what
    // the signals ask for done after it: the card let go on a switch to
    // another console and taken again on the way back; the console given
    // back and the show stopped on SIGTSTP, taken again on SIGCONT once the
    // show is in the foreground. ppoll's result; an error other than a
    // signal's ends the show with status 1.
    int wait(std::span<pollfd> descriptors, const timespec *timeout);
    void release();
    void acquire();
    // The card's output and the console as they were found, for a stop.
    void give_back();
    // The console taken again after a stop, the card too where it is on
    // the screen (otherwise once it is switched to).
    void take_again();
    // After SIGCONT: true once the show is its console's foreground job
    // again; false when it is to end instead (asked to, or the console
    // gone).
    bool in_the_foreground();
    [[noreturn]] static void card_lost();
    // The console's keys that came, decoded into `keys`; false when the
    // console hung up, as if the user had ended the show.
    bool read_keys(pc::KeyBuffer &keys);

    // What was drawn last: the display memory's screen and the DAC's
    // colours.
    struct Screen {
        std::array<uint8_t, std::size_t{pc::screen_width} * pc::screen_height> pixels;
        std::array<pc::Rgb, pc::Dac::register_count> colours;

        bool operator==(const Screen &) const = default;
    };

    // The switches, and SIGTSTP (from kill or job control: Ctrl-Z is a
    // character here) and SIGCONT. The ending signals are the PC's.
    posix::SignalWait signals_;
    FatalSignals fatal_signals_;
    std::unique_ptr<Console> console_;
    std::unique_ptr<Card> card_;
    tty_keys::KeyDecoder decoder_;
    std::vector<uint32_t> pixels_;
    std::unique_ptr<Screen> shown_;
    bool started_ = false;
    bool showing_ = false; // the card shows the picture
    bool gone_ = false;    // the console hung up under the show
};

} // namespace drm

#endif
