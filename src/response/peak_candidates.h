// Which points of a scan can hold its peak, and the magnitudes of those
// points, for the grid scan.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace peq {

// A point is a candidate for a scan's peak when its squared magnitude s is
// at least S x (1 - 2^-40), S the scan's largest. Any other point has
// sqrt(s) < sqrt(S) x (1 - 2^-41), and pow(x, 0.5) is within far less than
// 2^-42 of sqrt(x) (within an ulp or two), so its magnitude lies below the
// magnitude of S's own point and cannot be the peak, whatever its last bit.
// Only candidates need the power function. A threshold taken from the
// largest square seen so far is lower than the final one, so the candidates
// met on the way are a superset of the final ones: their largest magnitude
// is still exactly the peak.
constexpr double kCandidateMargin = 0x1p-40;
// Below this S the relative argument is not relied on (squares near the
// subnormal range lose relative precision): every point is a candidate.
constexpr double kSmallestRelativeSquare = 0x1p-900;

inline double candidate_threshold(double largest_square) {
    return (largest_square >= kSmallestRelativeSquare) ? largest_square * (1.0 - kCandidateMargin)
                                                       : 0.0;
}

// pow(s, 0.5) of the candidates, remembered by the bits of s: the candidates
// of a scan are a few distinct doubles near its largest square (in a flat
// cascade nearly every point is one), and pow is a function of s alone, so a
// remembered value is the value pow gives.
class MagnitudeCache {
public:
    MagnitudeCache() {
        for (int32_t i = 0; i < kEntries; ++i) key_[i] = kEmpty;
    }
    double of(double square) {
        uint64_t bits = 0;
        std::memcpy(&bits, &square, sizeof bits);
        const int32_t slot = static_cast<int32_t>((bits ^ (bits >> 17)) & (kEntries - 1));
        if (key_[slot] != bits) {
            key_[slot] = bits;
            // A power with exponent 0.5, as everywhere a magnitude is taken.
            value_[slot] = std::pow(square, 0.5);
        }
        return value_[slot];
    }

private:
    static constexpr int32_t kEntries = 256;
    // The bits of a NaN, which is never a candidate.
    static constexpr uint64_t kEmpty = ~static_cast<uint64_t>(0);
    uint64_t key_[kEntries];
    double value_[kEntries];
};

}  // namespace peq
