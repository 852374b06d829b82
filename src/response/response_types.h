// Plain value types shared by the response engine and the design stages.
#pragma once

#include <cstdint>

namespace peq {

// 2 pi as the double nearest to it, in every angle of the library.
constexpr double kTwoPi = 6.283185307179586;

// Largest grid length: fs/2 at the highest supported rate (96000 Hz).
constexpr int32_t kMaxGridLength = 48000;

// A complex number as two doubles, real part first.
struct Complex {
    double re;
    double im;
};

// One second-order section, H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct Biquad {
    double b0;
    double b1;
    double b2;
    double a1;
    double a2;
};

}  // namespace peq
