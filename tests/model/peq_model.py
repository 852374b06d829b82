#!/usr/bin/env python3
"""Independent double-precision model of the equaliser design.

Re-implements, from the design rules alone, the band formulas, the pole test,
the cascade ordering, the gain staging with its 24-bit rounding, the word
packing, the output gain and the response curve, and writes the expectations
that tests/design_test.cpp and tests/curve_test.cpp read from
tests/fixtures/word_blocks.txt.

Python floats are IEEE doubles and math.sin/cos/pow/sqrt/log10 come from the
same C runtime, so the coefficients and words are expected bit for bit. The
unit-circle tables are built here with cmath, whose complex log and exp may
differ in the last bit from the C++ runtime's; every figure that goes through
a response (peaks, headroom, curve levels) is therefore compared with a
tolerance in the tests.

Usage: python3 tests/model/peq_model.py > tests/fixtures/word_blocks.txt
"""

import cmath
import math
import sys

TWO_PI = 6.283185307179586
MARGIN = 1.19
LOWEST = -8388608.0
HIGHEST = 8388607.0

_tables = {}


def tables(fs):
    """z^-1 and z^-2 at f = 0 .. fs/2 - 1, each as exp(p log z)."""
    if fs in _tables:
        return _tables[fs]

    def power(z, p):
        if z.imag == 0.0 and z.real > 0.0:
            return complex(math.pow(z.real, p), 0.0)
        return cmath.exp(p * cmath.log(z))

    z1 = []
    z2 = []
    f = 0
    while f < fs * 0.5:
        theta = (f * TWO_PI) / fs
        z = cmath.exp(complex(theta * 0.0, theta))
        z1.append(power(z, -1.0))
        z2.append(power(z, -2.0))
        f += 1
    _tables[fs] = (z1, z2)
    return _tables[fs]


def section_resp(c, fs):
    b0, b1, b2, a1, a2 = c
    z1s, z2s = tables(fs)
    out = []
    for z1, z2 in zip(z1s, z2s):
        nr = ((z1.real * b1) + b0) + (z2.real * b2)
        ni = (z1.imag * b1) + (z2.imag * b2)
        dr = ((z1.real * a1) + 1.0) + (z2.real * a2)
        di = (z1.imag * a1) + (z2.imag * a2)
        d = (di * di) + (dr * dr)
        out.append((((di * ni) + (dr * nr)) / d, ((dr * ni) - (di * nr)) / d))
    return out


def mul(a, b):
    return [((cr * fr) - (ci * fi), (ci * fr) + (cr * fi)) for (cr, ci), (fr, fi) in zip(a, b)]


def product(resps):
    acc = list(resps[0])
    for r in resps[1:]:
        acc = mul(acc, r)
    return acc


def magnitudes(resp):
    return [math.pow(re * re + im * im, 0.5) for re, im in resp]


def peak(resp):
    best = 0.0
    for m in magnitudes(resp):
        if m > best:
            best = m
    return best


def design_peaking(f, g, bw, fs):
    w0 = (f * TWO_PI) / fs
    a = math.sqrt(math.pow(10.0, g / 20.0))
    q = f / bw
    alpha = math.sin(w0) / (q + q)
    at = alpha * a
    ao = alpha / a
    a0 = ao + 1.0
    c = math.cos(w0)
    b1 = (c * -2.0) / a0
    return ((at + 1.0) / a0, b1, (1.0 - at) / a0, b1, (1.0 - ao) / a0)


def design_pass(f, q, high, fs):
    w0 = (f * TWO_PI) / fs
    alpha = math.sin(w0) / (q + q)
    c = math.cos(w0)
    a0 = alpha + 1.0
    if high:
        t = c + 1.0
        b0 = (t * 0.5) / a0
        b1 = -t / a0
    else:
        t = 1.0 - c
        b0 = (t * 0.5) / a0
        b1 = t / a0
    return (b0, b1, b0, (c * -2.0) / a0, (1.0 - alpha) / a0)


def poles_ok(c):
    a1, a2 = c[3], c[4]
    d = (a1 * a1) - (a2 * 4.0)
    if d < 0.0:
        s = math.pow(-d, 0.5)
        r1 = complex((a1 * -1.0) * 0.5, s * 0.5)
        r2 = complex((a1 * -1.0) * 0.5, (s * -1.0) * 0.5)
    else:
        s = math.pow(d, 0.5)
        r1 = complex((s - a1) * 0.5, 0.0)
        r2 = complex(((a1 * -1.0) - s) * 0.5, 0.0)
    m2 = math.pow(r2.imag * r2.imag + r2.real * r2.real, 0.5)
    m1 = math.pow(r1.imag * r1.imag + r1.real * r1.real, 0.5)
    return not ((m2 if m2 > m1 else m1) > 1.0)


def usable(c):
    return all(math.isfinite(x) for x in c) and not (c[0] == 0.0 and c[1] == 0.0 and c[2] == 0.0)


def quantize_q(value, n):
    steps = 2.0 ** n
    v = value * steps + 0.5
    if not (v > LOWEST):
        v = LOWEST
    if not (v < HIGHEST):
        v = HIGHEST
    return math.floor(v) / steps


def scale_of(c):
    s = max(abs(c[0]), abs(c[1] * 0.5))
    return max(s, abs(c[2]))


def quantize_stage(c, divisor):
    return (quantize_q(c[0] / divisor, 23), quantize_q(c[1] / divisor, 22),
            quantize_q(c[2] / divisor, 23), quantize_q(c[3], 22), quantize_q(c[4], 23))


def to_fixed(value, scale):
    return int(value * scale)  # truncation toward zero


def halves(v):
    u = v & 0xFFFFFFFF
    return [u >> 16, u & 0xFFFF]


def design(fs, bands):
    """bands: list of ('peq', f, g, bw) or ('xpf', f, q, type)."""
    coefs = []
    keys = []
    for k, band in enumerate(bands):
        if band[0] == 'peq':
            c = design_peaking(band[1], band[2], band[3], fs)
            keys.append(band[2])
        else:
            if band[3] not in (1, 2):
                return {'result': -2}
            c = design_pass(band[1], band[2], band[3] == 2, fs)
            keys.append(0.0)
        if not poles_ok(c) or not usable(c):
            return {'result': -10 - k}
        coefs.append(c)
    n = len(bands)
    resps = [section_resp(c, fs) for c in coefs]

    resp_max = peak(product(resps))
    freq_resp_max = math.log10(resp_max) * 20.0
    headroom = 1.0 if resp_max < 4.0 else resp_max * 0.25

    # Highest gain first; equal gains (0.0 == -0.0) by band index.
    order = sorted(range(n), key=lambda b: (-keys[b], b))
    cascade = [coefs[b] for b in order]
    cresp = [resps[b] for b in order]

    stages = []
    s = scale_of(cascade[0])
    first = (s * headroom) * MARGIN
    if peak(cresp[0]) * (1.0 / first) > 4.0:
        s = max(1.0, s)
        first = (s * headroom) * MARGIN
    inverse = 1.0 / first
    stages.append(quantize_stage(cascade[0], first))
    gain_product = 1.0 * s
    for k in range(1, n):
        s = scale_of(cascade[k])
        partial = peak(product(cresp[:k + 1]))
        p = inverse
        inverse = (1.0 / s) * p
        if inverse * partial > 4.0:
            s = max(1.0, s)
            inverse = (1.0 / s) * p
        stages.append(quantize_stage(cascade[k], s))
        gain_product = gain_product * s

    words = [n]
    for c in stages:
        for value, q in zip(c, (2.0 ** 31, 2.0 ** 30, 2.0 ** 31, 2.0 ** 30, 2.0 ** 31)):
            words += halves(to_fixed(value, q))
    return {'result': 0, 'resp_max': resp_max, 'freq_resp_max': freq_resp_max,
            'headroom': headroom, 'stage_gain_product': gain_product, 'order': order,
            'stages': stages, 'words': words}


def rescale(d, mode, gain_db):
    """The level rule; mode other than 0 behaves as 1."""
    resp_max = d['resp_max']
    frm = d['freq_resp_max']
    mg = math.pow(10.0, gain_db / 20.0)
    g = gain_db
    capped = 0.0
    if mode != 0:
        if resp_max > 8.0:
            capped = 8.0
            mmax = 0.0
            if g > 0.0:
                g = 0.0
                mg = 1.0
            resc = (18.0618 - frm) + g
        else:
            capped = resp_max
            mmax = 18.0618 - frm
            if g > mmax:
                g = mmax
                mg = math.pow(10.0, mmax / 20.0)
            resc = g
        scale = ((((d['stage_gain_product'] * d['headroom']) / resp_max) * capped) * MARGIN) * mg
    else:
        mmax = 12.0412
        if g > 12.0412:
            g = 12.0412
            mg = math.pow(10.0, 0.60206)
        resc = g - frm
        scale = (((d['stage_gain_product'] * d['headroom']) / resp_max) * MARGIN) * mg
    out = quantize_q(scale, 18)
    v = scale * 262144.0 + 0.5
    saturated = not (LOWEST <= v < HIGHEST + 1.0)
    if saturated:
        # The DSP runs the limited gain; the figure reports that level.
        resc = resc + math.log10(out / scale) * 20.0
    d.update({'magnitude_gain': mg, 'resp_max_capped': capped, 'M_Gain_dB_max': mmax,
              'Rescaling_dB': resc, 'output_gain': out, 'saturated': saturated})
    d['words'] = d['words'] + halves(to_fixed(out, 2.0 ** 26))
    return d


def curve_frequency(fs, i):
    if i < 500:
        return i
    if i < 1000:
        return 500 + 2 * (i - 500)
    if i < 1500:
        return 1500 + 3 * (i - 1000)
    if i < 2000:
        return 3000 + 4 * (i - 1500)
    return int(((fs * 0.5 - 5000.0) / 2096.0) * (i - 2000) + 5000.0)


def curve(d, fs, mode):
    """Levels in dB of the quantised stages times the output scale, all 4096 points."""
    prod = product([section_resp(c, fs) for c in d['stages']])
    sgp, h, mg, cap, rm = (d['stage_gain_product'], d['headroom'], d['magnitude_gain'],
                           d['resp_max_capped'], d['resp_max'])

    def part(c):
        if d['saturated']:
            return c * d['output_gain']
        t = ((c * sgp) * MARGIN) * h
        if mode == 0:
            return (t * mg) / rm
        return ((t * mg) * cap) / rm

    mags = magnitudes([(part(re), part(im)) for re, im in prod])
    # A magnitude of exactly 0 (a high-pass band at 0 Hz) is minus infinity.
    return [math.log10(m) * 20.0 if m > 0.0 else -math.inf
            for m in (mags[curve_frequency(fs, i)] for i in range(4096))]


# Designs of the fixture: (name, rate, rescale_mode, gain_db, bands).
DESIGNS = [
    ('single_boost', 48000.0, 1, 0.0, [('peq', 1000.0, 6.0, 500.0)]),
    ('cascade_order_example', 48000.0, 0, 0.0,
     [('peq', 100.0, 2.5, 50.0), ('peq', 400.0, -1.0, 200.0), ('peq', 1600.0, 2.75, 800.0),
      ('peq', 6400.0, 0.0, 3200.0), ('xpf', 18000.0, 0.707, 1)]),
    ('big_boost_capped', 48000.0, 1, 3.0,
     [('peq', 2000.0, 12.0, 1000.0), ('peq', 2500.0, 10.0, 1500.0), ('xpf', 40.0, 0.707, 2)]),
    ('boost_kept_cut_gain', 44100.0, 1, -6.0,
     [('xpf', 12000.0, 1.2, 1), ('peq', 300.0, 9.0, 150.0), ('peq', 5000.0, -8.0, 2000.0)]),
    ('normalised_limit', 96000.0, 0, 20.0,
     [('peq', 8000.0, 4.0, 4000.0), ('xpf', 60.0, 0.5, 2), ('peq', 15000.0, -3.5, 6000.0)]),
    ('mode_other_than_one', 88200.0, 5, 2.0,
     [('peq', 700.0, 3.0, 700.0), ('peq', 9000.0, -6.0, 3000.0)]),
    # Cut only: the low-pass stage is raised to a scale of 1, the peak is
    # about -40 dB and the output scale (about 93) exceeds what the DSP carries.
    ('deep_cut_saturated', 48000.0, 0, 0.0, [('xpf', 300.0, 0.707, 1), ('xpf', 3000.0, 0.707, 2)]),
    ('kept_peak_saturated', 48000.0, 1, 60.0, [('xpf', 300.0, 0.707, 1), ('xpf', 3000.0, 0.707, 2)]),
]

CURVE_POINTS = [0, 1, 100, 499, 750, 1000, 1499, 2000, 2500, 3000, 3500, 4095]


def main():
    out = sys.stdout
    out.write('# Generated by tests/model/peq_model.py; do not edit by hand.\n')
    for name, fs, mode, gain_db, bands in DESIGNS:
        d = design(fs, bands)
        out.write('design %s\n' % name)
        out.write('rate %r\nmode %d\ngain_db %r\n' % (fs, mode, gain_db))
        for b in bands:
            if b[0] == 'peq':
                out.write('peq %r %r %r\n' % b[1:])
            else:
                out.write('xpf %r %r %d\n' % b[1:])
        out.write('result %d\n' % d['result'])
        if d['result'] == 0:
            rescale(d, mode, gain_db)
            for key in ('resp_max', 'freq_resp_max', 'headroom', 'stage_gain_product',
                        'magnitude_gain', 'resp_max_capped', 'M_Gain_dB_max', 'Rescaling_dB',
                        'output_gain'):
                out.write('%s %r\n' % (key, d[key]))
            out.write('saturated %d\n' % int(d['saturated']))
            out.write('order %s\n' % ' '.join(str(b) for b in d['order']))
            out.write('words %s\n' % ' '.join('%04X' % w for w in d['words']))
            levels = curve(d, fs, mode)
            for i in CURVE_POINTS:
                out.write('curve %d %d %r\n' % (i, curve_frequency(fs, i), levels[i]))
        out.write('end\n')


if __name__ == '__main__':
    main()
