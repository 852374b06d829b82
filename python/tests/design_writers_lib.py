"""ctypes bindings of the library's design writers (peq_write_design,
peq_design_notes) with what they take: the settings reader's peq_document,
peq_document_settings, peq_design and peq_design_without_curve."""

import ctypes

# The structs are the package's mirrors (python/peq/_api.py and
# _format_api.py, whose offsets test_struct_layout.py checks against the C
# compiler's); the functions are bound here on a handle of their own.
from peq._api import BANDS_MAX, CURVE_LEN, WORDS_MAX, Result, Settings  # noqa: F401
from peq._format_api import (DOC_BANDS_MAX, DOC_SKIPPED_MAX, OUTPUT_BIQUADS,  # noqa: F401
                             OUTPUT_C_HEADER, OUTPUT_CSV, OUTPUT_JSON, WIDTH_BW_HZ, WIDTH_BW_OCT,
                             WIDTH_NONE, WIDTH_Q, WIDTH_SLOPE, DocBand, Document)
from peq._format_api import FORMAT_BUFFER_TOO_SMALL as TOO_SMALL  # noqa: F401
from peq._format_api import FORMAT_REFUSED as REFUSED  # noqa: F401

OK, NULL_ARGUMENT = 0, -3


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
