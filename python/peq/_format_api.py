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


# peq_stage_figures.at_limit: the numerator coefficients on the top step.
AT_LIMIT_B0, AT_LIMIT_B1, AT_LIMIT_B2 = 1, 2, 4  # PEQ_AT_LIMIT_*
AT_LIMIT_NAMES = ((AT_LIMIT_B0, "b0"), (AT_LIMIT_B1, "b1"), (AT_LIMIT_B2, "b2"))


class StageFigures(ctypes.Structure):
    _fields_ = [("peak_db", ctypes.c_double), ("headroom_db", ctypes.c_double),
                ("at_limit", ctypes.c_int32), ("deviation_db", ctypes.c_double),
                ("deviation_off_top_db", ctypes.c_double)]


class Figures(ctypes.Structure):
    _fields_ = [("stage_count", ctypes.c_int32), ("stages", StageFigures * _api.BANDS_MAX),
                ("staging_limit_db", ctypes.c_double), ("chain_peak_db", ctypes.c_double),
                ("output_gain_db", ctypes.c_double), ("intended_level_db", ctypes.c_double),
                ("safe_output_gain", ctypes.c_double),
                ("deviation_from_hz", ctypes.c_double), ("deviation_to_hz", ctypes.c_double),
                ("deviation_points", ctypes.c_int32), ("deviation_floor_db", ctypes.c_double),
                ("note_threshold_db", ctypes.c_double), ("deviation_any", ctypes.c_int32),
                ("deviation_db", ctypes.c_double), ("deviation_at_hz", ctypes.c_double),
                ("deviation_first_hz", ctypes.c_double), ("deviation_last_hz", ctypes.c_double),
                ("level_deviation_db", ctypes.c_double), ("deviation_stage", ctypes.c_int32)]


# Since 1.2.0: how a filter list was written, beside its document.
FORM_FILTERS_MAX = 128      # PEQ_FORM_FILTERS_MAX
FORM_TEXT_BYTES = 8192      # PEQ_FORM_TEXT_BYTES
FORM_CODE_BYTES = 8         # PEQ_FORM_CODE_BYTES


class FilterForm(ctypes.Structure):
    _fields_ = [("line", ctypes.c_int32), ("band", ctypes.c_int32), ("number", ctypes.c_int32),
                ("code", ctypes.c_char * FORM_CODE_BYTES), ("width_given", ctypes.c_int32),
                ("slope_db", ctypes.c_double), ("corner_hz", ctypes.c_double),
                ("text_offset", ctypes.c_int32), ("text_length", ctypes.c_int32)]


class DocForm(ctypes.Structure):
    _fields_ = [("filter_count", ctypes.c_int32), ("filters", FilterForm * FORM_FILTERS_MAX),
                ("text_used", ctypes.c_int32), ("text", ctypes.c_char * FORM_TEXT_BYTES)]


_size_p = ctypes.POINTER(ctypes.c_size_t)
_doc_p = ctypes.POINTER(Document)
_form_p = ctypes.POINTER(DocForm)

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
    ("peq_design_figures", ctypes.c_int32,
     (_doc_p, ctypes.POINTER(_api.Result), ctypes.POINTER(Figures))),
    # Since 1.2.0: the width conversions.
    ("peq_octaves_to_q", ctypes.c_int32,
     (ctypes.c_double, ctypes.c_double, ctypes.c_double, ctypes.POINTER(ctypes.c_double),
      ctypes.c_char_p, ctypes.c_size_t)),
    ("peq_q_to_octaves", ctypes.c_int32,
     (ctypes.c_double, ctypes.c_double, ctypes.c_double, ctypes.POINTER(ctypes.c_double),
      ctypes.c_char_p, ctypes.c_size_t)),
    ("peq_slope_to_q", ctypes.c_int32,
     (ctypes.c_double, ctypes.c_int32, ctypes.POINTER(ctypes.c_double), ctypes.c_char_p,
      ctypes.c_size_t)),
    # Since 1.2.0: filter lists written back in the form they were read.
    ("peq_read_settings_form", ctypes.c_int32,
     (ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, _doc_p, _form_p, ctypes.c_char_p,
      ctypes.c_size_t)),
    ("peq_write_filter_list_form", ctypes.c_int32,
     (_doc_p, _form_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t, _size_p,
      ctypes.c_char_p, ctypes.c_size_t)),
    # Since 1.2.0: the texts that state the rounding.
    ("peq_write_design_rounded", ctypes.c_int32,
     (ctypes.c_int32, _doc_p, ctypes.POINTER(_api.Result), ctypes.c_int32, ctypes.c_char_p,
      ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t, _size_p, ctypes.c_char_p,
      ctypes.c_size_t)),
    ("peq_design_notes_rounded", ctypes.c_int32,
     (_doc_p, ctypes.POINTER(_api.Result), ctypes.c_int32, ctypes.c_char_p, ctypes.c_size_t,
      _size_p)),
    # Since 1.2.0: a refused design's words.
    ("peq_design_refusal", ctypes.c_int32,
     (ctypes.POINTER(_api.Settings), ctypes.POINTER(_api.Result), ctypes.c_char_p,
      ctypes.c_size_t)),
    ("peq_line_refusal", ctypes.c_int32,
     (ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int32, ctypes.c_char_p, ctypes.c_char_p,
      ctypes.c_size_t)),
)

# peq_slope_to_q's units (since 1.2.0).
SLOPE_S = 0              # PEQ_SLOPE_S
SLOPE_DB_PER_OCTAVE = 1  # PEQ_SLOPE_DB_PER_OCTAVE

# A message buffer that holds every refusal of a file of ordinary lines;
# a longer one (a line of a million characters quoted in it) is asked for
# again with room for all of it.
_MESSAGE_BYTES = 8192


def function(lib, name, what="the settings formats are read and written", since="1.1.0"):
    """The bound function `name` of the library, or LibraryNotFoundError
    naming the library and what it lacks."""
    fn = getattr(lib, name, None)
    if fn is None:
        where = getattr(lib, "peq_path", "the peq library")
        raise LibraryNotFoundError(
            "%s lacks %s: %s by the peq library %s and later; rebuild or update the library"
            % (where, name, what, since))
    return fn


def _text(buffer):
    return buffer.value.decode("utf-8")


def read_settings(lib, data, name=""):
    """(document, "") of a settings file's bytes, or (None, the refusal)."""
    read = function(lib, "peq_read_settings")
    return _read(lib, "peq_read_settings",
                 lambda doc, message, size: read(data, len(data), _name(name), ctypes.byref(doc),
                                                 message, size), data)


def read_settings_form(lib, data, name=""):
    """(document, form, "") of a settings file's bytes, with how a filter
    list's filters were written (a DocForm, zeroed for JSON), or (None,
    None, the refusal). Since library 1.2.0."""
    read = function(lib, "peq_read_settings_form", since="1.2.0")
    form = DocForm()
    doc, message = _read(lib, "peq_read_settings_form",
                         lambda doc, message, size: read(data, len(data), _name(name),
                                                         ctypes.byref(doc), ctypes.byref(form),
                                                         message, size), data)
    return (doc, form, "") if doc is not None else (None, None, message)


def _name(name):
    return name.encode("utf-8", "surrogateescape")


def _read(lib, what, call, data):
    doc = Document()
    size = _MESSAGE_BYTES
    while True:
        message = ctypes.create_string_buffer(size)
        code = call(doc, message, size)
        # A message that fills the buffer may have been cut.
        if code == _api.OK or len(message.value) < size - 8 or size > 64 * len(data) + 65536:
            break
        size *= 16
    if code == FORMAT_REFUSED:
        return None, _text(message)
    if code != _api.OK:
        raise MemoryError("%s: %s" % (what, _api.result_string(lib, code)))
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


def write_filter_list_form(lib, doc, form, header=None):
    """(the filter list's bytes, "") of a document written in the form a
    filter list was read in (form: the DocForm of read_settings_form, or
    None for each kind's own code), or (None, the refusal). header as for
    write_filter_list. Since library 1.2.0."""
    write = function(lib, "peq_write_filter_list_form", since="1.2.0")
    c_header = None if header is None else "\n".join(header).encode("utf-8")
    c_form = None if form is None else ctypes.byref(form)
    message = ctypes.create_string_buffer(_MESSAGE_BYTES)
    code, text = _sized_text(lambda out, size, length: write(
        ctypes.byref(doc), c_form, c_header, out, size, length, message, len(message)))
    if code == FORMAT_REFUSED:
        return None, _text(message)
    if code != _api.OK:
        raise RuntimeError("peq_write_filter_list_form: %s" % _api.result_string(lib, code))
    return text, ""


def write_design(lib, output, doc, result, name=None, origin=None, rounding=None):
    """(bytes, "") of one of the OUTPUT_ forms of a design, or (None, the
    refusal). result: the _api.Result of the document's settings; rounding:
    the _api.ROUNDING_ value that made its words, stated in the text
    (peq_write_design_rounded), or None for the texts that do not say."""
    if rounding is None:
        write = function(lib, "peq_write_design")
    else:
        rounded = function(lib, "peq_write_design_rounded", "the rounding is stated", "1.2.0")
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
        rounded = function(lib, "peq_design_notes_rounded", "the rounding is stated", "1.2.0")
        def notes(doc, result, *rest):
            return rounded(doc, result, rounding, *rest)
    code, text = _sized_text(lambda out, size, length: notes(
        ctypes.byref(doc), ctypes.byref(result), out, size, length))
    if code == FORMAT_REFUSED:
        return None
    if code != _api.OK:
        raise RuntimeError("peq_design_notes: %s" % _api.result_string(lib, code))
    return text.decode("utf-8").split("\n") if text else []


def design_figures(lib, doc, result):
    """The library's figures of a design (peq_design_figures), a Figures,
    or None where the library refuses the result as write_design does."""
    figures_of = function(lib, "peq_design_figures", "the design's figures are given", "1.2.0")
    figures = Figures()
    code = figures_of(ctypes.byref(doc), ctypes.byref(result), ctypes.byref(figures))
    if code == FORMAT_REFUSED:
        return None
    if code != _api.OK:
        raise RuntimeError("peq_design_figures: %s" % _api.result_string(lib, code))
    return figures


def design_refusal(lib, settings, result):
    """The library's words for a design peq_design refused (peq_design_refusal):
    the band it names with its reason, or the result code alone. `settings`:
    the peq_settings designed; `result`: what peq_design gave."""
    refusal = function(lib, "peq_design_refusal", "a refused design's words are given", "1.2.0")
    message = ctypes.create_string_buffer(_MESSAGE_BYTES)
    code = refusal(ctypes.byref(settings), ctypes.byref(result), message, _MESSAGE_BYTES)
    if code != _api.OK:
        raise RuntimeError("peq_design_refusal: %s" % _api.result_string(lib, code))
    return _text(message)


def line_refusal(lib, data, line, reason):
    """`reason` on line `line` (from 1) of a settings file's bytes, as the
    library's readers word a refusal on a line (peq_line_refusal)."""
    refusal = function(lib, "peq_line_refusal", "a refusal on a line is worded", "1.2.0")
    text = reason.encode("utf-8")
    size = _MESSAGE_BYTES + len(text)
    message = ctypes.create_string_buffer(size)
    code = refusal(data, len(data), line, text, message, size)
    if code != _api.OK:
        raise RuntimeError("peq_line_refusal: %s" % _api.result_string(lib, code))
    return _text(message)


def _conversion(lib, name, *args):
    """(value, "") of one of the width conversions, or (None, the refusal)."""
    convert = function(lib, name, "the width conversions are given", "1.2.0")
    value = ctypes.c_double()
    message = ctypes.create_string_buffer(_MESSAGE_BYTES)
    code = convert(*args, ctypes.byref(value), message, len(message))
    if code == FORMAT_REFUSED:
        return None, _text(message)
    if code != _api.OK:
        raise RuntimeError("%s: %s" % (name, _api.result_string(lib, code)))
    return value.value, ""


def octaves_to_q(lib, octaves, freq_hz, sample_rate):
    """(Q, "") of a peaking band `octaves` wide at freq_hz and sample_rate
    (peq_octaves_to_q), or (None, the refusal)."""
    return _conversion(lib, "peq_octaves_to_q", octaves, freq_hz, sample_rate)


def q_to_octaves(lib, q, freq_hz, sample_rate):
    """(octaves, "") of a peaking band of Q at freq_hz and sample_rate
    (peq_q_to_octaves), or (None, the refusal)."""
    return _conversion(lib, "peq_q_to_octaves", q, freq_hz, sample_rate)


def slope_to_q(lib, slope, unit=SLOPE_S):
    """(Q, "") of a shelf of `slope` (peq_slope_to_q; unit SLOPE_S or
    SLOPE_DB_PER_OCTAVE), or (None, the refusal)."""
    return _conversion(lib, "peq_slope_to_q", slope, unit)
