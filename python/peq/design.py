"""design(): settings in, the DSP words and everything they mean out."""

import math

import numpy as np

from . import _backend
from .errors import DesignError, PeqError
from .settings import LEVEL_RULE_TEXT, HighPass, Peaking, Settings, band_label, validate

TWO_PI = 6.283185307179586
# The level rules' ceilings as the library uses them (dB of 8 and 4, rounded).
KEPT_PEAK_CEILING_DB = 18.0618
NORMALISED_CEILING_DB = 12.0412
# Step limits of the 24-bit counts and the fraction bits of the word block.
HIGHEST_COUNT = 8388607
LOWEST_COUNT = -8388608
OUTPUT_GAIN_MAX = HIGHEST_COUNT / 262144.0
OUTPUT_GAIN_MIN = LOWEST_COUNT / 262144.0
# Differences between the quantised chain and the ideal response below this
# are rounding, not worth a word in the summary.
QUANTISATION_NOTE_DB = 0.1
# Levels below this are not compared (the chain is silent there).
FLOOR_DB = -120.0


def ideal_biquad(band, rate):
    """The band's unquantised biquad (b0, b1, b2, a1, a2), a1 and a2 in the
    denominator's own sign, with the library's formulas and operand order."""
    fs = float(rate)
    if isinstance(band, Peaking):
        f = float(band.freq_hz)
        w0 = (f * TWO_PI) / fs
        a = math.sqrt(math.pow(10.0, band.gain_db / 20.0))
        q = f / band.bandwidth_hz(rate)
        alpha = math.sin(w0) / (q + q)
        at = alpha * a
        ao = alpha / a
        a0 = ao + 1.0
        c = math.cos(w0)
        b1 = (c * -2.0) / a0
        return ((at + 1.0) / a0, b1, (1.0 - at) / a0, b1, (1.0 - ao) / a0)
    w0 = (float(band.freq_hz) * TWO_PI) / fs
    alpha = math.sin(w0) / (band.q + band.q)
    c = math.cos(w0)
    a0 = alpha + 1.0
    if isinstance(band, HighPass):
        t = c + 1.0
        b0 = (t * 0.5) / a0
        b1 = -t / a0
    else:
        t = 1.0 - c
        b0 = (t * 0.5) / a0
        b1 = t / a0
    return (b0, b1, b0, (c * -2.0) / a0, (1.0 - alpha) / a0)


def cascade_order(bands):
    """Band indices in the order the library runs them: highest gain first
    (low- and high-pass bands count as 0 dB), equal gains by index."""
    keys = [b.gain_db if isinstance(b, Peaking) else 0.0 for b in bands]
    return sorted(range(len(bands)), key=lambda k: (-keys[k], k))


def biquad_response(coefs, freq_hz, rate):
    """Complex response of biquads (rows b0, b1, b2, a1, a2) multiplied
    together, at freq_hz (array)."""
    w = TWO_PI * np.asarray(freq_hz, dtype=float) / float(rate)
    z1 = np.exp(-1j * w)
    z2 = z1 * z1
    h = np.ones_like(z1)
    for b0, b1, b2, a1, a2 in np.atleast_2d(coefs):
        h = h * (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2)
    return h


def to_db(h):
    with np.errstate(divide="ignore"):
        return 20.0 * np.log10(np.abs(h))


def decode_words(words):
    """(stages, output_gain) from a word block: stages as an (N, 5) array of
    b0, b1, b2, a1, a2 (denominator sign), exactly the values the DSP runs."""
    w = np.asarray(words, dtype=np.int16).astype(np.int64)
    if w.size < 3:
        raise PeqError("word block of %d words is too short" % w.size)
    n = int(w[0])
    if n < 1 or w.size != 10 * n + 3:
        raise PeqError("word block of %d words does not hold %d stages" % (w.size, n))
    hi = w[1::2]
    lo = w[2::2] & 0xFFFF
    values = (hi << 16) | lo  # sign from the high half
    stage_values = values[: 5 * n].reshape(n, 5).astype(float)
    scale = np.array([2.0 ** 31, 2.0 ** 30, 2.0 ** 31, 2.0 ** 30, 2.0 ** 31])
    return stage_values / scale, float(values[5 * n]) / 2.0 ** 26


def intended_level_db(level_rule, gain_db, designed_peak_db):
    """Level of the chain against the designed response that the level rule
    asks for, before any limit of the output gain (the library's rescaling
    figure whenever the output gain is not saturated)."""
    if level_rule == "keep":
        if 10.0 ** (designed_peak_db / 20.0) > 8.0:
            return (KEPT_PEAK_CEILING_DB - designed_peak_db) + min(gain_db, 0.0)
        return min(gain_db, KEPT_PEAK_CEILING_DB - designed_peak_db)
    return min(gain_db, NORMALISED_CEILING_DB) - designed_peak_db


class Stage:
    """One stage of the cascade: the band it comes from and its coefficients."""

    def __init__(self, position, band_index, band, coefs, ideal, clipped, peak_db):
        self.position = position
        self.band_index = band_index
        self.band = band
        self.coefs = coefs          # quantised b0, b1, b2, a1, a2 (numpy)
        self.ideal = ideal          # unquantised, before the staging divisor
        self.clipped = clipped      # names of coefficients at a range limit
        self.peak_db = peak_db      # peak of stages 0 .. position, quantised

    @property
    def headroom_db(self):
        """How far the signal after this stage stays below full scale for a
        full-scale sine at the worst frequency (negative: it can exceed it)."""
        return -self.peak_db


class Result:
    """A designed equaliser. Arrays are numpy; dB figures are floats."""

    def __init__(self, settings, raw):
        self.settings = settings
        rate = settings.rate
        self.words = np.asarray(raw.words, dtype=np.int16)
        self.stage_coefs, self.output_gain = decode_words(self.words)
        self.order = cascade_order(settings.bands)
        self.designed_peak_db = raw.designed_peak_db
        self.gain_ceiling_db = raw.gain_ceiling_db
        self.rescaling_db = raw.rescaling_db
        self.curve_freq_hz = raw.curve_freq_hz
        self.curve_db = raw.curve_db
        self.files = dict(raw.files)
        self.ideal_coefs = np.array([ideal_biquad(b, rate) for b in settings.bands])
        self.intended_level_db = intended_level_db(settings.level_rule, settings.gain_db,
                                                   self.designed_peak_db)
        self.saturated = (self.output_gain in (OUTPUT_GAIN_MAX, OUTPUT_GAIN_MIN)
                          and self.rescaling_db < self.intended_level_db - 1e-9)

        grid = np.arange(0, int(rate) // 2, dtype=float)  # the library's grid
        h = np.ones(grid.size, dtype=complex)
        self.stages = []
        for pos, k in enumerate(self.order):
            coefs = self.stage_coefs[pos]
            h = h * biquad_response(coefs, grid, rate)
            peak = float(np.max(np.abs(h)))
            self.stages.append(Stage(pos, k, settings.bands[k], coefs, self.ideal_coefs[k],
                                     _clipped(coefs), 20.0 * math.log10(peak) if peak > 0 else -math.inf))
        self.chain_peak_db = float(np.max(to_db(h * self.output_gain)))

    # -- responses -------------------------------------------------------
    @property
    def sos(self):
        """Second-order sections (b0, b1, b2, 1, a1, a2) of the quantised
        stages, in cascade order, for scipy.signal; the output gain is not in
        them."""
        n = len(self.stage_coefs)
        return np.column_stack([self.stage_coefs[:, :3], np.ones(n), self.stage_coefs[:, 3:]])

    @property
    def output_gain_db(self):
        return 20.0 * math.log10(abs(self.output_gain)) if self.output_gain else -math.inf

    def response(self, freq_hz):
        """Complex response of the chain the DSP runs (quantised stages times
        the output gain) at freq_hz."""
        return biquad_response(self.stage_coefs, freq_hz, self.settings.rate) * self.output_gain

    def ideal_response(self, freq_hz, level_db=None):
        """Complex response of the unquantised bands at the level the settings
        ask for (or level_db against the designed response)."""
        level = self.intended_level_db if level_db is None else level_db
        h = biquad_response(self.ideal_coefs, freq_hz, self.settings.rate)
        return h * 10.0 ** (level / 20.0)

    def band_response(self, k, freq_hz):
        """Complex response of band k alone, unquantised."""
        return biquad_response(self.ideal_coefs[k], freq_hz, self.settings.rate)

    def plot_frequencies(self, points=1500):
        """Log-spaced frequencies from 10 Hz to just below fs/2, with the band
        frequencies added."""
        top = self.settings.rate / 2.0
        f = np.geomspace(10.0, top * 0.9999, points)
        extra = [b.freq_hz for b in self.settings.bands if 10.0 <= b.freq_hz < top]
        return np.unique(np.concatenate([f, extra]))

    def quantisation_deviation(self, freq_hz=None):
        """(largest |quantised - ideal| in dB, its frequency, frequencies where
        it exceeds QUANTISATION_NOTE_DB), against the ideal at the level the
        DSP really runs, where the ideal is above FLOOR_DB."""
        f = self.plot_frequencies() if freq_hz is None else np.asarray(freq_hz, dtype=float)
        q = to_db(self.response(f))
        i = to_db(self.ideal_response(f, self.rescaling_db))
        ok = i > FLOOR_DB
        if not np.any(ok):
            return 0.0, None, f[:0]
        d = np.where(ok, np.abs(np.nan_to_num(q - i, nan=np.inf, posinf=np.inf, neginf=np.inf)), 0.0)
        j = int(np.argmax(d))
        return float(d[j]), float(f[j]), f[d > QUANTISATION_NOTE_DB]

    # -- words for people ------------------------------------------------
    def notes(self):
        """Plain-language warnings: a saturated output gain, a visible
        quantisation effect and the stages behind it, a cut requested gain."""
        out = []
        if self.saturated:
            out.append("output gain saturated: the DSP runs %.6f (%.2f dB), the largest it can "
                       "carry; the chain is %.2f dB below the level the settings ask for"
                       % (self.output_gain, self.output_gain_db,
                          self.intended_level_db - self.rescaling_db))
        worst, at, where = self.quantisation_deviation()
        if worst > QUANTISATION_NOTE_DB:
            low = where[where < self.settings.rate / 8.0]
            span = ("below %.0f Hz" % low.max()) if low.size else "in places"
            text = ("quantisation: the chain departs from the ideal response by up to %.2f dB "
                    "(at %.1f Hz; more than %.1f dB %s)" % (worst, at, QUANTISATION_NOTE_DB, span))
            causes = [s for s in self.stages if "b0" in s.clipped and "b2" in s.clipped]
            for s in causes:
                text += ("; stage %d, %s, has b0 and b2 at the top of their range, so its "
                         "numerator no longer sums to zero at 0 Hz"
                         % (s.position, band_label(s.band_index, s.band)))
            out.append(text)
        if self.gain_ceiling_db is not None and self.settings.gain_db > self.gain_ceiling_db:
            out.append("requested gain %+.2f dB is above the ceiling %+.2f dB of the level rule; "
                       "the ceiling is applied" % (self.settings.gain_db, self.gain_ceiling_db))
        return out

    def level_rule_text(self):
        return LEVEL_RULE_TEXT[self.settings.level_rule]


def _clipped(coefs):
    """Names of the stage's numerator coefficients at the top step of their
    range, where rounding is cut short (the bottom, -1 or -2, is exact)."""
    names = []
    for name, value, unit in (("b0", coefs[0], 2.0 ** 23), ("b1", coefs[1], 2.0 ** 22),
                              ("b2", coefs[2], 2.0 ** 23)):
        if value * unit == HIGHEST_COUNT:
            names.append(name)
    return names


_REASONS = {
    -1: "sample rate not supported",
    -2: "a band has an unknown type",
    -3: "no slot",
    -4: "band count outside 1 .. 16",
}


def _band_reason(band, rate):
    """Why the library finds a band unusable, recomputed from its biquad."""
    try:
        c = ideal_biquad(band, rate)
    except (OverflowError, ValueError, ZeroDivisionError):
        return "its coefficients are not finite numbers"
    if not all(math.isfinite(x) for x in c):
        return "its coefficients are not finite numbers"
    if c[0] == 0.0 and c[1] == 0.0 and c[2] == 0.0:
        return "its numerator is zero (it would silence the chain)"
    roots = np.roots([1.0, c[3], c[4]])
    radius = float(np.max(np.abs(roots)))
    if radius > 1.0:
        return "a pole lies outside the unit circle (radius %.6g)" % radius
    if radius == 1.0:
        return "a pole lies on the unit circle"
    return "its response or the gain staging leaves the range of doubles (gain too large)"


def design(settings, diagnostic_files=False):
    """Designs `settings` (a Settings) through the library; returns a Result.

    Raises SettingsError for settings outside the library's limits and
    DesignError when the library rejects a band. With diagnostic_files the
    library's four text files come back as bytes in Result.files.
    """
    if not isinstance(settings, Settings):
        raise TypeError("design() takes a peq.Settings")
    raw_bands = validate(settings)
    raw = _backend.run_design(float(settings.rate), settings.rescale_mode, float(settings.gain_db),
                              raw_bands, diagnostic_files)
    if raw.code == 0:
        return Result(settings, raw)
    if raw.code <= -10:
        k = -10 - raw.code
        band = settings.bands[k]
        raise DesignError("%s: the library rejects this band: %s"
                          % (band_label(k, band), _band_reason(band, settings.rate)), raw.code, k)
    raise DesignError("the library rejects the design (%d: %s)"
                      % (raw.code, _REASONS.get(raw.code, "unknown result")), raw.code)
