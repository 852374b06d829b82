"""The `peq` command line.

    peq design FILE [--rate HZ] [--level-rule keep|normalise] [--gain DB]
                    [--rounding nearest|faithful]
                    [--json OUT] [--c-header OUT] [--biquads OUT] [--csv OUT]
                    [--filter-list OUT] [--files DIR] [--plot OUT.png|OUT.svg]
    peq fit MEASUREMENT [--target FILE|flat] ...   (see fit_cli.py)

FILE or OUT "-" is standard input or output (a design written to standard
output replaces the summary). Bad input (an unreadable file, a JSON or
filter-list error, a band kind the library does not design, a value outside
its limits, an output that cannot be made) gives one line on standard error
and exit status 2, and nothing is written; outputs that cannot be written in
full (a full disk, a closed or broken standard output) give one line and exit
status 1; an interrupt one line and 130. In those two cases every file target
is left as it was, and the line names the streams already written: see
placing.py for how the outputs are put in place together.

The command designs the document the library read: --rate, --level-rule and
--gain are applied to it, and the library forms it into the design's
settings (peq_document_settings), designs it (peq_design) and writes its
outputs from it (peq_write_design, peq_write_filter_list_form).
"""

import argparse
import os
import sys
import warnings

import numpy as np

from . import _api, _library
from .command_line import (EXIT_BAD_INPUT, EXIT_FAILURE, EXIT_INTERRUPTED, BadInput,
                           ClosedStream, OutputFailure, Parser, add_output_arguments,
                           check_outputs, one_line, output_targets, parse_gain, parse_level_rule,
                           parse_rate, rate_help, with_negative_values, write_outputs,
                           written_names)
from .design import design
from .document import settings_of
from .errors import DesignError, LibraryNotFoundError, OutputError, PeqError, SettingsError
from .filter_list_writer import to_filter_list
from .outputs import summary
from .settings import LEVEL_RULES, host_kinds_only, level_rule_text
from .sources import InputError, parse_settings, read_bytes, read_settings_file


def _parser():
    p = Parser(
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
    d.add_argument("--rate", type=parse_rate, metavar="HZ", help=rate_help())
    d.add_argument("--level-rule", type=parse_level_rule, metavar="RULE",
                   help="%s or %s; default: the file's, else keep"
                        % (level_rule_text("keep"), level_rule_text("normalise")))
    d.add_argument("--gain", type=parse_gain, metavar="DB",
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


def _version_text():
    try:
        v = _library.load().peq_version()
        lib = "library %d.%d.%d at %s" % (v // 10000, v // 100 % 100, v % 100,
                                           _library.library_path())
    except LibraryNotFoundError as e:
        lib = str(e).splitlines()[0]
    return "peq (Python package), %s" % lib


def _settings_from(args, src):
    """The Settings of the document read, --rate, --level-rule and --gain
    applied to the document itself: the library forms, designs and writes
    that document."""
    doc = src.document
    if args.rate is not None:
        doc.has_rate, doc.sample_rate = 1, float(args.rate)
    if args.level_rule is not None:
        doc.has_level_rule, doc.level_rule = 1, LEVEL_RULES[args.level_rule]
    if args.gain is not None:
        doc.has_gain, doc.gain_db = 1, float(args.gain)
    return settings_of(doc, src.form)


def _read_input(path):
    if path == "-":
        if sys.stdin is None:
            raise BadInput("cannot read standard input: it is closed")
        return parse_settings(read_bytes(sys.stdin.buffer, "standard input"), "")
    return read_settings_file(path)


def _design_command(args, out):
    outputs = output_targets(args)
    check_outputs(outputs, args.file)
    src = None
    try:
        src = _read_input(args.file)
        settings = _settings_from(args, src)
        if args.files:
            host_kinds_only(settings, "--files")
        # design() is given a rounding only when one is asked for.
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
        message = str(e) if src is None or e.band is None else src.band_refusal(e.band, str(e))
        raise BadInput("%s: %s" % (args.file, message)) from None

    # The summary is one of the streams, written with the others before any
    # file is put in place; a design written to standard output is the whole
    # of standard output.
    text = None
    if not args.quiet and "-" not in outputs.values():
        name = "standard input" if args.file == "-" else args.file
        text = summary(result, title="%s (%s)" % (name, src.kind), input_notes=src.notes())
        written = written_names(outputs)
        if written:
            text += "\nwritten: %s\n" % ", ".join(written)
    write_outputs(result, settings, outputs, stdout=out, summary=text, c_name=args.c_name,
                  origin=os.path.basename(args.file))
    return 0


def main(argv=None, out=None, err=None):
    """Runs the command line; the exit status. out and err: standard output
    and error (the process's own by default)."""
    out = out if out is not None else (sys.stdout if sys.stdout is not None else ClosedStream())
    err = err if err is not None else sys.stderr
    if err is None:
        err = open(os.devnull, "w")
    try:
        try:
            parser = _parser()
            args = parser.parse_args(with_negative_values(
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
                return _design_command(args, out)
        except KeyboardInterrupt as e:
            err.write("peq: %s\n" % (str(e) or "interrupted; nothing was written"))
            return EXIT_INTERRUPTED
        except BadInput as e:
            err.write("peq: %s\n" % one_line(e))
            return EXIT_BAD_INPUT
        except (PeqError, OSError, OutputFailure) as e:
            err.write("peq: %s\n" % one_line(e))
            return EXIT_FAILURE
    except OSError:
        return EXIT_FAILURE  # standard error itself cannot be written
