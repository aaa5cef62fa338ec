#include "platform/wayland/shm_buffer.h"

#include <cstddef>
#include <sys/mman.h>
#include <unistd.h>

namespace pc::wayland {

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
    wl_shm_pool *pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
    wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the memory for the compositor; the pool and the file
    // are no longer needed.
    wl_shm_pool_destroy(pool);
    close(fd);
    std::unique_ptr<ShmBuffer> result(new ShmBuffer(
        width, height,
        std::span<uint32_t>(static_cast<uint32_t *>(memory), size / sizeof(uint32_t)), buffer));
    wl_buffer_add_listener(buffer, &buffer_listener, result.get());
    return result;
}

ShmBuffer::ShmBuffer(int width, int height, std::span<uint32_t> pixels, wl_buffer *buffer)
    : width_(width), height_(height), pixels_(pixels), buffer_(buffer)
{
}

ShmBuffer::~ShmBuffer()
{
    wl_buffer_destroy(buffer_);
    munmap(pixels_.data(), pixels_.size_bytes());
}

} // namespace pc::wayland
