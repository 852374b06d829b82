/*
 * The plain model of the library: the straightforward versions of what the
 * library optimises, in namespace peq_ref: the response on the whole grid
 * (its own unit-circle tables, section evaluation, products and peak scan),
 * the band loop, ordering and staging loops that build every product and
 * peak from it, the curve from the whole grid, and slots and work areas of
 * its own. The pure stages in between (band design, pole tests, staging and
 * headroom rules, rounding, word block, level rules, the curve's grid and
 * scaling, the diagnostic files) are the library's own objects, linked in
 * (tests/reference/CMakeLists.txt); the golden fixture checks those. The
 * library's fast engine is checked and benchmarked against this one.
 *
 * The fifteen functions behave exactly as the library's exports of the same
 * name without the ref_ prefix (include/peq_library.h documents them),
 * with slots, work areas and diagnostic files of their own; they write the
 * same file names into the current directory. They are not locked: call
 * them from one thread at a time.
 */
#ifndef PEQ_REF_PEQ_LIBRARY_H
#define PEQ_REF_PEQ_LIBRARY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void ref_setParam(int32_t slot, double sample_rate, int32_t band_count, int32_t rescale_mode,
                  int32_t file_output);
void ref_set_peq_point(int32_t slot, int32_t band, double freq, double gain, double bw);
void ref_set_xpf_point(int32_t slot, int32_t band, double freq, double q, int32_t type);
void ref_calc_z(double sample_rate);
int32_t ref_generate_cofe(int32_t slot);
double ref_get_freq_resp_max(int32_t slot);
int32_t ref_change_rescale_cofe(int32_t slot, double gain_dB);
double ref_get_M_Gain_dB_max(int32_t slot);
double ref_get_Rescaling_dB(int32_t slot);
int32_t ref_get_cofe_count(int32_t slot);
const int16_t* ref_get_cofe_param(int32_t slot);
int32_t ref_generate_freq_resp(int32_t slot);
const double* ref_get_resp_freq(int32_t slot);
const double* ref_get_resp_y(int32_t slot);
void ref_destroy(int32_t slot);

#ifdef __cplusplus
}
#endif

#endif /* PEQ_REF_PEQ_LIBRARY_H */
