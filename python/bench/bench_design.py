"""peq.design() against the library call it wraps, in one run.

    PEQ_LIBRARY=build/lib/src/libpeq_library.so python3 python/bench/bench_design.py

Both sides design the same 16-band, 96 kHz settings: the C side is the
peq_design call through ctypes on a fresh workspace (what design() itself
calls), the Python side the whole of peq.design() (checks, the call and
the Result). Each is timed as the best of several rounds of many calls, in
alternation, so that both meet the same machine state; the ratio is the
figure to read.
"""

import argparse
import os
import sys
import timeit

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import peq  # noqa: E402
from peq import _api, _library  # noqa: E402
from peq.document import design_bands  # noqa: E402


def sixteen_bands():
    bands = [peq.HighPass(18.0, q=0.6)]
    bands += [peq.Peaking(31.5 * 2 ** (k * 0.6), (-1) ** k * (1.0 + k % 5), q=1.0 + 0.2 * k)
              for k in range(14)]
    bands.append(peq.LowPass(30000.0, q=0.8))
    return peq.Settings(rate=96000, level_rule="keep", gain_db=-1.0, bands=bands)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--calls", type=int, default=50, help="calls per round (default 50)")
    p.add_argument("--rounds", type=int, default=7, help="rounds, best kept (default 7)")
    args = p.parse_args()

    settings = sixteen_bands()
    lib = _library.load()
    struct = _api.make_settings(float(settings.rate), settings.rescale_mode,
                                float(settings.gain_db), design_bands(settings))

    def c_call():
        _api.run(lib, struct)

    def python_call():
        peq.design(settings)

    c_call()
    python_call()
    c_best = py_best = float("inf")
    for _ in range(args.rounds):
        c_best = min(c_best, timeit.timeit(c_call, number=args.calls) / args.calls)
        py_best = min(py_best, timeit.timeit(python_call, number=args.calls) / args.calls)
    print("library: %s" % _library.library_path())
    print("16 bands, 96 kHz, best of %d rounds of %d calls" % (args.rounds, args.calls))
    print("peq_design (C, through ctypes): %8.3f ms" % (c_best * 1e3))
    print("peq.design() (Python):          %8.3f ms" % (py_best * 1e3))
    print("ratio Python / C:               %8.2f" % (py_best / c_best))


if __name__ == "__main__":
    main()
