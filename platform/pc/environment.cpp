/*
 * Looks a variable up with getenv and tests its first byte.
 */
#include "platform/pc/environment.h"

#include <cstdlib>

namespace pc {

bool environment_set(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace pc
