"""ctypes mirrors of include/peq/peq_format.h: the document a settings file
gives, and the library's readers and writers of the settings formats.

The command line reads and writes filter lists and JSON settings only
through these functions, so that it, the tuning page and C programs share
one implementation of each format. They came with library 1.1.0; a library
without them is refused with a message that says so (LibraryNotFoundError),
when a file is first read or written, not when the library is loaded.
"""

import ctypes

from . import _api
from .errors import LibraryNotFoundError

DOC_BANDS_MAX = 64           # PEQ_DOC_BANDS_MAX
DOC_SKIPPED_MAX = 64         # PEQ_DOC_SKIPPED_MAX
INPUT_BYTES_MAX = 4 * 1024 * 1024  # PEQ_INPUT_BYTES_MAX

FORMAT_REFUSED = -30           # PEQ_FORMAT_REFUSED
FORMAT_BUFFER_TOO_SMALL = -31  # PEQ_FORMAT_BUFFER_TOO_SMALL

# peq_doc_band.width_form: how a band's width was given.
WIDTH_NONE = 0    # PEQ_WIDTH_NONE
WIDTH_BW_HZ = 1   # PEQ_WIDTH_BW_HZ
WIDTH_Q = 2       # PEQ_WIDTH_Q
WIDTH_BW_OCT = 3  # PEQ_WIDTH_BW_OCT
WIDTH_SLOPE = 4   # PEQ_WIDTH_SLOPE

# peq_document.encoding, by the names the command line reports them with.
ENCODING_UTF8, ENCODING_UTF16, ENCODING_WINDOWS_1252 = 0, 1, 2
ENCODING_NAMES = {ENCODING_UTF8: "utf-8", ENCODING_UTF16: "utf-16",
                  ENCODING_WINDOWS_1252: "windows-1252"}

FORMAT_FILTER_LIST = 0  # PEQ_FORMAT_FILTER_LIST
FORMAT_JSON = 1         # PEQ_FORMAT_JSON

# peq_write_design's outputs.
OUTPUT_JSON, OUTPUT_C_HEADER, OUTPUT_BIQUADS, OUTPUT_CSV = 0, 1, 2, 3

# The library version that has the format functions.
FORMAT_VERSION = 10100


class DocBand(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_int32), ("freq_hz", ctypes.c_double),
                ("gain_db", ctypes.c_double), ("width_form", ctypes.c_int32),
                ("width", ctypes.c_double), ("line", ctypes.c_int32)]


class Document(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int32), ("encoding", ctypes.c_int32),
                ("has_rate", ctypes.c_int32), ("sample_rate", ctypes.c_double),
                ("has_level_rule", ctypes.c_int32), ("level_rule", ctypes.c_int32),
                ("has_gain", ctypes.c_int32), ("gain_db", ctypes.c_double),
                ("band_count", ctypes.c_int32), ("bands", DocBand * DOC_BANDS_MAX),
                ("skipped_count", ctypes.c_int32),
                ("skipped_lines", ctypes.c_int32 * DOC_SKIPPED_MAX)]


_size_p = ctypes.POINTER(ctypes.c_size_t)
_doc_p = ctypes.POINTER(Document)

# Name, result type, argument types; bound where the library has them
# (_library.py), like _api.OPTIONAL_SIGNATURES.
OPTIONAL_SIGNATURES = (
    ("peq_read_settings", ctypes.c_int32,
     (ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, _doc_p, ctypes.c_char_p,
      ctypes.c_size_t)),
    ("peq_document_notes", ctypes.c_int32, (_doc_p, ctypes.c_char_p, ctypes.c_size_t, _size_p)),
    ("peq_document_settings", ctypes.c_int32,
     (_doc_p, ctypes.POINTER(_api.Settings), ctypes.c_char_p, ctypes.c_size_t)),
    ("peq_write_filter_list", ctypes.c_int32,
     (_doc_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t, _size_p, ctypes.c_char_p,
      ctypes.c_size_t)),
    ("peq_write_design", ctypes.c_int32,
     (ctypes.c_int32, _doc_p, ctypes.POINTER(_api.Result), ctypes.c_char_p, ctypes.c_char_p,
      ctypes.c_char_p, ctypes.c_size_t, _size_p, ctypes.c_char_p, ctypes.c_size_t)),
    ("peq_design_notes", ctypes.c_int32,
     (_doc_p, ctypes.POINTER(_api.Result), ctypes.c_char_p, ctypes.c_size_t, _size_p)),
    ("peq_write_design_rounded", ctypes.c_int32,
     (ctypes.c_int32, _doc_p, ctypes.POINTER(_api.Result), ctypes.c_int32, ctypes.c_char_p,
      ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t, _size_p, ctypes.c_char_p,
      ctypes.c_size_t)),
    ("peq_design_notes_rounded", ctypes.c_int32,
     (_doc_p, ctypes.POINTER(_api.Result), ctypes.c_int32, ctypes.c_char_p, ctypes.c_size_t,
      _size_p)),
)

# A message buffer that holds every refusal of a file of ordinary lines;
# a longer one (a line of a million characters quoted in it) is asked for
# again with room for all of it.
_MESSAGE_BYTES = 8192


def function(lib, name):
    """The bound function `name` of the library, or LibraryNotFoundError
    naming the library and what it lacks."""
    fn = getattr(lib, name, None)
    if fn is None:
        where = getattr(lib, "peq_path", "the peq library")
        raise LibraryNotFoundError(
            "%s lacks %s: the settings formats are read and written by the peq library "
            "1.1.0 and later; rebuild or update the library" % (where, name))
    return fn


def _text(buffer):
    return buffer.value.decode("utf-8")


def read_settings(lib, data, name=""):
    """(document, "") of a settings file's bytes, or (None, the refusal)."""
    read = function(lib, "peq_read_settings")
    doc = Document()
    encoded_name = name.encode("utf-8", "surrogateescape")
    size = _MESSAGE_BYTES
    while True:
        message = ctypes.create_string_buffer(size)
        code = read(data, len(data), encoded_name, ctypes.byref(doc), message, size)
        # A message that fills the buffer may have been cut.
        if code == _api.OK or len(message.value) < size - 8 or size > 64 * len(data) + 65536:
            break
        size *= 16
    if code == FORMAT_REFUSED:
        return None, _text(message)
    if code != _api.OK:
        raise MemoryError("peq_read_settings: %s" % _api.result_string(lib, code))
    return doc, ""


def _sized_text(call):
    """The text of a function of the library's buffer convention: call(out,
    size, length) is asked for the length first, then given room for it."""
    length = ctypes.c_size_t()
    code = call(None, 0, ctypes.byref(length))
    if code == FORMAT_BUFFER_TOO_SMALL:
        out = ctypes.create_string_buffer(length.value + 1)
        code = call(out, len(out), ctypes.byref(length))
        return code, out.raw[:length.value]
    return code, b""


def document_notes(lib, doc):
    """The library's notes of a document read, one line each."""
    notes = function(lib, "peq_document_notes")
    code, text = _sized_text(lambda out, size, length: notes(ctypes.byref(doc), out, size, length))
    if code != _api.OK:
        raise RuntimeError("peq_document_notes: %s" % _api.result_string(lib, code))
    return text.decode("utf-8").split("\n") if text else []


def document_settings(lib, doc):
    """(peq_settings, "") the library forms from a document, or (None, the
    refusal naming the band)."""
    form = function(lib, "peq_document_settings")
    settings = _api.Settings()
    message = ctypes.create_string_buffer(_MESSAGE_BYTES)
    code = form(ctypes.byref(doc), ctypes.byref(settings), message, len(message))
    if code == FORMAT_REFUSED:
        return None, _text(message)
    if code != _api.OK:
        raise MemoryError("peq_document_settings: %s" % _api.result_string(lib, code))
    return settings, ""


def write_filter_list(lib, doc, header=None):
    """(the filter list's bytes, "") of a document, or (None, the refusal).
    header: comment lines, None for the library's default line."""
    write = function(lib, "peq_write_filter_list")
    c_header = None if header is None else "\n".join(header).encode("utf-8")
    message = ctypes.create_string_buffer(_MESSAGE_BYTES)
    code, text = _sized_text(lambda out, size, length: write(
        ctypes.byref(doc), c_header, out, size, length, message, len(message)))
    if code == FORMAT_REFUSED:
        return None, _text(message)
    if code != _api.OK:
        raise RuntimeError("peq_write_filter_list: %s" % _api.result_string(lib, code))
    return text, ""


def write_design(lib, output, doc, result, name=None, origin=None, rounding=None):
    """(bytes, "") of one of the OUTPUT_ forms of a design, or (None, the
    refusal). result: the _api.Result of the document's settings; rounding:
    the _api.ROUNDING_ value that made its words, stated in the text
    (peq_write_design_rounded), or None for the texts that do not say."""
    if rounding is None:
        write = function(lib, "peq_write_design")
    else:
        rounded = function(lib, "peq_write_design_rounded")
        def write(output, doc, result, *rest):
            return rounded(output, doc, result, rounding, *rest)
    # A name or origin from the command line may hold bytes that are not
    # UTF-8 (surrogate escapes): the library writes each such byte as one.
    c_name = None if name is None else name.encode("utf-8", "surrogateescape")
    c_origin = None if origin is None else origin.encode("utf-8", "surrogateescape")
    message = ctypes.create_string_buffer(_MESSAGE_BYTES)
    code, text = _sized_text(lambda out, size, length: write(
        output, ctypes.byref(doc), ctypes.byref(result), c_name, c_origin, out, size, length,
        message, len(message)))
    if code == FORMAT_REFUSED:
        return None, _text(message)
    if code != _api.OK:
        raise RuntimeError("peq_write_design: %s" % _api.result_string(lib, code))
    return text, ""


def design_notes(lib, doc, result, rounding=None):
    """The library's notes of a design, one line each, or None where the
    library refuses the result as write_design does (it says no reason);
    rounding as for write_design."""
    if rounding is None:
        notes = function(lib, "peq_design_notes")
    else:
        rounded = function(lib, "peq_design_notes_rounded")
        def notes(doc, result, *rest):
            return rounded(doc, result, rounding, *rest)
    code, text = _sized_text(lambda out, size, length: notes(
        ctypes.byref(doc), ctypes.byref(result), out, size, length))
    if code == FORMAT_REFUSED:
        return None
    if code != _api.OK:
        raise RuntimeError("peq_design_notes: %s" % _api.result_string(lib, code))
    return text.decode("utf-8").split("\n") if text else []
