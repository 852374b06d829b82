/* The kinds fixture: the result code, failing band and word block that
 * peq_design gives for a table of designs mixing every band kind (today's
 * three and the shelves, notch, band-pass, all-pass and first-order kinds),
 * at the four rates and under both level rules, one line per design.
 *
 *   peq_kinds_words write <fixture>           records the fixture (kinds.txt)
 *   peq_kinds_words check <fixture> [53|64]   compares every line, bit for bit
 *
 * The same C source runs on Linux against the shared library and, cross-built,
 * under Wine against both Windows DLLs (tests/golden/kinds_windows.cmake). On
 * the 32-bit DLL the x87 precision is set first (53 bits as under a host built
 * by Microsoft's compiler, 64 as MinGW leaves it): the library's arithmetic is
 * SSE2, but the runtime's math functions follow the x87 setting, and the words
 * must not. Exit status 0 when every line agrees, 1 on a difference, 2 on
 * bad usage or an unreadable fixture. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32) && !defined(_WIN64)
#include <float.h>
#endif

#include "peq/peq.h"

#define BAND(kind, f, g, q) {kind, f, g, 0.0, q}
#define PEAK(f, g, bw) {PEQ_KIND_PEAKING, f, g, bw, 0.0}

typedef struct {
    const char* name;
    double gain_db;
    int32_t band_count;
    peq_band bands[PEQ_BANDS_MAX];
} BandSet;

static const BandSet kSets[] = {
    {"room", -2.5, 7,
     {BAND(PEQ_KIND_HIGHPASS, 22.0, 0.0, 0.7071), BAND(PEQ_KIND_LOW_SHELF, 105.0, 5.0, 0.7071),
      PEAK(42.0, -6.5, 10.0), PEAK(410.0, -2.0, 400.0), BAND(PEQ_KIND_HIGH_SHELF, 8000.0, -3.0, 0.7071),
      BAND(PEQ_KIND_NOTCH, 60.0, 0.0, 8.0), BAND(PEQ_KIND_LOWPASS, 19000.0, 0.0, 0.7071)}},
    {"centred", 0.0, 6,
     {BAND(PEQ_KIND_NOTCH, 50.0, 0.0, 10.0), BAND(PEQ_KIND_NOTCH, 3150.0, 0.0, 1.0),
      BAND(PEQ_KIND_BANDPASS, 1000.0, 0.0, 0.707), BAND(PEQ_KIND_ALLPASS, 500.0, 0.0, 0.7071),
      BAND(PEQ_KIND_ALLPASS, 9000.0, 0.0, 4.0), PEAK(3000.0, 3.0, 1500.0)}},
    {"first-order", 1.5, 6,
     {BAND(PEQ_KIND_LOWPASS1, 15000.0, 0.0, 0.0), BAND(PEQ_KIND_HIGHPASS1, 40.0, 0.0, 0.0),
      BAND(PEQ_KIND_LOW_SHELF1, 200.0, 6.0, 0.0), BAND(PEQ_KIND_HIGH_SHELF1, 6000.0, -4.0, 0.0),
      PEAK(1000.0, -2.0, 300.0), BAND(PEQ_KIND_HIGH_SHELF1, 12000.0, 2.5, 0.0)}},
    {"every-kind", -6.0, 12,
     {PEAK(250.0, 4.0, 120.0), BAND(PEQ_KIND_LOWPASS, 17000.0, 0.0, 0.9),
      BAND(PEQ_KIND_HIGHPASS, 30.0, 0.0, 0.5), BAND(PEQ_KIND_LOW_SHELF, 80.0, 7.5, 0.5),
      BAND(PEQ_KIND_HIGH_SHELF, 4000.0, -5.0, 1.2), BAND(PEQ_KIND_NOTCH, 7000.0, 0.0, 3.0),
      BAND(PEQ_KIND_BANDPASS, 700.0, 0.0, 0.3), BAND(PEQ_KIND_ALLPASS, 2000.0, 0.0, 1.0),
      BAND(PEQ_KIND_LOWPASS1, 20000.0, 0.0, 0.0), BAND(PEQ_KIND_HIGHPASS1, 15.0, 0.0, 0.0),
      BAND(PEQ_KIND_LOW_SHELF1, 150.0, -3.0, 0.0), BAND(PEQ_KIND_HIGH_SHELF1, 10000.0, 4.0, 0.0)}},
    /* Equal keys: shelves and peaking bands of the same gain keep their band
     * order, 0 dB shelves (+0.0 and -0.0) tie with the 0 dB kinds. */
    {"ties", 3.0, 16,
     {BAND(PEQ_KIND_LOW_SHELF, 100.0, 3.0, 0.7071), PEAK(500.0, 3.0, 250.0),
      BAND(PEQ_KIND_HIGH_SHELF, 6000.0, 3.0, 0.7071), BAND(PEQ_KIND_LOW_SHELF1, 300.0, 3.0, 0.0),
      BAND(PEQ_KIND_LOW_SHELF, 200.0, 0.0, 0.7071), BAND(PEQ_KIND_HIGH_SHELF, 3000.0, -0.0, 0.5),
      BAND(PEQ_KIND_NOTCH, 1500.0, 0.0, 5.0), BAND(PEQ_KIND_ALLPASS, 800.0, 0.0, 0.5),
      PEAK(2500.0, -0.0, 400.0), BAND(PEQ_KIND_HIGHPASS1, 25.0, 0.0, 0.0),
      BAND(PEQ_KIND_HIGH_SHELF1, 9000.0, -2.0, 0.0), PEAK(1200.0, -2.0, 100.0),
      BAND(PEQ_KIND_LOW_SHELF, 60.0, -2.0, 1.0), BAND(PEQ_KIND_BANDPASS, 5000.0, 0.0, 6.0),
      BAND(PEQ_KIND_LOWPASS, 21000.0, 0.0, 0.7071), BAND(PEQ_KIND_LOWPASS1, 19500.0, 0.0, 0.0)}},
    /* Big boosts: a peak above 12 dB gives the first stage extra headroom, and
     * a shelf of Q 2 overshoots. */
    {"boosts", 10.0, 4,
     {BAND(PEQ_KIND_LOW_SHELF, 60.0, 15.0, 2.0), BAND(PEQ_KIND_HIGH_SHELF, 10000.0, 12.0, 0.7071),
      PEAK(1000.0, 9.0, 200.0), BAND(PEQ_KIND_LOW_SHELF1, 40.0, 18.0, 0.0)}},
    /* A 3 Hz shelf: its rounded stage cannot run at some rates. */
    {"low-corner", 0.0, 3,
     {PEAK(1000.0, 2.0, 700.0), BAND(PEQ_KIND_LOW_SHELF, 3.0, -6.0, 0.7071),
      BAND(PEQ_KIND_HIGHPASS1, 2.0, 0.0, 0.0)}},
    /* A notch of Q 0: refused with its band. */
    {"bad-setting", 0.0, 3,
     {PEAK(1000.0, 2.0, 700.0), BAND(PEQ_KIND_LOW_SHELF, 100.0, 3.0, 0.7),
      BAND(PEQ_KIND_NOTCH, 100.0, 0.0, 0.0)}},
};

static const double kRates[] = {44100.0, 48000.0, 88200.0, 96000.0};

#define SET_COUNT ((int)(sizeof kSets / sizeof kSets[0]))
#define DESIGN_COUNT (SET_COUNT * 4 * 2)
#define LINE_MAX_CHARS (64 + 5 * PEQ_WORDS_MAX)

/* The fixture line of design i: set, rate and level rule, then what
 * peq_design gave. */
static int design_line(peq_workspace* ws, int i, char* line, size_t size) {
    static peq_settings s;
    static peq_result r;
    const BandSet* set = &kSets[i / 8];
    const double rate = kRates[(i / 2) % 4];
    const int32_t rule = (i % 2 == 0) ? PEQ_LEVEL_NORMALISE : PEQ_LEVEL_KEEP_PEAK;
    size_t used;
    int k;
    memset(&s, 0, sizeof s);
    s.sample_rate = rate;
    s.level_rule = rule;
    s.gain_db = set->gain_db;
    s.band_count = set->band_count;
    for (k = 0; k < set->band_count; ++k) s.bands[k] = set->bands[k];
    peq_design(ws, &s, &r);
    used = (size_t)snprintf(line, size, "%d %s|%.0f|%d: code %d band %d words %d", i, set->name, rate,
                            (int)rule, (int)r.code, (int)r.failing_band, (int)r.word_count);
    for (k = 0; k < r.word_count && used + 6 < size; ++k) {
        used += (size_t)snprintf(line + used, size - used, " %04x", (unsigned)(uint16_t)r.words[k]);
    }
    return 0;
}

static int write_fixture(peq_workspace* ws, const char* path) {
    char line[LINE_MAX_CHARS];
    FILE* out = fopen(path, "w");
    int i;
    if (out == NULL) {
        fprintf(stderr, "kinds: cannot write %s\n", path);
        return 2;
    }
    fprintf(out, "# peq_design of designs mixing every band kind: one line per design,\n"
                 "# \"<index> <set>|<rate>|<level rule>: code <c> band <k> words <n> <hex words>\".\n"
                 "# Recorded by peq_kinds_words (tests/golden/kinds_words.c); every line must\n"
                 "# stay bit for bit.\n");
    for (i = 0; i < DESIGN_COUNT; ++i) {
        design_line(ws, i, line, sizeof line);
        fprintf(out, "%s\n", line);
    }
    return fclose(out) == 0 ? 0 : 2;
}

static int check_fixture(peq_workspace* ws, const char* path) {
    char expected[LINE_MAX_CHARS + 2];
    char actual[LINE_MAX_CHARS];
    FILE* in = fopen(path, "r");
    int i = 0;
    int differing = 0;
    if (in == NULL) {
        fprintf(stderr, "kinds: cannot read %s\n", path);
        return 2;
    }
    while (fgets(expected, sizeof expected, in) != NULL) {
        size_t n = strlen(expected);
        while (n > 0 && (expected[n - 1] == '\n' || expected[n - 1] == '\r')) expected[--n] = '\0';
        if (expected[0] == '#' || n == 0) continue;
        if (i >= DESIGN_COUNT) {
            fprintf(stderr, "kinds: the fixture has more designs than the table (%d)\n", DESIGN_COUNT);
            fclose(in);
            return 1;
        }
        design_line(ws, i, actual, sizeof actual);
        if (strcmp(expected, actual) != 0) {
            if (++differing <= 5) printf("expected %s\n     got %s\n", expected, actual);
        }
        ++i;
    }
    fclose(in);
    if (i != DESIGN_COUNT) {
        fprintf(stderr, "kinds: the fixture has %d designs, the table %d\n", i, DESIGN_COUNT);
        return 1;
    }
    printf("kinds: %d designs, %d differ\n", DESIGN_COUNT, differing);
    return differing == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    peq_workspace* ws;
    int status;
    if (argc < 3 || argc > 4 || (strcmp(argv[1], "write") != 0 && strcmp(argv[1], "check") != 0)) {
        fprintf(stderr, "usage: %s write|check <fixture> [53|64]\n", argv[0]);
        return 2;
    }
    if (argc == 4) {
#if defined(_WIN32) && !defined(_WIN64)
        const int precision = atoi(argv[3]);
        if (precision != 53 && precision != 64) {
            fprintf(stderr, "kinds: precision must be 53 or 64, not %s\n", argv[3]);
            return 2;
        }
        _controlfp(precision == 53 ? _PC_53 : _PC_64, _MCW_PC);
#else
        fprintf(stderr, "kinds: the x87 precision is set only on 32-bit Windows\n");
        return 2;
#endif
    }
    ws = peq_workspace_create();
    if (ws == NULL) {
        fprintf(stderr, "%s\n", peq_result_string(PEQ_ERROR_NO_MEMORY));
        return 2;
    }
    status = (argv[1][0] == 'w') ? write_fixture(ws, argv[2]) : check_fixture(ws, argv[2]);
    peq_workspace_free(ws);
    return status;
}
