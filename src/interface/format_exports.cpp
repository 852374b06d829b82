// The peq_ format functions: arguments checked first, the document zeroed,
// then the format layer; nothing thrown crosses this boundary.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "format/design_figures.h"
#include "format/design_input.h"
#include "format/design_notes.h"
#include "format/design_refusal.h"
#include "format/design_writers.h"
#include "format/document_settings.h"
#include "format/filter_list_reader.h"
#include "format/filter_list_writer.h"
#include "format/number_field.h"
#include "format/line_refusal.h"
#include "format/read_settings.h"
#include "format/width_conversions.h"
#include "interface/text_copy.h"
#include "peq/peq_format.h"

namespace {

using peq::interface::copy_text;

// A writer's whole text into out, or PEQ_FORMAT_BUFFER_TOO_SMALL with out
// "" (when it has room for that); *length gets the text's length either way.
int32_t put_output(const std::string& text, char* out, size_t out_size, size_t* length) {
    if (length) *length = text.size();
    if (text.size() >= out_size) {
        copy_text(std::string(), out, out_size);
        return PEQ_FORMAT_BUFFER_TOO_SMALL;
    }
    copy_text(text, out, out_size);
    return PEQ_OK;
}

// A conversion's answer: value into *out and PEQ_OK when refusal is "",
// else the refusal into message and PEQ_FORMAT_REFUSED.
int32_t conversion_result(const std::string& refusal, double value, double* out, char* message,
                          size_t message_size) {
    if (!refusal.empty()) {
        copy_text(refusal, message, message_size);
        return PEQ_FORMAT_REFUSED;
    }
    *out = value;
    return PEQ_OK;
}

// The refusal of a rate and a frequency inside it, or "".
std::string rate_and_frequency_refusal(double freq_hz, double sample_rate) {
    std::string refusal = peq::format::rate_refusal(sample_rate);
    if (refusal.empty()) refusal = peq::format::frequency_refusal(freq_hz, sample_rate);
    return refusal;
}

}  // namespace

extern "C" {

PEQ_PUBLIC int32_t PEQ_CDECL peq_read_number(const char* text, int32_t unit, double* value, char* message,
                                             size_t message_size) {
    copy_text(std::string(), message, message_size);
    if (text == nullptr || value == nullptr) return PEQ_ERROR_NULL_ARGUMENT;
    try {
        if (unit != PEQ_NUMBER_PLAIN && unit != PEQ_NUMBER_HZ && unit != PEQ_NUMBER_DB) {
            copy_text("unknown unit " + std::to_string(unit), message, message_size);
            return PEQ_FORMAT_REFUSED;
        }
        double read = 0.0;
        const std::string refusal =
            peq::format::read_field_number(text, static_cast<peq::format::FieldUnit>(unit), read);
        return conversion_result(refusal, read, value, message, message_size);
    } catch (...) {
        return PEQ_ERROR_NO_MEMORY;
    }
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_octaves_to_q(double octaves, double freq_hz, double sample_rate,
                                              double* q, char* message, size_t message_size) {
    copy_text(std::string(), message, message_size);
    if (q == nullptr) return PEQ_ERROR_NULL_ARGUMENT;
    try {
        std::string refusal = rate_and_frequency_refusal(freq_hz, sample_rate);
        if (refusal.empty()) refusal = peq::format::positive_refusal(octaves, "bandwidth (octaves)");
        double value = 0.0;
        if (refusal.empty()) {
            value = peq::format::octaves_to_q(octaves, freq_hz, sample_rate);
            refusal = peq::format::octaves_q_refusal(octaves, value);
        }
        return conversion_result(refusal, value, q, message, message_size);
    } catch (...) {
        return PEQ_ERROR_NO_MEMORY;
    }
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_q_to_octaves(double q, double freq_hz, double sample_rate,
                                              double* octaves, char* message,
                                              size_t message_size) {
    copy_text(std::string(), message, message_size);
    if (octaves == nullptr) return PEQ_ERROR_NULL_ARGUMENT;
    try {
        std::string refusal = rate_and_frequency_refusal(freq_hz, sample_rate);
        if (refusal.empty()) refusal = peq::format::positive_refusal(q, "Q");
        double value = 0.0;
        if (refusal.empty()) {
            value = peq::format::q_to_octaves(q, freq_hz, sample_rate);
            refusal = peq::format::q_octaves_refusal(q, value);
        }
        return conversion_result(refusal, value, octaves, message, message_size);
    } catch (...) {
        return PEQ_ERROR_NO_MEMORY;
    }
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_slope_to_q(double slope, int32_t unit, double* q, char* message,
                                            size_t message_size) {
    copy_text(std::string(), message, message_size);
    if (q == nullptr) return PEQ_ERROR_NULL_ARGUMENT;
    try {
        std::string refusal;
        bool db = unit == PEQ_SLOPE_DB_PER_OCTAVE;
        if (unit != PEQ_SLOPE_S && !db) {
            refusal = "slope unit " + std::to_string(unit) +
                      " is not one the library knows: 0 (S), 1 (dB per octave)";
        }
        if (refusal.empty()) {
            refusal = peq::format::positive_refusal(slope, db ? "slope (dB per octave)" : "slope S");
        }
        double value = 0.0;
        if (refusal.empty()) {
            double s = db ? slope / peq::format::kSlopeDbPerS : slope;
            if (!peq::format::slope_to_q(s, value)) refusal = peq::format::steep_slope_refusal(slope, db);
        }
        return conversion_result(refusal, value, q, message, message_size);
    } catch (...) {
        return PEQ_ERROR_NO_MEMORY;
    }
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_read_settings_form(const char* bytes, size_t length,
                                                    const char* name, peq_document* doc,
                                                    peq_doc_form* form, char* message,
                                                    size_t message_size) {
    copy_text(std::string(), message, message_size);
    if (doc == nullptr || (bytes == nullptr && length > 0)) return PEQ_ERROR_NULL_ARGUMENT;
    std::memset(doc, 0, sizeof *doc);
    if (form) std::memset(form, 0, sizeof *form);
    auto clear = [&]() {
        std::memset(doc, 0, sizeof *doc);
        if (form) std::memset(form, 0, sizeof *form);
    };
    try {
        std::string text;
        bool ok = peq::format::read_settings(reinterpret_cast<const unsigned char*>(bytes), length,
                                             name ? std::string(name) : std::string(), *doc, form,
                                             text);
        if (ok) return PEQ_OK;
        clear();
        copy_text(text, message, message_size);
        return PEQ_FORMAT_REFUSED;
    } catch (...) {
        clear();
        return PEQ_ERROR_NO_MEMORY;
    }
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_read_settings(const char* bytes, size_t length, const char* name,
                                               peq_document* doc, char* message,
                                               size_t message_size) {
    return peq_read_settings_form(bytes, length, name, doc, nullptr, message, message_size);
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_document_notes(const peq_document* doc, char* out,
                                                size_t out_size, size_t* length) {
    if (length) *length = 0;
    if (doc == nullptr || (out == nullptr && out_size > 0)) return PEQ_ERROR_NULL_ARGUMENT;
    try {
        std::string notes = peq::format::document_notes(*doc);
        if (length) *length = notes.size();
        if (copy_text(notes, out, out_size)) return PEQ_OK;
        return PEQ_FORMAT_BUFFER_TOO_SMALL;
    } catch (...) {
        return PEQ_ERROR_NO_MEMORY;
    }
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_document_settings(const peq_document* doc,
                                                   peq_settings* settings, char* message,
                                                   size_t message_size) {
    copy_text(std::string(), message, message_size);
    if (doc == nullptr || settings == nullptr) return PEQ_ERROR_NULL_ARGUMENT;
    std::memset(settings, 0, sizeof *settings);
    try {
        std::string refusal;
        if (peq::format::document_settings(*doc, *settings, refusal)) return PEQ_OK;
        std::memset(settings, 0, sizeof *settings);
        copy_text(refusal, message, message_size);
        return PEQ_FORMAT_REFUSED;
    } catch (...) {
        std::memset(settings, 0, sizeof *settings);
        return PEQ_ERROR_NO_MEMORY;
    }
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_write_filter_list_off(const peq_document* doc,
                                                       const int32_t* off,
                                                       const peq_doc_form* form,
                                                       const char* header, char* out,
                                                       size_t out_size, size_t* length,
                                                       char* message, size_t message_size) {
    copy_text(std::string(), message, message_size);
    if (length) *length = 0;
    if (doc == nullptr || (out == nullptr && out_size > 0)) return PEQ_ERROR_NULL_ARGUMENT;
    try {
        std::vector<std::string> lines;
        if (header != nullptr && *header != '\0') {
            const char* start = header;
            for (const char* p = header;; ++p) {
                if (*p == '\n' || *p == '\0') {
                    lines.emplace_back(start, static_cast<size_t>(p - start));
                    if (*p == '\0') break;
                    start = p + 1;
                }
            }
        }
        std::string text;
        std::string refusal;
        if (!peq::format::write_filter_list(*doc, form, header ? &lines : nullptr, text, refusal,
                                            off)) {
            copy_text(refusal, message, message_size);
            return PEQ_FORMAT_REFUSED;
        }
        return put_output(text, out, out_size, length);
    } catch (...) {
        return PEQ_ERROR_NO_MEMORY;
    }
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_write_filter_list_form(const peq_document* doc,
                                                        const peq_doc_form* form,
                                                        const char* header, char* out,
                                                        size_t out_size, size_t* length,
                                                        char* message, size_t message_size) {
    return peq_write_filter_list_off(doc, nullptr, form, header, out, out_size, length, message,
                                     message_size);
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_read_off_filter(const peq_doc_form* form, int32_t filter,
                                                 peq_doc_band* band, char* message,
                                                 size_t message_size) {
    copy_text(std::string(), message, message_size);
    if (form == nullptr || band == nullptr) return PEQ_ERROR_NULL_ARGUMENT;
    try {
        peq_doc_band read{};
        std::string refusal;
        if (!peq::format::read_off_filter(*form, filter, read, refusal)) {
            copy_text(refusal, message, message_size);
            return PEQ_FORMAT_REFUSED;
        }
        *band = read;
        return PEQ_OK;
    } catch (...) {
        return PEQ_ERROR_NO_MEMORY;
    }
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_write_filter_list(const peq_document* doc, const char* header,
                                                   char* out, size_t out_size, size_t* length,
                                                   char* message, size_t message_size) {
    return peq_write_filter_list_form(doc, nullptr, header, out, out_size, length, message,
                                      message_size);
}

}  // extern "C"

namespace {

// peq_write_design and peq_write_design_rounded: `rounding` is stated in the
// texts unless it is kRoundingUnstated.
int32_t write_design(int32_t output, const peq_document* doc, const peq_result* result,
                     int32_t rounding, const char* name, const char* origin, char* out,
                     size_t out_size, size_t* length, char* message, size_t message_size) {
    copy_text(std::string(), message, message_size);
    if (length) *length = 0;
    if (doc == nullptr || result == nullptr || (out == nullptr && out_size > 0)) {
        return PEQ_ERROR_NULL_ARGUMENT;
    }
    try {
        std::string refusal;
        if (output < PEQ_OUTPUT_JSON || output > PEQ_OUTPUT_CSV) {
            copy_text("output " + std::to_string(output) +
                          " is not one the library writes: 0 (JSON), 1 (C header), 2 (biquads), "
                          "3 (CSV)",
                      message, message_size);
            return PEQ_FORMAT_REFUSED;
        }
        peq::format::DesignInput in{};
        if (!peq::format::design_input(*doc, *result, in, refusal)) {
            copy_text(refusal, message, message_size);
            return PEQ_FORMAT_REFUSED;
        }
        in.rounding = rounding;
        if (output == PEQ_OUTPUT_JSON || output == PEQ_OUTPUT_CSV) {
            const peq::format::CurveState curve = peq::format::curve_state(in);
            const std::string what = output == PEQ_OUTPUT_JSON ? "the JSON" : "the CSV";
            if (curve == peq::format::CurveState::kNone) {
                copy_text(what + " holds the curve, and the result has none (a design without "
                                 "its curve)",
                          message, message_size);
                return PEQ_FORMAT_REFUSED;
            }
            if (curve == peq::format::CurveState::kOtherRate) {
                copy_text("the result's curve is not on the frequencies of " +
                              std::to_string(static_cast<int>(in.settings.sample_rate)) +
                              " Hz: a design at another rate",
                          message, message_size);
                return PEQ_FORMAT_REFUSED;
            }
        }
        std::string text;
        switch (output) {
            case PEQ_OUTPUT_JSON: text = peq::format::write_design_json(in); break;
            case PEQ_OUTPUT_C_HEADER: {
                const std::string array = name ? name : "peq_coef";
                refusal = peq::format::c_header_name_refusal(array);
                if (!refusal.empty()) {
                    copy_text(refusal, message, message_size);
                    return PEQ_FORMAT_REFUSED;
                }
                text = peq::format::write_c_header(in, array, origin ? origin : "");
                break;
            }
            case PEQ_OUTPUT_BIQUADS: text = peq::format::write_biquads(in); break;
            default: text = peq::format::write_curve_csv(in); break;
        }
        return put_output(text, out, out_size, length);
    } catch (...) {
        return PEQ_ERROR_NO_MEMORY;
    }
}

int32_t design_notes(const peq_document* doc, const peq_result* result, int32_t rounding,
                     char* out, size_t out_size, size_t* length) {
    if (length) *length = 0;
    if (doc == nullptr || result == nullptr || (out == nullptr && out_size > 0)) {
        return PEQ_ERROR_NULL_ARGUMENT;
    }
    try {
        copy_text(std::string(), out, out_size);
        peq::format::DesignInput in{};
        std::string refusal;
        if (!peq::format::design_input(*doc, *result, in, refusal)) return PEQ_FORMAT_REFUSED;
        in.rounding = rounding;
        std::string notes;
        for (const std::string& line : peq::format::design_notes(in)) {
            if (!notes.empty()) notes += "\n";
            notes += line;
        }
        if (length) *length = notes.size();
        if (copy_text(notes, out, out_size)) return PEQ_OK;
        return PEQ_FORMAT_BUFFER_TOO_SMALL;
    } catch (...) {
        return PEQ_ERROR_NO_MEMORY;
    }
}

}  // namespace

extern "C" {

PEQ_PUBLIC int32_t PEQ_CDECL peq_write_design(int32_t output, const peq_document* doc,
                                              const peq_result* result, const char* name,
                                              const char* origin, char* out, size_t out_size,
                                              size_t* length, char* message, size_t message_size) {
    return write_design(output, doc, result, peq::format::kRoundingUnstated, name, origin, out,
                        out_size, length, message, message_size);
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_design_notes(const peq_document* doc, const peq_result* result,
                                              char* out, size_t out_size, size_t* length) {
    return design_notes(doc, result, peq::format::kRoundingUnstated, out, out_size, length);
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_write_design_rounded(int32_t output, const peq_document* doc,
                                                      const peq_result* result, int32_t rounding,
                                                      const char* name, const char* origin,
                                                      char* out, size_t out_size, size_t* length,
                                                      char* message, size_t message_size) {
    if (peq::format::rounding_name(rounding) == nullptr) {
        if (length) *length = 0;
        if (doc == nullptr || result == nullptr || (out == nullptr && out_size > 0)) {
            return PEQ_ERROR_NULL_ARGUMENT;
        }
        copy_text("rounding " + std::to_string(rounding) +
                      " is not one the library makes: 0 (nearest), 1 (faithful)",
                  message, message_size);
        return PEQ_FORMAT_REFUSED;
    }
    return write_design(output, doc, result, rounding, name, origin, out, out_size, length,
                        message, message_size);
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_design_notes_rounded(const peq_document* doc,
                                                      const peq_result* result, int32_t rounding,
                                                      char* out, size_t out_size, size_t* length) {
    if (peq::format::rounding_name(rounding) == nullptr) {
        if (length) *length = 0;
        if (doc == nullptr || result == nullptr || (out == nullptr && out_size > 0)) {
            return PEQ_ERROR_NULL_ARGUMENT;
        }
        copy_text(std::string(), out, out_size);
        return PEQ_FORMAT_REFUSED;
    }
    return design_notes(doc, result, rounding, out, out_size, length);
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_design_figures(const peq_document* doc, const peq_result* result,
                                                peq_figures* figures) {
    if (doc == nullptr || result == nullptr || figures == nullptr) return PEQ_ERROR_NULL_ARGUMENT;
    std::memset(figures, 0, sizeof *figures);
    try {
        peq::format::DesignInput in{};
        std::string refusal;
        if (!peq::format::design_input(*doc, *result, in, refusal)) return PEQ_FORMAT_REFUSED;
        peq_figures out{};
        peq::format::design_figures(in, out);
        *figures = out;
        return PEQ_OK;
    } catch (...) {
        std::memset(figures, 0, sizeof *figures);
        return PEQ_ERROR_NO_MEMORY;
    }
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_design_refusal(const peq_settings* settings,
                                                const peq_result* result, char* message,
                                                size_t message_size) {
    copy_text(std::string(), message, message_size);
    if (settings == nullptr || result == nullptr) return PEQ_ERROR_NULL_ARGUMENT;
    try {
        if (result->code == PEQ_OK) {
            copy_text("the design was not refused (result code 0)", message, message_size);
            return PEQ_FORMAT_REFUSED;
        }
        const int32_t band = result->failing_band;
        int32_t reason = PEQ_REASON_NONE;
        if (band >= 0 && band < settings->band_count && band < PEQ_BANDS_MAX) {
            // The first rule the band breaks alone, or that it fails only
            // with the others.
            reason = peq_band_check(settings->sample_rate, &settings->bands[band], nullptr);
            if (reason == PEQ_REASON_NONE) reason = PEQ_REASON_IN_CASCADE;
        }
        copy_text(peq::format::design_refusal(*settings, result->code, band, reason,
                                              peq_result_string(result->code)),
                  message, message_size);
        return PEQ_OK;
    } catch (...) {
        copy_text(std::string(), message, message_size);
        return PEQ_ERROR_NO_MEMORY;
    }
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_line_refusal(const char* bytes, size_t length, int32_t line,
                                              const char* reason, char* message,
                                              size_t message_size) {
    copy_text(std::string(), message, message_size);
    if (reason == nullptr || (bytes == nullptr && length > 0)) return PEQ_ERROR_NULL_ARGUMENT;
    if (length > static_cast<size_t>(PEQ_INPUT_BYTES_MAX)) length = 0;
    try {
        copy_text(peq::format::line_refusal(reinterpret_cast<const unsigned char*>(bytes), length,
                                            line, reason),
                  message, message_size);
        return PEQ_OK;
    } catch (...) {
        copy_text(std::string(), message, message_size);
        return PEQ_ERROR_NO_MEMORY;
    }
}

}  // extern "C"
