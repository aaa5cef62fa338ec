// What the text screen's writes may wait for. Natively, standard output and
// standard error can be pipes or terminals that nobody reads; in a web page
// they are the page's own text, which never waits.
#ifndef PLATFORM_POSIX_CAREFUL_OUTPUT_H
#define PLATFORM_POSIX_CAREFUL_OUTPUT_H

namespace posix {

// From here on (the first graphics mode, when the ending signals are held)
// standard output and standard error are written so that nothing holds
// the show for ever: each write waits for room in the signal-aware wait,
// and an ending signal ends it, what is left unwritten: in text mode the
// show ends there, quietly, with status 0 (with a graphics screen still
// open, at its next wait). A background job that
// writes to a terminal that stops such writers (stty tostop) is stopped as
// a job, and once continued goes on writing, or ends if asked meanwhile.
// Once is enough; later calls do nothing.
void guard_standard_output();

} // namespace posix

#endif
