"""design(): settings in, the DSP words and everything they mean out."""

import functools
import math
import os

import numpy as np

from . import _api, _format_api, _host, _library
from .document import document_of
from .errors import DesignError, OutputError, PeqError, SettingsError
from .response import biquad_response, section_responses
from .kind_biquads import kind_biquad
from .settings import (HOST_BANDS, LEVEL_RULE_TEXT, HighPass, LowPass, Peaking, Settings,
                       band_label, host_kinds_only, validate)
from .words import decode_words

TWO_PI = 6.283185307179586
# The level rules' ceilings as the library applies them (dB of 8 and 4,
# rounded to four decimals).
KEPT_PEAK_CEILING_DB = 18.0618
KEPT_PEAK_CAP = 8.0
NORMALISED_CEILING_DB = 12.0412
# Top step count of a 24-bit coefficient: b0 and b2 end there when rounding
# 1.0 (the range stops one step short of it), b1 when rounding 2.0.
HIGHEST_COUNT = 8388607
# The gain staging keeps every partial cascade at or below a gain of 4.
STAGING_LIMIT_DB = 20.0 * math.log10(4.0)
# Frequencies of the plot: log-spaced from here to just below fs/2 (the
# library checks the quantisation on the same ones).
LOWEST_PLOT_HZ = 10.0
PLOT_POINTS = 2000


def ideal_biquad(band, rate):
    """A band's unquantised biquad (b0, b1, b2, a1, a2), a1 and a2 in the
    denominator's own sign, by the cookbook formulas (used to explain a
    rejected band; a designed band's own biquad comes from the library)."""
    if not isinstance(band, (Peaking, LowPass)):
        return kind_biquad(band, rate)
    fs = float(rate)
    f = float(band.freq_hz)
    w0 = (f * TWO_PI) / fs
    c = math.cos(w0)
    if isinstance(band, Peaking):
        a = math.sqrt(math.pow(10.0, band.gain_db / 20.0))
        q = f / band.bandwidth_hz(rate)
        alpha = math.sin(w0) / (q + q)
        a0 = (alpha / a) + 1.0
        b1 = (c * -2.0) / a0
        return ((alpha * a + 1.0) / a0, b1, (1.0 - alpha * a) / a0, b1, (1.0 - alpha / a) / a0)
    alpha = math.sin(w0) / (band.q + band.q)
    a0 = alpha + 1.0
    if isinstance(band, HighPass):
        t = c + 1.0
        b1 = -t / a0
    else:
        t = 1.0 - c
        b1 = t / a0
    b0 = (t * 0.5) / a0
    return (b0, b1, b0, (c * -2.0) / a0, (1.0 - alpha) / a0)


def format_db(value, sign=True):
    """A level for people: four decimals where that reads well, three
    significant digits for a figure too large for that, the word for an
    infinite one."""
    if value != value:
        return "undefined"
    if math.isinf(value):
        return ("-inf dB" if value < 0 else ("+inf dB" if sign else "inf dB"))
    if abs(value) >= 1e5:
        return ("%+.3g dB" if sign else "%.3g dB") % value
    return ("%+.4f dB" if sign else "%.2f dB") % value


def intended_level_db(level_rule, limited_gain_db, designed_peak_db, resp_max):
    """Level of the chain against the designed response that the level rule
    gives, before any limit of the output gain's range."""
    if level_rule == "keep":
        if resp_max > KEPT_PEAK_CAP:
            return (KEPT_PEAK_CEILING_DB - designed_peak_db) + limited_gain_db
        return limited_gain_db
    return limited_gain_db - designed_peak_db


def _copy(array, dtype):
    """A numpy copy of a ctypes array, through its buffer."""
    return np.frombuffer(array, dtype=dtype).copy()


def _biquads(array, count):
    """(count, 5) b0, b1, b2, a1, a2 from a ctypes array of Biquad structs."""
    return np.frombuffer(array, dtype=np.float64).reshape(-1, 5)[:count].copy()


class Stage:
    """One stage of the cascade as the DSP runs it."""

    def __init__(self, position, band_index, band, coefs, peak_db, at_limit):
        self.position = position      # stage index in the cascade
        self.band_index = band_index  # index of its band in Settings.bands
        self.band = band
        self.coefs = coefs            # quantised b0, b1, b2, a1, a2 (numpy)
        self.peak_db = peak_db        # peak of stages 0 .. position, before the output gain
        self.at_limit = at_limit      # numerator coefficients on the top step of their range

    @property
    def headroom_db(self):
        """How far the peak after this stage stays below the staging limit
        of the cascade, a gain of 4 (negative: above it)."""
        return STAGING_LIMIT_DB - self.peak_db


class Result:
    """A designed equaliser: numpy arrays and float figures.

    words             int16 block for the DSP (word_count = 10 N + 3)
    stages            (N, 5) quantised b0, b1, b2, a1, a2 in cascade order,
                      a1 and a2 in the denominator's own sign
    order             band index of each stage
    bands_designed    (N, 5) unquantised biquad of each band, by band index
    output_gain       linear, applied by the DSP after the last stage
    curve_freq_hz, curve_db   the library's 4096-point curve of the chain
    """

    def __init__(self, settings, raw, rounding=None):
        # Only copies of what the library returned: everything derived from
        # it (the stages' peaks, responses, notes) is worked out when first
        # asked for, so that a design costs little more than the library call.
        # The library's writers and notes read the result struct itself,
        # kept as it came (design() makes a new one for every Result).
        self.settings = settings
        self._raw = raw
        # "nearest" or "faithful" where design() was asked for a rounding,
        # which the writers and notes then state; None otherwise.
        self.rounding = rounding
        n = len(settings.bands)
        self.words = _copy(raw.words, np.int16)[:raw.word_count]
        self.stages = _biquads(raw.stages, n)
        self.order = _copy(raw.band_order, np.int32)[:n].astype(int)
        self.bands_designed = _biquads(raw.bands_designed, n)
        self.output_gain = raw.output_gain
        self.magnitude_gain = raw.magnitude_gain
        self.resp_max = raw.resp_max
        self.designed_peak_db = raw.freq_resp_max_db
        self.gain_ceiling_db = raw.gain_ceiling_db
        self.rescaling_db = raw.rescaling_db
        self.limited_gain_db = raw.limited_gain_db
        self.saturated = bool(raw.output_saturated)
        self.headroom = raw.headroom
        self.stage_gain_product = raw.stage_gain_product
        self.first_divisor = raw.first_divisor
        self.curve_freq_hz = _copy(raw.curve_freq_hz, np.float64)
        self.curve_db = _copy(raw.curve_db, np.float64)
        self.intended_level_db = intended_level_db(settings.level_rule, self.limited_gain_db,
                                                   self.designed_peak_db, self.resp_max)

    @functools.cached_property
    def _partial_peaks(self):
        """Peak magnitudes of the quantised partial cascades (stages 0 .. s)
        on the library's grid of integer frequencies 0 .. fs/2 - 1."""
        grid = np.arange(0, int(self.settings.rate) // 2, dtype=float)
        h = np.cumprod(section_responses(self.stages, grid, self.settings.rate), axis=0)
        return np.max(np.abs(h), axis=1)

    @functools.cached_property
    def stage_list(self):
        """The Stage of every cascade position, in cascade order."""
        out = []
        for pos, peak in enumerate(self._partial_peaks):
            k = int(self.order[pos])
            coefs = self.stages[pos]
            peak_db = 20.0 * math.log10(peak) if peak > 0.0 else -math.inf
            out.append(Stage(pos, k, self.settings.bands[k], coefs, peak_db, _at_limit(coefs)))
        return out

    @functools.cached_property
    def chain_peak_db(self):
        """Peak of the chain the DSP runs, its output gain included."""
        peak = float(self._partial_peaks[-1]) * abs(self.output_gain)
        return 20.0 * math.log10(peak) if peak > 0.0 else -math.inf

    # -- responses -------------------------------------------------------
    @property
    def sos(self):
        """Second-order sections (b0, b1, b2, 1, a1, a2) of the quantised
        stages in cascade order, as scipy.signal takes them; the output gain
        is not in them."""
        n = len(self.stages)
        return np.column_stack([self.stages[:, :3], np.ones(n), self.stages[:, 3:]])

    @property
    def output_gain_db(self):
        return 20.0 * math.log10(abs(self.output_gain)) if self.output_gain else -math.inf

    def response(self, freq_hz):
        """Complex response of the chain the DSP runs (quantised stages
        times the output gain) at freq_hz."""
        return biquad_response(self.stages, freq_hz, self.settings.rate) * self.output_gain

    def ideal_response(self, freq_hz, level_db=None):
        """Complex response of the unquantised bands at the level the
        settings ask for (or at level_db against the designed response)."""
        level = self.intended_level_db if level_db is None else level_db
        h = biquad_response(self.bands_designed, freq_hz, self.settings.rate)
        return h * 10.0 ** (level / 20.0)

    def band_response(self, k, freq_hz):
        """Complex response of band k alone, unquantised."""
        return biquad_response(self.bands_designed[k], freq_hz, self.settings.rate)

    def plot_frequencies(self, points=PLOT_POINTS):
        """Log-spaced frequencies from 10 Hz to just below fs/2, with the
        band frequencies added."""
        top = self.settings.rate / 2.0
        f = np.geomspace(LOWEST_PLOT_HZ, top * 0.9999, points)
        extra = [b.freq_hz for b in self.settings.bands if LOWEST_PLOT_HZ <= b.freq_hz < top]
        return np.unique(np.concatenate([f, extra]))

    @property
    def silent(self):
        """True when the output gain rounds to 0 in the DSP's steps: the DSP
        then outputs nothing, whatever the library's curve shows."""
        return self.output_gain == 0.0

    # -- words for people ------------------------------------------------
    @functools.cached_property
    def _document(self):
        """The library's document of the settings, which its writers and
        notes take with the result."""
        return document_of(self.settings)

    def _write(self, output, name=None, origin=None):
        """(bytes, "") of the library's writer of one of the
        _format_api.OUTPUT_ forms for this design, or (None, its refusal)."""
        return _format_api.write_design(_library.load(), output, self._document, self._raw,
                                        name, origin, self._rounding_code)

    @property
    def _rounding_code(self):
        return None if self.rounding is None else _api.ROUNDINGS[self.rounding]

    @functools.cached_property
    def _notes(self):
        notes = _format_api.design_notes(_library.load(), self._document, self._raw,
                                         self._rounding_code)
        if notes is None:
            # The notes say no reason: the writers, which refuse the same
            # results, say it.
            raise OutputError(self._write(_format_api.OUTPUT_C_HEADER)[1])
        return tuple(notes)

    def notes(self):
        """The library's plain-language warnings (peq_design_notes): a silent
        or saturated output gain, a visible quantisation effect and the
        stages behind it, a cut requested gain. OutputError if the library
        finds the result is not one of these settings."""
        return list(self._notes)

    def level_rule_text(self):
        return LEVEL_RULE_TEXT[self.settings.level_rule]


def _at_limit(coefs):
    """Names of the numerator coefficients on the top step of their range,
    where the rounding was cut short (the bottom, -1 or -2, is exact)."""
    names = []
    for name, value, steps in (("b0", coefs[0], 2.0 ** 23), ("b1", coefs[1], 2.0 ** 22),
                               ("b2", coefs[2], 2.0 ** 23)):
        if value * steps == HIGHEST_COUNT:
            names.append(name)
    return names


def _quantised(value, bits):
    v = value * 2.0 ** bits + 0.5
    v = min(max(v, -8388608.0), 8388607.0)
    return math.floor(v) / 2.0 ** bits


def band_reason(band, rate):
    """Why the library finds a band unusable, worked out again from its
    cookbook biquad (the library's code says only which band)."""
    try:
        c = ideal_biquad(band, rate)
    except (OverflowError, ValueError, ZeroDivisionError):
        return "its coefficients are not finite numbers"
    if not all(math.isfinite(x) for x in c):
        return "its coefficients are not finite numbers"
    if c[0] == 0.0 and c[1] == 0.0 and c[2] == 0.0:
        return "its numerator is zero (it would silence the chain)"
    radius = float(np.max(np.abs(np.roots([1.0, c[3], c[4]]))))
    if radius > 1.0:
        return "a pole lies outside the unit circle (radius %.6g)" % radius
    a1 = _quantised(c[3], 22)
    a2 = _quantised(c[4], 23)
    if not (abs(a2) < 1.0 and abs(a1) < 1.0 + a2):
        # The poles crowd the circle at 0 Hz for a low frequency, at fs/2
        # for one close to it.
        where = ("too close to fs/2 = %g Hz" % (float(rate) / 2.0)
                 if float(band.freq_hz) > float(rate) / 4.0 else "too low for this rate")
        return ("rounded to the DSP's 24-bit steps its poles reach the unit circle "
                "(the frequency is %s)" % where)
    if radius == 1.0:
        return "a pole lies on the unit circle"
    return ("its stage cannot run once rounded to the DSP's steps, or its gain takes the "
            "design out of the range of doubles")


def _fail(settings, lib, code, band):
    if band is not None and 0 <= band < len(settings.bands):
        b = settings.bands[band]
        if code == _api.ERROR_BAND_KIND:
            reason = "its kind is not one the library designs"
        elif code == _api.ERROR_BAND_SETTING:
            reason = "its frequency, Q or gain is not a finite number above 0"
        else:
            reason = band_reason(b, settings.rate)
        raise DesignError("%s: the library rejects this band (%d, %s): %s"
                          % (band_label(band, b), code, _api.result_string(lib, code), reason),
                          code, band)
    raise DesignError("the library rejects the design (%d: %s)"
                      % (code, _api.result_string(lib, code)), code)


def _require_kinds(lib, settings):
    """A library older than 1.1 takes the kinds above 2 for unknown kinds:
    say so instead of reporting the band as unknown."""
    if lib.peq_version() >= _api.KINDS_VERSION:
        return
    for k, band in enumerate(settings.bands):
        if not isinstance(band, HOST_BANDS):
            raise DesignError("%s: the library %s is version %d, which designs no %s bands "
                              "(version 1.1 or later does)"
                              % (band_label(k, band), _library.library_path(),
                                 lib.peq_version(), band.label), _api.ERROR_BAND_KIND, k)


def design(settings, rounding=None):
    """Designs `settings` (a peq.Settings) through the library; a Result.

    Parameters
    ----------
    settings : peq.Settings
    rounding : None, "nearest" or "faithful"
        How each stage's coefficients are rounded to the DSP's 24-bit steps:
        "nearest" (and None, the default) each to its nearest step, as the
        design rules do; "faithful" the words of each stage chosen together
        to follow its design (peq_design_with_options, library 1.2.0 and
        later; docs/rounding.md). Given, the Result's writers and notes say
        which rounding made the words.

    Raises SettingsError for settings outside what the library designs and
    DesignError, naming the band and the reason, when it rejects one.
    """
    if not isinstance(settings, Settings):
        raise TypeError("design() takes a peq.Settings, not %r" % type(settings).__name__)
    if rounding is not None and rounding not in _api.ROUNDINGS:
        raise SettingsError("rounding %r is not one of %s"
                            % (rounding, ", ".join(sorted(_api.ROUNDINGS))))
    bands = validate(settings)
    lib = _library.load()
    _require_kinds(lib, settings)
    raw = _api.run(lib, _api.make_settings(float(settings.rate), settings.rescale_mode,
                                           float(settings.gain_db), bands),
                   _api.ROUNDINGS[rounding or "nearest"])
    if raw.code != _api.OK:
        _fail(settings, lib, raw.code, raw.failing_band if raw.failing_band >= 0 else None)
    return Result(settings, raw, rounding)


def write_diagnostic_files(settings, directory, result=None, shown_directory=None):
    """Designs `settings` once more through the host exports with their
    diagnostic files on, written into `directory`; returns the paths written.

    The words of that design must be those of design(settings) (or of
    `result`, its Result): a difference would mean the two interfaces of the
    library disagree, and is raised; so is a file the library could not
    write in full (a full disk), named as in `shown_directory` if given.
    """
    host_kinds_only(settings, "diagnostic files")
    if result is None:
        result = design(settings)
    bands = validate(settings)
    lib = _library.load()
    host = _host.run(lib, float(settings.rate), settings.rescale_mode, float(settings.gain_db),
                     bands, files_dir=directory)
    if host.code != 0 or not np.array_equal(host.words, result.words):
        raise PeqError("the host interface gave %s for a design the peq_ interface gave "
                       "%d words for" % ("result %d" % host.code if host.code else
                                         "other words", len(result.words)))
    written = []
    for name in _host.DIAGNOSTIC_FILES:
        path = os.path.join(directory, name)
        problem = _incomplete(path, name, result)
        if problem:
            raise PeqError("the library could not write %s in full (%s)"
                           % (os.path.join(shown_directory or directory, name), problem))
        written.append(path)
    return written


def _incomplete(path, name, result):
    """Why a diagnostic file is not the whole file the design writes (its
    line count, or its closing byte dump), or None when it is complete."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        return e.strerror or str(e)
    n = len(result.stages)
    if name == "coef_for_DSP_%d.txt" % _host.SLOT:
        tail = "".join("%04X " % (int(w) & 0xFFFF) for w in result.words).encode("ascii")
        return None if data.endswith(b"\r\n" + tail) else "its last line is cut short"
    lines = {"coef.txt": 2 * n + 7, "setting.txt": 9, "resp.txt": len(result.curve_db)}[name]
    found = data.count(b"\n")
    if found != lines or not data.endswith(b"\n"):
        return "%d of its %d lines" % (found, lines)
    return None


__all__ = ["design", "write_diagnostic_files", "Result", "Stage", "decode_words",
           "intended_level_db", "band_reason"]
