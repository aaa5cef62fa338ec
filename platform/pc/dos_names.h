// DOS file names on a Linux file system.
#ifndef PLATFORM_PC_DOS_NAMES_H
#define PLATFORM_PC_DOS_NAMES_H

#include <filesystem>
#include <optional>

namespace pc {

// The entry of `path`'s folder whose name equals `path`'s last component
// when letter case is ignored, as DOS compares names. Where several match,
// the first in byte order, so that the choice never depends on the folder's
// order.
std::optional<std::filesystem::path> find_ignoring_case(const std::filesystem::path &path);

} // namespace pc

#endif
