"""peq.sources.parse_settings (the library's reader through ctypes) against
the Python readers it replaced (python/tests/models/sources_model.py), in
one run.

    PEQ_LIBRARY=build/test/src/libpeq_library.so /usr/bin/python3 python/bench/bench_formats.py

Both read the same bytes into a Source: a 16-band filter list, the same
bands as JSON, and the example files. Each is timed as the best of several
rounds of many calls, in alternation, so that both meet the same machine
state; the ratio is the figure to read.
"""

import argparse
import json
import os
import sys
import timeit

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))

from models import sources_model  # noqa: E402
from peq import _library, sources  # noqa: E402


def sixteen_band_list():
    lines = ["Filter Settings file", "", "Preamp: -3.5 dB", "Filter 1: ON HPQ Fc 18 Hz Q 0.6"]
    for k in range(1, 15):
        lines.append("Filter %d: ON PK Fc %.1f Hz Gain %g dB Q %g"
                     % (k + 1, 31.5 * 2 ** (k * 0.6), (-1) ** k * (1 + k % 5), 1 + 0.2 * k))
    lines.append("Filter 16: ON LPQ Fc 19000 Hz Q 0.8")
    return ("\n".join(lines) + "\n").encode()


def sixteen_band_json():
    bands = [{"type": "highpass", "freq_hz": 18, "q": 0.6}]
    bands += [{"type": "peaking", "freq_hz": round(31.5 * 2 ** (k * 0.6), 1),
               "gain_db": (-1) ** k * (1 + k % 5), "q": 1 + 0.2 * k} for k in range(1, 15)]
    bands.append({"type": "lowpass", "freq_hz": 19000, "q": 0.8})
    return json.dumps({"rate": 96000, "level_rule": "keep", "gain_db": -3.5, "bands": bands},
                      indent=1).encode()


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--calls", type=int, default=200, help="calls per round (default 200)")
    p.add_argument("--rounds", type=int, default=7, help="rounds, best kept (default 7)")
    args = p.parse_args()

    inputs = [("16-band filter list", sixteen_band_list(), ""),
              ("16-band JSON", sixteen_band_json(), "")]
    for name in ("room.txt", "headphone.json"):
        with open(os.path.join(REPO, "examples", "filters", name), "rb") as f:
            inputs.append((name, f.read(), name))
    _library.load()
    print("library: %s" % _library.library_path())
    print("best of %d rounds of %d calls" % (args.rounds, args.calls))
    print("%-20s %12s %12s %8s" % ("input", "library ms", "python ms", "ratio"))
    for label, data, name in inputs:
        def library_call():
            sources.parse_settings(data, name)

        def python_call():
            sources_model.parse_settings(data, name)

        assert sources.parse_settings(data, name).bands == \
            sources_model.parse_settings(data, name).bands
        lib_best = py_best = float("inf")
        for _ in range(args.rounds):
            lib_best = min(lib_best, timeit.timeit(library_call, number=args.calls) / args.calls)
            py_best = min(py_best, timeit.timeit(python_call, number=args.calls) / args.calls)
        print("%-20s %12.4f %12.4f %8.2f" % (label, lib_best * 1e3, py_best * 1e3,
                                            py_best / lib_best))
    print("(ratio: Python readers' time over the library's, both giving the same Source)")


if __name__ == "__main__":
    main()
