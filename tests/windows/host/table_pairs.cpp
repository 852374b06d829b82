// Entry f of the 44.1 and 48 kHz tables against entry 2f of the 88.2 and
// 96 kHz ones, every f, in the Windows runtime: the library shares those
// entries between the two rates of a pair, which is right only where they
// are the same bits. Built from the library's own unit_circle_tables.cpp with
// the DLL's toolchain and numeric flags, so that it calls the runtime's
// functions exactly as the DLL does.
//
// Prints "pairs <rate> <rate x 2> <entries> same" per pair; exit status 1 and
// the first differing entry when one differs.
#include <cstdio>
#include <cstring>

#include "response/unit_circle_tables.h"

namespace {

bool same(const peq::Complex& a, const peq::Complex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

int main() {
    const int rates[][2] = {{44100, 88200}, {48000, 96000}};
    int failed = 0;
    for (const auto& pair : rates) {
        const int entries = pair[0] / 2;
        int differing = 0;
        for (int f = 0; f < entries; ++f) {
            peq::Complex h1{}, h2{}, d1{}, d2{};
            peq::unit_circle_entry(f, static_cast<double>(pair[0]), &h1, &h2);
            peq::unit_circle_entry(2 * f, static_cast<double>(pair[1]), &d1, &d2);
            if (same(h1, d1) && same(h2, d2)) continue;
            if (differing++ == 0) {
                std::printf("entry %d of %d Hz differs from entry %d of %d Hz\n", f, pair[0], 2 * f,
                            pair[1]);
            }
        }
        std::printf("pairs %d %d %d %s\n", pair[0], pair[1], entries, differing == 0 ? "same" : "DIFFER");
        failed |= differing != 0;
    }
    return failed ? 1 : 0;
}
