"""The model of the library's filter-list reader (the command line's reader
before it read through the library), kept for the differential test: the
filter-list codes of the kinds above today's three, and how one such
filter's fields become a band.

The codes and their defaults are those of the common filter-list text
format that measurement programs export and equaliser programs import
(`Filter N: ON <code> Fc <f> Hz Gain <g> dB Q <q>`):

    LSC, HSC        shelf at its centre (the cookbook's midpoint) frequency;
                    Q, or a slope `LSC x dB` in dB per octave, or neither
    LS, HS          shelf at its corner frequency; Q, or neither
    LS 6dB, LS 12dB, HS 6dB, HS 12dB
                    shelf of 6 or 12 dB per octave at its corner frequency
    NO              notch; Q optional (30 when absent)
    BP              band-pass, 0 dB at its peak; Q optional (0.7071)
    AP              all-pass; Q required
    LP1, HP1        first-order low-pass and high-pass; no Q

Conventions, as the format defines them:
  - A slope of x dB per octave is the cookbook's S = x / 12 (S = 1, 12 dB
    per octave, the steepest shelf without overshoot); a shelf given
    neither a Q nor a slope has S = 0.9 (10.8 dB per octave).
  - LS and HS (without C) give the corner frequency. The midpoint is
    corner x 10^(|gain| / (80 S)) for a low shelf and corner / 10^(|gain|
    / (80 S)) for a high shelf, S from a given Q by the inverse of the
    cookbook's relation, S = 1 / ((1/Q^2 - 2) / (A + 1/A) + 1); the band
    is designed at that midpoint.
"""

import math

from peq.settings import (DEFAULT_Q, AllPass, BandPass, HighPass1, HighShelf, LowPass1, LowShelf,
                       Notch)

# The codes of this module and the names they are refused by elsewhere.
SHELF_CODES = ("LSC", "HSC", "LS", "HS")
CODES = SHELF_CODES + ("NO", "BP", "AP", "LP1", "HP1")
SUPPORTED_TEXT = "PK, LP, HP, LPQ, HPQ, LP1, HP1, LS, HS, LSC, HSC, LS 6dB, LS 12dB, " \
                 "HS 6dB, HS 12dB, NO, BP, AP"

DEFAULT_SHELF_SLOPE = 0.9   # S of a shelf given neither a Q nor a slope
SLOPE_DB_PER_S = 12.0       # dB per octave of S = 1
CORNER_SLOPES_DB = (6.0, 12.0)  # the slopes the corner-frequency shelves take
DEFAULT_NOTCH_Q = 30.0


def _slope_token(tokens):
    """(x, tokens after it) for a leading 'x dB' or 'xdB', else (None, tokens)."""
    if not tokens:
        return None, tokens
    first = tokens[0]
    if first.lower().endswith("db") and len(first) > 2:
        number, rest = first[:-2], tokens[1:]
    elif len(tokens) > 1 and tokens[1].lower() == "db":
        number, rest = first, tokens[2:]
    else:
        return None, tokens
    try:
        return float(number), rest
    except ValueError:
        return None, tokens


def corner_to_midpoint(corner_hz, gain_db, slope, high):
    """The cookbook midpoint of a shelf given by its corner frequency; None
    when the factor leaves the double range (gains of thousands of dB)."""
    try:
        factor = 10.0 ** (abs(gain_db) / (80.0 * slope))
    except OverflowError:
        return None
    return corner_hz / factor if high else corner_hz * factor


def read_filter(code, tokens, source, fail, read_params):
    """The band of one filter of a code of CODES. tokens: the words after
    the code; fail(message) raises the line's error; read_params(tokens) the
    Fc, Gain, Q and BW Oct of the words (a dict)."""
    slope_db = None
    if code in SHELF_CODES:
        slope_db, tokens = _slope_token(tokens)
    params = read_params(tokens)
    if "Fc" not in params:
        fail("%s filter without Fc" % code)
    if "BW Oct" in params:
        fail("%s filter takes no BW Oct" % code)
    fc = params["Fc"]
    if code in SHELF_CODES:
        return _shelf(code, params, slope_db, source, fail)
    if "Gain" in params:
        fail("%s filter takes no Gain" % code)
    if code in ("LP1", "HP1"):
        if "Q" in params:
            fail("%s filter (first order) takes no Q" % code)
        return (LowPass1 if code == "LP1" else HighPass1)(fc, source=source)
    if code == "AP" and "Q" not in params:
        fail("AP filter without Q")
    default_q = DEFAULT_NOTCH_Q if code == "NO" else DEFAULT_Q
    cls = {"NO": Notch, "BP": BandPass, "AP": AllPass}[code]
    return cls(fc, params.get("Q", default_q), source=source)


def _shelf(code, params, slope_db, source, fail):
    if "Gain" not in params:
        fail("%s filter without Gain" % code)
    gain = params["Gain"]
    high = code.startswith("H")
    cls = HighShelf if high else LowShelf
    if slope_db is not None and "Q" in params:
        fail("%s filter with both a slope and a Q" % code)
    # LS and HS name the midpoint as LSC and HSC do; LS 6dB, LS 12dB, HS 6dB
    # and HS 12dB the corner frequency.
    corner_code = not code.endswith("C")
    corner = corner_code and slope_db is not None
    if slope_db is not None:
        if not slope_db > 0.0 or not math.isfinite(slope_db):
            fail("%s slope %g dB per octave must be above 0" % (code, slope_db))
        if corner_code and slope_db not in CORNER_SLOPES_DB:
            fail("%s takes a slope of 6 or 12 dB per octave (%s 6dB, %s 12dB); for another "
                 "slope use %sC x dB" % (code, code, code, code))
    if "Q" in params and not params["Q"] > 0.0:
        fail("Q %g must be above 0" % params["Q"])
    slope = (slope_db / SLOPE_DB_PER_S if slope_db is not None
             else None if "Q" in params else DEFAULT_SHELF_SLOPE)
    freq = params["Fc"]
    if corner:
        freq = corner_to_midpoint(freq, gain, slope, high)
        if freq is None:
            fail("%s gain %g dB gives no midpoint for its corner frequency" % (code, gain))
    if slope is not None:
        return cls(freq, gain, slope=slope, source=source)
    return cls(freq, gain, q=params["Q"], source=source)
