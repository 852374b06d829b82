"""Settings of one design: rate, level rule, requested gain and bands.

Bands are small immutable records. A peaking band's width is kept the way it
was given (Hz, Q or octaves) and turned into the library's absolute bandwidth
in Hz only for a rate, since the octave form depends on it.

Every constructor checks the types of what it is given (numbers, a level
rule's name, a sequence of bands) and raises SettingsError naming the
argument; whether the values can be designed (the rates, the band count,
frequencies below fs/2, positive widths) the library decides when the
settings are designed (peq_document_settings, through document.py), with
its own messages.
"""

import decimal
import numbers
from dataclasses import dataclass, field, fields

from . import _api, _facts_api
from .errors import SettingsError, SettingsTypeError

# RATES, DEFAULT_RATE, MAX_BANDS and DEFAULT_Q are the library's (asked
# when first read, see __getattr__ below).
_LIBRARY_VALUES = {
    "RATES": _facts_api.supported_rates,
    "DEFAULT_RATE": lambda: int(_facts_api.constant(_api.CONSTANT_DEFAULT_RATE)),
    "MAX_BANDS": lambda: int(_facts_api.constant(_api.CONSTANT_BANDS_MAX)),
    "DEFAULT_Q": lambda: _facts_api.constant(_api.CONSTANT_DEFAULT_Q),
    "LEVEL_RULE_TEXT": lambda: {name: level_rule_text(name) for name in LEVEL_RULES},
}


def __getattr__(name):
    """The library's rates (RATES), default rate (DEFAULT_RATE), band count
    (MAX_BANDS) and default Q (DEFAULT_Q), and the level rules in words
    (LEVEL_RULE_TEXT), asked once."""
    if name not in _LIBRARY_VALUES:
        raise AttributeError("module %r has no attribute %r" % (__name__, name))
    value = _LIBRARY_VALUES[name]()
    globals()[name] = value
    return value


def default_q(kind, freq_hz):
    """The Q the library gives a band of `kind` at freq_hz that is given
    none (peq_band_init)."""
    return _facts_api.default_band(kind, freq_hz).q


# The level rules by name, with the library's rescale_mode.
LEVEL_RULES = {"keep": _api.LEVEL_KEEP_PEAK, "normalise": _api.LEVEL_NORMALISE}
_LEVEL_RULE_ALIASES = {"keep": "keep", "1": "keep", "normalise": "normalise",
                       "normalize": "normalise", "0": "normalise"}


def level_rule_text(name):
    """A level rule in words, with the library's cap of the kept peak."""
    if level_rule_name(name) == "keep":
        return "keep (designed peak kept, capped at %g = %.2f dB)" % (
            _facts_api.constant(_api.CONSTANT_KEEP_PEAK_CEILING),
            _facts_api.constant(_api.CONSTANT_KEEP_PEAK_CEILING_DB))
    return "normalise (peak brought to 0 dB)"


def shown(value):
    """A value as a message quotes it: its repr, cut short."""
    if isinstance(value, int) and not isinstance(value, bool) and value.bit_length() > 100:
        return "an integer of %d digits" % len(str(abs(value))) if value.bit_length() < 13000 \
            else "an integer of about %d digits" % int(value.bit_length() * 0.30103)
    try:
        text = repr(value)
    except Exception:  # a repr that fails says nothing about the value
        text = "a %s" % type(value).__name__
    return text if len(text) <= 60 else text[:57] + "..."


def number(value, what):
    """`value` as a float, for an argument named `what`; SettingsTypeError
    for what is not a real number (a text, None, a bool, a complex
    number), SettingsError for a number beyond the range of a double."""
    if isinstance(value, bool) or not isinstance(value, (numbers.Real, decimal.Decimal)):
        raise SettingsTypeError("%s must be a number, not %s" % (what, shown(value)))
    try:
        return float(value)
    except OverflowError:
        raise SettingsError("%s is beyond the range of a double (%s)" % (what, shown(value))) \
            from None
    except (TypeError, ValueError, ArithmeticError) as e:
        raise SettingsTypeError("%s must be a number, not %s (%s)" % (what, shown(value), e)) \
            from None


def level_rule_name(value):
    """'keep' or 'normalise' from a name or the library's number (1, 0)."""
    key = None
    if isinstance(value, str):
        key = value.strip().lower()
    elif isinstance(value, numbers.Integral) and not isinstance(value, bool):
        key = str(int(value))
    if key not in _LEVEL_RULE_ALIASES:
        raise SettingsError("level rule %s: use 'keep' (1) or 'normalise' (0)" % shown(value))
    return _LEVEL_RULE_ALIASES[key]


def octaves_to_q(octaves, freq_hz, rate):
    """Q of a peaking band `octaves` wide at freq_hz, by the library's
    conversion (peq_octaves_to_q: the bilinear peaking filter's relation
    1/Q = 2 sinh(ln 2 / 2 * N * w0 / sin w0)).

    Parameters: octaves above 0; freq_hz (Hz) above 0 and below rate / 2;
    rate (Hz) above 0. Returns the Q. Raises SettingsError with the
    library's reason for what has no Q (a width too wide at this frequency,
    or too narrow for a double)."""
    from . import _format_api, _library

    q, why = _format_api.octaves_to_q(_library.load(), number(octaves, "octaves"),
                                      number(freq_hz, "freq_hz"), number(rate, "rate"))
    if q is None:
        raise SettingsError(why)
    return q


class _Band:
    """The checks every band's constructor makes: each number field a real
    number (None where the field may be left out), `source` a text or
    None."""

    def __post_init__(self):
        name = type(self).__name__
        for f in fields(self):
            value = getattr(self, f.name)
            if f.name == "source":
                if value is not None and not isinstance(value, str):
                    raise SettingsTypeError("%s: source must be a text or None, not %s"
                                            % (name, shown(value)))
            elif not (value is None and f.default is None):
                object.__setattr__(self, f.name, number(value, "%s: %s" % (name, f.name)))

    @property
    def label(self):
        """The kind's name as the library's messages write it."""
        return _facts_api.kind_name(self.number)

    def short(self):
        """The band's kind and frequency, as the library's messages name it."""
        return "%s %g Hz" % (self.label, self.freq_hz)


@dataclass(frozen=True)
class Peaking(_Band):
    """Peaking band at freq_hz with gain_db; exactly one of bw_hz (absolute
    bandwidth, the library's own form), q (freq_hz / bandwidth) or bw_oct
    (bandwidth in octaves)."""

    freq_hz: float
    gain_db: float
    bw_hz: float = None
    q: float = None
    bw_oct: float = None
    source: str = field(default=None, compare=False)

    kind = "peaking"
    number = _api.KIND_PEAKING

    @classmethod
    def from_q(cls, freq_hz, gain_db, q, source=None):
        return cls(freq_hz, gain_db, q=q, source=source)

    def width_count(self):
        return sum(v is not None for v in (self.bw_hz, self.q, self.bw_oct))

    def bandwidth_hz(self, rate):
        """The absolute bandwidth the library is given at this rate."""
        if self.bw_hz is not None:
            return float(self.bw_hz)
        if self.q is not None:
            return self.freq_hz / self.q
        return self.freq_hz / octaves_to_q(self.bw_oct, self.freq_hz, rate)

    def q_at(self, rate):
        if self.q is not None:
            return float(self.q)
        if self.bw_oct is not None:
            return octaves_to_q(self.bw_oct, self.freq_hz, rate)
        return self.freq_hz / self.bw_hz

    def describe(self, rate):
        given = ""
        if self.q is not None:
            given = "Q %g" % self.q
        elif self.bw_oct is not None:
            given = "%g oct, Q %.4g" % (self.bw_oct, self.q_at(rate))
        else:
            given = "Q %.4g" % self.q_at(rate)
        return "%s %g Hz %+g dB, %s = %.6g Hz wide" % (
            self.label, self.freq_hz, self.gain_db, given, self.bandwidth_hz(rate))


@dataclass(frozen=True)
class LowPass(_Band):
    """Second-order low-pass with corner freq_hz and quality factor q (the
    library's default Q when q is None)."""

    freq_hz: float
    q: float = None
    source: str = field(default=None, compare=False)

    kind = "lowpass"
    number = _api.KIND_LOWPASS

    def __post_init__(self):
        super().__post_init__()
        if self.q is None:
            object.__setattr__(self, "q", default_q(self.number, self.freq_hz))

    def describe(self, rate):
        return "%s %g Hz, Q %.4g" % (self.label, self.freq_hz, self.q)


@dataclass(frozen=True)
class HighPass(LowPass):
    """Second-order high-pass with corner freq_hz and quality factor q."""

    kind = "highpass"
    number = _api.KIND_HIGHPASS



def slope_to_q(slope, gain_db=None):
    """Q of a shelf of slope S (S = x / 12 for x dB per octave), as the
    library converts it (peq_slope_to_q: the same Q whatever the shelf's
    gain; gain_db is not used). None where the slope has no Q."""
    return _slope_q(slope)[0]


def _slope_q(slope):
    """(Q, "") of a slope S from the library, or (None, its refusal)."""
    from . import _format_api, _library
    return _format_api.slope_to_q(_library.load(), number(slope, "slope"))


class _Named(_Band):
    """The kinds above 2."""


@dataclass(frozen=True)
class LowShelf(_Named):
    """Second-order low shelf: gain_db below the midpoint freq_hz, half of it
    (in dB) at freq_hz; at most one of q and slope (the cookbook's S), the
    library's default Q (that of S = 1, the steepest without overshoot)
    when neither is given."""

    freq_hz: float
    gain_db: float
    q: float = None
    slope: float = None
    source: str = field(default=None, compare=False)

    kind = "lowshelf"
    number = _api.KIND_LOW_SHELF

    def q_value(self):
        if self.q is not None:
            return float(self.q)
        if self.slope is not None:
            return slope_to_q(self.slope, self.gain_db)
        return default_q(self.number, self.freq_hz)

    def describe(self, rate):
        given = ("S %g, " % self.slope) if self.slope is not None else ""
        return "%s %g Hz %+g dB (midpoint), %sQ %.4g" % (self.label, self.freq_hz, self.gain_db,
                                                         given, self.q_value())


@dataclass(frozen=True)
class HighShelf(LowShelf):
    """Second-order high shelf: gain_db above the midpoint freq_hz (see LowShelf)."""

    kind = "highshelf"
    number = _api.KIND_HIGH_SHELF


@dataclass(frozen=True)
class Notch(_Named):
    """Notch at freq_hz: no output there, 0 dB far from it; q = freq_hz over
    the width at -3 dB."""

    freq_hz: float
    q: float
    source: str = field(default=None, compare=False)

    kind = "notch"
    number = _api.KIND_NOTCH

    def q_value(self):
        return float(self.q)

    def describe(self, rate):
        return "%s %g Hz, Q %.4g" % (self.label, self.freq_hz, self.q)


@dataclass(frozen=True)
class BandPass(Notch):
    """Band-pass with 0 dB at its peak freq_hz; q = freq_hz over the width at -3 dB."""

    kind = "bandpass"
    number = _api.KIND_BANDPASS


@dataclass(frozen=True)
class AllPass(Notch):
    """All-pass: |H| = 1, phase -180 degrees at freq_hz, q how fast it turns."""

    kind = "allpass"
    number = _api.KIND_ALLPASS


@dataclass(frozen=True)
class LowPass1(_Named):
    """First-order low-pass, -3 dB at the corner freq_hz."""

    freq_hz: float
    source: str = field(default=None, compare=False)

    kind = "lowpass1"
    number = _api.KIND_LOWPASS1

    def describe(self, rate):
        return "%s %g Hz" % (self.label, self.freq_hz)


@dataclass(frozen=True)
class HighPass1(LowPass1):
    """First-order high-pass, -3 dB at the corner freq_hz."""

    kind = "highpass1"
    number = _api.KIND_HIGHPASS1


@dataclass(frozen=True)
class LowShelf1(_Named):
    """First-order low shelf: gain_db below the midpoint freq_hz, half of it
    (in dB) at freq_hz."""

    freq_hz: float
    gain_db: float
    source: str = field(default=None, compare=False)

    kind = "lowshelf1"
    number = _api.KIND_LOW_SHELF1

    def describe(self, rate):
        return "%s %g Hz %+g dB (midpoint)" % (self.label, self.freq_hz, self.gain_db)


@dataclass(frozen=True)
class HighShelf1(LowShelf1):
    """First-order high shelf: gain_db above the midpoint freq_hz."""

    kind = "highshelf1"
    number = _api.KIND_HIGH_SHELF1


# The kinds the host's exports design too; the others only the peq_ interface.
HOST_BANDS = (Peaking, LowPass, HighPass)
NEW_BANDS = (LowShelf, HighShelf, Notch, BandPass, AllPass, LowPass1, HighPass1, LowShelf1,
             HighShelf1)
BAND_CLASSES = HOST_BANDS + NEW_BANDS
SHELVES = (LowShelf, HighShelf, LowShelf1, HighShelf1)


@dataclass(frozen=True)
class Settings:
    """One design: rate in Hz, level rule ('keep' or 'normalise'), requested
    overall gain in dB and the bands, designed in this index order.

    document: the library's peq_document these settings were read from
    (document.settings_of), which the library's writers are given as it is,
    with each band's line and width form; None for settings made here, whose
    document is formed from these values (document.document_of). form: how
    a filter list read wrote its filters (peq_doc_form), so that its filter
    list is written back in that form; None otherwise."""

    rate: int = None
    level_rule: str = None
    gain_db: float = None
    bands: tuple = ()
    document: object = field(default=None, compare=False, repr=False)
    form: object = field(default=None, compare=False, repr=False)

    def __post_init__(self):
        if self.rate is None or self.level_rule is None or self.gain_db is None:
            # What is not given is the library's default (peq_settings_init).
            default = _facts_api.default_settings()
            for name, value in (("rate", default.sample_rate), ("gain_db", default.gain_db),
                                ("level_rule", default.level_rule)):
                if getattr(self, name) is None:
                    object.__setattr__(self, name, value)
        rate = number(self.rate, "Settings: rate")
        object.__setattr__(self, "rate", int(rate) if rate.is_integer() else rate)
        object.__setattr__(self, "level_rule", level_rule_name(self.level_rule))
        object.__setattr__(self, "gain_db", number(self.gain_db, "Settings: gain_db"))
        bands = self.bands
        if isinstance(bands, (str, bytes)) or not hasattr(bands, "__iter__"):
            raise SettingsTypeError("Settings: bands must be a sequence of bands, not %s"
                                    % shown(bands))
        bands = tuple(bands)
        for k, band in enumerate(bands):
            if not isinstance(band, BAND_CLASSES):
                raise SettingsTypeError("Settings: bands[%d] is %s, not a band (%s)"
                                        % (k, shown(band),
                                           ", ".join(c.__name__ for c in BAND_CLASSES)), k)
        object.__setattr__(self, "bands", bands)

    @property
    def rescale_mode(self):
        return LEVEL_RULES[self.level_rule]

    def replace(self, **changes):
        """These settings with some of rate, level_rule, gain_db and bands
        changed (a new document formed from them)."""
        values = {"rate": self.rate, "level_rule": self.level_rule,
                  "gain_db": self.gain_db, "bands": self.bands}
        unknown = sorted(set(changes) - set(values))
        if unknown:
            raise SettingsTypeError("Settings.replace: %s is not a setting (%s)"
                                    % (", ".join(unknown), ", ".join(values)))
        values.update(changes)
        return Settings(**values)


def band_label(k, band):
    return "bands[%d] (%s)" % (k, band.short())


def validate(settings):
    """Raises SettingsTypeError unless `settings` is a peq.Settings of band
    objects (their values are checked where they are made); whether they
    can be designed the library says (document.library_settings)."""
    if not isinstance(settings, Settings):
        raise SettingsTypeError("a peq.Settings is needed, not %s" % shown(settings))
    for k, band in enumerate(settings.bands):
        if not isinstance(band, BAND_CLASSES):
            raise SettingsTypeError("bands[%d] is %s, not a band" % (k, shown(band)), k)


def host_kinds_only(settings, what):
    """Raises SettingsError naming the first band that the host's exports do
    not design (they know peaking, low-pass and high-pass bands only)."""
    for k, band in enumerate(settings.bands):
        if not isinstance(band, HOST_BANDS):
            raise SettingsError("%s: %s is a %s, and the host's exports design only peaking, "
                                "low-pass and high-pass bands" % (what, band_label(k, band),
                                                                   band.label), k)
