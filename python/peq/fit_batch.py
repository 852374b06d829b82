"""`peq fit` over many measurements: one unit per file, for a production line
that fits every unit.

    peq fit UNIT.csv UNIT2.csv FOLDER ... --out-dir DIR [--outputs json,filter-list]
            [--jobs N] [the fit's options]

Every unit is fitted with the same options on its own workspace, several at
once on threads (the library's fit is re-entrant and runs without Python's
lock), and its outputs are written into DIR as <unit>.<ext>, all of a unit
together or none. DIR/summary.csv has a row per unit: the errors before and
after, the largest error, the output gain, the worst stage headroom, the time
and the result; a unit whose file is refused is reported there (and on
standard error) and the others go on. A progress bar is drawn on a terminal.
An interrupt stops the fits under way (their units are not written), keeps
every finished unit whole and writes the summary of those.
Exit status 0 when every unit was fitted, 2 when one was not, 130 on an
interrupt.
"""

import concurrent.futures
import csv
import io
import os
import sys
import threading
import time

from . import command_line as cli
from .errors import DesignError, OutputError, SettingsError
from .measurement import MeasurementError
from .placing import PlacementError

# What --outputs may name, and each one's file name ending.
EXTENSIONS = {"json": ".json", "filter-list": ".txt", "c-header": ".h", "biquads": ".biquads",
              "csv": ".csv", "plot": ".png"}
SUMMARY = "summary.csv"
SUMMARY_COLUMNS = ("unit", "result", "rms_before_db", "rms_after_db", "max_after_db",
                   "output_gain_db", "worst_headroom_db", "seconds", "message")
# Measurement files a folder gives: these endings, sorted by name.
UNIT_ENDINGS = (".csv", ".txt")
# Matplotlib's figures are not drawn from two threads at once.
_PLOT_LOCK = threading.Lock()


def units_of(paths, out_dir):
    """The measurement files of the arguments: files as given, folders as
    their .csv and .txt files sorted by name (never the summary or anything
    inside the output folder)."""
    units = []
    for path in paths:
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                full = os.path.join(path, name)
                if (name.lower().endswith(UNIT_ENDINGS) and os.path.isfile(full)
                        and os.path.abspath(path) != os.path.abspath(out_dir)):
                    units.append(full)
        else:
            units.append(path)
    return units


def output_names(text):
    names = [n.strip() for n in text.split(",") if n.strip()]
    for n in names:
        if n not in EXTENSIONS:
            raise cli.BadInput("--outputs %s: give some of %s" % (n, ", ".join(EXTENSIONS)))
    if not names:
        raise cli.BadInput("--outputs: give at least one of %s" % ", ".join(EXTENSIONS))
    return names


def unit_name(path, taken):
    """The unit's name in DIR: the file's name without its ending, made
    unique."""
    base = os.path.splitext(os.path.basename(path))[0] or "unit"
    name, k = base, 2
    while name in taken:
        name, k = "%s-%d" % (base, k), k + 1
    taken.add(name)
    return name


class Progress:
    """A progress bar on a terminal, nothing elsewhere."""

    def __init__(self, total, stream):
        self.total, self.done, self.stream = total, 0, stream
        self.shown = stream.isatty() if hasattr(stream, "isatty") else False
        self.lock = threading.Lock()

    def step(self):
        with self.lock:
            self.done += 1
            if self.shown:
                width = 30
                filled = int(width * self.done / max(self.total, 1))
                self.stream.write("\r[%s%s] %d/%d" % ("#" * filled, "." * (width - filled),
                                                       self.done, self.total))
                if self.done == self.total:
                    self.stream.write("\n")
                self.stream.flush()


def run_batch(args, fit_kwargs, out, err):
    """Fits every unit; the exit status."""
    from .fit import FitError, fit
    from .fit_cli import FIT_MAKERS

    out_dir = args.out_dir
    if not os.path.isdir(out_dir):
        raise cli.BadInput("--out-dir %s: not a directory" % out_dir)
    names = output_names(args.outputs)
    units = units_of(args.measurement, out_dir)
    if not units:
        raise cli.BadInput("no measurement files in %s" % ", ".join(args.measurement))
    taken = set()
    plan = [(path, unit_name(path, taken)) for path in units]
    stop = threading.Event()
    progress = Progress(len(plan), err)

    def one(path, name):
        started = time.perf_counter()
        row = dict.fromkeys(SUMMARY_COLUMNS, "")
        row["unit"] = name
        try:
            fitted = fit(path, args.target, progress=lambda fraction: stop.is_set(), **fit_kwargs)
            outputs = {option.replace("-", "_"): os.path.join(out_dir, name + EXTENSIONS[option])
                       for option in names}
            makers = {}
            for option, make in FIT_MAKERS.items():
                makers[option] = (lambda p, make=make: _locked(make, fitted, p))
            if stop.is_set():
                raise KeyboardInterrupt
            cli.write_outputs(fitted.result, fitted.settings, outputs, makers=makers,
                              c_name=args.c_name, origin=os.path.basename(path))
            r = fitted.result
            row.update(result="fitted", rms_before_db="%.4f" % fitted.before_rms_db,
                       rms_after_db="%.4f" % fitted.rms_db, max_after_db="%.4f" % fitted.max_db,
                       output_gain_db="%.4f" % r.output_gain_db,
                       worst_headroom_db="%.3f" % fitted.worst_headroom_db)
        except FitError as e:
            if stop.is_set():
                raise KeyboardInterrupt from None
            row.update(result="not fitted", message=cli.one_line(e))
        except (MeasurementError, SettingsError, DesignError, OutputError, PlacementError,
                cli.BadInput, OSError) as e:
            row.update(result="refused", message=cli.one_line(e))
        row["seconds"] = "%.3f" % (time.perf_counter() - started)
        progress.step()
        return row

    rows = {}
    interrupted = False
    jobs = args.jobs or os.cpu_count() or 1
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=jobs)
    futures = {pool.submit(one, path, name): name for path, name in plan}
    try:
        for future in concurrent.futures.as_completed(futures):
            try:
                rows[futures[future]] = future.result()
            except KeyboardInterrupt:
                interrupted = True
    except KeyboardInterrupt:
        interrupted = True
        stop.set()
        for future in futures:
            future.cancel()
    finally:
        pool.shutdown(wait=True)
    for future, name in futures.items():
        if name not in rows and future.done() and not future.cancelled() and future.exception() is None:
            rows[name] = future.result()
    ordered = [rows[name] for _, name in plan if name in rows]
    _write_summary(os.path.join(out_dir, SUMMARY), ordered)
    failed = [r for r in ordered if r["result"] != "fitted"]
    for r in failed:
        err.write("peq: %s: %s\n" % (r["unit"], r["message"]))
    if not args.quiet:
        out.write("fitted %d of %d units into %s (summary: %s)\n"
                  % (len(ordered) - len(failed), len(plan), out_dir, SUMMARY))
    if interrupted:
        err.write("peq: interrupted; %d finished units written whole, the others not at all\n"
                  % len(ordered))
        return cli.EXIT_INTERRUPTED
    return cli.EXIT_BAD_INPUT if failed else 0


def _locked(make, fitted, path):
    with _PLOT_LOCK:
        return make(fitted, path)


def _write_summary(path, rows):
    text = io.StringIO()
    w = csv.DictWriter(text, fieldnames=SUMMARY_COLUMNS, lineterminator="\n")
    w.writeheader()
    for r in rows:
        w.writerow(r)
    temporary = path + ".partial"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text.getvalue())
    os.replace(temporary, path)


__all__ = ["run_batch", "units_of", "EXTENSIONS", "SUMMARY_COLUMNS"]
