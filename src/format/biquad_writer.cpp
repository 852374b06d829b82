#include <string>

#include "format/design_figures.h"
#include "format/design_text.h"
#include "format/design_writers.h"
#include "format/number_text.h"

namespace peq::format {

std::string write_biquads(const DesignInput& in) {
    const peq_result& r = *in.result;
    std::string out =
        "# Quantised biquads of a parametric equaliser in cascade order, " + settings_line(in) +
        ".\n"
        "# Sign convention of the programs that import this form: a1 and a2 are negated,\n"
        "#   y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2],\n"
        "# that is H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2).\n"
        "# The DSP applies the output gain " + repr_double(r.output_gain) + " (" +
        format_db(output_gain_db(r)) + ") after the last stage; it is not in these lines.\n";
    for (int s = 0; s < in.n; ++s) {
        const peq_biquad& c = r.stages[s];
        // + 0.0 turns a negated 0.0 into 0.0.
        out += "biquad" + std::to_string(s + 1) + ", b0=" + repr_double(c.b0 + 0.0) +
               ", b1=" + repr_double(c.b1 + 0.0) + ", b2=" + repr_double(c.b2 + 0.0) +
               ", a1=" + repr_double(-c.a1 + 0.0) + ", a2=" + repr_double(-c.a2 + 0.0) + ",\n";
    }
    return out;
}

}  // namespace peq::format
