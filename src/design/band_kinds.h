// Which band kinds a design accepts, and what the settings of the kinds
// above 2 must be before they are designed.
#pragma once

#include <cstdint>

#include "record/peq_param.h"

namespace peq {

// The host's exports design kinds 0 .. 2 only (any other is -2, as always);
// the peq_ interface designs every kind of BandType.
enum class KindSet { kHost, kAll };

// True when `type` is designed under `kinds`.
bool is_designed_kind(int32_t type, KindSet kinds);

// True for the kinds whose fields include a Q (shelves, notch, band-pass,
// all-pass, and today's low-pass and high-pass) and a gain in dB (peaking
// and every shelf).
bool kind_has_q(int32_t type);
bool kind_has_gain(int32_t type);

// The fields of peq_band a kind reads, as bits (the numbers of PEQ_FIELD_*):
// every kind its frequency; peaking its bandwidth in Hz, the kinds of
// kind_has_q their Q, those of kind_has_gain their gain. 0 for a kind
// outside 0 .. 11.
enum KindField : uint32_t { kFieldFreq = 1, kFieldGain = 2, kFieldBw = 4, kFieldQ = 8 };
uint32_t kind_fields(int32_t type);

// The share of its gain in dB that a band of `type` has at its own
// frequency: 1 for peaking, 0.5 for the shelves, 0 for the others.
double kind_gain_share(int32_t type);

// Band k's settings, for a kind above 2: a frequency and (where the kind has
// one) a Q that are finite and above 0, and a finite shelf gain
// (band_field_rule). Always true for kinds 0 .. 2, whose settings fail only
// as unusable bands, as they always have.
bool band_settings_are_valid(const PeqParam& record, int32_t k);

}  // namespace peq
