"""Settings written as a filter list by the library (peq_write_filter_list),
the text form that sources.py reads: one `Filter N: ON <code> ...` line per
band and the requested gain as `Preamp`. Reading the text back gives the
same bands:

    peaking         PK with its Q or BW Oct as given; an absolute bandwidth
                    in Hz (which the format cannot state) as Q = freq / bw
    low-, high-pass LPQ, HPQ with their Q
    shelves         LSC, HSC at the midpoint with their Q (a slope given as
                    S is written as the Q it stands for)
    notch, band-pass, all-pass   NO, BP, AP with their Q
    first order     LP1, HP1

Every number is written with the fewest digits that read back as the same
double. The format has no code for a first-order shelf: such settings are
refused. The rate and level rule are not part of the format; they are
written in a comment line.
"""

import re

from . import _format_api as fa
from . import _library
from .document import document_of
from .errors import SettingsError

# The command line's words around the library's refusal: the option it
# belongs to, and what to write instead of a kind the format cannot hold.
OPTION = "--filter-list: "
NO_CODE_HINT = " (write --json instead)"
_NO_CODE = "the filter-list format has no code for a "
_BAND = re.compile(r"bands\[(\d+)\]")


def to_filter_list(settings, header=None):
    """The filter list of `settings` (a peq.Settings). header: comment lines
    (without the '# ') written in place of the default first line, which
    names the rate and level rule; a header should name them too. Raises
    SettingsError, naming the band, for a band the format cannot hold (a
    kind it has no code for, a width that gives no finite Q)."""
    doc = document_of(settings)
    text, message = fa.write_filter_list(_library.load(), doc, header)
    if text is None:
        band = _BAND.match(message)
        hint = NO_CODE_HINT if _NO_CODE in message else ""
        raise SettingsError(OPTION + message + hint, int(band.group(1)) if band else None)
    return text.decode("utf-8")


__all__ = ["to_filter_list"]
