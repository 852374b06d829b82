/* Designs an example equaliser through the library's C interface, in the
 * host's calling order, and prints what a tuning program would show. */
#include <stdio.h>

#include "peq_library.h"

#define SLOT 0

static void print_block(const int16_t* words, int32_t count) {
    int32_t i;
    printf("DSP word block (%d words, hex):\n", (int)count);
    for (i = 0; i < count; ++i) {
        printf("%04X%s", (unsigned)(uint16_t)words[i], (i % 10 == 0 || i == count - 1) ? "\n" : " ");
    }
}

static void print_curve(const double* freq, const double* level_db) {
    /* A few dozen points, each with a bar of one character per dB above -24 dB. */
    static const int points[] = {0,    20,   50,   100,  200,  300,  400,  499,  600,  700,
                                 800,  900,  999,  1100, 1250, 1400, 1499, 1600, 1750, 1900,
                                 1999, 2100, 2250, 2400, 2600, 2800, 3000, 3300, 3600, 4095};
    size_t i;
    printf("\nResponse curve (frequency Hz, level dB):\n");
    for (i = 0; i < sizeof points / sizeof points[0]; ++i) {
        const int p = points[i];
        const double level = level_db[p];
        int bar = (int)(level + 24.0);
        printf("%7.0f %9.3f |", freq[p], level);
        if (bar > 48) bar = 48;
        while (bar-- > 0) putchar('#');
        putchar('\n');
    }
}

int main(void) {
    int32_t result;
    int32_t count;

    setParam(SLOT, 48000.0, 6, 1, 0);
    set_peq_point(SLOT, 0, 100.0, 6.0, 50.0);     /* +6 dB bass boost at 100 Hz */
    set_peq_point(SLOT, 1, 400.0, -3.5, 200.0);   /* -3.5 dB at 400 Hz */
    set_peq_point(SLOT, 2, 2500.0, 4.0, 1000.0);  /* +4 dB presence */
    set_peq_point(SLOT, 3, 6000.0, -2.0, 3000.0);
    set_peq_point(SLOT, 4, 12000.0, 3.0, 4000.0);
    set_xpf_point(SLOT, 5, 40.0, 0.707, PEQ_BAND_HIGHPASS);

    result = generate_cofe(SLOT);
    printf("generate_cofe: %d\n", (int)result);
    if (result != 0) {
        destroy(SLOT);
        return 1;
    }
    printf("designed peak: %.4f dB\n", get_freq_resp_max(SLOT));

    change_rescale_cofe(SLOT, 0.0);
    printf("gain ceiling: %.4f dB, rescaling: %.4f dB\n", get_M_Gain_dB_max(SLOT),
           get_Rescaling_dB(SLOT));

    count = get_cofe_count(SLOT);
    print_block(get_cofe_param(SLOT), count);

    generate_freq_resp(SLOT);
    print_curve(get_resp_freq(SLOT), get_resp_y(SLOT));

    destroy(SLOT);
    return 0;
}
