// Small helpers shared by the voice recipes: picking a variant's value from a short table and
// numbering a name that repeats within a bank.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>

namespace voicegen {

// The entry of a small table for variant v (the table repeats for larger variants).
template <typename T>
T variantValue(std::initializer_list<T> values, int v) {
    return *(values.begin() + (v % int(values.size())));
}

inline int knob(std::initializer_list<int> values, int v) { return variantValue(values, v); }
inline double rk(std::initializer_list<double> values, int v) { return variantValue(values, v); }

// The n-th use of a name within one bank: the name itself for the first, then the name (cut to
// fit the ten characters) followed by its number.
inline std::string numberedName(const std::string& name, int n) {
    if (n <= 1) return name;
    std::string suffix = " ";
    suffix += std::to_string(n);
    return name.substr(0, std::min<std::size_t>(name.size(), 10 - suffix.size())) + suffix;
}

} // namespace voicegen
