#include "format/filter_codes.h"

#include <cmath>

#include "format/number_text.h"

namespace peq::format {

const char kSupportedFilterCodes[] =
    "PK, LP, HP, LPQ, HPQ, LP1, HP1, LS, HS, LSC, HSC, LS 6dB, LS 12dB, HS 6dB, HS 12dB, NO, "
    "BP, AP";

namespace {

bool is_shelf_code(const Text& code) {
    return code == U"LSC" || code == U"HSC" || code == U"LS" || code == U"HS";
}

// A leading "x dB" or "xdB": true with the slope and the words after it.
bool slope_words(std::vector<Text>& words, double& slope_db) {
    if (words.empty()) return false;
    const Text& first = words[0];
    Text lower = lower_word(first);
    Text number;
    size_t used;
    if (lower.size() >= 2 && lower.compare(lower.size() - 2, 2, U"db") == 0 && first.size() > 2) {
        number = first.substr(0, first.size() - 2);
        used = 1;
    } else if (words.size() > 1 && lower_word(words[1]) == U"db") {
        number = first;
        used = 2;
    } else {
        return false;
    }
    if (!parse_number(number, slope_db)) return false;
    words.erase(words.begin(), words.begin() + static_cast<long>(used));
    return true;
}

// 10^exponent, false where it overflows.
bool power_of_ten(double exponent, double& value) {
    value = std::pow(10.0, exponent);
    return !(std::isinf(value) && std::isfinite(exponent));
}

std::string g(double v) { return format_g(v); }

bool read_shelf(const std::string& code, const FilterParams& params, bool has_slope,
                double slope_db, const LineFailure& at, peq_doc_band& band,
                peq_filter_form* form) {
    if (!params.has_gain) return at.fail(code + " filter without Gain");
    double gain = params.gain;
    bool high = code[0] == 'H';
    if (has_slope && params.has_q) return at.fail(code + " filter with both a slope and a Q");
    // LS and HS name the midpoint like LSC and HSC; only LS 6dB, LS 12dB,
    // HS 6dB and HS 12dB name a corner frequency.
    bool corner_code = code.back() != 'C';
    if (has_slope) {
        if (!(slope_db > 0.0) || !std::isfinite(slope_db)) {
            return at.fail(code + " slope " + g(slope_db) + " dB per octave must be above 0");
        }
        if (corner_code && slope_db != 6.0 && slope_db != 12.0) {
            return at.fail(code + " takes a slope of 6 or 12 dB per octave (" + code + " 6dB, " +
                           code + " 12dB); for another slope use " + code + "C x dB");
        }
    }
    if (params.has_q && !(params.q > 0.0)) return at.fail("Q " + g(params.q) + " must be above 0");
    bool has_s = has_slope || !params.has_q;
    double slope = has_slope ? slope_db / kSlopeDbPerS : kDefaultShelfSlope;
    double freq = params.fc;
    if (corner_code && has_slope && !corner_to_midpoint(freq, gain, slope, high, freq)) {
        return at.fail(code + " gain " + g(gain) + " dB gives no midpoint for its corner frequency");
    }
    band.kind = high ? PEQ_KIND_HIGH_SHELF : PEQ_KIND_LOW_SHELF;
    band.freq_hz = freq;
    band.gain_db = gain;
    band.width_form = has_s ? PEQ_WIDTH_SLOPE : PEQ_WIDTH_Q;
    band.width = has_s ? slope : params.q;
    if (form) {
        form->width_given = has_slope ? PEQ_WIDTH_SLOPE : params.has_q ? PEQ_WIDTH_Q : PEQ_WIDTH_NONE;
        form->slope_db = has_slope ? slope_db : 0.0;
        form->corner_hz = corner_code && has_slope ? params.fc : 0.0;
    }
    return true;
}

}  // namespace

bool corner_to_midpoint(double corner_hz, double gain_db, double slope, bool high,
                        double& midpoint_hz) {
    double factor;
    if (!power_of_ten(std::fabs(gain_db) / (80.0 * slope), factor)) return false;
    midpoint_hz = high ? corner_hz / factor : corner_hz * factor;
    return true;
}

bool is_extended_code(const Text& code) {
    return is_shelf_code(code) || code == U"NO" || code == U"BP" || code == U"AP" ||
           code == U"LP1" || code == U"HP1";
}

bool read_extended_filter(const Text& code_text, std::vector<Text> words, const LineFailure& at,
                          peq_doc_band& band, peq_filter_form* form) {
    std::string code = to_utf8(code_text);
    double slope_db = 0.0;
    bool has_slope = is_shelf_code(code_text) && slope_words(words, slope_db);
    FilterParams params;
    if (!read_filter_params(words, at, params)) return false;
    if (!params.has_fc) return at.fail(code + " filter without Fc");
    if (params.has_bw_oct) return at.fail(code + " filter takes no BW Oct");
    if (is_shelf_code(code_text)) {
        return read_shelf(code, params, has_slope, slope_db, at, band, form);
    }
    if (form) form->width_given = params.has_q ? PEQ_WIDTH_Q : PEQ_WIDTH_NONE;
    if (params.has_gain) return at.fail(code + " filter takes no Gain");
    band.freq_hz = params.fc;
    band.gain_db = 0.0;
    if (code == "LP1" || code == "HP1") {
        if (params.has_q) return at.fail(code + " filter (first order) takes no Q");
        band.kind = code == "LP1" ? PEQ_KIND_LOWPASS1 : PEQ_KIND_HIGHPASS1;
        band.width_form = PEQ_WIDTH_NONE;
        band.width = 0.0;
        return true;
    }
    if (code == "AP" && !params.has_q) return at.fail("AP filter without Q");
    band.kind = code == "NO" ? PEQ_KIND_NOTCH : code == "BP" ? PEQ_KIND_BANDPASS : PEQ_KIND_ALLPASS;
    band.width_form = PEQ_WIDTH_Q;
    band.width = params.has_q ? params.q : code == "NO" ? kDefaultNotchQ : kDefaultQ;
    return true;
}

}  // namespace peq::format
