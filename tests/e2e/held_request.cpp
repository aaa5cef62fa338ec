// Preloaded into the program under test: a loaded machine at one moment the
// test picks. The first write to the X server that ends with the request
// whose major opcode HELD_REQUEST names goes out all but its last byte; the
// file HELD_REPORT, made then, tells the test so, and the write returns,
// short, once a byte has come on the FIFO HELD_GO and the server has sent
// something. libxcb then writes the last byte as it writes the rest of any
// short write, and reads what has come meanwhile first, as it does when the
// program is held up in the middle of handing the server its requests.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <span>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

using Writev = ssize_t (*)(int, const iovec *, int);

// How long the server is given to say something once the test has gone on.
constexpr int patience_ms = 10'000;

// The major opcode of the last request in `bytes` when they hold whole
// requests, in the client's byte order (little-endian here); -1 otherwise.
int last_request(std::span<const uint8_t> bytes)
{
    std::size_t at = 0;
    int opcode = -1;
    while (at + 4 <= bytes.size()) {
        std::size_t length = (std::size_t{bytes[at + 2]} | std::size_t{bytes[at + 3]} << 8) * 4;
        if (length == 0 && at + 8 <= bytes.size()) // BIG-REQUESTS: the length follows
            length = (std::size_t{bytes[at + 4]} | std::size_t{bytes[at + 5]} << 8 |
                      std::size_t{bytes[at + 6]} << 16 | std::size_t{bytes[at + 7]} << 24) *
                     4;
        if (length == 0)
            return -1;
        opcode = bytes[at];
        at += length;
    }
    return at == bytes.size() ? opcode : -1;
}

void make_file(const char *path)
{
    if (path == nullptr)
        return;
    const int file = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (file >= 0)
        close(file);
}

void await_fifo(const char *path)
{
    if (path == nullptr)
        return;
    const int fifo = open(path, O_RDONLY | O_CLOEXEC);
    if (fifo < 0)
        return;
    char byte = 0;
    [[maybe_unused]] const ssize_t got = read(fifo, &byte, 1);
    close(fifo);
}

} // namespace

extern "C" ssize_t writev(int fd, const iovec *vectors, int count)
{
    static const auto real = reinterpret_cast<Writev>(dlsym(RTLD_NEXT, "writev"));
    static const char *const wanted = std::getenv("HELD_REQUEST");
    static bool done = false;
    if (wanted == nullptr || done || count <= 0)
        return real(fd, vectors, count);

    std::vector<uint8_t> bytes;
    for (const iovec &vector : std::span(vectors, static_cast<std::size_t>(count))) {
        const auto *base = static_cast<const uint8_t *>(vector.iov_base);
        bytes.insert(bytes.end(), base, base + vector.iov_len);
    }
    if (bytes.size() < 2 || last_request(bytes) != std::atoi(wanted))
        return real(fd, vectors, count);

    done = true;
    const iovec most{bytes.data(), bytes.size() - 1};
    const ssize_t written = real(fd, &most, 1);
    if (written != static_cast<ssize_t>(most.iov_len))
        return written;
    make_file(std::getenv("HELD_REPORT"));
    await_fifo(std::getenv("HELD_GO"));
    std::array<pollfd, 1> server{{{fd, POLLIN, 0}}};
    poll(server.data(), server.size(), patience_ms);
    return written;
}
