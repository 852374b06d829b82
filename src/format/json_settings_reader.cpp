#include "format/json_settings_reader.h"

#include <cmath>

#include "format/filter_params.h"
#include "format/json_parser.h"
#include "format/json_value.h"
#include "format/number_text.h"

namespace peq::format {

namespace {

constexpr int kMaxListedBands = 4 * PEQ_BANDS_MAX;
static_assert(kMaxListedBands == PEQ_DOC_BANDS_MAX, "a document holds every band a list may");

const char kSupportedTypes[] =
    "peaking, lowpass, highpass, lowshelf, highshelf, notch, bandpass, allpass, lowpass1, "
    "highpass1, lowshelf1, highshelf1";
const char kTopKeys[] = "rate, level_rule, gain_db, bands";

struct KindKeys {
    const char* name;
    int32_t kind;
    const char* keys;  // as the refusal lists them
};

const KindKeys kKinds[] = {
    {"peaking", PEQ_KIND_PEAKING, "type, freq_hz, gain_db, bw_hz, q, bw_oct, enabled, bandwidth_hz_used"},
    {"lowpass", PEQ_KIND_LOWPASS, "type, freq_hz, q, enabled"},
    {"highpass", PEQ_KIND_HIGHPASS, "type, freq_hz, q, enabled"},
    {"lowshelf", PEQ_KIND_LOW_SHELF, "type, freq_hz, gain_db, q, slope, enabled"},
    {"highshelf", PEQ_KIND_HIGH_SHELF, "type, freq_hz, gain_db, q, slope, enabled"},
    {"notch", PEQ_KIND_NOTCH, "type, freq_hz, q, enabled"},
    {"bandpass", PEQ_KIND_BANDPASS, "type, freq_hz, q, enabled"},
    {"allpass", PEQ_KIND_ALLPASS, "type, freq_hz, q, enabled"},
    {"lowpass1", PEQ_KIND_LOWPASS1, "type, freq_hz, enabled"},
    {"highpass1", PEQ_KIND_HIGHPASS1, "type, freq_hz, enabled"},
    {"lowshelf1", PEQ_KIND_LOW_SHELF1, "type, freq_hz, gain_db, enabled"},
    {"highshelf1", PEQ_KIND_HIGH_SHELF1, "type, freq_hz, gain_db, enabled"},
};

// Type names as written, lower case without '-', '_' and spaces.
const KindKeys* kind_of(const Text& name) {
    static const struct {
        const char32_t* alias;
        const char* name;
    } kAliases[] = {{U"pk", "peaking"}, {U"lp", "lowpass"}, {U"hp", "highpass"},
                    {U"ls", "lowshelf"}, {U"hs", "highshelf"}};
    std::string n = to_utf8(name);
    for (const auto& a : kAliases) {
        if (name == a.alias) n = a.name;
    }
    for (const KindKeys& k : kKinds) {
        if (n == k.name) return &k;
    }
    return nullptr;
}

bool key_allowed(const KindKeys& kind, const Text& key) {
    std::string keys = kind.keys;
    std::string k = to_utf8(key);
    size_t start = 0;
    while (start <= keys.size()) {
        size_t stop = keys.find(", ", start);
        if (stop == std::string::npos) stop = keys.size();
        if (keys.compare(start, stop - start, k) == 0 && stop - start == k.size()) return true;
        start = stop + 2;
    }
    return false;
}

// The first n code points of UTF-8 text.
std::string first_chars(const std::string& s, size_t n) {
    size_t i = 0;
    size_t count = 0;
    while (i < s.size() && count < n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        ++count;
    }
    return s.substr(0, i);
}

std::string short_text(const JsonValue& v) {
    std::string text = json_dumps(v);
    return text.size() <= 60 ? text : text.substr(0, 57) + "...";
}

struct Reader {
    const TextLines& lines;
    std::string& message;

    bool fail(int line, const std::string& reason) {
        message = lines.message(line, reason);
        return false;
    }

    bool number(const JsonValue& obj, const char* key, const std::string& where, double& out) {
        Text k = from_ascii(key);
        const JsonValue& v = *obj.find(k);
        if (!v.is_number()) {
            return fail(obj.key_line(k), where + key + " must be a number, not " + short_text(v));
        }
        out = v.number;
        if (!std::isfinite(out)) {
            return fail(obj.key_line(k), where + key + " is " + short_text(v) +
                                             ": it must be a finite number");
        }
        return true;
    }
};

bool has(const JsonValue& obj, const char* key) { return obj.find(from_ascii(key)) != nullptr; }

bool read_level_rule(const JsonValue& v, int32_t& rule) {
    if (v.type == JsonValue::kBool) return false;
    Text key;
    if (v.type == JsonValue::kString) key = lower_word(strip(v.string));
    else if (v.type == JsonValue::kInt && v.integer == 0) key = U"0";
    else if (v.type == JsonValue::kInt && v.integer == 1) key = U"1";
    else return false;
    if (key == U"keep" || key == U"1") rule = PEQ_LEVEL_KEEP_PEAK;
    else if (key == U"normalise" || key == U"normalize" || key == U"0") rule = PEQ_LEVEL_NORMALISE;
    else return false;
    return true;
}

}  // namespace

bool read_json_settings(const Text& text, peq_document& doc, std::string& message) {
    doc.format = PEQ_FORMAT_JSON;
    TextLines lines(text);
    JsonValue root;
    if (!parse_json_text(text, lines, root, message)) return false;
    Reader r{lines, message};
    if (root.type != JsonValue::kObject) {
        return r.fail(1, "the file must hold one JSON object with 'bands'");
    }
    const JsonValue* top = &root;
    JsonValue settings;
    if (has(root, "settings") && has(root, "result")) {
        // The document --json writes: its settings part.
        settings = *root.find(U"settings");
        if (settings.type != JsonValue::kObject) return r.fail(1, "'settings' must be an object");
        // rescale_mode: written beside level_rule as the library's number for it.
        for (size_t k = 0; k < settings.members.size(); ++k) {
            if (settings.members[k].first == U"rescale_mode") {
                settings.members.erase(settings.members.begin() + static_cast<long>(k));
                settings.key_lines.erase(settings.key_lines.begin() + static_cast<long>(k));
                break;
            }
        }
        top = &settings;
    }
    const JsonValue& d = *top;
    for (const auto& m : d.members) {
        Text k = m.first;
        if (k != U"rate" && k != U"level_rule" && k != U"gain_db" && k != U"bands") {
            return r.fail(d.key_line(k),
                          "unknown key " + quoted(k) + "; the keys are " + kTopKeys);
        }
    }
    if (has(d, "rate")) {
        if (!r.number(d, "rate", "", doc.sample_rate)) return false;
        doc.has_rate = 1;
    }
    if (has(d, "gain_db")) {
        if (!r.number(d, "gain_db", "", doc.gain_db)) return false;
        doc.has_gain = 1;
    }
    if (const JsonValue* rule = d.find(U"level_rule")) {
        if (!read_level_rule(*rule, doc.level_rule)) {
            return r.fail(d.key_line(U"level_rule"),
                          "level rule " + first_chars(json_dumps(*rule), 60) +
                              ": use 'keep' (1) or 'normalise' (0)");
        }
        doc.has_level_rule = 1;
    }
    const JsonValue* bands = d.find(U"bands");
    if (bands == nullptr) return r.fail(d.line, "no 'bands' list");
    int bands_line = d.key_line(U"bands");
    if (bands->type != JsonValue::kArray) {
        return r.fail(bands_line, "'bands' must be a list of band objects");
    }
    if (bands->items.size() > static_cast<size_t>(kMaxListedBands)) {
        return r.fail(bands_line, std::to_string(bands->items.size()) +
                                      " bands: the library designs at most " +
                                      std::to_string(PEQ_BANDS_MAX));
    }
    for (size_t k = 0; k < bands->items.size(); ++k) {
        const JsonValue& b = bands->items[k];
        std::string index = "bands[" + std::to_string(k) + "]";
        std::string where = index + ".";
        if (b.type != JsonValue::kObject) {
            return r.fail(bands_line, index + " must be an object, not " + short_text(b));
        }
        const JsonValue* type = b.find(U"type");
        if (type == nullptr) {
            return r.fail(b.line, index + " has no 'type' (" + kSupportedTypes + ")");
        }
        const KindKeys* kind = nullptr;
        if (type->type == JsonValue::kString) {
            Text name;
            for (char32_t c : lower_word(type->string.substr(0, 40))) {
                if (c != '-' && c != '_' && c != ' ') name += c;
            }
            kind = kind_of(name);
        }
        if (kind == nullptr) {
            return r.fail(b.key_line(U"type"), index + ": unknown type " + short_text(*type) +
                                                   "; supported: " + kSupportedTypes);
        }
        for (const auto& m : b.members) {
            if (!key_allowed(*kind, m.first)) {
                return r.fail(b.key_line(m.first), index + ": unknown key " + quoted(m.first) +
                                                       " for a " + kind->name +
                                                       " band; the keys are " + kind->keys);
            }
        }
        if (const JsonValue* enabled = b.find(U"enabled")) {
            if (enabled->type != JsonValue::kBool) {
                return r.fail(b.key_line(U"enabled"), where + "enabled must be true or false");
            }
            if (!enabled->boolean) continue;
        }
        if (!has(b, "freq_hz")) return r.fail(b.line, index + " has no freq_hz");
        peq_doc_band band{};
        band.kind = kind->kind;
        band.line = b.line;
        if (!r.number(b, "freq_hz", where, band.freq_hz)) return false;
        std::string named = index + " (" + kind->name + ") ";
        int32_t kd = kind->kind;
        bool with_gain = kd == PEQ_KIND_PEAKING || kd == PEQ_KIND_LOW_SHELF ||
                         kd == PEQ_KIND_HIGH_SHELF || kd == PEQ_KIND_LOW_SHELF1 ||
                         kd == PEQ_KIND_HIGH_SHELF1;
        if (with_gain && !has(b, "gain_db")) return r.fail(b.line, named + "has no gain_db");
        if (kd == PEQ_KIND_PEAKING) {
            int count = has(b, "bw_hz") + has(b, "q") + has(b, "bw_oct");
            if (count != 1) {
                return r.fail(b.line, named + "needs exactly one of bw_hz, q and bw_oct");
            }
            const char* key = has(b, "bw_hz") ? "bw_hz" : has(b, "q") ? "q" : "bw_oct";
            band.width_form = has(b, "bw_hz") ? PEQ_WIDTH_BW_HZ
                              : has(b, "q")   ? PEQ_WIDTH_Q
                                              : PEQ_WIDTH_BW_OCT;
            if (!r.number(b, key, where, band.width)) return false;
        } else if (kd == PEQ_KIND_LOW_SHELF || kd == PEQ_KIND_HIGH_SHELF) {
            if (has(b, "q") && has(b, "slope")) {
                return r.fail(b.line, named + "takes at most one of q and slope");
            }
            band.width_form = PEQ_WIDTH_NONE;
            if (has(b, "q")) {
                band.width_form = PEQ_WIDTH_Q;
                if (!r.number(b, "q", where, band.width)) return false;
            } else if (has(b, "slope")) {
                band.width_form = PEQ_WIDTH_SLOPE;
                if (!r.number(b, "slope", where, band.width)) return false;
            }
        } else if (kd == PEQ_KIND_NOTCH || kd == PEQ_KIND_BANDPASS || kd == PEQ_KIND_ALLPASS) {
            if (!has(b, "q")) return r.fail(b.line, named + "has no q");
            band.width_form = PEQ_WIDTH_Q;
            if (!r.number(b, "q", where, band.width)) return false;
        } else if (kd == PEQ_KIND_LOWPASS || kd == PEQ_KIND_HIGHPASS) {
            band.width_form = PEQ_WIDTH_Q;
            band.width = kDefaultQ;
            if (has(b, "q") && !r.number(b, "q", where, band.width)) return false;
        }
        if (with_gain && !r.number(b, "gain_db", where, band.gain_db)) return false;
        if (doc.band_count < PEQ_DOC_BANDS_MAX) doc.bands[doc.band_count] = band;
        ++doc.band_count;
    }
    return true;
}

}  // namespace peq::format
