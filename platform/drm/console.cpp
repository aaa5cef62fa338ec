#include "platform/drm/console.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace drm {

namespace {

// The virtual consoles' device numbers: major 4, minors 1 to 63.
constexpr unsigned int console_major = 4;
constexpr unsigned int last_console = 63;

// What a signal handler needs to give the console back: plain data, set
// before any handler can run.
struct Saved {
    int fd = -1;
    termios modes{};
    int display_mode = KD_TEXT;
    vt_mode switching{};
    int keyboard = K_UNICODE;
    volatile sig_atomic_t active = 0;
};
Saved saved;

} // namespace

std::unique_ptr<Console> Console::open(std::string &error)
{
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = "pas de terminal de contrôle";
        return nullptr;
    }
    auto refuse = [&](const char *reason) -> std::unique_ptr<Console> {
        close(fd);
        error = reason;
        return nullptr;
    };
    // /dev/tty names no terminal of its own: the kernel tells which it is.
    unsigned int device = 0;
    int display_mode = 0;
    if (ioctl(fd, TIOCGDEV, &device) != 0 || major(device) != console_major || minor(device) < 1 ||
        minor(device) > last_console || ioctl(fd, KDGETMODE, &display_mode) != 0)
        return refuse("le terminal de contrôle n'est pas une console virtuelle");
    const auto number = static_cast<int>(minor(device));
    if (display_mode != KD_TEXT)
        return refuse("la console est déjà en mode graphique");
    vt_stat state{};
    if (ioctl(fd, VT_GETSTATE, &state) != 0 || state.v_active != number)
        return refuse("la console du diaporama n'est pas celle qui est à l'écran");
    vt_mode switching{};
    if (ioctl(fd, VT_GETMODE, &switching) != 0 || switching.mode != VT_AUTO)
        return refuse("un autre programme tient déjà les changements de console");
    int keyboard = 0;
    termios modes{};
    if (ioctl(fd, KDGKBMODE, &keyboard) != 0 || tcgetattr(fd, &modes) != 0)
        return refuse("la console refuse ses réglages");
    // Another terminal's foreground, and the keys are not the show's.
    const pid_t foreground = tcgetpgrp(fd);
    if (foreground < 0)
        return refuse("la console n'est pas le terminal de contrôle du diaporama");
    if (foreground != getpgrp())
        return refuse("en arrière-plan, la console n'est pas à moi");

    saved.fd = fd;
    saved.modes = modes;
    saved.display_mode = display_mode;
    saved.switching = switching;
    saved.keyboard = keyboard;
    saved.active = 0;
    return std::unique_ptr<Console>(new Console(fd, number));
}

Console::~Console()
{
    put_console_back();
    close(fd_);
    saved.fd = -1;
}

bool Console::take() const
{
    // Raw keys, as the terminal room has them: no echo, no line editing,
    // no signals from Ctrl-C or Ctrl-Z, no flow control, bytes as they
    // come.
    termios modes = saved.modes;
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | INPCK);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    saved.active = 1;
    vt_mode switching{};
    switching.mode = VT_PROCESS;
    switching.relsig = static_cast<short>(release_signal);
    switching.acqsig = static_cast<short>(acquire_signal);
    // A keyboard left giving scan codes (or nothing) would leave the show
    // deaf: characters, as the console gives them to programs.
    const bool characters = saved.keyboard == K_XLATE || saved.keyboard == K_UNICODE;
    if (tcsetattr(fd_, TCSANOW, &modes) != 0 || ioctl(fd_, KDSETMODE, KD_GRAPHICS) != 0 ||
        ioctl(fd_, VT_SETMODE, &switching) != 0 || (!characters && ioctl(fd_, KDSKBMODE, K_UNICODE) != 0)) {
        put_console_back();
        return false;
    }
    return true;
}

void Console::give_back() { put_console_back(); }

bool Console::shown() const
{
    vt_stat state{};
    return ioctl(fd_, VT_GETSTATE, &state) == 0 && state.v_active == number_;
}

bool Console::release() const { return ioctl(fd_, VT_RELDISP, 1) == 0; }

void Console::acknowledge() const { ioctl(fd_, VT_RELDISP, VT_ACKACQ); }

Ownership Console::ownership() const
{
    const pid_t foreground = tcgetpgrp(fd_);
    if (foreground < 0)
        return Ownership::not_controlling;
    return foreground == getpgrp() ? Ownership::foreground : Ownership::background;
}

void put_console_back()
{
    if (saved.active == 0 || saved.fd < 0)
        return;
    saved.active = 0;
    // Its switches first: a switch asked meanwhile goes on by itself.
    ioctl(saved.fd, VT_SETMODE, &saved.switching);
    ioctl(saved.fd, KDSETMODE, saved.display_mode);
    ioctl(saved.fd, KDSKBMODE, saved.keyboard);
    tcsetattr(saved.fd, TCSANOW, &saved.modes);
}

} // namespace drm
