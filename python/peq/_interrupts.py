"""The command line's interrupt before it has started: one line, exit
status 130, at once (nothing has been written yet). Installed as the first
thing `python3 -m peq` and the `peq` entry point do, before numpy and the
rest of the package are imported; cli.main then turns interrupts into its
own message."""

import os
import signal
import sys

MESSAGE = b"peq: interrupted; nothing was written\n"
EXIT_INTERRUPTED = 130  # 128 + SIGINT, as a shell reports it


def interrupted_at_start(signum, frame):
    try:
        os.write(2, MESSAGE)
    finally:
        os._exit(EXIT_INTERRUPTED)


def hold_at_start():
    """Installs interrupted_at_start for SIGINT."""
    signal.signal(signal.SIGINT, interrupted_at_start)


def running_as_command():
    """True while `python3 -m peq` imports the package: the interpreter's
    own options name the package after -m."""
    argv = getattr(sys, "orig_argv", None) or []
    k = 1
    while k < len(argv):
        arg = argv[k]
        if arg in ("-W", "-X", "--check-hash-based-pycs"):
            k += 2  # an option and its value
            continue
        if arg.startswith("-m"):
            name = arg[2:] if len(arg) > 2 else (argv[k + 1] if k + 1 < len(argv) else "")
            return name == "peq"
        if arg in ("-", "-c") or not arg.startswith("-"):
            return False  # a script, a command or standard input: not the package
        k += 1
    return False
