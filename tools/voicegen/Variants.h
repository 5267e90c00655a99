// Small helpers shared by the voice recipes and bank lists: picking a variant's value from a short
// table, listing a bank's voices as shares of recipes, and numbering a name that repeats within a
// bank.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace voicegen {

// The entry of a small table for variant v (the table repeats for larger variants).
template <typename T>
T variantValue(std::initializer_list<T> values, int v) {
    return *(values.begin() + (v % int(values.size())));
}

inline int knob(std::initializer_list<int> values, int v) { return variantValue(values, v); }
inline double rk(std::initializer_list<double> values, int v) { return variantValue(values, v); }

// One voice of a bank list: recipe key and variant.
struct Pick {
    const char* id;
    int variant;
};

// A share of a bank list: so many voices of one recipe, on consecutive variants from the first.
struct Share {
    const char* id;
    int count;
    int firstVariant = 0;
};

// The voices of a list of shares in order, every variant moved on by shift.
inline std::vector<Pick> picks(std::initializer_list<Share> shares, int shift = 0) {
    std::vector<Pick> list;
    for (const auto& s : shares)
        for (int i = 0; i < s.count; ++i) list.push_back({s.id, shift + s.firstVariant + i});
    return list;
}

// The n-th use of a name within one bank: the name itself for the first, then the name (cut to
// fit the ten characters) followed by its number.
inline std::string numberedName(const std::string& name, int n) {
    if (n <= 1) return name;
    std::string suffix = " ";
    suffix += std::to_string(n);
    return name.substr(0, std::min<std::size_t>(name.size(), 10 - suffix.size())) + suffix;
}

} // namespace voicegen
