#include "platform/pc/dos_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <system_error>

#include "platform/dos.h"

namespace pc {

namespace {

bool same_ignoring_case(const std::string &a, const std::string &b)
{
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

bool is_directory(FILE *file)
{
    struct stat status {};
    return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

std::optional<std::filesystem::path> find_ignoring_case(const std::filesystem::path &path)
{
    const std::string wanted = path.filename().string();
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

FILE *dos_fopen(const char *name, const char *mode)
{
    FILE *file = std::fopen(name, mode);
    if (file == nullptr && errno == ENOENT) {
        if (const auto match = pc::find_ignoring_case(name))
            file = std::fopen(match->c_str(), mode);
        else
            errno = ENOENT;
    }
    if (file != nullptr && pc::is_directory(file)) {
        std::fclose(file);
        errno = EACCES; // DOS: access denied
        return nullptr;
    }
    return file;
}
