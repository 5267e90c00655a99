// Shared fixture of the four-operator engine tests: an engine on the heap (it carries a 128 KiB
// resampling table) whose chip reports every register write into a log.
#pragma once

#include "fourop/VireoEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vr::test {

struct Write {
    int address;
    int data;
    bool operator==(const Write&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Write& w) {
    return os << "{0x" << std::hex << w.address << ", 0x" << w.data << std::dec << "}";
}

class VireoEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<VireoEngine>();
        engine->chip.observeWrites(
            [](void* context, std::uint8_t address, std::uint8_t data) {
                static_cast<std::vector<Write>*>(context)->push_back({address, data});
            },
            &writes);
        engine->prepare(48000.0);
        writes.clear();
    }

    // The initial voice with changes applied by `edit`, stored into patch slot 0.
    template <typename Edit> void usePatch(Edit edit) {
        Patch p;
        p.init();
        edit(p);
        ASSERT_TRUE(p.valid());
        engine->setPatch(0, p);
        writes.clear();
    }

    // Renders until the chip has generated one more frame. Notes keyed on before it have then
    // sounded for a frame, so that a key off takes effect at once (a note is keyed for one chip
    // frame at least).
    void chipFrame() {
        const auto frames = engine->chipFrames;
        while (engine->chipFrames == frames) engine->next();
    }

    // Last value written to `address` since the log was cleared.
    std::optional<int> last(int address) const {
        for (auto it = writes.rbegin(); it != writes.rend(); ++it)
            if (it->address == address) return it->data;
        return std::nullopt;
    }

    int count(int address) const {
        int n = 0;
        for (const auto& w : writes) n += w.address == address;
        return n;
    }

    // Key events of chip channel c in the log: true = key on, false = key off.
    std::vector<bool> keyEvents(int c) const {
        std::vector<bool> events;
        for (const auto& w : writes)
            if (w.address == 0x20 + c) events.push_back((w.data & 0x40) != 0);
        return events;
    }

    std::unique_ptr<VireoEngine> engine;
    std::vector<Write> writes;
};

} // namespace vr::test
