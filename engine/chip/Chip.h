// opz::Chip: an emulation of the Yamaha YM2414 (OPZ) four-operator FM chip, eight channels.
// The four-operator engine drives it only through reset, register writes (address, then data)
// and one output frame per generate call. It is a plain value: no allocation anywhere.
#pragma once

#include <cstdint>

namespace opz {

class Chip {
public:
    // Observer of register writes, for tests and examination tools; never set on the audio path.
    using WriteObserver = void (*)(void* context, std::uint8_t address, std::uint8_t data);

    Chip();

    void reset();
    void write_address(std::uint8_t address);
    void write_data(std::uint8_t data);
    // One output frame (left, right) at clock / 64.
    void generate(std::int32_t out[2]);

    void observeWrites(WriteObserver observer, void* context);
    // Last value written to a register address (for tests).
    std::uint8_t reg(std::uint8_t address) const;

private:
    std::uint8_t address_ = 0;
    std::uint8_t regs_[256] = {};
    WriteObserver observer_ = nullptr;
    void* observerContext_ = nullptr;
};

} // namespace opz
