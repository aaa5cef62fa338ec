// The process's environment as the show reads it.
#ifndef PLATFORM_PC_ENVIRONMENT_H
#define PLATFORM_PC_ENVIRONMENT_H

namespace pc {

// The variable is set to something: an empty value counts as unset, as
// shells and most programs take it.
bool environment_set(const char *name);

} // namespace pc

#endif
