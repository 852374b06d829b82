"""fit(): bands that bring a measured response to a target, fitted by the
library (peq_fit, include/peq/peq_fit.h).

The error of a design is measurement + equaliser - target in dB on
log-spaced frequencies over the fit range, less its mean (an overall level
offset is not an error), where the equaliser is the chain the DSP runs: the
stages decoded from the library's words times the output gain. The search,
its rules (stage headroom, the chain's peak between the whole-Hz points,
no fighting bands, limited treble boosts, no more boost outside the fit
range than inside) and every default are the library's; this module turns
the package's arguments into peq_fit_options and the result into a
FitResult. docs/fit.md describes the search.
"""

import ctypes
import math
import time

import numpy as np

from . import _api, _fit_api, _library
from .design import design
from .errors import DesignError, LibraryNotFoundError, PeqError, SettingsError
from .measurement import MeasurementError, Response, as_response
from .settings import HighShelf, LowShelf, Peaking, Settings, level_rule_name

# Band kinds: the names the options take and the class of the package that
# builds the final settings.
KIND_ALIASES = {"pk": "peaking", "peaking": "peaking", "peq": "peaking",
                "ls": "lowshelf", "lowshelf": "lowshelf", "lsc": "lowshelf",
                "hs": "highshelf", "highshelf": "highshelf", "hsc": "highshelf"}
KIND_CLASS = {"peaking": Peaking, "lowshelf": LowShelf, "highshelf": HighShelf}
LIBRARY_KIND = {_api.KIND_PEAKING: "peaking", _api.KIND_LOW_SHELF: "lowshelf",
                _api.KIND_HIGH_SHELF: "highshelf"}
# The rules' fields of peq_fit_options, which fit() takes as keywords.
RULES = ("stage_headroom", "dense_peak", "fight_octaves", "fight_gain_db", "treble_hz",
         "treble_weight", "treble_max_boost_db", "treble_max_q", "outside_boost")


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


def defaults():
    """The library's defaults of every option (a peq_fit_options struct)."""
    return _fit_api.default_options(_library.load())


def kind_names(kinds):
    """The kind names ('peaking', 'lowshelf', 'highshelf') of a sequence or
    a comma-separated text such as 'pk,ls,hs'; raises SettingsError for
    unknown kinds (the library refuses shelves without peaking bands)."""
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
    return tuple(out)


def band_object(kind, freq_hz, gain_db, q):
    """The package's band of a kind; a peaking band keeps its Q."""
    return KIND_CLASS[kind](freq_hz, gain_db, q=q)


class Limits:
    """Limits of the fit: fit range, band frequency, gain and Q ranges."""

    def __init__(self, o):
        self.rate = o.sample_rate
        self.min_hz, self.max_hz = o.min_hz, o.max_hz
        self.gain_db = (o.min_gain_db, o.max_gain_db)
        self.q = (o.min_q, o.max_q)
        self.freq_hz = (o.band_min_hz or o.min_hz, o.band_max_hz or o.max_hz)


def _number(value, option, what):
    if isinstance(value, bool) or not isinstance(value, (int, float, np.integer, np.floating)):
        raise _refused(option, "%s %r: give a number" % (what, value))
    return value


def _whole(value, option, what):
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        raise _refused(option, "%s %r: give a whole number" % (what, value))
    return int(value)


def _pair(value, option, what):
    try:
        lo, hi = value
    except (TypeError, ValueError):
        raise _refused(option, "%s %r: give (low, high)" % (what, value)) from None
    return float(_number(lo, option, what)), float(_number(hi, option, what))


def _options(rate, bands, kinds, min_hz, max_hz, gain_limits_db, q_limits, freq_limits_hz,
             smoothing, tilt_db_per_octave, level_rule, gain_db, points_per_octave,
             max_designs, starts, seed, rules):
    o = defaults()
    if rate is not None:
        o.sample_rate = float(_number(rate, "rate", "sample rate"))
    if bands is not None:
        o.band_count = _whole(bands, "bands", "band count")
    o.kinds = sum(_fit_api.FIT_KINDS[k] for k in kind_names(kinds))
    if min_hz is not None:
        o.min_hz = float(_number(min_hz, "fit_range", "min_hz"))
    if max_hz is not None:
        o.max_hz = float(_number(max_hz, "fit_range", "max_hz"))
    if gain_limits_db is not None:
        o.min_gain_db, o.max_gain_db = _pair(gain_limits_db, "gain_limits", "band gain limits (dB)")
    if q_limits is not None:
        o.min_q, o.max_q = _pair(q_limits, "q_limits", "band Q limits")
    if freq_limits_hz is not None:
        o.band_min_hz, o.band_max_hz = _pair(freq_limits_hz, "freq_limits",
                                             "band frequency limits (Hz)")
    if smoothing is not None:
        o.smoothing = float(_number(smoothing, "smoothing", "smoothing"))
    o.tilt_db_per_octave = float(_number(tilt_db_per_octave, "tilt", "tilt"))
    if level_rule is not None:
        try:
            o.level_rule = {"normalise": _api.LEVEL_NORMALISE,
                            "keep": _api.LEVEL_KEEP_PEAK}[level_rule_name(level_rule)]
        except SettingsError as e:
            raise _refused("level_rule", str(e)) from None
    o.gain_db = float(_number(gain_db, "gain", "requested gain"))
    if points_per_octave is not None:
        o.points_per_octave = _whole(points_per_octave, "points", "points per octave")
    if max_designs is not None:
        o.max_designs = _whole(max_designs, "budget", "designs")
    if starts is not None:
        o.starts = _whole(starts, "budget", "starts")
    if seed is not None:
        o.seed = _whole(seed, "budget", "seed") & 0xFFFFFFFF
    for name, value in (rules or {}).items():
        if name not in RULES:
            raise _refused("rules", "%r is not a rule of the fit; the rules: %s"
                                % (name, ", ".join(RULES)))
        setattr(o, name, value)
    return o


def _measurement_arrays(value, name):
    """(Response, freq array, level array) as the library reads them."""
    r = as_response(value, name)
    f = np.ascontiguousarray(r.freq_hz, dtype=np.float64)
    y = np.ascontiguousarray(r.level_db, dtype=np.float64)
    return r, f, y


class FitResult:
    """The fitted design and what it achieves (figures of the library's fit).

    result        the peq.Result of the fitted settings (as peq.design gives)
    settings      its peq.Settings (with normalise: the keep rule and the
                  Preamp that gives the normalised level, see docs/fit.md)
    freq_hz       the log-spaced frequencies of the fit range the error is taken on
    measurement_db, target_db   both on freq_hz (the measurement as fitted,
                  smoothed if asked; the target with its tilt)
    eq_db         the chain the DSP runs (quantised stages times output gain)
    error_db      measurement + eq_db - target, less its mean (offset_db)
    rms_db, max_db            RMS and largest |error_db|
    weighted_rms_db           the same RMS as the fit minimises it (treble weight)
    before_rms_db, before_max_db   without the equaliser
    ideal_*       the same for the same bands as ideal filters
    baseline_*    the usual method: the best ideal fit quantised afterwards
    chain_peak_db, worst_headroom_db, inside_peak_db, outside_peak_db, preamp_db
                  the rules' figures (include/peq/peq_fit.h)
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
        lines.append("safety: worst stage headroom %+.2f dB, chain peak %+.2f dB (between the "
                     "whole-Hz points too), Preamp %+.2f dB; highest level %+.2f dB inside the "
                     "fit range, %s outside" % (
                         self.worst_headroom_db, self.chain_peak_db, self.preamp_db,
                         self.inside_peak_db,
                         "%+.2f dB" % self.outside_peak_db if math.isfinite(self.outside_peak_db)
                         else "nothing"))
        lines.append("error (measurement + equaliser - target), dB over the fit range:")
        lines.append("                                           RMS   largest")
        lines.append("  before: without the equaliser        %7.3f  %7.3f"
                     % (self.before_rms_db, self.before_max_db))
        lines.append("  DSP chain (quantised, the design)    %7.3f  %7.3f"
                     % (self.rms_db, self.max_db))
        lines.append("  the same bands as ideal filters      %7.3f  %7.3f"
                     % (self.ideal_rms_db, self.ideal_max_db))
        if self.baseline_rms_db is None:
            lines.append("  ideal fit, quantised afterwards      refused by the library")
        else:
            lines.append("  ideal fit, quantised afterwards      %7.3f  %7.3f"
                         % (self.baseline_rms_db, self.baseline_max_db))
        lines.append("  weighted as the fit minimises it     %7.3f" % self.weighted_rms_db)
        lines.append("designs evaluated: %d (%d starts) in %.2f s"
                     % (self.designs, self.starts, self.seconds))
        return "\n".join(lines) + "\n"

    def to_dict(self):
        return {
            "measurement": self.measurement_name, "target": self.target_name,
            "fit_range_hz": [self.limits.min_hz, self.limits.max_hz],
            "points": int(self.freq_hz.size), "points_per_octave": self.points_per_octave,
            "kinds": list(self.kinds), "kinds_allowed": list(self.allowed_kinds),
            "offset_db": self.offset_db,
            "before_rms_db": self.before_rms_db, "before_max_db": self.before_max_db,
            "rms_db": self.rms_db, "max_db": self.max_db,
            "weighted_rms_db": self.weighted_rms_db,
            "ideal_rms_db": self.ideal_rms_db, "ideal_max_db": self.ideal_max_db,
            "quantised_afterwards_rms_db": self.baseline_rms_db,
            "quantised_afterwards_max_db": self.baseline_max_db,
            "worst_stage_headroom_db": self.worst_headroom_db,
            "chain_peak_db": self.chain_peak_db, "preamp_db": self.preamp_db,
            "inside_peak_db": self.inside_peak_db,
            "outside_peak_db": self.outside_peak_db if math.isfinite(self.outside_peak_db)
            else None,
            "designs_evaluated": self.designs, "starts": self.starts,
        }


def _settings_of(s):
    """A peq.Settings of a peq_settings struct of the fit."""
    rule = "normalise" if s.level_rule == _api.LEVEL_NORMALISE else "keep"
    bands = []
    for k in range(s.band_count):
        b = s.bands[k]
        bands.append(band_object(LIBRARY_KIND[b.kind], b.freq_hz, b.gain_db, b.q))
    return Settings(rate=int(s.sample_rate), level_rule=rule, gain_db=s.gain_db, bands=bands)


def fit(measurement, target="flat", rate=None, bands=None, kinds=("peaking",), min_hz=None,
        max_hz=None, gain_limits_db=None, q_limits=None, freq_limits_hz=None, smoothing=None,
        tilt_db_per_octave=0.0, level_rule=None, gain_db=0.0, points_per_octave=None,
        max_designs=None, starts=None, seed=None, progress=None, rounding=None, **rules):
    """Fits bands that bring `measurement` to `target`; a FitResult.

    Parameters
    ----------
    measurement, target : file name, peq.measurement.Response or
        (freq_hz, level_db) arrays; target also 'flat' (or None).
    rate : sample rate in Hz (library default 48000).
    bands : 1 to 16 (default 10).
    kinds : band kinds, 'pk', 'ls', 'hs' or a text 'pk,ls,hs' (default peaking).
    min_hz, max_hz : the fit range in Hz (default 20 .. 16000).
    gain_limits_db, q_limits, freq_limits_hz : (low, high) of each band
        (defaults -12 .. +12 dB, Q 0.3 .. 8, the fit range).
    smoothing : 1/N octave smoothing of the measurement (None: none).
    tilt_db_per_octave : added to the target, 0 dB at 1 kHz.
    level_rule, gain_db : as in peq.Settings (default normalise, 0 dB).
    points_per_octave : density of the log-spaced frequencies of the error (24).
    max_designs, starts, seed : the search's budget of library designs, its
        starts on ideal filters and their seed.
    progress : called with the fraction done (0 .. 1); a true return stops
        the fit (FitError).
    rounding : None, "nearest" or "faithful", as for peq.design(): the
        candidates are designed in that rounding, so that the error is
        measured on its chain, and the FitResult's result is that design
        (a faithful design costs about 20 times a nearest one).
    **rules : the safety rules of peq_fit_options (stage_headroom, dense_peak,
        fight_octaves, fight_gain_db, treble_hz, treble_weight,
        treble_max_boost_db, treble_max_q, outside_boost).

    Raises SettingsError for options out of range (its `option` names which),
    MeasurementError for a measurement or target that cannot be used,
    FitError when no design the library accepts was found.
    """
    started = time.perf_counter()
    o = _options(rate, bands, kinds, min_hz, max_hz, gain_limits_db, q_limits, freq_limits_hz,
                 smoothing, tilt_db_per_octave, level_rule, gain_db, points_per_octave,
                 max_designs, starts, seed, rules)
    if rounding is not None:
        if not isinstance(rounding, str) or rounding not in _api.ROUNDINGS:
            raise _refused("rounding", "rounding %r is not one of %s"
                           % (rounding, ", ".join(sorted(_api.ROUNDINGS))))
        o.rounding = _api.ROUNDINGS[rounding]
    names = kind_names(kinds)
    meas, mf, my = _measurement_arrays(measurement, "measurement")
    flat = target is None or (isinstance(target, str) and target.strip().lower() == "flat")
    tgt = tf = ty = None
    if not flat:
        tgt, tf, ty = _measurement_arrays(target, "target")
    callback = None
    if progress is not None:
        callback = _fit_api.PROGRESS(lambda user, fraction: 1 if progress(fraction) else 0)
        o.progress = callback
    lib = _library.load()
    if o.rounding != _api.ROUNDING_NEAREST and getattr(lib, "peq_design_with_options", None) is None:
        raise LibraryNotFoundError(
            "%s lacks peq_design_with_options: the faithful rounding needs the peq library "
            "1.2.0 or later" % getattr(lib, "peq_path", "the peq library"))
    code, message, r, curves = _fit_api.run_fit(
        lib, _fit_api.curve(mf, my), _fit_api.curve(tf, ty) if not flat else None, o)
    if code == _fit_api.FIT_ERROR_OPTION:
        raise _refused(_fit_api.FIT_OPTIONS.get(r.failing_option), message)
    if code == _fit_api.FIT_ERROR_MEASUREMENT:
        if message.startswith("measurement") and isinstance(measurement, str):
            message = measurement + message[len("measurement"):]
        elif message.startswith("target") and isinstance(target, str):
            message = target + message[len("target"):]
        raise MeasurementError(message)
    if code in (_fit_api.FIT_ERROR_NOT_FOUND, _fit_api.FIT_CANCELLED):
        raise FitError(message)
    if code == _fit_api.ERROR_NO_MEMORY:
        raise MemoryError(message)
    if code != _api.OK:
        raise PeqError("peq_fit: %s (%d)" % (message, code))

    settings = _settings_of(r.settings)
    result = design(settings, rounding)
    words = np.ctypeslib.as_array(r.design.words)[:r.design.word_count]
    if not np.array_equal(result.words, words):
        raise PeqError("the fitted bands designed again gave other words than the fit")

    out = FitResult()
    out.result, out.settings = result, settings
    out.limits, out.points_per_octave = Limits(o), o.points_per_octave
    out.kinds = tuple(LIBRARY_KIND[r.settings.bands[k].kind] for k in range(r.settings.band_count))
    out.allowed_kinds = names
    out.measurement_name = meas.name
    out.target_name = "flat" if flat else tgt.name
    if o.tilt_db_per_octave:
        out.target_name += " with a tilt of %+g dB per octave" % o.tilt_db_per_octave
    (out.freq_hz, out.measurement_db, out.target_db, out.eq_db, out.ideal_eq_db,
     out.error_db) = curves
    out.offset_db = r.offset_db
    out.rms_db, out.max_db, out.weighted_rms_db = r.rms_db, r.max_db, r.weighted_rms_db
    out.before_rms_db, out.before_max_db = r.before_rms_db, r.before_max_db
    out.ideal_rms_db, out.ideal_max_db = r.ideal_rms_db, r.ideal_max_db
    e = out.measurement_db + out.ideal_eq_db - out.target_db
    out.ideal_error_db = e - np.mean(e)
    if math.isnan(r.baseline_rms_db):
        out.baseline_rms_db = out.baseline_max_db = None
    else:
        out.baseline_rms_db, out.baseline_max_db = r.baseline_rms_db, r.baseline_max_db
    out.baseline_weighted_rms_db = r.baseline_weighted_rms_db
    out.baseline_settings = _settings_of(r.baseline)
    out.baseline_params = np.array([(b.freq_hz, b.gain_db, b.q) for b in out.baseline_settings.bands])
    out.chain_peak_db, out.worst_headroom_db = r.chain_peak_db, r.worst_headroom_db
    out.inside_peak_db, out.outside_peak_db = r.inside_peak_db, r.outside_peak_db
    out.preamp_db = r.preamp_db
    out.designs, out.starts = r.designs, r.starts_done
    out.seconds = time.perf_counter() - started
    return out


__all__ = ["fit", "FitResult", "FitError", "kind_names", "defaults", "Response"]
