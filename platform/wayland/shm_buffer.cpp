#include "platform/wayland/shm_buffer.h"

#include <cstddef>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace wayland {

namespace {

void on_release(void *data, wl_buffer * /*buffer*/) { static_cast<ShmBuffer *>(data)->released(); }

constexpr wl_buffer_listener buffer_listener{on_release};

} // namespace

std::unique_ptr<ShmBuffer> ShmBuffer::create(wl_shm *shm, int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const int stride = width * 4;
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int fd = memfd_create("diaporama", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        return nullptr;
    }
    void *memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
#ifdef MADV_POPULATE_WRITE
    // Fresh memory, which drawing would fault in page by page: one call
    // maps it all (where the kernel cannot, drawing faults it in as ever).
    madvise(memory, size, MADV_POPULATE_WRITE);
#endif
    Proxy<wl_buffer> buffer;
    {
        // The buffer keeps the memory for the compositor; the pool, gone at
        // the end of this block, and the file are no longer needed.
        const Proxy<wl_shm_pool> pool(wl_shm_create_pool(shm, fd, static_cast<int32_t>(size)));
        buffer.reset(wl_shm_pool_create_buffer(pool.get(), 0, width, height, stride, WL_SHM_FORMAT_XRGB8888));
    }
    close(fd);
    std::unique_ptr<ShmBuffer> result(
        new ShmBuffer(width, height, std::span<uint32_t>(static_cast<uint32_t *>(memory), size / sizeof(uint32_t)),
                      std::move(buffer)));
    wl_buffer_add_listener(result->buffer(), &buffer_listener, result.get());
    return result;
}

ShmBuffer::ShmBuffer(int width, int height, std::span<uint32_t> pixels, Proxy<wl_buffer> buffer)
    : width_(width), height_(height), pixels_(pixels), buffer_(std::move(buffer))
{
}

ShmBuffer::~ShmBuffer()
{
    // The compositor's buffer goes before the memory it was made of.
    buffer_.reset();
    munmap(pixels_.data(), pixels_.size_bytes());
}

} // namespace wayland
