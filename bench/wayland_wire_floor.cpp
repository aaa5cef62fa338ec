// The Wayland floor wholly static: what bench/wayland_floor does, the same
// requests in the same order, spoken on the compositor's socket by this
// program itself, since Debian ships libwayland-client as a shared library
// alone. One full-screen xdg-shell toplevel, one shared-memory buffer at
// the output's whole scale, the 320 × 200 picture (RGB bytes, the file
// given as the argument) drawn nearest-neighbour into its 4:3 area; then it
// answers the compositor's pings and configures until it is killed.
//
//   wayland_wire_floor PICTURE.rgb
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "platform/pc/screen_geometry.h"

namespace {

// Together with the three bytes per pixel these fix the input at 192000 bytes, and the drawing
// loops scale from them.
constexpr int picture_width = 320;
constexpr int picture_height = 200;

// The display is object 1 from the moment of connecting, without being created, so the client's
// own numbers start at 2.
constexpr uint32_t display = 1;

// Frames messages over a stream socket, which keeps no message boundaries: bytes read past one
// event wait in buffered_ for the next call. The descriptor is borrowed and is not closed here.
class Wire {
public:
    explicit Wire(int fd) : fd_(fd) {}

    // A request: the words after the header, and a file descriptor to pass.
    void send(uint32_t object, uint16_t opcode, const std::vector<uint32_t> &words, int passed = -1) const
    {
        // The second word holds the whole message's byte count, header included, above the 16-bit
        // opcode: one argument word with opcode 1 gives 12 << 16 | 1, or 0x000C0001. The count
        // must fit in 16 bits.
        std::vector<uint32_t> message{object, static_cast<uint32_t>((8 + words.size() * 4) << 16 | opcode)};
        message.insert(message.end(), words.begin(), words.end());
        iovec part{message.data(), message.size() * 4};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
        // A descriptor travels as ancillary data beside the bytes, not as an argument word, and
        // the receiver gets its own duplicate. Without one, msg_control stays null.
        if (passed >= 0) {
            header.msg_control = control.data();
            header.msg_controllen = control.size();
            cmsghdr *rights = CMSG_FIRSTHDR(&header);
            rights->cmsg_level = SOL_SOCKET;
            rights->cmsg_type = SCM_RIGHTS;
            rights->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(rights), &passed, sizeof(int));
        }
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a fatal SIGPIPE;
        // the program then ends with status 1.
        if (sendmsg(fd_, &header, MSG_NOSIGNAL) < 0)
            std::exit(1);
    }

    // The next event: its object, opcode and argument words.
    bool next(uint32_t &object, uint16_t &opcode, std::vector<uint32_t> &words)
    {
        // The first test guards the second, as the size can be read only once 8 bytes are there.
        // With a header announcing 20 bytes, reading goes on until 20 are buffered. The floor of 8
        // lets a smaller announced size leave the loop and be refused below.
        while (buffered_.size() < 8 || buffered_.size() < std::max<std::size_t>(size_of_first(), 8)) {
            std::array<char, 4096> chunk{};
            const ssize_t count = read(fd_, chunk.data(), chunk.size());
            if (count <= 0)
                return false;
            buffered_.insert(buffered_.end(), chunk.begin(), chunk.begin() + count);
        }
        const std::size_t size = size_of_first();
        // A size below 8 would leave no room for the two header words used below, and arguments
        // come in whole words.
        if (size < 8 || size % 4 != 0)
            return false;
        std::vector<uint32_t> message(size / 4);
        std::memcpy(message.data(), buffered_.data(), size);
        buffered_.erase(buffered_.begin(), buffered_.begin() + static_cast<std::ptrdiff_t>(size));
        object = message[0];
        opcode = static_cast<uint16_t>(message[1] & 0xFFFF);
        words.assign(message.begin() + 2, message.end());
        return true;
    }

private:
    // Needs at least 8 buffered bytes; the caller checks that first.
    [[nodiscard]] std::size_t size_of_first() const
    {
        uint32_t second = 0;
        std::memcpy(&second, buffered_.data() + 4, 4);
        return second >> 16;
    }

    int fd_;
    std::vector<char> buffered_;
};

// A string argument: its length with the terminating zero, then its bytes
// padded to a whole word.
void put_string(std::vector<uint32_t> &words, std::string_view text)
{
    words.push_back(static_cast<uint32_t>(text.size() + 1));
    // Rounds the text plus its terminating zero up to whole words: "wl_shm" has 6 bytes, so the
    // length word is 7 and (6 + 4) / 4 gives 2 words. The zero fill supplies both terminator and
    // padding.
    std::vector<uint32_t> padded((text.size() + 4) / 4, 0);
    // The bytes in memory order: the wire is in the host's byte order,
    // little-endian here.
    for (std::size_t i = 0; i < text.size(); ++i)
        padded[i / 4] |= uint32_t{static_cast<uint8_t>(text[i])} << (8 * (i % 4));
    words.insert(words.end(), padded.begin(), padded.end());
}

// `at` is the index of the length word. The view points into `words`, so it ends when the next
// event overwrites them; a length of 0 gives an empty view.
std::string_view get_string(const std::vector<uint32_t> &words, std::size_t at)
{
    return {reinterpret_cast<const char *>(&words[at + 1]), words[at] > 0 ? words[at] - 1 : 0};
}

// The objects this client makes, numbered in the order it makes them, as
// the compositor wants new ones.
struct Objects {
    uint32_t next = 2;
    uint32_t make() { return next++; }
    // In these fields 0 means that the object has not been made yet.
    uint32_t registry = 0;
    uint32_t compositor = 0;
    uint32_t shm = 0;
    uint32_t wm_base = 0;
    uint32_t output = 0;
    uint32_t surface = 0;
    uint32_t xdg_surface = 0;
    uint32_t toplevel = 0;
};

struct State {
    Objects objects;
    // Stand in for the output's mode and scale until its events arrive, or if no output is
    // announced.
    int output_width = 640;
    int output_height = 480;
    int scale = 1;
    // The buffer's size in pixels, scale already multiplied in; set by the toplevel's configure
    // event.
    int width = 0;
    int height = 0;
    bool configured = false;
    bool shown = false;
};

void bind(const Wire &wire, uint32_t registry, uint32_t name, std::string_view interface, uint32_t version,
          uint32_t id)
{
    // The registry's bind request does not imply a type for the new object, so the interface name
    // and version go before its id.
    std::vector<uint32_t> words{name};
    put_string(words, interface);
    words.push_back(version);
    words.push_back(id);
    wire.send(registry, 0, words);
}

// What one event means to this client; false when the compositor refused
// a request.
bool handle(const Wire &wire, State &state, uint32_t object, uint16_t opcode, const std::vector<uint32_t> &words)
{
    // The display's error event carries the object, a code and then the message, hence the string
    // at word 2.
    if (object == display && opcode == 0) {
        std::fprintf(stderr, "wayland_wire_floor: %.*s\n", static_cast<int>(get_string(words, 2).size()),
                     get_string(words, 2).data());
        return false;
    }
    Objects &ids = state.objects;
    if (object == ids.registry && opcode == 0) {
        const uint32_t name = words[0];
        const std::string_view interface = get_string(words, 1);
        // Binds only the first global of each interface, so with two outputs the first announced
        // gives size and scale. The id is made right before it is sent, which keeps ids in request
        // order.
        const auto once = [&](uint32_t &id, uint32_t version) {
            if (id == 0) {
                id = ids.make();
                bind(wire, ids.registry, name, interface, version, id);
            }
        };
        if (interface == "wl_compositor")
            once(ids.compositor, 4);
        else if (interface == "wl_shm")
            once(ids.shm, 1);
        else if (interface == "xdg_wm_base")
            once(ids.wm_base, 1);
        else if (interface == "wl_output")
            once(ids.output, 2);
    } else if (object == ids.output && opcode == 1) {
        // Bit 0 marks the output's current mode; other modes it lists are passed over.
        if ((words[0] & 1U) != 0) {
            state.output_width = static_cast<int>(words[1]);
            state.output_height = static_cast<int>(words[2]);
        }
    } else if (object == ids.output && opcode == 3) {
        // The scale is a divisor in the toplevel's configure below, so it must not be 0.
        state.scale = std::max(static_cast<int>(words[0]), 1);
    } else if (object == ids.wm_base && opcode == 0) {
        // The pong must return the ping's own serial.
        wire.send(ids.wm_base, 3, {words[0]});
    } else if (object == ids.toplevel && opcode == 0) {
        const auto width = static_cast<int32_t>(words[0]);
        const auto height = static_cast<int32_t>(words[1]);
        // A width or height of 0 leaves the choice to the client, which then takes the output's
        // mode. Dividing before multiplying keeps the result a multiple of the scale, as the
        // buffer needs: 1367 at scale 2 becomes 1366.
        state.width = (width > 0 ? width : state.output_width / state.scale) * state.scale;
        state.height = (height > 0 ? height : state.output_height / state.scale) * state.scale;
    } else if (object == ids.xdg_surface && opcode == 0) {
        // This event closes a configure sequence, so the toplevel's size has already been stored.
        // Its serial must be acknowledged before the commit that answers it.
        wire.send(ids.xdg_surface, 4, {words[0]});
        state.configured = true;
        // The size stays the first one; the compositor still waits for a commit.
        if (state.shown)
            wire.send(ids.surface, 6, {});
    }
    return true;
}

// `done` is a reference because handle() changes the flag behind it while the loop runs; a copy
// would not see that.
bool dispatch_until(Wire &wire, State &state, const bool &done)
{
    uint32_t object = 0;
    uint16_t opcode = 0;
    std::vector<uint32_t> words;
    while (!done) {
        if (!wire.next(object, opcode, words) || !handle(wire, state, object, opcode, words))
            return false;
    }
    return true;
}

// Until the compositor has answered everything asked so far.
bool roundtrip(Wire &wire, State &state)
{
    // Requests are processed in order, so the callback's event arrives after the events that
    // earlier requests caused. Those go through handle() on the way.
    const uint32_t callback = state.objects.make();
    wire.send(display, 0, {callback});
    uint32_t object = 0;
    uint16_t opcode = 0;
    std::vector<uint32_t> words;
    for (;;) {
        if (!wire.next(object, opcode, words))
            return false;
        if (object == callback && opcode == 0)
            return true;
        if (!handle(wire, state, object, opcode, words))
            return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    static std::array<uint8_t, picture_width * picture_height * 3> picture{};
    FILE *file = argc == 2 ? std::fopen(argv[1], "rb") : nullptr;
    // A short file is refused like a missing one; bytes beyond the picture are ignored.
    if (file == nullptr || std::fread(picture.data(), 1, picture.size(), file) != picture.size()) {
        std::fprintf(stderr, "usage: wayland_wire_floor PICTURE.rgb (320 x 200 RGB bytes)\n");
        return 2;
    }
    std::fclose(file);

    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const char *name = std::getenv("WAYLAND_DISPLAY");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", runtime ? runtime : "",
                  name ? name : "wayland-0");
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "wayland_wire_floor: no compositor\n");
        return 1;
    }
    Wire wire(fd);
    State state;
    Objects &ids = state.objects;
    ids.registry = ids.make();
    wire.send(display, 1, {ids.registry});
    // The first round trip brings the globals, and handle() binds them during it. The output's
    // mode and scale answer those binds, so it takes the second to be sure of having them.
    if (!roundtrip(wire, state) || !roundtrip(wire, state))
        return 1;
    // The output is not required, since State has default sizes.
    if (ids.compositor == 0 || ids.shm == 0 || ids.wm_base == 0) {
        std::fprintf(stderr, "wayland_wire_floor: no xdg-shell or shared memory\n");
        return 1;
    }
    ids.surface = ids.make();
    wire.send(ids.compositor, 0, {ids.surface});
    ids.xdg_surface = ids.make();
    wire.send(ids.wm_base, 2, {ids.xdg_surface, ids.surface});
    ids.toplevel = ids.make();
    wire.send(ids.xdg_surface, 1, {ids.toplevel});
    // The null output leaves the choice of screen to the compositor.
    wire.send(ids.toplevel, 11, {0});
    // This commit without a buffer asks for the first configure; attaching a buffer before
    // acknowledging that one is a protocol error.
    wire.send(ids.surface, 6, {});
    if (!dispatch_until(wire, state, state.configured))
        return 1;

    const int stride = state.width * 4;
    const auto size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(state.height);
    const int memory = memfd_create("floor", MFD_CLOEXEC);
    // A new memfd is empty, so it needs its size before the mapping can be written.
    if (memory < 0 || ftruncate(memory, static_cast<off_t>(size)) != 0)
        return 1;
    auto *pixels = static_cast<uint32_t *>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0));
    if (pixels == MAP_FAILED)
        return 1;
#ifdef MADV_POPULATE_WRITE
    // Brings in all pages with one call instead of a fault at each first touch. It is only a help:
    // if it fails, the pages still come on demand.
    madvise(pixels, size, MADV_POPULATE_WRITE);
#endif
    // Black, then each picture row drawn once and copied down the display
    // rows that show it.
    const pc::Area area = pc::screen_area(state.width, state.height);
    const auto width = static_cast<std::size_t>(state.width);
    std::fill(pixels, pixels + width * static_cast<std::size_t>(state.height), 0xFF000000);
    // The source column for each area column, worked out once for all rows: at width 1440, x =
    // 1439 gives 1439 * 320 / 1440 = 319, the last column.
    std::vector<int> columns(static_cast<std::size_t>(area.width));
    for (int x = 0; x < area.width; ++x)
        columns[static_cast<std::size_t>(x)] = x * picture_width / area.width;
    int previous = -1;
    for (int y = 0; y < area.height; ++y) {
        uint32_t *row = pixels + static_cast<std::size_t>(area.y + y) * width + static_cast<std::size_t>(area.x);
        // Does not decrease as y grows, so comparing with the previous row finds every repeat: at
        // height 1080, y = 0 to 5 give row 0 and y = 6 gives row 1.
        const int sy = y * picture_height / area.height;
        if (sy == previous) {
            // One buffer width back is the same place on the display row above. The first row
            // cannot come here, as `previous` starts at -1.
            std::copy_n(row - width, area.width, row);
            continue;
        }
        for (int x = 0; x < area.width; ++x) {
            const uint8_t *rgb = &picture[static_cast<std::size_t>(
                (sy * picture_width + columns[static_cast<std::size_t>(x)]) * 3)];
            row[x] = 0xFF000000 | (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
        }
        previous = sy;
    }
    const auto w = static_cast<uint32_t>(state.width);
    const auto h = static_cast<uint32_t>(state.height);
    const uint32_t pool = ids.make();
    wire.send(ids.shm, 0, {pool, static_cast<uint32_t>(size)}, memory);
    const uint32_t buffer = ids.make();
    wire.send(pool, 0, {buffer, 0, w, h, static_cast<uint32_t>(stride), 1 /* XRGB8888 */});
    // Makes the surface's size the buffer's divided by the scale: 3840 pixels at scale 2 cover
    // 1920 units.
    wire.send(ids.surface, 8, {static_cast<uint32_t>(state.scale)});
    wire.send(ids.surface, 1, {buffer, 0, 0});
    // This damage request counts in buffer pixels, so w and h go unscaled; it exists from surface
    // version 4, the version bound for the compositor.
    wire.send(ids.surface, 9, {0, 0, w, h});
    // Scale, buffer and damage are pending until this commit applies them together.
    wire.send(ids.surface, 6, {});
    // From here handle() follows each acknowledged configure with a commit.
    state.shown = true;
    const bool never = false;
    // With a flag that stays false, this returns only when reading fails or the compositor reports
    // an error.
    dispatch_until(wire, state, never);
    return 0;
}
