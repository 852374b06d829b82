// The squared magnitude of one biquad at two points, each lane one point's
// steps (the order the scalar code takes them in): what the chain's dB, the
// dense peak and the chain's prediction multiply up.
#pragma once

#include "fit/fit_lanes.h"
#include "response/response_types.h"

namespace peq::fit {

// |H|^2 of k where cos w, sin w, cos 2w, sin 2w are (c1, s1, c2, s2).
inline Lanes2 section_power2(const Biquad& k, Lanes2 c1, Lanes2 s1, Lanes2 c2, Lanes2 s2) {
    const Lanes2 nr = splat2(k.b0) + splat2(k.b1) * c1 + splat2(k.b2) * c2;
    const Lanes2 ni = splat2(k.b1) * s1 + splat2(k.b2) * s2;
    const Lanes2 dr = splat2(1.0) + splat2(k.a1) * c1 + splat2(k.a2) * c2;
    const Lanes2 di = splat2(k.a1) * s1 + splat2(k.a2) * s2;
    return (nr * nr + ni * ni) / (dr * dr + di * di);
}

}  // namespace peq::fit
