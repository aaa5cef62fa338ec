// The show's picture loaders against the decoders that a Linux program
// would reach for (SDL_image's IMG_Load for PCX, SDL's own SDL_LoadBMP) and
// against a floor that does only what any loader of these files must: read
// the whole file into memory, copy 64,000 pixels, set 256 colour registers.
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
#include "platform/dac.h"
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
    if (surface == nullptr || surface->w != width || surface->h != height ||
        surface->format->BitsPerPixel != 8 || surface->format->palette == nullptr)
        return false;
    picture.pixels.resize(screen_bytes);
    const auto *rows = static_cast<const uint8_t *>(surface->pixels);
    for (int y = 0; y < height; ++y)
        std::memcpy(&picture.pixels[static_cast<std::size_t>(y) * width], rows + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                    width);
    const SDL_Palette *palette = surface->format->palette;
    for (int index = 0; index < palette->ncolors && index < pc::Dac::register_count; ++index) {
        const SDL_Color c = palette->colors[index];
        picture.colours[static_cast<std::size_t>(index)] = {static_cast<uint8_t>(c.r >> 2), static_cast<uint8_t>(c.g >> 2),
                                                            static_cast<uint8_t>(c.b >> 2)};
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

struct Sample {
    std::string kind; // "pcx" or "bmp"
    std::string path;
};

int load_by_show(const Sample &sample, char *target)
{
    return sample.kind == "pcx" ? loadpcx(sample.path.c_str(), screen_bytes, target)
                                : loadbmp(sample.path.c_str(), width, height, target);
}

SDL_Surface *load_by_peer(const Sample &sample)
{
    return sample.kind == "pcx" ? IMG_Load(sample.path.c_str()) : SDL_LoadBMP(sample.path.c_str());
}

const char *peer_name(const Sample &sample) { return sample.kind == "pcx" ? "IMG_Load" : "SDL_LoadBMP"; }

// False, with the reason on standard error, when the peer's result differs
// from the show's.
bool peer_agrees(const Sample &sample)
{
    std::vector<char> target(segment_bytes);
    if (load_by_show(sample, target.data()) != 1) {
        std::fprintf(stderr, "decoding_bench: the show cannot open %s\n", sample.path.c_str());
        return false;
    }
    const Picture show = loaded_by_show(target);
    SDL_Surface *surface = load_by_peer(sample);
    Picture peer;
    const bool converted = as_picture(surface, peer);
    SDL_FreeSurface(surface);
    if (!converted) {
        std::fprintf(stderr, "decoding_bench: %s gives no 320x200 8-bit picture for %s: %s\n", peer_name(sample),
                     sample.path.c_str(), SDL_GetError());
        return false;
    }
    if (peer.pixels != show.pixels || peer.colours != show.colours) {
        std::fprintf(stderr, "decoding_bench: %s decodes %s otherwise than the show (%s differ)\n", peer_name(sample),
                     sample.path.c_str(), peer.pixels != show.pixels ? "pixels" : "colours");
        return false;
    }
    return true;
}

void register_benchmarks(const Sample &sample)
{
    const std::string prefix = sample.kind + "/";
    const std::string show_name = sample.kind == "pcx" ? "loadpcx" : "loadbmp";

    benchmark::RegisterBenchmark((prefix + show_name).c_str(), [sample](benchmark::State &state) {
        std::vector<char> target(segment_bytes);
        for (auto _ : state) {
            benchmark::DoNotOptimize(load_by_show(sample, target.data()));
            benchmark::ClobberMemory();
        }
    });
    benchmark::RegisterBenchmark((prefix + peer_name(sample)).c_str(), [sample](benchmark::State &state) {
        for (auto _ : state) {
            SDL_Surface *surface = load_by_peer(sample);
            benchmark::DoNotOptimize(surface);
            SDL_FreeSurface(surface);
        }
    });
    benchmark::RegisterBenchmark((prefix + "floor").c_str(), [sample](benchmark::State &state) {
        std::vector<uint8_t> buffer(segment_bytes);
        std::vector<char> target(segment_bytes);
        for (auto _ : state) {
            floor_load(sample.path, buffer, target.data());
            benchmark::ClobberMemory();
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: decoding_bench [--benchmark_...] SAMPLES_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::array samples{Sample{"pcx", folder + "/babylon5.pcx"}, Sample{"bmp", folder + "/nuages.bmp"}};

    for (const Sample &sample : samples) {
        // Read once, so that every timed load finds the file in the page cache.
        if (whole_file(sample.path).empty()) {
            std::fprintf(stderr, "decoding_bench: cannot read %s\n", sample.path.c_str());
            return 1;
        }
        if (!peer_agrees(sample))
            return 1;
    }
    for (const Sample &sample : samples)
        register_benchmarks(sample);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
