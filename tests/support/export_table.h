/* The fifteen host exports as one struct of function pointers, for C and C++
 * alike: the tests, the benchmarks and the Windows programs drive the
 * library, the plain model or a DLL loaded at run time through the same
 * table.
 *
 * A table is filled either at compile time from functions that are linked
 * in (PEQ_EXPORT_TABLE_OF) or at run time by name (peq_resolve_exports, with
 * dlsym, GetProcAddress or any other lookup). */
#ifndef PEQ_EXPORT_TABLE_H
#define PEQ_EXPORT_TABLE_H

#include <stdint.h>

#include "peq_library.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PeqExportTable {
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
} PeqExportTable;

/* X(name) for every export, in the member order of PeqExportTable. */
#define PEQ_FOR_EACH_EXPORT(X)                                                    \
    X(setParam) X(set_peq_point) X(set_xpf_point) X(calc_z) X(generate_cofe)      \
    X(get_freq_resp_max) X(change_rescale_cofe) X(get_M_Gain_dB_max)              \
    X(get_Rescaling_dB) X(get_cofe_count) X(get_cofe_param) X(generate_freq_resp) \
    X(get_resp_freq) X(get_resp_y) X(destroy)

/* The initialiser of a table whose functions are the exports' names with
 * `prefix` in front: PEQ_EXPORT_TABLE_OF() for the library linked in,
 * PEQ_EXPORT_TABLE_OF(ref_) for the plain model. */
#define PEQ_EXPORT_TABLE_OF(prefix)                                                       \
    {                                                                                    \
        prefix##setParam, prefix##set_peq_point, prefix##set_xpf_point, prefix##calc_z,  \
        prefix##generate_cofe, prefix##get_freq_resp_max, prefix##change_rescale_cofe,   \
        prefix##get_M_Gain_dB_max, prefix##get_Rescaling_dB, prefix##get_cofe_count,     \
        prefix##get_cofe_param, prefix##generate_freq_resp, prefix##get_resp_freq,       \
        prefix##get_resp_y, prefix##destroy                                              \
    }

/* A function pointer of no particular type: what a name lookup yields before
 * it is stored into its member of PeqExportTable. */
typedef void (*PeqAnyFn)(void);

/* Looks up one export by name; returns NULL when the library lacks it. */
typedef PeqAnyFn (*PeqLookup)(void* library, const char* name);

/* Fills every member of `table` through `lookup` (a member whose name is
 * missing is left NULL). Each missing name is reported on stderr after
 * `program` and a colon; returns the number of names that were missing
 * (0: complete). */
int peq_resolve_exports(PeqExportTable* table, PeqLookup lookup, void* library,
                        const char* program);

#ifdef __cplusplus
}
#endif

#endif /* PEQ_EXPORT_TABLE_H */
