"""The ctypes mirrors against the C header: every constant the package
copies, and every field's offset and every struct's size as a C compiler
lays them out for this platform."""

import ctypes
import os
import re
import shutil
import subprocess

import pytest

from conftest import REPO
from peq import _api, _library
from peq import _format_api as fa
from peq import _fit_api as fit_api

HEADER = os.path.join(REPO, "include", "peq", "peq.h")
FORMAT_HEADER = os.path.join(REPO, "include", "peq", "peq_format.h")
FIT_HEADER = os.path.join(REPO, "include", "peq", "peq_fit.h")

CONSTANTS = {
    "PEQ_BANDS_MAX": _api.BANDS_MAX, "PEQ_WORDS_MAX": _api.WORDS_MAX,
    "PEQ_CURVE_LEN": _api.CURVE_LEN, "PEQ_KIND_PEAKING": _api.KIND_PEAKING,
    "PEQ_KIND_LOWPASS": _api.KIND_LOWPASS, "PEQ_KIND_HIGHPASS": _api.KIND_HIGHPASS,
    "PEQ_LEVEL_NORMALISE": _api.LEVEL_NORMALISE, "PEQ_LEVEL_KEEP_PEAK": _api.LEVEL_KEEP_PEAK,
    "PEQ_OK": _api.OK, "PEQ_ERROR_BAND_KIND": _api.ERROR_BAND_KIND,
    "PEQ_ERROR_BAND_FIRST": _api.ERROR_BAND_FIRST, "PEQ_ERROR_BAND_LAST": _api.ERROR_BAND_LAST,
    "PEQ_ERROR_BAND_SETTING": _api.ERROR_BAND_SETTING,
    "PEQ_KIND_LOW_SHELF": _api.KIND_LOW_SHELF, "PEQ_KIND_HIGH_SHELF": _api.KIND_HIGH_SHELF,
    "PEQ_KIND_NOTCH": _api.KIND_NOTCH, "PEQ_KIND_BANDPASS": _api.KIND_BANDPASS,
    "PEQ_KIND_ALLPASS": _api.KIND_ALLPASS, "PEQ_KIND_LOWPASS1": _api.KIND_LOWPASS1,
    "PEQ_KIND_HIGHPASS1": _api.KIND_HIGHPASS1, "PEQ_KIND_LOW_SHELF1": _api.KIND_LOW_SHELF1,
    "PEQ_KIND_HIGH_SHELF1": _api.KIND_HIGH_SHELF1,
    # peq_format.h
    "PEQ_DOC_BANDS_MAX": fa.DOC_BANDS_MAX, "PEQ_DOC_SKIPPED_MAX": fa.DOC_SKIPPED_MAX,
    "PEQ_FORMAT_REFUSED": fa.FORMAT_REFUSED,
    "PEQ_FORMAT_BUFFER_TOO_SMALL": fa.FORMAT_BUFFER_TOO_SMALL,
    "PEQ_WIDTH_NONE": fa.WIDTH_NONE, "PEQ_WIDTH_BW_HZ": fa.WIDTH_BW_HZ, "PEQ_WIDTH_Q": fa.WIDTH_Q,
    "PEQ_WIDTH_BW_OCT": fa.WIDTH_BW_OCT, "PEQ_WIDTH_SLOPE": fa.WIDTH_SLOPE,
    "PEQ_ENCODING_UTF8": fa.ENCODING_UTF8, "PEQ_ENCODING_UTF16": fa.ENCODING_UTF16,
    "PEQ_ENCODING_WINDOWS_1252": fa.ENCODING_WINDOWS_1252,
    "PEQ_FORMAT_FILTER_LIST": fa.FORMAT_FILTER_LIST, "PEQ_FORMAT_JSON": fa.FORMAT_JSON,
    "PEQ_OUTPUT_JSON": fa.OUTPUT_JSON, "PEQ_OUTPUT_C_HEADER": fa.OUTPUT_C_HEADER,
    "PEQ_OUTPUT_BIQUADS": fa.OUTPUT_BIQUADS, "PEQ_OUTPUT_CSV": fa.OUTPUT_CSV,
    "PEQ_AT_LIMIT_B0": fa.AT_LIMIT_B0, "PEQ_AT_LIMIT_B1": fa.AT_LIMIT_B1,
    "PEQ_AT_LIMIT_B2": fa.AT_LIMIT_B2,
    "PEQ_SLOPE_S": fa.SLOPE_S, "PEQ_SLOPE_DB_PER_OCTAVE": fa.SLOPE_DB_PER_OCTAVE,
    "PEQ_FORM_FILTERS_MAX": fa.FORM_FILTERS_MAX, "PEQ_FORM_TEXT_BYTES": fa.FORM_TEXT_BYTES,
    "PEQ_FORM_CODE_BYTES": fa.FORM_CODE_BYTES,
    # peq_fit.h
    "PEQ_FIT_POINTS_MAX": fit_api.FIT_POINTS_MAX,
    "PEQ_MEASUREMENT_MIN_POINTS": fit_api.MEASUREMENT_MIN_POINTS,
    "PEQ_FIT_ERROR_OPTION": fit_api.FIT_ERROR_OPTION,
    "PEQ_FIT_ERROR_MEASUREMENT": fit_api.FIT_ERROR_MEASUREMENT,
    "PEQ_FIT_ERROR_NOT_FOUND": fit_api.FIT_ERROR_NOT_FOUND,
    "PEQ_FIT_CANCELLED": fit_api.FIT_CANCELLED, "PEQ_ERROR_NO_MEMORY": fit_api.ERROR_NO_MEMORY,
    "PEQ_FIT_KIND_PEAKING": fit_api.FIT_KINDS["peaking"],
    "PEQ_FIT_KIND_LOW_SHELF": fit_api.FIT_KINDS["lowshelf"],
    "PEQ_FIT_KIND_HIGH_SHELF": fit_api.FIT_KINDS["highshelf"],
}
# PEQ_FIT_OPTION_* by their keys in the package.
CONSTANTS.update({"PEQ_FIT_OPTION_" + key.upper(): number
                  for number, key in fit_api.FIT_OPTIONS.items()})

STRUCTS = {"peq_band": _api.Band, "peq_settings": _api.Settings, "peq_biquad": _api.Biquad,
           "peq_result": _api.Result, "peq_doc_band": fa.DocBand, "peq_document": fa.Document,
           "peq_stage_figures": fa.StageFigures, "peq_figures": fa.Figures,
           "peq_filter_form": fa.FilterForm, "peq_doc_form": fa.DocForm,
           "peq_fit_options": fit_api.FitOptions, "peq_fit_curve": fit_api.FitCurve,
           "peq_fit_result": fit_api.FitResult}


def header_text():
    return open(HEADER).read() + open(FORMAT_HEADER).read() + open(FIT_HEADER).read()


def header_enum_values():
    text = header_text()
    return {name: int(value) for name, value in
            re.findall(r"\b(PEQ_[A-Z0-9_]+)\s*=\s*(-?\d+)", text)}


@pytest.mark.parametrize("name", sorted(CONSTANTS))
def test_constant_equals_the_header(name):
    assert header_enum_values()[name] == CONSTANTS[name]


def test_struct_fields_are_those_of_the_header():
    text = header_text()
    for c_name, mirror in STRUCTS.items():
        body = re.search(r"typedef struct %s \{(.*?)\} %s;" % (c_name, c_name), text, re.S).group(1)
        body = re.sub(r"/\*.*?\*/", "", body, flags=re.S)
        names = []
        for decl in body.split(";"):
            decl = decl.strip()
            if decl:
                names += [re.sub(r"\[.*\]", "", v).strip().split()[-1]
                          for v in decl.split(",")]
        assert names == [f[0] for f in mirror._fields_], c_name


def c_layout(tmp_path):
    """{struct: (size, {field: offset})} from a C compiler."""
    cc = shutil.which("cc") or shutil.which("gcc")
    assert cc, "a C compiler is needed to check the layouts"
    lines = ['#include <stdio.h>', '#include <stddef.h>', '#include "peq/peq.h"',
             '#include "peq/peq_format.h"', '#include "peq/peq_fit.h"', "int main(void) {"]
    for c_name, mirror in STRUCTS.items():
        # "sizeof", not "size": peq_fit_options has a field named size.
        lines.append('printf("%s sizeof %%zu\\n", sizeof(%s));' % (c_name, c_name))
        for field, _ in mirror._fields_:
            lines.append('printf("%s %s %%zu\\n", offsetof(%s, %s));'
                         % (c_name, field, c_name, field))
    lines += ["return 0;", "}"]
    src = tmp_path / "layout.c"
    src.write_text("\n".join(lines) + "\n")
    exe = tmp_path / "layout"
    subprocess.run([cc, "-std=c99", "-I", os.path.join(REPO, "include"), str(src), "-o", str(exe)],
                   check=True)
    out = subprocess.run([str(exe)], check=True, capture_output=True, text=True).stdout
    layout = {}
    for line in out.splitlines():
        struct_name, field, value = line.split()
        size, offsets = layout.setdefault(struct_name, [None, {}])
        if field == "sizeof":
            layout[struct_name][0] = int(value)
        else:
            offsets[field] = int(value)
    return layout


def test_offsets_and_sizes_match_the_c_compiler(tmp_path):
    layout = c_layout(tmp_path)
    for c_name, mirror in STRUCTS.items():
        size, offsets = layout[c_name]
        assert ctypes.sizeof(mirror) == size, c_name
        for field, _ in mirror._fields_:
            assert getattr(mirror, field).offset == offsets[field], (c_name, field)


def test_library_version_is_the_mirrored_major(lib):
    major = int(re.search(r"#define PEQ_VERSION_MAJOR (\d+)", open(HEADER).read()).group(1))
    assert lib.peq_version() // 10000 == major == _library.SUPPORTED_MAJOR
