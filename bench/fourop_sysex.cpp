// Throughput of the four-operator SysEx reader on a file of concatenated 32-voice banks at the
// reader's size limit.
#include "fourop/Sysex.h"
#include "fourop/Vmem.h"
#include "common/YamahaBulk.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Every record is the same initial voice, so all banks in the file are byte-for-byte equal.
std::vector<std::uint8_t> bankFile() {
    vr::Patch voice;
    voice.init();
    const auto record = vr::packVMEM(voice);
    std::vector<std::uint8_t> records;
    for (int i = 0; i < 32; ++i) records.insert(records.end(), record.begin(), record.end());
    std::vector<std::uint8_t> bank;
    vr::appendYamahaBulk(bank, 0, 4, records);
    // The size test counts the bank about to be added, so the file ends on a whole bank, less than
    // one bank below 8 MiB. An empty bank would make the loop endless.
    std::vector<std::uint8_t> file;
    while (file.size() + bank.size() <= 8u * 1024u * 1024u) file.insert(file.end(), bank.begin(), bank.end());
    return file;
}

void BM_ImportVmemFile(benchmark::State& state) {
    const auto file = bankFile();
    for (auto _ : state) {
        // The result is destroyed within each iteration, so freeing the patches is timed too.
        auto result = vr::importSysex(file);
        benchmark::DoNotOptimize(result.patches.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_ImportVmemFile)->Unit(benchmark::kMillisecond);

} // namespace
