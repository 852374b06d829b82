/*
 * peq_library: coefficient design for a parametric equaliser on a
 * fixed-point audio DSP.
 *
 * A design lives in one of ten slots (0 .. 9). Calling order for one design:
 *
 *   setParam(slot, 48000.0, band_count, rescale_mode, file_output);
 *   set_peq_point(...) / set_xpf_point(...)   for bands 0 .. band_count - 1
 *   generate_cofe(slot)                       0 on success
 *   change_rescale_cofe(slot, gain_dB)        after every successful design
 *   get_cofe_count(slot), get_cofe_param(slot)   the DSP word block
 *   generate_freq_resp(slot), get_resp_freq(slot), get_resp_y(slot)
 *   destroy(slot)
 *
 * Calls must not overlap: the library is used from one thread at a time.
 * Nothing is validated by the host's side of the contract; the library itself
 * rejects bad input as described per function (see also the README's
 * bad-input table). No function ever crashes on a bad slot or band index, and
 * every returned address is readable for its full size.
 *
 * All functions have C linkage, unadorned names and the platform's C calling
 * convention; doubles are passed and returned by value.
 */
#ifndef PEQ_LIBRARY_H
#define PEQ_LIBRARY_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(PEQ_LIBRARY_BUILD)
#    define PEQ_API __declspec(dllexport)
#  elif defined(PEQ_LIBRARY_STATIC)
#    define PEQ_API
#  else
#    define PEQ_API __declspec(dllimport)
#  endif
#  define PEQ_CALL __cdecl
#else
#  define PEQ_API __attribute__((visibility("default")))
#  define PEQ_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Band kinds, as stored by set_peq_point (0) and set_xpf_point (type). */
enum {
    PEQ_BAND_PEAKING = 0,
    PEQ_BAND_LOWPASS = 1,
    PEQ_BAND_HIGHPASS = 2
};

/* Number of 16-bit words of the largest block (16 stages) and of curve points. */
enum { PEQ_MAX_WORDS = 163, PEQ_CURVE_POINTS = 4096 };

/*
 * Gives `slot` (0 .. 9) a fresh record: every band a peaking band at 0 Hz,
 * 0 dB, 0 Hz bandwidth; every figure, the word block and the curve zero.
 * sample_rate: 44100, 48000, 88200 or 96000 Hz for a design (any other value
 *   is stored and later rejected by generate_cofe with -1).
 * band_count: 1 .. 16 bands are designed (other values are stored;
 *   generate_cofe then returns -4).
 * rescale_mode: 0 normalises the peak to 0 dB; any other value keeps the
 *   designed peak, capped at 8 (18.06 dB).
 * file_output: 1 writes the diagnostic text files into the current directory.
 * The rate's unit-circle tables are shared by the whole process and built
 * as the designs need them (see calc_z).
 * A slot outside 0 .. 9 is ignored; if the record cannot be allocated the
 * slot is left empty.
 */
PEQ_API void PEQ_CALL setParam(int32_t slot, double sample_rate, int32_t band_count,
                               int32_t rescale_mode, int32_t file_output);

/* Makes `band` (0 .. 15) a peaking band: centre frequency freq (Hz), gain
 * (dB) and an absolute bandwidth bw (Hz; Q = freq / bw). The band's low-pass
 * or high-pass settings stay stored. Bad slot or band: ignored. */
PEQ_API void PEQ_CALL set_peq_point(int32_t slot, int32_t band, double freq, double gain,
                                    double bw);

/* Makes `band` (0 .. 15) a low-pass (type 1) or high-pass (type 2) band with
 * corner frequency freq (Hz) and quality factor q. Type 0 turns the band back
 * into the peaking band stored for it; any other type is stored and makes
 * generate_cofe return -2. Bad slot or band: ignored. */
PEQ_API void PEQ_CALL set_xpf_point(int32_t slot, int32_t band, double freq, double q,
                                    int32_t type);

/* Builds the whole unit-circle tables of one rate (44100, 48000, 88200 or
 * 96000, matched exactly) now, unless they exist; designs otherwise build the
 * parts they need on first use. Any other rate is ignored. Results never
 * depend on whether it was called. */
PEQ_API void PEQ_CALL calc_z(double sample_rate);

/*
 * Designs the slot's bands into a quantised, ordered and scaled cascade and
 * writes stage count and stage words of the block (and "coef.txt" when
 * file_output is 1). Results:
 *    0        done
 *   -1        sample rate not exactly 44100, 48000, 88200 or 96000
 *   -2        a band has a type other than 0, 1 or 2
 *   -3        slot outside 0 .. 9 or without a record
 *   -4        band_count outside 1 .. 16
 *   -10 - k   band k is unusable: a pole outside the unit circle, a
 *             coefficient that is not a finite number, or a numerator that is
 *             zero (it would silence the chain); or band k's stage cannot run
 *             once rounded to the DSP's steps: a pole on or outside the unit
 *             circle (|a2| < 1 and |a1| < 1 + a2 fail), or b0, b1 and b2 all
 *             rounded to zero. This happens to low-pass and high-pass corners
 *             of a few hertz (below about 3.7 Hz at 44.1 kHz, 4.1 Hz at 48 kHz,
 *             7.5 Hz at 88.2 kHz, 8.1 Hz at 96 kHz) and to narrow peaking
 *             bands of a few hertz.
 * Bands are taken in index order; the lowest failing band decides. A failing
 * call leaves the record exactly as it was.
 */
PEQ_API int32_t PEQ_CALL generate_cofe(int32_t slot);

/* Peak of the designed (unquantised) cascade in dB; 0.0 before the first
 * successful generate_cofe, for a bad slot, or an empty one. */
PEQ_API double PEQ_CALL get_freq_resp_max(int32_t slot);

/*
 * Turns the requested overall gain (dB) into the output gain (a multiple of
 * 2^-18 in -32 .. 32 - 2^-18) and the dB figures, under the slot's level
 * rule; writes "setting.txt" when file_output is 1. Always returns 0.
 * Before the slot's first successful design the five figures become 0.0 and
 * no file is written. A gain that is not a finite number changes nothing.
 */
PEQ_API int32_t PEQ_CALL change_rescale_cofe(int32_t slot, double gain_dB);

/* Ceiling of the requested gain in dB, as left by change_rescale_cofe. */
PEQ_API double PEQ_CALL get_M_Gain_dB_max(int32_t slot);

/* Level change of the DSP chain against the designed response, in dB. */
PEQ_API double PEQ_CALL get_Rescaling_dB(int32_t slot);

/*
 * Completes the word block with the output gain and returns its number of
 * words, 10 x band_count + 3 (writes "coef_for_DSP_<slot>.txt" when
 * file_output is 1). Returns 0 and writes nothing for a bad slot, an empty
 * one, or a band_count outside 1 .. 16.
 *
 * Block layout (16-bit words, each 32-bit value high half first):
 *   word 0                 stage count N
 *   words 10s+1 .. 10s+10  stage s in cascade order: b0, b1, b2, a1, a2
 *                          b0, b2, a2 in Q31; b1, a1 in Q30; the low 8 bits
 *                          of each 32-bit value are 0. a1 and a2 carry their
 *                          sign in the denominator 1 + a1 z^-1 + a2 z^-2
 *                          (not negated).
 *   words 10N+1, 10N+2     output gain in Q26
 */
PEQ_API int32_t PEQ_CALL get_cofe_count(int32_t slot);

/* Address of word 0 of the slot's block (163 words). Valid until the slot's
 * next setParam or destroy. A bad or empty slot gets a block of 163 zeros. */
PEQ_API const int16_t* PEQ_CALL get_cofe_param(int32_t slot);

/*
 * Computes the 4096-point magnitude curve of the quantised chain times the
 * output gain; writes "resp.txt" when file_output is 1. Returns 4096, or 0
 * (nothing computed) for a bad slot, an empty one, or a band_count outside
 * 1 .. 16. Before the slot's first successful design the curve stays zero.
 */
PEQ_API int32_t PEQ_CALL generate_freq_resp(int32_t slot);

/* Frequencies (Hz, whole numbers, ascending, below fs/2) of the 4096 curve
 * points. Valid until the slot's next setParam or destroy; a bad or empty
 * slot gets 4096 zeros. */
PEQ_API const double* PEQ_CALL get_resp_freq(int32_t slot);

/* Levels in dB of the 4096 curve points; as get_resp_freq. */
PEQ_API const double* PEQ_CALL get_resp_y(int32_t slot);

/* Releases the slot's record; an empty or bad slot is left as it is. */
PEQ_API void PEQ_CALL destroy(int32_t slot);

#ifdef __cplusplus
}
#endif

#endif /* PEQ_LIBRARY_H */
