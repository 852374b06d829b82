// The "Fixed-point behaviour" section of include/peq/peq.h, checked: its
// worked example is read from the header text and every number compared
// with the library, and the staging it describes is rebuilt here from the
// designed biquads (an independent evaluation of each partial cascade on the
// grid, the divisors as the section states them) on seeded designs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/bands.h"
#include "api/random_designs.h"
#include "api/workspace_ptr.h"
#include "peq/peq.h"

namespace {

using peq_api_test::peaking;
using peq_api_test::Random;
using peq_api_test::WorkspacePtr;

// The worked example's words, the comment markers dropped.
std::vector<std::string> example_tokens() {
    std::ifstream in(PEQ_PUBLIC_HEADER);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const size_t begin = text.find("Worked example");
    const size_t end = text.find("End of the worked example.");
    EXPECT_NE(begin, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    if (begin == std::string::npos || end == std::string::npos) return {};
    std::istringstream words(text.substr(begin, end - begin));
    std::vector<std::string> out;
    std::string w;
    while (words >> w) {
        if (w != "*") out.push_back(w);
    }
    return out;
}

// The `count` numbers after the label `label` ("designed:").
std::vector<double> numbers_after(const std::vector<std::string>& tokens, const std::string& label,
                                  int count, int base = 10) {
    std::vector<double> out;
    const auto at = std::find(tokens.begin(), tokens.end(), label);
    EXPECT_NE(at, tokens.end()) << label;
    for (auto t = at; t != tokens.end() && static_cast<int>(out.size()) < count;) {
        if (++t == tokens.end()) break;
        char* stop = nullptr;
        const double v = (base == 16) ? static_cast<double>(std::strtol(t->c_str(), &stop, 16))
                                      : std::strtod(t->c_str(), &stop);
        EXPECT_TRUE(stop != t->c_str() && *stop == '\0') << label << ": '" << *t << "'";
        out.push_back(v);
    }
    EXPECT_EQ(static_cast<int>(out.size()), count) << label;
    out.resize(static_cast<size_t>(count), 0.0);
    return out;
}

double scale_of(const peq_biquad& c) {
    return std::max(std::max(std::fabs(c.b0), std::fabs(c.b1 * 0.5)), std::fabs(c.b2));
}

// value rounded to a multiple of 2^-bits, halves upward, the count held in
// -2^23 .. 2^23 - 1.
double rounded(double value, int bits) {
    const double steps = std::ldexp(1.0, bits);
    const double count = std::min(std::max(std::floor(value * steps + 0.5), -8388608.0), 8388607.0);
    return count / steps;
}

TEST(FixedPointDoc, WorkedExampleIsTheLibrarys) {
    const std::vector<std::string> t = example_tokens();
    ASSERT_FALSE(t.empty());
    std::string joined;
    for (const std::string& w : t) joined += w + " ";
    ASSERT_NE(joined.find("48000 Hz, PEQ_LEVEL_KEEP_PEAK, gain_db 0, one band PEQ_KIND_PEAKING "
                          "freq_hz 1000 gain_db 6 bw_hz 500."),
              std::string::npos);

    WorkspacePtr ws(peq_workspace_create());
    peq_settings s{};
    peq_settings_init(&s);
    s.band_count = 1;
    s.bands[0] = peaking(1000.0, 6.0, 500.0);
    peq_result r{};
    ASSERT_EQ(peq_design(ws.get(), &s, &r), PEQ_OK);

    const std::vector<double> d = numbers_after(t, "designed:", 5);
    const peq_biquad& c = r.bands_designed[0];
    EXPECT_EQ(d, (std::vector<double>{c.b0, c.b1, c.b2, c.a1, c.a2}));
    EXPECT_EQ(numbers_after(t, "resp_max:", 1)[0], r.resp_max);
    EXPECT_LT(r.resp_max, 4.0);
    EXPECT_EQ(r.headroom, 1.0);

    const double s0 = numbers_after(t, "s_0:", 1)[0];
    EXPECT_EQ(s0, scale_of(c));
    EXPECT_EQ(s0, c.b0);
    const double d0 = numbers_after(t, "d_0:", 1)[0];
    EXPECT_EQ(d0, (s0 * 1.0) * 1.19);
    EXPECT_EQ(d0, r.first_divisor);
    EXPECT_LT(r.resp_max / d0, 4.0);  // no raise

    const std::vector<double> stage = numbers_after(t, "stage:", 5);
    const peq_biquad& q = r.stages[0];
    EXPECT_EQ(stage, (std::vector<double>{q.b0, q.b1, q.b2, q.a1, q.a2}));
    EXPECT_EQ(stage, (std::vector<double>{rounded(c.b0 / d0, 23), rounded(c.b1 / d0, 22),
                                          rounded(c.b2 / d0, 23), rounded(c.a1, 22),
                                          rounded(c.a2, 23)}));

    const std::vector<double> counts = numbers_after(t, "counts:", 5);
    const int bits[5] = {23, 22, 23, 22, 23};
    std::vector<int> expected_words = {1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(counts[static_cast<size_t>(i)], std::ldexp(stage[static_cast<size_t>(i)], bits[i]));
        // The 32-bit word is the count x 256, high half first.
        const int32_t word = static_cast<int32_t>(counts[static_cast<size_t>(i)]) * 256;
        expected_words.push_back(static_cast<int16_t>(word >> 16));
        expected_words.push_back(static_cast<int16_t>(static_cast<uint16_t>(word & 0xFFFF)));
    }
    const double gain = numbers_after(t, "output_gain:", 1)[0];
    EXPECT_EQ(gain, r.output_gain);
    // Keep peak at 0 dB: the staged chain's s_0 x 1.19 / resp_max times the
    // kept peak, rounded to 2^-18.
    EXPECT_EQ(gain, rounded(((s0 * 1.0) / r.resp_max * r.resp_max * 1.19) * 1.0, 18));
    const int32_t gain_word = static_cast<int32_t>(std::ldexp(gain, 18)) * 256;
    expected_words.push_back(static_cast<int16_t>(gain_word >> 16));
    expected_words.push_back(static_cast<int16_t>(static_cast<uint16_t>(gain_word & 0xFFFF)));

    const std::vector<double> words = numbers_after(t, "words:", 13, 16);
    ASSERT_EQ(r.word_count, 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(static_cast<uint16_t>(words[static_cast<size_t>(i)]), static_cast<uint16_t>(r.words[i])) << i;
        EXPECT_EQ(static_cast<int16_t>(expected_words[static_cast<size_t>(i)]), r.words[i]) << i;
    }
}

// |H| of stages 0 .. k together (cascade order) at every integer frequency
// 0 .. fs/2 - 1: the peak of each partial cascade, evaluated plainly.
std::vector<double> partial_peaks(const peq_result& r, int32_t n, double rate) {
    std::vector<double> peak(static_cast<size_t>(n), 0.0);
    const double pi2 = 6.283185307179586;
    for (int32_t f = 0; f < static_cast<int32_t>(rate) / 2; ++f) {
        const std::complex<double> z1 = std::polar(1.0, -pi2 * f / rate);
        const std::complex<double> z2 = z1 * z1;
        std::complex<double> h = 1.0;
        for (int32_t k = 0; k < n; ++k) {
            const peq_biquad& c = r.bands_designed[r.band_order[k]];
            h *= (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
            peak[static_cast<size_t>(k)] = std::max(peak[static_cast<size_t>(k)], std::abs(h));
        }
    }
    return peak;
}

// The staging as the section states it, on seeded designs: each stage's
// numerator is its band's divided by d_k (s_k, or max(1, s_k) where the
// partial cascade would exceed 4; stage 0 times headroom x 1.19), and after
// a stage whose s_k is 1 or more leaves its partial cascade above 4 where
// it is so (both cases occur).
TEST(FixedPointDoc, StagingIsAsDescribed) {
    WorkspacePtr ws(peq_workspace_create());
    Random rng(424242);
    int above_with_scale_at_least_1 = 0;
    int raised = 0;
    int designs = 0;
    while (designs < 150) {
        peq_settings s{};
        s.sample_rate = (rng.below(2) == 0) ? 44100.0 : 48000.0;
        s.level_rule = rng.below(2);
        s.band_count = 1 + rng.below(8);
        for (int32_t k = 0; k < s.band_count; ++k) {
            peq_band& b = s.bands[k];
            peq_band_init(&b, rng.below(12), 30.0 * std::pow(600.0, rng.unit()));
            b.gain_db = rng.uniform(-15.0, 24.0);
            if (b.kind == PEQ_KIND_PEAKING) b.bw_hz = b.freq_hz / rng.uniform(0.5, 6.0);
            else if ((peq_kind_fields(b.kind) & PEQ_FIELD_Q) != 0) b.q = rng.uniform(0.5, 4.0);
        }
        peq_result r{};
        if (peq_design(ws.get(), &s, &r) != PEQ_OK) continue;
        ++designs;
        const int32_t n = s.band_count;
        const std::vector<double> peak = partial_peaks(r, n, s.sample_rate);
        double g = 1.0;
        for (int32_t k = 0; k < n; ++k) {
            const peq_biquad& c = r.bands_designed[r.band_order[k]];
            const double sk = scale_of(c);
            const double extra = (k == 0) ? r.headroom * 1.19 : 1.0;
            const double own = g * sk * extra;
            const double ratio = peak[static_cast<size_t>(k)] / own;
            if (std::fabs(ratio - 4.0) < 1e-6) break;  // too close to the limit to decide here
            const double dk = ((ratio > 4.0) ? std::max(1.0, sk) : sk) * extra;
            if (ratio > 4.0 && sk < 1.0) ++raised;
            const peq_biquad& q = r.stages[k];
            ASSERT_EQ(q.b0, rounded(c.b0 / dk, 23)) << designs << " stage " << k;
            ASSERT_EQ(q.b1, rounded(c.b1 / dk, 22)) << designs << " stage " << k;
            ASSERT_EQ(q.b2, rounded(c.b2 / dk, 23)) << designs << " stage " << k;
            ASSERT_EQ(q.a1, rounded(c.a1, 22));
            ASSERT_EQ(q.a2, rounded(c.a2, 23));
            // Every coefficient word: a 24-bit count in the high bits.
            for (int w = 1; w <= 10; w += 2) ASSERT_EQ(r.words[10 * k + w + 1] & 0xFF, 0);
            g *= dk;
            const double after = peak[static_cast<size_t>(k)] / g;
            if (after > 4.0 + 1e-6 && sk >= 1.0) ++above_with_scale_at_least_1;
        }
        ASSERT_EQ(r.words[10 * n + 2] & 0xFF, 0);
        ASSERT_GE(r.output_gain, 0.0);
        ASSERT_LE(r.output_gain, 32.0 - std::ldexp(1.0, -18));
    }
    // Both cases of the section occur in these designs.
    EXPECT_GT(above_with_scale_at_least_1, 0);
    EXPECT_GT(raised, 0);
}

}  // namespace
