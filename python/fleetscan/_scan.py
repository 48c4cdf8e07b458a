"""Scans of demo data files over the kit's C interface."""
from __future__ import annotations

import codecs
import ctypes
import functools
import itertools
import os
import threading
from collections.abc import Callable, Iterator
from typing import NamedTuple, NoReturn, TypeVar

from . import _background, _library
from ._errors import error_for

_T = TypeVar("_T")
_BATCH = 4096  # matches a call: one foreign call each, from the main thread through a worker
_UINT32_MAX = 2**32 - 1

Path = str | bytes | os.PathLike


class Record(NamedTuple):
    """A record's four fields, decoded from ISO-8859-1, trailing blanks removed."""

    code: str
    name: str
    number: str
    purch: str


def _file_text(text: str | bytes, what: str, most: int) -> bytes:
    """`text` as the file holds texts: ISO-8859-1 bytes, at most `most`.

    A str is encoded; bytes are taken as they are. ValueError when a
    character has no ISO-8859-1 byte, for a zero byte (the end of a C
    string) and beyond `most` bytes.
    """
    if isinstance(text, str):
        try:
            data = text.encode("latin-1")
        except UnicodeEncodeError as e:
            raise ValueError(f"{what} {text!r} has a character that ISO-8859-1 lacks: "
                             f"{text[e.start]!r}") from None
    elif isinstance(text, bytes):
        data = text
    else:
        raise TypeError(f"{what} must be str or bytes, not {type(text).__name__}")
    if len(data) > most:
        raise ValueError(f"{what} {text!r} is {len(data)} bytes in ISO-8859-1, more than {most}")
    if b"\0" in data:
        raise ValueError(f"{what} {text!r} holds a zero byte")
    return data


def _number(value: int, what: str) -> int:
    if not isinstance(value, int) or isinstance(value, bool):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    if not 0 <= value <= _UINT32_MAX:
        raise ValueError(f"{what} {value} is not from 0 to {_UINT32_MAX}")
    return value


def _file_name(path: Path) -> bytes:
    """`path` as the system takes it; ValueError for a zero byte in it, which
    would end the name the kit sees early, as open() does."""
    name = os.fsencode(path)
    if b"\0" in name:
        raise ValueError(f"the file name {path!r} holds a zero byte")
    return name


def _strings(strings: tuple[str | bytes, ...], call: str) -> list[bytes]:
    """`strings` as the kit takes them; TypeError for fewer than one or more
    than four, as for a call with a wrong number of arguments."""
    if not 1 <= len(strings) <= _library.MAX_STRINGS:
        raise TypeError(f"{call}() takes from 1 to {_library.MAX_STRINGS} search strings "
                        f"({len(strings)} given)")
    return [_file_text(s, "the search string", _library.MAX_STRING_BYTES) for s in strings]


def _close_handle(lib: ctypes.CDLL, handle: ctypes.c_void_p, calls: threading.Lock,
                  handle_lock: threading.Lock) -> None:
    """Closes the scan in `handle` once no call is inside it, cancelling a
    running one first so that it ends soon; again, nothing."""
    with handle_lock:
        lib.fsk_scan_cancel(handle.value)
    with calls, handle_lock:
        # The handle goes and the scan closes with no Python step between.
        closing, handle.value = handle.value, None
        lib.fsk_scan_close(closing)


class Scan:
    """One scan of one demo data file, made by fleetscan.scan().

    A scan is its own iterator: it gives the numbers of the matching records
    in file order, each once, in one pass over the file, however it is
    iterated. It is closed by close(), at the end of a with block, when it
    is collected, and by a Ctrl-C that stops it; a closed scan's methods
    raise ValueError.

    Threads may share a scan: a call waits while another thread's call runs
    in the kit, and the threads iterating it share its matches between
    them. cancel() and close() stop a running call from any thread; it then
    raises CancelledError. bytes_read may be read during a call.
    """

    def __init__(self, path: Path) -> None:
        self._lib = _library.library()
        # The kit's fsk_scan *, None until opened and once closed. Its
        # closing when the scan is collected is armed before the open, so
        # that no interrupt can come between the two.
        self._handle = ctypes.c_void_p()
        # Held by every call into the kit on the scan but the two that run
        # beside others (below), and while a batch's matches are put in hand.
        self._calls = threading.Lock()
        # Held while the handle is read for a call that runs beside others
        # (cancel, bytes_read), so that close cannot free it under them.
        self._handle_lock = threading.Lock()
        self._holder: int | None = None  # the thread holding _calls
        self._path = path
        self._batch = (ctypes.c_uint32 * _BATCH)()
        # Matches the kit has given and the caller not yet: a list iterator,
        # whose next() is one step under the interpreter's lock, so threads
        # take each match once without the scan's lock.
        self._in_hand: Iterator[int] = iter(())
        self._cancelled = False  # set by cancel(): the matches in hand are not given
        _background.when_collected(self, functools.partial(
            _close_handle, self._lib, self._handle, self._calls, self._handle_lock))

    def __repr__(self) -> str:
        state = "closed" if self.closed else "open"
        return f"<fleetscan.Scan of {self._path!r}, {state}>"

    def _locked(self, step: Callable[[], _T]) -> _T:
        """step() holding the scan's calls lock, waiting for another thread's
        call. RuntimeError where this very thread holds it already, as a
        signal handler that uses the scan during a call would: the wait
        would never end."""
        me = threading.get_ident()
        if self._holder == me:
            raise RuntimeError("the scan is used from inside one of its own calls "
                               "(a signal handler?); use cancel() there")
        with self._calls:
            try:
                self._holder = me
                return step()
            finally:
                self._holder = None

    def _blocking(self, step: Callable[[], _T]) -> _T:
        """_locked(step), for a step that may block in the kit: from the main
        thread it runs on the worker, and a Ctrl-C cancels it and closes
        the scan once it has returned."""
        return _background.run(lambda: self._locked(step), self.cancel, self.close)

    # The scan's handle under the calls lock: ValueError once closed,
    # CancelledError once cancelled.
    def _live_handle(self) -> int:
        if self._handle.value is None:
            raise ValueError("the scan is closed")
        if self._cancelled:
            self._raise(-1)
        return self._handle.value

    def _raise(self, code: int) -> NoReturn:
        raise error_for(code, self._lib.fsk_scan_message(self._handle.value))

    # The next match in hand, or None.
    def _take(self) -> int | None:
        self._live_handle()
        return next(self._in_hand, None)

    # The next match, asking the kit for more when none is in hand.
    def _fill_and_take(self) -> int:
        while (number := self._take()) is None:
            got = ctypes.c_size_t(0)
            code = self._lib.fsk_scan_next_many(self._live_handle(), self._batch, _BATCH,
                                                ctypes.byref(got))
            if code < 0:
                self._raise(code)
            if code == 0:
                raise StopIteration
            self._in_hand = iter(self._batch[: got.value])
        return number

    def __iter__(self) -> Scan:
        return self

    def __next__(self) -> int:
        """The next matching record's number; StopIteration at the end."""
        if self._cancelled or self._handle.value is None:
            self._locked(self._live_handle)  # raises
        number = next(self._in_hand, None)
        return self._blocking(self._fill_and_take) if number is None else number

    def _count(self) -> int:
        handle = self._live_handle()
        counted = sum(1 for _ in self._in_hand)  # each taken once, as by next()
        count = ctypes.c_uint64(0)
        code = self._lib.fsk_scan_count(handle, ctypes.byref(count))
        if code < 0:
            self._raise(code)
        return counted + count.value

    def count(self) -> int:
        """The number of matches still to come, counted without giving them.

        The scan then stands at its end: iterating gives nothing more.
        """
        return self._blocking(self._count)

    def _record(self, number: int, fields: ctypes.Array) -> None:
        code = self._lib.fsk_scan_record(self._live_handle(), number, fields)
        if code < 0:
            self._raise(code)

    def record(self, number: int) -> Record:
        """The four fields of record `number` (1 for the first), read from the
        very file the scan reads, decoded from ISO-8859-1 with their trailing
        blanks removed.

        ArgumentError for a record the file does not have, ChangedError when
        the file has changed since the scan opened it.
        """
        number = _number(number, "the record number")
        fields = ctypes.create_string_buffer(_library.RECORD_LENGTH)
        self._locked(lambda: self._record(number, fields))
        raw = fields.raw
        texts = []
        at = 0
        for width in _library.FIELD_WIDTHS:
            texts.append(raw[at:at + width].decode("latin-1").rstrip(" "))
            at += width
        return Record(*texts)

    def _next_records(self, numbers: ctypes.Array, fields: ctypes.Array, capacity: int) -> int:
        got = ctypes.c_size_t(0)
        code = self._lib.fsk_scan_next_records(self._live_handle(), numbers, fields, capacity,
                                               ctypes.byref(got))
        if code < 0:
            self._raise(code)
        return got.value

    def _record_batches(self, capacity: int) -> Iterator[tuple[ctypes.Array, memoryview, int]]:
        """(numbers, fields, count) for each batch of matches still to come:
        the first `count` numbers and count * 69 bytes of their fields, as
        the scan found them; the arrays are reused for the next batch."""
        numbers = (ctypes.c_uint32 * capacity)()
        fields = ctypes.create_string_buffer(capacity * _library.RECORD_LENGTH)
        view = memoryview(fields).cast("B")
        while count := self._blocking(lambda: self._next_records(numbers, fields, capacity)):
            yield numbers, view, count

    def records(self) -> Iterator[tuple[int, Record]]:
        """(number, Record) for each matching record still to come, in file
        order: the fields the scan found each match in, decoded as record()
        decodes them, with no read of the record again. One call into the kit
        for each batch of matches; it shares the scan's position with
        iterating it."""
        # Matches in hand from iterating first: their fields read by number.
        while (number := self._locked(self._take)) is not None:
            yield number, self.record(number)
        length = _library.RECORD_LENGTH
        code, name, number_, purch = itertools.accumulate(_library.FIELD_WIDTHS)
        make = tuple.__new__  # Record's own __new__ costs a call in Python a record
        for numbers, view, count in self._record_batches(_BATCH):
            # One decode a batch, each field a slice of it; a cancel is seen
            # between batches.
            text = codecs.latin_1_decode(view[: count * length])[0]
            yield from ((number, make(Record, (text[at:at + code].rstrip(" "),
                                               text[at + code:at + name].rstrip(" "),
                                               text[at + name:at + number_].rstrip(" "),
                                               text[at + number_:at + purch].rstrip(" "))))
                        for number, at in zip(numbers[:count], range(0, count * length, length)))

    @property
    def bytes_read(self) -> int:
        """Bytes the scan has read from the file so far, its header included;
        also while another thread's call runs."""
        with self._handle_lock:
            if self._handle.value is None:
                raise ValueError("the scan is closed")
            return self._lib.fsk_scan_bytes_read(self._handle.value)

    @property
    def seconds(self) -> float:
        """Seconds the scan has taken, from its first match asked for to its
        last read."""
        return self._locked(lambda: self._lib.fsk_scan_seconds(self._live_handle()))

    @property
    def closed(self) -> bool:
        """Whether the scan is closed."""
        return self._handle.value is None

    def cancel(self) -> None:
        """Stops the scan, from any thread: a running iteration or count()
        raises CancelledError soon, and so does every later one."""
        with self._handle_lock:
            if self._handle.value is not None:
                self._cancelled = True
                self._lib.fsk_scan_cancel(self._handle.value)

    def close(self) -> None:
        """Closes the scan and its file, from any thread: a call running in
        another thread is cancelled, and the close waits for its end.
        Closing again does nothing."""
        if self._holder == threading.get_ident():
            raise RuntimeError("the scan is closed from inside one of its own calls "
                               "(a signal handler?); use cancel() there")
        self._in_hand = iter(())
        _close_handle(self._lib, self._handle, self._calls, self._handle_lock)

    def __enter__(self) -> Scan:
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()


def scan(path: Path, *strings: str | bytes, exact: bool = False, start: int = 0,
         threads: int = 0) -> Scan:
    """Opens a scan of the demo data file `path` for the records whose window
    holds every one of `strings` (one to four).

    Strings are ISO-8859-1 text, at most 30 bytes each: str is encoded,
    bytes are taken as they are; empty strings after the first are always
    met. Bytes that differ at most in bit 0x20 match (letters in either
    case) unless `exact`. The scan begins after record `start`. `threads`:
    0 chooses from the cores and the file's size, 1 scans on the calling
    thread alone.

    ValueError for a string that is not ISO-8859-1 or is too long, or a
    path with a zero byte, and TypeError for no string or more than four,
    before the kit is called; a ScanError subclass when the file cannot be
    scanned (OpenError, an OSError, when it cannot be opened).
    """
    name = _file_name(path)
    encoded = _strings(strings, "scan")
    start = _number(start, "start")
    threads = _number(threads, "threads")
    opened = Scan(path)
    lib = opened._lib
    code = lib.fsk_scan_open(ctypes.byref(opened._handle), name,
                             (ctypes.c_char_p * len(encoded))(*encoded), len(encoded),
                             0 if exact else 1, start)
    if code < 0:
        raise error_for(code, lib.fsk_last_open_error(), path)
    code = lib.fsk_scan_set_threads(opened._handle, threads)
    if code < 0:
        opened.close()
        raise error_for(code, b"")
    return opened


def scanfile(path: Path, s1: str | bytes, s2: str | bytes, s3: str | bytes, s4: str | bytes,
             mode: str | bytes, start: int) -> int:
    """SCANFILE: the number of the first record after `start` whose window
    holds all four strings, or 0.

    The 0 means none and every failure alike (a file that cannot be opened
    or scanned, an empty s1); use scan() to tell them apart. Empty strings
    s2 to s4 are always met. A `mode` beginning with "A" or "a" (such as
    "All") matches letters in either case; any other matches exactly. Pass
    the previous result as the next `start` to get every match in order.

    ValueError for a string not ISO-8859-1, over 30 bytes, a mode over 10
    or a path with a zero byte. On Ctrl-C the call is left to end by itself
    on a thread of the module's, while KeyboardInterrupt goes on at once.
    """
    texts = [_file_text(s, "the search string", _library.MAX_STRING_BYTES) for s in (s1, s2, s3, s4)]
    texts.append(_file_text(mode, "the mode", _library.MAX_MODE_BYTES))
    start = _number(start, "start")
    lib = _library.library()
    name = _file_name(path)
    return _background.run(lambda: lib.fsk_scanfile(name, *texts, start), None)
