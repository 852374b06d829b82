"""The `peq` command line.

    peq design FILE [--rate HZ] [--level-rule keep|normalise] [--gain DB]
                    [--json OUT] [--c-header OUT] [--biquads OUT] [--csv OUT]
                    [--filter-list OUT] [--files DIR] [--plot OUT.png|OUT.svg]
    peq fit MEASUREMENT [--target FILE|flat] ...   (see fit_cli.py)

Bad input (an unreadable file, a JSON or filter-list error, a band kind the
library does not design, a value outside its limits) gives one message on
standard error and exit status 2, and nothing is written: every output is
made in memory or in a temporary file first and moved to its name only when
all of them succeeded.
"""

import argparse
import os
import shutil
import sys
import tempfile

from . import _host, _library
from .design import design, write_diagnostic_files
from .errors import DesignError, LibraryNotFoundError, PeqError, SettingsError
from .filter_list_writer import to_filter_list
from .outputs import summary, to_biquads, to_c_header, to_csv, to_json
from .settings import DEFAULT_RATE, RATES, Settings, host_kinds_only, level_rule_name
from .sources import InputError, read_settings_file

EXIT_BAD_INPUT = 2
EXIT_FAILURE = 1


class BadInput(Exception):
    """Input the command refuses: the message, then exit status 2."""


class _Parser(argparse.ArgumentParser):
    """argparse with the refusal on one line, without the usage block."""

    def error(self, message):
        self.exit(EXIT_BAD_INPUT, "%s: %s (see %s --help)\n" % (self.prog, message, self.prog))


def _parser():
    p = _Parser(
        prog="peq", description="Design parametric equalisers for the fixed-point DSP.")
    p.add_argument("--version", action="version", version=_version_text())
    sub = p.add_subparsers(dest="command", metavar="COMMAND")
    d = sub.add_parser(
        "design", help="design the equaliser of a JSON file or a filter list",
        description="Design the equaliser of FILE (JSON, or a filter list such as "
                    "'Filter 1: ON PK Fc 120 Hz Gain -4.2 dB Q 2.10'), print a summary and "
                    "write the outputs asked for. Options override the file.")
    d.add_argument("file", metavar="FILE", help="JSON settings or a filter list")
    d.add_argument("--rate", type=_rate, metavar="HZ",
                   help="sample rate: %s (default: the file's, else %d)"
                        % (", ".join(str(r) for r in RATES), DEFAULT_RATE))
    d.add_argument("--level-rule", type=_level_rule, metavar="RULE",
                   help="keep (the designed peak kept, capped at 18.06 dB) or normalise "
                        "(the peak brought to 0 dB); default: the file's, else keep")
    d.add_argument("--gain", type=_gain, metavar="DB",
                   help="requested overall gain in dB (default: the file's Preamp or "
                        "gain_db, else 0)")
    d.add_argument("--json", metavar="OUT", help="everything, as JSON")
    d.add_argument("--c-header", metavar="OUT", help="a C header with the word block")
    d.add_argument("--c-name", metavar="NAME", default="peq_coef",
                   help="name of the C array (default peq_coef)")
    d.add_argument("--biquads", metavar="OUT",
                   help="the quantised stages as 'biquadN, b0=..., a2=...' lines (a1, a2 negated)")
    d.add_argument("--csv", metavar="OUT", help="the 4096-point curve with the ideal response")
    d.add_argument("--filter-list", metavar="OUT",
                   help="the settings as a filter list ('Filter N: ON ...' lines) that reads back "
                        "to the same bands")
    d.add_argument("--files", metavar="DIR",
                   help="the library's four diagnostic files, written into DIR")
    d.add_argument("--plot", metavar="OUT", help="the response as a picture (.png or .svg)")
    d.add_argument("--quiet", action="store_true", help="print no summary")
    from .fit_cli import add_parser as add_fit_parser
    add_fit_parser(sub)
    return p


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
    return source + ": ", "\n  " + src.lines.get(source, "")


def _check_outputs(args):
    """Refuses outputs that could only fail later or clash with each other."""
    paths = {}
    for option in ("json", "c_header", "biquads", "csv", "plot", "filter_list"):
        path = getattr(args, option)
        if path is None:
            continue
        real = os.path.realpath(path)
        if real in paths:
            raise BadInput("--%s and --%s name the same file %s"
                           % (paths[real].replace("_", "-"), option.replace("_", "-"), path))
        if real == os.path.realpath(args.file):
            raise BadInput("--%s would overwrite the input file %s" % (option.replace("_", "-"), path))
        paths[real] = option
        parent = os.path.dirname(os.path.abspath(path))
        if not os.path.isdir(parent):
            raise BadInput("--%s %s: the directory %s does not exist"
                           % (option.replace("_", "-"), path, parent))
        if os.path.isdir(path):
            raise BadInput("--%s %s is a directory" % (option.replace("_", "-"), path))
    if args.plot is not None and not args.plot.lower().endswith((".png", ".svg")):
        raise BadInput("--plot %s: the picture is written as .png or .svg" % args.plot)
    if args.files is not None:
        if os.path.exists(args.files) and not os.path.isdir(args.files):
            raise BadInput("--files %s exists and is not a directory" % args.files)
        parent = os.path.dirname(os.path.abspath(args.files))
        if not os.path.isdir(parent):
            raise BadInput("--files %s: the directory %s does not exist" % (args.files, parent))
        for name in _host.DIAGNOSTIC_FILES:
            if os.path.realpath(os.path.join(args.files, name)) in paths:
                raise BadInput("--files %s would replace an output of its own" % args.files)


def _settings_from(args, src):
    rate = args.rate if args.rate is not None else (src.rate if src.rate is not None
                                                    else DEFAULT_RATE)
    rule = args.level_rule or src.level_rule or "keep"
    gain = args.gain if args.gain is not None else (src.gain_db if src.gain_db is not None
                                                    else 0.0)
    if not src.bands:
        raise BadInput("%s: no bands (every filter is OFF, or the file lists none)" % args.file)
    return Settings(rate=rate, level_rule=rule, gain_db=gain, bands=src.bands)


class _Staged:
    """Outputs made in temporary files beside their targets; moved to their
    names together by commit(), removed by discard()."""

    def __init__(self):
        self.moves = []        # (temporary path, final path)
        self.dirs = []         # temporary directories to remove at the end
        self.created = []      # directories made for the outputs

    def text(self, path, text):
        self.data(path, text.encode("utf-8"))

    def data(self, path, data):
        parent = os.path.dirname(os.path.abspath(path))
        fd, tmp = tempfile.mkstemp(dir=parent, prefix=".%s." % os.path.basename(path),
                                   suffix=".tmp")
        self.moves.append((tmp, path))
        with os.fdopen(fd, "wb") as f:
            f.write(data)

    def directory_files(self, directory, settings, result):
        if not os.path.isdir(directory):
            os.mkdir(directory)
            self.created.append(directory)
        staging = tempfile.mkdtemp(dir=directory, prefix=".peq-files-")
        self.dirs.append(staging)
        for path in write_diagnostic_files(settings, staging, result):
            self.moves.append((path, os.path.join(directory, os.path.basename(path))))

    def commit(self):
        done = []
        for tmp, path in self.moves:
            os.replace(tmp, path)
            done.append(path)
        self.moves = []
        self._clean()
        return done

    def discard(self):
        for tmp, _ in self.moves:
            try:
                os.remove(tmp)
            except OSError:
                pass
        self.moves = []
        self._clean()
        for d in reversed(self.created):
            try:
                os.rmdir(d)
            except OSError:
                pass

    def _clean(self):
        for d in self.dirs:
            shutil.rmtree(d, ignore_errors=True)
        self.dirs = []


def _design_command(args, out, err):
    _check_outputs(args)
    src = None
    try:
        src = read_settings_file(args.file)
        settings = _settings_from(args, src)
        if args.files:
            host_kinds_only(settings, "--files")
        result = design(settings)
        filter_list = to_filter_list(settings) if args.filter_list else None
    except LibraryNotFoundError:
        raise
    except OSError as e:
        raise BadInput("cannot read %s: %s" % (args.file, e.strerror or e)) from None
    except InputError as e:
        raise BadInput("%s: %s" % (args.file, e)) from None
    except (SettingsError, DesignError) as e:
        where, text = _where(src, e.band)
        raise BadInput("%s: %s%s%s" % (args.file, where, e, text)) from None

    staged = _Staged()
    try:
        if args.json:
            staged.text(args.json, to_json(result))
        if args.c_header:
            staged.text(args.c_header, to_c_header(result, args.c_name,
                                                   origin=os.path.basename(args.file)))
        if args.biquads:
            staged.text(args.biquads, to_biquads(result))
        if args.csv:
            staged.text(args.csv, to_csv(result))
        if filter_list is not None:
            staged.text(args.filter_list, filter_list)
        if args.plot:
            from .plot import plot_bytes

            staged.data(args.plot, plot_bytes(result, args.plot.rsplit(".", 1)[-1].lower()))
        if args.files:
            staged.directory_files(args.files, settings, result)
        written = staged.commit()
    except BaseException:
        staged.discard()
        raise
    if not args.quiet:
        out.write(summary(result, title="%s (%s)" % (args.file, src.kind)))
        if written:
            out.write("\nwritten: %s\n" % ", ".join(written))
    return 0


def main(argv=None, out=None, err=None):
    out = out or sys.stdout
    err = err or sys.stderr
    parser = _parser()
    args = parser.parse_args(argv)
    if args.command is None:
        parser.print_help(err)
        return EXIT_BAD_INPUT
    try:
        if args.command == "fit":
            from .fit_cli import run_fit
            return run_fit(args, out, err)
        return _design_command(args, out, err)
    except BadInput as e:
        err.write("peq: %s\n" % e)
        return EXIT_BAD_INPUT
    except LibraryNotFoundError as e:
        err.write("peq: %s\n" % e)
        return EXIT_FAILURE
    except (PeqError, OSError) as e:
        err.write("peq: %s\n" % e)
        return EXIT_FAILURE

