// Every four-operator factory voice as a list to measure, shared out among a few threads, and
// engines prepared for the rates the tables play at (copied rather than prepared anew for every
// render: preparing works out the resampling table).
#pragma once

#include "Audition.h"

#include "fourop/FactoryVoices.h"
#include "fourop/VireoEngine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fourop {

inline constexpr std::array<int, 8> models{0, 1, 2, 3, 4, 5, 8, 9}; // 9: the list the DX27 and DX100 share

struct Voice {
    int model;
    std::size_t index;
    const vr::Patch* patch;
    std::string who;
};

// Every voice of every model; under the sanitizers a sample of them, plus every voice that `keep`
// names (given the voice and its index in its model's list).
inline std::vector<Voice> allVoices(bool (*keep)(const vr::Patch&, std::size_t) = nullptr) {
    std::vector<Voice> voices;
    for (int model : models) {
        const auto& list = vr::modelFactoryPatches(model);
        for (std::size_t i = 0; i < list.size(); ++i)
            if (i % audition::stride == 0 || (keep != nullptr && keep(list[i], i)))
                voices.push_back({model, i, &list[i], std::string(vr::modelName(model)) + " #" + std::to_string(i + 1) + " " + list[i].name()});
    }
    return voices;
}

// Runs measure(voice) for every voice, shared out among a few threads; results in voice order.
template <typename Result, typename Measure>
std::vector<Result> measureAll(const std::vector<Voice>& voices, Measure measure) {
    std::vector<Result> results(voices.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k = next++; k < voices.size(); k = next++) results[k] = measure(voices[k]);
    };
    std::vector<std::thread> threads(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    for (auto& t : threads) t = std::thread(work);
    for (auto& t : threads) t.join();
    return results;
}

// A new engine prepared for 44.1, 48 or 50 kHz.
inline std::unique_ptr<vr::VireoEngine> preparedEngine(double rate) {
    static constexpr std::array<double, 3> rates{44100.0, 48000.0, 50000.0};
    static const auto prepared = [] {
        std::array<std::unique_ptr<vr::VireoEngine>, rates.size()> engines;
        for (std::size_t k = 0; k < rates.size(); ++k) {
            engines[k] = std::make_unique<vr::VireoEngine>();
            engines[k]->prepare(rates[k]);
        }
        return engines;
    }();
    for (std::size_t k = 0; k < rates.size(); ++k)
        if (rates[k] == rate) return std::make_unique<vr::VireoEngine>(*prepared[k]);
    throw std::invalid_argument("no engine prepared for that rate");
}

// A prepared engine playing the voice on its own model's LFO speed scale.
inline std::unique_ptr<vr::VireoEngine> engineFor(const Voice& v, double rate) {
    auto engine = preparedEngine(rate);
    engine->lfoHzMode = v.model != 0;
    engine->setPatch(0, *v.patch);
    return engine;
}

} // namespace fourop
