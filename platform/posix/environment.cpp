/*
 * Asks getenv afresh at each call, so later changes are seen.
 */
#include "platform/posix/environment.h"

#include <cstdlib>

namespace posix {

bool environment_set(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace posix
