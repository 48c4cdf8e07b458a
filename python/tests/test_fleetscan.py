"""The module against the command line on the same files, its checks of
strings before any call, its errors, and its scans' lifetime."""
from __future__ import annotations

import gc
import os
import pathlib
import pydoc
import threading
import time

import pytest

import fleetscan
from conftest import run_command

# (strings, exact, start): cases both the module and the command line run.
SCANS = [
    (("ab",), False, 0),
    (("ab",), True, 0),
    (("AB",), True, 0),
    (("ab",), False, 1500),
    (("kit", "a", "", "e"), False, 0),
    (("café",), False, 0),
    (("CAFÉ",), True, 0),
    (("e",), False, 0),
    (("zzzqqq",), False, 0),
]


def command_arguments(path, strings, exact, start):
    return ["scan", path, *strings, "--start", str(start), *(["--exact"] if exact else [])]


@pytest.mark.parametrize("strings, exact, start", SCANS)
@pytest.mark.parametrize("file", ["demo_file", "large_file"])
def test_scan_lists_counts_and_reads_what_the_command_line_does(request, file, strings, exact,
                                                                start):
    path = request.getfixturevalue(file)
    listed = run_command(*command_arguments(path, strings, exact, start))
    assert listed.returncode in (0, 1), listed.stderr
    expected = [int(line) for line in listed.stdout.split()]
    with fleetscan.scan(path, *strings, exact=exact, start=start) as matches:
        assert list(matches) == expected
    counted = run_command(*command_arguments(path, strings, exact, start), "--count")
    assert fleetscan.scan(path, *strings, exact=exact, start=start).count() == int(counted.stdout)
    assert fleetscan.scan(path, *strings, exact=exact, start=start, threads=1).count() == len(expected)
    if file == "demo_file":
        shown = run_command(*command_arguments(path, strings, exact, start), "--show")
        with fleetscan.scan(path, *strings, exact=exact, start=start) as matches:
            lines = ["\t".join([str(n), *matches.record(n)]) for n in matches]
        assert lines == shown.stdout.splitlines()


def test_scanfile_is_scanfile_under_the_resume_convention(demo_file):
    for s1, s2, mode in [("ab", "", "All"), ("AB", "", "Exact"), ("kit", "e", "all"), ("", "", "All")]:
        found, start = [], 0
        while (start := fleetscan.scanfile(demo_file, s1, s2, "", "", mode, start)) != 0:
            found.append(start)
        expected = [] if not s1 else list(fleetscan.scan(demo_file, s1, s2, exact=mode[0] not in "Aa"))
        assert found == expected, (s1, s2, mode)
    assert fleetscan.scanfile(demo_file.with_name("missing"), "ab", "", "", "", "All", 0) == 0


def test_strings_are_latin1_text_of_at_most_30_bytes(demo_file):
    with fleetscan.scan(demo_file, "CAFÉ") as matches:
        assert list(matches) == [3000]
        assert matches.record(3000).purch == "CAFÉ"
    assert list(fleetscan.scan(demo_file, "CAFÉ".encode())) == []  # UTF-8 bytes: other bytes
    assert list(fleetscan.scan(demo_file, "CAFÉ".encode("latin-1"))) == [3000]
    fleetscan.scan(demo_file, "é" * 30).close()  # 30 bytes in Latin-1, 60 in UTF-8
    missing = demo_file.with_name("missing")  # no call is made: not an OpenError
    for bad in ["CAF€", "é" * 31, "x" * 31, "a\0b"]:
        with pytest.raises(ValueError):
            fleetscan.scan(missing, "ab", bad)
        with pytest.raises(ValueError):
            fleetscan.scanfile(missing, bad, "", "", "", "All", 0)
    with pytest.raises(ValueError):
        fleetscan.scanfile(missing, "ab", "", "", "", "A" * 11, 0)
    # A zero byte would end the name the kit sees: another file would be scanned.
    for path in [f"{demo_file}\0/etc/passwd", os.fsencode(demo_file) + b"\0x"]:
        with pytest.raises(ValueError, match="zero byte"):
            fleetscan.scan(path, "ab")
        with pytest.raises(ValueError, match="zero byte"):
            fleetscan.scanfile(path, "ab", "", "", "", "All", 0)
    for bad in [{"start": -1}, {"start": 2**32}, {"threads": -1}]:
        with pytest.raises(ValueError):
            fleetscan.scan(missing, "ab", **bad)


def test_each_failure_raises_its_class_with_the_kits_message(demo_file, tmp_path):
    empty = tmp_path / "empty"
    empty.write_bytes(b"")
    cases = [
        (tmp_path / "missing", ("ab",), fleetscan.OpenError, "missing: cannot open"),
        (tmp_path, ("ab",), fleetscan.OpenError, "not a regular file"),
        (empty, ("ab",), fleetscan.FormatError, "not a demo data file"),
        (demo_file, ("",), fleetscan.ArgumentError, "the first search string is empty"),
        (demo_file, ("a",) * 5, TypeError, r"takes from 1 to 4 search strings \(5 given\)"),
        (demo_file, (), TypeError, r"takes from 1 to 4 search strings \(0 given\)"),
    ]
    for path, strings, error, message in cases:
        with pytest.raises(error, match=message) as raised:
            fleetscan.scan(path, *strings)
        if error is not TypeError:
            assert isinstance(raised.value, fleetscan.ScanError)
            assert raised.value.message == str(raised.value)
    codes = [c.code for c in (fleetscan.CancelledError, fleetscan.ArgumentError, fleetscan.OpenError,
                              fleetscan.FormatError, fleetscan.ReadError, fleetscan.ChangedError,
                              fleetscan.NoMemoryError)]
    assert sorted(codes) == list(range(-7, 0))


def test_a_record_read_fails_alone(demo_file, tmp_path):
    copy = tmp_path / "copy.dat"
    copy.write_bytes(demo_file.read_bytes())
    with fleetscan.scan(copy, "ab") as matches:
        with pytest.raises(fleetscan.ArgumentError, match="has no record 3001"):
            matches.record(3001)
        first = next(matches)
        os.truncate(copy, 1000)
        with pytest.raises(fleetscan.ChangedError, match="copy.dat: changed"):
            matches.record(first)


def test_a_scan_cancelled_from_another_thread_gives_no_more(large_file):
    for go_on in [lambda m: next(m), lambda m: next(iter(m)), lambda m: m.count()]:
        matches = fleetscan.scan(large_file, "e")
        assert next(matches) == 1  # more in hand
        canceller = threading.Thread(target=matches.cancel)
        canceller.start()
        canceller.join()
        with pytest.raises(fleetscan.CancelledError):
            go_on(matches)
        with pytest.raises(fleetscan.CancelledError):
            next(matches)
        matches.close()


class Files:
    """The files a case of the thread table uses."""

    def __init__(self, demo: pathlib.Path, large: pathlib.Path, sparse: pathlib.Path) -> None:
        self.demo, self.large, self.sparse = demo, large, sparse


def in_threads(*calls):
    """Runs each of `calls` on a thread of its own; their results, or the
    exceptions they raised. Fails when one has not ended within a while."""
    outcomes = [None] * len(calls)

    def run(i):
        try:
            outcomes[i] = calls[i]()
        except Exception as error:  # the case looks at it
            outcomes[i] = error

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(calls))]
    for thread in threads:
        thread.start()
    return threads, outcomes


def ended(threads, outcomes):
    for thread in threads:
        thread.join(120)
        assert not thread.is_alive(), "a call on the scan never ended"
    return outcomes


def two_threads_share_the_matches(files):
    expected = list(fleetscan.scan(files.large, "e"))
    with fleetscan.scan(files.large, "e") as matches:
        first, second = ended(*in_threads(lambda: list(matches), lambda: list(matches)))
    assert sorted(first + second) == expected


def two_threads_in_long_calls(files):
    with fleetscan.scan(files.large, "LAST ONE") as matches:
        given = ended(*in_threads(lambda: list(matches), lambda: list(matches)))
    assert sorted(given) == [[], [400000]]


def a_call_under_way_on_another_thread(matches):
    threads, outcomes = in_threads(lambda: list(matches))
    wait_for(lambda: matches.bytes_read > 1000)
    return threads, outcomes


def close_from_another_thread_stops_an_iteration(files):
    matches = fleetscan.scan(files.sparse, "absent", threads=1)
    running = a_call_under_way_on_another_thread(matches)
    matches.close()
    assert matches.closed
    [outcome] = ended(*running)
    assert isinstance(outcome, fleetscan.CancelledError)


def count_from_another_thread_waits_for_an_iteration(files):
    with fleetscan.scan(files.sparse, "absent") as matches:
        running = a_call_under_way_on_another_thread(matches)
        assert matches.count() == 0
        assert ended(*running) == [[]]


def a_signal_handler_closes_the_scan_during_count(files):
    import signal

    matches = fleetscan.scan(files.sparse, "absent", threads=1)
    main = threading.get_ident()
    previous = signal.signal(signal.SIGUSR1, lambda *_: matches.close())
    try:
        signaller = in_threads(lambda: (wait_for(lambda: matches.bytes_read > 1000),
                                        signal.pthread_kill(main, signal.SIGUSR1)))
        with pytest.raises(fleetscan.CancelledError):
            matches.count()
        ended(*signaller)
    finally:
        signal.signal(signal.SIGUSR1, previous)
    assert matches.closed


def next_inside_for_gives_each_match_once(files):
    expected = list(fleetscan.scan(files.demo, "ab"))
    given = []
    with fleetscan.scan(files.demo, "ab") as matches:
        assert iter(matches) is matches
        for number in matches:
            given += [number, next(matches, None)]
    assert [n for n in given if n is not None] == expected


@pytest.mark.parametrize("case", [
    two_threads_share_the_matches,
    two_threads_in_long_calls,
    close_from_another_thread_stops_an_iteration,
    count_from_another_thread_waits_for_an_iteration,
    a_signal_handler_closes_the_scan_during_count,
    next_inside_for_gives_each_match_once,
], ids=lambda case: case.__name__)
def test_threads_and_iterators_share_one_scan_safely(demo_file, large_file, tmp_path, case):
    case(Files(demo_file, large_file, sparse_demo_file(tmp_path / "sparse.dat", 1 << 32)))


def descriptors_on(path: pathlib.Path) -> int:
    """How many of this process's descriptors are open on `path`."""
    count = 0
    for fd in os.listdir("/proc/self/fd"):
        try:
            count += os.readlink(f"/proc/self/fd/{fd}") == str(path)
        except FileNotFoundError:  # the listing's own
            pass
    return count


def test_a_scan_closes_at_the_end_of_with_and_when_collected(demo_file, tmp_path):
    own = tmp_path / "own.dat"
    own.write_bytes(demo_file.read_bytes())
    with fleetscan.scan(own, "ab") as matches:
        assert descriptors_on(own) == 1
        assert not matches.closed
    assert matches.closed and descriptors_on(own) == 0
    for use in [lambda: next(matches), matches.count, lambda: matches.record(1),
                lambda: matches.bytes_read]:
        with pytest.raises(ValueError, match="closed"):
            use()
    matches.close()  # again: nothing

    forgotten = fleetscan.scan(own, "ab")
    next(forgotten)
    assert descriptors_on(own) == 1
    del forgotten
    gc.collect()
    wait_for(lambda: descriptors_on(own) == 0)  # closed on the module's thread


def wait_for(condition, seconds=30) -> None:
    """Waits until condition() holds, failing after `seconds`."""
    deadline = time.monotonic() + seconds
    while not condition():
        assert time.monotonic() < deadline, "never came"
        time.sleep(0.001)


def test_bytes_read_and_seconds(demo_file):
    with fleetscan.scan(demo_file, "zzzqqq") as matches:
        assert matches.bytes_read < 100
        assert list(matches) == []
        assert matches.bytes_read >= demo_file.stat().st_size
        assert matches.seconds >= 0


def test_help_reads_well():
    text = pydoc.render_doc(fleetscan, renderer=pydoc.plaintext)
    for name in fleetscan.__all__:
        assert getattr(fleetscan, name).__doc__, name
        assert name in text
    for method in ["count", "record", "cancel", "close", "bytes_read", "seconds"]:
        assert getattr(fleetscan.Scan, method).__doc__, method


def sparse_demo_file(path: pathlib.Path, size: int) -> pathlib.Path:
    """A file of the layout of `size` bytes, nearly all a hole: zero bytes
    that cost the disk nothing and take the scan a while to read."""
    header = b"H" * 19 + (32640).to_bytes(2, "little") + (20).to_bytes(2, "little") + b"HH"
    path.write_bytes(header)
    os.truncate(path, size)
    return path


# A scan stops and closes; SCANFILE, which cannot be stopped, is left to
# end on its own thread while KeyboardInterrupt goes on at once.
@pytest.mark.parametrize("call, closed", [("count", "True"), ("scanfile", "-")])
def test_ctrl_c_stops_a_running_scan_and_closes_it(tmp_path, call, closed):
    import signal
    import subprocess
    import sys

    big = sparse_demo_file(tmp_path / "sparse.dat", 1 << 36)
    child = subprocess.Popen([sys.executable, str(pathlib.Path(__file__).with_name("interrupted_scan.py")),
                              str(big), call], stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "scanning\n"
        child.send_signal(signal.SIGINT)
        said, _ = child.communicate(timeout=120)
    finally:
        child.kill()
    words = said.split()
    assert words[0] == "interrupted" and words[2] == closed, said
    assert child.returncode == 0


# Interrupts at random moments of opening, counting and closing: each one
# reaches the loop, none is lost in a collection, and no scan stays open.
def test_interrupts_anywhere_leave_no_scan_open_and_are_never_lost(demo_file):
    import subprocess
    import sys

    child = subprocess.run([sys.executable, str(pathlib.Path(__file__).with_name("interrupt_storm.py")),
                            str(demo_file), "4000"], capture_output=True, text=True, timeout=120)
    assert child.returncode == 0 and child.stderr == "", child.stderr
    fired, caught, left = map(int, child.stdout.split())
    assert fired > 0 and caught == fired and left == 0, child.stdout


def test_the_modules_constants_are_the_c_headers():
    import re

    from fleetscan import _library

    header = pathlib.Path(__file__).resolve().parents[2] / "searchkit/include/fleetscan/searchkit.h"
    defines = {name: int(value) for name, value in
               re.findall(r"^#define (FSK_\w+) \(?(-?\d+)\)?", header.read_text(), re.MULTILINE)}
    widths = ["FSK_CODE_WIDTH", "FSK_NAME_WIDTH", "FSK_NUMBER_WIDTH", "FSK_PURCH_WIDTH"]
    assert _library.FIELD_WIDTHS == tuple(defines[w] for w in widths)
    assert _library.RECORD_LENGTH == defines["FSK_RECORD_LENGTH"] == sum(_library.FIELD_WIDTHS)
    codes = {name: value for name, value in defines.items()
             if name == "FSK_CANCELLED" or name.startswith("FSK_ERR_")}
    classes = {"FSK_CANCELLED": fleetscan.CancelledError, "FSK_ERR_ARGUMENT": fleetscan.ArgumentError,
               "FSK_ERR_OPEN": fleetscan.OpenError, "FSK_ERR_FORMAT": fleetscan.FormatError,
               "FSK_ERR_READ": fleetscan.ReadError, "FSK_ERR_CHANGED": fleetscan.ChangedError,
               "FSK_ERR_MEMORY": fleetscan.NoMemoryError}
    assert codes == {name: error.code for name, error in classes.items()}  # each code has its class


@pytest.mark.parametrize("strings, exact, start", SCANS)
@pytest.mark.parametrize("file", ["demo_file", "large_file"])
@pytest.mark.parametrize("taken", [0, 1])
def test_records_are_the_matches_with_what_record_reads(request, file, strings, exact, start, taken):
    """records() gives each match with the fields record() reads for it, on
    one thread and many, also after matches taken by iterating."""
    path = request.getfixturevalue(file)
    with fleetscan.scan(path, *strings, exact=exact, start=start) as matches:
        expected = [(n, matches.record(n)) for n in matches]
    with fleetscan.scan(path, *strings, exact=exact, start=start) as matches:
        got = []
        for _ in range(taken):
            number = next(matches, None)
            if number is not None:
                got.append((number, matches.record(number)))
        got += matches.records()
    assert got == expected
    assert all(isinstance(record, fleetscan.Record) for _, record in got)


def test_python_conventions(tmp_path, demo_file):
    import errno
    import importlib.metadata
    import subprocess
    import sys

    missing = tmp_path / "missing.dat"
    with pytest.raises(OSError) as raised:  # an OSError, with what OSError carries
        fleetscan.scan(missing, "ab")
    assert isinstance(raised.value, fleetscan.OpenError)
    assert (raised.value.errno, raised.value.filename) == (errno.ENOENT, str(missing))
    assert str(raised.value) == f"{missing}: cannot open: No such file or directory"
    for call in [lambda *s: fleetscan.scan(demo_file, *s), lambda *s: fleetscan.frame(demo_file, *s)]:
        with pytest.raises(TypeError, match=r"from 1 to 4 search strings \(5 given\)"):
            call("a", "b", "c", "d", "e")

    # The version, from the package's metadata, in the build and once installed.
    assert fleetscan.__version__ == importlib.metadata.version("fleetscan") != "0+unknown"
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", os.environ["FLEETSCAN_BUILD_DIR"], "--component", "python",
                    "--prefix", prefix], check=True, capture_output=True)
    probe = ("import importlib.metadata, fleetscan, sys; "
             "print(fleetscan.__version__, importlib.metadata.version('fleetscan'), fleetscan.__file__)")
    # Another prefix's Python looks in its own lib/python3.N/site-packages.
    (module_dir,) = prefix.glob("lib/python3*/*-packages")
    env = {**os.environ, "PYTHONPATH": str(module_dir)}
    said = subprocess.run([sys.executable, "-c", probe], env=env, capture_output=True, text=True,
                          cwd=tmp_path).stdout.split()
    assert said[:2] == [fleetscan.__version__] * 2 and said[2].startswith(str(prefix)), said

    # A library that cannot be loaded names the variable and the soname.
    env["FLEETSCAN_SEARCHKIT_LIBRARY"] = str(tmp_path / "nothing.so")
    failed = subprocess.run([sys.executable, "-c", f"import fleetscan; fleetscan.scan({str(demo_file)!r}, 'a')"],
                            env=env, capture_output=True, text=True, cwd=tmp_path)
    assert "FLEETSCAN_SEARCHKIT_LIBRARY" in failed.stderr and "libfleetscan-searchkit.so.1" in failed.stderr
    # pandas stays optional: the module imports without it.
    blocked = "import sys; sys.modules['pandas'] = None; import fleetscan; fleetscan.frame('x', 'a')"
    failed = subprocess.run([sys.executable, "-c", blocked], env=os.environ, capture_output=True, text=True)
    assert failed.stderr.splitlines()[-1] == ("ImportError: fleetscan.frame() needs pandas and numpy: "
                                              "install python3-pandas python3-numpy (or pip install pandas)")


def test_an_open_errors_errno_holds_in_the_programs_own_locale(tmp_path):
    """The kit writes the system's reason in the locale the program set
    after the import; the errno is still found from it."""
    import subprocess
    import sys

    made = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", tmp_path / "de_DE.UTF-8"],
                          capture_output=True, check=False)
    if made.returncode != 0 or not pathlib.Path("/usr/share/locale/de/LC_MESSAGES/libc.mo").exists():
        pytest.skip("no German locale to make, or no German messages of the C library")
    probe = ("import errno, locale, fleetscan\n"
             "locale.setlocale(locale.LC_ALL, 'de_DE.UTF-8')\n"
             f"try: fleetscan.scan({str(tmp_path / 'missing.dat')!r}, 'ab')\n"
             "except OSError as e: print(e.errno == errno.ENOENT, e.strerror == str(e).rpartition(': ')[2])")
    said = subprocess.run([sys.executable, "-c", probe], env={**os.environ, "LOCPATH": str(tmp_path)},
                          capture_output=True, text=True, check=False)
    assert said.stdout.split() == ["True", "True"], said.stderr
