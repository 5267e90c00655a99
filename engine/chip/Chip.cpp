// Placeholder body of the OPZ emulator: records register writes and outputs silence.
#include "chip/Chip.h"

namespace opz {

Chip::Chip() { reset(); }

void Chip::reset() {
    for (auto& r : regs_) r = 0;
    address_ = 0;
}

void Chip::write_address(std::uint8_t address) { address_ = address; }

void Chip::write_data(std::uint8_t data) {
    regs_[address_] = data;
    if (observer_) observer_(observerContext_, address_, data);
}

void Chip::generate(std::int32_t out[2]) {
    out[0] = 0;
    out[1] = 0;
}

void Chip::observeWrites(WriteObserver observer, void* context) {
    observer_ = observer;
    observerContext_ = context;
}

std::uint8_t Chip::reg(std::uint8_t address) const { return regs_[address]; }

} // namespace opz
