#!/usr/bin/env python3
"""Benchmark of `peq fit --out-dir` (a benchmark, not a test): units per
second on one core and on every core, and per core, over copies of the
bundled headphone measurements.

    PEQ_LIBRARY=build/test/src/libpeq_library.so \\
        /usr/bin/python3 python/bench/bench_fit_batch.py [--units 24] [--jobs N]

The batch on N cores is within 10 % of N times one core's rate when the
last line's ratio is at least 0.9.
"""

import os

for _name in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_name, "1")

import argparse  # noqa: E402
import io  # noqa: E402
import shutil  # noqa: E402
import sys  # noqa: E402
import tempfile  # noqa: E402
import time  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))

from peq import cli  # noqa: E402

MEASUREMENTS = os.path.join(REPO, "examples", "measurements")
UNITS = ("akg-k701.csv", "audeze-lcd-x.csv", "anker-soundcore-life-q30-anc-off.csv")


def batch(folder, jobs):
    out = tempfile.mkdtemp()
    try:
        started = time.perf_counter()
        status = cli.main(["fit", folder, "--target", os.path.join(MEASUREMENTS, "target-over-ear.csv"),
                           "--out-dir", out, "--jobs", str(jobs), "--quiet"], io.StringIO(),
                          io.StringIO())
        assert status == 0, status
        return time.perf_counter() - started
    finally:
        shutil.rmtree(out)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--units", type=int, default=24)
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    args = p.parse_args()
    folder = tempfile.mkdtemp()
    try:
        for k in range(args.units):
            name = UNITS[k % len(UNITS)]
            shutil.copy(os.path.join(MEASUREMENTS, name), os.path.join(folder, "%03d-%s" % (k, name)))
        one = args.units / batch(folder, 1)
        many = args.units / batch(folder, args.jobs)
        print("one core: %.2f units/s" % one)
        print("%d cores: %.2f units/s, %.2f units/s per core" % (args.jobs, many, many / args.jobs))
        print("ratio to %d x one core: %.2f" % (args.jobs, many / (one * args.jobs)))
    finally:
        shutil.rmtree(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
