// libFuzzer target over the settings readers and writers (peq_format.h).
//
// Each input is a settings file's bytes, read twice: as given (a filter
// list, or JSON by its leading '{') and under a ".json" name. Each document
// read goes on through the notes, peq_document_settings at a rate taken from
// the input (one of the four, or the document's own), peq_design of the
// settings when they form (once per input), peq_write_design of its outputs
// and peq_design_notes and peq_design_figures of that design (refused or
// not; one input in four),
// and
// peq_write_filter_list, whose text is read back. The target checks what
// peq_format.h promises:
//   - every message and text is NUL-terminated within its buffer, "" on
//     success and not empty on a refusal; a buffer too small gets the same
//     text cut at a character boundary;
//   - a size query gives the length the write then writes, and a buffer one
//     byte short is refused as too small;
//   - a C header under an array name and origin from the input names its
//     array by a C identifier, and its first comment ends where it should;
//   - a written filter list reads back to the same bands: the kinds, and
//     every double bit for bit (the writer gives the fewest digits that read
//     back), each width in the form the writer puts it in.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "format/filter_codes.h"
#include "format/filter_params.h"
#include "peq/peq.h"
#include "peq/peq_format.h"

namespace {

constexpr size_t kMessageBytes = 4096;
constexpr size_t kTextBytes = 64 * 1024;
constexpr unsigned char kUnwritten = 0xA5;
const double kRates[] = {44100.0, 48000.0, 88200.0, 96000.0};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void require(bool ok, const char* what) {
    if (!ok) fail(what);
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The length of the NUL-terminated text in buf[0, size); a text without its
// NUL inside the buffer breaks the promise.
size_t text_length(const char* buf, size_t size, const char* what) {
    const void* nul = std::memchr(buf, 0, size);
    require(nul != nullptr, what);
    return static_cast<size_t>(static_cast<const char*>(nul) - buf);
}

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// `cut` (of a buffer of `size` bytes) must be `full` cut at a character
// boundary, as long as fits: at most one character shorter than the room.
void require_cut(const char* cut, size_t size, const std::string& full, const char* what) {
    size_t n = text_length(cut, size, what);
    require(full.compare(0, n, cut, n) == 0, what);
    if (n < full.size()) {
        require(!continuation(full[n]), what);
        require(n + 4 >= size, what);
    } else {
        require(n == full.size(), what);
    }
}

// A message buffer after a call: "" on success, the reason on a refusal.
std::string message_of(int32_t code, const char* message, const char* what) {
    size_t n = text_length(message, kMessageBytes, what);
    if (code == PEQ_OK) require(n == 0, what);
    if (code == PEQ_FORMAT_REFUSED) require(n > 0, what);
    return std::string(message, n);
}

// Room a small buffer gets from the input, 1 to 32 bytes.
size_t small_size(const uint8_t* data, size_t size) { return 1 + (size == 0 ? 0 : data[size - 1] % 32); }

// The band the writer's text must read back as.
peq_doc_band written_form(const peq_doc_band& b) {
    peq_doc_band out = b;
    switch (b.kind) {
        case PEQ_KIND_PEAKING:
            if (b.width_form == PEQ_WIDTH_BW_HZ) {
                out.width_form = PEQ_WIDTH_Q;
                out.width = b.freq_hz / b.width;
            }
            break;
        case PEQ_KIND_LOW_SHELF:
        case PEQ_KIND_HIGH_SHELF:
            // No width is written as Q 0.7071; a slope stays a slope unless
            // no x dB per octave reads back as it (check_read_back).
            if (b.width_form == PEQ_WIDTH_NONE) {
                out.width_form = PEQ_WIDTH_Q;
                out.width = peq::format::kDefaultQ;
            }
            break;
        default:
            break;
    }
    return out;
}

void check_read_back(const peq_document& doc, const char* text, size_t length) {
    static peq_document again;
    static char message[kMessageBytes];
    int32_t code = peq_read_settings(text, length, nullptr, &again, message, sizeof message);
    if (code != PEQ_OK) {
        std::fprintf(stderr, "written:\n%.*s\nread back: %s\n", static_cast<int>(length), text, message);
        fail("a written filter list does not read back");
    }
    require(again.format == PEQ_FORMAT_FILTER_LIST && again.encoding == PEQ_ENCODING_UTF8,
            "a written filter list reads back as another format or encoding");
    require(again.has_gain && same_bits(again.gain_db, doc.has_gain ? doc.gain_db : 0.0),
            "a written filter list reads back with another gain");
    require(again.band_count == doc.band_count, "a written filter list reads back with other bands");
    for (int32_t k = 0; k < doc.band_count; ++k) {
        peq_doc_band want = written_form(doc.bands[k]);
        const peq_doc_band& got = again.bands[k];
        if (want.width_form == PEQ_WIDTH_SLOPE && got.width_form == PEQ_WIDTH_Q) {
            want.width_form = PEQ_WIDTH_Q;
            peq::format::slope_to_q(doc.bands[k].width, want.width);
        }
        bool same = got.kind == want.kind && got.width_form == want.width_form &&
                    same_bits(got.freq_hz, want.freq_hz) && same_bits(got.gain_db, want.gain_db) &&
                    same_bits(got.width, want.width);
        if (!same) {
            std::fprintf(stderr, "band %d: kind %d %.17g Hz %.17g dB width %d %.17g, read back "
                         "kind %d %.17g Hz %.17g dB width %d %.17g\n", static_cast<int>(k),
                         static_cast<int>(want.kind), want.freq_hz, want.gain_db,
                         static_cast<int>(want.width_form), want.width, static_cast<int>(got.kind),
                         got.freq_hz, got.gain_db, static_cast<int>(got.width_form), got.width);
            fail("a written filter list reads back to another band");
        }
    }
}

void check_filter_list(const peq_document& doc) {
    static char message[kMessageBytes];
    static char text[kTextBytes];
    size_t needed = 0;
    std::memset(message, kUnwritten, sizeof message);
    int32_t query = peq_write_filter_list(&doc, nullptr, nullptr, 0, &needed, message, sizeof message);
    require(query == PEQ_FORMAT_BUFFER_TOO_SMALL || query == PEQ_FORMAT_REFUSED,
            "the filter list's size query gives another code");
    std::string refusal = message_of(query, message, "the filter list's size query message");
    if (query == PEQ_FORMAT_BUFFER_TOO_SMALL) {
        require(refusal.empty(), "the filter list's size query has a message");
        require(needed > 0 && needed < kTextBytes, "the filter list's size is out of range");
    }

    std::memset(text, kUnwritten, sizeof text);
    size_t length = 0;
    int32_t code = peq_write_filter_list(&doc, nullptr, text, sizeof text, &length, message, sizeof message);
    std::string reason = message_of(code, message, "the filter list writer's message");
    if (query == PEQ_FORMAT_REFUSED) {
        require(code == PEQ_FORMAT_REFUSED && reason == refusal, "the writer refuses only its size query");
        return;
    }
    require(code == PEQ_OK, "the filter list writer refuses what it sized");
    require(length == needed && text_length(text, sizeof text, "the filter list's NUL") == length,
            "the filter list's length is not the size query's");

    // One byte short of the text and its NUL: too small, with the length.
    static char short_text[kTextBytes];
    size_t short_length = 0;
    int32_t short_code = peq_write_filter_list(&doc, nullptr, short_text, needed, &short_length, message,
                                               sizeof message);
    require(short_code == PEQ_FORMAT_BUFFER_TOO_SMALL && short_length == needed,
            "a buffer without room for the NUL is not refused as too small");

    check_read_back(doc, text, length);
}

// A filter list read with its form and written back through it reads as
// the same bands, bit for bit, and writes the same text again.
void check_form_round_trip(const uint8_t* data, size_t size) {
    static peq_document doc, again;
    static peq_doc_form form, again_form;
    static char text[kTextBytes], text_again[kTextBytes];
    const char* bytes = reinterpret_cast<const char*>(data);
    if (peq_read_settings_form(bytes, size, nullptr, &doc, &form, nullptr, 0) != PEQ_OK) return;
    if (doc.format != PEQ_FORMAT_FILTER_LIST || doc.band_count > PEQ_DOC_BANDS_MAX) return;
    size_t length = 0;
    int32_t code = peq_write_filter_list_form(&doc, &form, "", text, sizeof text, &length, nullptr, 0);
    if (code == PEQ_FORMAT_REFUSED) return;  // a first-order shelf, a slope without a Q, a long OFF line
    require(code == PEQ_OK, "the form writer gives another code");
    code = peq_read_settings_form(text, length, nullptr, &again, &again_form, nullptr, 0);
    if (code != PEQ_OK) {
        std::fprintf(stderr, "written:\n%.*s\n", static_cast<int>(length), text);
        fail("a filter list written through its form does not read back");
    }
    require(again.band_count == doc.band_count, "a form's filter list reads back with other bands");
    for (int32_t k = 0; k < doc.band_count; ++k) {
        peq_doc_band a = doc.bands[k], b = again.bands[k];
        a.line = b.line = 0;
        if (std::memcmp(&a, &b, sizeof a) != 0) {
            std::fprintf(stderr, "written:\n%.*s\nband %d\n", static_cast<int>(length), text,
                         static_cast<int>(k));
            fail("a filter list written through its form reads back to another band");
        }
    }
    size_t length_again = 0;
    require(peq_write_filter_list_form(&again, &again_form, "", text_again, sizeof text_again,
                                       &length_again, nullptr, 0) == PEQ_OK &&
                length_again == length && std::memcmp(text, text_again, length) == 0,
            "a filter list written through its form is not written again the same");
}

void check_notes(const peq_document& doc, const uint8_t* data, size_t size) {
    static char notes[kTextBytes];
    size_t length = 0;
    std::memset(notes, kUnwritten, sizeof notes);
    int32_t code = peq_document_notes(&doc, notes, sizeof notes, &length);
    require(code == PEQ_OK, "the notes do not fit 64 KiB");
    require(text_length(notes, sizeof notes, "the notes' NUL") == length, "the notes' length");
    std::string full(notes, length);

    size_t room = small_size(data, size);
    std::memset(notes, kUnwritten, room + 1);
    size_t cut_length = 0;
    code = peq_document_notes(&doc, notes, room, &cut_length);
    require(cut_length == length, "the notes' length depends on the buffer");
    require(code == (length < room ? PEQ_OK : PEQ_FORMAT_BUFFER_TOO_SMALL), "the notes' code");
    require_cut(notes, room, full, "the notes cut into a small buffer");
    require(static_cast<unsigned char>(notes[room]) == kUnwritten, "the notes write past their buffer");
}

// The C header under an array name and an origin taken from the input:
// the name becomes a C identifier, and nothing in the origin ends the
// header's first comment early.
void check_c_header_names(const peq_document& doc, const peq_result& result, const uint8_t* data,
                          size_t size) {
    auto piece = [&](size_t from, size_t n) {
        std::string out(reinterpret_cast<const char*>(data) + std::min(from, size),
                        std::min(n, size - std::min(from, size)));
        for (char& c : out) {
            if (c == '\0') c = '*';
        }
        return out;
    };
    const std::string name = piece(0, 24);
    const std::string origin = piece(size / 2, 48);
    size_t needed = 0;
    static char message[kMessageBytes];
    int32_t query = peq_write_design(PEQ_OUTPUT_C_HEADER, &doc, &result, name.c_str(), origin.c_str(),
                                     nullptr, 0, &needed, message, sizeof message);
    require(query == PEQ_FORMAT_BUFFER_TOO_SMALL, "a C header under another name is refused");
    std::vector<char> text(needed + 1);
    require(peq_write_design(PEQ_OUTPUT_C_HEADER, &doc, &result, name.c_str(), origin.c_str(), text.data(),
                             text.size(), &needed, message, sizeof message) == PEQ_OK,
            "a C header under another name is not written");
    const std::string header(text.data(), needed);
    size_t close = header.find("*/");
    require(close != std::string::npos && header.compare(close, 11, "*/\n#ifndef ") == 0,
            "the C header's first comment ends early");
    // The array comes after the comment, which may quote the origin's text
    // (an input can hold "static const int16_t " too).
    const std::string lead = "static const int16_t ";
    size_t at = header.find(lead, close);
    require(at != std::string::npos, "the C header has no array");
    at += lead.size();
    size_t end = header.find('[', at);
    require(end != std::string::npos && end > at, "the C header's array has no name");
    for (size_t i = at; i < end; ++i) {
        char c = header[i];
        bool ident = c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                     (i > at && c >= '0' && c <= '9');
        require(ident, "the C header's array name is not a C identifier");
    }
}

// The design's outputs (and one output number that is none), and its
// notes: a design the library refused is refused with a message. The JSON
// and the CSV, which hold the 4096-point curve, cost some milliseconds each:
// the input chooses one of them.
void check_design_texts(const peq_document& doc, const peq_result& result, const uint8_t* data,
                        size_t size) {
    static char message[kMessageBytes];
    static std::vector<char> text;
    bool json = size > 0 && (data[0] & 1) != 0;
    const int32_t outputs[] = {json ? PEQ_OUTPUT_JSON : PEQ_OUTPUT_CSV, PEQ_OUTPUT_C_HEADER,
                               PEQ_OUTPUT_BIQUADS, PEQ_OUTPUT_CSV + 1};
    for (int32_t output : outputs) {
        size_t needed = 0;
        std::memset(message, kUnwritten, sizeof message);
        int32_t query = peq_write_design(output, &doc, &result, nullptr, nullptr, nullptr, 0, &needed,
                                         message, sizeof message);
        require(query == PEQ_FORMAT_BUFFER_TOO_SMALL || query == PEQ_FORMAT_REFUSED,
                "peq_write_design's size query gives another code");
        std::string refusal = message_of(query, message, "peq_write_design's size query message");
        bool known = output <= PEQ_OUTPUT_CSV;
        if (!known || result.code != PEQ_OK) {
            require(query == PEQ_FORMAT_REFUSED, "peq_write_design writes a refused design or no output");
            continue;
        }
        if (query == PEQ_FORMAT_REFUSED) continue;
        require(refusal.empty() && needed > 0, "peq_write_design's size query");
        text.assign(needed + 2, static_cast<char>(kUnwritten));
        size_t length = 0;
        int32_t code = peq_write_design(output, &doc, &result, nullptr, nullptr, text.data(), needed + 1,
                                        &length, message, sizeof message);
        require(code == PEQ_OK && message_of(code, message, "peq_write_design's message").empty(),
                "peq_write_design refuses what it sized");
        require(length == needed && text_length(text.data(), needed + 1, "a design text's NUL") == needed,
                "a design text's length is not the size query's");
        require(static_cast<unsigned char>(text[needed + 1]) == kUnwritten, "a design text written past its buffer");
        if (output == PEQ_OUTPUT_JSON || output == PEQ_OUTPUT_CSV) continue;
        size_t short_length = 0;
        require(peq_write_design(output, &doc, &result, nullptr, nullptr, text.data(), needed, &short_length,
                                 message, sizeof message) == PEQ_FORMAT_BUFFER_TOO_SMALL &&
                    short_length == needed,
                "a buffer without room for a design text's NUL is not refused as too small");
    }

    if (result.code == PEQ_OK) check_c_header_names(doc, result, data, size);

    static char notes[kTextBytes];
    size_t length = 0;
    std::memset(notes, kUnwritten, sizeof notes);
    int32_t code = peq_design_notes(&doc, &result, notes, sizeof notes, &length);
    require(code == PEQ_OK || code == PEQ_FORMAT_REFUSED, "peq_design_notes gives another code");
    size_t n = text_length(notes, sizeof notes, "the design notes' NUL");
    if (result.code != PEQ_OK) require(code == PEQ_FORMAT_REFUSED, "notes on a refused design");
    // The figures are refused exactly where the notes are (and then all
    // zero), and name their stages within the design.
    static peq_figures figures;
    static const peq_figures zero{};
    const int32_t figures_code = peq_design_figures(&doc, &result, &figures);
    require(figures_code == code, "peq_design_figures and peq_design_notes refuse apart");
    if (code == PEQ_OK) {
        require(figures.stage_count == (result.word_count - 3) / 10 &&
                    figures.deviation_stage >= -1 && figures.deviation_stage < figures.stage_count,
                "the figures' stages are not the design's");
    } else {
        require(std::memcmp(&figures, &zero, sizeof figures) == 0, "refused figures are not zero");
    }
    if (code == PEQ_FORMAT_REFUSED) {
        require(n == 0, "refused design notes are not empty");
        return;
    }
    require(n == length, "the design notes' length");
    std::string full(notes, n);
    size_t room = small_size(data, size);
    std::memset(notes, kUnwritten, room + 1);
    size_t cut_length = 0;
    code = peq_design_notes(&doc, &result, notes, room, &cut_length);
    require(cut_length == length && code == (length < room ? PEQ_OK : PEQ_FORMAT_BUFFER_TOO_SMALL),
            "the design notes' code or length depends on the buffer");
    require_cut(notes, room, full, "the design notes cut into a small buffer");
    require(static_cast<unsigned char>(notes[room]) == kUnwritten, "design notes written past their buffer");
}

void check_settings(const peq_document& doc, const uint8_t* data, size_t size) {
    static peq_settings settings;
    static char message[kMessageBytes];
    static peq_workspace* ws = peq_workspace_create();
    static peq_result result;
    require(ws != nullptr, "no workspace");

    peq_document copy = doc;
    unsigned choice = size == 0 ? 0 : data[size / 2] % 5;
    if (choice < 4) {
        copy.has_rate = 1;
        copy.sample_rate = kRates[choice];
    }
    std::memset(&settings, kUnwritten, sizeof settings);
    std::memset(message, kUnwritten, sizeof message);
    int32_t code = peq_document_settings(&copy, &settings, message, sizeof message);
    require(code == PEQ_OK || code == PEQ_FORMAT_REFUSED, "peq_document_settings gives another code");
    message_of(code, message, "peq_document_settings's message");
    if (code != PEQ_OK) return;
    double rate = settings.sample_rate;
    require(rate == 44100.0 || rate == 48000.0 || rate == 88200.0 || rate == 96000.0,
            "settings formed at another rate");
    require(settings.band_count >= 1 && settings.band_count <= PEQ_BANDS_MAX,
            "settings formed with a band count out of range");
    for (int32_t k = 0; k < settings.band_count; ++k) {
        const peq_band& b = settings.bands[k];
        require(b.freq_hz > 0.0 && b.freq_hz < rate / 2.0, "a band formed outside 0 .. fs/2");
    }
    int32_t designed = peq_design(ws, &settings, &result);
    require(designed == result.code, "peq_design's code is not its result's");
    // The texts cost ten times what the reading does: one input in four
    // (by its length) writes them, so that the run stays at the readers.
    if (size % 4 == 0) check_design_texts(copy, result, data, size);
}

void check_document(const peq_document& doc, const uint8_t* data, size_t size, bool design) {
    require(doc.band_count >= 0 && doc.skipped_count >= 0, "a document with a negative count");
    check_notes(doc, data, size);
    if (design) check_settings(doc, data, size);
    check_filter_list(doc);
}

// Reads the input under `name` and checks what follows from it; true when
// it is read. `design`: whether to design the settings formed (once per
// input: a JSON text gives the same document under either name).
bool read_and_check(const uint8_t* data, size_t size, const char* name, bool design) {
    static peq_document doc;
    static char message[kMessageBytes];
    const char* bytes = reinterpret_cast<const char*>(data);
    std::memset(message, kUnwritten, sizeof message);
    int32_t code = peq_read_settings(bytes, size, name, &doc, message, sizeof message);
    require(code == PEQ_OK || code == PEQ_FORMAT_REFUSED, "peq_read_settings gives another code");
    std::string full = message_of(code, message, "peq_read_settings's message");

    // The same read into a small message buffer, and into none.
    static peq_document scratch;
    size_t room = small_size(data, size);
    std::memset(message, kUnwritten, room + 1);
    require(peq_read_settings(bytes, size, name, &scratch, message, room) == code,
            "peq_read_settings's code depends on the message buffer");
    require_cut(message, room, full, "peq_read_settings's message cut into a small buffer");
    require(static_cast<unsigned char>(message[room]) == kUnwritten, "a message written past its buffer");
    require(peq_read_settings(bytes, size, name, &scratch, nullptr, 0) == code,
            "peq_read_settings's code depends on having a message buffer");

    if (code == PEQ_OK) check_document(doc, data, size, design);
    if (code == PEQ_OK && name == nullptr) check_form_round_trip(data, size);
    return code == PEQ_OK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool read = read_and_check(data, size, nullptr, true);
    read_and_check(data, size, "settings.json", !read);
    return 0;
}
