"""python3 -m peq, and the installed `peq` command (run()).

An interrupt at any moment gives one line and exit status 130: the handler
is installed before numpy and the rest of the package are imported (the
package's own __init__ imports nothing heavy), and until the command line
has started, an interrupt ends the process at once, since nothing has been
written yet. From then on the command line turns it into its own message
(cli.main), and once it has finished, standard output is flushed and the
exit status is the command's.
"""

import os
import signal
import sys

from ._interrupts import hold_at_start


def _hold_standard_descriptors():
    """Opens the null device on standard input, output or error where the
    process was started without them (`>&-`), so that no file the command
    opens takes their number (what the library prints on standard output
    would go into it). Python's own sys.stdout and sys.stderr stay None:
    the command line reports the closed stream where it needs it."""
    for fd, flags in ((0, os.O_RDONLY), (1, os.O_WRONLY), (2, os.O_WRONLY)):
        try:
            os.fstat(fd)
        except OSError:
            held = os.open(os.devnull, flags)
            if held != fd:
                os.dup2(held, fd)
                os.close(held)


def run():
    """Runs the command line with the process's arguments and exits."""
    hold_at_start()
    _hold_standard_descriptors()
    from .command_line import EXIT_FAILURE, EXIT_INTERRUPTED, finish, one_line
    from .errors import PeqError

    try:
        from .cli import main
    except PeqError as e:  # a library that cannot be loaded, named in one line
        sys.exit(finish(EXIT_FAILURE, "peq: %s\n" % one_line(e)))
    signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        status = main()
    except SystemExit as e:  # argparse's --help, --version and refusals
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        status = finish(e.code if isinstance(e.code, int) else EXIT_FAILURE)
    except KeyboardInterrupt as e:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        status = finish(EXIT_INTERRUPTED, "peq: %s\n" % (str(e) or
                                                          "interrupted; nothing was written"))
    else:
        # The command has done its work: what comes now cannot change it.
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        status = finish(status)
    sys.exit(status if status is not None else EXIT_FAILURE)


if __name__ == "__main__":
    run()
