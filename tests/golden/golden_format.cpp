#include "golden/golden_format.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace peq_golden {

using peq_draw::hex16;
using peq_draw::hex64;

namespace {

const char* const kCodeNames[4] = {"generate_cofe", "change_rescale_cofe", "get_cofe_count",
                                   "generate_freq_resp"};
const char* const kScalarNames[3] = {"get_freq_resp_max", "get_M_Gain_dB_max",
                                     "get_Rescaling_dB"};
const char* const kFigureNames[3] = {"peq_result.first_divisor", "peq_result.stage_gain_product",
                                     "peq_result.headroom"};

CurveSummary summarise_curve(const std::vector<uint64_t>& bits) {
    CurveSummary s;
    s.digest = peq_draw::fnv1a64(bits);
    for (const int32_t i : sample_indices()) s.samples.emplace_back(i, bits[static_cast<size_t>(i)]);
    return s;
}

bool parse_hex64(const std::string& text, uint64_t* value) {
    if (text.empty() || text.size() > 16) return false;
    uint64_t v = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return false;
        }
        v = (v << 4) | static_cast<uint64_t>(digit);
    }
    *value = v;
    return true;
}

bool parse_double(const std::string& text, double* value) {
    uint64_t bits = 0;
    if (!parse_hex64(text, &bits)) return false;
    *value = peq_draw::bits_double(bits);
    return true;
}

// "key=value" fields of a design line.
bool field(std::istringstream& in, const char* key, std::string* value) {
    std::string token;
    if (!(in >> token)) return false;
    const std::string prefix = std::string(key) + "=";
    if (token.compare(0, prefix.size(), prefix) != 0) return false;
    *value = token.substr(prefix.size());
    return true;
}

bool int_field(std::istringstream& in, const char* key, int32_t* value) {
    std::string text;
    if (!field(in, key, &text)) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0') return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool category_of(const std::string& name, peq_draw::Category* category) {
    for (int32_t c = 0; c <= static_cast<int32_t>(peq_draw::Category::kBoundary); ++c) {
        const auto candidate = static_cast<peq_draw::Category>(c);
        if (name == peq_draw::category_name(candidate)) {
            *category = candidate;
            return true;
        }
    }
    return false;
}

bool read_curve(std::istringstream& in, CurveSummary* curve) {
    std::string digest;
    if (!(in >> digest) || !parse_hex64(digest, &curve->digest)) return false;
    std::string sample;
    while (in >> sample) {
        const size_t colon = sample.find(':');
        if (colon == std::string::npos) return false;
        uint64_t bits = 0;
        if (!parse_hex64(sample.substr(colon + 1), &bits)) return false;
        curve->samples.emplace_back(std::atoi(sample.substr(0, colon).c_str()), bits);
    }
    return true;
}

std::string show_double(uint64_t bits) {
    char text[48];
    std::snprintf(text, sizeof text, " (%.17g)", peq_draw::bits_double(bits));
    return hex64(bits) + text;
}

void compare_curve(const char* name, const CurveSummary& e, const CurveSummary& a,
                   std::vector<std::string>* out) {
    if (e.digest == a.digest) return;
    std::string line = std::string(name) + ": digest " + hex64(e.digest) + " expected, " +
                       hex64(a.digest) + " got";
    for (size_t i = 0; i < e.samples.size() && i < a.samples.size(); ++i) {
        if (e.samples[i].second != a.samples[i].second) {
            line += "; first differing sampled point [" + std::to_string(e.samples[i].first) +
                    "]: " + show_double(e.samples[i].second) + " expected, " +
                    show_double(a.samples[i].second) + " got";
            break;
        }
    }
    out->push_back(line);
}

}  // namespace

const std::vector<int32_t>& sample_indices() {
    // Both ends, each segment of the curve's grid, and a spread over the top.
    static const std::vector<int32_t> kIndices = {0,    1,    100,  499,  750,  1000, 1499,
                                                  2000, 2500, 3000, 3500, 4000, 4095};
    return kIndices;
}

GoldenRecord summarise(int32_t index, uint64_t seed, const peq_draw::Design& design,
                       const peq_draw::DesignOutputs& o) {
    GoldenRecord r;
    r.index = index;
    r.seed = seed;
    r.design = design;
    r.codes[0] = o.generate_cofe;
    r.codes[1] = o.change_rescale_cofe;
    r.codes[2] = o.get_cofe_count;
    r.codes[3] = o.generate_freq_resp;
    r.words = o.words;
    r.scalars[0] = o.get_freq_resp_max;
    r.scalars[1] = o.get_M_Gain_dB_max;
    r.scalars[2] = o.get_Rescaling_dB;
    r.resp_freq = summarise_curve(o.resp_freq);
    r.resp_y = summarise_curve(o.resp_y);
    for (const peq_draw::FileOutput& f : o.files) {
        FileSummary s;
        s.name = f.name;
        s.written = f.written;
        if (f.written) {
            s.size = f.bytes.size();
            s.digest = peq_draw::fnv1a64(f.bytes);
        }
        r.files.push_back(s);
    }
    return r;
}

void write_header(std::ostream& out, int32_t design_count) {
    out << "# peq_library golden outputs: " << design_count << " seeded designs, each run through\n"
           "# the fifteen exports in the host's order (calc_z if asked, setParam, the bands,\n"
           "# generate_cofe, change_rescale_cofe, get_cofe_count, get_cofe_param,\n"
           "# generate_freq_resp, get_resp_freq, get_resp_y, get_freq_resp_max,\n"
           "# get_M_Gain_dB_max, get_Rescaling_dB, destroy). Written by write_golden from\n"
           "# tests/support/design_draw.cpp; compared bit for bit by peq_golden_tests.\n"
           "#\n"
           "# Every double is the 16 hex digits of its IEEE bit pattern, every word 4 hex\n"
           "# digits. One record per design:\n"
           "#   design <index> <category> seed=<hex> slot=<0..9> rate=<hex> bands=<band_count>\n"
           "#          mode=<rescale_mode> file=<file_output> calc_z=<0|1> gain=<requested dB hex>\n"
           "#   band <k> <kind> <freq> <gain> <bw> <q>     (bands 0 .. min(band_count, 16) - 1;\n"
           "#                                              kind 0: set_peq_point(freq, gain, bw),\n"
           "#                                              else set_xpf_point(freq, q, kind))\n"
           "#   codes <generate_cofe> <change_rescale_cofe> <get_cofe_count> <generate_freq_resp>\n"
           "#   scalars <get_freq_resp_max> <get_M_Gain_dB_max> <get_Rescaling_dB>\n"
           "#   words <all 163 words of get_cofe_param, 4 hex digits each, no separator>\n"
           "#   curve get_resp_freq <digest> <index>:<bits> ...\n"
           "#   curve get_resp_y <digest> <index>:<bits> ...\n"
           "#   file <name> absent | file <name> <size in bytes> <digest>\n"
           "#   end\n"
           "# The designs of the boundary category sit on a threshold of the design or\n"
           "# gain rules or next to it (tests/golden/boundary_search.h), and carry two\n"
           "# more lines, after the bands and after the scalars:\n"
           "#   boundary <comparison> <side -1|0|1> <value tested> <threshold>\n"
           "#   figures <first_divisor> <stage_gain_product> <headroom>   (of peq_design)\n"
           "# A digest is the 64-bit FNV-1a of the bytes: for a curve, of its 4096 bit\n"
           "# patterns as little-endian bytes; for a file, of its content.\n";
}

void write_record(std::ostream& out, const GoldenRecord& r) {
    const peq_draw::Design& d = r.design;
    out << "design " << r.index << ' ' << peq_draw::category_name(d.category)
        << " seed=" << hex64(r.seed) << " slot=" << d.slot
        << " rate=" << hex64(peq_draw::double_bits(d.sample_rate)) << " bands=" << d.band_count
        << " mode=" << d.rescale_mode << " file=" << d.file_output << " calc_z=" << d.call_calc_z
        << " gain=" << hex64(peq_draw::double_bits(d.gain_db)) << '\n';
    for (int32_t k = 0; k < peq_draw::bands_set(d); ++k) {
        const peq_draw::DrawnBand& b = d.bands[k];
        out << "band " << k << ' ' << b.kind << ' ' << hex64(peq_draw::double_bits(b.freq_hz)) << ' '
            << hex64(peq_draw::double_bits(b.gain_db)) << ' ' << hex64(peq_draw::double_bits(b.bw_hz))
            << ' ' << hex64(peq_draw::double_bits(b.q)) << '\n';
    }
    if (!r.comparison.empty()) {
        out << "boundary " << r.comparison << ' ' << r.side << ' ' << hex64(r.boundary_value) << ' '
            << hex64(r.threshold) << '\n';
    }
    out << "codes " << r.codes[0] << ' ' << r.codes[1] << ' ' << r.codes[2] << ' ' << r.codes[3]
        << '\n';
    out << "scalars " << hex64(r.scalars[0]) << ' ' << hex64(r.scalars[1]) << ' '
        << hex64(r.scalars[2]) << '\n';
    if (r.has_figures) {
        out << "figures " << hex64(r.figures[0]) << ' ' << hex64(r.figures[1]) << ' '
            << hex64(r.figures[2]) << '\n';
    }
    out << "words ";
    for (const uint16_t w : r.words) out << hex16(w);
    out << '\n';
    const struct {
        const char* name;
        const CurveSummary* curve;
    } curves[] = {{"get_resp_freq", &r.resp_freq}, {"get_resp_y", &r.resp_y}};
    for (const auto& c : curves) {
        out << "curve " << c.name << ' ' << hex64(c.curve->digest);
        for (const auto& s : c.curve->samples) out << ' ' << s.first << ':' << hex64(s.second);
        out << '\n';
    }
    for (const FileSummary& f : r.files) {
        out << "file " << f.name;
        if (f.written) {
            out << ' ' << f.size << ' ' << hex64(f.digest) << '\n';
        } else {
            out << " absent\n";
        }
    }
    out << "end\n";
}

bool read_fixture(std::istream& in, std::vector<GoldenRecord>* records, std::string* error) {
    std::string line;
    int64_t line_number = 0;
    GoldenRecord current;
    bool open = false;
    const auto fail = [&](const char* what) {
        *error = "line " + std::to_string(line_number) + ": " + what + ": " + line;
        return false;
    };
    while (std::getline(in, line)) {
        ++line_number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        if (tag == "design") {
            if (open) return fail("record without end");
            current = GoldenRecord{};
            open = true;
            std::string category, rate, gain;
            peq_draw::Design& d = current.design;
            std::string seed;
            if (!(fields >> current.index >> category) || !category_of(category, &d.category) ||
                !field(fields, "seed", &seed) || !parse_hex64(seed, &current.seed) ||
                !int_field(fields, "slot", &d.slot) || !field(fields, "rate", &rate) ||
                !parse_double(rate, &d.sample_rate) || !int_field(fields, "bands", &d.band_count) ||
                !int_field(fields, "mode", &d.rescale_mode) ||
                !int_field(fields, "file", &d.file_output) ||
                !int_field(fields, "calc_z", &d.call_calc_z) || !field(fields, "gain", &gain) ||
                !parse_double(gain, &d.gain_db)) {
                return fail("bad design line");
            }
        } else if (!open) {
            return fail("line outside a record");
        } else if (tag == "band") {
            int32_t k = -1;
            peq_draw::DrawnBand b{};
            std::string freq, gain, bw, q;
            if (!(fields >> k >> b.kind >> freq >> gain >> bw >> q) || k < 0 ||
                k >= peq_draw::kDrawBands || !parse_double(freq, &b.freq_hz) ||
                !parse_double(gain, &b.gain_db) || !parse_double(bw, &b.bw_hz) ||
                !parse_double(q, &b.q)) {
                return fail("bad band line");
            }
            current.design.bands[k] = b;
        } else if (tag == "codes") {
            if (!(fields >> current.codes[0] >> current.codes[1] >> current.codes[2] >>
                  current.codes[3])) {
                return fail("bad codes line");
            }
        } else if (tag == "scalars") {
            for (uint64_t& s : current.scalars) {
                std::string text;
                if (!(fields >> text) || !parse_hex64(text, &s)) return fail("bad scalars line");
            }
        } else if (tag == "boundary") {
            std::string value, threshold;
            if (!(fields >> current.comparison >> current.side >> value >> threshold) ||
                !parse_hex64(value, &current.boundary_value) ||
                !parse_hex64(threshold, &current.threshold)) {
                return fail("bad boundary line");
            }
        } else if (tag == "figures") {
            for (uint64_t& v : current.figures) {
                std::string text;
                if (!(fields >> text) || !parse_hex64(text, &v)) return fail("bad figures line");
            }
            current.has_figures = true;
        } else if (tag == "words") {
            std::string text;
            if (!(fields >> text) || text.size() != 4u * PEQ_MAX_WORDS) return fail("bad words line");
            for (size_t i = 0; i < text.size(); i += 4) {
                uint64_t w = 0;
                if (!parse_hex64(text.substr(i, 4), &w)) return fail("bad word");
                current.words.push_back(static_cast<uint16_t>(w));
            }
        } else if (tag == "curve") {
            std::string name;
            fields >> name;
            CurveSummary* curve = (name == "get_resp_freq") ? &current.resp_freq
                                  : (name == "get_resp_y") ? &current.resp_y
                                                           : nullptr;
            if (curve == nullptr || !read_curve(fields, curve)) return fail("bad curve line");
        } else if (tag == "file") {
            FileSummary f;
            std::string size_or_absent;
            if (!(fields >> f.name >> size_or_absent)) return fail("bad file line");
            if (size_or_absent != "absent") {
                std::string digest;
                f.written = true;
                f.size = std::strtoull(size_or_absent.c_str(), nullptr, 10);
                if (!(fields >> digest) || !parse_hex64(digest, &f.digest)) {
                    return fail("bad file line");
                }
            }
            current.files.push_back(f);
        } else if (tag == "end") {
            records->push_back(current);
            open = false;
        } else {
            return fail("unknown line");
        }
    }
    if (open) return fail("last record without end");
    return true;
}

std::vector<std::string> compare(const GoldenRecord& e, const GoldenRecord& a, Part part) {
    std::vector<std::string> out;
    if (part == Part::kCodesAndWords) {
        for (int32_t i = 0; i < 4; ++i) {
            if (e.codes[i] != a.codes[i]) {
                out.push_back(std::string(kCodeNames[i]) + ": " + std::to_string(e.codes[i]) +
                              " expected, " + std::to_string(a.codes[i]) + " got");
            }
        }
        if (e.words.size() != a.words.size()) {
            out.push_back("get_cofe_param: " + std::to_string(e.words.size()) + " words expected, " +
                          std::to_string(a.words.size()) + " got");
        } else {
            for (size_t i = 0; i < e.words.size(); ++i) {
                if (e.words[i] != a.words[i]) {
                    out.push_back("get_cofe_param word " + std::to_string(i) + ": 0x" +
                                  hex16(e.words[i]) + " expected, 0x" + hex16(a.words[i]) + " got");
                }
            }
        }
    } else if (part == Part::kDoubles) {
        for (int32_t i = 0; i < 3; ++i) {
            if (e.scalars[i] != a.scalars[i]) {
                out.push_back(std::string(kScalarNames[i]) + ": " + show_double(e.scalars[i]) +
                              " expected, " + show_double(a.scalars[i]) + " got");
            }
        }
        // Only where both sides have them: the Windows check runs the host's
        // exports alone.
        if (e.has_figures && a.has_figures) {
            for (int32_t i = 0; i < 3; ++i) {
                if (e.figures[i] != a.figures[i]) {
                    out.push_back(std::string(kFigureNames[i]) + ": " + show_double(e.figures[i]) +
                                  " expected, " + show_double(a.figures[i]) + " got");
                }
            }
        }
        compare_curve("get_resp_freq", e.resp_freq, a.resp_freq, &out);
        compare_curve("get_resp_y", e.resp_y, a.resp_y, &out);
    } else {
        if (e.files.size() != a.files.size()) {
            out.push_back("files: " + std::to_string(e.files.size()) + " names expected, " +
                          std::to_string(a.files.size()) + " got");
            return out;
        }
        for (size_t i = 0; i < e.files.size(); ++i) {
            const FileSummary& fe = e.files[i];
            const FileSummary& fa = a.files[i];
            if (fe.name != fa.name || fe.written != fa.written || fe.size != fa.size ||
                fe.digest != fa.digest) {
                const auto show = [](const FileSummary& f) {
                    return f.written ? (std::to_string(f.size) + " bytes, digest " + hex64(f.digest))
                                     : std::string("absent");
                };
                out.push_back("file " + fe.name + ": " + show(fe) + " expected, " +
                              (fa.name == fe.name ? "" : fa.name + " ") + show(fa) + " got");
            }
        }
    }
    return out;
}

}  // namespace peq_golden
