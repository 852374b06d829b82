/* The host's view of the library: the fifteen exports as function pointers,
 * resolved by name at run time (LoadLibrary/GetProcAddress on Windows,
 * dlopen/dlsym on Linux), and the scenario run that writes the canonical dump
 * of every result. Both platforms run the same scenarios through this code so
 * that their dumps can be compared line by line. */
#ifndef PEQ_DUMP_H
#define PEQ_DUMP_H

#include <stdint.h>
#include <stdio.h>

#include "peq_library.h"

typedef struct PeqApi {
    void(PEQ_CALL* setParam)(int32_t, double, int32_t, int32_t, int32_t);
    void(PEQ_CALL* set_peq_point)(int32_t, int32_t, double, double, double);
    void(PEQ_CALL* set_xpf_point)(int32_t, int32_t, double, double, int32_t);
    void(PEQ_CALL* calc_z)(double);
    int32_t(PEQ_CALL* generate_cofe)(int32_t);
    double(PEQ_CALL* get_freq_resp_max)(int32_t);
    int32_t(PEQ_CALL* change_rescale_cofe)(int32_t, double);
    double(PEQ_CALL* get_M_Gain_dB_max)(int32_t);
    double(PEQ_CALL* get_Rescaling_dB)(int32_t);
    int32_t(PEQ_CALL* get_cofe_count)(int32_t);
    const int16_t*(PEQ_CALL* get_cofe_param)(int32_t);
    int32_t(PEQ_CALL* generate_freq_resp)(int32_t);
    const double*(PEQ_CALL* get_resp_freq)(int32_t);
    const double*(PEQ_CALL* get_resp_y)(int32_t);
    void(PEQ_CALL* destroy)(int32_t);
} PeqApi;

/* A function pointer of no particular type: what a name lookup yields before
 * it is stored into its member of PeqApi. */
typedef void (*PeqAnyFn)(void);

/* Looks up one export by name; returns NULL when the library lacks it. */
typedef PeqAnyFn (*PeqLookup)(void* library, const char* name);

/* Fills every member of `api` through `lookup`. Each missing name is reported
 * on stderr; returns the number of names that were missing (0: complete). */
int peq_resolve_api(PeqApi* api, PeqLookup lookup, void* library);

/* Where the gains that sit exactly on a rescale_mode 1 ceiling come from.
 * The ceiling is a result of the library (18.0618 dB minus the designed peak),
 * so one side measures it and the other side reads the same bits, which keeps
 * the inputs of both runs identical. */
typedef enum { PEQ_CEILINGS_MEASURE, PEQ_CEILINGS_READ } PeqCeilingSource;

/* Runs every scenario in the current directory (which must be empty: the
 * diagnostic files are written there) and writes the dump to `dump`.
 * `ceilings` is written (MEASURE) or read (READ). Returns 0 when the run
 * completed, non-zero after reporting a problem on stderr. */
int peq_dump_run(const PeqApi* api, FILE* dump, FILE* ceilings, PeqCeilingSource source);

#endif /* PEQ_DUMP_H */
