"""Settings written as a filter list by the library
(peq_write_filter_list_form), the text form that sources.py reads: the
requested gain as `Preamp` and one `Filter N: ON <code> ...` line per band.
Reading the text back gives the same bands.

A filter list read is written back in the form it was read in (its
Settings.form): each filter's code, width form, slope and number as
written, its OFF and None filters where they were, wherever they still
state the band exactly; bands without a form are written in their kind's
own code. How the library does it: peq_format.h, peq_write_filter_list_form.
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
    if settings.form is None:
        text, message = fa.write_filter_list(_library.load(), doc, header)
    else:
        text, message = fa.write_filter_list_form(_library.load(), doc, settings.form, header)
    if text is None:
        band = _BAND.match(message)
        hint = NO_CODE_HINT if _NO_CODE in message else ""
        raise SettingsError(OPTION + message + hint, int(band.group(1)) if band else None)
    return text.decode("utf-8")


__all__ = ["to_filter_list"]
