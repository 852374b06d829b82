/* Times the host's round trip through a peq_library.dll loaded as the tuning
 * program loads it (LoadLibrary, GetProcAddress, x87 at 53 bits as a host
 * built by Microsoft's compiler runs), on the designs of bench_designs.h.
 *
 * Usage: peq_wine_bench <dll> [<text>]
 *   Times the designs whose name contains <text> (all of them without it).
 * Prints, after the DLL's name:
 *   first <design> <ms>      the first design of the process, setParam with
 *                            the rate's tables included (16-band dense, 96k)
 *   round_trip <design> <ms per round trip> <words digest> <curve digest>
 * for the designs of bench_designs.h and, as reference/96k/16, the reference
 * 16-band design of design_families.h (FAMILY_DENSE16).
 * The digests (FNV-1a over the word block and over the curve's doubles) show
 * whether two DLLs give the same words and the same curve. */
#include <float.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "bench_designs.h"
#include "design_families.h"

/* Each timed batch runs at least this long; the median of kBatches batches
 * is reported. */
static const double kBatchSeconds = 0.1;
enum { kBatches = 5 };

static double now_seconds(void) {
    static LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return (double)counter.QuadPart / (double)frequency.QuadPart;
}

static PeqAnyFn lookup_export(void* library, const char* name) {
    return (PeqAnyFn)GetProcAddress((HMODULE)library, name);
}

static int compare_doubles(const void* a, const void* b) {
    const double x = *(const double*)a;
    const double y = *(const double*)b;
    return (x > y) - (x < y);
}

/* Milliseconds per round trip of the designed slot: the median batch. */
static double time_round_trips(const PeqExportTable* api, int32_t slot, int32_t band_count,
                               int* failed) {
    double batch_ms[kBatches];
    long repeats = 1;
    int b;
    /* Grow the batch until it runs long enough to time. */
    for (;;) {
        const double start = now_seconds();
        long i;
        double seconds;
        for (i = 0; i < repeats; ++i) *failed |= bench_round_trip(api, slot, band_count) != 0;
        seconds = now_seconds() - start;
        if (seconds >= kBatchSeconds) break;
        repeats *= seconds > 0.0 && kBatchSeconds / seconds < 10.0 ? 2 : 10;
    }
    for (b = 0; b < kBatches; ++b) {
        const double start = now_seconds();
        long i;
        for (i = 0; i < repeats; ++i) *failed |= bench_round_trip(api, slot, band_count) != 0;
        batch_ms[b] = (now_seconds() - start) * 1000.0 / (double)repeats;
    }
    qsort(batch_ms, kBatches, sizeof batch_ms[0], compare_doubles);
    return batch_ms[kBatches / 2];
}

int main(int argc, char** argv) {
    const char* filter = argc > 2 ? argv[2] : "";
    HMODULE library;
    PeqExportTable api;
    BenchDesign first = {96000.0, 16, BENCH_DENSE};
    char name[32];
    double start;
    int failed = 0;
    int i;

    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s <dll> [<design name text>]\n", argv[0]);
        return 2;
    }
    _controlfp(_PC_53, _MCW_PC);
    library = LoadLibraryA(argv[1]);
    if (library == NULL) {
        fprintf(stderr, "peq_wine_bench: LoadLibrary(\"%s\") failed, error %lu\n", argv[1],
                (unsigned long)GetLastError());
        return 2;
    }
    if (peq_resolve_exports(&api, lookup_export, library, "peq_wine_bench") != 0) return 2;
    printf("dll %s\n", argv[1]);

    bench_design_name(&first, name, sizeof name);
    start = now_seconds();
    bench_load_design(&api, 0, &first);
    failed |= bench_round_trip(&api, 0, first.band_count) != 0;
    printf("first %s %.4f\n", name, (now_seconds() - start) * 1000.0);
    api.destroy(0);

    for (i = 0; i < BENCH_DESIGN_COUNT; ++i) {
        const BenchDesign design = bench_design_at(i);
        int design_failed = 0;
        double ms;
        bench_design_name(&design, name, sizeof name);
        if (strstr(name, filter) == NULL) continue;
        bench_load_design(&api, 0, &design);
        ms = time_round_trips(&api, 0, design.band_count, &design_failed);
        printf("round_trip %-16s %10.4f %016llx %016llx%s\n", name, ms,
               (unsigned long long)bench_words_digest(&api, 0),
               (unsigned long long)bench_curve_digest(&api, 0),
               design_failed ? " FAILED" : "");
        fflush(stdout);
        failed |= design_failed;
        api.destroy(0);
    }
    if (strstr("reference/96k/16", filter) != NULL) {
        const FamilyDesign reference = family_design(FAMILY_DENSE16, 0, 0);
        int design_failed = 0;
        double ms;
        family_load(&api, 0, &reference);
        ms = time_round_trips(&api, 0, reference.band_count, &design_failed);
        printf("round_trip %-16s %10.4f %016llx %016llx%s\n", "reference/96k/16", ms,
               (unsigned long long)bench_words_digest(&api, 0),
               (unsigned long long)bench_curve_digest(&api, 0), design_failed ? " FAILED" : "");
        failed |= design_failed;
        api.destroy(0);
    }
    FreeLibrary(library);
    return failed ? 1 : 0;
}
