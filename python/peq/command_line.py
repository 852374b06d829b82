"""What the `peq` command lines share: their exit statuses and refusals, the
option parser that refuses in one line, the options every design command
takes (--rate, --level-rule, --gain and the outputs), the checks of the
output targets before anything is designed, and the making of every output
and putting it in place together (placing.py).

`peq design` (cli.py) and `peq fit` (fit_cli.py) both build on it; it
imports neither.
"""

import argparse
import errno
import functools
import os
import re
import sys

from . import _host
from .errors import OutputError, SettingsError
from .placing import STDIO, Placement, PlacementError

EXIT_BAD_INPUT = 2
EXIT_FAILURE = 1
EXIT_INTERRUPTED = 130  # 128 + SIGINT, as a shell reports it

# The outputs a design can be written as, by their argparse dest.
OUTPUT_OPTIONS = ("json", "c_header", "biquads", "csv", "filter_list", "plot", "files")
DEFAULT_C_NAME = "peq_coef"


class BadInput(Exception):
    """Input the command refuses: the message, then exit status 2."""


class OutputFailure(Exception):
    """Outputs that could not be written (a full disk): exit status 1, and
    the message says what was written."""


class StandardOutputClosed(OSError):
    """A write to a standard output that the command was started without."""

    def __init__(self):
        super().__init__(errno.EBADF, "it is closed")

    def __str__(self):
        return "cannot write standard output: it is closed"


class ClosedStream:
    """Standard output that the command was started without (`>&-`): every
    write fails as on a closed file."""

    def write(self, text):
        raise StandardOutputClosed()

    def flush(self):
        raise StandardOutputClosed()


class Parser(argparse.ArgumentParser):
    """argparse with the refusal on one line, without the usage block. It
    keeps the options that take a value (value_options), its subcommands'
    included, for with_negative_values."""

    def __init__(self, *args, value_options=None, **kwargs):
        self.value_options = set() if value_options is None else value_options
        super().__init__(*args, **kwargs)

    def add_argument(self, *args, **kwargs):
        action = super().add_argument(*args, **kwargs)
        if action.option_strings and action.nargs is None and action.const is None:
            self.value_options.update(action.option_strings)
        return action

    def add_subparsers(self, **kwargs):
        kwargs.setdefault("parser_class",
                          functools.partial(Parser, value_options=self.value_options))
        return super().add_subparsers(**kwargs)

    def error(self, message):
        self.exit(EXIT_BAD_INPUT, "%s: %s (see %s --help)\n" % (self.prog, message, self.prog))


def one_line(e):
    """An exception's message as one line."""
    return " ".join(str(e).split("\n"))


def option_name(dest):
    """The option of an argparse dest: "c_header" -> "--c-header"."""
    return "--" + dest.replace("_", "-")


# -- option values --------------------------------------------------------
def parse_number(text):
    """A finite number for an option (argparse type)."""
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%r is not a number" % text) from None
    if value != value or value in (float("inf"), float("-inf")):
        raise argparse.ArgumentTypeError("%r is not a finite number" % text)
    return value


def parse_rate(text):
    """A sample rate for --rate: a number, checked against the library's
    rates when the design is formed (so that --rate 32000 reads as the
    library's refusal of that rate)."""
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%r is not a number" % text) from None
    return int(value) if value.is_integer() else value


def rate_help():
    """--rate's help: the library's rates and default rate."""
    from . import settings

    return "sample rate: %s (default: the file's, else %d)" % (
        ", ".join(str(r) for r in settings.RATES), settings.DEFAULT_RATE)


def parse_level_rule(text):
    """'keep' or 'normalise' for --level-rule (argparse type)."""
    from .settings import level_rule_name

    try:
        return level_rule_name(text)
    except SettingsError as e:
        raise argparse.ArgumentTypeError(str(e)) from None


parse_gain = parse_number


def with_negative_values(parser, argv):
    """argv with a negative number after an option that takes a value
    (a Parser's value_options) joined to it ("--gain -1e3" as
    "--gain=-1e3"), which argparse would take for an option of its own."""
    takes_value = parser.value_options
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


# -- the outputs ------------------------------------------------------------
def add_output_arguments(p, json_help, filter_list_help, plot_help):
    """The outputs a design can be written as (OUTPUT_OPTIONS), --c-name and
    --quiet; a command says in its own words what its JSON, filter list and
    plot hold."""
    p.add_argument("--json", metavar="OUT", help=json_help)
    p.add_argument("--c-header", metavar="OUT", help="a C header with the word block")
    p.add_argument("--c-name", metavar="NAME", default=DEFAULT_C_NAME,
                   help="name of the C array (default %s)" % DEFAULT_C_NAME)
    p.add_argument("--biquads", metavar="OUT",
                   help="the quantised stages as 'biquadN, b0=..., a2=...' lines (a1, a2 negated)")
    p.add_argument("--csv", metavar="OUT", help="the 4096-point curve with the ideal response")
    p.add_argument("--filter-list", metavar="OUT", help=filter_list_help)
    p.add_argument("--files", metavar="DIR",
                   help="the library's four diagnostic files, written into DIR")
    p.add_argument("--plot", metavar="OUT", help=plot_help)
    p.add_argument("--quiet", action="store_true", help="print no summary")


def output_targets(args):
    """option -> path (None where not asked) of the parsed arguments."""
    return {option: getattr(args, option) for option in OUTPUT_OPTIONS}


def _real(path, option):
    """The file a target names, links followed; a link loop (or a name the
    system cannot follow) is refused."""
    try:
        os.stat(path)
    except OSError as e:
        if e.errno in (errno.ELOOP, errno.ENAMETOOLONG, errno.EACCES, errno.ENOTDIR):
            raise BadInput("%s %s: %s" % (option, path, e.strerror or e)) from None
    return os.path.realpath(path)


def check_outputs(outputs, input_path=None):
    """Refuses outputs that could only fail later or clash with each other,
    before anything is designed. outputs: option -> path, with "files" the
    directory of the diagnostic files."""
    paths = {}
    for option, path in outputs.items():
        if path is None or option == "files":
            continue
        if path != STDIO:
            _real(path, option_name(option))
        try:
            Placement.check_target(path, option_name(option))
        except PlacementError as e:
            raise BadInput(str(e)) from None
        real = STDIO if path == STDIO else os.path.realpath(path)
        if real in paths:
            raise BadInput("%s and %s name the same file %s"
                           % (option_name(paths[real]), option_name(option), path))
        paths[real] = option
        if input_path is not None and input_path != STDIO and \
                real == os.path.realpath(input_path):
            raise BadInput("%s would overwrite the input file %s" % (option_name(option), path))
    if outputs.get("plot") is not None and not outputs["plot"].lower().endswith((".png", ".svg")):
        raise BadInput("--plot %s: the picture is written as .png or .svg" % outputs["plot"])
    directory = outputs.get("files")
    if directory is not None:
        _real(directory, "--files")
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
            _real(entry, "--files")
            if os.path.realpath(entry) in paths:
                raise BadInput("--files %s would replace an output of its own" % directory)
            if os.path.isdir(entry):
                raise BadInput("--files %s: %s is a directory" % (directory, entry))


def plot_format(path):
    """"svg" or "png", by the picture's name."""
    return "svg" if path.lower().endswith(".svg") else "png"


def _plot(result, path):
    from .plot import plot_bytes

    return plot_bytes(result, plot_format(path))


def _filter_list(result, ctx):
    from .filter_list_writer import to_filter_list

    return to_filter_list(result.settings).encode("utf-8")


def _outputs():
    from . import outputs

    return outputs


# The outputs a design can be written as: option (its argparse dest), how
# the bytes are made. Another output is one more row.
OUTPUT_MAKERS = {
    "json": lambda result, ctx: _outputs().to_json(result).encode("utf-8"),
    # The input's name, in the header's comment, keeps its bytes that are
    # not UTF-8.
    "c_header": lambda result, ctx: _outputs().to_c_header(
        result, ctx.get("c_name") or DEFAULT_C_NAME, origin=ctx.get("origin")).encode(
            "utf-8", "surrogateescape"),
    "biquads": lambda result, ctx: _outputs().to_biquads(result).encode("utf-8"),
    "csv": lambda result, ctx: _outputs().to_csv(result).encode("utf-8"),
    "filter_list": _filter_list,
    "plot": lambda result, ctx: _plot(result, ctx["path"]),
}


def written_names(outputs):
    """The names of the outputs that are not standard output, as the
    summary's "written:" line lists them: the files first, then the streams
    (devices, FIFOs), each in the order of the options."""
    names = [path for option, path in outputs.items()
             if path is not None and path != STDIO and option != "files"]
    if outputs.get("files") is not None:
        names.extend(os.path.join(outputs["files"], name) for name in _host.DIAGNOSTIC_FILES)
    return [n for n in names if not Placement.is_stream(n)] + \
        [n for n in names if Placement.is_stream(n)]


def write_outputs(result, settings, outputs, stdout=None, makers=None, summary=None, **context):
    """Makes every output that `outputs` asks for (option -> path; "files"
    the directory for the library's diagnostic files) for this Result and
    puts them in place together; returns the names written. `makers`
    (option -> function of the path) replaces the usual form of some
    outputs; `summary`, text for standard output, is written with the
    streams. Raises BadInput (nothing was written) or OutputFailure (the
    message says what was)."""
    from .design import write_diagnostic_files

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
                raise BadInput("%s: %s" % (option_name(option), e)) from None
            placement.add(path, data, option_name(option))
        directory = outputs.get("files")
        if directory is not None:
            staging = placement.staging_directory(directory)
            for path in write_diagnostic_files(settings, staging, result,
                                               shown_directory=directory):
                placement.add_staged(os.path.join(directory, os.path.basename(path)), path,
                                     "--files")
        if summary is not None:
            placement.add(STDIO, summary.encode("utf-8", "surrogateescape"), "the summary")
        return placement.commit()
    except PlacementError as e:
        raise OutputFailure(str(e)) from None
    finally:
        placement.discard()


def finish(status, message=None):
    """The end of a command run as a process: `message` on standard error,
    standard output flushed. A standard output that cannot take what is
    left in it (closed, a broken pipe) makes a successful run exit 1 with
    one line; either way the interpreter's own last flush then finds
    nothing to write. Returns the exit status."""
    stdout, stderr = sys.stdout, sys.stderr
    if stdout is not None:
        try:
            stdout.flush()
        except OSError as e:
            if status == 0:
                status = EXIT_FAILURE
                message = "peq: cannot write standard output: %s\n" % (e.strerror or e)
            _quiet(stdout)
    if message and stderr is not None:
        try:
            stderr.write(message)
            stderr.flush()
        except OSError:
            _quiet(stderr)
    return status


def _quiet(stream):
    """Points a standard stream that cannot be written at the null device,
    so that nothing more fails on it."""
    try:
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, stream.fileno())
        os.close(null)
    except (OSError, ValueError):
        pass
