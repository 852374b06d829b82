// Two doubles in one vector (the GCC and Clang vector extensions, the width
// of an SSE2 register) for the fit's kernels over independent grid points:
// every lane does the scalar code's IEEE operations in the scalar code's
// order, so each lane's result has the scalar result's bits. Where the
// target has no vector unit (or a compiler lowers an operation), the same
// operations run one lane at a time.
#pragma once

#include <cstdint>
#include <cstring>

namespace peq::fit {

typedef double Lanes2 __attribute__((vector_size(16)));
typedef uint64_t Bits2 __attribute__((vector_size(16)));  // a lane's bits; masks are all ones or zero

inline Lanes2 splat2(double x) { return Lanes2{x, x}; }

// Loads and stores of two doubles that need no alignment.
inline Lanes2 load2(const double* p) {
    Lanes2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store2(double* p, Lanes2 v) { std::memcpy(p, &v, sizeof v); }

// Two points at i and i + 1, or (at the end of an odd count) the last point
// twice: the second lane is then computed and dropped.
inline Lanes2 load_pair(const double* p, int32_t i, int32_t n) {
    return i + 1 < n ? load2(p + i) : splat2(p[i]);
}
inline void store_pair(double* p, int32_t i, int32_t n, Lanes2 v) {
    if (i + 1 < n) {
        store2(p + i, v);
    } else {
        p[i] = v[0];
    }
}

inline Bits2 bits2(Lanes2 v) {
    Bits2 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
inline Lanes2 lanes2(Bits2 b) {
    Lanes2 v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// a > b and a >= b lane by lane, as masks.
inline Bits2 greater2(Lanes2 a, Lanes2 b) {
    const auto m = a > b;
    Bits2 r;
    std::memcpy(&r, &m, sizeof r);
    return r;
}
inline Bits2 at_least2(Lanes2 a, Lanes2 b) {
    const auto m = a >= b;
    Bits2 r;
    std::memcpy(&r, &m, sizeof r);
    return r;
}

// mask ? a : b lane by lane (mask lanes all ones or zero).
inline Lanes2 select2(Bits2 mask, Lanes2 a, Lanes2 b) {
    return lanes2((bits2(a) & mask) | (bits2(b) & ~mask));
}

}  // namespace peq::fit
