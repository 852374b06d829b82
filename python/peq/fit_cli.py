"""`peq fit`: bands fitted to a measurement, written as any design.

    peq fit MEASUREMENT [--target FILE|flat] [--rate HZ] [--bands N] ...
            [--json OUT] [--filter-list OUT] [--c-header OUT] [--biquads OUT]
            [--csv OUT] [--files DIR] [--plot OUT.png|OUT.svg]

Bad input (a measurement or target that cannot be read, an option out of
range, limits that contradict each other) gives one message on standard
error naming the file and line or the option, exit status 2, and nothing is
written; so does a fit that finds no design the library accepts.
"""

import argparse
import json
import math
import os

from . import _api
from . import command_line as cli
from .errors import DesignError, OutputError, SettingsError
from .filter_list_writer import to_filter_list
from .fit import defaults, fit
from .measurement import MeasurementError
from .outputs import summary, to_json
from .placing import PlacementError
from .settings import MAX_BANDS, RATES, host_kinds_only

# The options behind each part of the fit's settings, for messages.
OPTIONS = {"rate": "--rate", "bands": "--bands", "kinds": "--kinds", "rounding": "--rounding",
           "fit_range": "--min-hz/--max-hz", "gain_limits": "--min-gain/--max-gain",
           "q_limits": "--min-q/--max-q", "freq_limits": "--band-min-hz/--band-max-hz",
           "smoothing": "--smooth", "tilt": "--tilt", "points": "--points-per-octave",
           "gain": "--gain", "level_rule": "--level-rule",
           "budget": "--max-designs/--starts"}


def _finite(text):
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%r is not a number" % text) from None
    if not math.isfinite(value):
        raise argparse.ArgumentTypeError("%r is not a finite number" % text)
    return value


def _count(low, high):
    def parse(text):
        try:
            value = int(text)
        except ValueError:
            raise argparse.ArgumentTypeError("%r is not a whole number" % text) from None
        if not low <= value <= high:
            raise argparse.ArgumentTypeError("%d is outside %d .. %d" % (value, low, high))
        return value
    return parse


def add_parser(sub):
    """Adds the `fit` subcommand to the subparsers of the `peq` parser; its
    defaults are the library's (peq_fit_options_init)."""
    d = defaults()
    f = sub.add_parser(
        "fit", help="fit bands that bring a measured response to a target",
        description="Fit the bands that bring MEASUREMENT (a measurement program's text export "
                    "or a CSV such as frequency,raw) to a target, choosing them on the chain "
                    "the DSP runs (the quantised stages and the output gain), print the design's "
                    "summary and the fit's error, and write the outputs asked for. Only designs "
                    "the library accepts are returned.")
    f.add_argument("measurement", metavar="MEASUREMENT", nargs="+",
                   help="frequency in Hz, level in dB; several files or folders fit each unit "
                        "into --out-dir")
    f.add_argument("--target", metavar="FILE|flat", default="flat",
                   help="target response file, or flat (default flat); its level and the "
                        "measurement's are aligned")
    f.add_argument("--tilt", type=_finite, default=0.0, metavar="DB",
                   help="a tilt in dB per octave added to the target, 0 dB at 1 kHz (default 0)")
    f.add_argument("--rate", type=cli.parse_rate, default=int(d.sample_rate), metavar="HZ",
                   help="sample rate: %s (default %d)"
                        % (", ".join(str(r) for r in RATES), d.sample_rate))
    f.add_argument("--bands", type=_count(1, MAX_BANDS), default=d.band_count, metavar="N",
                   help="number of bands, 1 to %d (default %d)" % (MAX_BANDS, d.band_count))
    f.add_argument("--kinds", default="pk", metavar="LIST",
                   help="band kinds the fit may use, comma-separated: pk (peaking), ls (low "
                        "shelf), hs (high shelf); shelves are used where they lower the "
                        "error (default pk)")
    f.add_argument("--min-hz", type=_finite, default=d.min_hz, metavar="F",
                   help="lowest frequency of the fit range (default %g)" % d.min_hz)
    f.add_argument("--max-hz", type=_finite, default=d.max_hz, metavar="F",
                   help="highest frequency of the fit range, below fs/2 (default %g)"
                        % d.max_hz)
    f.add_argument("--min-gain", type=_finite, default=d.min_gain_db, metavar="DB",
                   help="lowest gain of a band (default %+g)" % d.min_gain_db)
    f.add_argument("--max-gain", type=_finite, default=d.max_gain_db, metavar="DB",
                   help="highest gain of a band (default %+g)" % d.max_gain_db)
    f.add_argument("--min-q", type=_finite, default=d.min_q, metavar="Q",
                   help="lowest Q of a band (default %g)" % d.min_q)
    f.add_argument("--max-q", type=_finite, default=d.max_q, metavar="Q",
                   help="highest Q of a band (default %g)" % d.max_q)
    f.add_argument("--band-min-hz", type=_finite, metavar="F",
                   help="lowest frequency of a band (default: the fit range's)")
    f.add_argument("--band-max-hz", type=_finite, metavar="F",
                   help="highest frequency of a band (default: the fit range's)")
    f.add_argument("--smooth", type=_finite, metavar="N",
                   help="smooth the measurement over 1/N octave before fitting (default: none)")
    f.add_argument("--points-per-octave", type=_count(2, 384),
                   default=d.points_per_octave, metavar="N",
                   help="density of the log-spaced frequencies the error is taken on "
                        "(default %d)" % d.points_per_octave)
    f.add_argument("--level-rule", type=cli.parse_level_rule,
                   default="normalise" if d.level_rule == 0 else "keep", metavar="RULE",
                   help="normalise (the chain's peak, between the whole-Hz points too, brought "
                        "to the requested gain and written as the keep rule with the Preamp "
                        "that gives it; default) or keep (the designed peak kept)")
    f.add_argument("--gain", type=cli.parse_gain, default=0.0, metavar="DB",
                   help="requested overall gain in dB (default 0)")
    f.add_argument("--rounding", choices=sorted(_api.ROUNDINGS),
                   help="nearest (the default) or faithful: the error is measured on the chain "
                        "of that rounding, and the outputs say which")
    f.add_argument("--max-designs", type=_count(1, 10 ** 7), default=d.max_designs,
                   metavar="N",
                   help="library designs the search on the quantised chain may evaluate "
                        "(default %d)" % d.max_designs)
    f.add_argument("--starts", type=_count(1, 10 ** 4), default=d.starts, metavar="N",
                   help="starts of the global search on ideal filters, for each way of using "
                        "the allowed kinds (default %d)" % d.starts)
    f.add_argument("--out-dir", metavar="DIR",
                   help="fit every MEASUREMENT (a folder: its .csv and .txt files) as a unit and "
                        "write its outputs as DIR/<unit>.<ext>, with DIR/summary.csv")
    f.add_argument("--outputs", default="json,filter-list", metavar="LIST",
                   help="with --out-dir, the outputs of each unit: json, filter-list, c-header, "
                        "biquads, csv, plot (default json,filter-list)")
    f.add_argument("--jobs", type=_count(1, 1024), metavar="N",
                   help="with --out-dir, units fitted at once (default: every core)")
    cli.add_output_arguments(
        f, json_help="everything, as JSON, with the fit's figures",
        filter_list_help="the bands as a filter list ('Filter 1: ON PK Fc ... Hz Gain ... dB "
                         "Q ...')",
        plot_help="measurement, target, corrected result, equaliser and remaining error as a "
                  "picture (.png or .svg)")
    return f


def filter_list(fit_result):
    """The fitted bands as a filter list that `peq design` reads back to the
    same words with the rate and level rule of its comment lines."""
    s = fit_result.settings
    return to_filter_list(s, header=[
        "peq fit of %s toward %s: %.3f dB RMS, %.3f dB largest (quantised chain)"
        % (fit_result.measurement_name, fit_result.target_name, fit_result.rms_db,
           fit_result.max_db),
        "design with: peq design FILE --rate %d --level-rule %s" % (s.rate, s.level_rule)])


def fit_json(fit_result):
    # The design's document as the library writes it, with the fit's object
    # as its last member, laid out as the document is (one space a level):
    # the large arrays are not parsed and written again.
    doc = to_json(fit_result.result).rstrip()
    if not doc.endswith("}"):
        raise ValueError("the design's JSON is no object")
    fit = json.dumps(fit_result.to_dict(), indent=1, allow_nan=False).replace("\n", "\n ")
    return doc[:-1].rstrip() + ',\n "fit": ' + fit + "\n}\n"


def _check_outputs(args):
    """The design command's checks of the outputs, against the measurement
    and the target file both."""
    outputs = {option: getattr(args, option) for option in cli.OUTPUT_OPTIONS}
    cli.check_outputs(outputs, args.measurement)
    if args.target.strip().lower() != "flat":
        cli.check_outputs(outputs, args.target)
    return outputs


# The fit's own forms of the outputs that say more than the design's.
FIT_MAKERS = {
    "json": lambda fitted, path: fit_json(fitted).encode("utf-8"),
    "filter_list": lambda fitted, path: filter_list(fitted).encode("utf-8"),
    "plot": lambda fitted, path: _plot(fitted, path),
}


def _plot(fitted, path):
    from .fit_plot import plot_bytes

    return plot_bytes(fitted, "svg" if path.lower().endswith(".svg") else "png")


def _write_outputs(fitted, outputs, stdout, c_name, origin, summary_text=None):
    """Makes every output asked for and puts them in place together, as
    `peq design` does, the fit's own forms where it has them, the summary
    (when given) among the streams written before any file is placed; the
    names written."""
    makers = {option: (lambda path, make=make: make(fitted, path))
              for option, make in FIT_MAKERS.items()}
    return cli.write_outputs(fitted.result, fitted.settings, outputs, stdout=stdout,
                             makers=makers, summary=summary_text, c_name=c_name,
                             origin=origin)


def _fit_options(args):
    return dict(rate=args.rate, bands=args.bands,
                kinds=args.kinds, min_hz=args.min_hz, max_hz=args.max_hz,
                gain_limits_db=(args.min_gain, args.max_gain),
                q_limits=(args.min_q, args.max_q),
                freq_limits_hz=(args.band_min_hz if args.band_min_hz is not None
                                else args.min_hz,
                                args.band_max_hz if args.band_max_hz is not None
                                else args.max_hz),
                smoothing=args.smooth, tilt_db_per_octave=args.tilt,
                level_rule=args.level_rule, gain_db=args.gain,
                points_per_octave=args.points_per_octave, max_designs=args.max_designs,
                starts=args.starts, rounding=args.rounding)


def run_fit(args, out, err):
    """Runs `peq fit`; the exit status (BadInput for what the user can fix)."""
    several = len(args.measurement) > 1 or os.path.isdir(args.measurement[0])
    if args.out_dir is not None or several:
        if args.out_dir is None:
            raise cli.BadInput("several measurements (or a folder) are fitted into --out-dir DIR")
        given = [o for o in cli.OUTPUT_OPTIONS if getattr(args, o) is not None]
        if given:
            raise cli.BadInput("--out-dir writes each unit's --outputs; leave out --%s"
                               % given[0].replace("_", "-"))
        from .fit_batch import run_batch
        return run_batch(args, _fit_options(args), out, err)
    args.measurement = args.measurement[0]
    outputs = _check_outputs(args)
    try:
        fitted = fit(args.measurement, args.target, **_fit_options(args))
    except MeasurementError as e:
        raise cli.BadInput(str(e)) from None
    except SettingsError as e:
        option = OPTIONS.get(getattr(e, "option", None))
        raise cli.BadInput("%s%s" % ("%s: " % option if option else "", e)) from None
    except DesignError as e:
        raise cli.BadInput("%s: %s" % (args.measurement, e)) from None
    if args.files:
        try:
            host_kinds_only(fitted.settings, "--files")
        except SettingsError as e:
            raise cli.BadInput("%s (fit without shelves, or leave out --files)" % e) from None

    result = fitted.result
    try:
        result.notes()  # the summary's, asked for before anything is written
    except OutputError as e:
        raise cli.BadInput("%s: %s" % (args.measurement, e)) from None
    # The summary is one of the streams, written with the others before any
    # file is put in place; a design written to standard output is the whole
    # of standard output.
    text = None
    if not args.quiet and "-" not in outputs.values():
        text = summary(result, title="peq fit of %s" % args.measurement) + "\n" + fitted.report()
        written = cli.written_names(outputs)
        if written:
            text += "\nwritten: %s\n" % ", ".join(written)
    try:
        _write_outputs(fitted, outputs, out, args.c_name, os.path.basename(args.measurement),
                       summary_text=text)
    except PlacementError as e:
        raise cli.OutputFailure(str(e)) from None
    return 0
