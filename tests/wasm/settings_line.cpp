/*
 * Splits a line at whitespace into a zeroed settings struct, taking doubles as text tokens whose
 * hex digits become bit patterns.
 */
#include "settings_line.h"

#include <cstdlib>
#include <sstream>
#include <string>

#include "support/design_draw.h"

namespace peq_wasm {

namespace {

double hex_double(const std::string& text) {
    // For example, 3ff0000000000000 is read as an integer whose bits are those of 1.0.
    return peq_draw::bits_double(std::strtoull(text.c_str(), nullptr, 16));
}

}  // namespace

bool parse_settings(const char* line, peq_settings* s) {
    *s = peq_settings{};
    std::istringstream in(line);
    std::string rate, gain;
    if (!(in >> rate >> s->level_rule >> gain >> s->band_count)) return false;
    s->sample_rate = hex_double(rate);
    s->gain_db = hex_double(gain);
    std::string f, g, bw, q;
    for (peq_band& b : s->bands) {
        // A line may list fewer bands than the array holds; the rest stay zero.
        if (!(in >> b.kind)) break;
        if (!(in >> f >> g >> bw >> q)) return false;
        b.freq_hz = hex_double(f);
        b.gain_db = hex_double(g);
        b.bw_hz = hex_double(bw);
        b.q = hex_double(q);
    }
    return true;
}

}  // namespace peq_wasm
