// The fuzzer's input as a picture file that the loaders open by name, as
// the show opens its pictures: a file in memory (memfd) reached through
// /proc/self/fd, rewritten for every input without touching a disk.
#ifndef TESTS_FUZZ_PICTURE_FILE_H
#define TESTS_FUZZ_PICTURE_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

class PictureFile {
public:
    PictureFile();
    PictureFile(const PictureFile &) = delete;
    PictureFile &operator=(const PictureFile &) = delete;
    ~PictureFile();

    // Makes the file hold exactly `size` bytes from `data`.
    void write(const uint8_t *data, std::size_t size) const;

    [[nodiscard]] const char *name() const { return name_.c_str(); }

private:
    int fd_;
    std::string name_;
};

#endif
