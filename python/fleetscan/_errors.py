"""The kit's failures as exceptions: one class for each of its codes."""
from __future__ import annotations

import os


class ScanError(Exception):
    """A scan that failed, with the kit's one-line message (naming the file).

    Each of the kit's codes has a subclass; ``code`` is the kit's number.
    """

    code = 0

    def __init__(self, message: str) -> None:
        super().__init__(message)
        self.message = message

    def __str__(self) -> str:  # the kit's line, also for OpenError, an OSError
        return self.message


class CancelledError(ScanError):
    """The scan was cancelled (Scan.cancel) before it ended."""

    code = -1


class ArgumentError(ScanError):
    """An argument the kit refuses: no string or more than four, an empty
    first string, threads set too late, a record the file does not have."""

    code = -2


class OpenError(ScanError, OSError):
    """The file cannot be opened, or is not a regular file.

    An OSError: ``filename`` is the path given, ``errno`` and ``strerror``
    the system's reason (None for a file that is not a regular file).
    """

    code = -3


class FormatError(ScanError):
    """Not a demo data file: too short for a header, or a header out of range."""

    code = -4


class ReadError(ScanError):
    """A read failed; the message gives the system's reason."""

    code = -5


class ChangedError(ScanError):
    """The file was replaced, truncated or resized since the scan opened it."""

    code = -6


class NoMemoryError(ScanError):
    """No memory for the scan."""

    code = -7


_BY_CODE = {c.code: c for c in (CancelledError, ArgumentError, OpenError, FormatError,
                                ReadError, ChangedError, NoMemoryError)}


def error_for(code: int, message: bytes | None, path: os.PathLike | str | bytes | None = None
              ) -> ScanError:
    """The exception for the kit's negative `code` and its `message`; an
    OpenError carries `path` and the system's errno."""
    text = os.fsdecode(message or b"")
    error = _BY_CODE.get(code)
    if error is None:
        return ScanError(f"{text} (code {code})" if text else f"code {code}")
    raised = error(text or error.__doc__.splitlines()[0])
    if isinstance(raised, OSError):
        # The kit's message ends with the system's reason, which has no
        # number beside it: the number is found by its text, now, in the
        # locale the kit has just written it in.
        reason = text.rpartition(": ")[2]
        raised.errno = next((n for n in range(1, 256) if os.strerror(n) == reason), None)
        raised.strerror = reason if raised.errno is not None else None
        raised.filename = None if path is None else os.fspath(path)
    return raised
