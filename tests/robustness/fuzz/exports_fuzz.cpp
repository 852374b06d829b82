// libFuzzer target over the fifteen exports.
//
// Each input decodes into a sequence of export calls with arbitrary slots,
// bands, counts, rates, modes, doubles and file flags. After every call the
// target checks what the bad-input rules promise:
//   - returned addresses are readable for their full size, and a bad or
//     empty slot gets zeros;
//   - a call that names one slot leaves every other slot's record (its bytes
//     and its address) as it was, and a rejected call leaves its own slot as
//     it was;
//   - the result codes of bad slots, bad band counts and non-finite gains;
//   - a successful design is built from finite values only: finite
//     unquantised sections, divisors and figures, stage words that are the
//     packing of the stages the record keeps, a finite output scale.
// At the end of each input, every slot's own calls are replayed alone on an
// empty slot table: results and record bytes must match the interleaved run.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "design/generate_cofe.h"
#include "design/word_block.h"
#include "gain/output_scale.h"
#include "interface/library_state.h"
#include "peq_library.h"

namespace {

constexpr int32_t kSlots = peq::kSlotCount;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A design costs milliseconds at the higher rates; a bound per input keeps
// the run at many short sequences rather than a few long ones.
constexpr int kMaxDesignsPerInput = 12;

[[noreturn]] void fail(const char* what, int32_t slot) {
    std::fprintf(stderr, "invariant broken: %s (slot %d)\n", what, static_cast<int>(slot));
    std::abort();
}

void require(bool ok, const char* what, int32_t slot) {
    if (!ok) fail(what, slot);
}

enum Op : int {
    kSetParam,
    kSetPeqPoint,
    kSetXpfPoint,
    kCalcZ,
    kGenerateCofe,
    kGetFreqRespMax,
    kChangeRescale,
    kGetMGainDbMax,
    kGetRescalingDb,
    kGetCofeCount,
    kGetCofeParam,
    kGenerateFreqResp,
    kGetRespFreq,
    kGetRespY,
    kDestroy,
    kExportCount,  // the ops below are the target's own, not exports
    kSwitchDirectory = kExportCount,
    kFillBands,
    kDesignChain,
    kOpCount
};

struct Call {
    int op;
    int32_t slot;
    int32_t i1, i2, i3;  // band / band_count, mode, file flag or type
    double d1, d2, d3;   // rate / frequency, gain / Q, bandwidth
};

struct Logged {
    Call call;
    uint64_t result;  // the bits of the result, or a hash of a returned block
};

// What the target knows of each slot besides the record itself.
struct Shadow {
    bool present;
    const peq::PeqParam* address;
    bool designed;  // a generate_cofe of this record returned 0
    peq::PeqParam copy;
    std::vector<Logged> log;
};

Shadow g_shadow[kSlots];
peq::PeqParam g_before;  // the named slot's record before the call
std::string g_writable_dir;
std::string g_blocked_dir;

uint64_t bits_of(double v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

uint64_t hash_bytes(const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

bool is_valid_slot(int32_t slot) { return slot >= 0 && slot < kSlots; }

// ---- decoding ----

int32_t pick_slot(FuzzedDataProvider& in) {
    static const int32_t kBad[] = {-1, 10, 11, -2147483647 - 1, 2147483647, 1000};
    const int k = in.ConsumeIntegralInRange<int>(0, 15);
    if (k < 10) return k % 3;  // a few slots, so that calls interleave
    if (k < 14) return in.ConsumeIntegralInRange<int32_t>(0, 9);
    return kBad[in.ConsumeIntegralInRange<size_t>(0, std::size(kBad) - 1)];
}

double pick_special(FuzzedDataProvider& in) {
    static const double kSpecial[] = {
        kNaN, kInf, -kInf, 0.0, -0.0, std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(), 1e300, -1e300, 1e-300, 1e15, -1e15,
        4294967296.0, -2147483649.0, 1.0, -1.0, 0.5, 8.0, 24000.0, 48000.0,
        // Gains in dB whose linear factors overflow once a few bands multiply.
        1500.0, 3000.0, 6000.0, -3000.0, -6500.0};
    return kSpecial[in.ConsumeIntegralInRange<size_t>(0, std::size(kSpecial) - 1)];
}

// Mostly a plausible value in lo .. hi, so that designs get deep; otherwise
// a special value, an integer or any bit pattern.
double pick_double(FuzzedDataProvider& in, double lo, double hi) {
    const int k = in.ConsumeIntegralInRange<int>(0, 15);
    if (k < 10) return in.ConsumeFloatingPointInRange<double>(lo, hi);
    if (k < 12) return pick_special(in);
    if (k < 14) return static_cast<double>(in.ConsumeIntegralInRange<int32_t>(-200000, 200000));
    double v = 0.0;
    const uint64_t b = in.ConsumeIntegral<uint64_t>();
    std::memcpy(&v, &b, sizeof v);
    return v;
}

double pick_rate(FuzzedDataProvider& in) {
    static const double kRates[] = {44100.0, 48000.0, 48000.0, 44100.0, 88200.0, 96000.0};
    static const double kOther[] = {0.0, -48000.0, 32000.0, 48000.5, 192000.0, 1e300, -1e300,
                                    kNaN, kInf, -kInf, 4294967296.0, 2147483648.0,
                                    std::numeric_limits<double>::denorm_min(), 96000.0001};
    const int k = in.ConsumeIntegralInRange<int>(0, 15);
    if (k < 14) return kRates[in.ConsumeIntegralInRange<size_t>(0, std::size(kRates) - 1)];
    if (k < 15) return kOther[in.ConsumeIntegralInRange<size_t>(0, std::size(kOther) - 1)];
    return pick_double(in, -1e6, 1e6);
}

int32_t pick_band(FuzzedDataProvider& in) {
    const int k = in.ConsumeIntegralInRange<int>(0, 15);
    if (k < 14) return in.ConsumeIntegralInRange<int32_t>(0, 15);
    static const int32_t kBad[] = {-1, 16, 17, -2147483647 - 1, 2147483647};
    return kBad[in.ConsumeIntegralInRange<size_t>(0, std::size(kBad) - 1)];
}

int32_t pick_band_count(FuzzedDataProvider& in) {
    const int k = in.ConsumeIntegralInRange<int>(0, 15);
    if (k < 9) return in.ConsumeIntegralInRange<int32_t>(1, 4);
    if (k < 14) return in.ConsumeIntegralInRange<int32_t>(1, 16);
    static const int32_t kBad[] = {0, -1, 17, 100, -2147483647 - 1, 2147483647};
    return kBad[in.ConsumeIntegralInRange<size_t>(0, std::size(kBad) - 1)];
}

int32_t pick_small_int(FuzzedDataProvider& in, int32_t usual_hi) {
    const int k = in.ConsumeIntegralInRange<int>(0, 15);
    if (k < 14) return in.ConsumeIntegralInRange<int32_t>(0, usual_hi);
    return in.ConsumeIntegral<int32_t>();
}

// The band settings of a call, plausible for the slot's rate when it has one.
double nyquist_of(int32_t slot) {
    const peq::PeqParam* r = peq::find_record(slot);
    return (r != nullptr && peq::is_supported_rate(r->sample_rate)) ? r->sample_rate * 0.5
                                                                     : 24000.0;
}

Call decode_band_call(FuzzedDataProvider& in, int op, int32_t slot, int32_t band) {
    const double top = nyquist_of(slot);
    Call c{op, slot, band, 0, 0, 0.0, 0.0, 0.0};
    c.d1 = pick_double(in, 10.0, top * 0.98);
    if (op == kSetPeqPoint) {
        c.d2 = pick_double(in, -30.0, 30.0);
        c.d3 = pick_double(in, 1.0, top * 0.5);
    } else {
        c.d2 = pick_double(in, 0.2, 20.0);
        const int k = in.ConsumeIntegralInRange<int>(0, 15);
        c.i2 = (k < 14) ? 1 + k % 2 : ((k == 14) ? 0 : in.ConsumeIntegral<int32_t>());
    }
    return c;
}

// ---- calls ----

uint64_t run_export(const Call& c) {
    switch (c.op) {
        case kSetParam: setParam(c.slot, c.d1, c.i1, c.i2, c.i3); return 0;
        case kSetPeqPoint: set_peq_point(c.slot, c.i1, c.d1, c.d2, c.d3); return 0;
        case kSetXpfPoint: set_xpf_point(c.slot, c.i1, c.d1, c.d2, c.i2); return 0;
        case kCalcZ: calc_z(c.d1); return 0;
        case kGenerateCofe: return static_cast<uint32_t>(generate_cofe(c.slot));
        case kGetFreqRespMax: return bits_of(get_freq_resp_max(c.slot));
        case kChangeRescale: return static_cast<uint32_t>(change_rescale_cofe(c.slot, c.d1));
        case kGetMGainDbMax: return bits_of(get_M_Gain_dB_max(c.slot));
        case kGetRescalingDb: return bits_of(get_Rescaling_dB(c.slot));
        case kGetCofeCount: return static_cast<uint32_t>(get_cofe_count(c.slot));
        case kGetCofeParam:
            return hash_bytes(get_cofe_param(c.slot), PEQ_MAX_WORDS * sizeof(int16_t));
        case kGenerateFreqResp: return static_cast<uint32_t>(generate_freq_resp(c.slot));
        case kGetRespFreq:
            return hash_bytes(get_resp_freq(c.slot), PEQ_CURVE_POINTS * sizeof(double));
        case kGetRespY: return hash_bytes(get_resp_y(c.slot), PEQ_CURVE_POINTS * sizeof(double));
        case kDestroy: destroy(c.slot); return 0;
        default: return 0;
    }
}

template <typename T>
void require_zero_block(const T* block, int32_t count, const char* what, int32_t slot) {
    require(block != nullptr, what, slot);
    for (int32_t i = 0; i < count; ++i) require(block[i] == 0, what, slot);
}

bool same_record(const peq::PeqParam* a, const peq::PeqParam& b) {
    return std::memcmp(a, &b, sizeof b) == 0;
}

// A successful design: every value behind the stage words is finite, and the
// words are the packing of the stages the record keeps for its curve.
void check_design(int32_t slot, const peq::PeqParam& r) {
    const peq::Workspace& ws = peq::library_workspace();
    const int32_t n = r.band_count;
    require(std::isfinite(r.resp_max) && r.resp_max > 0.0, "resp_max not finite", slot);
    require(std::isfinite(r.freq_resp_max), "freq_resp_max not finite", slot);
    require(std::isfinite(r.headroom) && r.headroom > 0.0, "headroom not finite", slot);
    require(std::isfinite(r.first_divisor) && r.first_divisor > 0.0,
            "first divisor not finite", slot);
    require(std::isfinite(r.stage_gain_product) && r.stage_gain_product > 0.0,
            "stage gain product not finite", slot);
    require(r.cofe_param[0] == n, "stage count word", slot);
    for (int32_t s = 0; s < n; ++s) {
        const peq::Biquad& u = ws.cascade_coef[s];
        const double in[5] = {u.b0, u.b1, u.b2, u.a1, u.a2};
        for (double v : in) require(std::isfinite(v), "unquantised stage not finite", slot);
        const peq::Biquad& q = r.stage_coef[s];
        const int32_t words[5] = {peq::to_fixed(q.b0, peq::kQ31), peq::to_fixed(q.b1, peq::kQ30),
                                  peq::to_fixed(q.b2, peq::kQ31), peq::to_fixed(q.a1, peq::kQ30),
                                  peq::to_fixed(q.a2, peq::kQ31)};
        for (int32_t w = 0; w < 5; ++w) {
            require(r.cofe_param[10 * s + 2 * w + 1] == peq::high_half(words[w]) &&
                        r.cofe_param[10 * s + 2 * w + 2] == peq::low_half(words[w]),
                    "stage words are not the kept stages", slot);
            require((words[w] & 0xFF) == 0, "low 8 bits of a stage word", slot);
        }
    }
}

void check_levels(int32_t slot, const peq::PeqParam& r) {
    require(std::isfinite(peq::output_scale(r)), "output scale not finite", slot);
    require(std::isfinite(r.Rescaling_dB), "Rescaling_dB not finite", slot);
    require(std::isfinite(r.M_Gain_dB_max), "M_Gain_dB_max not finite", slot);
    require(std::isfinite(r.magnitude_gain), "magnitude gain not finite", slot);
    require(r.output_gain >= -32.0 && r.output_gain < 32.0, "output gain range", slot);
}

// PEQ_FUZZ_TRACE=1 in the environment lists every call on standard error,
// for reading a crash input.
bool g_trace = false;

void trace(const Call& c) {
    std::fprintf(stderr, "op %d slot %d  i %d %d %d  d %.17g %.17g %.17g\n", c.op,
                 static_cast<int>(c.slot), static_cast<int>(c.i1), static_cast<int>(c.i2),
                 static_cast<int>(c.i3), c.d1, c.d2, c.d3);
}

// Runs one call and checks it.
uint64_t perform(const Call& c) {
    if (g_trace) trace(c);
    const bool valid = is_valid_slot(c.slot);
    peq::PeqParam* record = valid ? peq::find_record(c.slot) : nullptr;
    if (record != nullptr) std::memcpy(&g_before, record, sizeof g_before);
    const int32_t band_count = (record != nullptr) ? record->band_count : 0;
    const bool good_count = peq::is_valid_band_count(band_count);

    const uint64_t result = run_export(c);

    peq::PeqParam* after = valid ? peq::find_record(c.slot) : nullptr;
    const int32_t slot = c.slot;
    if (c.op != kSetParam && c.op != kDestroy) {
        require(after == record, "a call other than setParam or destroy moved the record", slot);
    }
    switch (c.op) {
        case kSetParam:
            if (!valid) break;
            require(after != nullptr, "setParam left the slot empty", slot);
            require(after->sample_rate == c.d1 || (std::isnan(after->sample_rate) && std::isnan(c.d1)),
                    "rate not stored", slot);
            require(after->band_count == c.i1, "band count not stored", slot);
            break;
        case kDestroy:
            if (valid) require(after == nullptr, "destroy kept the record", slot);
            break;
        case kSetPeqPoint:
        case kSetXpfPoint:
            if (record != nullptr && (c.i1 < 0 || c.i1 >= peq::kMaxBands)) {
                require(same_record(record, g_before), "bad band index changed the record", slot);
            }
            break;
        case kGenerateCofe: {
            const int32_t code = static_cast<int32_t>(static_cast<uint32_t>(result));
            if (record == nullptr) {
                require(code == -3, "generate_cofe on a bad or empty slot", slot);
                break;
            }
            if (code != 0) {
                require(same_record(record, g_before), "a rejected design changed the record", slot);
                const bool rate_ok = peq::is_supported_rate(record->sample_rate);
                if (!rate_ok) require(code == -1, "unsupported rate not -1", slot);
                if (rate_ok && !good_count) require(code == -4, "bad band count not -4", slot);
                if (rate_ok && good_count) {
                    require(code == -2 || (code <= -10 && code > -10 - band_count),
                            "unknown design result", slot);
                }
                break;
            }
            require(good_count && peq::is_supported_rate(record->sample_rate),
                    "design accepted a bad rate or count", slot);
            g_shadow[slot].designed = true;
            check_design(slot, *record);
            break;
        }
        case kChangeRescale:
            require(result == 0, "change_rescale_cofe result", slot);
            if (record == nullptr) break;
            if (!std::isfinite(c.d1)) {
                require(same_record(record, g_before), "non-finite gain changed the record", slot);
            } else if (g_shadow[slot].designed) {
                check_levels(slot, *record);
            }
            break;
        case kGetCofeCount: {
            const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(result));
            if (record == nullptr || !good_count) {
                require(count == 0, "get_cofe_count of a bad slot or count", slot);
                if (record != nullptr) {
                    require(same_record(record, g_before), "bad band count changed the block", slot);
                }
                break;
            }
            require(count == 10 * band_count + 3, "word count", slot);
            if (g_shadow[slot].designed) check_levels(slot, *record);
            break;
        }
        case kGenerateFreqResp: {
            const int32_t points = static_cast<int32_t>(static_cast<uint32_t>(result));
            if (record == nullptr || !good_count) {
                require(points == 0, "generate_freq_resp of a bad slot or count", slot);
                if (record != nullptr) {
                    require(same_record(record, g_before), "bad band count changed the curve", slot);
                }
                break;
            }
            require(points == PEQ_CURVE_POINTS, "curve point count", slot);
            if (g_shadow[slot].designed) {
                const double top = record->sample_rate * 0.5;
                for (int32_t i = 0; i < PEQ_CURVE_POINTS; ++i) {
                    const double f = record->resp_freq[i];
                    require(f >= 0.0 && f < top && f == std::floor(f), "curve frequency", slot);
                    require(i == 0 || f > record->resp_freq[i - 1], "curve not ascending", slot);
                    // Levels are not checked: a quantised stage can land its
                    // poles on the unit circle (a band at a negative
                    // frequency), and its curve then holds a NaN point.
                }
            }
            break;
        }
        case kGetFreqRespMax:
        case kGetMGainDbMax:
        case kGetRescalingDb:
            if (record == nullptr) require(result == bits_of(0.0), "getter of a bad slot", slot);
            break;
        case kGetCofeParam: {
            const int16_t* block = get_cofe_param(slot);
            if (record == nullptr) require_zero_block(block, PEQ_MAX_WORDS, "zero block", slot);
            else require(block == record->cofe_param, "block address", slot);
            break;
        }
        case kGetRespFreq:
        case kGetRespY: {
            const double* curve = (c.op == kGetRespFreq) ? get_resp_freq(slot) : get_resp_y(slot);
            if (record == nullptr) require_zero_block(curve, PEQ_CURVE_POINTS, "zero curve", slot);
            else require(curve == ((c.op == kGetRespFreq) ? record->resp_freq : record->resp_y),
                         "curve address", slot);
            break;
        }
        default: break;
    }
    if (c.op != kGenerateCofe && c.op != kChangeRescale && c.op != kGetCofeCount &&
        c.op != kGenerateFreqResp && c.op != kSetParam && c.op != kDestroy &&
        c.op != kSetPeqPoint && c.op != kSetXpfPoint && record != nullptr) {
        require(same_record(record, g_before), "a getter changed the record", slot);
    }

    // No other slot moved or changed.
    for (int32_t t = 0; t < kSlots; ++t) {
        if (t == c.slot && c.op != kCalcZ) continue;
        const peq::PeqParam* r = peq::find_record(t);
        const Shadow& s = g_shadow[t];
        require(r == s.address && (r != nullptr) == s.present, "another slot's entry changed", t);
        if (r != nullptr) require(same_record(r, s.copy), "another slot's record changed", t);
    }
    if (valid) {
        Shadow& s = g_shadow[c.slot];
        s.address = after;
        s.present = (after != nullptr);
        if (after != nullptr) std::memcpy(&s.copy, after, sizeof s.copy);
        if (c.op == kSetParam || c.op == kDestroy) s.designed = false;
        if (c.op == kGenerateCofe && result == 0) s.designed = true;
        s.log.push_back(Logged{c, result});
    }
    return result;
}

void clear_slots() {
    for (int32_t t = 0; t < kSlots; ++t) {
        destroy(t);
        g_shadow[t].present = false;
        g_shadow[t].address = nullptr;
        g_shadow[t].designed = false;
        g_shadow[t].log.clear();
    }
}

// Each slot's own calls, alone on an otherwise empty table, give the same
// results and the same record as they did interleaved with the others.
void replay_each_slot() {
    for (int32_t t = 0; t < kSlots; ++t) {
        const Shadow& s = g_shadow[t];
        if (s.log.empty()) continue;
        for (int32_t u = 0; u < kSlots; ++u) destroy(u);
        for (const Logged& l : s.log) {
            require(run_export(l.call) == l.result, "result differs when the slot runs alone", t);
        }
        const peq::PeqParam* r = peq::find_record(t);
        require((r != nullptr) == s.present, "slot presence differs when run alone", t);
        if (r != nullptr) require(same_record(r, s.copy), "record differs when run alone", t);
    }
}

void make_blocked_dir() {
    // Directories in place of every diagnostic file: opening one for writing
    // fails even for root.
    static const char* kNames[] = {"coef.txt", "setting.txt", "resp.txt"};
    for (const char* name : kNames) mkdir((g_blocked_dir + "/" + name).c_str(), 0700);
    for (int i = 0; i < kSlots; ++i) {
        const std::string name = g_blocked_dir + "/coef_for_DSP_" + std::to_string(i) + ".txt";
        mkdir(name.c_str(), 0700);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/peq_fuzz_XXXXXX";
    const char* root = mkdtemp(pattern);
    if (root == nullptr) std::abort();
    g_writable_dir = std::string(root) + "/files";
    g_blocked_dir = std::string(root) + "/blocked";
    if (mkdir(g_writable_dir.c_str(), 0700) != 0 || mkdir(g_blocked_dir.c_str(), 0700) != 0) {
        std::abort();
    }
    make_blocked_dir();
    g_trace = std::getenv("PEQ_FUZZ_TRACE") != nullptr;
    if (chdir(g_writable_dir.c_str()) != 0) std::abort();
    // The "file not opened" lines go to standard output; libFuzzer reports on
    // standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    clear_slots();
    if (chdir(g_writable_dir.c_str()) != 0) std::abort();
    int designs = 0;

    while (in.remaining_bytes() > 0) {
        const int op = in.ConsumeIntegralInRange<int>(0, kOpCount - 1);
        const int32_t slot = pick_slot(in);
        switch (op) {
            case kSetParam: {
                Call c{kSetParam, slot, 0, 0, 0, 0.0, 0.0, 0.0};
                c.d1 = pick_rate(in);
                c.i1 = pick_band_count(in);
                c.i2 = pick_small_int(in, 1);
                const int f = in.ConsumeIntegralInRange<int>(0, 15);
                c.i3 = (f == 0) ? 1 : ((f == 1) ? in.ConsumeIntegral<int32_t>() : 0);
                perform(c);
                break;
            }
            case kSetPeqPoint:
            case kSetXpfPoint:
                perform(decode_band_call(in, op, slot, pick_band(in)));
                break;
            case kCalcZ:
                perform(Call{kCalcZ, slot, 0, 0, 0, pick_rate(in), 0.0, 0.0});
                break;
            case kChangeRescale:
                perform(Call{kChangeRescale, slot, 0, 0, 0, pick_double(in, -40.0, 30.0), 0.0, 0.0});
                break;
            case kGenerateCofe:
                if (designs++ < kMaxDesignsPerInput) perform(Call{op, slot, 0, 0, 0, 0.0, 0.0, 0.0});
                break;
            case kSwitchDirectory:
                if (chdir(in.ConsumeBool() ? g_blocked_dir.c_str() : g_writable_dir.c_str()) != 0) {
                    std::abort();
                }
                break;
            case kFillBands: {
                // Every designed band of the slot in one go, so that a short
                // input reaches a complete design.
                const peq::PeqParam* r = is_valid_slot(slot) ? peq::find_record(slot) : nullptr;
                const int32_t n = (r != nullptr && peq::is_valid_band_count(r->band_count))
                                      ? r->band_count
                                      : 1;
                for (int32_t b = 0; b < n && in.remaining_bytes() > 0; ++b) {
                    const int kind = in.ConsumeIntegralInRange<int>(0, 3) == 0 ? kSetXpfPoint
                                                                               : kSetPeqPoint;
                    perform(decode_band_call(in, kind, slot, b));
                }
                break;
            }
            case kDesignChain:
                if (designs++ < kMaxDesignsPerInput) {
                    perform(Call{kGenerateCofe, slot, 0, 0, 0, 0.0, 0.0, 0.0});
                    perform(Call{kChangeRescale, slot, 0, 0, 0, pick_double(in, -40.0, 30.0), 0.0,
                                 0.0});
                    perform(Call{kGetCofeCount, slot, 0, 0, 0, 0.0, 0.0, 0.0});
                    perform(Call{kGetCofeParam, slot, 0, 0, 0, 0.0, 0.0, 0.0});
                    perform(Call{kGenerateFreqResp, slot, 0, 0, 0, 0.0, 0.0, 0.0});
                }
                break;
            default:
                if (op == kGenerateFreqResp && designs++ >= kMaxDesignsPerInput) break;
                perform(Call{op, slot, 0, 0, 0, 0.0, 0.0, 0.0});
                break;
        }
    }

    if (chdir(g_blocked_dir.c_str()) != 0) std::abort();
    replay_each_slot();
    clear_slots();
    return 0;
}
