// Drawing the graphics screen into a window surface.
#ifndef PLATFORM_SDL_DRAWING_H
#define PLATFORM_SDL_DRAWING_H

#include <SDL.h>

namespace pc::sdl {

// Fills `surface` with the display memory as the DAC colours it, scaled
// nearest-neighbour into the picture area, and black around it.
void draw_screen(SDL_Surface *surface);

} // namespace pc::sdl

#endif
