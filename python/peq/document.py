"""peq.Settings and the library's peq_document, both ways, and the
library's forming of a document into what peq_design takes.

A document holds what a settings file gives: each band's width in the form
it was written (a peaking band's bw_hz, Q or octaves, a shelf's Q or slope),
and has_ flags for the rate, level rule and gain. document_of() gives the
document of a Settings (the one it was read from, or one formed from its
values), so that the library's writers see the bands as the caller holds
them; settings_of() gives the Settings of a document the library read,
which keeps it. library_settings() is the one route to a design's
peq_settings: peq_document_settings, which converts the widths (octaves to
Q, slope to Q, Q to bandwidth) and refuses, in its own words naming the
band, what cannot be designed.
"""

import re

from . import _api, _library
from . import _format_api as fa
from .errors import SettingsError
from .settings import (LEVEL_RULES, AllPass, BandPass, HighPass, HighPass1, HighShelf,
                       HighShelf1, LowPass, LowPass1, LowShelf, LowShelf1, Notch, Peaking,
                       Settings, validate)

_LEVEL_RULE_NAMES = {number: name for name, number in LEVEL_RULES.items()}
_Q_KINDS = {_api.KIND_NOTCH: Notch, _api.KIND_BANDPASS: BandPass, _api.KIND_ALLPASS: AllPass}
_FIRST_ORDER = {_api.KIND_LOWPASS1: LowPass1, _api.KIND_HIGHPASS1: HighPass1}
_FIRST_ORDER_SHELVES = {_api.KIND_LOW_SHELF1: LowShelf1, _api.KIND_HIGH_SHELF1: HighShelf1}
_PEAKING_WIDTHS = {fa.WIDTH_BW_HZ: "bw_hz", fa.WIDTH_Q: "q", fa.WIDTH_BW_OCT: "bw_oct"}
_SHELF_WIDTHS = {fa.WIDTH_Q: "q", fa.WIDTH_SLOPE: "slope"}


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
        if rate.is_integer():
            rate = int(rate)
    level_rule = _LEVEL_RULE_NAMES[doc.level_rule] if doc.has_level_rule else None
    gain_db = doc.gain_db if doc.has_gain else None
    bands = [band_of(doc.bands[k], "line %d" % doc.bands[k].line)
             for k in range(min(doc.band_count, fa.DOC_BANDS_MAX))]
    return rate, level_rule, gain_db, bands


def settings_of(doc, form=None):
    """The Settings of a document (the library's defaults where it gives no
    rate, level rule or gain), holding the document itself as its
    `document`, and a filter list's form as its `form`: the library designs
    and writes that document as it is."""
    rate, level_rule, gain_db, bands = settings_values(doc)
    values = {"bands": bands, "document": doc, "form": form}
    if rate is not None:
        values["rate"] = rate
    if level_rule is not None:
        values["level_rule"] = level_rule
    if gain_db is not None:
        values["gain_db"] = gain_db
    return Settings(**values)


def _width(band):
    """(width form, width) of a band object as it was given."""
    if isinstance(band, Peaking):
        given = [(form, getattr(band, name)) for form, name in _PEAKING_WIDTHS.items()
                 if getattr(band, name) is not None]
        return given[0] if len(given) == 1 else (fa.WIDTH_NONE, 0.0)
    if isinstance(band, (LowPass, Notch)):
        return fa.WIDTH_Q, band.q
    if isinstance(band, LowShelf):
        if band.q is not None:
            return fa.WIDTH_Q, band.q
        if band.slope is not None:
            return fa.WIDTH_SLOPE, band.slope
    return fa.WIDTH_NONE, 0.0


def _kind(band):
    if isinstance(band, Peaking):
        return _api.KIND_PEAKING
    if isinstance(band, LowPass):
        return _api.KIND_HIGHPASS if isinstance(band, HighPass) else _api.KIND_LOWPASS
    return band.number


def document_of(settings):
    """The peq_document of a peq.Settings: the one it was read from, or
    one formed from its values: its rate, level rule and gain given, every
    band's width in the form it was given (a peaking band given no width,
    or more than one, has none, which the library refuses; a shelf given
    both a Q and a slope is refused here); format JSON, encoding UTF-8 and
    line 0 (a document of no file). More bands than a document holds are
    counted, and the first of them held."""
    validate(settings)
    if settings.document is not None:
        return settings.document
    doc = fa.Document()
    doc.format = fa.FORMAT_JSON
    doc.encoding = fa.ENCODING_UTF8
    doc.has_rate, doc.sample_rate = 1, float(settings.rate)
    doc.has_level_rule, doc.level_rule = 1, settings.rescale_mode
    doc.has_gain, doc.gain_db = 1, float(settings.gain_db)
    doc.band_count = len(settings.bands)
    for k, band in enumerate(settings.bands[:fa.DOC_BANDS_MAX]):
        if isinstance(band, LowShelf) and band.q is not None and band.slope is not None:
            # The one band a document cannot hold: the library never sees it.
            raise SettingsError("bands[%d] (%s): give at most one of q and slope"
                                % (k, band.short()), k)
        b = doc.bands[k]
        b.kind = _kind(band)
        b.freq_hz = band.freq_hz
        b.gain_db = getattr(band, "gain_db", 0.0)
        b.width_form, b.width = _width(band)
    return doc


# The band a refusal of peq_document_settings names, as it names it.
_NAMED_BAND = re.compile(r"^bands\[(\d+)\]")


def library_settings(settings):
    """(document, peq_settings) of a peq.Settings: the settings the library
    forms from its document (peq_document_settings). Raises SettingsError
    with the library's refusal, its `band` the band the refusal names."""
    doc = document_of(settings)
    formed, message = fa.document_settings(_library.load(), doc)
    if formed is None:
        named = _NAMED_BAND.match(message)
        band = int(named.group(1)) if named else None
        raise SettingsError(message, band if band is not None and band < len(settings.bands)
                            else None)
    return doc, formed


def design_bands(settings):
    """The bands of a peq.Settings as the library forms them, (kind,
    freq_hz, gain_db, bw_hz, q) each, for the host's exports; SettingsError
    as library_settings."""
    formed = library_settings(settings)[1]
    return [(b.kind, b.freq_hz, b.gain_db, b.bw_hz, b.q)
            for b in formed.bands[:formed.band_count]]


__all__ = ["document_of", "band_of", "settings_values", "settings_of", "library_settings",
           "design_bands"]
