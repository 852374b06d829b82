// The fit of ideal bands where the best fit lies on a limit: a correction
// the gain limit cannot reach. The Levenberg-Marquardt must end on the limit
// and at the best frequency and width there, as a slow search over every
// frequency and width with the gain on its limit finds them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fit/fit_problem.h"
#include "fit/fit_workspace.h"
#include "fit/ideal_response.h"
#include "fit/ideal_search.h"
#include "peq/peq_fit.h"

namespace {

using namespace peq::fit;

struct Workspace {
    peq_fit_workspace* ws = peq_fit_workspace_create();
    ~Workspace() { peq_fit_workspace_free(ws); }
};

// The dB response of an ideal peaking band at f (Hz) for a rate.
double band_db(double f0, double gain_db, double q, double rate, double f) {
    const peq::Biquad b = band_biquad(Kind::kPeaking, f0, gain_db, q, rate);
    const double w = 2.0 * M_PI * f / rate;
    const double c1 = std::cos(w), s1 = std::sin(w), c2 = std::cos(2.0 * w), s2 = std::sin(2.0 * w);
    const double nr = b.b0 + b.b1 * c1 + b.b2 * c2, ni = -(b.b1 * s1 + b.b2 * s2);
    const double dr = 1.0 + b.a1 * c1 + b.a2 * c2, di = -(b.a1 * s1 + b.a2 * s2);
    return 10.0 * std::log10((nr * nr + ni * ni) / (dr * dr + di * di));
}

struct Case {
    const char* name;
    double f0, gain_db, q;   // the correction asked (beyond the limits)
    double start[3];         // the band the fit starts from: Hz, dB, Q
    int bound;               // the parameter that ends on its limit: 1 gain, 2 Q
};

class BoundedFit : public ::testing::TestWithParam<Case> {};

TEST_P(BoundedFit, EndsOnTheLimitAtTheBestFrequencyAndWidth) {
    const Case& c = GetParam();
    const double rate = 48000.0;
    std::vector<double> f, flat, target;
    for (int i = 0; i <= 400; ++i) {
        f.push_back(10.0 * std::pow(2000.0, i / 400.0));
        flat.push_back(0.0);
        target.push_back(band_db(c.f0, c.gain_db, c.q, rate, f.back()));
    }
    peq_fit_options o;
    peq_fit_options_init(&o);
    o.sample_rate = rate;
    o.band_count = 1;
    o.max_q = 8.0;
    Workspace w;
    const peq_fit_curve m{f.data(), flat.data(), static_cast<int32_t>(f.size())};
    const peq_fit_curve t{f.data(), target.data(), static_cast<int32_t>(f.size())};
    int32_t option = 0;
    std::string message;
    ASSERT_EQ(make_problem(*w.ws, m, &t, o, option, message), PEQ_OK) << message;
    const Problem& p = w.ws->problem;

    Bands bands{};
    bands.n = 1;
    bands.kind[0] = Kind::kPeaking;
    bands.x[0] = std::log(c.start[0]);
    bands.x[1] = c.start[1];
    bands.x[2] = std::log(c.start[2]);
    const double cost = fit_ideal(p, IdealFit{0, 200, 1e-12, nullptr, true}, bands, w.ws->ideal);
    const double on_limit = c.bound == 1 ? p.limits.gain_db[1] : p.limits.log_q[1];
    EXPECT_EQ(bands.x[c.bound], on_limit);

    // The slow search: every frequency and the other free parameter on a
    // fine grid around the asked band, the bound parameter on its limit,
    // then the grid narrowed around the best point a few times.
    const int other = c.bound == 1 ? 2 : 1;
    double best = HUGE_VAL;
    double centre[3] = {std::log(c.f0), c.bound == 1 ? 0.0 : c.gain_db, std::log(c.q)};
    centre[c.bound] = on_limit;
    double span[3] = {1.0, 12.0, 1.5};
    Bands probe = bands;
    for (int round = 0; round < 6; ++round) {
        double at[3] = {centre[0], centre[1], centre[2]};
        for (int i = -40; i <= 40; ++i) {
            for (int j = -40; j <= 40; ++j) {
                probe.x[0] = centre[0] + span[0] * i / 40.0;
                probe.x[c.bound] = on_limit;
                probe.x[other] = centre[other] + span[other] * j / 40.0;
                if (probe.x[other] < (other == 1 ? p.limits.gain_db[0] : p.limits.log_q[0]) ||
                    probe.x[other] > (other == 1 ? p.limits.gain_db[1] : p.limits.log_q[1])) {
                    continue;
                }
                const double v = ideal_cost(p, probe, nullptr, w.ws->ideal, 0.0);
                if (v < best) {
                    best = v;
                    at[0] = probe.x[0];
                    at[other] = probe.x[other];
                }
            }
        }
        centre[0] = at[0];
        centre[other] = at[other];
        span[0] = span[0] / 8.0;
        span[other] = span[other] / 8.0;
    }
    EXPECT_LE(cost, best * (1.0 + 1e-6)) << "the fit ends at " << std::exp(bands.x[0]) << " Hz "
                                         << bands.x[1] << " dB Q " << std::exp(bands.x[2])
                                         << ", the search at " << std::exp(centre[0]) << " Hz";
}

INSTANTIATE_TEST_SUITE_P(
    OnALimit, BoundedFit,
    ::testing::Values(
        // +18 dB asked, +12 dB allowed: the gain ends on its limit.
        Case{"gain", 1000.0, 18.0, 2.0, {700.0, 3.0, 1.0}, 1},
        Case{"gain_low", 120.0, 20.0, 1.0, {200.0, 2.0, 1.5}, 1},
        // A cut narrower than Q 8: the Q ends on its limit.
        Case{"q", 2000.0, -9.0, 16.0, {1500.0, -3.0, 2.0}, 2}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
