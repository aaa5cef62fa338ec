#include "platform/sdl/presenter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

#include "platform/sdl/event_wait.h"
#include "platform/sdl/drawing.h"
#include "platform/sdl/startup_environment.h"
#include "platform/pc/ending_signals.h"
#include "platform/pc/environment.h"

namespace pc::sdl {

namespace {

// The size of the window when Alt+Enter takes it out of full screen:
// twice the 320 × 240 of a 4:3 monitor.
constexpr int windowed_width = 640;
constexpr int windowed_height = 480;

SDL_Rect display_bounds(int display)
{
    SDL_Rect bounds{0, 0, windowed_width, windowed_height};
    SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds);
    return bounds;
}

// A new window surface is fresh shared memory, which drawing would fault in
// page by page: one call maps it all (and finds little to do for a surface
// already drawn once).
void map_pages(const SDL_Surface *surface)
{
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(surface->pixels) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(surface->pixels) +
                     static_cast<std::uintptr_t>(surface->h) * static_cast<std::uintptr_t>(surface->pitch);
    // Where the kernel cannot, the drawing faults the pages in as before.
    madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)surface;
#endif
}

} // namespace

std::unique_ptr<Presenter> Presenter::open(std::string &error)
{
    const bool driver_chosen = environment_set("SDL_VIDEODRIVER");
    // Without these, SDL would try Wayland (which complains on standard
    // error) and then settle for an invisible off-screen window.
    if (!driver_chosen && !environment_set("DISPLAY") && !environment_set("WAYLAND_DISPLAY")) {
        error = "pas d'affichage graphique (ni DISPLAY ni WAYLAND_DISPLAY)";
        return nullptr;
    }

    // The window surface, without OpenGL: a fraction of the memory, and a
    // quicker start. At normal priority, so the user's environment wins.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int started = 0;
    {
        const StartupEnvironment quick_start;
        started = SDL_Init(SDL_INIT_VIDEO);
    }
    if (started != 0) {
        error = std::string("pas d'affichage graphique: ") + SDL_GetError();
        return nullptr;
    }
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!driver_chosen && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_Quit();
        error = "pas d'affichage graphique";
        return nullptr;
    }

    // Created borderless at the display's bounds, the window covers the
    // screen at once even where no window manager answers the request for
    // full screen, which follows the first picture. Nothing is drawn in it
    // before that picture: the screen goes straight from what was there to
    // the picture.
    const SDL_Rect bounds = display_bounds(0);
    SDL_Window *window = SDL_CreateWindow("diaporama", bounds.x, bounds.y, bounds.w, bounds.h,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        error = std::string("fenêtre impossible: ") + SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    SDL_ShowCursor(SDL_DISABLE);

    return std::unique_ptr<Presenter>(new Presenter(window));
}

Presenter::~Presenter()
{
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

void Presenter::present()
{
    SDL_Surface *surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr)
        return;
    map_pages(surface);
    draw_screen(surface);
    SDL_UpdateWindowSurface(window_);
}

void Presenter::toggle_full_screen()
{
    full_screen_ = !full_screen_;
    if (full_screen_) {
        // Borderless at the display's bounds first, as the window was made:
        // where no window manager answers, that is what covers the screen.
        const SDL_Rect bounds = display_bounds(SDL_GetWindowDisplayIndex(window_));
        SDL_SetWindowResizable(window_, SDL_FALSE);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowResizable(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_width, windowed_height);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    present();
}

std::optional<Keystroke> Presenter::wait_keystroke(KeyBuffer &keys)
{
    present();
    if (std::exchange(first_wait_, false))
        toggle_full_screen();

    // Keystrokes typed while the show was busy come first. The queue is
    // filled anew after each event, since handling one (presenting, say) can
    // read more from the window system; the wait starts only from a queue
    // that was just found empty.
    EventWait events(window_);
    SDL_Event event;
    for (;;) {
        if (end_requested())
            return std::nullopt;
        SDL_PumpEvents();
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
            if (!handle(event, keys))
                return std::nullopt;
            continue;
        }
        if (!keys.empty())
            return keys.pop();
        events.wait();
    }
}

bool Presenter::wait_readable(int fd)
{
    // Only what closes or uncovers the window is taken from the queue:
    // keys wait there for the next key wait.
    EventWait events(window_);
    SDL_Event event;
    for (;;) {
        if (end_requested())
            return false;
        SDL_PumpEvents();
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) == 1)
            return false;
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) == 1) {
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                present();
            continue;
        }
        if (events.wait(fd))
            return true;
    }
}

bool Presenter::handle(const SDL_Event &event, KeyBuffer &keys)
{
    switch (event.type) {
    case SDL_QUIT:
        return false;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            present();
        return true;
    case SDL_KEYDOWN:
        if ((event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) &&
            (event.key.keysym.mod & KMOD_ALT) != 0) {
            toggle_full_screen();
            return true;
        }
        keyboard_.handle(event, keys);
        return true;
    default:
        keyboard_.handle(event, keys);
        return true;
    }
}

} // namespace pc::sdl
