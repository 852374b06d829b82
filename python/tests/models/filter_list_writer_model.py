"""The model of the library's filter-list writer (peq_write_filter_list):
the command line's writer before it wrote through the library, kept for
the differential test. Settings written as a filter list, the text form
that sources_model.py reads:
one `Filter N: ON <code> ...` line per band and the requested gain as
`Preamp`. Reading the text back gives the same bands:

    peaking         PK with its Q or BW Oct as given; an absolute bandwidth
                    in Hz (which the format cannot state) as Q = freq / bw
    low-, high-pass LPQ, HPQ with their Q
    shelves         LSC, HSC at the midpoint with their Q (a slope given as
                    S is written as the Q it stands for)
    notch, band-pass, all-pass   NO, BP, AP with their Q
    first order     LP1, HP1

Every number is written with repr, so that it reads back as the same double.
The format has no code for a first-order shelf: such settings are refused.
The rate and level rule are not part of the format; they are written in a
comment line.
"""

from peq.errors import SettingsError
from peq.settings import (AllPass, BandPass, HighPass, HighPass1, HighShelf, LowPass, LowPass1,
                       LowShelf, LowShelf1, Notch, Peaking, band_label)


def _n(value):
    return repr(float(value))


def filter_line(band):
    """The fields after 'ON' of one band, or None for a kind the format lacks."""
    fc = "Fc %s Hz" % _n(band.freq_hz)
    if isinstance(band, Peaking):
        if band.bw_oct is not None:
            width = "BW Oct %s" % _n(band.bw_oct)
        elif band.q is not None:
            width = "Q %s" % _n(band.q)
        else:
            width = "Q %s" % _n(band.freq_hz / band.bw_hz)
        return "PK %s Gain %s dB %s" % (fc, _n(band.gain_db), width)
    if isinstance(band, LowPass):
        return "%s %s Q %s" % ("HPQ" if isinstance(band, HighPass) else "LPQ", fc, _n(band.q))
    if isinstance(band, LowShelf):
        code = "HSC" if isinstance(band, HighShelf) else "LSC"
        return "%s %s Gain %s dB Q %s" % (code, fc, _n(band.gain_db), _n(band.q_value()))
    if isinstance(band, Notch):
        code = {AllPass: "AP", BandPass: "BP"}.get(type(band), "NO")
        return "%s %s Q %s" % (code, fc, _n(band.q))
    if isinstance(band, LowShelf1):
        return None
    if isinstance(band, LowPass1):
        return "%s %s" % ("HP1" if isinstance(band, HighPass1) else "LP1", fc)
    return None


def to_filter_list(settings, header=None):
    """The filter list of `settings` (a peq.Settings). header: comment lines
    (without the '# ') written in place of the default first line, which
    names the rate and level rule; a header should name them too. Raises
    SettingsError, naming the band, for a kind the format has no code for."""
    if header is None:
        header = ["Filter list written by peq design: %g Hz, level rule %s (not part of the "
                  "format: give them again with --rate and --level-rule)"
                  % (settings.rate, settings.level_rule)]
    lines = ["# " + line for line in header] + ["Preamp: %s dB" % _n(settings.gain_db)]
    for k, band in enumerate(settings.bands):
        fields = filter_line(band)
        if fields is None:
            raise SettingsError("--filter-list: %s: the filter-list format has no code for a %s "
                                "(write --json instead)" % (band_label(k, band), band.label), k)
        lines.append("Filter %d: ON %s" % (k + 1, fields))
    return "\n".join(lines) + "\n"


__all__ = ["to_filter_list", "filter_line"]
