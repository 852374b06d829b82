"""ctypes bindings of the library's design writers (peq_write_design,
peq_design_notes) with what they take: the settings reader's peq_document,
peq_document_settings, peq_design and peq_design_without_curve, each struct
declared here as include/peq/peq.h and peq_format.h declare it."""

import ctypes

DOC_BANDS_MAX = 64
DOC_SKIPPED_MAX = 64
BANDS_MAX = 16
WORDS_MAX = 163
CURVE_LEN = 4096
OK, NULL_ARGUMENT, REFUSED, TOO_SMALL = 0, -3, -30, -31
OUTPUT_JSON, OUTPUT_C_HEADER, OUTPUT_BIQUADS, OUTPUT_CSV = range(4)
WIDTH_NONE, WIDTH_BW_HZ, WIDTH_Q, WIDTH_BW_OCT, WIDTH_SLOPE = range(5)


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


class Band(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_int32), ("freq_hz", ctypes.c_double),
                ("gain_db", ctypes.c_double), ("bw_hz", ctypes.c_double), ("q", ctypes.c_double)]


class Settings(ctypes.Structure):
    _fields_ = [("sample_rate", ctypes.c_double), ("level_rule", ctypes.c_int32),
                ("gain_db", ctypes.c_double), ("band_count", ctypes.c_int32),
                ("bands", Band * BANDS_MAX)]


class Biquad(ctypes.Structure):
    _fields_ = [(name, ctypes.c_double) for name in ("b0", "b1", "b2", "a1", "a2")]


class Result(ctypes.Structure):
    _fields_ = [("code", ctypes.c_int32), ("failing_band", ctypes.c_int32),
                ("word_count", ctypes.c_int32), ("words", ctypes.c_int16 * WORDS_MAX),
                ("output_gain", ctypes.c_double), ("magnitude_gain", ctypes.c_double),
                ("resp_max", ctypes.c_double), ("freq_resp_max_db", ctypes.c_double),
                ("gain_ceiling_db", ctypes.c_double), ("rescaling_db", ctypes.c_double),
                ("limited_gain_db", ctypes.c_double), ("output_saturated", ctypes.c_int32),
                ("headroom", ctypes.c_double), ("stage_gain_product", ctypes.c_double),
                ("first_divisor", ctypes.c_double),
                ("band_order", ctypes.c_int32 * BANDS_MAX),
                ("stages", Biquad * BANDS_MAX), ("bands_designed", Biquad * BANDS_MAX),
                ("curve_freq_hz", ctypes.c_double * CURVE_LEN),
                ("curve_db", ctypes.c_double * CURVE_LEN)]


_P = ctypes.POINTER
_SIGNATURES = (
    ("peq_read_settings", (ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, _P(Document),
                           ctypes.c_char_p, ctypes.c_size_t)),
    ("peq_document_settings", (_P(Document), _P(Settings), ctypes.c_char_p, ctypes.c_size_t)),
    ("peq_workspace_create", ()),
    ("peq_design", (ctypes.c_void_p, _P(Settings), _P(Result))),
    ("peq_design_without_curve", (ctypes.c_void_p, _P(Settings), _P(Result))),
    ("peq_write_design", (ctypes.c_int32, _P(Document), _P(Result), ctypes.c_char_p,
                          ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t,
                          _P(ctypes.c_size_t), ctypes.c_char_p, ctypes.c_size_t)),
    ("peq_design_notes", (_P(Document), _P(Result), ctypes.c_char_p, ctypes.c_size_t,
                          _P(ctypes.c_size_t))),
)


class Writers:
    """The library's functions above, with one workspace. The library at
    `path` is opened by a handle of its own, so that these argument types do
    not replace those the peq package declares on its handle."""

    def __init__(self, path):
        self.lib = lib = ctypes.CDLL(path)
        for name, args in _SIGNATURES:
            f = getattr(lib, name)
            f.argtypes = list(args)
            f.restype = ctypes.c_void_p if name == "peq_workspace_create" else ctypes.c_int32
        self.ws = ctypes.c_void_p(lib.peq_workspace_create())

    def read(self, data, name=""):
        """(code, Document, message) of a settings file's bytes."""
        doc = Document()
        message = ctypes.create_string_buffer(4096)
        code = self.lib.peq_read_settings(data, len(data), name.encode(), ctypes.byref(doc),
                                          message, len(message))
        return code, doc, message.value.decode("utf-8")

    def settings(self, doc):
        s = Settings()
        message = ctypes.create_string_buffer(4096)
        code = self.lib.peq_document_settings(ctypes.byref(doc), ctypes.byref(s), message,
                                              len(message))
        return code, s, message.value.decode("utf-8")

    def design(self, settings, curve=True):
        r = Result()
        f = self.lib.peq_design if curve else self.lib.peq_design_without_curve
        f(self.ws, ctypes.byref(settings), ctypes.byref(r))
        return r

    def write(self, output, doc, result, name=None, origin=None):
        """(code, text bytes or None, message): the size asked first, then
        written into a buffer of exactly that size and its NUL."""
        length = ctypes.c_size_t()
        message = ctypes.create_string_buffer(4096)
        args = (output, ctypes.byref(doc), ctypes.byref(result), name, origin)
        code = self.lib.peq_write_design(*args, None, 0, ctypes.byref(length), message,
                                         len(message))
        if code != TOO_SMALL:
            return code, None, message.value.decode("utf-8")
        out = ctypes.create_string_buffer(length.value + 1)
        code = self.lib.peq_write_design(*args, out, len(out), ctypes.byref(length), message,
                                         len(message))
        return code, out.raw[:length.value], message.value.decode("utf-8")

    def notes(self, doc, result):
        """(code, the notes as a list of lines)."""
        length = ctypes.c_size_t()
        out = ctypes.create_string_buffer(1 << 16)
        code = self.lib.peq_design_notes(ctypes.byref(doc), ctypes.byref(result), out, len(out),
                                         ctypes.byref(length))
        text = out.raw[:length.value].decode("utf-8") if code == OK else ""
        return code, (text.split("\n") if text else [])
