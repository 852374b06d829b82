// The native library's design texts for the page's downloads and its notes,
// for the browser test to compare the page's files and lines with byte for
// byte.
//
//   native_design_texts < settings     one settings line (settings_line.h)
//
// The settings go to peq_design and, as a document, with the result to
// peq_write_design for each output (PEQ_OUTPUT_JSON .. PEQ_OUTPUT_CSV, the C
// header under its default name, no origin). The document holds each band in
// the form its kind reads, by the library's peq_kind_fields: a peaking band's
// bandwidth in Hz, the Q of a kind that reads one, no width otherwise; the
// gain only where the kind reads one. Written to standard output, for each
// output: a line "<output> <code> <length>", then <length> bytes, the text
// (code 0) or the library's message; then the same for peq_design_notes of
// that document and result, as output 4 (its lines joined by "\n"; nothing
// on a refusal, for which it has no message).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "peq/peq.h"
#include "peq/peq_format.h"
#include "settings_line.h"

namespace {

peq_document document_of(const peq_settings& s) {
    peq_document doc{};
    doc.has_rate = 1;
    doc.sample_rate = s.sample_rate;
    doc.has_level_rule = 1;
    doc.level_rule = s.level_rule;
    doc.has_gain = 1;
    doc.gain_db = s.gain_db;
    doc.band_count = s.band_count;
    for (int32_t k = 0; k < s.band_count && k < PEQ_BANDS_MAX; ++k) {
        const peq_band& b = s.bands[k];
        peq_doc_band& d = doc.bands[k];
        d.kind = b.kind;
        d.freq_hz = b.freq_hz;
        const uint32_t reads = peq_kind_fields(b.kind);
        d.gain_db = (reads & PEQ_FIELD_GAIN) != 0 ? b.gain_db : 0.0;
        if ((reads & PEQ_FIELD_BW) != 0) {
            d.width_form = PEQ_WIDTH_BW_HZ;
            d.width = b.bw_hz;
        } else if ((reads & PEQ_FIELD_Q) != 0) {
            d.width_form = PEQ_WIDTH_Q;
            d.width = b.q;
        }
    }
    return doc;
}

}  // namespace

int main() {
    std::string line;
    peq_settings settings;
    if (!std::getline(std::cin, line) || !peq_wasm::parse_settings(line.c_str(), &settings)) {
        std::fprintf(stderr, "native_design_texts: a malformed settings line\n");
        return 2;
    }
    peq_workspace* ws = peq_workspace_create();
    static peq_result result;
    if (ws == nullptr) return 1;
    peq_design(ws, &settings, &result);
    const peq_document doc = document_of(settings);
    for (int32_t output = PEQ_OUTPUT_JSON; output <= PEQ_OUTPUT_CSV; ++output) {
        size_t length = 0;
        char message[4096];
        int32_t code = peq_write_design(output, &doc, &result, nullptr, nullptr, nullptr, 0, &length,
                                        message, sizeof message);
        std::vector<char> text(length + 1);
        if (code == PEQ_FORMAT_BUFFER_TOO_SMALL) {
            code = peq_write_design(output, &doc, &result, nullptr, nullptr, text.data(), text.size(), &length,
                                    message, sizeof message);
        }
        std::string body = code == PEQ_OK ? std::string(text.data(), length) : std::string(message);
        std::printf("%d %d %zu\n", static_cast<int>(output), static_cast<int>(code), body.size());
        std::fwrite(body.data(), 1, body.size(), stdout);
    }
    size_t length = 0;
    int32_t code = peq_design_notes(&doc, &result, nullptr, 0, &length);
    std::vector<char> notes(length + 1);
    if (code == PEQ_FORMAT_BUFFER_TOO_SMALL) {
        code = peq_design_notes(&doc, &result, notes.data(), notes.size(), &length);
    }
    if (code != PEQ_OK) length = 0;
    std::printf("%d %d %zu\n", static_cast<int>(PEQ_OUTPUT_CSV + 1), static_cast<int>(code), length);
    std::fwrite(notes.data(), 1, length, stdout);
    peq_workspace_free(ws);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
