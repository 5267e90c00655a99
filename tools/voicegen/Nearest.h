// The setting that plays nearest a wanted frequency or ratio, measured as the interval between
// the two; of settings about equally near, the first offered stays.
#pragma once

#include <cmath>

namespace voicegen {

template <typename Setting>
class Nearest {
public:
    explicit Nearest(double wanted) : wanted_(wanted) {}

    // A candidate setting that plays value (in the same unit as the wanted one).
    void offer(double value, const Setting& setting) {
        const double error = std::abs(std::log(value / wanted_));
        if (error < error_ - 1e-9) {
            error_ = error;
            best_ = setting;
        }
    }

    const Setting& best() const { return best_; }

private:
    double wanted_;
    double error_ = 1e9;
    Setting best_{};
};

} // namespace voicegen
