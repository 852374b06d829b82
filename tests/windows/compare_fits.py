"""peq_fit on a Windows DLL under Wine against this build's: the same result
code, words, settings and errors, every double to the last bit (the fit's
maths is its own, src/fit/fit_maths.cpp, so nothing may differ).

    compare_fits.py <native fit program> <measurements> <wine> <fit program .exe>

Both programs are tests/wasm/native_fit.cpp (one JSON line per fit); its
time field is left out of the comparison.
"""
import json
import os
import subprocess
import sys

PEAKING = 1
SHELVES = 1 | 2 | 4
# Each bundled measurement once, the rates, band counts and kinds turning.
CASES = [
    ("akg-k701.csv", "target-over-ear.csv", 48000, 10, PEAKING),
    ("anker-soundcore-life-q30-anc-off.csv", "target-over-ear.csv", 96000, 16, SHELVES),
    ("audeze-lcd-x.csv", "target-over-ear.csv", 44100, 16, PEAKING),
    ("sennheiser-hd-800-s.csv", "sennheiser-hd-800-s-target.csv", 88200, 10, SHELVES),
    ("shure-se215.csv", "shure-se215-target.csv", 96000, 10, PEAKING),
    ("synthetic-known-eq.txt", "flat", 44100, 10, SHELVES),
    ("synthetic-room-modes.txt", "flat", 48000, 16, PEAKING),
]


def fit(command):
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    result = json.loads(out)
    result.pop("ms")
    return result


def main():
    native, measurements, wine, exe = sys.argv[1:5]
    failures = 0
    for measurement, target, rate, bands, kinds in CASES:
        path = os.path.join(measurements, measurement)
        target_path = "flat" if target == "flat" else os.path.join(measurements, target)
        args = [str(rate), str(bands), str(kinds)]
        mine = fit([native, path, target_path] + args)
        # Wine sees the file system's root as drive Z:.
        win_target = "flat" if target == "flat" else "Z:" + os.path.abspath(target_path)
        theirs = fit([wine, exe, "Z:" + os.path.abspath(path), win_target] + args)
        label = f"{measurement} at {rate} Hz, {bands} bands, kinds {kinds}"
        if mine["code"] != 0 or mine != theirs:
            failures += 1
            print(f"{label}: differs\n  native  {json.dumps(mine)}\n  windows {json.dumps(theirs)}")
        else:
            print(f"{label}: the same ({len(mine['words'])} words)")
    print(f"{len(CASES) - failures} of {len(CASES)} fits the same")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
