"""Scans of demo data files over the kit's C interface."""
from __future__ import annotations

import codecs
import ctypes
import itertools
import os
import threading
import weakref
from collections.abc import Callable, Iterator
from typing import NamedTuple, TypeVar

from . import _library
from ._errors import error_for

_T = TypeVar("_T")
_BATCH = 4096  # matches a call: one foreign call and one thread each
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


def _run_interruptibly(call: Callable[[], _T], cancel: Callable[[], None] | None,
                       close: Callable[[], None] = lambda: None) -> _T:
    """call(), which blocks in the kit, so that Ctrl-C still comes through.

    Python runs signal handlers in the main thread only, and not while that
    thread is inside a foreign call: there the call runs on a thread of its
    own while the main thread waits, as a wait on a thread can be broken
    off. On KeyboardInterrupt (or any exception a handler raises) cancel()
    stops the call, which then returns within one read; once it has,
    close() runs and the exception goes on. A call without a cancel is
    left to end by itself. Off the main thread no signal arrives: the call
    runs in place.
    """
    if threading.current_thread() is not threading.main_thread():
        return call()
    outcome: list[_T] = []
    # The call's end is told by an event of our own, not by Thread.join or
    # is_alive: a join broken off by Ctrl-C can mark a thread that still
    # runs as ended (Python 3.11), and the scan would be closed under it.
    returned = threading.Event()
    # The call begins only once `go` is set: Ctrl-C during start() then
    # leaves nothing running to wait for or to close under.
    go = threading.Event()
    abandoned = False

    def run() -> None:
        go.wait()
        try:
            if not abandoned:
                outcome.append(call())
        finally:
            returned.set()

    worker = threading.Thread(target=run, name="fleetscan", daemon=True)
    try:
        worker.start()
        go.set()
        returned.wait()
    except BaseException:
        if not go.is_set():
            abandoned = True
            go.set()
            raise
        if cancel is None:
            raise
        cancel()
        while not returned.is_set():
            try:
                returned.wait()
            except KeyboardInterrupt:  # the call is ending already
                pass
        close()
        raise
    return outcome[0]


class Scan:
    """One scan of one demo data file, made by fleetscan.scan().

    Iterating gives the numbers of the matching records in file order, one
    pass over the file. A scan is closed by close(), at the end of a with
    block, when it is collected, and by a Ctrl-C that stops it; a closed
    scan's methods raise ValueError. Use a scan from one thread at a time;
    cancel() may be called from any thread.
    """

    def __init__(self, handle: _library.ScanHandle, path: Path) -> None:
        self._lib = _library.library()
        self._handle: _library.ScanHandle | None = handle
        self._path = path
        self._batch = (ctypes.c_uint32 * _BATCH)()
        # Matches the kit has given, from _pending[_at] on not yet to the caller.
        self._pending: list[int] = []
        self._at = 0
        self._cancelled = False  # set by cancel(): the matches in hand are not given
        self._finalizer = weakref.finalize(self, self._lib.fsk_scan_close, handle)

    def __repr__(self) -> str:
        state = "closed" if self.closed else "open"
        return f"<fleetscan.Scan of {self._path!r}, {state}>"

    # The scan's handle, ValueError once closed.
    def _open_handle(self) -> _library.ScanHandle:
        if self._handle is None:
            raise ValueError("the scan is closed")
        return self._handle

    def _check_cancel(self) -> None:
        if self._cancelled:
            self._raise(-1)

    def _raise(self, code: int) -> None:
        raise error_for(code, self._lib.fsk_scan_message(self._open_handle()))

    # The next batch of matches into _pending; False at the end.
    def _fill(self) -> bool:
        handle = self._open_handle()
        self._check_cancel()
        got = ctypes.c_size_t(0)
        code = _run_interruptibly(
            lambda: self._lib.fsk_scan_next_many(handle, self._batch, _BATCH, ctypes.byref(got)),
            self.cancel, self.close)
        if code < 0:
            self._raise(code)
        self._pending = self._batch[: got.value]
        self._at = 0
        return code == 1

    def __iter__(self) -> Iterator[int]:
        """The numbers of the matching records still to come, in file order."""
        while self._at < len(self._pending) or self._fill():
            batch, first = self._pending, self._at
            for number in batch[first:]:
                if self._cancelled:
                    self._raise(-1)
                self._at += 1
                yield number

    def __next__(self) -> int:
        """The next matching record's number; StopIteration at the end."""
        self._check_cancel()
        if self._at == len(self._pending) and not self._fill():
            raise StopIteration
        self._at += 1
        return self._pending[self._at - 1]

    def count(self) -> int:
        """The number of matches still to come, counted without giving them.

        The scan then stands at its end: iterating gives nothing more.
        """
        self._check_cancel()
        counted = len(self._pending) - self._at
        self._pending, self._at = [], 0
        handle = self._open_handle()
        count = ctypes.c_uint64(0)
        code = _run_interruptibly(lambda: self._lib.fsk_scan_count(handle, ctypes.byref(count)),
                                  self.cancel, self.close)
        if code < 0:
            self._raise(code)
        return counted + count.value

    def record(self, number: int) -> Record:
        """The four fields of record `number` (1 for the first), read from the
        very file the scan reads, decoded from ISO-8859-1 with their trailing
        blanks removed.

        ArgumentError for a record the file does not have, ChangedError when
        the file has changed since the scan opened it.
        """
        handle = self._open_handle()
        fields = ctypes.create_string_buffer(_library.RECORD_LENGTH)
        code = self._lib.fsk_scan_record(handle, _number(number, "the record number"), fields)
        if code < 0:
            self._raise(code)
        raw = fields.raw
        texts = []
        at = 0
        for width in _library.FIELD_WIDTHS:
            texts.append(raw[at:at + width].decode("latin-1").rstrip(" "))
            at += width
        return Record(*texts)

    def records(self) -> Iterator[tuple[int, Record]]:
        """(number, Record) for each matching record still to come, in file
        order: the fields the scan found each match in, decoded as record()
        decodes them, with no read of the record again. One call into the kit
        for each batch of matches; it shares the scan's position with
        iterating it."""
        handle = self._open_handle()
        # Matches in hand from iterating first: their fields read by number.
        while self._at < len(self._pending):
            self._check_cancel()
            number = self._pending[self._at]
            self._at += 1
            yield number, self.record(number)
        fields = ctypes.create_string_buffer(_BATCH * _library.RECORD_LENGTH)
        view = memoryview(fields).cast("B")
        got = ctypes.c_size_t(0)
        length = _library.RECORD_LENGTH
        code, name, number_, purch = itertools.accumulate(_library.FIELD_WIDTHS)
        make = tuple.__new__  # Record's own __new__ costs a call in Python a record
        while True:
            self._check_cancel()
            result = _run_interruptibly(
                lambda: self._lib.fsk_scan_next_records(handle, self._batch, fields, _BATCH, ctypes.byref(got)),
                self.cancel, self.close)
            if result < 0:
                self._raise(result)
            if result == 0:
                return
            count = got.value
            # One decode a batch, each field a slice of it; a cancel is seen
            # between batches.
            text = codecs.latin_1_decode(view[: count * length])[0]
            yield from ((number, make(Record, (text[at:at + code].rstrip(" "),
                                               text[at + code:at + name].rstrip(" "),
                                               text[at + name:at + number_].rstrip(" "),
                                               text[at + number_:at + purch].rstrip(" "))))
                        for number, at in zip(self._batch[:count], range(0, count * length, length)))

    @property
    def bytes_read(self) -> int:
        """Bytes the scan has read from the file so far, its header included."""
        return self._lib.fsk_scan_bytes_read(self._open_handle())

    @property
    def seconds(self) -> float:
        """Seconds the scan has taken, from its first match asked for to its
        last read."""
        return self._lib.fsk_scan_seconds(self._open_handle())

    @property
    def closed(self) -> bool:
        """Whether the scan is closed."""
        return self._handle is None

    def cancel(self) -> None:
        """Stops the scan, from any thread: a running iteration or count()
        raises CancelledError soon, and so does every later one."""
        handle = self._handle
        if handle is not None:
            self._cancelled = True
            self._lib.fsk_scan_cancel(handle)

    def close(self) -> None:
        """Closes the scan and its file; closing again does nothing."""
        if self._handle is not None:
            self._handle = None
            self._pending, self._at = [], 0
            self._finalizer()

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

    ValueError for a string that is not ISO-8859-1 or is too long, before
    the kit is called; a ScanError subclass when the file cannot be scanned.
    """
    encoded = [_file_text(s, "the search string", _library.MAX_STRING_BYTES) for s in strings]
    start = _number(start, "start")
    threads = _number(threads, "threads")
    lib = _library.library()
    array = (ctypes.c_char_p * max(1, len(encoded)))(*encoded)
    handle = _library.ScanHandle()
    code = lib.fsk_scan_open(ctypes.byref(handle), os.fsencode(path), array, len(encoded),
                             0 if exact else 1, start)
    if code < 0:
        raise error_for(code, lib.fsk_last_open_error())
    opened = Scan(handle, path)
    code = lib.fsk_scan_set_threads(handle, threads)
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

    ValueError for a string not ISO-8859-1, over 30 bytes, or a mode over
    10. On Ctrl-C the call is left to end by itself, on its own thread.
    """
    texts = [_file_text(s, "the search string", _library.MAX_STRING_BYTES) for s in (s1, s2, s3, s4)]
    texts.append(_file_text(mode, "the mode", _library.MAX_MODE_BYTES))
    start = _number(start, "start")
    lib = _library.library()
    name = os.fsencode(path)
    return _run_interruptibly(lambda: lib.fsk_scanfile(name, *texts, start), None)
