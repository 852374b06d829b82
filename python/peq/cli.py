"""The `peq` command line.

    peq design FILE [--rate HZ] [--level-rule keep|normalise] [--gain DB]
                    [--json OUT] [--c-header OUT] [--biquads OUT] [--csv OUT]
                    [--filter-list OUT] [--files DIR] [--plot OUT.png|OUT.svg]
    peq fit MEASUREMENT [--target FILE|flat] ...   (see fit_cli.py)

FILE or OUT "-" is standard input or output (a design written to standard
output replaces the summary). Bad input (an unreadable file, a JSON or
filter-list error, a band kind the library does not design, a value outside
its limits, an output that cannot be made) gives one line on standard error
and exit status 2; outputs that cannot be written in full (a full disk) give
one line and exit status 1; an interrupt one line and 130. In every one of
those cases nothing is written: see placing.py for how the outputs are put
in place together.
"""

import argparse
import os
import re
import sys
import warnings

import numpy as np

from . import _host, _library
from .design import design, write_diagnostic_files
from . import _api
from .errors import DesignError, LibraryNotFoundError, OutputError, PeqError, SettingsError
from .filter_list_writer import to_filter_list
from .outputs import summary, to_biquads, to_c_header, to_csv, to_json
from .placing import Placement, PlacementError
from .settings import DEFAULT_RATE, RATES, Settings, host_kinds_only, level_rule_name
from .sources import InputError, parse_settings, quoted_line, read_bytes, read_settings_file

EXIT_BAD_INPUT = 2
EXIT_FAILURE = 1
EXIT_INTERRUPTED = 130  # 128 + SIGINT, as a shell reports it

OUTPUT_OPTIONS = ("json", "c_header", "biquads", "csv", "filter_list", "plot", "files")


class BadInput(Exception):
    """Input the command refuses: the message, then exit status 2."""


class OutputFailure(Exception):
    """Outputs that could not be written (a full disk): exit status 1, and
    every target as it was."""


class _Parser(argparse.ArgumentParser):
    """argparse with the refusal on one line, without the usage block."""

    def error(self, message):
        self.exit(EXIT_BAD_INPUT, "%s: %s (see %s --help)\n" % (self.prog, message, self.prog))


def _parser():
    p = _Parser(
        prog="peq", description="Design parametric equalisers for the fixed-point DSP.",
        # Raw text, so that --version prints the library's path unbroken.
        formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--version", action="version", version=_version_text())
    sub = p.add_subparsers(dest="command", metavar="COMMAND")
    d = sub.add_parser(
        "design", help="design the equaliser of a JSON file or a filter list",
        description="Design the equaliser of FILE (JSON, or a filter list such as "
                    "'Filter 1: ON PK Fc 120 Hz Gain -4.2 dB Q 2.10'), print a summary and "
                    "write the outputs asked for. Options override the file.")
    d.add_argument("file", metavar="FILE",
                   help="JSON settings (also the JSON that --json writes) or a filter list; "
                        "- for standard input")
    d.add_argument("--rate", type=_rate, metavar="HZ",
                   help="sample rate: %s (default: the file's, else %d)"
                        % (", ".join(str(r) for r in RATES), DEFAULT_RATE))
    d.add_argument("--level-rule", type=_level_rule, metavar="RULE",
                   help="keep (the designed peak kept, capped at 18.06 dB) or normalise "
                        "(the peak brought to 0 dB); default: the file's, else keep")
    d.add_argument("--gain", type=_gain, metavar="DB",
                   help="requested overall gain in dB (default: the file's Preamp or "
                        "gain_db, else 0)")
    d.add_argument("--rounding", choices=sorted(_api.ROUNDINGS),
                   help="nearest (each coefficient to its nearest 24-bit step, the default) "
                        "or faithful (each stage's words chosen together to follow its "
                        "design); given, the JSON, C header and notes say which")
    add_output_arguments(
        d, json_help="everything, as JSON",
        filter_list_help="the settings as a filter list ('Filter N: ON ...' lines) that reads "
                         "back to the same bands",
        plot_help="the response as a picture (.png or .svg)")
    from .fit_cli import add_parser as add_fit_parser
    add_fit_parser(sub)
    return p


def add_output_arguments(p, json_help, filter_list_help, plot_help):
    """The outputs a design can be written as (OUTPUT_OPTIONS), and --quiet;
    a command says in its own words what its JSON, filter list and plot hold."""
    p.add_argument("--json", metavar="OUT", help=json_help)
    p.add_argument("--c-header", metavar="OUT", help="a C header with the word block")
    p.add_argument("--c-name", metavar="NAME", default="peq_coef",
                   help="name of the C array (default peq_coef)")
    p.add_argument("--biquads", metavar="OUT",
                   help="the quantised stages as 'biquadN, b0=..., a2=...' lines (a1, a2 negated)")
    p.add_argument("--csv", metavar="OUT", help="the 4096-point curve with the ideal response")
    p.add_argument("--filter-list", metavar="OUT", help=filter_list_help)
    p.add_argument("--files", metavar="DIR",
                   help="the library's four diagnostic files, written into DIR")
    p.add_argument("--plot", metavar="OUT", help=plot_help)
    p.add_argument("--quiet", action="store_true", help="print no summary")


def _version_text():
    try:
        v = _library.load().peq_version()
        lib = "library %d.%d.%d at %s" % (v // 10000, v // 100 % 100, v % 100,
                                           _library.library_path())
    except LibraryNotFoundError as e:
        lib = str(e).splitlines()[0]
    return "peq (Python package), %s" % lib


def _rate(text):
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%r is not a number" % text) from None
    if value not in RATES:
        raise argparse.ArgumentTypeError("%s Hz is not supported; supported: %s Hz"
                                         % (text, ", ".join(str(r) for r in RATES)))
    return int(value)


def _level_rule(text):
    try:
        return level_rule_name(text)
    except SettingsError as e:
        raise argparse.ArgumentTypeError(str(e)) from None


def _gain(text):
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%r is not a number" % text) from None
    if value != value or value in (float("inf"), float("-inf")):
        raise argparse.ArgumentTypeError("%r is not a finite number" % text)
    return value


def _where(src, band_index):
    """'line N: ' and the line's text for a band of the file, if known."""
    if src is None or band_index is None or not 0 <= band_index < len(src.bands):
        return "", ""
    source = src.bands[band_index].source
    if not source:
        return "", ""
    return source + ": ", ": " + quoted_line(src.lines.get(source, ""))


# The outputs a design can be written as: option (its argparse dest), how
# the bytes are made. Another output is one more row.
OUTPUT_MAKERS = {
    "json": lambda result, ctx: to_json(result).encode("utf-8"),
    # The input's name, in the header's comment, keeps its bytes that are
    # not UTF-8.
    "c_header": lambda result, ctx: to_c_header(result, ctx.get("c_name", "peq_coef"),
                                                 origin=ctx.get("origin")).encode(
                                                     "utf-8", "surrogateescape"),
    "biquads": lambda result, ctx: to_biquads(result).encode("utf-8"),
    "csv": lambda result, ctx: to_csv(result).encode("utf-8"),
    "filter_list": lambda result, ctx: to_filter_list(result.settings).encode("utf-8"),
    "plot": lambda result, ctx: _plot(result, ctx["path"]),
}


def _plot(result, path):
    from .plot import plot_bytes

    return plot_bytes(result, _plot_format(path))


def _plot_format(path):
    return "svg" if path.lower().endswith(".svg") else "png"


def _option(name):
    return "--" + name.replace("_", "-")


def check_outputs(outputs, input_path=None):
    """Refuses outputs that could only fail later or clash with each other,
    before anything is designed. outputs: option -> path, with "files" the
    directory of the diagnostic files."""
    paths = {}
    for option, path in outputs.items():
        if path is None or option == "files":
            continue
        try:
            Placement.check_target(path, _option(option))
        except PlacementError as e:
            raise BadInput(str(e)) from None
        real = "-" if path == "-" else os.path.realpath(path)
        if real in paths:
            raise BadInput("%s and %s name the same file %s"
                           % (_option(paths[real]), _option(option), path))
        paths[real] = option
        if input_path is not None and input_path != "-" and real == os.path.realpath(input_path):
            raise BadInput("%s would overwrite the input file %s" % (_option(option), path))
    if outputs.get("plot") is not None and not outputs["plot"].lower().endswith((".png", ".svg")):
        raise BadInput("--plot %s: the picture is written as .png or .svg" % outputs["plot"])
    directory = outputs.get("files")
    if directory is not None:
        if os.path.exists(directory) and not os.path.isdir(directory):
            raise BadInput("--files %s exists and is not a directory" % directory)
        parent = os.path.dirname(os.path.abspath(directory))
        if not os.path.isdir(parent):
            raise BadInput("--files %s: the directory %s does not exist" % (directory, parent))
        writable = directory if os.path.isdir(directory) else parent
        if not os.access(writable, os.W_OK | os.X_OK):
            raise BadInput("--files %s: the directory %s is not writable" % (directory, writable))
        for name in _host.DIAGNOSTIC_FILES:
            entry = os.path.join(directory, name)
            if os.path.realpath(entry) in paths:
                raise BadInput("--files %s would replace an output of its own" % directory)
            if os.path.isdir(entry):
                raise BadInput("--files %s: %s is a directory" % (directory, entry))


def write_outputs(result, settings, outputs, stdout=None, makers=None, **context):
    """Makes every output that `outputs` asks for (option -> path; "files"
    the directory for the library's diagnostic files) for this Result and
    puts them in place together; returns the names written. `makers`
    (option -> function of the path) replaces the usual form of some
    outputs. Raises BadInput or PlacementError, and then nothing was
    written."""
    makers = makers or {}
    placement = Placement(stdout)
    try:
        for option, path in outputs.items():
            if path is None or option == "files":
                continue
            try:
                if option in makers:
                    data = makers[option](path)
                else:
                    data = OUTPUT_MAKERS[option](result, dict(context, path=path))
            except OutputError as e:
                raise BadInput("%s: %s" % (_option(option), e)) from None
            placement.add(path, data, _option(option))
        directory = outputs.get("files")
        if directory is not None:
            staging = placement.staging_directory(directory)
            for path in write_diagnostic_files(settings, staging, result,
                                               shown_directory=directory):
                placement.add_staged(os.path.join(directory, os.path.basename(path)), path,
                                     "--files")
        return placement.commit()
    except BaseException:
        placement.discard()
        raise


def _settings_from(args, src):
    rate = args.rate if args.rate is not None else (src.rate if src.rate is not None
                                                    else DEFAULT_RATE)
    rule = args.level_rule or src.level_rule or "keep"
    gain = args.gain if args.gain is not None else (src.gain_db if src.gain_db is not None
                                                    else 0.0)
    if not src.bands:
        raise BadInput("%s: no bands (every filter is OFF, or the file lists none)" % args.file)
    return Settings(rate=rate, level_rule=rule, gain_db=gain, bands=src.bands)


def _read_input(path):
    if path == "-":
        return parse_settings(read_bytes(sys.stdin.buffer, "standard input"), "")
    return read_settings_file(path)


def _design_command(args, out, err):
    outputs = {option: getattr(args, option) for option in OUTPUT_OPTIONS}
    check_outputs(outputs, args.file)
    src = None
    try:
        src = _read_input(args.file)
        settings = _settings_from(args, src)
        if args.files:
            host_kinds_only(settings, "--files")
        result = design(settings) if args.rounding is None else design(settings, args.rounding)
        result.notes()  # the summary's, asked for before anything is written
        if args.filter_list:
            to_filter_list(settings)  # refuses a kind the format has no code for
    except LibraryNotFoundError:
        raise
    except OutputError as e:
        raise BadInput("%s: %s" % (args.file, e)) from None
    except OSError as e:
        raise BadInput("cannot read %s: %s" % (args.file, e.strerror or e)) from None
    except InputError as e:
        raise BadInput("%s: %s" % (args.file, e)) from None
    except (SettingsError, DesignError) as e:
        where, text = _where(src, e.band)
        raise BadInput("%s: %s%s%s" % (args.file, where, e, text)) from None

    try:
        written = write_outputs(result, settings, outputs, stdout=out, c_name=args.c_name,
                                origin=os.path.basename(args.file))
    except PlacementError as e:
        raise OutputFailure(str(e)) from None
    # A design written to standard output is the whole of standard output.
    if not args.quiet and "-" not in outputs.values():
        name = "standard input" if args.file == "-" else args.file
        out.write(summary(result, title="%s (%s)" % (name, src.kind), input_notes=src.notes()))
        if written:
            out.write("\nwritten: %s\n" % ", ".join(written))
    return 0


def _with_negative_values(parser, argv):
    """argv with a negative number after an option that takes a value
    joined to it ("--gain -3" as "--gain=-3"), which argparse would take
    for an option of its own."""
    takes_value = set()
    actions = list(parser._actions)
    while actions:
        a = actions.pop()
        if isinstance(a, argparse._SubParsersAction):
            for sub in a.choices.values():
                actions.extend(sub._actions)
        elif a.option_strings and a.nargs is None and a.const is None:
            takes_value.update(a.option_strings)
    out = []
    i = 0
    while i < len(argv):
        a = argv[i]
        if a in takes_value and i + 1 < len(argv) and _NEGATIVE.match(argv[i + 1]):
            out.append("%s=%s" % (a, argv[i + 1]))
            i += 2
            continue
        out.append(a)
        i += 1
    return out


_NEGATIVE = re.compile(r"^-(\d|\.\d|inf|nan)", re.IGNORECASE)


def main(argv=None, out=None, err=None):
    out = out or sys.stdout
    err = err or sys.stderr
    try:
        parser = _parser()
        args = parser.parse_args(_with_negative_values(
            parser, sys.argv[1:] if argv is None else list(argv)))
        if args.command is None:
            parser.print_help(err)
            return EXIT_BAD_INPUT
        # Accepted input prints nothing on standard error: the figures of an
        # extreme design (a silent chain, a level of minus infinity) are
        # handled where they are shown, not warned about.
        with warnings.catch_warnings(), np.errstate(all="ignore"):
            warnings.simplefilter("ignore")
            if args.command == "fit":
                from .fit_cli import run_fit
                return run_fit(args, out, err)
            return _design_command(args, out, err)
    except KeyboardInterrupt as e:
        err.write("peq: %s\n" % (str(e) or "interrupted; nothing was written"))
        return EXIT_INTERRUPTED
    except BadInput as e:
        err.write("peq: %s\n" % _one_line(e))
        return EXIT_BAD_INPUT
    except (PeqError, OSError, OutputFailure) as e:
        err.write("peq: %s\n" % _one_line(e))
        return EXIT_FAILURE


def _one_line(e):
    return " ".join(str(e).split("\n"))

