"""How the command puts its outputs in place: through links, to standard
output, into FIFOs and devices, with the modes files should have, all
together or not at all (a failed rename, a full disk, an interrupt)."""

import json
import os
import signal
import stat
import subprocess
import sys
import threading
import time

import pytest

from conftest import EXAMPLES, PYTHON_DIR, listing, run_cli
from peq import placing

ROOM = os.path.join(EXAMPLES, "room.txt")
K701 = os.path.join(EXAMPLES, "..", "measurements", "akg-k701.csv")


def command(args, **kwargs):
    env = dict(os.environ, PYTHONPATH=PYTHON_DIR)
    return subprocess.run([sys.executable, "-m", "peq"] + args, capture_output=True, env=env,
                          **kwargs)


def test_a_link_stays_and_its_target_gets_the_content(tmp_path):
    target = tmp_path / "real.json"
    target.write_text("old")
    link = tmp_path / "link.json"
    link.symlink_to(target)
    dangling = tmp_path / "new.biquads"
    dangling.symlink_to(tmp_path / "made.biquads")
    status, _, err = run_cli(["design", ROOM, "--json", str(link), "--biquads", str(dangling)])
    assert (status, err) == (0, "")
    assert link.is_symlink() and os.readlink(str(link)) == str(target)
    assert json.loads(target.read_text())["result"] == 0
    assert dangling.is_symlink() and (tmp_path / "made.biquads").read_text().startswith("# ")


def test_dash_is_standard_output_and_standard_input(tmp_path):
    text = open(ROOM, "rb").read()
    p = command(["design", "-", "--json", "-"], input=text)
    assert p.returncode == 0 and p.stderr == b""
    doc = json.loads(p.stdout)  # the JSON is the whole of standard output
    assert doc["result"] == 0 and len(doc["stages"]) == 7
    with_summary = command(["design", "-"], input=text)
    assert with_summary.returncode == 0 and b"standard input (filter list)" in with_summary.stdout


def test_a_fifo_is_written_to_and_stays_a_fifo(tmp_path):
    fifo = tmp_path / "pipe"
    os.mkfifo(str(fifo))
    got = []
    reader = threading.Thread(target=lambda: got.append(open(str(fifo), "rb").read()))
    reader.start()
    status, _, err = run_cli(["design", ROOM, "--csv", str(fifo), "--quiet"])
    reader.join(30)
    assert (status, err) == (0, "")
    assert stat.S_ISFIFO(os.stat(str(fifo)).st_mode)
    assert got and got[0].startswith(b"freq_hz,level_db,ideal_db\n")


def test_a_character_device_is_written_to_not_replaced(tmp_path):
    before = os.stat("/dev/null")
    files = tmp_path / "files"
    files.mkdir()
    (files / "resp.txt").symlink_to("/dev/null")
    status, _, err = run_cli(["design", ROOM, "--quiet", "--files", str(files)])
    assert (status, err) == (0, "")
    assert (files / "resp.txt").is_symlink() and (files / "coef.txt").is_file()
    status, _, err = run_cli(["design", ROOM, "--json", "/dev/null", "--quiet"])
    assert (status, err) == (0, "")
    after = os.stat("/dev/null")
    assert stat.S_ISCHR(after.st_mode) and after.st_rdev == before.st_rdev
    assert after.st_ino == before.st_ino


@pytest.mark.parametrize("umask", [0o022, 0o027, 0o077])
def test_new_files_get_the_umask_mode_and_old_files_keep_theirs(tmp_path, umask):
    old = tmp_path / "old.h"
    old.write_text("old")
    os.chmod(str(old), 0o644)
    previous = os.umask(umask)
    try:
        status, _, _ = run_cli(["design", ROOM, "--c-header", str(old),
                                "--json", str(tmp_path / "new.json"),
                                "--files", str(tmp_path / "files")])
    finally:
        os.umask(previous)
    assert status == 0
    assert stat.S_IMODE(os.stat(str(old)).st_mode) == 0o644
    assert stat.S_IMODE(os.stat(str(tmp_path / "new.json")).st_mode) == 0o666 & ~umask
    assert stat.S_IMODE(os.stat(str(tmp_path / "files" / "resp.txt")).st_mode) == 0o666 & ~umask


@pytest.mark.parametrize("quiet", [True, False], ids=["quiet", "with_summary"])
def test_a_failure_at_the_last_rename_leaves_every_target_as_it_was(tmp_path, monkeypatch, quiet):
    files = tmp_path / "files"
    files.mkdir()
    for name in ("coef.txt", "setting.txt", "coef_for_DSP_0.txt", "resp.txt"):
        (files / name).write_text("older design's %s" % name)
    (tmp_path / "d.json").write_text("older json")
    before = listing(str(tmp_path))
    renames = []
    real = placing._replace

    def failing_last(src, dst):
        renames.append(dst)
        if dst.endswith("resp.txt") and not src.endswith(".old"):
            raise OSError(28, "No space left on device")
        real(src, dst)

    monkeypatch.setattr(placing, "_replace", failing_last)
    status, stdout, err = run_cli(["design", ROOM, "--json", str(tmp_path / "d.json"),
                                   "--biquads", str(tmp_path / "new.biquads"),
                                   "--files", str(files)] + (["--quiet"] if quiet else []))
    assert status == 1 and err.count("\n") == 1 and "resp.txt" in err
    if quiet:
        assert stdout == "" and "nothing was written" in err
    else:
        # The summary, a stream, went out before the files were placed; the
        # message says so.
        assert stdout.startswith(ROOM) and err.endswith(
            "; no file was changed; written before it: standard output\n")
    assert len(renames) > 5  # the others were placed first, then put back
    assert listing(str(tmp_path)) == before


def test_a_directory_among_the_files_is_refused_before_anything(tmp_path):
    files = tmp_path / "files"
    (files / "coef.txt").mkdir(parents=True)
    before = listing(str(tmp_path))
    status, _, err = run_cli(["design", ROOM, "--json", str(tmp_path / "d.json"),
                              "--files", str(files)])
    assert status == 2 and "coef.txt is a directory" in err and err.count("\n") == 1
    assert listing(str(tmp_path)) == before


def test_a_files_directory_that_cannot_be_made_is_a_refusal(tmp_path):
    (tmp_path / "plain").write_text("a file")
    status, _, err = run_cli(["design", ROOM, "--files", str(tmp_path / "plain" / "d")])
    assert status == 2 and err.startswith("peq: --files ") and err.count("\n") == 1


def test_an_interrupt_leaves_nothing_and_exits_130(tmp_path, monkeypatch):
    import peq.plot

    def interrupted(*args, **kwargs):
        raise KeyboardInterrupt

    monkeypatch.setattr(peq.plot, "plot_bytes", interrupted)
    before = listing(str(tmp_path))
    status, stdout, err = run_cli(["design", ROOM, "--json", str(tmp_path / "d.json"),
                                   "--files", str(tmp_path / "files"),
                                   "--plot", str(tmp_path / "d.png")])
    assert (status, stdout) == (130, "") and err == "peq: interrupted; nothing was written\n"
    assert listing(str(tmp_path)) == before


def test_sigint_gives_one_line_and_130_not_a_traceback(tmp_path):
    env = dict(os.environ, PYTHONPATH=PYTHON_DIR)
    p = subprocess.Popen([sys.executable, "-m", "peq", "design", "-", "--json",
                          str(tmp_path / "d.json")], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    time.sleep(1.0)  # waiting for standard input, which never ends
    p.send_signal(signal.SIGINT)
    out, err = p.communicate(timeout=30)
    assert p.returncode == 130 and out == b""
    assert err == b"peq: interrupted; nothing was written\n"
    assert not (tmp_path / "d.json").exists()


@pytest.fixture
def small_tmpfs(tmp_path):
    """A 64 KiB file system, too small for the curve's resp.txt; skipped
    where none can be mounted (no root, no mount namespace)."""
    mount = tmp_path / "small"
    mount.mkdir()
    p = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(mount)],
                       capture_output=True)
    if p.returncode != 0:
        pytest.skip("cannot mount a tmpfs: %s" % p.stderr.decode(errors="replace").strip())
    try:
        yield mount
    finally:
        subprocess.run(["umount", str(mount)], check=True)


def test_a_full_disk_exits_non_zero_and_leaves_the_old_files(small_tmpfs):
    files = small_tmpfs / "files"
    files.mkdir()
    (files / "coef.txt").write_text("older design")
    before = listing(str(small_tmpfs))
    p = command(["design", ROOM, "--files", str(files)])
    err = p.stderr.decode()
    assert p.returncode == 1, err
    assert err.count("\n") == 1 and "could not write" in err and "resp.txt" in err
    assert listing(str(small_tmpfs)) == before


def test_a_full_disk_for_a_plain_output_is_caught_too(small_tmpfs):
    filler = small_tmpfs / "filler"
    with open(str(filler), "wb") as f:
        try:
            f.write(b"x" * (60 * 1024))
        except OSError:
            pass
    p = command(["design", ROOM, "--json", str(small_tmpfs / "d.json")])
    assert p.returncode == 1 and p.stderr.decode().count("\n") == 1
    assert sorted(os.listdir(str(small_tmpfs))) == ["filler"]


def _run_with_stdout(args, stdout):
    """`python3 -m peq args` with standard output on the file descriptor
    `stdout` (None: closed, as `>&-` leaves it)."""
    env = dict(os.environ, PYTHONPATH=PYTHON_DIR)
    if stdout is None:
        argv = ["sh", "-c", 'exec "$@" >&-', "sh", sys.executable, "-m", "peq"] + args
        return subprocess.run(argv, stderr=subprocess.PIPE, env=env)
    return subprocess.run([sys.executable, "-m", "peq"] + args, stdout=stdout,
                          stderr=subprocess.PIPE, env=env)


def _broken_pipe():
    """The writing end of a pipe whose reader has gone."""
    read, write = os.pipe()
    os.close(read)
    return write


# (name, where standard output goes, the outputs beside FILE, the message)
STREAM_FAILURES = [
    ("full_device", "/dev/null", ["--csv", "/dev/full"],
     "peq: cannot write /dev/full: No space left on device; no file was changed\n"),
    ("full_stdout_after_a_device", "/dev/full", ["--json", "/dev/null", "--csv", "-"],
     "peq: cannot write standard output: No space left on device; no file was changed; "
     "written before it: /dev/null\n"),
    ("full_stdout_design", "/dev/full", ["--json", "-"],
     "peq: cannot write standard output: No space left on device; no file was changed\n"),
    ("full_stdout_summary", "/dev/full", [],
     "peq: cannot write standard output: No space left on device; no file was changed\n"),
    ("closed_stdout_summary", None, [],
     "peq: cannot write standard output: it is closed; no file was changed\n"),
    ("closed_stdout_design", None, ["--biquads", "-"],
     "peq: cannot write standard output: it is closed; no file was changed\n"),
    ("broken_stdout_summary", "broken", [],
     "peq: cannot write standard output: Broken pipe; no file was changed\n"),
]


@pytest.mark.parametrize("name,stdout,extra,message", STREAM_FAILURES,
                         ids=[c[0] for c in STREAM_FAILURES])
def test_a_failing_stream_leaves_every_file_target_as_it_was(tmp_path, name, stdout, extra,
                                                               message):
    (tmp_path / "d.json").write_text("older json")
    (tmp_path / "files").mkdir()
    (tmp_path / "files" / "coef.txt").write_text("older coef")
    before = listing(str(tmp_path))
    args = ["design", ROOM, "--filter-list", str(tmp_path / "new.txt"),
            "--files", str(tmp_path / "files")] + extra
    if "--json" not in extra:
        args += ["--json", str(tmp_path / "d.json")]
    if stdout == "broken":
        fd = _broken_pipe()
        try:
            p = _run_with_stdout(args, fd)
        finally:
            os.close(fd)
    elif stdout is None:
        p = _run_with_stdout(args, None)
    else:
        with open(stdout, "wb") as f:
            p = _run_with_stdout(args, f)
    assert (p.returncode, p.stderr.decode()) == (1, message)
    assert listing(str(tmp_path)) == before


@pytest.mark.parametrize("stdout", [None, "/dev/full"], ids=["closed", "full"])
def test_a_fit_whose_summary_cannot_be_written_places_no_file(tmp_path, stdout):
    (tmp_path / "f.json").write_text("older json")
    before = listing(str(tmp_path))
    args = ["fit", K701, "--bands", "3", "--json", str(tmp_path / "f.json"),
            "--filter-list", str(tmp_path / "f.txt")]
    if stdout is None:
        p = _run_with_stdout(args, None)
    else:
        with open(stdout, "wb") as f:
            p = _run_with_stdout(args, f)
    assert p.returncode == 1
    assert p.stderr.decode().endswith("; no file was changed\n")
    assert p.stderr.decode().count("\n") == 1
    assert listing(str(tmp_path)) == before


def test_without_standard_output_a_quiet_command_writes_its_files(tmp_path):
    p = _run_with_stdout(["design", ROOM, "--quiet", "--json", str(tmp_path / "d.json")], None)
    assert (p.returncode, p.stderr) == (0, b"")
    assert json.loads((tmp_path / "d.json").read_text())["result"] == 0


def _numpy_that_interrupts(tmp_path):
    """A directory holding a numpy whose import interrupts the process, as
    a Ctrl-C does while the real one is imported."""
    fake = tmp_path / "fake" / "numpy"
    fake.mkdir(parents=True)
    (fake / "__init__.py").write_text("import os, signal, time\n"
                                      "os.kill(os.getpid(), signal.SIGINT)\n"
                                      "time.sleep(10)\n")
    return str(tmp_path / "fake")


@pytest.mark.parametrize("start", [["-m", "peq"], ["-c", "from peq.__main__ import run; run()"]],
                         ids=["python_m_peq", "entry_point"])
def test_an_interrupt_while_numpy_is_imported_is_one_line_and_130(tmp_path, start):
    env = dict(os.environ, PYTHONPATH=_numpy_that_interrupts(tmp_path) + os.pathsep + PYTHON_DIR)
    p = subprocess.run([sys.executable] + start + ["design", ROOM, "--json",
                                                   str(tmp_path / "d.json")],
                       capture_output=True, env=env, timeout=60)
    assert (p.returncode, p.stdout, p.stderr) == (130, b"",
                                                  b"peq: interrupted; nothing was written\n")
    assert not (tmp_path / "d.json").exists()


def test_an_interrupt_while_a_stream_is_written_changes_no_file(tmp_path):
    # Nobody opens the FIFO for reading: the command waits on it, with the
    # JSON made and ready.
    fifo = tmp_path / "pipe"
    os.mkfifo(str(fifo))
    (tmp_path / "d.json").write_text("older json")
    env = dict(os.environ, PYTHONPATH=PYTHON_DIR)
    p = subprocess.Popen([sys.executable, "-m", "peq", "design", ROOM, "--json",
                          str(tmp_path / "d.json"), "--csv", str(fifo)],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    deadline = time.monotonic() + 60
    while not any(n.startswith(".d.json.") for n in os.listdir(str(tmp_path))):
        assert time.monotonic() < deadline and p.poll() is None
        time.sleep(0.02)
    time.sleep(0.2)
    p.send_signal(signal.SIGINT)
    out, err = p.communicate(timeout=30)
    assert (p.returncode, out) == (130, b"")
    assert err == ("peq: interrupted while writing %s; no file was changed\n" % fifo).encode()
    assert sorted(os.listdir(str(tmp_path))) == ["d.json", "pipe"]
    assert (tmp_path / "d.json").read_text() == "older json"


def test_a_link_loop_as_an_output_is_bad_input(tmp_path):
    (tmp_path / "loop").symlink_to("loop")
    files = tmp_path / "files"
    files.mkdir()
    (files / "resp.txt").symlink_to("resp.txt")
    (tmp_path / "out").mkdir()
    out = str(tmp_path / "out")
    for args, option in ((["--json", str(tmp_path / "loop")], "--json"),
                         (["--files", str(tmp_path / "loop")], "--files"),
                         (["--files", str(files)], "--files")):
        status, stdout, err = run_cli(["design", ROOM, "--csv", out + "/c.csv"] + args)
        assert (status, stdout) == (2, ""), err
        assert err.startswith("peq: %s " % option) and \
            err.endswith(": Too many levels of symbolic links\n"), err
    assert os.listdir(out) == [] and sorted(os.listdir(str(files))) == ["resp.txt"]


@pytest.mark.parametrize("argv,command", [
    (["python3", "-m", "peq", "design", "x"], True),
    (["python3", "-mpeq"], True),
    (["python3", "-W", "ignore", "-X", "dev", "-m", "peq"], True),
    (["python3", "-B", "-m", "peq"], True),
    (["python3", "-m", "pytest", "-m", "peq"], False),
    (["python3", "-m", "peqx"], False),
    (["python3", "script.py", "-m", "peq"], False),
    (["python3", "-c", "import peq", "-m", "peq"], False),
    (["python3"], False),
])
def test_only_python_m_peq_holds_interrupts_while_the_package_is_imported(monkeypatch, argv,
                                                                          command):
    # A program that imports the package keeps its own interrupt handling.
    from peq import _interrupts

    monkeypatch.setattr(sys, "orig_argv", argv, raising=False)
    assert _interrupts.running_as_command() is command
