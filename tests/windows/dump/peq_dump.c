/* The scenarios that both platforms run, in the host's calling order, and the
 * canonical dump of their results.
 *
 * Every input is an exact literal, an integer from the fixed-seed generator
 * below turned into a double by exact arithmetic, or a ceiling handed over
 * from the other side (see PeqCeilingSource): nothing that reaches the library
 * is computed by a math function here, so both runs feed it the same bits.
 *
 * Dump format, one record per line, so that a diff points at the first
 * differing scenario:
 *   # ...                              comments (platform, x87 control word)
 *   scenario <n> <name>
 *   <call> ... -> <result>             every call with its arguments and result;
 *                                      doubles as their 16 hex digits
 *   dB <getter> <bits> <decimal>       a double result in dB
 *   words <i> <w> ...                  the whole 163-word block, 16 a line
 *   resp_freq <i> <Hz> ...             the 4096 curve frequencies, 16 a line
 *   resp_y <i> <bits> ...              the 4096 curve levels, 8 a line
 *   file <name> <bytes>                a diagnostic file, then its bytes one
 *   | <text>\n                         line each ('|': ends in a line feed,
 *   ~ <text>                           '~': the unterminated tail), with
 *                                      \r, \\ and other bytes escaped
 *   nofile <name>                      a diagnostic file that does not exist
 */
#include "peq_dump.h"

#include <inttypes.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

enum { kBlockWords = PEQ_MAX_WORDS, kCurvePoints = PEQ_CURVE_POINTS };

/* ---- Scenario table ------------------------------------------------------ */

/* One set_peq_point ('p': freq, gain dB, bw Hz) or set_xpf_point ('x': freq,
 * q, type) call. */
typedef struct BandCall {
    int32_t band;
    char kind;
    double freq_hz;
    double value; /* gain (dB) or q */
    double bw_hz;
    int32_t type;
} BandCall;

#define PEQ(b, f, g, w) {(b), 'p', (f), (g), (w), 0}
#define XPF(b, f, q, t) {(b), 'x', (f), (q), 0.0, (t)}

typedef enum {
    GAINS_LIST,      /* the gains listed */
    GAINS_CEILING,   /* ceiling - 6, ceiling, ceiling + 6 of a rescale_mode 1 design */
    GAINS_AT_CEILING /* the ceiling alone */
} GainPlan;

enum { kMaxBandCalls = 20, kMaxGains = 4 };

typedef struct Scenario {
    char name[48];
    int32_t slot;
    double sample_rate;
    int32_t band_count;
    int32_t rescale_mode;
    int32_t file_output;
    int set_param; /* 0: the slot is used without a record */
    BandCall bands[kMaxBandCalls];
    int band_calls;
    GainPlan plan;
    double gains[kMaxGains];
    int gain_count;
    /* Band calls made after the first round, followed by a second design and
     * the same gains again (a failing redesign must leave the record alone). */
    BandCall then[2];
    int then_calls;
    int words_only; /* skip the curve: many more designs in the same time */
} Scenario;

static const double kRates[4] = {44100.0, 48000.0, 88200.0, 96000.0};

static const BandCall kOneBand[1] = {PEQ(0, 1000.0, 6.0, 500.0)};

static const BandCall kFiveBands[5] = {
    XPF(0, 40.0, 0.707, PEQ_BAND_HIGHPASS), PEQ(1, 120.0, 4.5, 60.0),
    PEQ(2, 850.0, -7.25, 300.0),           PEQ(3, 3300.0, 3.0, 1800.0),
    XPF(4, 16000.0, 0.9, PEQ_BAND_LOWPASS)};

/* Sixteen bands over the whole audio range, boosts and cuts, narrow and wide,
 * with both pass kinds. A deep narrow notch makes the curve reach far below
 * 0 dB, where the last bits of the runtime's math show most. */
static const BandCall kSixteenBands[16] = {
    XPF(0, 25.0, 0.5, PEQ_BAND_HIGHPASS), PEQ(1, 63.0, 5.0, 20.0),
    PEQ(2, 100.0, -3.5, 50.0),           PEQ(3, 180.0, 2.25, 90.0),
    PEQ(4, 315.0, -9.0, 40.0),           PEQ(5, 500.0, 1.5, 400.0),
    PEQ(6, 800.0, -2.0, 250.0),          PEQ(7, 1250.0, 7.5, 300.0),
    PEQ(8, 2000.0, -24.0, 8.0),          PEQ(9, 3150.0, 3.25, 2000.0),
    PEQ(10, 4000.0, -1.25, 900.0),       PEQ(11, 6300.0, 4.0, 3000.0),
    PEQ(12, 8000.0, -6.5, 1200.0),       PEQ(13, 10000.0, 2.0, 5000.0),
    PEQ(14, 12500.0, -4.0, 2500.0),      XPF(15, 18000.0, 1.2, PEQ_BAND_LOWPASS)};

/* Extra bands of the high rates: corners and centres above 22050 Hz. */
static const BandCall kHighRateBands[3] = {PEQ(2, 30000.0, -5.0, 6000.0),
                                           PEQ(12, 25000.0, 3.0, 4000.0),
                                           XPF(15, 40000.0, 0.707, PEQ_BAND_LOWPASS)};

static void add_bands(Scenario* s, const BandCall* calls, int count) {
    int i;
    for (i = 0; i < count && s->band_calls < kMaxBandCalls; ++i) s->bands[s->band_calls++] = calls[i];
}

static Scenario make_scenario(const char* name, int32_t slot, double rate, int32_t band_count,
                              int32_t mode, int32_t files) {
    Scenario s;
    memset(&s, 0, sizeof s);
    snprintf(s.name, sizeof s.name, "%s", name);
    s.slot = slot;
    s.sample_rate = rate;
    s.band_count = band_count;
    s.rescale_mode = mode;
    s.file_output = files;
    s.set_param = 1;
    s.plan = GAINS_LIST;
    return s;
}

static void set_gains(Scenario* s, int count, const double* gains) {
    int i;
    s->gain_count = count;
    for (i = 0; i < count; ++i) s->gains[i] = gains[i];
}

/* The matrix of rates x band counts x rescale modes, each at gains below, at
 * and above its ceiling, then the special designs and every error code.
 * Returns the number of scenarios written to `out`. */
static int build_table(Scenario* out, int capacity) {
    /* rescale_mode 0: the ceiling is the literal 12.0412 dB. */
    static const double kMode0Gains[3] = {6.0, 12.0412, 20.0};
    static const double kZeroGain[1] = {0.0};
    static const int32_t kBandCounts[3] = {1, 5, 16};
    int n = 0;
    int r, c, mode;

    for (r = 0; r < 4; ++r) {
        for (c = 0; c < 3; ++c) {
            for (mode = 0; mode < 2; ++mode) {
                char name[48];
                Scenario s;
                const int32_t bands = kBandCounts[c];
                /* Files for one combination of each rate, and their slot varies. */
                const int32_t files = (c == r % 3 && mode == r % 2) ? 1 : 0;
                snprintf(name, sizeof name, "rate%d_bands%d_mode%d", (int)kRates[r], (int)bands,
                         mode);
                s = make_scenario(name, (r * 6 + c * 2 + mode) % 10, kRates[r], bands, mode, files);
                if (bands == 1) add_bands(&s, kOneBand, 1);
                if (bands == 5) add_bands(&s, kFiveBands, 5);
                if (bands == 16) {
                    add_bands(&s, kSixteenBands, 16);
                    if (r >= 2) add_bands(&s, kHighRateBands, 3);
                }
                if (mode == 0) {
                    set_gains(&s, 3, kMode0Gains);
                } else {
                    s.plan = GAINS_CEILING;
                    s.gain_count = 3;
                }
                if (n < capacity) out[n++] = s;
            }
        }
    }

    {   /* Designed peak above 8 (18.06 dB): the rescale_mode 1 ceiling is 0 dB. */
        static const double gains[3] = {-6.0, 0.0, 3.0};
        static const BandCall loud[2] = {PEQ(0, 200.0, 22.0, 100.0), PEQ(1, 5000.0, 9.0, 2000.0)};
        Scenario s = make_scenario("peak_above_8_mode1", 4, 48000.0, 2, 1, 1);
        add_bands(&s, loud, 2);
        set_gains(&s, 3, gains);
        if (n < capacity) out[n++] = s;
    }
    {   /* A low-pass far below a high-pass: a tiny peak, so rescale_mode 0
         * asks for an output gain beyond 32 and saturates. Very low gains too. */
        static const double gains[3] = {12.0412, -60.0, -200.0};
        static const BandCall cuts[3] = {XPF(0, 100.0, 0.5, PEQ_BAND_LOWPASS),
                                         XPF(1, 10000.0, 0.5, PEQ_BAND_HIGHPASS),
                                         PEQ(2, 1000.0, -12.0, 500.0)};
        Scenario s = make_scenario("saturated_output_gain_mode0", 5, 44100.0, 3, 0, 0);
        add_bands(&s, cuts, 3);
        set_gains(&s, 3, gains);
        if (n < capacity) out[n++] = s;
    }
    {   /* A rescale_mode other than 0 and 1; bands beyond band_count are stored
         * and listed in the DSP file; type 0 turns band 1 back into its
         * stored peaking settings. */
        static const double gains[2] = {0.0, 30.0};
        static const BandCall calls[6] = {PEQ(0, 440.0, 3.0, 100.0), PEQ(1, 2000.0, -5.0, 700.0),
                                          XPF(1, 3000.0, 2.0, PEQ_BAND_LOWPASS),
                                          XPF(1, 3000.0, 2.0, PEQ_BAND_PEAKING),
                                          PEQ(9, 7000.0, 6.0, 1000.0),
                                          XPF(15, 90.0, 0.8, PEQ_BAND_HIGHPASS)};
        Scenario s = make_scenario("mode2_stored_bands_files", 3, 96000.0, 2, 2, 1);
        add_bands(&s, calls, 6);
        set_gains(&s, 2, gains);
        if (n < capacity) out[n++] = s;
    }
    {   /* A good design, then band 3 made unusable: -13, and the record keeps
         * the first design's words. Then band 3 repaired: designs again. */
        static const double gains[1] = {1.5};
        static const BandCall bad[2] = {XPF(3, 0.0, 0.707, PEQ_BAND_LOWPASS),
                                        PEQ(0, 60.0, 3.0, 30.0)};
        Scenario s = make_scenario("failed_redesign_keeps_record", 8, 88200.0, 5, 1, 1);
        add_bands(&s, kFiveBands, 5);
        set_gains(&s, 1, gains);
        s.then[0] = bad[0];
        s.then[1] = bad[1];
        s.then_calls = 2;
        if (n < capacity) out[n++] = s;
    }

    /* Every error code. */
    {
        Scenario s = make_scenario("error_rate_32000", 1, 32000.0, 5, 0, 1);
        add_bands(&s, kFiveBands, 5);
        set_gains(&s, 1, kZeroGain);
        if (n < capacity) out[n++] = s;
    }
    {   /* Checked before the band count. */
        Scenario s = make_scenario("error_rate_before_count", 2, 48000.5, 0, 1, 0);
        set_gains(&s, 1, kZeroGain);
        if (n < capacity) out[n++] = s;
    }
    {
        static const BandCall calls[2] = {PEQ(0, 100.0, 2.0, 50.0), XPF(1, 500.0, 0.7, 3)};
        Scenario s = make_scenario("error_band_type_3", 6, 48000.0, 2, 0, 1);
        add_bands(&s, calls, 2);
        set_gains(&s, 1, kZeroGain);
        if (n < capacity) out[n++] = s;
    }
    {   /* Slots outside 0 .. 9, and a slot without a record. */
        static const int32_t slots[3] = {10, -1, 9};
        int i;
        for (i = 0; i < 3; ++i) {
            char name[48];
            Scenario s;
            snprintf(name, sizeof name, "error_bad_slot_%d", (int)slots[i]);
            s = make_scenario(name, slots[i], 48000.0, 5, 1, 1);
            s.set_param = slots[i] != 9;
            add_bands(&s, kFiveBands, 5);
            set_gains(&s, 1, kZeroGain);
            if (n < capacity) out[n++] = s;
        }
    }
    {
        static const int32_t counts[2] = {0, 17};
        int i;
        for (i = 0; i < 2; ++i) {
            char name[48];
            Scenario s;
            snprintf(name, sizeof name, "error_band_count_%d", (int)counts[i]);
            s = make_scenario(name, 7, 96000.0, counts[i], 0, 1);
            add_bands(&s, kSixteenBands, 16);
            set_gains(&s, 1, kZeroGain);
            if (n < capacity) out[n++] = s;
        }
    }
    {   /* Unusable bands: -10 - k for the lowest failing band k. */
        static const struct {
            const char* name;
            int32_t band_count;
            BandCall calls[3];
            int call_count;
        } bad[] = {
            {"error_band0_never_set", 2, {PEQ(1, 100.0, 2.0, 50.0)}, 1},
            {"error_band1_q_zero", 3, {PEQ(0, 100.0, 2.0, 50.0), XPF(1, 500.0, 0.0, 2), PEQ(2, 900.0, 1.0, 90.0)}, 3},
            {"error_band2_lowpass_0hz", 3, {PEQ(0, 100.0, 2.0, 50.0), PEQ(1, 400.0, 2.0, 50.0), XPF(2, 0.0, 0.7, 1)}, 3},
            {"error_band1_highpass_nyquist", 2, {PEQ(0, 100.0, 2.0, 50.0), XPF(1, 24000.0, 0.7, 2)}, 2},
            {"error_band0_negative_bw", 1, {PEQ(0, 1000.0, 6.0, -300.0)}, 1},
            {"error_band1_nan_gain", 2, {PEQ(0, 100.0, 2.0, 50.0), PEQ(1, 400.0, NAN, 50.0)}, 2},
            {"error_band2_infinite_freq", 3, {PEQ(0, 100.0, 2.0, 50.0), PEQ(1, 400.0, 2.0, 50.0), XPF(2, INFINITY, 0.7, 1)}, 3},
            {"error_lowest_of_bands_3_and_7", 16, {XPF(7, 900.0, 0.0, 2), XPF(3, 0.0, 0.7, 1)}, 2},
            {"error_band15_never_set", 16, {PEQ(0, 100.0, 1.0, 50.0)}, 1},
        };
        size_t i;
        for (i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
            Scenario s = make_scenario(bad[i].name, (int32_t)(i % 10), 48000.0, bad[i].band_count,
                                       (int32_t)(i % 2), i < 3 ? 1 : 0);
            /* All other bands well defined, so that only the listed ones fail. */
            if (bad[i].band_count == 16) {
                add_bands(&s, kSixteenBands, i + 1 < sizeof bad / sizeof bad[0] ? 16 : 15);
            }
            add_bands(&s, bad[i].calls, bad[i].call_count);
            set_gains(&s, 1, kZeroGain);
            if (n < capacity) out[n++] = s;
        }
    }
    return n;
}

/* ---- Random designs ------------------------------------------------------ */

/* Fixed-seed xorshift: the same integers on every platform. Every double
 * below is such an integer, or one divided by a power of two, so exact. */
static uint32_t next_random(uint32_t* state) {
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

static int32_t random_int(uint32_t* state, int32_t low, int32_t high) {
    return low + (int32_t)(next_random(state) % (uint32_t)(high - low + 1));
}

/* Random designs with the whole calling order, and many more that stop at the
 * word block, where a single differing word would show. */
enum { kRandomDesigns = 160, kRandomWordDesigns = 1000 };

static Scenario random_scenario(uint32_t* state, int index, int words_only) {
    char name[48];
    Scenario s;
    const double rate = kRates[random_int(state, 0, 3)];
    const int32_t nyquist = (int32_t)(rate / 2.0);
    const int32_t bands = random_int(state, 1, 16);
    const int32_t mode = random_int(state, 0, 1);
    int32_t b;
    snprintf(name, sizeof name, "%s_%d", words_only ? "random_words" : "random", index);
    s = make_scenario(name, random_int(state, 0, 9), rate, bands, mode, 0);
    s.words_only = words_only;
    for (b = 0; b < bands; ++b) {
        const int32_t kind = random_int(state, 0, 9);
        const double freq = (double)random_int(state, 20, nyquist - 200);
        BandCall call;
        if (kind < 7) {
            const double gain = (double)random_int(state, -96, 96) / 4.0;
            const double bw = (double)random_int(state, 4, (int32_t)freq);
            BandCall p = PEQ(b, freq, gain, bw);
            call = p;
        } else {
            const double q = (double)random_int(state, 32, 640) / 64.0;
            BandCall x = XPF(b, freq, q, kind < 9 ? PEQ_BAND_HIGHPASS : PEQ_BAND_LOWPASS);
            call = x;
        }
        s.bands[s.band_calls++] = call;
    }
    if (mode == 0 || words_only) {
        /* Literal gains; in rescale_mode 1 they fall on both sides of the ceiling. */
        s.gains[0] = (double)random_int(state, -48, 64) / 4.0;
        s.gain_count = 1;
    } else {
        s.plan = GAINS_AT_CEILING;
    }
    return s;
}

/* ---- Dump ----------------------------------------------------------------- */

static uint64_t bits_of(double x) {
    uint64_t u;
    memcpy(&u, &x, sizeof u);
    return u;
}

static double double_of(uint64_t u) {
    double x;
    memcpy(&x, &u, sizeof x);
    return x;
}

static void put_double(FILE* dump, double x) { fprintf(dump, " %016" PRIx64, bits_of(x)); }

static void dump_db(FILE* dump, const char* getter, double x) {
    fprintf(dump, "dB %s", getter);
    put_double(dump, x);
    fprintf(dump, " %.17g\n", x);
}

static void dump_block(FILE* dump, const int16_t* words) {
    int i;
    for (i = 0; i < kBlockWords; ++i) {
        if (i % 16 == 0) fprintf(dump, "words %d", i);
        fprintf(dump, " %04x", (unsigned)(uint16_t)words[i]);
        if (i % 16 == 15 || i == kBlockWords - 1) fputc('\n', dump);
    }
}

static void dump_curve(FILE* dump, const double* values) {
    int i;
    for (i = 0; i < kCurvePoints; ++i) {
        if (i % 8 == 0) fprintf(dump, "resp_y %d", i);
        put_double(dump, values[i]);
        if (i % 8 == 7) fputc('\n', dump);
    }
}

/* The curve's frequencies are whole numbers of Hz; they are written as such,
 * and any other value by its bits behind an 'x'. */
static void dump_frequencies(FILE* dump, const double* values) {
    int i;
    for (i = 0; i < kCurvePoints; ++i) {
        const double f = values[i];
        if (i % 16 == 0) fprintf(dump, "resp_freq %d", i);
        if (f >= 0.0 && f < 100000.0 && f == (double)(int32_t)f) {
            fprintf(dump, " %d", (int)(int32_t)f);
        } else {
            fprintf(dump, " x%016" PRIx64, bits_of(f));
        }
        if (i % 16 == 15) fputc('\n', dump);
    }
}

/* Copies a diagnostic file into the dump byte for byte and removes it, so
 * that every step shows only the files it wrote itself. */
static void dump_file(FILE* dump, const char* name) {
    /* resp.txt, the largest, holds 4096 lines of about 30 bytes. */
    static unsigned char buffer[1 << 18];
    FILE* file = fopen(name, "rb");
    size_t size, i;
    int at_line_start = 1;
    if (file == NULL) {
        fprintf(dump, "nofile %s\n", name);
        return;
    }
    size = fread(buffer, 1, sizeof buffer, file);
    if (!feof(file)) {
        /* No diagnostic file comes near this size; a larger one is a fault. */
        fprintf(dump, "file %s too-large\n", name);
        size = 0;
    } else {
        fprintf(dump, "file %s %lu\n", name, (unsigned long)size);
    }
    fclose(file);
    remove(name);
    for (i = 0; i < size; ++i) {
        const unsigned char c = buffer[i];
        if (at_line_start) {
            fputs(memchr(buffer + i, '\n', size - i) != NULL ? "| " : "~ ", dump);
            at_line_start = 0;
        }
        if (c == '\n') {
            fputs("\\n\n", dump);
            at_line_start = 1;
        } else if (c == '\r') {
            fputs("\\r", dump);
        } else if (c == '\\') {
            fputs("\\\\", dump);
        } else if (c < 0x20 || c >= 0x7f) {
            fprintf(dump, "\\x%02x", c);
        } else {
            fputc(c, dump);
        }
    }
    if (!at_line_start) fputc('\n', dump);
}

static void dump_files(FILE* dump, int32_t slot) {
    char dsp_name[80];
    snprintf(dsp_name, sizeof dsp_name, "coef_for_DSP_%d.txt", (int)slot);
    dump_file(dump, "coef.txt");
    dump_file(dump, "setting.txt");
    dump_file(dump, dsp_name);
    dump_file(dump, "resp.txt");
}

static void call_band(const PeqExportTable* api, FILE* dump, int32_t slot, const BandCall* c) {
    if (c->kind == 'p') {
        fprintf(dump, "set_peq_point %d %d", (int)slot, (int)c->band);
        put_double(dump, c->freq_hz);
        put_double(dump, c->value);
        put_double(dump, c->bw_hz);
        fputc('\n', dump);
        api->set_peq_point(slot, c->band, c->freq_hz, c->value, c->bw_hz);
    } else {
        fprintf(dump, "set_xpf_point %d %d", (int)slot, (int)c->band);
        put_double(dump, c->freq_hz);
        put_double(dump, c->value);
        fprintf(dump, " %d\n", (int)c->type);
        api->set_xpf_point(slot, c->band, c->freq_hz, c->value, c->type);
    }
}

static void design(const PeqExportTable* api, FILE* dump, int32_t slot) {
    fprintf(dump, "generate_cofe %d -> %d\n", (int)slot, (int)api->generate_cofe(slot));
    dump_db(dump, "get_freq_resp_max", api->get_freq_resp_max(slot));
}

/* Steps 4 to 6 of the calling order for one requested gain. */
static void apply_gain(const PeqExportTable* api, FILE* dump, int32_t slot, double gain_db, int words_only) {
    int32_t result;
    fprintf(dump, "change_rescale_cofe %d", (int)slot);
    put_double(dump, gain_db);
    result = api->change_rescale_cofe(slot, gain_db);
    fprintf(dump, " -> %d\n", (int)result);
    dump_db(dump, "get_M_Gain_dB_max", api->get_M_Gain_dB_max(slot));
    dump_db(dump, "get_Rescaling_dB", api->get_Rescaling_dB(slot));
    fprintf(dump, "get_cofe_count %d -> %d\n", (int)slot, (int)api->get_cofe_count(slot));
    dump_block(dump, api->get_cofe_param(slot));
    if (words_only) return;
    fprintf(dump, "generate_freq_resp %d -> %d\n", (int)slot, (int)api->generate_freq_resp(slot));
    dump_frequencies(dump, api->get_resp_freq(slot));
    dump_curve(dump, api->get_resp_y(slot));
    dump_files(dump, slot);
}

/* The gains of one round: listed, or around the slot's ceiling. The ceiling
 * comes from a probe at 0 dB; one side measures it, the other reads its bits. */
static int round_gains(const PeqExportTable* api, FILE* dump, const Scenario* s, int number, FILE* ceilings,
                       PeqCeilingSource source, double* gains) {
    double ceiling;
    int i;
    if (s->plan == GAINS_LIST) {
        for (i = 0; i < s->gain_count; ++i) gains[i] = s->gains[i];
        return s->gain_count;
    }
    fprintf(dump, "change_rescale_cofe %d", (int)s->slot);
    put_double(dump, 0.0);
    fprintf(dump, " -> %d\n", (int)api->change_rescale_cofe(s->slot, 0.0));
    dump_files(dump, s->slot);
    if (source == PEQ_CEILINGS_MEASURE) {
        ceiling = api->get_M_Gain_dB_max(s->slot);
        fprintf(ceilings, "%d %016" PRIx64 "\n", number, bits_of(ceiling));
    } else {
        int read_number = -1;
        uint64_t u = 0;
        if (fscanf(ceilings, "%d %" SCNx64, &read_number, &u) != 2 || read_number != number) {
            fprintf(stderr, "peq_dump: no handed-over ceiling for scenario %d\n", number);
            return -1;
        }
        ceiling = double_of(u);
    }
    /* Exact arithmetic on identical bits: the same inputs on both sides. */
    if (s->plan == GAINS_AT_CEILING) {
        gains[0] = ceiling;
        return 1;
    }
    gains[0] = ceiling - 6.0;
    gains[1] = ceiling;
    gains[2] = ceiling + 6.0;
    return 3;
}

static int run_scenario(const PeqExportTable* api, FILE* dump, const Scenario* s, int number,
                        FILE* ceilings, PeqCeilingSource source) {
    double gains[kMaxGains];
    int round, i, count;
    fprintf(dump, "scenario %d %s\n", number, s->name);
    if (s->set_param) {
        fprintf(dump, "setParam %d", (int)s->slot);
        put_double(dump, s->sample_rate);
        fprintf(dump, " %d %d %d\n", (int)s->band_count, (int)s->rescale_mode, (int)s->file_output);
        api->setParam(s->slot, s->sample_rate, s->band_count, s->rescale_mode, s->file_output);
    }
    for (i = 0; i < s->band_calls; ++i) call_band(api, dump, s->slot, &s->bands[i]);
    for (round = 0; round < (s->then_calls > 0 ? 2 : 1); ++round) {
        if (round == 1) {
            for (i = 0; i < s->then_calls; ++i) call_band(api, dump, s->slot, &s->then[i]);
        }
        design(api, dump, s->slot);
        count = round_gains(api, dump, s, number, ceilings, source, gains);
        if (count < 0) return 1;
        for (i = 0; i < count; ++i) apply_gain(api, dump, s->slot, gains[i], s->words_only);
    }
    fprintf(dump, "destroy %d\n", (int)s->slot);
    api->destroy(s->slot);
    return 0;
}

enum { kTableCapacity = 96 };

int peq_dump_run(const PeqExportTable* api, FILE* dump, FILE* ceilings, PeqCeilingSource source) {
    static Scenario table[kTableCapacity];
    const int table_size = build_table(table, kTableCapacity);
    uint32_t state = 0x2545F491u;
    int i;
    if (table_size >= kTableCapacity) {
        fprintf(stderr, "peq_dump: the scenario table outgrew its capacity\n");
        return 1;
    }
    /* calc_z on its own: a rate built ahead of setParam, and one ignored. */
    fprintf(dump, "calc_z");
    put_double(dump, 88200.0);
    fprintf(dump, "\ncalc_z");
    put_double(dump, 12345.0);
    fputc('\n', dump);
    api->calc_z(88200.0);
    api->calc_z(12345.0);
    dump_files(dump, 0);

    for (i = 0; i < table_size; ++i) {
        if (run_scenario(api, dump, &table[i], i, ceilings, source) != 0) return 1;
    }
    for (i = 0; i < kRandomDesigns + kRandomWordDesigns; ++i) {
        const Scenario s = random_scenario(&state, i, i >= kRandomDesigns);
        if (run_scenario(api, dump, &s, table_size + i, ceilings, source) != 0) return 1;
    }
    fprintf(dump, "end %d designs\n", table_size + kRandomDesigns + kRandomWordDesigns);
    return ferror(dump) ? 1 : 0;
}
