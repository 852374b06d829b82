/* A C program with functions of its own named destroy, setParam and calc_z,
 * as the host header would declare them: the peq_ header must not clash.
 * Designs one equaliser and checks the codes of a good and a bad design. */
#include <stdio.h>

#include "peq/peq.h"

static int destroyed;

static void destroy(void) { destroyed = 1; }
static int setParam(int x) { return x + 1; }
static double calc_z(double x) { return x * 2.0; }

int main(void) {
    static peq_settings settings;
    static peq_result result;
    peq_workspace* ws = peq_workspace_create();
    int status = 0;

    if (ws == NULL) return 1;
    settings.sample_rate = 44100.0;
    settings.level_rule = PEQ_LEVEL_NORMALISE;
    settings.band_count = 1;
    settings.bands[0].kind = PEQ_KIND_PEAKING;
    settings.bands[0].freq_hz = 1000.0;
    settings.bands[0].gain_db = 4.0;
    settings.bands[0].bw_hz = 200.0;
    if (peq_design(ws, &settings, &result) != PEQ_OK || result.word_count != 13 ||
        result.words[0] != 1) {
        fprintf(stderr, "design failed: %s\n", peq_result_string(result.code));
        status = 1;
    }
    settings.bands[0].freq_hz = 0.0; /* a band never set: 0 Hz, 0 Hz wide */
    settings.bands[0].bw_hz = 0.0;
    if (peq_design(ws, &settings, &result) != PEQ_ERROR_BAND(0) || result.failing_band != 0) {
        fprintf(stderr, "a band never set was not refused: %d\n", (int)result.code);
        status = 1;
    }
    peq_workspace_free(ws);
    destroy();
    if (!destroyed || setParam(1) != 2 || calc_z(1.0) != 2.0) status = 1;
    return status;
}
