"""The module against the command line on the same files, its checks of
strings before any call, its errors, and its scans' lifetime."""
from __future__ import annotations

import gc
import os
import pathlib
import pydoc
import threading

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
        (demo_file, ("a",) * 5, fleetscan.ArgumentError, "from 1 to 4"),
        (demo_file, (), fleetscan.ArgumentError, "from 1 to 4"),
    ]
    for path, strings, error, message in cases:
        with pytest.raises(error, match=message) as raised:
            fleetscan.scan(path, *strings)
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


def open_descriptors() -> int:
    return len(os.listdir("/proc/self/fd"))


def test_a_scan_closes_at_the_end_of_with_and_when_collected(demo_file):
    before = open_descriptors()
    with fleetscan.scan(demo_file, "ab") as matches:
        assert open_descriptors() == before + 1
        assert not matches.closed
    assert matches.closed and open_descriptors() == before
    for use in [lambda: next(matches), matches.count, lambda: matches.record(1),
                lambda: matches.bytes_read]:
        with pytest.raises(ValueError, match="closed"):
            use()
    matches.close()  # again: nothing

    forgotten = fleetscan.scan(demo_file, "ab")
    next(forgotten)
    assert open_descriptors() == before + 1
    del forgotten
    gc.collect()
    assert open_descriptors() == before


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
