#include <cmath>
#include <memory>
#include <string>

#include "curve/band_curves.h"
#include "curve/curve_tables.h"
#include "format/design_figures.h"
#include "format/design_writers.h"
#include "format/number_text.h"
#include "record/workspace.h"

namespace peq::format {

namespace {

// An empty field where the JSON writes null: a level of minus infinity (a
// high-pass at 0 Hz, a silent chain) or an undefined one.
std::string field(double value) {
    return std::isfinite(value) ? repr_double(value) : std::string();
}

struct IdealCurves {
    CurveScratch scratch;
    double ideal_db[kCurvePoints];
    double band_db[kMaxBands][kCurvePoints];
};

}  // namespace

std::string write_curve_csv(const DesignInput& in) {
    const peq_result& r = *in.result;
    // The unquantised bands at the level the settings ask for, by the
    // evaluation that draws the ideal curve beside the chain's.
    auto curves = std::make_unique<IdealCurves>();
    Biquad bands[kMaxBands];
    for (int k = 0; k < in.n; ++k) {
        const peq_biquad& b = r.bands_designed[k];
        bands[k] = Biquad{b.b0, b.b1, b.b2, b.a1, b.a2};
    }
    const CurveTables* tables = curve_tables(static_cast<int32_t>(in.settings.sample_rate));
    band_curves(curves->scratch, *tables, bands, in.n, intended_level_db(in), curves->ideal_db,
                curves->band_db);
    std::string out = "freq_hz,level_db,ideal_db\n";
    for (int i = 0; i < PEQ_CURVE_LEN; ++i) {
        out += field(r.curve_freq_hz[i]) + "," + field(r.curve_db[i]) + "," +
               field(curves->ideal_db[i]) + "\n";
    }
    return out;
}

}  // namespace peq::format
