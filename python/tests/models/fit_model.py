"""The model of peq_fit: the package's fit before the library had one, kept
to measure the library's fit against (python/bench/bench_fit.py and
test_fit.py). It fits bands that bring a measured response to a target,
chosen on the chain the DSP runs, without the rules of a shipped fit.

The error of a design is measurement + equaliser - target in dB on
log-spaced frequencies over the fit range, less its mean (an overall level
offset is not an error), where the equaliser is the chain the DSP runs: the
stages decoded from the library's words times the output gain. A design the
library refuses, or one whose output gain saturates, has no error: the
search never returns it.

The search, deterministic for the same inputs:
  1. ideal filters: greedy placement (each new band at the largest
     remaining error, its width from the error's half-level span), after
     every band a bounded least-squares fit of all bands so far;
  2. on the quantised chain: the ideal fit is refitted against the
     deviation of the quantised chain from the ideal one (which changes
     little when the bands move a little), a few times, keeping whatever is
     better on the quantised chain;
  steps 1 and 2 are made for each way of using the allowed kinds (with
  shelves: both, each alone, none), and the search goes on from the best;
  3. a compass search on the quantised chain, one parameter at a time,
     each step kept only when it lowers the quantised chain's error.
Parameters are kept on a decimal lattice (frequency to 5 significant
digits, gain to 0.01 dB, Q to 4 significant digits), so that the filter
list written from them designs the same words.
"""

import ctypes
import math
import time

import numpy as np

from peq import _api, _library, settings as _settings
from peq.design import design, ideal_biquad
from peq.errors import DesignError, PeqError, SettingsError
from peq.kind_biquads import kind_biquad
from peq.measurement import MeasurementError, Response, as_response
from peq.settings import (MAX_BANDS, RATES, HighShelf, LowShelf, Peaking, Settings,
                          level_rule_name)
from peq.words import decode_words

# Density of the grid smoothing averages on.
FINE_PER_OCTAVE = 96


def _at(resp, freq_hz):
    """The level interpolated at freq_hz, linearly over log frequency."""
    return np.interp(np.log(freq_hz), np.log(resp.freq_hz), resp.level_db)


def _smoothed(resp, fraction):
    """The response smoothed over 1/fraction of an octave: the trapezoidal
    mean over a whole number of steps either side on a grid of exactly
    FINE_PER_OCTAVE points an octave (cut short at the ends of the data)."""
    low = math.log2(resp.freq_hz[0])
    steps = int(math.floor((math.log2(resp.freq_hz[-1]) - low) * FINE_PER_OCTAVE))
    fine = 2.0 ** (low + np.arange(steps + 1) / FINE_PER_OCTAVE)
    level = _at(resp, fine)
    sums = np.concatenate([[0.0], np.cumsum(level)])
    half = max(int(round(FINE_PER_OCTAVE / (2.0 * fraction))), 1)
    index = np.arange(fine.size)
    start = np.maximum(index - half, 0)
    end = np.minimum(index + half, fine.size - 1)
    span = np.maximum(end - start, 1)
    mean = (sums[end + 1] - sums[start] - 0.5 * (level[start] + level[end])) / span
    mean = np.where(end > start, mean, level)
    return Response(resp.freq_hz, np.interp(np.log(resp.freq_hz), np.log(fine), mean),
                    "%s (1/%g octave smoothing)" % (resp.name, fraction))

TWO_PI = 6.283185307179586

DEFAULT_BANDS = 10
DEFAULT_MIN_HZ = 20.0
DEFAULT_MAX_HZ = 16000.0
DEFAULT_GAIN_LIMITS_DB = (-12.0, 12.0)
DEFAULT_Q_LIMITS = (0.3, 8.0)
DEFAULT_POINTS_PER_OCTAVE = 24
DEFAULT_LEVEL_RULE = "normalise"
DEFAULT_MAX_DESIGNS = 1500
# Weight of the equaliser's mean level in the ideal fit, against the RMS
# error: an overall offset costs nothing in the error, so without it the
# search drifts into wide boosts everywhere, which the level rule then takes
# back and which only use up headroom in the stages.
MEAN_LEVEL_WEIGHT = 0.3
# Rounds of refitting the ideal bands against the quantised chain's deviation.
DEVIATION_ROUNDS = 3

# Band kinds: the names the options take, the library's kind number and the
# class of the package that builds the final settings.
KIND_ALIASES = {"pk": "peaking", "peaking": "peaking", "peq": "peaking",
                "ls": "lowshelf", "lowshelf": "lowshelf", "lsc": "lowshelf",
                "hs": "highshelf", "highshelf": "highshelf", "hsc": "highshelf"}
LIBRARY_KIND = {"peaking": _api.KIND_PEAKING, "lowshelf": _api.KIND_LOW_SHELF,
                "highshelf": _api.KIND_HIGH_SHELF}
KIND_CLASS = {"peaking": Peaking, "lowshelf": LowShelf, "highshelf": HighShelf}
# Where a shelf starts its search: its midpoint frequency, clipped to the
# band limits.
SHELF_START_HZ = {"lowshelf": 105.0, "highshelf": 8000.0}
SHELF_START_Q = 0.7071

# Compass search steps per parameter: log frequency, gain in dB, log Q;
# the first step and the smallest one tried.
FIRST_STEP = (math.log(2.0) / 6.0, 1.0, math.log(2.0) / 4.0)
SMALLEST_STEP = (math.log(2.0) / 256.0, 0.02, math.log(2.0) / 256.0)
# A compass search starts again while the last one lowered the error by
# more than this fraction.
COMPASS_RESTART_GAIN = 0.03


def _refused(option, message):
    """A SettingsError that knows which setting it is about (`option`: a
    key such as 'fit_range', which the command line names as its options)."""
    e = SettingsError(message)
    e.option = option
    return e


class FitError(DesignError):
    """No design the library accepts was found."""

    def __init__(self, message):
        super().__init__(message, None)


def kind_names(kinds):
    """The kind names ('peaking', 'lowshelf', 'highshelf') of a sequence or
    a comma-separated text such as 'pk,ls,hs'; raises SettingsError for
    unknown kinds and for shelves without peaking bands or a second kind."""
    if isinstance(kinds, str):
        kinds = [k for k in kinds.split(",") if k.strip()]
    out = []
    for k in kinds:
        name = KIND_ALIASES.get(str(k).strip().lower())
        if name is None:
            raise _refused("kinds", "band kind %r: use pk (peaking), ls (low shelf) or hs (high shelf)"
                                % (k,))
        if name not in out:
            out.append(name)
    if not out:
        raise _refused("kinds", "no band kinds: give at least pk")
    if "peaking" not in out and len(out) < 2:
        raise _refused("kinds", "band kinds %s: the fit needs peaking bands beside the shelves"
                            % ",".join(out))
    return tuple(out)


def band_object(kind, freq_hz, gain_db, q):
    """The package's band of a kind; a peaking band keeps its Q."""
    return KIND_CLASS[kind](freq_hz, gain_db, q=q)


def _significant(x, digits):
    """x rounded to `digits` significant decimal digits: an integer count
    divided by a power of ten, so that each value is the double nearest its
    short decimal (and prints as it)."""
    scale = 10.0 ** (digits - 1 - np.floor(np.log10(x)))
    return np.round(x * scale) / scale


def tidy(params):
    """Parameters (n, 3: frequency Hz, gain dB, Q) on the decimal lattice
    the filter list is written with: frequency to 5 significant digits,
    gain to 0.01 dB, Q to 4 significant digits."""
    p = np.asarray(params, dtype=float)
    return np.column_stack([_significant(p[:, 0], 5), np.round(p[:, 1] * 100.0) / 100.0 + 0.0,
                            _significant(p[:, 2], 4)])


class Limits:
    """Limits of the fit: fit range, band frequency, gain and Q ranges."""

    def __init__(self, rate, min_hz, max_hz, gain_db, q, freq_hz):
        self.rate = rate
        self.min_hz, self.max_hz = min_hz, max_hz
        self.gain_db = gain_db
        self.q = q
        self.freq_hz = freq_hz


def _limit_pair(value, default, what, option):
    lo, hi = default if value is None else value
    for v in (lo, hi):
        if isinstance(v, bool) or not isinstance(v, (int, float)) or not math.isfinite(v):
            raise _refused(option, "%s %r: the limits must be finite numbers" % (what, v))
    if not lo <= hi:
        raise _refused(option, "%s %g .. %g: the lower limit is above the upper one" % (what, lo, hi))
    return float(lo), float(hi)


def check_limits(rate, min_hz, max_hz, gain_limits_db, q_limits, freq_limits_hz):
    """Limits of a fit, refused with a message naming the option."""
    nyquist = rate / 2.0
    for name, v in (("min_hz", min_hz), ("max_hz", max_hz)):
        if isinstance(v, bool) or not isinstance(v, (int, float)) or not math.isfinite(v):
            raise _refused("fit_range", "%s %r: the fit range must be finite numbers in Hz" % (name, v))
    if not 0.0 < min_hz < max_hz:
        raise _refused("fit_range", "fit range %g .. %g Hz: needs 0 < min_hz < max_hz" % (min_hz, max_hz))
    if not max_hz < nyquist:
        raise _refused("fit_range", "fit range %g .. %g Hz reaches fs/2 (%g Hz at %d Hz)"
                            % (min_hz, max_hz, nyquist, rate))
    gain = _limit_pair(gain_limits_db, DEFAULT_GAIN_LIMITS_DB, "band gain limits (dB)",
                       "gain_limits")
    q = _limit_pair(q_limits, DEFAULT_Q_LIMITS, "band Q limits", "q_limits")
    if not q[0] > 0.0:
        raise _refused("q_limits", "band Q limits %g .. %g: Q must be above 0" % q)
    freq = _limit_pair(freq_limits_hz, (min_hz, max_hz), "band frequency limits (Hz)",
                       "freq_limits")
    if not 0.0 < freq[0] or not freq[1] < nyquist:
        raise _refused("freq_limits", "band frequency limits %g .. %g Hz: they must lie between 0 Hz and "
                            "fs/2 (%g Hz)" % (freq[0], freq[1], nyquist))
    return Limits(rate, float(min_hz), float(max_hz), gain, q, freq)


def _power_rows(coefs, trig):
    """|H|^2 of each biquad row (b0, b1, b2, a1, a2) at the frequencies of
    trig = (cos w, sin w, cos 2w, sin 2w): an (n, len(w)) array, from real
    arithmetic over whole arrays."""
    c = np.atleast_2d(coefs)
    c1, s1, c2, s2 = trig
    b0, b1, b2, a1, a2 = (c[:, i:i + 1] for i in range(5))
    num_re = b0 + b1 * c1 + b2 * c2
    num_im = b1 * s1 + b2 * s2
    den_re = 1.0 + a1 * c1 + a2 * c2
    den_im = a1 * s1 + a2 * s2
    return (num_re * num_re + num_im * num_im) / (den_re * den_re + den_im * den_im)


def _to_db(power):
    with np.errstate(divide="ignore"):
        return 10.0 * np.log10(power)


def aligned_error(eq_db, desired_db):
    """(error less its mean, the mean): measurement + equaliser - target
    is eq_db - desired_db, with desired_db = target - measurement."""
    e = eq_db - desired_db
    offset = float(np.mean(e))
    return e - offset, offset


class _Problem:
    """One fit's fixed data and its two evaluations of a set of bands:
    ideal filters (numpy) and the quantised chain (the library)."""

    def __init__(self, freq_hz, desired_db, rate, level_rule, gain_db, kinds, limits):
        self.freq_hz = freq_hz
        self.desired_db = desired_db
        self.rate = rate
        self.kinds = list(kinds)
        self.limits = limits
        w = (TWO_PI * freq_hz) / float(rate)
        self.trig = (np.cos(w), np.sin(w), np.cos(w + w), np.sin(w + w))
        self.lib = _library.load()
        # The search never reads the curve: the design-only call skips it.
        self.design_call = _api.design_without_curve(self.lib)
        self.ws = self.lib.peq_workspace_create()
        if not self.ws:
            raise MemoryError("peq_workspace_create: not enough memory for a workspace")
        self.settings = _api.make_settings(float(rate), _settings.LEVEL_RULES[level_rule],
                                           float(gain_db), [])
        self.settings.band_count = len(kinds)
        for k, kind in enumerate(kinds):
            self.settings.bands[k].kind = LIBRARY_KIND[kind]
        # The bands' numbers in the settings struct as numpy columns, laid
        # out as ctypes lays out the struct on this platform.
        names = ("freq_hz", "gain_db", "bw_hz", "q")
        self.band_fields = np.ndarray(
            (_api.BANDS_MAX,), buffer=self.settings.bands,
            dtype=np.dtype({"names": names, "formats": ["<f8"] * 4,
                            "offsets": [getattr(_api.Band, n).offset for n in names],
                            "itemsize": ctypes.sizeof(_api.Band)}))
        self.raw = _api.Result()
        self.settings_ref = ctypes.byref(self.settings)
        self.raw_ref = ctypes.byref(self.raw)
        self.words = np.ctypeslib.as_array(self.raw.words)
        self.designs = 0
        n = len(kinds)
        self.lo = np.tile([math.log(limits.freq_hz[0]), limits.gain_db[0], math.log(limits.q[0])], n)
        self.hi = np.tile([math.log(limits.freq_hz[1]), limits.gain_db[1], math.log(limits.q[1])], n)

    def set_kinds(self, kinds):
        """The bands' kinds, in the search and in the settings."""
        self.kinds = list(kinds)
        for k, kind in enumerate(kinds):
            self.settings.bands[k].kind = LIBRARY_KIND[kind]

    def close(self):
        if self.ws:
            self.lib.peq_workspace_free(self.ws)
            self.ws = None

    # -- ideal filters ---------------------------------------------------
    def ideal_coefs(self, kinds, params):
        """Unquantised biquads of bands (kind, (f, g, q)): the library's own
        formulas as the package states them, or the library's designed
        band where the package has none."""
        rows = []
        for kind, (f, g, q) in zip(kinds, params):
            if kind == "peaking":
                rows.append(ideal_biquad(Peaking(f, g, q=q), self.rate))
            else:
                rows.append(self._library_band(kind, f, g, q))
        return np.array(rows, dtype=float)

    def _library_band(self, kind, f, g, q):
        s = _api.make_settings(float(self.rate), 0, 0.0, [])
        s.band_count = 1
        b = s.bands[0]
        b.kind, b.freq_hz, b.gain_db, b.q, b.bw_hz = LIBRARY_KIND[kind], f, g, q, f / q
        r = _api.Result()
        self.design_call(self.ws, ctypes.byref(s), ctypes.byref(r))
        self.designs += 1
        if r.code != _api.OK:
            # A band the library will not design alone (say a shelf near
            # 0 Hz whose rounded stage cannot run) still needs an ideal
            # response to steer the search: the same formulas in Python.
            return kind_biquad(band_object(kind, f, g, q), self.rate)
        d = r.bands_designed[0]
        return (d.b0, d.b1, d.b2, d.a1, d.a2)

    def band_db(self, kinds, params):
        return _to_db(_power_rows(self.ideal_coefs(kinds, params), self.trig))

    def ideal_db(self, params):
        if len(params) == 0:
            return np.zeros_like(self.freq_hz)
        return np.sum(self.band_db(self.kinds[:len(params)], params), axis=0)

    # -- the chain the DSP runs -----------------------------------------
    def quantised(self, params):
        """(eq_db, words) of the chain the DSP runs for these bands, or
        (None, (code, failing band)) when the library refuses the design or
        its output gain saturates."""
        p = np.asarray(params, dtype=float)
        n = len(p)
        self.band_fields["freq_hz"][:n] = p[:, 0]
        self.band_fields["gain_db"][:n] = p[:, 1]
        self.band_fields["q"][:n] = p[:, 2]
        self.band_fields["bw_hz"][:n] = p[:, 0] / p[:, 2]
        self.design_call(self.ws, self.settings_ref, self.raw_ref)
        self.designs += 1
        r = self.raw
        if r.code != _api.OK or r.output_saturated:
            return None, (r.code, r.failing_band)
        words = self.words[:r.word_count].copy()
        stages, output_gain = decode_words(words)
        power = np.prod(_power_rows(stages, self.trig), axis=0) * (output_gain * output_gain)
        return _to_db(power), words

    def quantised_rms(self, params):
        db, _ = self.quantised(params)
        if db is None:
            return math.inf
        e, _ = aligned_error(db, self.desired_db)
        value = float(np.sqrt(np.mean(e * e)))
        return value if math.isfinite(value) else math.inf

    # -- parameters ------------------------------------------------------
    @staticmethod
    def to_vector(params):
        p = np.asarray(params, dtype=float)
        return np.column_stack([np.log(p[:, 0]), p[:, 1], np.log(p[:, 2])]).ravel()

    @staticmethod
    def to_params(x):
        v = np.asarray(x, dtype=float).reshape(-1, 3)
        return np.column_stack([np.exp(v[:, 0]), v[:, 1], np.exp(v[:, 2])])

    def clip(self, x):
        n = len(x)
        return np.minimum(np.maximum(x, self.lo[:n]), self.hi[:n])


def _least_squares(problem, params, fixed_db=None, only=None, max_nfev=60, tol=1e-8):
    """Bounded least squares of the ideal bands: params (n, 3) start;
    fixed_db is added to the ideal chain (the quantised chain's deviation);
    only, a band index, fits that band alone."""
    from scipy.optimize import least_squares

    n = len(params)
    kinds = problem.kinds[:n]
    x0 = problem.clip(problem.to_vector(params))
    extra = problem.desired_db if fixed_db is None else problem.desired_db - fixed_db
    free = list(range(n)) if only is None else [only]
    mask = np.zeros(n * 3, dtype=bool)
    for k in free:
        mask[3 * k: 3 * k + 3] = True
    # A parameter whose limits meet is fixed.
    mask &= problem.lo[: 3 * n] < problem.hi[: 3 * n]
    free = [k for k in free if np.any(mask[3 * k: 3 * k + 3])]
    if not free:
        return problem.to_params(x0)
    base = x0.copy()
    h = np.array([1e-5, 1e-4, 1e-5])

    def full(xf):
        x = base.copy()
        x[mask] = xf
        return x

    weight = MEAN_LEVEL_WEIGHT * math.sqrt(problem.freq_hz.size)

    def residual(xf):
        db = np.sum(problem.band_db(kinds, problem.to_params(full(xf))), axis=0)
        e, _ = aligned_error(db, extra)
        return np.append(e, weight * np.mean(db))

    columns = np.concatenate([mask[3 * k: 3 * k + 3] for k in free])

    def jacobian(xf):
        # The bands' dB responses add, so each column needs only its band
        # evaluated again, all of them in one array; the mean's removal is
        # linear and applies to each column.
        x = full(xf)
        v = np.repeat(x.reshape(-1, 3)[free], 4, axis=0).reshape(len(free), 4, 3)
        v[:, 1:, :] += np.diag(h)
        db = problem.band_db([kinds[k] for k in free for _ in range(4)],
                             problem.to_params(v.reshape(-1, 3))).reshape(len(free), 4, -1)
        d = (db[:, 1:, :] - db[:, :1, :]) / h[None, :, None]
        mean = np.mean(d, axis=2, keepdims=True)
        d = np.concatenate([d - mean, weight * mean], axis=2)
        return d.reshape(3 * len(free), -1).T[:, columns]

    lo, hi = problem.lo[: 3 * n][mask], problem.hi[: 3 * n][mask]
    scale = np.tile([0.35, 2.0, 0.35], n)[mask]
    sol = least_squares(residual, x0[mask], jac=jacobian, bounds=(lo, hi), method="trf",
                        x_scale=scale, max_nfev=max_nfev, xtol=tol, ftol=tol)
    return problem.to_params(full(sol.x))


def _start_band(problem, params, kind):
    """Where a new band starts: a shelf at its usual corner with the mean
    error beyond it; a peaking band at the largest remaining error."""
    lim = problem.limits
    f = problem.freq_hz
    e, _ = aligned_error(problem.ideal_db(params), problem.desired_db)
    glo, ghi = lim.gain_db
    if kind in SHELF_START_HZ:
        f0 = min(max(SHELF_START_HZ[kind], lim.freq_hz[0]), lim.freq_hz[1])
        side = f < f0 if kind == "lowshelf" else f > f0
        g0 = -float(np.mean(e[side])) if np.any(side) else 0.0
        return (f0, min(max(g0, glo), ghi), min(max(SHELF_START_Q, lim.q[0]), lim.q[1]))
    inside = (f >= lim.freq_hz[0]) & (f <= lim.freq_hz[1])
    a = np.where(inside, np.abs(e), -1.0)
    j = int(np.argmax(a))
    # The span around j where the error keeps its sign and half its size.
    keep = (np.sign(e) == np.sign(e[j])) & (np.abs(e) >= 0.5 * abs(e[j]))
    lo = j
    while lo > 0 and keep[lo - 1]:
        lo -= 1
    hi = j
    while hi < f.size - 1 and keep[hi + 1]:
        hi += 1
    octaves = max(math.log2(f[hi] / f[lo]), 1.0 / 12.0)
    q = 1.0 / (2.0 * math.sinh(math.log(2.0) / 2.0 * octaves))
    f0 = min(max(float(f[j]), lim.freq_hz[0]), lim.freq_hz[1])
    return (f0, min(max(-float(e[j]), glo), ghi), min(max(q, lim.q[0]), lim.q[1]))


def _ideal_fit(problem):
    """Greedy placement and least squares on ideal filters; (n, 3) params."""
    params = np.zeros((0, 3))
    for k, kind in enumerate(problem.kinds):
        params = np.vstack([params, _start_band(problem, params, kind)])
        last = k + 1 == len(problem.kinds)
        params = _least_squares(problem, params, only=k, max_nfev=30, tol=1e-5)
        params = _least_squares(problem, params, max_nfev=150 if last else 30,
                                tol=1e-8 if last else 1e-5)
    return params


def kind_choices(names, bands):
    """The kinds of the bands in design order (shelves first) for each way
    of using the allowed kinds: every allowed shelf, each shelf alone, and
    none, where peaking bands are allowed; shelves may be used, not must.
    The first is the one to start with."""
    shelves = [k for k in ("lowshelf", "highshelf") if k in names]
    if "peaking" not in names:
        return [(shelves * bands)[:bands]]
    subsets = [shelves] + ([[k] for k in shelves] if len(shelves) > 1 else []) + [[]]
    out = []
    for subset in subsets:
        kinds = (subset + ["peaking"] * bands)[:bands]
        if kinds not in out:
            out.append(kinds)
    return out


def _searched(problem, params, best, budget):
    """Compass searches on the quantised chain from params (error best),
    each fresh one from where the last stopped, while that still pays."""
    while problem.designs < budget:
        before = best
        params, best = _compass(problem, params, best, budget)
        if not best < before * (1.0 - COMPASS_RESTART_GAIN):
            break
    return params, best


def _quantised_start(problem, ideal):
    """(params, error) on the quantised chain from an ideal fit: an accepted
    design near it, then the ideal bands fitted again, a few rounds, against
    the quantised chain's deviation from the ideal one (which changes little
    when the bands move a little), keeping what is better on the quantised
    chain. (None, inf) when the library accepts nothing near it."""
    start = _make_acceptable(problem, ideal)
    if start is None:
        return None, math.inf
    best_p, best = start, problem.quantised_rms(start)
    p = ideal
    for _ in range(DEVIATION_ROUNDS):
        db, _ = problem.quantised(tidy(p))
        if db is None:
            break
        deviation = db - problem.ideal_db(tidy(p))
        deviation = deviation - np.mean(deviation)
        p = _least_squares(problem, p, fixed_db=deviation, max_nfev=40, tol=1e-6)
        value = problem.quantised_rms(tidy(p))
        if value < best:
            best_p, best = tidy(p), value
    return best_p, best


def _make_acceptable(problem, params):
    """A design the library accepts near params: the band it names (or every
    band) eased, within the limits, toward a higher frequency, 0 dB and Q 1,
    a few times; None if none is found."""
    lim = problem.limits
    calm_gain = min(max(0.0, lim.gain_db[0]), lim.gain_db[1])
    calm_q = min(max(1.0, lim.q[0]), lim.q[1])
    p = tidy(params)
    for _ in range(8 * len(p)):
        db, info = problem.quantised(p)
        if db is not None:
            return p
        code, band = info
        bands = [band] if 0 <= band < len(p) else range(len(p))
        p = p.copy()
        for k in bands:
            f, g, q = p[k]
            p[k] = (min(f * 1.25, lim.freq_hz[1]), 0.5 * (g + calm_gain),
                    math.sqrt(q * calm_q))
        p = tidy(p)
    return None


def _compass(problem, params, best, budget):
    """Compass search on the quantised chain from params (accepted, error
    best): one parameter at a time, a step either way, kept if it lowers
    the error; a step that fails both ways is halved, one that succeeds
    grows by half. Stops when every step is below its smallest or the
    budget of designs is spent."""
    n = len(params)
    x = problem.to_vector(params)
    steps = np.tile(FIRST_STEP, n)
    smallest = np.tile(SMALLEST_STEP, n)
    current = tidy(params)
    while problem.designs < budget and np.any(steps >= smallest):
        for i in range(3 * n):
            if steps[i] < smallest[i]:
                continue
            if problem.designs >= budget:
                break
            moved = False
            for sign in (1.0, -1.0):
                y = x.copy()
                y[i] = min(max(x[i] + sign * steps[i], problem.lo[i]), problem.hi[i])
                trial = tidy(problem.to_params(y))
                if np.array_equal(trial, current):
                    continue
                value = problem.quantised_rms(trial)
                if value < best:
                    x, best, current, moved = y, value, trial, True
                    break
            steps[i] = min(steps[i] * 1.5, FIRST_STEP[i % 3] * 2.0) if moved else steps[i] * 0.5
    return current, best


class FitResult:
    """The fitted design and what it achieves.

    result        the peq.Result of the fitted settings (as peq.design gives)
    settings      its peq.Settings
    freq_hz       the log-spaced frequencies of the fit range the error is taken on
    measurement_db, target_db   both on freq_hz (the measurement as fitted,
                  smoothed if asked), before the level alignment
    eq_db         the chain the DSP runs (quantised stages times output gain)
    error_db      measurement + eq_db - target, less its mean (offset_db)
    rms_db, max_db            RMS and largest |error_db|
    ideal_*       the same for the same bands as ideal filters
    baseline_*    the usual method: the ideal fit quantised afterwards
                  (rms/max None when the library refuses that design)
    kinds         each band's kind ('peaking', 'lowshelf', 'highshelf')
    allowed_kinds the kinds the fit was allowed to use
    designs       designs evaluated by the library during the fit
    seconds       wall time of the fit
    """

    def report(self):
        """The fit's lines of the command's summary."""
        lim = self.limits
        lines = ["fit: %s toward %s, %g .. %g Hz, %d points (%d per octave), level aligned by "
                 "%+.2f dB" % (self.measurement_name, self.target_name, self.freq_hz[0],
                                self.freq_hz[-1], self.freq_hz.size, self.points_per_octave,
                                -self.offset_db)]
        if self.freq_hz[0] > lim.min_hz * 1.0001 or self.freq_hz[-1] < lim.max_hz * 0.9999:
            lines.append("  (the data cover only %g .. %g Hz of the fit range %g .. %g Hz)"
                         % (self.freq_hz[0], self.freq_hz[-1], lim.min_hz, lim.max_hz))
        lines.append("band limits: %g .. %g Hz, %+g .. %+g dB, Q %g .. %g; kinds allowed %s, "
                     "used %s" % (lim.freq_hz[0], lim.freq_hz[1], lim.gain_db[0], lim.gain_db[1],
                                  lim.q[0], lim.q[1], ", ".join(self.allowed_kinds),
                                  ", ".join(dict.fromkeys(self.kinds))))
        lines.append("error (measurement + equaliser - target), dB over the fit range:")
        lines.append("                                           RMS   largest")
        lines.append("  DSP chain (quantised, the design)    %7.3f  %7.3f" % (self.rms_db, self.max_db))
        lines.append("  the same bands as ideal filters      %7.3f  %7.3f"
                     % (self.ideal_rms_db, self.ideal_max_db))
        if self.baseline_rms_db is None:
            lines.append("  ideal fit, quantised afterwards      refused by the library")
        else:
            lines.append("  ideal fit, quantised afterwards      %7.3f  %7.3f"
                         % (self.baseline_rms_db, self.baseline_max_db))
        lines.append("designs evaluated: %d in %.2f s" % (self.designs, self.seconds))
        return "\n".join(lines) + "\n"

    def to_dict(self):
        return {
            "measurement": self.measurement_name, "target": self.target_name,
            "fit_range_hz": [self.limits.min_hz, self.limits.max_hz],
            "points": int(self.freq_hz.size), "points_per_octave": self.points_per_octave,
            "kinds": list(self.kinds), "kinds_allowed": list(self.allowed_kinds),
            "offset_db": self.offset_db,
            "rms_db": self.rms_db, "max_db": self.max_db,
            "ideal_rms_db": self.ideal_rms_db, "ideal_max_db": self.ideal_max_db,
            "quantised_afterwards_rms_db": self.baseline_rms_db,
            "quantised_afterwards_max_db": self.baseline_max_db,
            "designs_evaluated": self.designs,
        }


def target_response(target, tilt_db_per_octave=0.0):
    """A target Response, or None for flat; a tilt (dB per octave, 0 dB at
    1 kHz) is added to either when asked for."""
    if target is None or (isinstance(target, str) and target.strip().lower() == "flat"):
        resp = None
    else:
        resp = as_response(target, "target")
    return resp, float(tilt_db_per_octave)


def fit(measurement, target="flat", rate=48000, bands=DEFAULT_BANDS, kinds=("peaking",),
        min_hz=DEFAULT_MIN_HZ, max_hz=DEFAULT_MAX_HZ, gain_limits_db=None, q_limits=None,
        freq_limits_hz=None, smoothing=None, tilt_db_per_octave=0.0,
        level_rule=DEFAULT_LEVEL_RULE, gain_db=0.0,
        points_per_octave=DEFAULT_POINTS_PER_OCTAVE, max_designs=DEFAULT_MAX_DESIGNS):
    """Fits `bands` bands that bring `measurement` to `target`; a FitResult.

    measurement, target: a file name, a peq.measurement.Response or
    (freq_hz, level_db) arrays; target also 'flat' (or None).
    rate: sample rate in Hz. bands: 1 to 16. kinds: band kinds to use
    ('pk', 'ls', 'hs' or a text 'pk,ls,hs'). min_hz, max_hz: fit range.
    gain_limits_db, q_limits, freq_limits_hz: (low, high) of each band
    (defaults -12 .. +12 dB, Q 0.3 .. 8, the fit range). smoothing: 1/N
    octave smoothing of the measurement (None: none). tilt_db_per_octave:
    added to the target. level_rule, gain_db: as in peq.Settings.
    points_per_octave: density of the log-spaced frequencies of the error.
    max_designs: budget of library designs for the compass search, from
    each of its starts (two where shelves are allowed).

    Raises SettingsError for options out of range, MeasurementError for a
    measurement or target that cannot be used, FitError when no design the
    library accepts was found.
    """
    started = time.perf_counter()
    if isinstance(rate, bool) or rate not in RATES:
        raise _refused("rate", "sample rate %r Hz is not supported; supported: %s Hz"
                            % (rate, ", ".join(str(r) for r in RATES)))
    rate = int(rate)
    if isinstance(bands, bool) or not isinstance(bands, int) or not 1 <= bands <= MAX_BANDS:
        raise _refused("bands", "%r bands: a fit uses 1 to %d bands" % (bands, MAX_BANDS))
    try:
        level_rule = level_rule_name(level_rule)
    except SettingsError as e:
        raise _refused("level_rule", str(e)) from None
    if isinstance(gain_db, bool) or not isinstance(gain_db, (int, float)) or not math.isfinite(gain_db):
        raise _refused("gain", "requested gain %r dB: it must be a finite number" % (gain_db,))
    if isinstance(points_per_octave, bool) or not isinstance(points_per_octave, int) \
            or not 2 <= points_per_octave <= 384:
        raise _refused("points", "points per octave %r: use 2 to 384" % (points_per_octave,))
    if smoothing is not None and not (isinstance(smoothing, (int, float)) and smoothing > 0
                                      and math.isfinite(smoothing)):
        raise _refused("smoothing", "smoothing 1/%r octave: give a number above 0" % (smoothing,))
    if not math.isfinite(float(tilt_db_per_octave)):
        raise _refused("tilt", "tilt %r dB per octave: it must be a finite number"
                            % (tilt_db_per_octave,))
    names = kind_names(kinds)
    limits = check_limits(rate, min_hz, max_hz, gain_limits_db, q_limits, freq_limits_hz)

    meas = as_response(measurement, "measurement")
    if smoothing:
        meas = _smoothed(meas, smoothing)
    tgt, tilt = target_response(target, tilt_db_per_octave)
    lo = max(limits.min_hz, meas.freq_hz[0], tgt.freq_hz[0] if tgt is not None else 0.0)
    hi = min(limits.max_hz, meas.freq_hz[-1], tgt.freq_hz[-1] if tgt is not None else math.inf)
    if not lo < hi:
        raise _no_overlap(meas, tgt, limits)
    count = max(int(math.ceil(math.log2(hi / lo) * points_per_octave)), 1) + 1
    if count < 4:
        raise _no_overlap(meas, tgt, limits)
    grid = np.geomspace(lo, hi, count)
    meas_db = _at(meas, grid)
    tgt_db = _at(tgt, grid) if tgt is not None else np.zeros_like(grid)
    if tilt:
        tgt_db = tgt_db + tilt * np.log2(grid / 1000.0)
    desired = tgt_db - meas_db

    choices = kind_choices(names, bands)
    problem = _Problem(grid, desired, rate, level_rule, gain_db, choices[0], limits)
    try:
        # Each way of using the allowed kinds: its ideal fit and where that
        # leads on the quantised chain; the search goes on from the best.
        tried = []
        for kinds in choices:
            problem.set_kinds(kinds)
            ideal = _ideal_fit(problem)
            e, _ = aligned_error(problem.ideal_db(ideal), desired)
            start, value = _quantised_start(problem, ideal)
            tried.append((kinds, ideal, float(np.mean(e * e)), start, value))
        # The usual method: the ideal fit with the lowest ideal error,
        # designed as it is.
        base_kinds, ideal = min(tried, key=lambda t: t[2])[:2]
        problem.set_kinds(base_kinds)
        baseline_db, _ = problem.quantised(ideal)
        # The compass search goes on from the best start, and from the one
        # without shelves too (a start is no sure guide to where the search
        # ends), so that allowing shelves never ends worse than peaking
        # bands alone; each has the budget of designs.
        first = min(tried, key=lambda t: t[4])
        searched = [first] + [t for t in tried[-1:] if t is not first and t[3] is not None]
        if first[3] is None:
            raise FitError("no design the library accepts was found for %d bands at %d Hz "
                           "(every candidate was refused)" % (bands, rate))
        best = math.inf
        for kinds, _, _, start_p, start in searched:
            problem.set_kinds(kinds)
            p, value = _searched(problem, start_p, start, problem.designs + max_designs)
            if value < best:
                best_kinds, best_p, best = kinds, p, value
        problem.set_kinds(best_kinds)
        # Never worse than the usual method: should the search end above the
        # ideal fit designed as it is (its values off the decimal lattice),
        # that design is the answer.
        if baseline_db is not None:
            e, _ = aligned_error(baseline_db, desired)
            if float(np.sqrt(np.mean(e * e))) < best:
                best_p = ideal
                problem.set_kinds(base_kinds)
        db, words = problem.quantised(best_p)
        designs = problem.designs
    finally:
        problem.close()

    settings = Settings(rate=rate, level_rule=level_rule, gain_db=float(gain_db),
                        bands=[band_object(k, f, g, q)
                               for k, (f, g, q) in zip(problem.kinds, best_p)])
    result = design(settings)
    if not np.array_equal(result.words, words):
        raise PeqError("the fitted bands designed again gave other words than in the search")

    out = FitResult()
    out.result, out.settings = result, settings
    out.limits, out.kinds, out.points_per_octave = limits, tuple(problem.kinds), points_per_octave
    out.allowed_kinds = names
    out.measurement_name = meas.name
    out.target_name = "flat" if tgt is None else tgt.name
    if tilt:
        out.target_name += " with a tilt of %+g dB per octave" % tilt
    out.freq_hz, out.measurement_db, out.target_db = grid, meas_db, tgt_db
    out.eq_db = db
    out.error_db, out.offset_db = aligned_error(db, desired)
    out.rms_db = float(np.sqrt(np.mean(out.error_db ** 2)))
    out.max_db = float(np.max(np.abs(out.error_db)))
    # The same bands as ideal filters: the library's own unquantised biquads
    # of the returned design (the fit's workspace is gone by now).
    out.ideal_eq_db = np.sum(_to_db(_power_rows(result.bands_designed, problem.trig)), axis=0)
    e, _ = aligned_error(out.ideal_eq_db, desired)
    out.ideal_error_db = e
    out.ideal_rms_db = float(np.sqrt(np.mean(e ** 2)))
    out.ideal_max_db = float(np.max(np.abs(e)))
    out.baseline_params = ideal
    if baseline_db is None:
        out.baseline_rms_db = out.baseline_max_db = None
    else:
        e, _ = aligned_error(baseline_db, desired)
        out.baseline_rms_db = float(np.sqrt(np.mean(e ** 2)))
        out.baseline_max_db = float(np.max(np.abs(e)))
    out.designs = designs
    out.seconds = time.perf_counter() - started
    return out


def _no_overlap(meas, tgt, limits):
    what = "%s: its data (%g .. %g Hz)" % (meas.name, meas.freq_hz[0], meas.freq_hz[-1])
    if tgt is not None:
        what += " and those of the target %s (%g .. %g Hz)" % (tgt.name, tgt.freq_hz[0],
                                                               tgt.freq_hz[-1])
    return MeasurementError("%s leave no overlap with the fit range %g .. %g Hz"
                            % (what, limits.min_hz, limits.max_hz))


__all__ = ["fit", "FitResult", "FitError", "kind_names", "tidy", "check_limits",
           "aligned_error", "DEFAULT_BANDS", "DEFAULT_MIN_HZ", "DEFAULT_MAX_HZ"]
