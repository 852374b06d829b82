"""Reading settings from files: the JSON schema and the filter-list text form,
both read by the library (peq_read_settings), the reader that the tuning
page and C programs use too.

Both give a Source: the values the file gives (None where it gives none)
and, for every band, the line it came from, so that errors found later can
point at it.

Filter lists are the text form that room- and headphone-measurement programs
export and equaliser programs import, one filter per line:

    Preamp: -3.5 dB
    Filter 1: ON PK Fc 120 Hz Gain -4.2 dB Q 2.10
    Filter 2: ON PK Fc 3000 Hz Gain 2.0 dB BW Oct 1.0
    Filter 3: ON HP Fc 25 Hz                    (the library's default Q when absent)
    Filter 4: ON LPQ Fc 16000 Hz Q 0.9
    Filter 5: OFF PK Fc 50 Hz Gain 3.0 dB Q 1.0   (skipped)

Every line that is neither a Filter nor a Preamp line (the header lines such
programs write, a program and version line, a bare date, notes) is skipped
and listed in Source.skipped; blank lines, '#' comments and filters of type
"None" (an unused filter) are skipped silently. A line that starts as a
filter or a Preamp line and is malformed is refused. Frequencies may be given
in kHz, and numbers with a decimal comma where the line has no decimal point.
docs/band-kinds.md lists the codes of every kind and the JSON keys.

Files are read as UTF-8 (with or without a byte order mark), UTF-16 with its
mark, or else Windows-1252. The JSON reader takes the settings file and the
document that `peq design --json` writes (its "settings" part).

Every refusal is one line: what is wrong, with the line number and the
line's text, so that it reads as one message.
"""

from . import _format_api as fa
from . import _library
from .document import settings_values
from .errors import PeqError

# The largest input read: settings files are small (the JSON that --json
# writes, curve included, is a few hundred kilobytes); anything endless
# (a device, a pipe that never ends) stops here.
MAX_INPUT_BYTES = fa.INPUT_BYTES_MAX

# The words the command line puts before each of the library's notes.
NOTE_PREFIX = "input: "


class InputError(PeqError, ValueError):
    """A file that cannot be read as settings; the message names the line."""


class Source:
    def __init__(self, kind):
        self.kind = kind            # "json" or "filter list"
        self.rate = None
        self.level_rule = None
        self.gain_db = None
        self.bands = []
        self.data = b""             # the file's bytes, for messages that quote a band's line
        self.skipped = []           # numbers of the lines skipped as not filters (the first 64)
        self.encoding = None        # how the file's bytes were read
        self.input_notes = []       # the reader's notes, as the library words them
        self.document = None        # the library's peq_document of the file
        self.form = None            # how a filter list's filters were written (peq_doc_form)

    def band_refusal(self, band_index, reason):
        """`reason` on the line of band `band_index` of the file, worded and
        quoted as the library's readers word a refusal on a line
        (peq_line_refusal: "line N: <reason>: '<the line>'"); `reason` as it
        is for a band the file does not place."""
        if not 0 <= band_index < len(self.bands) or self.document is None:
            return reason
        line = self.document.bands[band_index].line
        return fa.line_refusal(_library.load(), self.data, line, reason)

    def notes(self):
        """Lines for the summary about what the reader left out or assumed."""
        return [NOTE_PREFIX + note for note in self.input_notes]




def _source(lib, doc, form, data):
    if doc.band_count > fa.DOC_BANDS_MAX:
        # A filter list of more bands than a document holds (and the
        # library designs): refused as the settings check words it.
        raise InputError(fa.document_settings(lib, doc)[1])
    src = Source("json" if doc.format == fa.FORMAT_JSON else "filter list")
    src.document = doc
    src.form = form if doc.format == fa.FORMAT_FILTER_LIST else None
    src.rate, src.level_rule, src.gain_db, src.bands = settings_values(doc)
    src.skipped = list(doc.skipped_lines[:min(doc.skipped_count, fa.DOC_SKIPPED_MAX)])
    src.encoding = fa.ENCODING_NAMES[doc.encoding]
    src.input_notes = fa.document_notes(lib, doc)
    src.data = data
    return src


def parse_settings(data, name=""):
    """Source from a file's bytes: JSON (by content: it starts with '{', or
    by a .json name) or a filter list. Raises InputError with the library's
    refusal."""
    lib = _library.load()
    data = bytes(data)
    if hasattr(lib, "peq_read_settings_form"):
        doc, form, message = fa.read_settings_form(lib, data, name)
    else:  # a library before 1.2.0: no form, filter lists written in their kinds' codes
        (doc, message), form = fa.read_settings(lib, data, name), None
    if doc is None:
        raise InputError(message)
    return _source(lib, doc, form, data)


def parse_json(text):
    """Source from JSON text."""
    return parse_settings(text.encode("utf-8"), ".json")


def parse_filter_list(text):
    """Source from filter-list text."""
    stripped = text.lstrip()
    if stripped.startswith("{"):
        # Only the '{' would make the library read JSON; as a filter list
        # that line is skipped, as a line starting with 'x' is.
        at = len(text) - len(stripped)
        text = text[:at] + "x" + text[at + 1:]
    return parse_settings(text.encode("utf-8"), "")


def read_bytes(stream, name):
    """At most MAX_INPUT_BYTES of a file object; refuses anything longer."""
    data = stream.read(MAX_INPUT_BYTES + 1)
    if len(data) > MAX_INPUT_BYTES:
        raise InputError("%s is larger than %d bytes: not a settings file"
                         % (name, MAX_INPUT_BYTES))
    return data


def read_settings_file(path):
    """Source from a JSON file or a filter list. Raises OSError for an
    unreadable file, InputError for bad content."""
    with open(path, "rb") as f:
        return parse_settings(read_bytes(f, path), path)
