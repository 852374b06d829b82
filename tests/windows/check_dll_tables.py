#!/usr/bin/env python3
"""Checks the export and import tables of the cross-built DLL and its hosts,
as MinGW-w64's `objdump -p` shows them (the 32-bit or the 64-bit one), and
that the library's own objects leave the DLL's entry point alone.

    check_dll_tables.py [--format FORMAT] OBJDUMP DLL LOADED_HOST LINKED_HOST OBJECT_DIR

- With --format, the DLL and both hosts are of that object format as objdump
  names it (pei-i386 for the 32-bit build, pei-x86-64 for the 64-bit one).

- The DLL exports exactly the fifteen host names and the peq_ functions
  below, unadorned (no leading underscore, no @n of stdcall), and no ordinal
  without a name.
- The DLL imports only Windows' own DLLs, KERNEL32 and the C runtime: the GCC
  and C++ runtimes are linked in, so a host needs nothing beside it.
- The host that loads the DLL imports only those two as well; the host that
  links through the import library imports peq_library.dll besides.
- No object of the library defines DllMain or DllEntryPoint, or carries a
  static constructor: nothing of ours runs when the DLL is loaded.
"""
import os
import re
import subprocess
import sys

HOST_EXPORTS = {
    "setParam", "set_peq_point", "set_xpf_point", "calc_z", "generate_cofe",
    "get_freq_resp_max", "change_rescale_cofe", "get_M_Gain_dB_max",
    "get_Rescaling_dB", "get_cofe_count", "get_cofe_param",
    "generate_freq_resp", "get_resp_freq", "get_resp_y", "destroy",
}
# The re-entrant interface of include/peq/peq.h and the formats of
# include/peq/peq_format.h; the host never looks them up.
PEQ_EXPORTS = {
    "peq_workspace_create", "peq_workspace_free", "peq_design",
    "peq_result_string", "peq_version", "peq_design_without_curve",
    "peq_band_curves", "peq_read_settings", "peq_document_notes",
    "peq_document_settings", "peq_write_filter_list", "peq_write_design",
    "peq_design_notes", "peq_octaves_to_q", "peq_q_to_octaves", "peq_slope_to_q",
    "peq_constant", "peq_supported_rates", "peq_settings_init",
    "peq_band_init", "peq_kind_fields", "peq_kind_name", "peq_band_check",
    "peq_band_design",
    "peq_band_reason_text", "peq_design_figures",
    "peq_read_settings_form", "peq_write_filter_list_form",
    "peq_design_notes", "peq_fit_options_init", "peq_fit_workspace_create",
    "peq_fit_workspace_free", "peq_fit", "peq_fit_points", "peq_fit_prepare", "peq_fit_design_error", "peq_read_measurement",
    "peq_design_options_init", "peq_design_with_options",
    "peq_write_design_rounded", "peq_design_notes_rounded",
    "peq_read_number",
    "peq_design_refusal", "peq_line_refusal", "peq_kind_gain_share",
    "peq_read_off_filter", "peq_write_filter_list_off",
}
EXPORTS = HOST_EXPORTS | PEQ_EXPORTS
WINDOWS_DLLS = {"kernel32.dll", "msvcrt.dll"}

failures = []


def objdump(tool, *args):
    return subprocess.run([tool, *args], check=True, capture_output=True, text=True).stdout


def tables(tool, path):
    """Names of the export table (Ordinal/Name Pointer table), the number of
    entries of the export address table, and the imported DLL names."""
    text = objdump(tool, "-p", path)
    names, addresses, imports = [], 0, []
    section = None
    for line in text.splitlines():
        if line.startswith("Export Address Table -- Ordinal Base"):
            section = "addresses"
            continue
        if line.startswith("[Ordinal/Name Pointer] Table"):
            section = "names"
            continue
        if not line.strip():
            section = None
            continue
        m = re.match(r"\s+\[\s*\d+\]\s+(\S+)", line)
        if section == "names" and m:
            names.append(m.group(1))
        elif section == "addresses" and m:
            addresses += 1
        m = re.match(r"\s+DLL Name: (\S+)", line)
        if m:
            imports.append(m.group(1))
    return names, addresses, imports


def check_format(tool, path, fmt):
    m = re.search(r"file format (\S+)", objdump(tool, "-f", path))
    found = m.group(1) if m else "unknown"
    print("%s: file format %s" % (os.path.basename(path), found))
    if found != fmt:
        failures.append("%s is %s, not %s" % (path, found, fmt))


def check_exports(tool, dll):
    names, addresses, imports = tables(tool, dll)
    print("%s exports: %s" % (os.path.basename(dll), " ".join(names)))
    print("%s imports: %s" % (os.path.basename(dll), " ".join(imports)))
    if sorted(names) != sorted(EXPORTS):
        missing = sorted(EXPORTS - set(names))
        extra = sorted(set(names) - EXPORTS)
        failures.append("exports: missing %s, unexpected %s" % (missing, extra))
    if len(names) != len(set(names)):
        failures.append("exports: a name appears twice")
    if addresses != len(EXPORTS):
        failures.append("export address table has %d entries, not %d" % (addresses, len(EXPORTS)))
    check_imports(dll, imports, WINDOWS_DLLS)


def check_imports(path, imports, allowed):
    if not imports:
        failures.append("%s: no import table found" % path)
    unexpected = [d for d in imports if d.lower() not in allowed]
    if unexpected:
        failures.append("%s imports %s beyond %s" % (os.path.basename(path), unexpected, sorted(allowed)))


def check_objects(tool, directory):
    objects = []
    for root, _, files in os.walk(directory):
        objects += [os.path.join(root, f) for f in files if f.endswith((".obj", ".o"))]
    if not objects:
        failures.append("no library objects under %s" % directory)
    for path in sorted(objects):
        sections = objdump(tool, "-h", path)
        if re.search(r"\s\.(ctors|init_array)\b|\.CRT\$X[CI]", sections):
            failures.append("%s has a static constructor" % path)
        symbols = objdump(tool, "-t", path)
        for line in symbols.splitlines():
            # A definition: a section index other than UND in "(sec  N)".
            if re.search(r"\(sec\s+[1-9]\d*\).*\s_?(DllMain|DllEntryPoint)(@\d+)?$", line):
                failures.append("%s defines an entry point: %s" % (path, line.strip()))
    print("checked %d library objects for entry points and static constructors" % len(objects))


def main(argv):
    args = argv[1:]
    fmt = None
    if len(args) >= 2 and args[0] == "--format":
        fmt = args[1]
        args = args[2:]
    if len(args) != 5:
        print(__doc__)
        return 2
    tool, dll, loaded, linked, object_dir = args
    if fmt is not None:
        for path in (dll, loaded, linked):
            check_format(tool, path, fmt)
    check_exports(tool, dll)
    _, _, loaded_imports = tables(tool, loaded)
    check_imports(loaded, loaded_imports, WINDOWS_DLLS)
    _, _, linked_imports = tables(tool, linked)
    check_imports(linked, linked_imports, WINDOWS_DLLS | {"peq_library.dll"})
    if "peq_library.dll" not in [d.lower() for d in linked_imports]:
        failures.append("%s does not import peq_library.dll" % linked)
    check_objects(tool, object_dir)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
