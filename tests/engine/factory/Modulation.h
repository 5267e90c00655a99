// Measures the slow movement of a held note from its audio, as a listener hears it: the pitch of
// its strongest partial and its level, frame by frame, and the rate and peak-to-peak depth of
// their wobble.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <vector>

namespace modulation {

inline constexpr double hop = 0.0025;   // seconds between frames
inline constexpr double frame = 0.040;  // seconds of audio in one (Hann-windowed) frame

// A value per frame, `hop` seconds apart.
using Track = std::vector<double>;

// In-place radix-2 FFT (size a power of two).
inline void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const auto w = std::polar(1.0, -2.0 * std::numbers::pi / double(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> t(1.0);
            for (std::size_t k = 0; k < len / 2; ++k, t *= w) {
                const auto u = a[i + k], v = a[i + k + len / 2] * t;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

inline std::vector<double> hannWindow(std::size_t n) {
    std::vector<double> w(n);
    for (std::size_t i = 0; i < n; ++i) w[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (double(i) + 0.5) / double(n));
    return w;
}

// The spectrum of the samples from x[start] under `window`, zero-padded to a.size().
template <typename Sample>
void spectrum(std::vector<std::complex<double>>& a, const std::vector<Sample>& x, std::size_t start, const std::vector<double>& window) {
    std::fill(a.begin(), a.end(), 0.0);
    for (std::size_t i = 0; i < window.size() && start + i < x.size(); ++i) a[i] = double(x[start + i]) * window[i];
    fft(a);
}

// Frequency in Hz of the strongest peak between `low` and `high` Hz of the spectrum of
// `window`-ed samples from x[start]; the peak is refined between its neighbours.
template <typename Sample>
double strongestPeak(std::vector<std::complex<double>>& a, const std::vector<Sample>& x, std::size_t start,
                     const std::vector<double>& window, double rate, double low, double high) {
    const std::size_t size = a.size();
    spectrum(a, x, start, window);
    const auto lo = std::size_t(low * double(size) / rate), hi = std::size_t(high * double(size) / rate);
    std::size_t best = lo;
    for (std::size_t k = lo; k <= hi; ++k)
        if (std::norm(a[k]) > std::norm(a[best])) best = k;
    const double l = std::abs(a[best - 1]), c = std::abs(a[best]), r = std::abs(a[best + 1]);
    const double d = l - 2 * c + r;
    const double offset = d != 0 ? std::clamp(0.5 * (l - r) / d, -0.5, 0.5) : 0.0;
    return (double(best) + offset) * rate / double(size);
}

// Frequency of the strongest partial between 40 Hz and `highest` Hz in the 8192 samples from
// `start`.
inline double strongestPartial(const std::vector<float>& x, std::size_t start, double rate, double highest = 6000.0) {
    std::vector<std::complex<double>> a(8192);
    return strongestPeak(a, x, start, hannWindow(a.size()), rate, 40.0, highest);
}

// Pitch in cents against `partial` Hz, frame by frame: the phase advance of that partial between
// neighbouring frames (a vibrato moves every partial by the same number of cents).
inline Track pitchCents(const std::vector<float>& x, double partial, double rate) {
    const auto n = std::size_t(frame * rate), step = std::size_t(hop * rate);
    std::vector<std::complex<double>> base(x.size());
    const double w = 2.0 * std::numbers::pi * partial / rate;
    for (std::size_t i = 0; i < x.size(); ++i) base[i] = double(x[i]) * std::polar(1.0, -w * double(i));
    const auto window = hannWindow(n);
    Track cents;
    double previous = 0;
    for (std::size_t t = 0; t + n <= x.size(); t += step) {
        std::complex<double> s{};
        for (std::size_t i = 0; i < n; ++i) s += window[i] * base[t + i];
        const double phase = std::arg(s);
        if (t > 0) {
            const double turn = std::remainder(phase - previous, 2.0 * std::numbers::pi);
            const double hz = partial + turn / (2.0 * std::numbers::pi * double(step) / rate);
            cents.push_back(1200.0 * std::log2(std::max(hz, 1.0) / partial));
        }
        previous = phase;
    }
    return cents;
}

// Pitch in cents against 1 Hz of the strongest peak between `low` and `high` Hz, frame by frame:
// for wide sweeps, which carry a partial far from where it started.
inline Track peakCents(const std::vector<float>& x, double rate, double low, double high) {
    const auto n = std::size_t(frame * rate), step = std::size_t(hop * rate);
    std::vector<std::complex<double>> a(4096);
    const auto window = hannWindow(n);
    Track cents;
    for (std::size_t t = 0; t + n <= x.size(); t += step)
        cents.push_back(1200.0 * std::log2(strongestPeak(a, x, t, window, rate, low, high)));
    return cents;
}

// Level in dB, frame by frame (windowed RMS).
inline Track levelDb(const std::vector<float>& x, double rate) {
    const auto n = std::size_t(frame * rate), step = std::size_t(hop * rate);
    const auto window = hannWindow(n);
    double weight = 0;
    for (double h : window) weight += h;
    Track db;
    for (std::size_t t = 0; t + n <= x.size(); t += step) {
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += window[i] * double(x[t + i]) * double(x[t + i]);
        db.push_back(10.0 * std::log10(std::max(sum / weight, 1e-14)));
    }
    return db;
}

struct Wobble {
    double hz = 0;         // cycles per second (0 when fewer than two full cycles were found)
    double peakToPeak = 0; // in the track's unit (cents or dB)
};

// Rate and depth of the periodic movement of a track, after removing its straight-line trend (a
// note's decay is a straight line in dB): the rate is the strongest component of the track's own
// spectrum between `lowest` Hz (at least 1.5 cycles per track) and 30 Hz, the depth the spread
// between its 2nd and 98th percentiles. A vibrato or tremolo is looked for from 2 Hz up, so that
// the slow beat between two detuned operators, which the ear hears as chorus, does not count.
inline Wobble wobble(const Track& input, double lowest = 0.0) {
    Wobble result;
    const std::size_t n = input.size();
    if (n < 16) return result;
    double st = 0, sv = 0, stt = 0, stv = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i);
        st += t;
        sv += input[i];
        stt += t * t;
        stv += t * input[i];
    }
    const double slope = (double(n) * stv - st * sv) / (double(n) * stt - st * st);
    const double offset = (sv - slope * st) / double(n);
    Track v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = input[i] - (offset + slope * double(i));
    Track sorted = v;
    std::sort(sorted.begin(), sorted.end());
    result.peakToPeak = sorted[n * 98 / 100] - sorted[n * 2 / 100];
    std::size_t size = 16384;
    while (size < 4 * n) size *= 2;
    std::vector<std::complex<double>> a(size);
    const double frameRate = 1.0 / hop, seconds = double(n) * hop;
    result.hz = strongestPeak(a, v, 0, hannWindow(n), frameRate, std::max({lowest, 1.5 / seconds, 2.0 * frameRate / double(size)}), 30.0);
    return result;
}

// Rate of a wide periodic pitch sweep, where no single partial can be followed: the lag at which
// the spectra of the frames (from `from` seconds on, up to `high` Hz) repeat best. The shortest
// lag that repeats almost as well as the best one wins, so that two cycles never pass for one.
inline double sweepRate(const std::vector<float>& x, double rate, double from, double high) {
    const double step = 2 * hop;
    const auto n = std::size_t(frame * rate), stride = std::size_t(step * rate);
    std::vector<std::complex<double>> a(4096);
    const auto window = hannWindow(n);
    const auto bins = std::size_t(high * double(a.size()) / rate);
    std::vector<std::vector<double>> spectra;
    for (auto t = std::size_t(from * rate); t + n <= x.size(); t += stride) {
        spectrum(a, x, t, window);
        std::vector<double> m(bins);
        double norm = 0;
        for (std::size_t k = 0; k < bins; ++k) norm += (m[k] = std::abs(a[k])) * m[k];
        for (double& v : m) v /= std::sqrt(std::max(norm, 1e-30));
        spectra.push_back(std::move(m));
    }
    const std::size_t frames = spectra.size();
    if (frames < 16) return 0;
    std::vector<double> similarity(frames / 2 + 1, 0.0);
    for (std::size_t lag = 1; lag < similarity.size(); ++lag) {
        double sum = 0;
        for (std::size_t t = 0; t + lag < frames; ++t)
            for (std::size_t k = 0; k < bins; ++k) sum += spectra[t][k] * spectra[t + lag][k];
        similarity[lag] = sum / double(frames - lag);
    }
    std::size_t dip = 1;
    while (dip + 1 < similarity.size() && similarity[dip + 1] <= similarity[dip]) ++dip;
    std::size_t best = dip;
    for (std::size_t lag = dip; lag < similarity.size(); ++lag)
        if (similarity[lag] > similarity[best]) best = lag;
    const double floor = similarity[dip], top = similarity[best];
    for (std::size_t lag = dip; lag < best; ++lag) {
        const bool peak = similarity[lag] >= similarity[lag - 1] && similarity[lag] >= similarity[lag + 1];
        if (peak && similarity[lag] - floor >= 0.9 * (top - floor)) {
            best = lag;
            break;
        }
    }
    double offset = 0;
    if (best + 1 < similarity.size()) {
        const double l = similarity[best - 1], c = similarity[best], r = similarity[best + 1];
        const double d = l - 2 * c + r;
        if (d != 0) offset = std::clamp(0.5 * (l - r) / d, -0.5, 0.5);
    }
    return 1.0 / ((double(best) + offset) * step);
}

// The part of a track from `from` seconds on, cut where the level (of the same frames) has fallen
// 40 dB below its loudest, so that the tail of a decaying note does not count.
inline Track audible(const Track& track, const Track& level, double from) {
    const double loudest = *std::max_element(level.begin(), level.end());
    std::size_t end = std::min(track.size(), level.size());
    for (std::size_t i = std::size_t(from / hop); i < end; ++i)
        if (level[i] < loudest - 40.0) {
            end = i;
            break;
        }
    const auto begin = std::min(end, std::size_t(from / hop));
    return Track(track.begin() + std::ptrdiff_t(begin), track.begin() + std::ptrdiff_t(end));
}

} // namespace modulation
