"""peq.Settings and the library's peq_document, both ways.

A document holds what a settings file gives: each band's width in the form
it was written (a peaking band's bw_hz, Q or octaves, a shelf's Q or slope),
and has_ flags for the rate, level rule and gain. document_of() makes one
of a Settings, so that the library's writers see the bands as the command
line holds them; band_of() and settings_values() give the band objects and
values of a document the library read.
"""

from . import _api
from . import _format_api as fa
from .errors import SettingsError
from .settings import (LEVEL_RULES, AllPass, BandPass, HighPass, HighPass1, HighShelf,
                       HighShelf1, LowPass, LowPass1, LowShelf, LowShelf1, Notch, Peaking,
                       band_label)

_LEVEL_RULE_NAMES = {number: name for name, number in LEVEL_RULES.items()}
_Q_KINDS = {_api.KIND_NOTCH: Notch, _api.KIND_BANDPASS: BandPass, _api.KIND_ALLPASS: AllPass}
_FIRST_ORDER = {_api.KIND_LOWPASS1: LowPass1, _api.KIND_HIGHPASS1: HighPass1}
_FIRST_ORDER_SHELVES = {_api.KIND_LOW_SHELF1: LowShelf1, _api.KIND_HIGH_SHELF1: HighShelf1}
_PEAKING_WIDTHS = {fa.WIDTH_BW_HZ: "bw_hz", fa.WIDTH_Q: "q", fa.WIDTH_BW_OCT: "bw_oct"}
_SHELF_WIDTHS = {fa.WIDTH_Q: "q", fa.WIDTH_SLOPE: "slope"}
# What a width is called in a refusal, as settings.validate calls it.
_WIDTH_WHAT = {fa.WIDTH_NONE: "width", fa.WIDTH_BW_HZ: "bandwidth (Hz)", fa.WIDTH_Q: "Q",
               fa.WIDTH_BW_OCT: "bandwidth (octaves)", fa.WIDTH_SLOPE: "slope S"}


def band_of(b, source=None):
    """The band object of a peq_doc_band, its width in the form given."""
    kind, form = b.kind, b.width_form
    if kind == _api.KIND_PEAKING and form in _PEAKING_WIDTHS:
        return Peaking(b.freq_hz, b.gain_db, source=source, **{_PEAKING_WIDTHS[form]: b.width})
    if kind in (_api.KIND_LOWPASS, _api.KIND_HIGHPASS) and form == fa.WIDTH_Q:
        return (HighPass if kind == _api.KIND_HIGHPASS else LowPass)(b.freq_hz, b.width,
                                                                     source=source)
    if kind in (_api.KIND_LOW_SHELF, _api.KIND_HIGH_SHELF) and form in (fa.WIDTH_NONE, fa.WIDTH_Q,
                                                                         fa.WIDTH_SLOPE):
        width = {_SHELF_WIDTHS[form]: b.width} if form in _SHELF_WIDTHS else {}
        cls = HighShelf if kind == _api.KIND_HIGH_SHELF else LowShelf
        return cls(b.freq_hz, b.gain_db, source=source, **width)
    if kind in _Q_KINDS and form == fa.WIDTH_Q:
        return _Q_KINDS[kind](b.freq_hz, b.width, source=source)
    if kind in _FIRST_ORDER and form == fa.WIDTH_NONE:
        return _FIRST_ORDER[kind](b.freq_hz, source=source)
    if kind in _FIRST_ORDER_SHELVES and form == fa.WIDTH_NONE:
        return _FIRST_ORDER_SHELVES[kind](b.freq_hz, b.gain_db, source=source)
    raise ValueError("peq_doc_band of kind %d with width form %d is no band" % (kind, form))


def settings_values(doc):
    """(rate, level rule, gain_db, bands) that a document gives, None for
    what it does not; an integral rate as an int, as settings hold it."""
    rate = None
    if doc.has_rate:
        rate = doc.sample_rate
        if rate == int(rate):
            rate = int(rate)
    level_rule = _LEVEL_RULE_NAMES[doc.level_rule] if doc.has_level_rule else None
    gain_db = doc.gain_db if doc.has_gain else None
    bands = [band_of(doc.bands[k], "line %d" % doc.bands[k].line)
             for k in range(min(doc.band_count, fa.DOC_BANDS_MAX))]
    return rate, level_rule, gain_db, bands


def _width(band):
    """(width form, width) of a band object as it was given."""
    if isinstance(band, Peaking):
        given = [(form, getattr(band, name)) for form, name in _PEAKING_WIDTHS.items()
                 if getattr(band, name) is not None]
        return given[0] if len(given) == 1 else (fa.WIDTH_NONE, 0.0)
    if isinstance(band, (LowPass, Notch)):
        return fa.WIDTH_Q, band.q
    if isinstance(band, LowShelf):
        if band.q is not None and band.slope is None:
            return fa.WIDTH_Q, band.q
        if band.slope is not None and band.q is None:
            return fa.WIDTH_SLOPE, band.slope
        return fa.WIDTH_NONE, 0.0
    return fa.WIDTH_NONE, 0.0


def document_of(settings):
    """The peq_document of a peq.Settings: its rate, level rule and gain
    given, every band's width in the form it was given; format JSON,
    encoding UTF-8 and line 0 (a document of no file). Raises SettingsError naming the band for a value that is not a
    number or a band that has no document form (a peaking band given two
    widths, a shelf given both a Q and a slope), and for more bands than a
    document holds."""
    doc = fa.Document()
    doc.format = fa.FORMAT_JSON
    doc.encoding = fa.ENCODING_UTF8
    doc.has_rate, doc.sample_rate = 1, _double(settings.rate, "sample rate", "")
    doc.has_level_rule, doc.level_rule = 1, settings.rescale_mode
    doc.has_gain, doc.gain_db = 1, _double(settings.gain_db, "requested gain (dB)", "")
    if len(settings.bands) > fa.DOC_BANDS_MAX:
        raise SettingsError("%d bands: a document holds at most %d"
                            % (len(settings.bands), fa.DOC_BANDS_MAX))
    doc.band_count = len(settings.bands)
    for k, band in enumerate(settings.bands):
        number = getattr(band, "number", None)
        if isinstance(band, Peaking):
            number = _api.KIND_PEAKING
        elif isinstance(band, LowPass):
            number = _api.KIND_HIGHPASS if isinstance(band, HighPass) else _api.KIND_LOWPASS
        if number is None:
            raise SettingsError("bands[%d] is %r, not a band" % (k, band), k)
        where = band_label(k, band) + ": "
        form, width = _width(band)
        if isinstance(band, Peaking) and form == fa.WIDTH_NONE:
            raise SettingsError("%sgive exactly one of bw_hz, q and bw_oct" % where, k)
        if isinstance(band, LowShelf) and band.q is not None and band.slope is not None:
            raise SettingsError("%sgive at most one of q and slope" % where, k)
        b = doc.bands[k]
        b.kind = number
        b.freq_hz = _double(band.freq_hz, "frequency", where, k)
        b.gain_db = _double(band.gain_db, "gain (dB)", where, k) if hasattr(band, "gain_db") \
            else 0.0
        b.width_form = form
        b.width = _double(width, _WIDTH_WHAT[form], where, k)
    return doc


def _double(value, what, where, band=None):
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise SettingsError("%s%s must be a number, not %r" % (where, what, value), band)
    try:
        return float(value)
    except OverflowError:
        raise SettingsError("%s%s %d is beyond the range of a double" % (where, what, value),
                            band) from None


__all__ = ["document_of", "band_of", "settings_values"]
