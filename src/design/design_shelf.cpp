#include "design/design_shelf.h"

#include <cmath>

namespace peq {

namespace {

// The terms both shelves share, each rounded once, in the order written.
struct ShelfTerms {
    double a;           // A = 10^(gain_db / 40), as the peaking band computes it
    double a_plus_1;    // A + 1
    double a_minus_1;   // A - 1
    double p_cos;       // (A + 1) cos w0
    double m_cos;       // (A - 1) cos w0
    double root_alpha;  // 2 sqrt(A) alpha
};

ShelfTerms shelf_terms(const CookbookTerms& terms, double q) {
    const double a = terms.a;
    const double alpha = terms.sin_w0 / (q + q);
    const double c = terms.cos_w0;
    ShelfTerms t{};
    t.a = a;
    t.a_plus_1 = a + 1.0;
    t.a_minus_1 = a - 1.0;
    t.p_cos = t.a_plus_1 * c;
    t.m_cos = t.a_minus_1 * c;
    t.root_alpha = (std::sqrt(a) * alpha) * 2.0;
    return t;
}

CookbookTerms library_terms(double freq_hz, double gain_db, double sample_rate) {
    const double w0 = (freq_hz * kTwoPi) / sample_rate;
    const double a = std::sqrt(std::pow(10.0, gain_db / 20.0));
    return CookbookTerms{a, std::sin(w0), std::cos(w0)};
}

}  // namespace

Biquad design_low_shelf(double freq_hz, double gain_db, double q, double sample_rate) {
    return low_shelf_from_terms(library_terms(freq_hz, gain_db, sample_rate), q);
}

Biquad design_high_shelf(double freq_hz, double gain_db, double q, double sample_rate) {
    return high_shelf_from_terms(library_terms(freq_hz, gain_db, sample_rate), q);
}

Biquad low_shelf_from_terms(const CookbookTerms& terms, double q) {
    const ShelfTerms t = shelf_terms(terms, q);
    const double a0 = (t.a_plus_1 + t.m_cos) + t.root_alpha;
    Biquad out{};
    out.b0 = (t.a * ((t.a_plus_1 - t.m_cos) + t.root_alpha)) / a0;
    out.b1 = ((t.a * 2.0) * (t.a_minus_1 - t.p_cos)) / a0;
    out.b2 = (t.a * ((t.a_plus_1 - t.m_cos) - t.root_alpha)) / a0;
    out.a1 = ((t.a_minus_1 + t.p_cos) * -2.0) / a0;
    out.a2 = ((t.a_plus_1 + t.m_cos) - t.root_alpha) / a0;
    return out;
}

Biquad high_shelf_from_terms(const CookbookTerms& terms, double q) {
    const ShelfTerms t = shelf_terms(terms, q);
    const double a0 = (t.a_plus_1 - t.m_cos) + t.root_alpha;
    Biquad out{};
    out.b0 = (t.a * ((t.a_plus_1 + t.m_cos) + t.root_alpha)) / a0;
    out.b1 = ((t.a * -2.0) * (t.a_minus_1 + t.p_cos)) / a0;
    out.b2 = (t.a * ((t.a_plus_1 + t.m_cos) - t.root_alpha)) / a0;
    out.a1 = ((t.a_minus_1 - t.p_cos) * 2.0) / a0;
    out.a2 = ((t.a_plus_1 - t.m_cos) - t.root_alpha) / a0;
    return out;
}

}  // namespace peq
