// Seeded random designs for the tests of the peq_ interface: every rate,
// 1 .. 16 bands of the host's three kinds, both level rules, and now and then a band
// that must fail (never set, not a number, Q of 0, an unknown kind, a pole
// on the unit circle) or settings that must be refused.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "peq/peq.h"

namespace peq_api_test {

// splitmix64: the same sequence on every platform and compiler.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1) with 53 random bits.
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    int32_t below(int32_t n) { return static_cast<int32_t>(next() % static_cast<uint64_t>(n)); }

private:
    uint64_t state_;
};

inline double random_rate(Random& rng) {
    static const double kRates[] = {44100.0, 48000.0, 88200.0, 96000.0};
    return kRates[rng.below(4)];
}

inline peq_band random_band(Random& rng, double rate) {
    peq_band b{};
    const int32_t pick = rng.below(10);
    b.kind = (pick < 6) ? PEQ_KIND_PEAKING : (pick < 8) ? PEQ_KIND_LOWPASS : PEQ_KIND_HIGHPASS;
    // Log-uniform from 10 Hz to just below fs/2.
    b.freq_hz = 10.0 * std::pow(rate * 0.499 / 10.0, rng.unit());
    b.gain_db = rng.uniform(-18.0, 18.0);
    b.bw_hz = b.freq_hz / rng.uniform(0.3, 12.0);
    b.q = rng.uniform(0.4, 8.0);
    return b;
}

// One band that generate_cofe must reject.
inline void spoil_band(Random& rng, peq_band& b, double rate) {
    switch (rng.below(5)) {
    case 0: b = peq_band{}; break;  // never set: 0 Hz, 0 Hz wide
    case 1: b.freq_hz = std::numeric_limits<double>::quiet_NaN(); break;
    case 2: b.kind = PEQ_KIND_LOWPASS; b.q = 0.0; break;
    case 3: b.kind = 12 + rng.below(5); break;  // unknown kind
    default: b.kind = PEQ_KIND_HIGHPASS; b.freq_hz = rate / 2.0; break;  // zero numerator
    }
}

// A design whose settings are always accepted by both interfaces: a supported
// rate, 1 .. 16 bands, level rule 0 or 1, a finite gain. About one in five
// has a failing band.
inline peq_settings random_settings(Random& rng) {
    peq_settings s{};
    s.sample_rate = random_rate(rng);
    s.level_rule = rng.below(2);
    s.gain_db = rng.uniform(-30.0, 30.0);
    s.band_count = 1 + rng.below(PEQ_BANDS_MAX);
    for (int32_t k = 0; k < PEQ_BANDS_MAX; ++k) s.bands[k] = random_band(rng, s.sample_rate);
    if (rng.below(5) == 0) spoil_band(rng, s.bands[rng.below(s.band_count)], s.sample_rate);
    return s;
}

}  // namespace peq_api_test
