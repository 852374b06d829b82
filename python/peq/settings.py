"""Settings of one design: rate, level rule, requested gain and bands.

Bands are small immutable records. A peaking band's width is kept the way it
was given (Hz, Q or octaves) and turned into the library's absolute bandwidth
in Hz only for a rate, since the octave form depends on it.
"""

import math
from dataclasses import dataclass, field

from . import _api
from .errors import SettingsError

RATES = (44100, 48000, 88200, 96000)
DEFAULT_RATE = 48000
MAX_BANDS = 16
DEFAULT_Q = 0.7071

# The level rules by name, with the library's rescale_mode.
LEVEL_RULES = {"keep": 1, "normalise": 0}
_LEVEL_RULE_ALIASES = {"keep": "keep", "1": "keep", "normalise": "normalise",
                       "normalize": "normalise", "0": "normalise"}
LEVEL_RULE_TEXT = {
    "keep": "keep (designed peak kept, capped at 8 = 18.06 dB)",
    "normalise": "normalise (peak brought to 0 dB)",
}


def level_rule_name(value):
    """'keep' or 'normalise' from a name or the library's number (1, 0)."""
    key = str(value).strip().lower()
    if isinstance(value, bool) or key not in _LEVEL_RULE_ALIASES:
        raise SettingsError("level rule %s: use 'keep' (1) or 'normalise' (0)" % (repr(value)[:60],))
    return _LEVEL_RULE_ALIASES[key]


def octaves_to_q(octaves, freq_hz, rate):
    """Q of a peaking band given its bandwidth in octaves, by the bandwidth
    relation of the bilinear-transformed peaking filter,
    1/Q = 2 sinh(ln 2 / 2 * N * w0 / sin w0), so that the band's alpha is the
    one that programs designing from octaves use.

    Widths beyond the double range give Q 0 (too wide: sinh overflows, as
    it does for a band a hair below fs/2, where sin w0 nears 0), widths too
    small for it give an infinite Q."""
    w0 = (freq_hz * 6.283185307179586) / rate
    try:
        return 1.0 / (2.0 * math.sinh(math.log(2.0) / 2.0 * octaves * w0 / math.sin(w0)))
    except OverflowError:
        return 0.0
    except ZeroDivisionError:
        return math.inf


@dataclass(frozen=True)
class Peaking:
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
        return "peaking %g Hz %+g dB, %s = %.6g Hz wide" % (
            self.freq_hz, self.gain_db, given, self.bandwidth_hz(rate))

    def short(self):
        return "peaking %g Hz" % self.freq_hz


@dataclass(frozen=True)
class LowPass:
    """Second-order low-pass with corner freq_hz and quality factor q."""

    freq_hz: float
    q: float = DEFAULT_Q
    source: str = field(default=None, compare=False)

    kind = "lowpass"

    def describe(self, rate):
        return "low-pass %g Hz, Q %.4g" % (self.freq_hz, self.q)

    def short(self):
        return "low-pass %g Hz" % self.freq_hz


@dataclass(frozen=True)
class HighPass(LowPass):
    """Second-order high-pass with corner freq_hz and quality factor q."""

    kind = "highpass"

    def describe(self, rate):
        return "high-pass %g Hz, Q %.4g" % (self.freq_hz, self.q)

    def short(self):
        return "high-pass %g Hz" % self.freq_hz


def slope_to_q(slope, gain_db=None):
    """Q of a shelf of slope S (S = x / 12 for x dB per octave), as the
    library converts it (peq_slope_to_q: the same Q whatever the shelf's
    gain; gain_db is not used). None where the slope has no Q."""
    return _slope_q(slope)[0]


def _slope_q(slope):
    """(Q, "") of a slope S from the library, or (None, its refusal)."""
    from . import _format_api, _library
    return _format_api.slope_to_q(_library.load(), float(slope))


class _Named:
    """short() of the kinds above 2: their name and frequency."""

    def short(self):
        return "%s %g Hz" % (self.label, self.freq_hz)


@dataclass(frozen=True)
class LowShelf(_Named):
    """Second-order low shelf: gain_db below the midpoint freq_hz, half of it
    (in dB) at freq_hz; at most one of q and slope (the cookbook's S), Q
    0.7071 (S = 1, the steepest without overshoot) when neither is given."""

    freq_hz: float
    gain_db: float
    q: float = None
    slope: float = None
    source: str = field(default=None, compare=False)

    kind = "lowshelf"
    label = "low shelf"
    number = _api.KIND_LOW_SHELF

    def q_value(self):
        if self.q is not None:
            return float(self.q)
        if self.slope is not None:
            return slope_to_q(self.slope, self.gain_db)
        return DEFAULT_Q

    def describe(self, rate):
        given = ("S %g, " % self.slope) if self.slope is not None else ""
        return "%s %g Hz %+g dB (midpoint), %sQ %.4g" % (self.label, self.freq_hz, self.gain_db,
                                                         given, self.q_value())


@dataclass(frozen=True)
class HighShelf(LowShelf):
    """Second-order high shelf: gain_db above the midpoint freq_hz (see LowShelf)."""

    kind = "highshelf"
    label = "high shelf"
    number = _api.KIND_HIGH_SHELF


@dataclass(frozen=True)
class Notch(_Named):
    """Notch at freq_hz: no output there, 0 dB far from it; q = freq_hz over
    the width at -3 dB."""

    freq_hz: float
    q: float
    source: str = field(default=None, compare=False)

    kind = "notch"
    label = "notch"
    number = _api.KIND_NOTCH

    def q_value(self):
        return float(self.q)

    def describe(self, rate):
        return "%s %g Hz, Q %.4g" % (self.label, self.freq_hz, self.q)


@dataclass(frozen=True)
class BandPass(Notch):
    """Band-pass with 0 dB at its peak freq_hz; q = freq_hz over the width at -3 dB."""

    kind = "bandpass"
    label = "band-pass"
    number = _api.KIND_BANDPASS


@dataclass(frozen=True)
class AllPass(Notch):
    """All-pass: |H| = 1, phase -180 degrees at freq_hz, q how fast it turns."""

    kind = "allpass"
    label = "all-pass"
    number = _api.KIND_ALLPASS


@dataclass(frozen=True)
class LowPass1(_Named):
    """First-order low-pass, -3 dB at the corner freq_hz."""

    freq_hz: float
    source: str = field(default=None, compare=False)

    kind = "lowpass1"
    label = "first-order low-pass"
    number = _api.KIND_LOWPASS1

    def describe(self, rate):
        return "%s %g Hz" % (self.label, self.freq_hz)


@dataclass(frozen=True)
class HighPass1(LowPass1):
    """First-order high-pass, -3 dB at the corner freq_hz."""

    kind = "highpass1"
    label = "first-order high-pass"
    number = _api.KIND_HIGHPASS1


@dataclass(frozen=True)
class LowShelf1(_Named):
    """First-order low shelf: gain_db below the midpoint freq_hz, half of it
    (in dB) at freq_hz."""

    freq_hz: float
    gain_db: float
    source: str = field(default=None, compare=False)

    kind = "lowshelf1"
    label = "first-order low shelf"
    number = _api.KIND_LOW_SHELF1

    def describe(self, rate):
        return "%s %g Hz %+g dB (midpoint)" % (self.label, self.freq_hz, self.gain_db)


@dataclass(frozen=True)
class HighShelf1(LowShelf1):
    """First-order high shelf: gain_db above the midpoint freq_hz."""

    kind = "highshelf1"
    label = "first-order high shelf"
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
    overall gain in dB and the bands, designed in this index order."""

    rate: int = 48000
    level_rule: str = "keep"
    gain_db: float = 0.0
    bands: tuple = ()

    def __post_init__(self):
        object.__setattr__(self, "bands", tuple(self.bands))
        object.__setattr__(self, "level_rule", level_rule_name(self.level_rule))

    @property
    def rescale_mode(self):
        return LEVEL_RULES[self.level_rule]

    def replace(self, **changes):
        values = {"rate": self.rate, "level_rule": self.level_rule,
                  "gain_db": self.gain_db, "bands": self.bands}
        values.update(changes)
        return Settings(**values)


def _number(value, what, where, band=None):
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise SettingsError("%s%s must be a number, not %r" % (where, what, value), band)
    value = float(value)
    if not math.isfinite(value):
        raise SettingsError("%s%s is %r: it must be a finite number" % (where, what, value), band)
    return value


def band_label(k, band):
    return "bands[%d] (%s)" % (k, band.short())


def validate(settings):
    """Raises SettingsError unless the library can design these settings.

    Checks what the host keeps within limits: one of the four rates, 1 to 16
    bands, finite numbers, frequencies above 0 and below fs/2, a positive
    bandwidth, Q or shelf slope. Returns the bands as the backend takes them:
    (kind number, freq_hz, gain_db, bw_hz, q) each.
    """
    rate = settings.rate
    if isinstance(rate, bool) or not isinstance(rate, (int, float)) or rate not in RATES:
        raise SettingsError("sample rate %r Hz is not supported; supported: %s Hz"
                            % (rate, ", ".join(str(r) for r in RATES)))
    rate = float(rate)
    _number(settings.gain_db, "requested gain (dB)", "")
    bands = settings.bands
    if not bands:
        raise SettingsError("no bands: a design needs 1 to %d bands" % MAX_BANDS)
    if len(bands) > MAX_BANDS:
        raise SettingsError("%d bands: the library designs at most %d" % (len(bands), MAX_BANDS))
    nyquist = rate / 2.0
    out = []
    for k, band in enumerate(bands):
        if not isinstance(band, BAND_CLASSES):
            raise SettingsError("bands[%d] is %r, not a band (%s)"
                                % (k, band, ", ".join(c.__name__ for c in BAND_CLASSES)), k)
        where = band_label(k, band) + ": "
        freq = _number(band.freq_hz, "frequency", where, k)
        if not freq > 0.0:
            raise SettingsError("%sfrequency %g Hz must be above 0 Hz" % (where, freq), k)
        if not freq < nyquist:
            raise SettingsError("%sfrequency %g Hz is at or above fs/2 (%g Hz at %g Hz)"
                                % (where, freq, nyquist, rate), k)
        if isinstance(band, Peaking):
            out.append(_peaking_entry(band, freq, rate, where, k))
        elif isinstance(band, LowPass):
            q = _positive(band.q, "Q", where, k)
            out.append((2 if isinstance(band, HighPass) else 1, freq, 0.0, 0.0, q))
        else:
            out.append(_new_kind_entry(band, freq, where, k))
    return out


def _positive(value, what, where, k):
    value = _number(value, what, where, k)
    if not value > 0.0:
        raise SettingsError("%s%s %g must be above 0" % (where, what, value), k)
    return value


def _peaking_entry(band, freq, rate, where, k):
    gain = _number(band.gain_db, "gain (dB)", where, k)
    if band.width_count() != 1:
        raise SettingsError("%sgive exactly one of bw_hz, q and bw_oct" % where, k)
    for name, what in (("bw_hz", "bandwidth (Hz)"), ("q", "Q"), ("bw_oct", "bandwidth (octaves)")):
        if getattr(band, name) is not None:
            _positive(getattr(band, name), what, where, k)
    if band.bw_oct is not None:
        q = octaves_to_q(band.bw_oct, freq, rate)
        if not q > 0.0:
            raise SettingsError("%sbandwidth %g octaves is too wide at this frequency"
                                % (where, band.bw_oct), k)
        if not math.isfinite(q):
            raise SettingsError("%sbandwidth %g octaves is too narrow" % (where, band.bw_oct), k)
    bw = band.bandwidth_hz(rate)
    if not (bw > 0.0 and math.isfinite(bw)):
        raise SettingsError("%sbandwidth %g Hz must be a finite number above 0" % (where, bw), k)
    return (0, freq, gain, bw, 0.0)


def _new_kind_entry(band, freq, where, k):
    """(kind, freq, gain, 0.0, q) of a shelf, notch, band-pass, all-pass or
    first-order band; the library refuses the same settings with its code
    -9, but here the message can say which value and why."""
    gain = _number(band.gain_db, "gain (dB)", where, k) if isinstance(band, SHELVES) else 0.0
    q = 0.0
    if isinstance(band, LowShelf):
        if band.q is not None and band.slope is not None:
            raise SettingsError("%sgive at most one of q and slope" % where, k)
        if band.q is not None:
            q = _positive(band.q, "Q", where, k)
        elif band.slope is not None:
            slope = _positive(band.slope, "slope S", where, k)
            q, why = _slope_q(slope)
            if q is None:
                raise SettingsError("%s%s" % (where, why), k)
        else:
            q = DEFAULT_Q
    elif isinstance(band, Notch):
        q = _positive(band.q, "Q", where, k)
    return (band.number, freq, gain, 0.0, q)


def host_kinds_only(settings, what):
    """Raises SettingsError naming the first band that the host's exports do
    not design (they know peaking, low-pass and high-pass bands only)."""
    for k, band in enumerate(settings.bands):
        if not isinstance(band, HOST_BANDS):
            raise SettingsError("%s: %s is a %s, and the host's exports design only peaking, "
                                "low-pass and high-pass bands" % (what, band_label(k, band),
                                                                   band.label), k)
