// The peq_ format functions: arguments checked first, the document zeroed,
// then the format layer; nothing thrown crosses this boundary.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "format/design_input.h"
#include "format/design_notes.h"
#include "format/design_writers.h"
#include "format/document_settings.h"
#include "format/filter_list_writer.h"
#include "format/read_settings.h"
#include "peq/peq_format.h"

namespace {

// Copies text into out (out_size > 0), NUL-terminated, cut at a UTF-8
// character boundary when it does not fit; true when all of it fitted.
bool copy_text(const std::string& text, char* out, size_t out_size) {
    if (out == nullptr || out_size == 0) return text.empty();
    size_t n = text.size();
    bool fits = n < out_size;
    if (!fits) {
        n = out_size - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return fits;
}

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

}  // namespace

extern "C" {

PEQ_PUBLIC int32_t PEQ_CDECL peq_read_settings(const char* bytes, size_t length, const char* name,
                                               peq_document* doc, char* message,
                                               size_t message_size) {
    copy_text(std::string(), message, message_size);
    if (doc == nullptr || (bytes == nullptr && length > 0)) return PEQ_ERROR_NULL_ARGUMENT;
    std::memset(doc, 0, sizeof *doc);
    try {
        std::string text;
        bool ok = peq::format::read_settings(reinterpret_cast<const unsigned char*>(bytes), length,
                                             name ? std::string(name) : std::string(), *doc, text);
        if (ok) return PEQ_OK;
        std::memset(doc, 0, sizeof *doc);
        copy_text(text, message, message_size);
        return PEQ_FORMAT_REFUSED;
    } catch (...) {
        std::memset(doc, 0, sizeof *doc);
        return PEQ_ERROR_NO_MEMORY;
    }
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

PEQ_PUBLIC int32_t PEQ_CDECL peq_write_filter_list(const peq_document* doc, const char* header,
                                                   char* out, size_t out_size, size_t* length,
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
        if (!peq::format::write_filter_list(*doc, header ? &lines : nullptr, text, refusal)) {
            copy_text(refusal, message, message_size);
            return PEQ_FORMAT_REFUSED;
        }
        return put_output(text, out, out_size, length);
    } catch (...) {
        return PEQ_ERROR_NO_MEMORY;
    }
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
            case PEQ_OUTPUT_C_HEADER:
                text = peq::format::write_c_header(in, name ? name : "peq_coef",
                                                   origin ? origin : "");
                break;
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

}  // extern "C"
