// Which points of a scan can hold its peak, and the magnitudes of those
// points, for the grid scan.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace peq {

// A point is a candidate for a scan's peak when its squared magnitude s is
// at least S x (1 - 2^-46), S the scan's largest. Any other point has
// sqrt(s) < sqrt(S) x (1 - 2^-47), and pow(x, 0.5) is within far less than
// 2^-48 of sqrt(x) (within an ulp or two, 2^-52 each: the margin is eight
// times that), so its magnitude lies below the magnitude of S's own point
// and cannot be the peak, whatever its last bit. (The margin was 2^-40 at
// first; on a nearly flat cascade that made most of the grid candidates.)
// Only candidates need the power function. A threshold taken from the
// largest square seen so far is lower than the final one, so the candidates
// met on the way are a superset of the final ones: their largest magnitude
// is still exactly the peak.
constexpr double kCandidateMargin = 0x1p-46;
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

// The distinct candidates of one scan, kept until the scan's largest square
// is final, so that pow is taken once per distinct square that can still
// hold the peak rather than at every candidate point on the way (a flat
// cascade has candidates nearly everywhere, and a threshold that rises as
// blocks are scanned). Positive doubles order as their bits, so a candidate
// s is kept as bit d = bits(S) - bits(s) of a window below S, the largest
// square so far (a candidate lies at most 3 x 2^7 steps below S, within the
// window's 2^9, unless S is so small that every point is a candidate; one
// outside the window is taken at once). When S rises the window
// moves up, and a candidate that leaves it is taken at once if it still is one. So every
// square that is a candidate under the final threshold has its magnitude
// taken, the peak is the largest of them, and nothing else changes.
class CandidateWindow {
public:
    static constexpr int32_t kWords = 8;  // 512 steps below S
    void clear() {
        top_bits_ = 0;
        used_words_ = 0;
    }
    // Records candidate `square` (>= the scan's threshold, > 0, not NaN) of a
    // scan whose largest square so far has the bits top_bits().
    template <class Take>
    void add(double square, Take take) {
        const uint64_t d = top_bits_ - bits_of(square);
        if (d >= static_cast<uint64_t>(kWords) * 64) {
            take(square);
            return;
        }
        const int32_t w = static_cast<int32_t>(d >> 6);
        while (used_words_ <= w) words_[used_words_++] = 0;
        words_[w] |= static_cast<uint64_t>(1) << (d & 63);
    }
    // The scan's largest square became `largest` (>= the previous one), its
    // threshold `threshold`: the window moves up to it.
    template <class Take>
    void raise(double largest, double threshold, Take take) {
        const uint64_t bits = bits_of(largest);
        const uint64_t shift = bits - top_bits_;
        top_bits_ = bits;
        if (used_words_ == 0 || shift == 0) return;
        const uint64_t capacity = static_cast<uint64_t>(kWords) * 64;
        // Bits that leave the window, taken if still candidates.
        const uint64_t keep = (shift >= capacity) ? 0 : capacity - shift;
        for (int32_t w = static_cast<int32_t>(keep >> 6); w < used_words_; ++w) {
            uint64_t word = words_[w];
            if (w == static_cast<int32_t>(keep >> 6)) word &= ~((static_cast<uint64_t>(1) << (keep & 63)) - 1);
            while (word != 0) {
                const int32_t bit = __builtin_ctzll(word);
                word &= word - 1;
                const double s = square_at(bits - shift - (static_cast<uint64_t>(w) * 64 + bit));
                if (s >= threshold) take(s);
            }
        }
        if (keep == 0) {
            used_words_ = 0;
            return;
        }
        // Move the rest up by `shift` bits (towards higher d).
        const int32_t word_shift = static_cast<int32_t>(shift >> 6);
        const int32_t bit_shift = static_cast<int32_t>(shift & 63);
        int32_t new_used = used_words_ + word_shift + 1;
        if (new_used > kWords) new_used = kWords;
        for (int32_t w = new_used - 1; w >= 0; --w) {
            const int32_t from = w - word_shift;
            uint64_t v = 0;
            if (from >= 0 && from < used_words_) v = words_[from] << bit_shift;
            if (bit_shift != 0 && from - 1 >= 0 && from - 1 < used_words_) {
                v |= words_[from - 1] >> (64 - bit_shift);
            }
            words_[w] = v;
        }
        used_words_ = new_used;
        // The bits that moved past the end were taken above.
    }
    // Every recorded square still at or above `threshold`.
    template <class Take>
    void finish(double threshold, Take take) {
        for (int32_t w = 0; w < used_words_; ++w) {
            uint64_t word = words_[w];
            while (word != 0) {
                const int32_t bit = __builtin_ctzll(word);
                word &= word - 1;
                const double s = square_at(top_bits_ - (static_cast<uint64_t>(w) * 64 + bit));
                if (s >= threshold) take(s);
            }
        }
        used_words_ = 0;
    }
    uint64_t top_bits() const { return top_bits_; }

private:
    static uint64_t bits_of(double x) {
        uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        return bits;
    }
    static double square_at(uint64_t bits) {
        double x = 0.0;
        std::memcpy(&x, &bits, sizeof x);
        return x;
    }
    // No initialisers: a window is part of the work areas, which must be
    // constant-initialised (nothing runs at load); clear() starts each scan.
    uint64_t top_bits_;
    int32_t used_words_;
    uint64_t words_[kWords];
};

}  // namespace peq
