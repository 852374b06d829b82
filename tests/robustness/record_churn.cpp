// Fills, refills and releases slots many times, with designs in between, so
// that valgrind or LeakSanitizer can tell whether a record is ever lost.
//   peq_record_churn held      exits with records still in their slots
//   peq_record_churn released  destroys every slot before it exits
#include <cstdio>
#include <cstring>

#include "peq_library.h"

namespace {

constexpr int kRounds = 200;

void design(int32_t slot) {
    set_peq_point(slot, 0, 1000.0, 6.0, 200.0);
    set_xpf_point(slot, 1, 80.0, 0.707, 2);
    if (generate_cofe(slot) != 0) return;
    change_rescale_cofe(slot, -3.0);
    get_cofe_count(slot);
    generate_freq_resp(slot);
}

}  // namespace

int main(int argc, char** argv) {
    const bool release = argc > 1 && std::strcmp(argv[1], "released") == 0;
    for (int round = 0; round < kRounds; ++round) {
        const int32_t slot = round % 10;
        setParam(slot, 48000.0, 2, round % 2, 0);
        if (round % 7 == 0) design(slot);
        // A second setParam over the live record must release the first.
        setParam(slot, 44100.0, 2, 0, 0);
        if (round % 3 == 0) destroy(slot);
        destroy(slot);  // twice on purpose: the second finds an empty slot
        setParam(slot, 48000.0, 1, 0, 0);
        setParam(-1, 48000.0, 1, 0, 0);
        setParam(10, 48000.0, 1, 0, 0);
    }
    if (release) {
        for (int32_t slot = 0; slot < 10; ++slot) destroy(slot);
    }
    std::printf("churned %d rounds, records %s\n", kRounds, release ? "released" : "held");
    return 0;
}
