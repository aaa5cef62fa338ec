// What the text screen's writes may wait for. Natively, standard output and
// standard error can be pipes or terminals that nobody reads; in a web page
// they are the page's own text, which never waits.
#ifndef PLATFORM_POSIX_CAREFUL_OUTPUT_H
#define PLATFORM_POSIX_CAREFUL_OUTPUT_H

namespace posix {

// Called at the first graphics mode, once the ending signals are held.
// From then on, standard output and standard error are written so that
// nothing holds the show for ever. Each write waits for room in the
// signal-aware wait, and an ending signal ends the write, with what is left
// unwritten. In text mode the show then ends there, quietly, with status 0;
// with a graphics screen still open, it ends at its next wait. A
// background job that writes to a terminal that stops such writers (stty
// tostop) is stopped as a job. Once continued, it goes on writing, or ends
// if it was asked to meanwhile. One call is enough: later calls do nothing.
void guard_standard_output();

} // namespace posix

#endif
