// The show's picture loaders against the decoders that a Linux program
// would reach for (SDL_image's IMG_Load for PCX, SDL's own SDL_LoadBMP) and
// against a floor that does only what any loader of these files must: read
// the whole file into memory, copy 64,000 pixels, set 256 colour registers;
// and a stream floor for each, that reads the file through a stream with
// the loaders' 64 KiB buffer as its format asks a loader reading a stream
// to: for PCX one byte at a time, as a run-length decoder must, for BMP
// its header, colour table and rows in as many reads.
//
//   decoding_bench [--benchmark_...] SAMPLES_FOLDER
//
// Before anything is timed, each peer's picture and palette are checked
// against what the show's loader left in display memory and the DAC: a peer
// that decodes something else is no peer, and the program stops.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "pictures/pictures.h"
#include "platform/pc/dac.h"
#include "vga/vga.h"

namespace {

constexpr int width = 320;
constexpr int height = 200;
constexpr std::size_t screen_bytes = std::size_t{width} * height;
constexpr std::size_t segment_bytes = 65536;

// What a load leaves behind: the screen's pixels and the 256 registers.
struct Picture {
    std::vector<uint8_t> pixels;
    std::array<pc::Rgb, pc::Dac::register_count> colours{};

    bool operator==(const Picture &) const = default;
};

Picture loaded_by_show(const std::vector<char> &target)
{
    Picture picture;
    picture.pixels.assign(target.begin(), target.begin() + screen_bytes);
    for (int index = 0; index < pc::Dac::register_count; ++index)
        picture.colours[static_cast<std::size_t>(index)] = pc::dac.colour(static_cast<uint8_t>(index));
    return picture;
}

// An 8-bit SDL surface as the DAC would hold it: 6 bits a component.
bool as_picture(const SDL_Surface *surface, Picture &picture)
{
    if (surface == nullptr || surface->w != width || surface->h != height || surface->format->BitsPerPixel != 8 ||
        surface->format->palette == nullptr)
        return false;
    picture.pixels.resize(screen_bytes);
    const auto *rows = static_cast<const uint8_t *>(surface->pixels);
    for (int y = 0; y < height; ++y)
        std::memcpy(&picture.pixels[static_cast<std::size_t>(y) * width],
                    rows + static_cast<std::ptrdiff_t>(y) * surface->pitch, width);
    const SDL_Palette *palette = surface->format->palette;
    for (int index = 0; index < palette->ncolors && index < pc::Dac::register_count; ++index) {
        const SDL_Color c = palette->colors[index];
        picture.colours[static_cast<std::size_t>(index)] = {
            static_cast<uint8_t>(c.r >> 2), static_cast<uint8_t>(c.g >> 2), static_cast<uint8_t>(c.b >> 2)};
    }
    return true;
}

std::vector<uint8_t> whole_file(const std::string &path)
{
    std::vector<uint8_t> bytes;
    if (FILE *file = std::fopen(path.c_str(), "rb")) {
        std::array<uint8_t, 65536> chunk{};
        std::size_t count = 0;
        while ((count = std::fread(chunk.data(), 1, chunk.size(), file)) > 0)
            bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
        std::fclose(file);
    }
    return bytes;
}

// The floor: one read of the whole file into a buffer that is already
// there, 64,000 bytes copied to the target, 256 registers set.
void floor_load(const std::string &path, std::vector<uint8_t> &buffer, char *target)
{
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return;
    struct stat status {};
    fstat(file, &status);
    const auto size = static_cast<std::size_t>(status.st_size);
    if (buffer.size() < size)
        buffer.resize(size);
    const ssize_t got = read(file, buffer.data(), size);
    close(file);
    benchmark::DoNotOptimize(got);
    std::memcpy(target, buffer.data(), screen_bytes);
    for (int index = 0; index < pc::Dac::register_count; ++index) {
        const uint8_t *entry = &buffer[static_cast<std::size_t>(index) * 3];
        setpal(static_cast<uint8_t>(index), entry[0] >> 2, entry[1] >> 2, entry[2] >> 2);
    }
}

// The second floor: the same, but every byte of the file taken one at a
// time from a stream with the loaders' 64 KiB buffer (the last 768 bytes,
// the palette, read as they are).
void byte_floor_load(const std::string &path, char *target)
{
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return;
    std::array<char, 65536> stream_buffer{};
    std::setvbuf(file, stream_buffer.data(), _IOFBF, stream_buffer.size());
    std::array<uint8_t, 768> palette{};
    std::size_t count = 0;
    int byte = 0;
    while ((byte = getc_unlocked(file)) != EOF) {
        if (count < screen_bytes)
            target[count] = static_cast<char>(byte);
        palette[count % palette.size()] = static_cast<uint8_t>(byte);
        ++count;
    }
    std::fclose(file);
    for (int index = 0; index < pc::Dac::register_count; ++index) {
        const uint8_t *entry = &palette[static_cast<std::size_t>(index) * 3];
        setpal(static_cast<uint8_t>(index), entry[0] >> 2, entry[1] >> 2, entry[2] >> 2);
    }
}

// The BMP stream floor: the header and colour table in one read, then
// the 200 rows of 320 bytes one read each.
void row_floor_load(const std::string &path, char *target)
{
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return;
    std::array<char, 65536> stream_buffer{};
    std::setvbuf(file, stream_buffer.data(), _IOFBF, stream_buffer.size());
    std::array<uint8_t, 54 + 1024> header{};
    benchmark::DoNotOptimize(std::fread(header.data(), 1, header.size(), file));
    for (int row = height - 1; row >= 0; --row)
        benchmark::DoNotOptimize(std::fread(target + static_cast<std::ptrdiff_t>(row) * width, 1, width, file));
    std::fclose(file);
    for (int index = 0; index < pc::Dac::register_count; ++index) {
        const uint8_t *entry = &header[54 + static_cast<std::size_t>(index) * 4];
        setpal(static_cast<uint8_t>(index), entry[2] >> 2, entry[1] >> 2, entry[0] >> 2);
    }
}

// The folder holding the sample pictures, from the command line.
std::string samples;

enum class Kind { pcx, bmp };

std::string sample_path(Kind kind) { return samples + (kind == Kind::pcx ? "/babylon5.pcx" : "/nuages.bmp"); }

int load_by_show(Kind kind, const std::string &path, char *target)
{
    return kind == Kind::pcx ? loadpcx(path.c_str(), screen_bytes, target)
                             : loadbmp(path.c_str(), width, height, target);
}

SDL_Surface *load_by_peer(Kind kind, const std::string &path)
{
    return kind == Kind::pcx ? IMG_Load(path.c_str()) : SDL_LoadBMP(path.c_str());
}

const char *peer_name(Kind kind) { return kind == Kind::pcx ? "IMG_Load" : "SDL_LoadBMP"; }

// False, with the reason on standard error, when the peer's result differs
// from the show's.
bool peer_agrees(Kind kind)
{
    const std::string path = sample_path(kind);
    std::vector<char> target(segment_bytes);
    if (load_by_show(kind, path, target.data()) != 1) {
        std::fprintf(stderr, "decoding_bench: the show cannot open %s\n", path.c_str());
        return false;
    }
    const Picture show = loaded_by_show(target);
    SDL_Surface *surface = load_by_peer(kind, path);
    Picture peer;
    const bool converted = as_picture(surface, peer);
    SDL_FreeSurface(surface);
    if (!converted) {
        std::fprintf(stderr, "decoding_bench: %s gives no 320x200 8-bit picture for %s: %s\n", peer_name(kind),
                     path.c_str(), SDL_GetError());
        return false;
    }
    if (peer != show) {
        std::fprintf(stderr, "decoding_bench: %s decodes %s otherwise than the show (%s differ)\n",
                     peer_name(kind), path.c_str(), peer.pixels != show.pixels ? "pixels" : "colours");
        return false;
    }
    return true;
}

void show(benchmark::State &state, Kind kind)
{
    const std::string path = sample_path(kind);
    std::vector<char> target(segment_bytes);
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(load_by_show(kind, path, target.data()));
        benchmark::ClobberMemory();
    }
}

void peer(benchmark::State &state, Kind kind)
{
    const std::string path = sample_path(kind);
    for ([[maybe_unused]] auto _ : state) {
        SDL_Surface *surface = load_by_peer(kind, path);
        benchmark::DoNotOptimize(surface);
        SDL_FreeSurface(surface);
    }
}

void floor(benchmark::State &state, Kind kind)
{
    const std::string path = sample_path(kind);
    std::vector<uint8_t> buffer(segment_bytes);
    std::vector<char> target(segment_bytes);
    for ([[maybe_unused]] auto _ : state) {
        floor_load(path, buffer, target.data());
        benchmark::ClobberMemory();
    }
}

void stream_floor(benchmark::State &state, Kind kind)
{
    const std::string path = sample_path(kind);
    std::vector<char> target(segment_bytes);
    for ([[maybe_unused]] auto _ : state) {
        if (kind == Kind::pcx)
            byte_floor_load(path, target.data());
        else
            row_floor_load(path, target.data());
        benchmark::ClobberMemory();
    }
}

// Named kind/decoder, as the report reads them: the macro takes the name as
// it is written, so the layout keeps its slashes bare.
// clang-format off
BENCHMARK_CAPTURE(show, pcx/loadpcx, Kind::pcx);
BENCHMARK_CAPTURE(peer, pcx/IMG_Load, Kind::pcx);
BENCHMARK_CAPTURE(floor, pcx/floor, Kind::pcx);
BENCHMARK_CAPTURE(stream_floor, pcx/stream_floor, Kind::pcx);
BENCHMARK_CAPTURE(show, bmp/loadbmp, Kind::bmp);
BENCHMARK_CAPTURE(peer, bmp/SDL_LoadBMP, Kind::bmp);
BENCHMARK_CAPTURE(floor, bmp/floor, Kind::bmp);
BENCHMARK_CAPTURE(stream_floor, bmp/stream_floor, Kind::bmp);
// clang-format on

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: decoding_bench [--benchmark_...] SAMPLES_FOLDER\n");
        return 2;
    }
    samples = argv[1];
    for (const Kind kind : {Kind::pcx, Kind::bmp}) {
        // Read once, so that every timed load finds the file in the page cache.
        if (whole_file(sample_path(kind)).empty()) {
            std::fprintf(stderr, "decoding_bench: cannot read %s\n", sample_path(kind).c_str());
            return 1;
        }
        if (!peer_agrees(kind))
            return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
