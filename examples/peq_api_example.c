/* Designs a three-band equaliser through the peq_ interface and prints what
 * the DSP receives: the word block, the output gain and a few curve points.
 * Exit status 0 on success, 1 when the design is refused. */
#include <stdio.h>

#include <peq/peq.h>

int main(void) {
    /* Both structs are large (the result holds the 4096-point curve). */
    static peq_settings settings;
    static peq_result result;
    peq_workspace* ws = peq_workspace_create();
    int i;

    if (ws == NULL) {
        fprintf(stderr, "%s\n", peq_result_string(PEQ_ERROR_NO_MEMORY));
        return 1;
    }
    settings.sample_rate = 48000.0;
    settings.level_rule = PEQ_LEVEL_NORMALISE;
    settings.gain_db = -3.0;
    settings.band_count = 3;
    settings.bands[0].kind = PEQ_KIND_HIGHPASS; /* 40 Hz, Q 0.707 */
    settings.bands[0].freq_hz = 40.0;
    settings.bands[0].q = 0.707;
    settings.bands[1].kind = PEQ_KIND_PEAKING; /* +6 dB at 120 Hz, 60 Hz wide */
    settings.bands[1].freq_hz = 120.0;
    settings.bands[1].gain_db = 6.0;
    settings.bands[1].bw_hz = 60.0;
    settings.bands[2].kind = PEQ_KIND_PEAKING; /* -4 dB at 3 kHz, 1.5 kHz wide */
    settings.bands[2].freq_hz = 3000.0;
    settings.bands[2].gain_db = -4.0;
    settings.bands[2].bw_hz = 1500.0;

    if (peq_design(ws, &settings, &result) != PEQ_OK) {
        fprintf(stderr, "design refused: %s (band %d)\n", peq_result_string(result.code),
                (int)result.failing_band);
        peq_workspace_free(ws);
        return 1;
    }
    printf("peq_library %d, %d words:", (int)peq_version(), (int)result.word_count);
    for (i = 0; i < result.word_count; ++i) printf(" %04x", (unsigned)(uint16_t)result.words[i]);
    printf("\noutput gain %.6f, peak %.3f dB\n", result.output_gain, result.freq_resp_max_db);
    for (i = 0; i < PEQ_CURVE_LEN; i += 1024) {
        printf("%8.0f Hz %8.3f dB\n", result.curve_freq_hz[i], result.curve_db[i]);
    }
    peq_workspace_free(ws);
    return 0;
}
