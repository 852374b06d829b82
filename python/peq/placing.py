"""Putting a command's outputs in place together, or not at all.

Every output is first made in full: a regular file as a temporary file
beside its target (written, flushed and synced, so that a full disk shows
here), a stream (standard output, a character device, a FIFO) in memory.
Then the streams are written, and only once every one of them has been
written in full are the files moved to their names, one rename each. The
streams go first because what has gone down a pipe or to a terminal cannot
be taken back, while a rename can: a target that existed is kept under a
hard link until the end, so that when a later rename fails the earlier ones
are undone and every file target is as it was. So a stream that fails (a
full device, a closed or broken standard output) leaves every file target
unchanged, and its message says which streams were written before it.
SIGINT is ignored while the renames run, so an interrupt leaves either every
file or none; one that comes while a stream is written says which streams
were written, and no file is changed.

What a target is decides how it is written:
- "-": standard output;
- a symbolic link: its target gets the content, the link stays;
- a character device or a FIFO: written to, never replaced;
- an existing regular file: replaced, keeping its mode (and owner, where
  allowed); a new file gets the mode the umask gives.
"""

import errno
import os
import signal
import stat
import tempfile

STDIO = "-"


class PlacementError(Exception):
    """An output that cannot be made or put in place; the message names it."""


class InterruptedWriting(KeyboardInterrupt):
    """An interrupt while a stream was written; the message names the
    streams written before it (no file was changed)."""


def shown_name(path):
    """A target as messages name it."""
    return "standard output" if path == STDIO else path


def _written_before(streams, writing=False):
    """The end of a failure's message: what had been written already.
    writing: the failure came while a stream was being written, which may
    have gone out in part."""
    if not streams:
        return "no file was changed" if writing else "nothing was written"
    return "no file was changed; written before it: %s" % ", ".join(streams)


def _umask_mode():
    mask = os.umask(0)
    os.umask(mask)
    return 0o666 & ~mask


class _File:
    def __init__(self, shown, real):
        self.shown = shown      # the name as the user gave it
        self.real = real        # the file the content goes to (links followed)
        self.temp = None
        self.backup = None
        self.placed = False
        self.moved_aside = False


class Placement:
    """Outputs staged with add() and put in place together by commit();
    discard() removes whatever was staged."""

    def __init__(self, stdout=None):
        self._stdout = stdout
        self._files = []
        self._streams = []      # (shown, path or STDIO, bytes)
        self._dirs = []         # directories made for outputs, removed on failure
        self._staging = []      # staging directories, removed at the end
        self._reals = {}

    # -- what a target is ---------------------------------------------------
    @staticmethod
    def check_target(path, option):
        """Raises PlacementError when `path` cannot take an output: a
        directory, or a file in a directory that does not exist."""
        if path == STDIO:
            return
        real = os.path.realpath(path)
        if os.path.isdir(real):
            raise PlacementError("%s %s is a directory" % (option, path))
        parent = os.path.dirname(real)
        if not os.path.isdir(parent):
            raise PlacementError("%s %s: the directory %s does not exist" % (option, path, parent))
        if _is_stream(real):
            return
        if not os.access(parent, os.W_OK | os.X_OK):
            raise PlacementError("%s %s: the directory %s is not writable" % (option, path, parent))

    @staticmethod
    def is_stream(path):
        """True when `path` is standard output or names (through links) a
        character device or a FIFO, which are written to, not replaced."""
        return path == STDIO or _is_stream(os.path.realpath(path))

    def _claim(self, path, option):
        key = STDIO if path == STDIO else os.path.realpath(path)
        if key in self._reals:
            raise PlacementError("%s and %s name the same file %s"
                                 % (self._reals[key], option, path))
        self._reals[key] = option

    # -- staging ------------------------------------------------------------
    def add(self, path, data, option="output"):
        """Stages `data` (bytes) for `path`."""
        self.check_target(path, option)
        self._claim(path, option)
        if path == STDIO or _is_stream(os.path.realpath(path)):
            self._streams.append((path, path, data))
            return
        f = _File(path, os.path.realpath(path))
        self._files.append(f)
        f.temp = self._write_temp(os.path.dirname(f.real), os.path.basename(f.real), data)

    def add_staged(self, path, temp, option="output"):
        """Takes a file already written in full at `temp` (in the target's
        directory) as the content of `path`."""
        self.check_target(path, option)
        self._claim(path, option)
        if _is_stream(os.path.realpath(path)):
            with open(temp, "rb") as made:
                self._streams.append((path, path, made.read()))
            _remove(temp)
            return
        f = _File(path, os.path.realpath(path))
        f.temp = temp
        self._files.append(f)

    def staging_directory(self, directory, option="--files"):
        """A new empty directory where the files for `directory` can be
        made, on the same file system as it (inside it when it exists). A
        directory that does not exist yet is made now and removed again if
        the outputs are discarded."""
        if os.path.exists(directory) and not os.path.isdir(directory):
            raise PlacementError("%s %s exists and is not a directory" % (option, directory))
        if not os.path.isdir(directory):
            parent = os.path.dirname(os.path.abspath(directory))
            if not os.path.isdir(parent):
                raise PlacementError("%s %s: the directory %s does not exist"
                                     % (option, directory, parent))
            try:
                os.mkdir(directory)
            except OSError as e:
                raise PlacementError("%s %s: cannot create the directory: %s"
                                     % (option, directory, e.strerror or e)) from None
            self._dirs.append(directory)
        try:
            staging = tempfile.mkdtemp(dir=directory, prefix=".peq-staging-")
        except OSError as e:
            raise PlacementError("%s %s: cannot write into the directory: %s"
                                 % (option, directory, e.strerror or e)) from None
        self._staging.append(staging)
        return staging

    def _write_temp(self, directory, name, data):
        try:
            fd, temp = tempfile.mkstemp(dir=directory, prefix=".%s." % name, suffix=".tmp")
        except OSError as e:
            raise PlacementError("cannot write into %s: %s" % (directory, e.strerror or e)) from None
        try:
            with os.fdopen(fd, "wb") as out:
                out.write(data)
                out.flush()
                os.fsync(out.fileno())
        except OSError as e:
            _remove(temp)
            raise PlacementError("cannot write %s: %s" % (os.path.join(directory, name),
                                                         e.strerror or e)) from None
        except BaseException:
            _remove(temp)  # an interrupt: no half-written file stays behind
            raise
        return temp

    # -- putting in place ---------------------------------------------------
    def commit(self):
        """Writes every stream, then puts every file in place; on a failure
        every file target is left as it was and PlacementError is raised,
        naming the streams written before it. Returns the names written
        (standard output left out): the files, then the streams."""
        streams = []
        shown = None
        try:
            for shown, path, data in self._streams:
                self._write_stream(shown, path, data)
                streams.append(shown_name(shown))
        except PlacementError as e:
            self.discard()
            raise PlacementError("%s; %s" % (e, _written_before(streams, True))) from None
        except KeyboardInterrupt:
            self.discard()
            raise InterruptedWriting("interrupted while writing %s; %s"
                                     % (shown_name(shown), _written_before(streams, True))) \
                from None
        previous = _ignore_sigint()
        try:
            for f in self._files:
                self._prepare_mode(f)
            for f in self._files:
                self._place(f)
        except OSError as e:
            self._undo()
            self.discard()
            raise PlacementError("cannot put %s in place: %s; %s"
                                 % (f.shown, e.strerror or e, _written_before(streams))) from None
        finally:
            _restore_sigint(previous)
        for f in self._files:
            if f.backup:
                _remove(f.backup)
        written = [f.shown for f in self._files]
        written.extend(path for path, _, _ in self._streams if path != STDIO)
        self._files = []
        self._streams = []
        self._dirs = []
        self._clean_staging()
        return written

    def _prepare_mode(self, f):
        try:
            st = os.stat(f.real)
        except FileNotFoundError:
            os.chmod(f.temp, _umask_mode())
            return
        os.chmod(f.temp, stat.S_IMODE(st.st_mode))
        try:
            os.chown(f.temp, st.st_uid, st.st_gid)
        except OSError:
            pass  # not allowed to give it away: it stays ours

    def _place(self, f):
        if os.path.lexists(f.real):
            backup = f.temp + ".old"
            try:
                os.link(f.real, backup)
            except OSError:
                # No hard links here: the old file moves aside instead.
                f.backup = backup
                os.rename(f.real, backup)
                f.moved_aside = True
            f.backup = backup
        _replace(f.temp, f.real)
        f.placed = True

    def _undo(self):
        for f in reversed(self._files):
            try:
                if f.backup and (f.placed or f.moved_aside):
                    _replace(f.backup, f.real)
                    f.backup = None
                elif f.placed:
                    os.remove(f.real)
            except OSError:
                pass
            f.placed = False

    def _write_stream(self, shown, path, data):
        try:
            if path == STDIO:
                out = self._stdout
                if out is None:
                    raise OSError(errno.EBADF, "it is closed")
                out.flush()
                buffer = getattr(out, "buffer", None)
                if buffer is not None:
                    buffer.write(data)
                    buffer.flush()
                else:
                    out.write(data.decode("utf-8", "surrogateescape"))
                    out.flush()
            else:
                with open(path, "wb") as out:
                    out.write(data)
        except OSError as e:
            raise PlacementError("cannot write %s: %s" % (shown_name(shown), e.strerror or e)) \
                from None

    def discard(self):
        """Removes every temporary file and staging directory and the
        directories made for outputs; an interrupt cannot cut it short."""
        previous = _ignore_sigint()
        try:
            self._discard()
        finally:
            _restore_sigint(previous)

    def _discard(self):
        for f in self._files:
            if f.temp:
                _remove(f.temp)
            if f.backup:
                _remove(f.backup)
        self._files = []
        self._streams = []
        self._clean_staging()
        for d in reversed(self._dirs):
            try:
                os.rmdir(d)
            except OSError:
                pass
        self._dirs = []

    def _clean_staging(self):
        for d in self._staging:
            for name in os.listdir(d) if os.path.isdir(d) else ():
                _remove(os.path.join(d, name))
            try:
                os.rmdir(d)
            except OSError:
                pass
        self._staging = []


def _is_stream(real):
    try:
        mode = os.stat(real).st_mode
    except OSError:
        return False
    return stat.S_ISCHR(mode) or stat.S_ISFIFO(mode)


def _replace(src, dst):
    os.replace(src, dst)


def _remove(path):
    try:
        os.remove(path)
    except OSError:
        pass


def _ignore_sigint():
    """Ignores SIGINT (in the main thread, where handlers live); returns the
    handler to restore, or None."""
    try:
        return signal.signal(signal.SIGINT, signal.SIG_IGN)
    except ValueError:  # not the main thread: nothing to hold off
        return None


def _restore_sigint(previous):
    if previous is not None:
        signal.signal(signal.SIGINT, previous)
