#include "support/design_draw.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace peq_draw {

uint64_t Random::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Random::unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

double Random::uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }

int32_t Random::below(int32_t n) {
    return static_cast<int32_t>(next() % static_cast<uint64_t>(n));
}

const char* category_name(Category category) {
    switch (category) {
        case Category::kPlain: return "plain";
        case Category::kTies: return "ties";
        case Category::kFlat: return "flat";
        case Category::kSaturated: return "saturated";
        case Category::kFailing: return "failing";
        case Category::kLowCorner: return "low_corner";
        case Category::kBadKind: return "bad_kind";
        case Category::kBadSettings: return "bad_settings";
        case Category::kRootSensitive: return "root_sensitive";
        case Category::kBoundary: return "boundary";
    }
    return "unknown";
}

int32_t bands_set(const Design& design) {
    if (design.band_count < 0) return 0;
    return (design.band_count > kDrawBands) ? kDrawBands : design.band_count;
}

peq_settings settings_of(const Design& design) {
    peq_settings s{};
    s.sample_rate = design.sample_rate;
    s.level_rule = design.rescale_mode;
    s.gain_db = design.gain_db;
    s.band_count = design.band_count;
    for (int32_t k = 0; k < bands_set(design); ++k) {
        const DrawnBand& b = design.bands[k];
        s.bands[k] = peq_band{b.kind, b.freq_hz, b.gain_db, b.bw_hz, b.q};
    }
    return s;
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The level rule 0 ceiling of the requested gain, exactly as the library
// compares against it.
constexpr double kNormalisedCeilingDb = 12.0412;

double draw_rate(Random& rng) {
    static const double kRates[] = {44100.0, 48000.0, 88200.0, 96000.0};
    return kRates[rng.below(4)];
}

// Log-uniform in [lo, hi).
double log_uniform(Random& rng, double lo, double hi) { return lo * std::pow(hi / lo, rng.unit()); }

DrawnBand peaking_band(double freq_hz, double gain_db, double bw_hz) {
    return DrawnBand{PEQ_BAND_PEAKING, freq_hz, gain_db, bw_hz, 0.0};
}

DrawnBand pass_band(int32_t kind, double freq_hz, double q) {
    return DrawnBand{kind, freq_hz, 0.0, 0.0, q};
}

// Peaking six times in ten, low-pass and high-pass twice each; 10 Hz to just
// below fs/2, gains within +-18 dB, Q 0.3 .. 12 (peaking) or 0.4 .. 8.
DrawnBand plain_band(Random& rng, double rate) {
    const int32_t pick = rng.below(10);
    const double freq_hz = log_uniform(rng, 10.0, rate * 0.499);
    if (pick < 6) {
        const double gain_db = rng.uniform(-18.0, 18.0);
        return peaking_band(freq_hz, gain_db, freq_hz / rng.uniform(0.3, 12.0));
    }
    const int32_t kind = (pick < 8) ? PEQ_BAND_LOWPASS : PEQ_BAND_HIGHPASS;
    return pass_band(kind, freq_hz, rng.uniform(0.4, 8.0));
}

Design base_design(Category category, Random& rng) {
    Design d{};
    d.category = category;
    d.slot = rng.below(10);
    d.sample_rate = draw_rate(rng);
    d.band_count = 1 + rng.below(kDrawBands);
    d.rescale_mode = rng.below(2);
    // One design in four writes the diagnostic files; a few pass a value
    // other than 1, which writes none.
    d.file_output = rng.one_in(4) ? 1 : (rng.one_in(16) ? 2 : 0);
    d.call_calc_z = rng.one_in(8) ? 1 : 0;
    d.gain_db = rng.uniform(-20.0, 20.0);
    for (int32_t k = 0; k < kDrawBands; ++k) d.bands[k] = plain_band(rng, d.sample_rate);
    return d;
}

void draw_ties(Random& rng, Design& d) {
    // A small pool, so that equal keys meet in the cascade ordering; low and
    // high passes sort with the key 0.0 and tie with 0 dB peaks.
    const double v = std::floor(rng.uniform(-12.0, 12.0) * 4.0) / 4.0;
    const double pool[] = {0.0, -0.0, v, -v, 6.0, kNormalisedCeilingDb};
    for (int32_t k = 0; k < kDrawBands; ++k) {
        if (d.bands[k].kind == PEQ_BAND_PEAKING || rng.one_in(2)) {
            DrawnBand& b = d.bands[k];
            b = peaking_band(b.freq_hz, pool[rng.below(6)], b.freq_hz / rng.uniform(0.5, 6.0));
        }
    }
    const double requested[] = {0.0, -0.0, kNormalisedCeilingDb, v, d.gain_db};
    d.gain_db = requested[rng.below(5)];
}

void draw_flat(Random& rng, Design& d) {
    for (int32_t k = 0; k < kDrawBands; ++k) {
        DrawnBand& b = d.bands[k];
        b = peaking_band(b.freq_hz, rng.one_in(2) ? 0.0 : -0.0, b.freq_hz / rng.uniform(0.3, 12.0));
    }
    const double requested[] = {0.0, -0.0, d.gain_db};
    d.gain_db = requested[rng.below(3)];
}

void draw_saturated(Random& rng, Design& d) {
    switch (rng.below(3)) {
        case 0:
            // Deep, wide cuts over the whole band: a small peak, so the
            // output scale that brings the chain back up exceeds 32.
            d.band_count = 4 + rng.below(13);
            for (int32_t k = 0; k < kDrawBands; ++k) {
                const double freq_hz = log_uniform(rng, 20.0, d.sample_rate * 0.45);
                d.bands[k] = peaking_band(freq_hz, rng.uniform(-30.0, -12.0),
                                          freq_hz / rng.uniform(0.2, 0.8));
            }
            d.gain_db = rng.uniform(0.0, 60.0);
            break;
        case 1:
            // A requested gain far below the chain: an output gain of 0 or
            // of a few steps.
            d.gain_db = -rng.uniform(60.0, 400.0);
            break;
        default:
            // Large requested boosts, limited by the level rule's ceiling.
            d.gain_db = rng.uniform(12.0, 1000.0);
            break;
    }
}

// One band that generate_cofe must reject, or that survives close to the edge.
void spoil_band(Random& rng, DrawnBand& b, double rate) {
    switch (rng.below(11)) {
        case 0: b = DrawnBand{}; break;  // never set: 0 Hz, 0 Hz wide
        case 1: b.freq_hz = kNaN; break;
        case 2: b = peaking_band(b.freq_hz, kNaN, b.freq_hz / 2.0); break;
        case 3: b = peaking_band(b.freq_hz, kInf, b.freq_hz / 2.0); break;
        case 4: b = pass_band(PEQ_BAND_LOWPASS, b.freq_hz, 0.0); break;
        case 5: b = pass_band(PEQ_BAND_LOWPASS + rng.below(2), b.freq_hz, -rng.uniform(0.3, 4.0)); break;
        case 6: b = peaking_band(b.freq_hz, 6.0, -b.freq_hz / 2.0); break;  // negative width
        case 7: b = pass_band(PEQ_BAND_HIGHPASS, rate / 2.0, 0.7); break;  // zero numerator
        case 8: b = peaking_band(b.freq_hz, 6.0, 0.0); break;               // infinite Q
        case 9: b = peaking_band(rng.uniform(0.5, 1.0) * rate, 6.0, 500.0); break;  // above fs/2
        default: b = pass_band(PEQ_BAND_LOWPASS, b.freq_hz, kInf); break;
    }
}

void draw_failing(Random& rng, Design& d) {
    if (rng.one_in(4)) {
        // Boosts of thousands of dB, each finite, whose product overflows.
        const int32_t boosts = 2 + rng.below(3);
        if (d.band_count < boosts) d.band_count = boosts + rng.below(kDrawBands - boosts + 1);
        for (int32_t i = 0; i < boosts; ++i) {
            DrawnBand& b = d.bands[rng.below(d.band_count)];
            b = peaking_band(b.freq_hz, rng.uniform(1000.0, 6000.0), b.freq_hz / rng.uniform(0.5, 4.0));
        }
        return;
    }
    const int32_t spoiled = 1 + rng.below(2);
    for (int32_t i = 0; i < spoiled; ++i) {
        spoil_band(rng, d.bands[rng.below(d.band_count)], d.sample_rate);
    }
}

void draw_low_corner(Random& rng, Design& d) {
    const int32_t count = 1 + rng.below(3);
    for (int32_t i = 0; i < count; ++i) {
        DrawnBand& b = d.bands[rng.below(d.band_count)];
        if (rng.one_in(3)) {
            // A narrow peak of a few hertz.
            const double freq_hz = log_uniform(rng, 0.5, 20.0);
            const double gain_db = rng.uniform(3.0, 18.0) * (rng.one_in(2) ? 1.0 : -1.0);
            b = peaking_band(freq_hz, gain_db, log_uniform(rng, 0.02, 4.0));
        } else {
            // Corners around the few hertz where a rounded stage stops running.
            const int32_t kind = rng.one_in(2) ? PEQ_BAND_LOWPASS : PEQ_BAND_HIGHPASS;
            b = pass_band(kind, log_uniform(rng, 0.3, 16.0), rng.uniform(0.4, 4.0));
        }
    }
}

void draw_bad_kind(Random& rng, Design& d) {
    static const int32_t kKinds[] = {3, 4, 7, -1, 100, 0x7FFFFFFF};
    DrawnBand& b = d.bands[rng.below(d.band_count)];
    b = pass_band(kKinds[rng.below(6)], b.freq_hz, rng.uniform(0.4, 8.0));
}

void draw_bad_settings(Random& rng, Design& d) {
    switch (rng.below(3)) {
        case 0: {
            static const double kRates[] = {0.0, 32000.0, 48000.5, 192000.0, 44100.00000000001,
                                            -48000.0, kNaN, 8000.0};
            d.sample_rate = kRates[rng.below(8)];
            break;
        }
        case 1: {
            static const int32_t kCounts[] = {0, -1, 17, 100};
            d.band_count = kCounts[rng.below(4)];
            break;
        }
        default: {
            const double gains[] = {kNaN, kInf, -kInf};
            d.gain_db = gains[rng.below(3)];
            break;
        }
    }
}

}  // namespace

Design draw_design(Category category, uint64_t seed) {
    Random rng(seed);
    Design d = base_design(category, rng);
    switch (category) {
        case Category::kPlain: break;
        case Category::kTies: draw_ties(rng, d); break;
        case Category::kFlat: draw_flat(rng, d); break;
        case Category::kSaturated: draw_saturated(rng, d); break;
        case Category::kFailing: draw_failing(rng, d); break;
        case Category::kLowCorner: draw_low_corner(rng, d); break;
        case Category::kBadKind: draw_bad_kind(rng, d); break;
        case Category::kBadSettings: draw_bad_settings(rng, d); break;
        case Category::kRootSensitive: d.band_count = 1 + rng.below(4); break;
        case Category::kBoundary: d.band_count = 1; break;
    }
    return d;
}

Design draw_design(uint64_t seed) {
    // The category from its own stream, so that it does not shift the rest.
    Random pick(seed ^ 0xC2B2AE3D27D4EB4Full);
    // Plain designs twice as often as each other category.
    const int32_t r = pick.below(kCategoryCount + 1);
    const Category category = (r >= kCategoryCount) ? Category::kPlain : static_cast<Category>(r);
    return draw_design(category, seed);
}

std::vector<std::string> diagnostic_file_names(int32_t slot) {
    char dsp[40];
    std::snprintf(dsp, sizeof dsp, "coef_for_DSP_%d.txt", static_cast<int>(slot));
    return {"coef.txt", "setting.txt", dsp, "resp.txt"};
}

namespace {

bool read_whole_file(const std::string& name, std::string* bytes) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return false;
    bytes->clear();
    char buffer[8192];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, got);
    std::fclose(file);
    return true;
}

std::vector<uint64_t> curve_bits(const double* values) {
    std::vector<uint64_t> bits(PEQ_CURVE_POINTS);
    for (int32_t i = 0; i < PEQ_CURVE_POINTS; ++i) bits[i] = double_bits(values[i]);
    return bits;
}

}  // namespace

DesignOutputs run_design(const PeqExportTable& api, const Design& d) {
    const std::vector<std::string> names = diagnostic_file_names(d.slot);
    for (const std::string& name : names) std::remove(name.c_str());

    DesignOutputs out;
    if (d.call_calc_z == 1) api.calc_z(d.sample_rate);
    api.setParam(d.slot, d.sample_rate, d.band_count, d.rescale_mode, d.file_output);
    for (int32_t k = 0; k < bands_set(d); ++k) {
        const DrawnBand& b = d.bands[k];
        if (b.kind == PEQ_BAND_PEAKING) {
            api.set_peq_point(d.slot, k, b.freq_hz, b.gain_db, b.bw_hz);
        } else {
            api.set_xpf_point(d.slot, k, b.freq_hz, b.q, b.kind);
        }
    }
    out.generate_cofe = api.generate_cofe(d.slot);
    out.change_rescale_cofe = api.change_rescale_cofe(d.slot, d.gain_db);
    out.get_cofe_count = api.get_cofe_count(d.slot);
    const int16_t* words = api.get_cofe_param(d.slot);
    out.words.resize(PEQ_MAX_WORDS);
    for (int32_t i = 0; i < PEQ_MAX_WORDS; ++i) out.words[i] = static_cast<uint16_t>(words[i]);
    out.generate_freq_resp = api.generate_freq_resp(d.slot);
    out.resp_freq = curve_bits(api.get_resp_freq(d.slot));
    out.resp_y = curve_bits(api.get_resp_y(d.slot));
    out.get_freq_resp_max = double_bits(api.get_freq_resp_max(d.slot));
    out.get_M_Gain_dB_max = double_bits(api.get_M_Gain_dB_max(d.slot));
    out.get_Rescaling_dB = double_bits(api.get_Rescaling_dB(d.slot));
    api.destroy(d.slot);

    for (const std::string& name : names) {
        FileOutput file;
        file.name = name;
        file.written = read_whole_file(name, &file.bytes);
        out.files.push_back(file);
        std::remove(name.c_str());
    }
    return out;
}

uint64_t double_bits(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double bits_double(uint64_t bits) {
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

namespace {
constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;
}  // namespace

uint64_t fnv1a64(const std::string& bytes) {
    uint64_t h = kFnvOffset;
    for (const char c : bytes) {
        h ^= static_cast<uint64_t>(static_cast<unsigned char>(c));
        h *= kFnvPrime;
    }
    return h;
}

uint64_t fnv1a64(const std::vector<uint64_t>& values) {
    uint64_t h = kFnvOffset;
    for (const uint64_t v : values) {
        for (int32_t byte = 0; byte < 8; ++byte) {
            h ^= (v >> (8 * byte)) & 0xFFu;
            h *= kFnvPrime;
        }
    }
    return h;
}

std::string hex64(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%08lx%08lx", static_cast<unsigned long>(value >> 32),
                  static_cast<unsigned long>(value & 0xFFFFFFFFu));
    return text;
}

std::string hex16(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value));
    return text;
}

namespace {

std::string show_double(uint64_t bits) {
    char text[48];
    std::snprintf(text, sizeof text, "%.17g", bits_double(bits));
    return hex64(bits) + " (" + text + ")";
}

std::string show_int(int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return text;
}

std::string differ(const std::string& field, const std::string& a, const std::string& b) {
    return field + ": " + a + " vs " + b;
}

std::string first_curve_difference(const char* name, const std::vector<uint64_t>& a,
                                   const std::vector<uint64_t>& b) {
    if (a.size() != b.size()) {
        return differ(std::string(name) + " size", show_int(static_cast<int64_t>(a.size())),
                      show_int(static_cast<int64_t>(b.size())));
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return differ(std::string(name) + "[" + show_int(static_cast<int64_t>(i)) + "]",
                          show_double(a[i]), show_double(b[i]));
        }
    }
    return std::string();
}

// The line number and the two lines around the first differing byte.
std::string first_file_difference(const FileOutput& a, const FileOutput& b) {
    const std::string field = "file " + a.name;
    if (a.written != b.written) {
        return differ(field, a.written ? "written" : "absent", b.written ? "written" : "absent");
    }
    if (a.bytes == b.bytes) return std::string();
    size_t at = 0;
    while (at < a.bytes.size() && at < b.bytes.size() && a.bytes[at] == b.bytes[at]) ++at;
    const size_t line_start = a.bytes.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = (line_start == std::string::npos || at == 0) ? 0 : line_start + 1;
    int64_t line = 1;
    for (size_t i = 0; i < from; ++i) line += (a.bytes[i] == '\n') ? 1 : 0;
    const auto line_of = [from](const std::string& s) {
        const size_t end = s.find('\n', from);
        return "\"" + s.substr(from, (end == std::string::npos ? s.size() : end) - from) + "\"";
    };
    return differ(field + " byte " + show_int(static_cast<int64_t>(at)) + " (line " +
                      show_int(line) + ")",
                  line_of(a.bytes), line_of(b.bytes));
}

}  // namespace

std::string first_difference(const DesignOutputs& a, const DesignOutputs& b) {
    const struct {
        const char* name;
        int32_t a, b;
    } codes[] = {{"generate_cofe", a.generate_cofe, b.generate_cofe},
                 {"change_rescale_cofe", a.change_rescale_cofe, b.change_rescale_cofe},
                 {"get_cofe_count", a.get_cofe_count, b.get_cofe_count},
                 {"generate_freq_resp", a.generate_freq_resp, b.generate_freq_resp}};
    for (const auto& c : codes) {
        if (c.a != c.b) return differ(c.name, show_int(c.a), show_int(c.b));
    }
    if (a.words.size() != b.words.size()) {
        return differ("word count", show_int(static_cast<int64_t>(a.words.size())),
                      show_int(static_cast<int64_t>(b.words.size())));
    }
    for (size_t i = 0; i < a.words.size(); ++i) {
        if (a.words[i] != b.words[i]) {
            return differ("word " + show_int(static_cast<int64_t>(i)), "0x" + hex16(a.words[i]),
                          "0x" + hex16(b.words[i]));
        }
    }
    const struct {
        const char* name;
        uint64_t a, b;
    } scalars[] = {{"get_freq_resp_max", a.get_freq_resp_max, b.get_freq_resp_max},
                   {"get_M_Gain_dB_max", a.get_M_Gain_dB_max, b.get_M_Gain_dB_max},
                   {"get_Rescaling_dB", a.get_Rescaling_dB, b.get_Rescaling_dB}};
    for (const auto& s : scalars) {
        if (s.a != s.b) return differ(s.name, show_double(s.a), show_double(s.b));
    }
    std::string curve = first_curve_difference("get_resp_freq", a.resp_freq, b.resp_freq);
    if (curve.empty()) curve = first_curve_difference("get_resp_y", a.resp_y, b.resp_y);
    if (!curve.empty()) return curve;
    if (a.files.size() != b.files.size()) {
        return differ("file count", show_int(static_cast<int64_t>(a.files.size())),
                      show_int(static_cast<int64_t>(b.files.size())));
    }
    for (size_t i = 0; i < a.files.size(); ++i) {
        const std::string file = first_file_difference(a.files[i], b.files[i]);
        if (!file.empty()) return file;
    }
    return std::string();
}

std::string describe(const Design& d) {
    std::string text = std::string(category_name(d.category)) + " slot " + show_int(d.slot) +
                       " rate " + show_double(double_bits(d.sample_rate)) + " bands " +
                       show_int(d.band_count) + " mode " + show_int(d.rescale_mode) + " file " +
                       show_int(d.file_output) + " calc_z " + show_int(d.call_calc_z) +
                       " gain_dB " + show_double(double_bits(d.gain_db));
    for (int32_t k = 0; k < bands_set(d); ++k) {
        const DrawnBand& b = d.bands[k];
        text += " | band " + show_int(k) + " kind " + show_int(b.kind) + " freq " +
                show_double(double_bits(b.freq_hz));
        if (b.kind == PEQ_BAND_PEAKING) {
            text += " gain " + show_double(double_bits(b.gain_db)) + " bw " +
                    show_double(double_bits(b.bw_hz));
        } else {
            text += " q " + show_double(double_bits(b.q));
        }
    }
    return text;
}

}  // namespace peq_draw
