// The hard cases of the faithful rounding: bands whose nearest rounding
// departs most from their design (low frequencies at high rates), at every
// rate, alone and inside a dense design. Shared by the tests
// (tests/api/faithful_test.cpp) and the table's program (bench/faithful_table.cpp).
#pragma once

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include <peq/peq.h>

namespace peq_cases {

struct HardCase {
    std::string family;  // "low-pass", "peaking", ...
    peq_band band;
};

inline peq_band make_band(int32_t kind, double f, double q, double gain_db) {
    peq_band b{};
    b.kind = kind;
    b.freq_hz = f;
    b.q = q;
    b.gain_db = gain_db;
    b.bw_hz = f / q;
    return b;
}

// Low- and high-pass corners 10 .. 40 Hz at Q 0.5 .. 5, peaking bands
// 20 .. 80 Hz at Q 2 .. 20 (cuts and boosts), shelves 20 .. 200 Hz at Q
// 0.5 .. 2 and four gains, notches 30 .. 100 Hz at Q 10 .. 50, band-passes
// and all-passes 20 .. 100 Hz.
inline std::vector<HardCase> hard_cases() {
    std::vector<HardCase> out;
    for (double f : {10.0, 20.0, 40.0}) {
        for (double q : {0.5, 0.7071, 2.0, 5.0}) {
            out.push_back({"low-pass", make_band(PEQ_KIND_LOWPASS, f, q, 0.0)});
            out.push_back({"high-pass", make_band(PEQ_KIND_HIGHPASS, f, q, 0.0)});
        }
    }
    for (double f : {20.0, 30.0, 50.0, 80.0}) {
        for (double q : {2.0, 5.0, 10.0, 20.0}) {
            for (double g : {-10.0, 6.0}) out.push_back({"peaking", make_band(PEQ_KIND_PEAKING, f, q, g)});
        }
    }
    for (double f : {20.0, 50.0, 100.0, 200.0}) {
        for (double q : {0.5, 0.7071, 2.0}) {
            for (double g : {-12.0, -6.0, 6.0, 12.0}) {
                out.push_back({"low shelf", make_band(PEQ_KIND_LOW_SHELF, f, q, g)});
                out.push_back({"high shelf", make_band(PEQ_KIND_HIGH_SHELF, f, q, g)});
            }
        }
    }
    for (double f : {30.0, 50.0, 100.0}) {
        for (double q : {10.0, 30.0, 50.0}) out.push_back({"notch", make_band(PEQ_KIND_NOTCH, f, q, 0.0)});
    }
    for (double f : {20.0, 50.0, 100.0}) {
        for (double q : {0.7071, 2.0, 10.0}) {
            out.push_back({"band-pass", make_band(PEQ_KIND_BANDPASS, f, q, 0.0)});
            out.push_back({"all-pass", make_band(PEQ_KIND_ALLPASS, f, q, 0.0)});
        }
    }
    return out;
}

constexpr double kRates[4] = {44100.0, 48000.0, 88200.0, 96000.0};
constexpr double kPi = 3.14159265358979323846;

// The case alone (dense false) or as band 4 of ten: nine peaking bands from
// 60 Hz to 12 kHz around it, so that it sits inside the staging of a full
// design.
inline peq_settings case_settings(const peq_band& band, double rate, bool dense) {
    peq_settings s{};
    s.sample_rate = rate;
    s.level_rule = PEQ_LEVEL_NORMALISE;
    s.gain_db = 0.0;
    if (!dense) {
        s.band_count = 1;
        s.bands[0] = band;
        return s;
    }
    const double freqs[9] = {60.0, 150.0, 400.0, 900.0, 1800.0, 3000.0, 5000.0, 8000.0, 12000.0};
    const double gains[9] = {4.0, -3.0, 2.5, -5.0, 3.0, -2.0, 6.0, -4.0, 1.5};
    s.band_count = 10;
    int k = 0;
    for (int i = 0; i < 9; ++i) {
        if (k == 4) s.bands[k++] = band;
        s.bands[k++] = make_band(PEQ_KIND_PEAKING, freqs[i], 1.4, gains[i]);
    }
    return s;
}

inline std::complex<double> section_at(const peq_biquad& c, double w) {
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
}

// How far the DSP's chain (the quantised stages times the output gain)
// departs from the designed bands' product at the level the DSP runs
// (rescaling_db): the largest |difference| in dB at every whole hertz from
// 10 Hz to fs/2 - 1 where the designed product is above -60 dB. A plain
// evaluation in std::complex, apart from the library's engine.
inline double chain_deviation_db(const peq_result& r, double rate, int n) {
    const double level = std::pow(10.0, r.rescaling_db / 20.0);
    double worst = 0.0;
    const int top = static_cast<int>(rate / 2.0);
    for (int f = 10; f < top; ++f) {
        const double w = 2.0 * kPi * f / rate;
        std::complex<double> q = r.output_gain;
        std::complex<double> i = 1.0;
        for (int k = 0; k < n; ++k) {
            q *= section_at(r.stages[k], w);
            i *= section_at(r.bands_designed[k], w);
        }
        const double i_db = 20.0 * std::log10(std::abs(i));
        if (!(i_db > -60.0)) continue;
        const double d = std::fabs(20.0 * std::log10(std::abs(q)) - (i_db + 20.0 * std::log10(level)));
        if (!(d <= worst)) worst = std::isnan(d) ? HUGE_VAL : d;
    }
    return worst;
}

}  // namespace peq_cases
