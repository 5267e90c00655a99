// The restore path as a fuzz target: the processor's real restore given any bytes as the host or a
// session file would give them. A refused state must change nothing; an accepted one must save,
// restore and save again to the same bytes. A breach aborts the process, which the fuzzer records
// as a finding (and the corpus replay as a failed test).
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace restorefuzz
{
// States the processor itself writes, named: its default save, a save with values moved at random
// on several profiles, and a state of the oldest schema. They start the fuzzer off in the form
// that is accepted, so its mutations reach the checks behind the reader.
std::vector<std::pair<juce::String, juce::MemoryBlock>> ownSaves();
} // namespace restorefuzz
