#include "format/filter_list_reader.h"

#include <vector>

#include "format/filter_codes.h"
#include "format/filter_params.h"
#include "format/text_decode.h"

namespace peq::format {

namespace {

constexpr int64_t kFilterNumberMax = 999999999;  // the largest N of "Filter N:" a form records

// "<word> [digits] : " (without the digits unless `number`) at the start of
// a stripped line, the word in ASCII letters of either case, blanks allowed
// around the digits and the ':'; the index after the ':' and its blanks, or
// 0. The digits' value (-1 for none or too many) into *filter_number.
size_t keyword_prefix(const Text& s, const char* word, bool number, int32_t* filter_number = nullptr) {
    size_t i = 0;
    for (; word[i]; ++i) {
        if (i >= s.size()) return 0;
        char32_t c = s[i];
        if (c >= 'A' && c <= 'Z') c += 32;
        if (c != static_cast<char32_t>(word[i])) return 0;
    }
    while (i < s.size() && is_space(s[i])) ++i;
    if (number) {
        size_t digits = i;
        int64_t n = 0;
        while (i < s.size() && is_decimal_digit(s[i])) {
            if (n <= kFilterNumberMax) n = n * 10 + decimal_digit_value(s[i]);
            ++i;
        }
        if (filter_number) {
            *filter_number = i == digits || n > kFilterNumberMax ? -1 : static_cast<int32_t>(n);
        }
        while (i < s.size() && is_space(s[i])) ++i;
    }
    if (i >= s.size() || s[i] != ':') return 0;
    ++i;
    while (i < s.size() && is_space(s[i])) ++i;
    return i;
}

bool read_filter_band(const Text& body, const LineFailure& at, bool& enabled,
                      peq_doc_band& band, peq_filter_form* form) {
    enabled = false;
    std::vector<Text> words = split_words(body);
    if (words.empty()) return at.fail("filter without ON/OFF and type");
    Text state = upper_word(words[0]);
    if (state != U"ON" && state != U"OFF") {
        return at.fail("expected ON or OFF, not " + quoted(words[0]));
    }
    if (state == U"OFF") return true;
    std::string supported = kSupportedFilterCodes;
    if (words.size() < 2) return at.fail("filter without a type; supported: " + supported);
    Text kind = upper_word(words[1]);
    if (kind == U"NONE") return true;
    static const struct {
        const char32_t* code;
        const char* name;
    } kUnsupported[] = {{U"LSQ", "low shelf"},
                        {U"HSQ", "high shelf"},
                        {U"BPQ", "band-pass"},
                        {U"IIR", "custom IIR filter"},
                        {U"MODAL", "modal filter"}};
    for (const auto& u : kUnsupported) {
        if (kind == u.code) {
            return at.fail(std::string(u.name) + " (" + to_utf8(words[1]) +
                           ") is not supported; supported: " + supported);
        }
    }
    std::vector<Text> rest(words.begin() + 2, words.end());
    band.line = at.line_no;
    if (form) {
        std::string code = to_utf8(kind);
        if (code.size() < sizeof form->code) std::copy(code.begin(), code.end(), form->code);
    }
    if (is_extended_code(kind)) {
        enabled = true;
        return read_extended_filter(kind, rest, at, band, form);
    }
    if (kind != U"PK" && kind != U"LP" && kind != U"HP" && kind != U"LPQ" && kind != U"HPQ") {
        return at.fail("unknown filter type " + quoted(words[1]) + "; supported: " + supported);
    }
    std::string code = to_utf8(kind);
    FilterParams params;
    if (!read_filter_params(rest, at, params)) return false;
    if (!params.has_fc) return at.fail(code + " filter without Fc");
    band.freq_hz = params.fc;
    enabled = true;
    if (kind == U"PK") {
        if (!params.has_gain) return at.fail("PK filter without Gain");
        if (params.has_q == params.has_bw_oct) {
            return at.fail("PK filter needs exactly one of Q and BW Oct");
        }
        band.kind = PEQ_KIND_PEAKING;
        band.gain_db = params.gain;
        band.width_form = params.has_q ? PEQ_WIDTH_Q : PEQ_WIDTH_BW_OCT;
        band.width = params.has_q ? params.q : params.bw_oct;
        if (form) form->width_given = band.width_form;
        return true;
    }
    if (params.has_gain) return at.fail(code + " filter takes no Gain");
    if (params.has_bw_oct) return at.fail(code + " filter takes no BW Oct");
    if ((kind == U"LPQ" || kind == U"HPQ") && !params.has_q) {
        return at.fail(code + " filter without Q");
    }
    band.kind = kind[0] == 'L' ? PEQ_KIND_LOWPASS : PEQ_KIND_HIGHPASS;
    band.gain_db = 0.0;
    band.width_form = PEQ_WIDTH_Q;
    band.width = params.has_q ? params.q : kDefaultQ;
    if (form) form->width_given = params.has_q ? PEQ_WIDTH_Q : PEQ_WIDTH_NONE;
    return true;
}

// An OFF or None filter's text into the form's pool; length -1 when it does
// not fit.
void keep_text(const Text& body, peq_doc_form& form, peq_filter_form& entry) {
    std::string text = to_utf8(strip(body));
    entry.text_offset = form.text_used;
    if (text.size() > static_cast<size_t>(PEQ_FORM_TEXT_BYTES - form.text_used)) {
        entry.text_length = -1;
        return;
    }
    std::copy(text.begin(), text.end(), form.text + form.text_used);
    entry.text_length = static_cast<int32_t>(text.size());
    form.text_used += entry.text_length;
}

void skip_line(peq_document& doc, int line_no) {
    if (doc.skipped_count < PEQ_DOC_SKIPPED_MAX) doc.skipped_lines[doc.skipped_count] = line_no;
    ++doc.skipped_count;
}

bool read_preamp(const Text& body, const LineFailure& at, peq_document& doc) {
    std::vector<Text> words = split_words(body);
    if (words.empty() || words.size() > 2 || (words.size() == 2 && lower_word(words[1]) != U"db")) {
        return at.fail("expected 'Preamp: <gain> dB'");
    }
    if (doc.has_gain) return at.fail("a second Preamp line");
    bool comma = false;
    if (!uses_decimal_comma(words, at, comma)) return false;
    if (!read_number(words[0], "Preamp", comma, at, doc.gain_db)) return false;
    doc.has_gain = 1;
    return true;
}

}  // namespace

bool read_filter_list(const Text& text, peq_document& doc, peq_doc_form* form,
                      std::string& message) {
    doc.format = PEQ_FORMAT_FILTER_LIST;
    bool seen_filter = false;
    std::vector<Text> lines = split_lines(text);
    for (size_t k = 0; k < lines.size(); ++k) {
        const Text& line = lines[k];
        LineFailure at{static_cast<int>(k + 1), &line, &message};
        Text stripped = strip(line);
        if (stripped.empty() || stripped[0] == '#') continue;
        int32_t number = -1;
        if (size_t body = keyword_prefix(stripped, "filter", true, &number)) {
            seen_filter = true;
            bool enabled = false;
            peq_doc_band band{};
            peq_filter_form entry{};
            entry.line = at.line_no;
            entry.number = number;
            entry.band = -1;
            if (!read_filter_band(stripped.substr(body), at, enabled, band, &entry)) return false;
            if (enabled) {
                if (doc.band_count < PEQ_DOC_BANDS_MAX) {
                    doc.bands[doc.band_count] = band;
                    entry.band = doc.band_count;
                }
                ++doc.band_count;
            } else {
                // OFF and None filters are listed with the other skipped lines.
                skip_line(doc, at.line_no);
                entry = peq_filter_form{at.line_no, -1, number, {}, PEQ_WIDTH_NONE, 0.0, 0.0, 0, 0};
                if (form) keep_text(stripped.substr(body), *form, entry);
            }
            if (form) {
                if (form->filter_count < PEQ_FORM_FILTERS_MAX) form->filters[form->filter_count] = entry;
                ++form->filter_count;
            }
            continue;
        }
        if (size_t body = keyword_prefix(stripped, "preamp", false)) {
            seen_filter = true;
            if (!read_preamp(stripped.substr(body), at, doc)) return false;
            continue;
        }
        skip_line(doc, at.line_no);
    }
    if (!seen_filter) {
        message = "no filter line (expected lines such as 'Filter 1: ON PK Fc 120 Hz Gain -4.2 dB "
                  "Q 2.1' or 'Preamp: -3.5 dB')";
        return false;
    }
    return true;
}

bool read_off_filter(const peq_doc_form& form, int32_t filter, peq_doc_band& band,
                     std::string& message) {
    int32_t held = form.filter_count < PEQ_FORM_FILTERS_MAX ? form.filter_count : PEQ_FORM_FILTERS_MAX;
    if (form.filter_count < 0 || form.text_used < 0 || form.text_used > PEQ_FORM_TEXT_BYTES) {
        message = "the form is not one peq_read_settings_form fills";
        return false;
    }
    if (filter < 0 || filter >= held) {
        message = "filter " + std::to_string(filter) + ": the form holds " + std::to_string(held) +
                  " filters (0 to " + std::to_string(held - 1) + ")";
        return false;
    }
    const peq_filter_form& e = form.filters[filter];
    std::string where = "line " + std::to_string(e.line) + ": ";
    if (e.band >= 0 || e.code[0] != '\0') {
        message = where + "an ON filter, which the document reads as a band";
        return false;
    }
    bool fits = e.text_length >= 0 && e.text_offset >= 0 && e.text_offset <= form.text_used &&
                e.text_length <= form.text_used - e.text_offset;
    if (!fits) {
        message = where + "the form does not hold the text of this filter (a form holds " +
                  std::to_string(PEQ_FORM_TEXT_BYTES) + " bytes of them)";
        return false;
    }
    Text body;
    Encoding encoding = Encoding::kUtf8;
    std::string ignored;
    if (!decode_text(reinterpret_cast<const unsigned char*>(form.text + e.text_offset),
                     static_cast<size_t>(e.text_length), body, encoding, ignored) ||
        encoding != Encoding::kUtf8) {
        message = where + "the form's text of this filter is not UTF-8 text";
        return false;
    }
    body = strip(body);
    std::string prefix = e.number < 0 ? std::string("Filter: ") : "Filter " + std::to_string(e.number) + ": ";
    Text line = from_ascii(prefix.c_str()) + body;
    LineFailure at{e.line, &line, &message};
    std::vector<Text> words = split_words(body);
    if (words.empty() || upper_word(words[0]) != U"OFF") {
        bool none = words.size() >= 2 && upper_word(words[1]) == U"NONE";
        return at.fail(none ? "a filter of type None gives no band" : "not an OFF filter");
    }
    // The same words with ON in place of OFF.
    size_t state_end = 0;
    while (state_end < body.size() && !is_space(body[state_end])) ++state_end;
    Text as_on = U"ON" + body.substr(state_end);
    bool enabled = false;
    peq_doc_band read{};
    if (!read_filter_band(as_on, at, enabled, read, nullptr)) return false;
    if (!enabled) return at.fail("a filter of type None gives no band");
    band = read;
    band.line = e.line;
    return true;
}

}  // namespace peq::format
