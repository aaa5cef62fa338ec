// The process's environment as the show reads it.
#ifndef PLATFORM_POSIX_ENVIRONMENT_H
#define PLATFORM_POSIX_ENVIRONMENT_H

namespace posix {

// The variable is set to something: an empty value counts as unset, as
// shells and most programs take it.
bool environment_set(const char *name);

} // namespace posix

#endif
