#include "format/document_settings.h"

#include <cmath>
#include <cstdio>

#include "design/record_limits.h"
#include "format/band_label.h"
#include "format/filter_codes.h"
#include "format/filter_params.h"
#include "format/number_text.h"
#include "format/width_conversions.h"

namespace peq::format {

namespace {

// A rate in a message: integral rates without a fraction, others in full.
std::string rate_text(double rate) {
    if (std::isfinite(rate) && rate == std::floor(rate)) {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.0f", rate);
        return buf;
    }
    return repr_double(rate);
}

struct Check {
    std::string where;
    std::string& message;
    bool fail(const std::string& reason) {
        message = where + reason;
        return false;
    }
    // True when reason is "" (the value is usable).
    bool pass(const std::string& reason) { return reason.empty() || fail(reason); }
    bool positive(double value, const char* what) { return pass(positive_refusal(value, what)); }
    bool finite(double value, const char* what) { return pass(finite_refusal(value, what)); }
    // The design's own rule on the fields a band takes as the file gives
    // them (its frequency, gain, a pass band's Q, a bandwidth in Hz), in the
    // design's words: the fields not yet given are 1, which no rule refuses.
    bool design_rule(int32_t kind, const BandFields& fields, double rate) {
        return pass(band_refusal(kind, fields, rate));
    }
};

bool peaking_bw(const peq_doc_band& b, double rate, Check& c, double& bw) {
    static const char* const kWhat[] = {"", "bandwidth (Hz)", "Q", "bandwidth (octaves)"};
    if (b.width_form < PEQ_WIDTH_BW_HZ || b.width_form > PEQ_WIDTH_BW_OCT) {
        return c.fail("give exactly one of bw_hz, q and bw_oct");
    }
    if (b.width_form == PEQ_WIDTH_BW_HZ) {
        // The design's own field: its rule.
        if (!c.design_rule(b.kind, BandFields{b.freq_hz, 1.0, b.width, 1.0}, rate)) return false;
        bw = b.width;
        return true;
    }
    // Q and octaves: the document's forms, converted below.
    if (!c.positive(b.width, kWhat[b.width_form])) return false;
    if (b.width_form == PEQ_WIDTH_Q) {
        bw = b.freq_hz / b.width;
    } else {
        double q = octaves_to_q(b.width, b.freq_hz, rate);
        if (!c.pass(octaves_q_refusal(b.width, q))) return false;
        bw = b.freq_hz / q;
    }
    if (!(bw > 0.0 && std::isfinite(bw))) {
        return c.fail("bandwidth " + format_g(bw) + " Hz must be a finite number above 0");
    }
    return true;
}

}  // namespace

bool document_settings(const peq_document& doc, peq_settings& settings, std::string& message) {
    double rate = doc.has_rate ? doc.sample_rate : kDefaultRate;
    if (!is_supported_rate(rate)) {
        message = "sample rate " + rate_text(rate) + " Hz is not supported; supported: ";
        for (int32_t i = 0; i < kRateCount; ++i) {
            message += (i > 0 ? ", " : "") + rate_text(kSupportedRates[i]);
        }
        message += " Hz";
        return false;
    }
    double gain = doc.has_gain ? doc.gain_db : 0.0;
    Check top{"", message};
    if (!top.finite(gain, "requested gain (dB)")) return false;
    if (doc.band_count == 0) {
        // A filter list's OFF and None filters are not bands: say so.
        message = std::string("no bands: ") +
                  (doc.format == PEQ_FORMAT_FILTER_LIST
                       ? "every filter is OFF or of type None, or the file lists none; "
                       : "") +
                  "a design needs 1 to " + std::to_string(PEQ_BANDS_MAX) + " bands";
        return false;
    }
    if (doc.band_count > PEQ_BANDS_MAX) {
        // The line of the first band too many (a document holds it).
        static_assert(static_cast<int>(PEQ_BANDS_MAX) < static_cast<int>(PEQ_DOC_BANDS_MAX),
                      "a document holds the band after the last designed");
        int line = doc.bands[PEQ_BANDS_MAX].line;
        message = std::to_string(doc.band_count) + " bands: the library designs at most " +
                  std::to_string(PEQ_BANDS_MAX) +
                  (line > 0 ? " (band " + std::to_string(PEQ_BANDS_MAX + 1) + " is on line " +
                                  std::to_string(line) + ")"
                            : std::string());
        return false;
    }
    settings.sample_rate = rate;
    settings.level_rule = doc.has_level_rule ? doc.level_rule : PEQ_LEVEL_KEEP_PEAK;
    settings.gain_db = gain;
    settings.band_count = doc.band_count;
    for (int k = 0; k < doc.band_count; ++k) {
        const peq_doc_band& b = doc.bands[k];
        Check c{band_label(k, b) + ": ", message};
        if (b.kind < PEQ_KIND_PEAKING || b.kind > PEQ_KIND_HIGH_SHELF1) {
            return c.fail("kind " + std::to_string(b.kind) + " is not a band kind");
        }
        // The frequency, then the gain, by the design's rules.
        if (!c.design_rule(b.kind, BandFields{b.freq_hz, 1.0, 1.0, 1.0}, rate)) return false;
        peq_band& out = settings.bands[k];
        out = peq_band{b.kind, b.freq_hz, 0.0, 0.0, 0.0};
        bool shelf = b.kind == PEQ_KIND_LOW_SHELF || b.kind == PEQ_KIND_HIGH_SHELF ||
                     b.kind == PEQ_KIND_LOW_SHELF1 || b.kind == PEQ_KIND_HIGH_SHELF1;
        if (b.kind == PEQ_KIND_PEAKING || shelf) {
            if (!c.design_rule(b.kind, BandFields{b.freq_hz, b.gain_db, 1.0, 1.0}, rate)) return false;
            out.gain_db = b.gain_db;
        }
        if (b.kind == PEQ_KIND_PEAKING) {
            if (!peaking_bw(b, rate, c, out.bw_hz)) return false;
        } else if (b.kind == PEQ_KIND_LOWPASS || b.kind == PEQ_KIND_HIGHPASS ||
                   b.kind == PEQ_KIND_NOTCH || b.kind == PEQ_KIND_BANDPASS ||
                   b.kind == PEQ_KIND_ALLPASS) {
            if (!c.design_rule(b.kind, BandFields{b.freq_hz, 1.0, 1.0, b.width}, rate)) return false;
            out.q = b.width;
        } else if (b.kind == PEQ_KIND_LOW_SHELF || b.kind == PEQ_KIND_HIGH_SHELF) {
            if (b.width_form == PEQ_WIDTH_Q) {
                if (!c.design_rule(b.kind, BandFields{b.freq_hz, 1.0, 1.0, b.width}, rate)) return false;
                out.q = b.width;
            } else if (b.width_form == PEQ_WIDTH_SLOPE) {
                if (!c.positive(b.width, "slope S")) return false;
                double q = 0.0;
                if (!slope_to_q(b.width, q)) return c.fail(steep_slope_refusal(b.width, false));
                out.q = q;
            } else {
                out.q = kDefaultQ;
            }
        }
    }
    return true;
}

}  // namespace peq::format
