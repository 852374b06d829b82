// The 16-band designs at 96 kHz that the faithful rounding's benchmark times:
// one of low-frequency bands of every kind, where most stages are searched,
// and one spread over the whole band, where few are.
#pragma once

#include "support/hard_cases.h"

namespace peq_bench_faithful {

inline peq_settings low_frequency_design() {
    using peq_cases::make_band;
    peq_settings s{};
    s.sample_rate = 96000.0;
    s.level_rule = PEQ_LEVEL_KEEP_PEAK;
    s.band_count = 16;
    const peq_band bands[16] = {
        make_band(PEQ_KIND_HIGHPASS, 15.0, 0.7071, 0.0), make_band(PEQ_KIND_LOW_SHELF, 40.0, 0.7071, 4.0),
        make_band(PEQ_KIND_PEAKING, 25.0, 5.0, -6.0),    make_band(PEQ_KIND_PEAKING, 35.0, 8.0, 3.0),
        make_band(PEQ_KIND_PEAKING, 50.0, 10.0, -4.0),   make_band(PEQ_KIND_PEAKING, 70.0, 4.0, 2.0),
        make_band(PEQ_KIND_NOTCH, 60.0, 30.0, 0.0),      make_band(PEQ_KIND_PEAKING, 100.0, 3.0, -3.0),
        make_band(PEQ_KIND_BANDPASS, 45.0, 0.7071, 0.0), make_band(PEQ_KIND_ALLPASS, 30.0, 2.0, 0.0),
        make_band(PEQ_KIND_PEAKING, 150.0, 2.0, 2.0),    make_band(PEQ_KIND_PEAKING, 300.0, 1.5, -2.0),
        make_band(PEQ_KIND_PEAKING, 2000.0, 2.0, -2.0),  make_band(PEQ_KIND_HIGH_SHELF, 8000.0, 0.7071, -3.0),
        make_band(PEQ_KIND_PEAKING, 12000.0, 2.0, -1.0), make_band(PEQ_KIND_LOWPASS, 20000.0, 0.7071, 0.0),
    };
    for (int k = 0; k < 16; ++k) s.bands[k] = bands[k];
    return s;
}

inline peq_settings spread_design() {
    using peq_cases::make_band;
    peq_settings s{};
    s.sample_rate = 96000.0;
    s.level_rule = PEQ_LEVEL_NORMALISE;
    s.band_count = 16;
    double f = 31.25;
    for (int k = 0; k < 16; ++k) {
        s.bands[k] = make_band(PEQ_KIND_PEAKING, f, 1.4, (k % 2 ? -1.0 : 1.0) * (2.0 + k % 5));
        f *= 1.5;
    }
    return s;
}

}  // namespace peq_bench_faithful
