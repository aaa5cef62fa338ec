/*
 * Finds a file by listing its folder and comparing names byte by byte; only A to Z are folded, so
 * accented letters must match exactly.
 */
#include "platform/pc/dos_names.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace pc {

namespace {

bool same_ignoring_case(const std::string &a, const std::string &b)
{
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

std::optional<std::filesystem::path> find_ignoring_case(const std::filesystem::path &path)
{
    const std::string wanted = path.filename().string();
    // A bare name has an empty parent path, which cannot be listed, so "." is read instead; the
    // result then stays bare too, without a leading "./".
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";

    std::error_code error;
    std::optional<std::filesystem::path> found;
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (same_ignoring_case(name, wanted) && (!found || name < found->filename().string()))
            found = path.has_parent_path() ? folder / name : std::filesystem::path(name);
    }
    return found;
}

} // namespace pc
