// The C boundary: slot table, record creation and band setters, the getters,
// and what every export does with a bad slot, band index or band count.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "interface/library_state.h"
#include "response/cascade_scan.h"
#include "response/unit_circle_tables.h"
#include "peq_library.h"
#include "support/test_support.h"

namespace {

using peq::PeqParam;

using peq_test::bytes_of;
using peq_test::same_bytes;

template <typename T, size_t N>
bool all_zero(const T (&values)[N]) {
    for (const T& v : values) {
        if (v != 0) return false;
    }
    return true;
}

template <typename T>
bool all_zero(const T* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (values[i] != 0) return false;
    }
    return true;
}

bool all_zero(const peq::Biquad (&stages)[peq::kMaxBands]) {
    for (const peq::Biquad& c : stages) {
        if (c.b0 != 0.0 || c.b1 != 0.0 || c.b2 != 0.0 || c.a1 != 0.0 || c.a2 != 0.0) return false;
    }
    return true;
}

// Field by field: every field other than the four settings is zero.
void expect_fresh_record(const PeqParam& r) {
    EXPECT_EQ(r.magnitude_gain, 0.0);
    EXPECT_EQ(r.resp_max, 0.0);
    EXPECT_EQ(r.stage_resp_max, 0.0);
    EXPECT_EQ(r.headroom, 0.0);
    EXPECT_EQ(r.stage_gain_product, 0.0);
    EXPECT_EQ(r.stage_scale, 0.0);
    EXPECT_EQ(r.first_divisor, 0.0);
    EXPECT_EQ(r.inverse_gain, 0.0);
    EXPECT_EQ(r.freq_resp_max, 0.0);
    EXPECT_EQ(r.resp_max_capped, 0.0);
    EXPECT_EQ(r.Rescaling_dB, 0.0);
    EXPECT_EQ(r.M_Gain_dB_max, 0.0);
    EXPECT_TRUE(all_zero(r.band_type));
    EXPECT_TRUE(all_zero(r.peq_freq));
    EXPECT_TRUE(all_zero(r.peq_gain));
    EXPECT_TRUE(all_zero(r.peq_bw));
    EXPECT_TRUE(all_zero(r.xpf_freq));
    EXPECT_TRUE(all_zero(r.xpf_q));
    EXPECT_EQ(r.output_gain, 0.0);
    EXPECT_TRUE(all_zero(r.resp_freq));
    EXPECT_TRUE(all_zero(r.resp_y));
    EXPECT_EQ(r.cofe_count, 0);
    EXPECT_TRUE(all_zero(r.cofe_param));
    EXPECT_TRUE(all_zero(r.stage_coef));
}

// The slot table is process-wide: every test leaves all ten slots empty.
class Interface : public testing::Test {
protected:
    void TearDown() override {
        for (int32_t slot = 0; slot < peq::kSlotCount; ++slot) destroy(slot);
    }

    // Three bands at 48000 Hz that design cleanly: two peaking, one high-pass.
    static void set_three_bands(int32_t slot) {
        setParam(slot, 48000.0, 3, 1, 0);
        set_peq_point(slot, 0, 100.0, 6.0, 50.0);
        set_peq_point(slot, 1, 2500.0, -3.0, 1000.0);
        set_xpf_point(slot, 2, 40.0, 0.707, PEQ_BAND_HIGHPASS);
    }
};

const int32_t kBadSlots[] = {-1, 10, 11, 1000, INT_MIN, INT_MAX};
const int32_t kBadBands[] = {-1, 16, 17, 1000, INT_MIN, INT_MAX};

// ---------------------------------------------------------------------------
// setParam

// The settings are stored as given, whatever they are, and every other field
// is zero, even when the previous record of the slot was full of non-zero
// bytes (the allocator may hand the same memory back).
TEST_F(Interface, SetParamGivesAFreshRecordWithTheFourSettings) {
    struct Settings {
        double rate;
        int32_t band_count;
        int32_t rescale_mode;
        int32_t file_output;
    };
    const Settings cases[] = {
        {48000.0, 3, 1, 0},  {96000.0, 16, 0, 1},     {32000.0, 0, 7, 2},
        {48000.5, 17, -1, 0}, {-44100.0, INT_MIN, 2, -3}, {0.0, -1, INT_MAX, INT_MAX},
    };
    for (const Settings& s : cases) {
        SCOPED_TRACE(testing::Message() << s.rate << " Hz, " << s.band_count << " bands");
        setParam(4, 44100.0, 5, 0, 0);
        PeqParam* old = peq::find_record(4);
        ASSERT_NE(old, nullptr);
        std::memset(static_cast<void*>(old), 0x5A, sizeof *old);

        setParam(4, s.rate, s.band_count, s.rescale_mode, s.file_output);
        const PeqParam* r = peq::find_record(4);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->sample_rate, s.rate);
        EXPECT_EQ(r->band_count, s.band_count);
        EXPECT_EQ(r->rescale_mode, s.rescale_mode);
        EXPECT_EQ(r->file_output, s.file_output);
        expect_fresh_record(*r);
    }
}

// A second setParam discards bands and results set through the exports: a
// band not set again is a peaking band at 0 Hz, 0 dB, 0 Hz bandwidth.
TEST_F(Interface, SecondSetParamDiscardsEveryBand) {
    set_three_bands(2);
    set_xpf_point(2, 9, 1000.0, 2.0, PEQ_BAND_LOWPASS);
    setParam(2, 48000.0, 3, 1, 0);
    const PeqParam* r = peq::find_record(2);
    ASSERT_NE(r, nullptr);
    expect_fresh_record(*r);
    EXPECT_EQ(r->band_type[2], PEQ_BAND_PEAKING);
}

// The calc_z export builds the whole tables of a rate, several rates side by
// side; a second call finds them built (a built block is read-only).
TEST_F(Interface, CalcZBuildsTheWholeRateTables) {
    calc_z(48000.0);
    calc_z(96000.0);
    calc_z(88200.0);
    calc_z(88200.0);
    for (int32_t rate : {48000, 96000, 88200}) {
        const peq::RateTables& t = *peq::rate_tables(rate);
        for (int32_t b = 0; b < t.block_count; ++b) EXPECT_TRUE(t.block_ready[b].load()) << rate;
    }
    // A quarter of each rate: z^-1 = -j (tolerance 4e-15, a few roundings).
    EXPECT_NEAR(peq::rate_tables(48000)->z1_im[12000], -1.0, 4e-15);
    EXPECT_NEAR(peq::rate_tables(96000)->z1_im[24000], -1.0, 4e-15);
    EXPECT_NEAR(peq::rate_tables(88200)->z1_im[22050], -1.0, 4e-15);
}

// An unsupported rate is stored and builds nothing; the design rejects it
// with -1 before it looks at the band count, and the curve stays zero.
TEST_F(Interface, UnsupportedRateIsStoredAndRejectedByTheDesign) {
    for (const double rate : {32000.0, 48000.5, 0.0}) {
        SCOPED_TRACE(rate);
        setParam(6, rate, 1, 1, 0);
        set_peq_point(6, 0, 1000.0, 3.0, 100.0);
        EXPECT_EQ(peq::find_record(6)->sample_rate, rate);
        EXPECT_EQ(generate_cofe(6), -1);
        setParam(6, rate, 0, 1, 0);
        EXPECT_EQ(generate_cofe(6), -1);
        generate_freq_resp(6);
        EXPECT_TRUE(all_zero(get_resp_y(6), PEQ_CURVE_POINTS));
        EXPECT_TRUE(all_zero(get_resp_freq(6), PEQ_CURVE_POINTS));
    }
}

// ---------------------------------------------------------------------------
// Band setters

// set_peq_point writes the three peaking values and type 0; the band's
// low-pass or high-pass settings stay stored. No other band moves.
TEST_F(Interface, SetPeqPointMakesAPeakingBandAndKeepsTheOtherKind) {
    setParam(1, 48000.0, 8, 1, 0);
    set_xpf_point(1, 4, 80.0, 0.707, PEQ_BAND_LOWPASS);
    set_peq_point(1, 4, 1000.0, -3.5, 200.0);
    const PeqParam* r = peq::find_record(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->band_type[4], PEQ_BAND_PEAKING);
    EXPECT_EQ(r->peq_freq[4], 1000.0);
    EXPECT_EQ(r->peq_gain[4], -3.5);
    EXPECT_EQ(r->peq_bw[4], 200.0);
    EXPECT_EQ(r->xpf_freq[4], 80.0);
    EXPECT_EQ(r->xpf_q[4], 0.707);
    for (int32_t k = 0; k < peq::kMaxBands; ++k) {
        if (k == 4) continue;
        EXPECT_EQ(r->band_type[k], 0) << "band " << k;
        EXPECT_EQ(r->peq_freq[k], 0.0) << "band " << k;
        EXPECT_EQ(r->xpf_freq[k], 0.0) << "band " << k;
    }
}

// set_xpf_point stores the type unchanged: 1 and 2 as they are, 0 turns the
// band back into the peaking band stored for it, any other value is stored
// and makes the design fail with -2.
TEST_F(Interface, SetXpfPointStoresTheTypeUnchanged) {
    setParam(1, 48000.0, 1, 1, 0);
    set_peq_point(1, 0, 500.0, 4.0, 100.0);
    for (const int32_t type : {1, 2, 0, 7, -1}) {  // low pass, high pass, peaking, two unknown
        SCOPED_TRACE(type);
        set_xpf_point(1, 0, 120.0 + type, 0.5, type);
        const PeqParam* r = peq::find_record(1);
        EXPECT_EQ(r->band_type[0], type);
        EXPECT_EQ(r->xpf_freq[0], 120.0 + type);
        EXPECT_EQ(r->xpf_q[0], 0.5);
        EXPECT_EQ(r->peq_freq[0], 500.0);
        EXPECT_EQ(r->peq_gain[0], 4.0);
        EXPECT_EQ(r->peq_bw[0], 100.0);
    }
    EXPECT_EQ(generate_cofe(1), -2);  // band 0 holds type -1
    set_xpf_point(1, 0, 120.0, 0.5, 0);
    EXPECT_EQ(generate_cofe(1), 0);  // the peaking band at 500 Hz again
}

// A band at or above band_count is stored like any other; the last call on a
// band decides it.
TEST_F(Interface, BandsBeyondTheBandCountAreStored) {
    setParam(8, 44100.0, 2, 1, 0);
    set_peq_point(8, 15, 9000.0, 1.0, 900.0);
    set_xpf_point(8, 12, 30.0, 0.9, PEQ_BAND_HIGHPASS);
    set_peq_point(8, 12, 300.0, -1.0, 30.0);
    const PeqParam* r = peq::find_record(8);
    EXPECT_EQ(r->peq_freq[15], 9000.0);
    EXPECT_EQ(r->band_type[12], PEQ_BAND_PEAKING);
    EXPECT_EQ(r->peq_freq[12], 300.0);
    EXPECT_EQ(r->xpf_freq[12], 30.0);
}

// A band index outside 0 .. 15 changes nothing in the record (no write past
// the band arrays into neighbouring fields).
TEST_F(Interface, BadBandIndexIsIgnored) {
    setParam(0, 48000.0, 16, 1, 0);
    const PeqParam* r = peq::find_record(0);
    const std::vector<unsigned char> before = bytes_of(*r);
    for (const int32_t band : kBadBands) {
        SCOPED_TRACE(band);
        set_peq_point(0, band, 1000.0, 3.0, 100.0);
        set_xpf_point(0, band, 1000.0, 0.7, PEQ_BAND_LOWPASS);
        EXPECT_TRUE(same_bytes(*r, before));
    }
}

// ---------------------------------------------------------------------------
// Bad and empty slots

// Every per-slot export on a slot outside 0 .. 9 or without a record: the
// documented fixed result, no change to any slot, and full-size blocks of
// zeros, never a null address.
TEST_F(Interface, BadOrEmptySlotChangesNothingAndGetsZeros) {
    set_three_bands(0);
    ASSERT_EQ(generate_cofe(0), 0);
    change_rescale_cofe(0, 0.0);
    get_cofe_count(0);
    const PeqParam* record0 = peq::find_record(0);
    const std::vector<unsigned char> before = bytes_of(*record0);

    std::vector<int32_t> slots(std::begin(kBadSlots), std::end(kBadSlots));
    slots.push_back(7);  // in range, never set
    for (const int32_t slot : slots) {
        SCOPED_TRACE(slot);
        set_peq_point(slot, 0, 1000.0, 3.0, 100.0);
        set_xpf_point(slot, 0, 1000.0, 0.7, PEQ_BAND_LOWPASS);
        EXPECT_EQ(generate_cofe(slot), -3);
        EXPECT_EQ(change_rescale_cofe(slot, 6.0), 0);
        EXPECT_EQ(get_cofe_count(slot), 0);
        EXPECT_EQ(generate_freq_resp(slot), 0);
        EXPECT_EQ(get_freq_resp_max(slot), 0.0);
        EXPECT_EQ(get_M_Gain_dB_max(slot), 0.0);
        EXPECT_EQ(get_Rescaling_dB(slot), 0.0);
        destroy(slot);

        const int16_t* words = get_cofe_param(slot);
        const double* freq = get_resp_freq(slot);
        const double* level = get_resp_y(slot);
        ASSERT_NE(words, nullptr);
        ASSERT_NE(freq, nullptr);
        ASSERT_NE(level, nullptr);
        EXPECT_TRUE(all_zero(words, PEQ_MAX_WORDS));
        EXPECT_TRUE(all_zero(freq, PEQ_CURVE_POINTS));
        EXPECT_TRUE(all_zero(level, PEQ_CURVE_POINTS));

        EXPECT_EQ(peq::find_record(0), record0);
        EXPECT_TRUE(same_bytes(*record0, before));
        for (int32_t other = 1; other < peq::kSlotCount; ++other) {
            EXPECT_EQ(peq::find_record(other), nullptr) << "slot " << other;
        }
    }
}

// The zero blocks stay zero even for a host that wrote into one it got
// earlier (they are the library's storage, and the next caller relies on it).
TEST_F(Interface, ZeroBlocksAreZeroAgainOnTheNextCall) {
    int16_t* words = const_cast<int16_t*>(get_cofe_param(-1));
    double* level = const_cast<double*>(get_resp_y(10));
    words[0] = 5;
    words[PEQ_MAX_WORDS - 1] = -1;
    level[PEQ_CURVE_POINTS - 1] = 3.0;
    EXPECT_TRUE(all_zero(get_cofe_param(-1), PEQ_MAX_WORDS));
    EXPECT_TRUE(all_zero(get_resp_y(10), PEQ_CURVE_POINTS));
    EXPECT_TRUE(all_zero(get_resp_freq(INT_MAX), PEQ_CURVE_POINTS));
}

// setParam on a slot outside 0 .. 9 gives no slot a record.
TEST_F(Interface, SetParamOnBadSlotIsIgnored) {
    for (const int32_t slot : kBadSlots) {
        SCOPED_TRACE(slot);
        setParam(slot, 48000.0, 3, 1, 0);
        for (int32_t s = 0; s < peq::kSlotCount; ++s) EXPECT_EQ(peq::find_record(s), nullptr);
        EXPECT_EQ(peq::slot_entry(slot), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Band count outside 1 .. 16

// Stored by setParam; the design returns -4, the block and the curve return
// 0, and none of them writes anything into the record.
TEST_F(Interface, BadBandCountIsStoredAndNothingIsComputed) {
    for (const int32_t band_count : {0, 17, -1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(band_count);
        setParam(5, 48000.0, band_count, 1, 0);
        for (int32_t k = 0; k < peq::kMaxBands; ++k) {
            set_peq_point(5, k, 500.0 * (k + 1), 2.0, 200.0);
        }
        const PeqParam* r = peq::find_record(5);
        EXPECT_EQ(r->band_count, band_count);
        const std::vector<unsigned char> before = bytes_of(*r);
        EXPECT_EQ(generate_cofe(5), -4);
        EXPECT_EQ(get_cofe_count(5), 0);
        EXPECT_EQ(generate_freq_resp(5), 0);
        EXPECT_TRUE(same_bytes(*r, before));
    }
}

// ---------------------------------------------------------------------------
// destroy

TEST_F(Interface, DestroyEmptiesTheSlotAndIsHarmlessWhenRepeated) {
    destroy(9);  // never set
    EXPECT_EQ(peq::find_record(9), nullptr);
    set_three_bands(9);
    setParam(3, 48000.0, 1, 1, 0);
    const PeqParam* other = peq::find_record(3);
    destroy(9);
    EXPECT_EQ(peq::find_record(9), nullptr);
    destroy(9);
    EXPECT_EQ(peq::find_record(9), nullptr);
    EXPECT_EQ(peq::find_record(3), other);  // only the named slot is released
    EXPECT_EQ(generate_cofe(9), -3);

    // After destroy the slot behaves as one never used.
    setParam(9, 96000.0, 2, 0, 0);
    const PeqParam* r = peq::find_record(9);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sample_rate, 96000.0);
    EXPECT_EQ(r->band_count, 2);
    expect_fresh_record(*r);
}

// ---------------------------------------------------------------------------
// Getters

// Right after setParam the figures are 0.0 and the arrays are zeros; the
// addresses point into the slot's own record.
TEST_F(Interface, GettersOnAFreshRecord) {
    setParam(2, 48000.0, 3, 1, 0);
    const PeqParam* r = peq::find_record(2);
    EXPECT_EQ(get_freq_resp_max(2), 0.0);
    EXPECT_EQ(get_M_Gain_dB_max(2), 0.0);
    EXPECT_EQ(get_Rescaling_dB(2), 0.0);
    EXPECT_EQ(get_cofe_param(2), r->cofe_param);
    EXPECT_EQ(get_resp_freq(2), r->resp_freq);
    EXPECT_EQ(get_resp_y(2), r->resp_y);
    EXPECT_TRUE(all_zero(get_cofe_param(2), PEQ_MAX_WORDS));
    EXPECT_TRUE(all_zero(get_resp_freq(2), PEQ_CURVE_POINTS));
    EXPECT_TRUE(all_zero(get_resp_y(2), PEQ_CURVE_POINTS));
}

// Each getter hands out its own field, and reading changes nothing. Distinct
// values per field show a getter that reads its neighbour.
TEST_F(Interface, EachGetterReadsItsOwnField) {
    setParam(2, 48000.0, 3, 1, 0);
    setParam(3, 48000.0, 3, 1, 0);
    PeqParam* r = peq::find_record(2);
    r->freq_resp_max = 3.25;
    r->M_Gain_dB_max = -1.5;
    r->Rescaling_dB = 7.75;
    r->resp_max = 11.0;
    r->magnitude_gain = 13.0;
    const std::vector<unsigned char> before = bytes_of(*r);
    EXPECT_EQ(get_freq_resp_max(2), 3.25);
    EXPECT_EQ(get_M_Gain_dB_max(2), -1.5);
    EXPECT_EQ(get_Rescaling_dB(2), 7.75);
    EXPECT_EQ(get_cofe_param(2), r->cofe_param);
    EXPECT_EQ(get_resp_freq(2), r->resp_freq);
    EXPECT_EQ(get_resp_y(2), r->resp_y);
    EXPECT_TRUE(same_bytes(*r, before));
    // Slot 3 is a record of its own.
    EXPECT_EQ(get_freq_resp_max(3), 0.0);
    EXPECT_NE(get_cofe_param(3), get_cofe_param(2));
}

// ---------------------------------------------------------------------------
// The design as the record sees it

// stage_coef holds the slot's final quantised stages: the same values the
// design left in the work area, on the 24-bit grids (2^-23 for b0, b2, a2;
// 2^-22 for b1, a1; checked exactly), zero beyond the band count.
TEST_F(Interface, StageCoefHoldsTheSlotsQuantisedStages) {
    set_three_bands(0);
    ASSERT_EQ(generate_cofe(0), 0);
    const PeqParam* r = peq::find_record(0);
    const peq::Workspace& ws = peq::library_workspace();
    auto on_grid = [](double value, double steps) {
        const double count = value * steps;
        return std::floor(count) == count;
    };
    for (int32_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const peq::Biquad& c = r->stage_coef[s];
        EXPECT_EQ(c.b0, ws.band_coef[s].b0);
        EXPECT_EQ(c.b1, ws.band_coef[s].b1);
        EXPECT_EQ(c.b2, ws.band_coef[s].b2);
        EXPECT_EQ(c.a1, ws.band_coef[s].a1);
        EXPECT_EQ(c.a2, ws.band_coef[s].a2);
        EXPECT_NE(c.b0, 0.0);
        EXPECT_TRUE(on_grid(c.b0, 8388608.0));
        EXPECT_TRUE(on_grid(c.b1, 4194304.0));
        EXPECT_TRUE(on_grid(c.b2, 8388608.0));
        EXPECT_TRUE(on_grid(c.a1, 4194304.0));
        EXPECT_TRUE(on_grid(c.a2, 8388608.0));
    }
    for (int32_t s = 3; s < peq::kMaxBands; ++s) {
        const peq::Biquad& c = r->stage_coef[s];
        EXPECT_TRUE(c.b0 == 0.0 && c.b1 == 0.0 && c.b2 == 0.0 && c.a1 == 0.0 && c.a2 == 0.0)
            << "stage " << s;
    }
}

// The record is the slot's alone: a design of another slot, and a failing
// design of the same slot, leave it byte for byte as it was.
TEST_F(Interface, OtherDesignsAndFailuresLeaveTheRecord) {
    set_three_bands(0);
    ASSERT_EQ(generate_cofe(0), 0);
    change_rescale_cofe(0, 0.0);
    get_cofe_count(0);
    PeqParam* r = peq::find_record(0);
    const std::vector<unsigned char> designed = bytes_of(*r);

    setParam(1, 96000.0, 2, 0, 0);
    set_peq_point(1, 0, 8000.0, 9.0, 800.0);
    set_xpf_point(1, 1, 15000.0, 0.6, PEQ_BAND_LOWPASS);
    ASSERT_EQ(generate_cofe(1), 0);
    EXPECT_TRUE(same_bytes(*r, designed));

    // Band 1 of an unknown type: -2, and slot 0 exactly as before.
    set_xpf_point(0, 1, 100.0, 0.7, 9);
    const std::vector<unsigned char> changed = bytes_of(*r);
    EXPECT_EQ(generate_cofe(0), -2);
    EXPECT_TRUE(same_bytes(*r, changed));
}

// Work areas written by a design of slot 0 are still there, unchanged, after
// setParam and destroy of slot 1 (same rate, so no table is built either).
TEST_F(Interface, SetParamAndDestroyLeaveTheWorkAreas) {
    set_three_bands(0);
    ASSERT_EQ(generate_cofe(0), 0);
    const peq::Workspace& ws = peq::library_workspace();
    const std::vector<unsigned char> before = bytes_of(ws);
    setParam(1, 48000.0, 4, 0, 1);
    set_peq_point(1, 0, 1000.0, 2.0, 100.0);
    destroy(1);
    EXPECT_TRUE(same_bytes(ws, before));
}

// Sixteen bands fill the word block exactly: 16 x 10 + 3 = 163 words.
TEST_F(Interface, SixteenBandsFillTheWholeBlock) {
    setParam(6, 48000.0, 16, 1, 0);
    for (int32_t k = 0; k < 16; ++k) {
        set_peq_point(6, k, 100.0 + 1000.0 * k, (k % 2 == 0) ? 2.0 : -2.0, 100.0 + 50.0 * k);
    }
    ASSERT_EQ(generate_cofe(6), 0);
    change_rescale_cofe(6, 0.0);
    EXPECT_EQ(get_cofe_count(6), PEQ_MAX_WORDS);
    const PeqParam* r = peq::find_record(6);
    EXPECT_EQ(r->cofe_count, PEQ_MAX_WORDS);
    EXPECT_EQ(get_cofe_param(6)[0], 16);
}

}  // namespace
