// The native library's results for seeded designs, as a stream of records
// for the wasm suite: node reads each record's settings, designs them with
// the WebAssembly module and compares the two results.
//
//   native_results <count> <seed>   designs drawn from seed, seed + 1, ...
//   native_results -                the settings given on standard input,
//                                   one design a line (seed 0)
//   native_results --faithful ...   either of those in the faithful rounding
//                                   (peq_design_with_options)
//
// The drawn designs are those of the golden fixture's generator
// (tests/support/design_draw.h), given to peq_design as settings. An input
// line holds the rate, level rule, gain and band count, then kind,
// frequency, gain, bandwidth and Q of each band, every double as the 16 hex
// digits of its bit pattern. Each record written, little-endian, fields in
// the order of peq.h, nothing padded:
//   u64 seed
//   settings: f64 sample_rate, i32 level_rule, f64 gain_db, i32 band_count,
//             16 x (i32 kind, f64 freq_hz, f64 gain_db, f64 bw_hz, f64 q)
//   result:   every field of peq_result in order (biquads as b0 b1 b2 a1 a2)
//   u32 0x5045510a, the end of the record
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "peq/peq.h"
#include "support/design_draw.h"
#include "settings_line.h"

namespace {

constexpr uint32_t kRecordEnd = 0x5045510au;

class Record {
public:
    template <typename T>
    void put(T value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        // The suite runs on little-endian machines only; the order is fixed
        // here so that the reader need not know the writer's.
        bytes_.insert(bytes_.end(), bytes, bytes + sizeof(T));
    }
    template <typename T>
    void put_all(const T* values, int32_t n) {
        for (int32_t i = 0; i < n; ++i) put(values[i]);
    }
    void put(const peq_biquad& c) {
        put(c.b0);
        put(c.b1);
        put(c.b2);
        put(c.a1);
        put(c.a2);
    }
    bool write(std::FILE* out) const { return std::fwrite(bytes_.data(), 1, bytes_.size(), out) == bytes_.size(); }

private:
    std::vector<unsigned char> bytes_;
};

void put_settings(Record& rec, const peq_settings& s) {
    rec.put(s.sample_rate);
    rec.put(s.level_rule);
    rec.put(s.gain_db);
    rec.put(s.band_count);
    for (const peq_band& b : s.bands) {
        rec.put(b.kind);
        rec.put(b.freq_hz);
        rec.put(b.gain_db);
        rec.put(b.bw_hz);
        rec.put(b.q);
    }
}

void put_result(Record& rec, const peq_result& r) {
    rec.put(r.code);
    rec.put(r.failing_band);
    rec.put(r.word_count);
    rec.put_all(r.words, PEQ_WORDS_MAX);
    rec.put(r.output_gain);
    rec.put(r.magnitude_gain);
    rec.put(r.resp_max);
    rec.put(r.freq_resp_max_db);
    rec.put(r.gain_ceiling_db);
    rec.put(r.rescaling_db);
    rec.put(r.limited_gain_db);
    rec.put(r.output_saturated);
    rec.put(r.headroom);
    rec.put(r.stage_gain_product);
    rec.put(r.first_divisor);
    rec.put_all(r.band_order, PEQ_BANDS_MAX);
    for (const peq_biquad& c : r.stages) rec.put(c);
    for (const peq_biquad& c : r.bands_designed) rec.put(c);
    rec.put_all(r.curve_freq_hz, PEQ_CURVE_LEN);
    rec.put_all(r.curve_db, PEQ_CURVE_LEN);
}

int32_t g_rounding = PEQ_ROUNDING_NEAREST;

bool design_and_write(peq_workspace* ws, peq_result* result, uint64_t seed, const peq_settings& settings) {
    const peq_design_options options{g_rounding, 0};
    peq_design_with_options(ws, &settings, &options, result);
    Record rec;
    rec.put(seed);
    put_settings(rec, settings);
    put_result(rec, *result);
    rec.put(kRecordEnd);
    if (rec.write(stdout)) return true;
    std::fprintf(stderr, "native_results: cannot write\n");
    return false;
}

bool parse_number(const char* text, uint64_t* value) {
    char* end = nullptr;
    *value = std::strtoull(text, &end, 0);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--faithful") == 0) {
        g_rounding = PEQ_ROUNDING_FAITHFUL;
        --argc;
        ++argv;
    }
    const bool from_input = argc == 2 && std::strcmp(argv[1], "-") == 0;
    uint64_t count = 0;
    uint64_t seed = 0;
    if (!from_input && (argc != 3 || !parse_number(argv[1], &count) || !parse_number(argv[2], &seed))) {
        std::fprintf(stderr, "usage: native_results <count> <seed> | native_results -\n");
        return 2;
    }
    peq_workspace* ws = peq_workspace_create();
    peq_result* result = static_cast<peq_result*>(std::calloc(1, sizeof(peq_result)));
    if (ws == nullptr || result == nullptr) {
        std::fprintf(stderr, "native_results: out of memory\n");
        return 1;
    }
    bool ok = true;
    if (from_input) {
        std::string line;
        while (ok && std::getline(std::cin, line)) {
            peq_settings settings{};
            if (!peq_wasm::parse_settings(line.c_str(), &settings)) {
                std::fprintf(stderr, "native_results: bad settings line: %s\n", line.c_str());
                ok = false;
                break;
            }
            ok = design_and_write(ws, result, 0, settings);
        }
    } else {
        for (uint64_t i = 0; ok && i < count; ++i) {
            ok = design_and_write(ws, result, seed + i, peq_draw::settings_of(peq_draw::draw_design(seed + i)));
        }
    }
    std::free(result);
    peq_workspace_free(ws);
    return ok && std::fflush(stdout) == 0 ? 0 : 1;
}
