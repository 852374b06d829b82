"""design(): settings in, the DSP words and everything they mean out."""

import functools
import math

import numpy as np

from . import _api, _format_api, _library
from .document import document_of, library_settings
from .errors import DesignError, OutputError, SettingsError, SettingsTypeError
from .response import biquad_response
from .settings import (HOST_BANDS, SHELVES, HighPass, LowPass, Peaking,
                       Settings, band_label, level_rule_text, shown)
from .words import decode_words


def _number_or_nan(value):
    try:
        return float(value)
    except (TypeError, ValueError, OverflowError):
        return math.nan


def band_entry(band, rate):
    """(kind, freq_hz, gain_db, bw_hz, q) of a band as the library takes it,
    without any check: a width the band cannot give at this rate is NaN, and
    the library's rules then say why."""
    f = _number_or_nan(band.freq_hz)
    if isinstance(band, Peaking):
        try:
            bw = band.bandwidth_hz(rate)
        except (ArithmeticError, TypeError, ValueError):
            bw = math.nan
        return (_api.KIND_PEAKING, f, _number_or_nan(band.gain_db), _number_or_nan(bw), 0.0)
    if isinstance(band, LowPass):
        kind = _api.KIND_HIGHPASS if isinstance(band, HighPass) else _api.KIND_LOWPASS
        return (kind, f, 0.0, 0.0, _number_or_nan(band.q))
    gain = _number_or_nan(band.gain_db) if isinstance(band, SHELVES) else 0.0
    q = 0.0
    if hasattr(band, "q_value"):
        try:
            q = _number_or_nan(band.q_value())
        except (ArithmeticError, TypeError, ValueError):
            q = math.nan
    return (band.number, f, gain, 0.0, q)


def ideal_biquad(band, rate):
    """A band's unquantised biquad (b0, b1, b2, a1, a2), a1 and a2 in the
    denominator's own sign, exactly as the library designs it
    (peq_band_design); a designed band's own biquad is also in
    Result.bands_designed."""
    return _api.band_design(_library.load(), rate, band_entry(band, rate))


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


def _copy(array, dtype):
    """A numpy copy of a ctypes array, through its buffer."""
    return np.frombuffer(array, dtype=dtype).copy()


def _biquads(array, count):
    """(count, 5) b0, b1, b2, a1, a2 from a ctypes array of Biquad structs."""
    return np.frombuffer(array, dtype=np.float64).reshape(-1, 5)[:count].copy()


class Stage:
    """One stage of the cascade as the DSP runs it, with the library's
    figures of it (peq_design_figures)."""

    def __init__(self, position, band_index, band, coefs, figures):
        self.position = position      # stage index in the cascade
        self.band_index = band_index  # index of its band in Settings.bands
        self.band = band
        self.coefs = coefs            # quantised b0, b1, b2, a1, a2 (numpy)
        # Peak of stages 0 .. position, before the output gain, dB.
        self.peak_db = figures.peak_db
        # How far that peak stays below the staging limit of the cascade, a
        # gain of 4 (negative: above it).
        self.headroom_db = figures.headroom_db
        # Numerator coefficients on the top step of their range.
        self.at_limit = [name for bit, name in _format_api.AT_LIMIT_NAMES
                         if figures.at_limit & bit]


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

    @functools.cached_property
    def figures(self):
        """The library's figures of the design (peq_design_figures, a
        _format_api.Figures): each stage's partial-cascade peak, headroom and
        coefficients on the top step, the chain's peak, the intended level,
        the quantisation deviation and the frequencies it is looked for on.
        OutputError if the library finds the result is not one of these
        settings."""
        figures = _format_api.design_figures(_library.load(), self._document, self._raw)
        if figures is None:
            raise OutputError(self._write(_format_api.OUTPUT_C_HEADER)[1])
        return figures

    @functools.cached_property
    def stage_list(self):
        """The Stage of every cascade position, in cascade order."""
        return [Stage(pos, int(k), self.settings.bands[int(k)], self.stages[pos],
                      self.figures.stages[pos])
                for pos, k in enumerate(self.order)]

    @property
    def chain_peak_db(self):
        """Peak of the chain the DSP runs, its output gain included."""
        return self.figures.chain_peak_db

    @property
    def intended_level_db(self):
        """Level of the chain against the designed response that the level
        rule gives, before any limit of the output gain's range."""
        return self.figures.intended_level_db

    @property
    def staging_limit_db(self):
        """The staging limit of every partial cascade, a gain of 4, in dB."""
        return self.figures.staging_limit_db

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
        return self.figures.output_gain_db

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

    def plot_frequencies(self, points=None):
        """Log-spaced frequencies from the lowest to the highest frequency of
        the library's quantisation check (10 Hz to just below fs/2; its
        number of points unless `points` is given), with the band
        frequencies added."""
        fig = self.figures
        start = fig.deviation_from_hz
        f = np.geomspace(start, fig.deviation_to_hz,
                         fig.deviation_points if points is None else points)
        top = self.settings.rate / 2.0
        extra = [b.freq_hz for b in self.settings.bands if start <= b.freq_hz < top]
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

    def written(self, output, name=None, origin=None):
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
            raise OutputError(self.written(_format_api.OUTPUT_C_HEADER)[1])
        return tuple(notes)

    def notes(self):
        """The library's plain-language warnings (peq_design_notes): a silent
        or saturated output gain, a visible quantisation effect and the
        stages behind it, a cut requested gain. OutputError if the library
        finds the result is not one of these settings."""
        return list(self._notes)

    def level_rule_text(self):
        return level_rule_text(self.settings.level_rule)


def _reason(lib, rate, entry, in_design):
    """The library's text of why one band cannot be designed: the first
    rule it breaks alone, or, for a band that fails only with the others of
    a design (in_design), that."""
    reason, _ = _api.band_check(lib, rate, entry)
    if reason == _api.REASON_NONE and in_design:
        reason = _api.REASON_IN_CASCADE
    return _api.reason_text(lib, rate, entry, reason)


def band_reason(band, rate):
    """Why the library finds a band unusable, in its own words
    (peq_band_check and peq_band_reason_text): the first rule the band breaks
    alone, or that it fails only in a design with other bands."""
    return _reason(_library.load(), rate, band_entry(band, rate), True)


def _fail(lib, formed, raw):
    """DesignError for a design the library refused (formed: the
    peq_settings it was given, raw: peq_design's result), in the library's
    words (peq_design_refusal), naming the band where it names one."""
    band = raw.failing_band if 0 <= raw.failing_band < formed.band_count else None
    raise DesignError(_format_api.design_refusal(lib, formed, raw), raw.code, band)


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
        raise SettingsTypeError("design() takes a peq.Settings, not %s" % shown(settings))
    if rounding is not None and (not isinstance(rounding, str) or rounding not in _api.ROUNDINGS):
        raise SettingsError("rounding %s is not one of %s"
                            % (shown(rounding), ", ".join(sorted(_api.ROUNDINGS))))
    lib = _library.load()
    _require_kinds(lib, settings)
    # The one route to a design: the settings' document, formed by the
    # library (peq_document_settings), designed by peq_design.
    formed = library_settings(settings)[1]
    raw = _api.run(lib, formed, _api.ROUNDINGS[rounding or "nearest"])
    if raw.code != _api.OK:
        _fail(lib, formed, raw)
    return Result(settings, raw, rounding)


# The diagnostic files have their own module; the name stays here too.
from .diagnostic_files import write_diagnostic_files  # noqa: E402

__all__ = ["design", "write_diagnostic_files", "Result", "Stage", "decode_words",
           "band_reason"]
