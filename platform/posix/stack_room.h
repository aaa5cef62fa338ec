// Whether the process's stack can hold the show: the program keeps its
// loaders' buffers on the stack, as a DOS program of its kind does.
#ifndef PLATFORM_POSIX_STACK_ROOM_H
#define PLATFORM_POSIX_STACK_ROOM_H

namespace posix {

// Where the stack's limit is below what the show needs, says so in one
// line on standard error and ends the process with status 1, before
// anything is drawn: a crash under the show would say nothing.
void require_stack_room();

} // namespace posix

#endif
