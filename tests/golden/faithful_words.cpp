// The faithful rounding on every build: the result code and word block that
// peq_design_with_options gives in the faithful rounding for the hard cases
// (tests/support/hard_cases.h) at the four rates, alone and in ten bands, one
// line per design.
//
//   peq_faithful_words write <file>           writes the lines (the Linux run)
//   peq_faithful_words check <file> [53|64]   designs them again and compares
//
// The Linux run writes the lines at test time; cross-built, the same source
// runs under Wine against both Windows DLLs (tests/golden/kinds_windows.cmake;
// on the 32-bit DLL with the x87 precision set first, as for the kinds
// fixture). The search reads only the unit-circle tables and the design's
// doubles, so a build that gives the same doubles gives the same words; the
// DLLs' runtime rounds sin, cos and pow differently in their last bits, and a
// decision that lies that close (a stage's departure against another's or
// against 0.01 dB, a partial cascade's peak against the nearest rounding's)
// may fall the other way. Every differing line is shown; exit status 0 when
// at most one design in a hundred differs, 1 otherwise, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#if defined(_WIN32) && !defined(_WIN64)
#include <float.h>
#endif

#include "support/hard_cases.h"

namespace {

std::string line_of(peq_workspace* ws, const peq_settings& s, peq_result& r) {
    const peq_design_options faithful{PEQ_ROUNDING_FAITHFUL, 1};
    peq_design_with_options(ws, &s, &faithful, &r);
    std::string line = std::to_string(r.code) + " " + std::to_string(r.failing_band);
    char hex[8];
    for (int32_t i = 0; i < r.word_count; ++i) {
        std::snprintf(hex, sizeof hex, " %04x", static_cast<unsigned>(static_cast<uint16_t>(r.words[i])));
        line += hex;
    }
    return line + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (std::strcmp(argv[1], "write") != 0 && std::strcmp(argv[1], "check") != 0)) {
        std::fprintf(stderr, "usage: %s write|check <file> [53|64]\n", argv[0]);
        return 2;
    }
    if (argc == 4) {
#if defined(_WIN32) && !defined(_WIN64)
        const int precision = std::atoi(argv[3]);
        if (precision != 53 && precision != 64) {
            std::fprintf(stderr, "faithful: precision must be 53 or 64, not %s\n", argv[3]);
            return 2;
        }
        _controlfp(precision == 53 ? _PC_53 : _PC_64, _MCW_PC);
#else
        std::fprintf(stderr, "faithful: the x87 precision is set only on 32-bit Windows\n");
        return 2;
#endif
    }
    const bool writing = argv[1][0] == 'w';
    std::FILE* file = std::fopen(argv[2], writing ? "w" : "r");
    if (file == nullptr) {
        std::fprintf(stderr, "faithful: cannot open %s\n", argv[2]);
        return 2;
    }
    peq_workspace* ws = peq_workspace_create();
    auto r = std::make_unique<peq_result>();
    int designs = 0, differing = 0;
    char expected[4096];
    for (double rate : peq_cases::kRates) {
        for (const auto& c : peq_cases::hard_cases()) {
            for (bool dense : {false, true}) {
                const std::string line = line_of(ws, peq_cases::case_settings(c.band, rate, dense), *r);
                ++designs;
                if (writing) {
                    std::fputs(line.c_str(), file);
                } else if (std::fgets(expected, sizeof expected, file) == nullptr || line != expected) {
                    if (++differing <= 10) {
                        std::fprintf(stderr, "faithful: %s %g Hz at %g Hz%s differs:\n  got      %s", c.family.c_str(),
                                     c.band.freq_hz, rate, dense ? " in ten bands" : "", line.c_str());
                    }
                }
            }
        }
    }
    peq_workspace_free(ws);
    const bool closed = std::fclose(file) == 0;
    if (!writing) std::printf("faithful: %d of %d designs as written on Linux\n", designs - differing, designs);
    return (differing <= designs / 100 && closed) ? 0 : 1;
}
