#!/usr/bin/env python3
"""Benchmark of peq fit on the bundled measurements (a benchmark, not a test):
wall time, designs evaluated and errors of every fit, and the usual method
beside it (ideal filters fitted, then quantised as they are); with --model,
the library's fit against the Python fit it replaced
(python/tests/models/fit_model.py), both errors plain and weighted as the
library's fit weighs them (the error above 10 kHz a quarter).

    PEQ_LIBRARY=build/test/src/libpeq_library.so \
        /usr/bin/python3 python/bench/bench_fit.py [--rates 48000,96000] [--bands 5,10,16]
                                                   [--kinds pk] [--kinds pk,ls,hs]
                                                   [--compare-bands 10] [--markdown]

Each --kinds gives a set of band kinds the fits may use (default pk alone);
every fit is run with each set.

One thread for numpy's libraries, so that the times are those of one core.
"""

import os

for _name in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_name, "1")

import argparse  # noqa: E402
import sys  # noqa: E402
import time  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))

from peq.fit import defaults, fit  # noqa: E402

MEASUREMENTS = os.path.join(REPO, "examples", "measurements")
TARGET = os.path.join(MEASUREMENTS, "target-over-ear.csv")
# (file, target, fit range in Hz) of every bundled measurement.
CASES = (
    ("akg-k701.csv", TARGET, (20.0, 16000.0)),
    ("audeze-lcd-x.csv", TARGET, (20.0, 16000.0)),
    ("anker-soundcore-life-q30-anc-off.csv", TARGET, (20.0, 16000.0)),
    ("sennheiser-hd-800-s.csv", os.path.join(MEASUREMENTS, "sennheiser-hd-800-s-target.csv"),
     (20.0, 16000.0)),
    ("shure-se215.csv", os.path.join(MEASUREMENTS, "shure-se215-target.csv"), (20.0, 16000.0)),
    ("synthetic-known-eq.txt", "flat", (20.0, 16000.0)),
    ("synthetic-room-modes.txt", "flat", (20.0, 300.0)),
)


def run(name, target, fit_range, rate, bands, kinds):
    started = time.perf_counter()
    cpu = time.process_time()
    r = fit(os.path.join(MEASUREMENTS, name), target, rate=rate, bands=bands, kinds=kinds,
            min_hz=fit_range[0], max_hz=fit_range[1])
    return r, time.perf_counter() - started, time.process_time() - cpu


def fmt(x):
    return "refused" if x is None else "%.3f" % x


def weighted_rms(freq_hz, error_db):
    """The RMS of an error as the library's fit weighs it: above the treble
    frequency by the treble weight (the library's defaults), the weighted
    mean removed."""
    import numpy as np

    d = defaults()
    w = np.where(freq_hz > d.treble_hz, d.treble_weight, 1.0)
    w = w / np.sum(w)
    e = error_db - np.sum(w * error_db)
    return float(np.sqrt(np.sum(w * e * e)))


def model_table(args, sep):
    """The library's fit against the Python model, 10 bands, every rate."""
    sys.path.insert(0, os.path.join(REPO, "python", "tests"))
    from models.fit_model import fit as model_fit

    head = ["measurement", "kinds", "rate", "library RMS", "library weighted", "model RMS",
            "model weighted", "library s", "model s"]
    print(sep.join(head))
    if args.markdown:
        print("|".join(["---"] * len(head)))
    worse = 0
    for kinds in args.kinds or ["pk"]:
        for name, target, rng in CASES:
            for rate in (int(r) for r in args.compare_rates.split(",")):
                r, wall, _ = run(name, target, rng, rate, args.compare_bands, kinds)
                started = time.perf_counter()
                m = model_fit(os.path.join(MEASUREMENTS, name), target, rate=rate,
                              bands=args.compare_bands, kinds=kinds, min_hz=rng[0], max_hz=rng[1])
                model_s = time.perf_counter() - started
                mw = weighted_rms(m.freq_hz, m.error_db)
                if r.weighted_rms_db > mw:
                    worse += 1
                print(sep.join([name, kinds, str(rate), "%.3f" % r.rms_db,
                                "%.3f" % r.weighted_rms_db, "%.3f" % m.rms_db, "%.3f" % mw,
                                "%.2f" % wall, "%.2f" % model_s]), flush=True)
    print("library fits worse (weighted) than the model: %d" % worse)
    return worse


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--rates", default="48000,96000")
    p.add_argument("--bands", default="5,10,16")
    p.add_argument("--compare-rates", default="44100,48000,88200,96000")
    p.add_argument("--compare-bands", type=int, default=10)
    p.add_argument("--kinds", action="append", metavar="LIST",
                   help="band kinds of the fits, as peq fit --kinds takes them; repeat for "
                        "several sets (default pk)")
    p.add_argument("--markdown", action="store_true", help="tables as Markdown")
    p.add_argument("--model", action="store_true",
                   help="only the table against the Python model (fit_model.py)")
    args = p.parse_args(argv)
    sep = " | " if args.markdown else "  "
    kind_sets = args.kinds or ["pk"]
    fit(os.path.join(MEASUREMENTS, CASES[0][0]), TARGET, bands=1)   # imports and loading
    if args.model:
        return 1 if model_table(args, sep) else 0

    head = ["measurement", "kinds", "rate", "bands", "wall s", "cpu s", "designs", "RMS dB",
            "max dB", "ideal RMS", "quantised after RMS", "quantised after max"]
    print(sep.join(head))
    if args.markdown:
        print("|".join(["---"] * len(head)))
    worse = 0
    for rate in (int(r) for r in args.rates.split(",")):
        for bands in (int(b) for b in args.bands.split(",")):
            for kinds in kind_sets:
                for name, target, rng in CASES:
                    r, wall, cpu = run(name, target, rng, rate, bands, kinds)
                    if r.baseline_rms_db is not None and r.rms_db > r.baseline_rms_db:
                        worse += 1
                    print(sep.join([name, kinds, str(rate), str(bands), "%.2f" % wall,
                                    "%.2f" % cpu, str(r.designs), "%.3f" % r.rms_db,
                                    "%.3f" % r.max_db, "%.3f" % r.ideal_rms_db,
                                    fmt(r.baseline_rms_db), fmt(r.baseline_max_db)]),
                          flush=True)

    if not args.compare_rates.strip():
        return 1 if worse else 0
    print()
    print("side by side, %d bands: RMS (largest) error in dB of the chain the DSP runs"
          % args.compare_bands)
    head = ["measurement", "kinds"] + ["%s: peq fit / quantised after" % r
                              for r in args.compare_rates.split(",")]
    print(sep.join(head))
    if args.markdown:
        print("|".join(["---"] * len(head)))
    for kinds in kind_sets:
        for name, target, rng in CASES:
            cells = [name, kinds]
            for rate in (int(r) for r in args.compare_rates.split(",")):
                r, _, _ = run(name, target, rng, rate, args.compare_bands, kinds)
                if r.baseline_rms_db is not None and r.rms_db > r.baseline_rms_db:
                    worse += 1
                cells.append("%.3f (%.2f) / %s (%s)" % (r.rms_db, r.max_db,
                                                        fmt(r.baseline_rms_db),
                                                        fmt(r.baseline_max_db)))
            print(sep.join(cells), flush=True)
    print()
    print("fits worse than the ideal fit quantised afterwards: %d" % worse)
    return 1 if worse else 0


if __name__ == "__main__":
    sys.exit(main())
