// The VGA's DAC: 256 colour registers of three 6-bit intensities, loaded
// through a write index (port 3C8h) and a data port (3C9h) that takes red,
// green and blue in turn and then moves on to the next register.
#ifndef PLATFORM_PC_DAC_H
#define PLATFORM_PC_DAC_H

#include <array>
#include <cstdint>

namespace pc {

struct Rgb {
    uint8_t r, g, b;

    bool operator==(const Rgb &) const = default;
};

class Dac {
public:
    static constexpr int register_count = 256;

    void set_write_index(uint8_t index);
    void write_data(uint8_t value);

    // The register's intensities, 0 to 63 each.
    [[nodiscard]] Rgb colour(uint8_t index) const { return registers_[index]; }
    // The register as the monitor shows it, 0 to 255 each.
    [[nodiscard]] Rgb colour8(uint8_t index) const;

    // A 6-bit intensity in 8 bits, rounded to nearest: 63 is 255.
    static constexpr uint8_t to_8bit(uint8_t intensity)
    {
        return static_cast<uint8_t>((intensity * 255 + 31) / 63);
    }

private:
    std::array<Rgb, register_count> registers_{};
    uint8_t write_index_ = 0;
    uint8_t component_ = 0; // 0 red, 1 green, 2 blue
};

extern Dac dac;

} // namespace pc

#endif
