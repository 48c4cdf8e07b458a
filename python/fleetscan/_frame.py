"""Matches as a pandas DataFrame, built in bulk from the kit's batches of
matches with their fields: numpy over the record bytes, no Python object
made for a field until the column's strings."""
from __future__ import annotations

import itertools
import os
from collections.abc import Iterable
from typing import Any

from . import _library
from ._scan import Path, _strings, scan

FIELDS = ("CODE", "NAME", "NUMBER", "PURCH")
_BATCH = 65536  # matches a call into the kit: 4.5 MB of fields


def modules(call: str, install: str) -> tuple[Any, Any]:
    """numpy and pandas, or ImportError saying in one line what to install."""
    try:
        import numpy
        import pandas
    except ImportError:
        raise ImportError(f"{call} needs pandas and numpy: install {install}") from None
    return numpy, pandas


def _columns(np: Any, block: Any) -> list[Any]:
    """The four fields' strings of an n by 69 block of records."""
    offsets = itertools.accumulate(_library.FIELD_WIDTHS, initial=0)
    return [_texts(np, block[:, at:at + width]) for at, width in zip(offsets, _library.FIELD_WIDTHS)]


def _matches(np: Any, pool: concurrent.futures.Executor, path: Path, strings: tuple, exact: bool,
             threads: int, start: int) -> tuple[Any, list[concurrent.futures.Future]]:
    """The numbers of `path`'s matches, and each batch's columns to come.

    Each batch is decoded on the pool while the scan reads on: numpy lets
    go of the interpreter's lock for the widening and masking.
    """
    numbers, columns = [np.zeros(0, np.uint32)], []
    with scan(path, *strings, exact=exact, threads=threads, start=start) as matches:
        for batch, view, count in matches._record_batches(_BATCH):
            numbers.append(np.frombuffer(batch, dtype=np.uint32, count=count).copy())
            block = np.frombuffer(view, dtype=np.uint8, count=count * _library.RECORD_LENGTH).copy()
            columns.append(pool.submit(_columns, np, block.reshape(count, _library.RECORD_LENGTH)))
    return np.concatenate(numbers), columns


def _texts(np: Any, block: Any) -> Any:
    """The strings of an n by w block of Latin-1 bytes, trailing blanks
    removed: each byte is the code point of its value, so the bytes widened
    to 32 bits are numpy's own strings."""
    n, width = block.shape
    # A byte stays when a byte other than a blank comes at or after it.
    kept = np.logical_or.accumulate((block != 0x20)[:, ::-1], axis=1)[:, ::-1]
    texts = np.where(kept, block, 0).astype("<u4").view(f"<U{width}").reshape(n).astype(object)
    # numpy drops a string's trailing zero bytes with the padding: the few
    # whose kept text ends in one are decoded one by one.
    lengths = kept.sum(axis=1)
    ends_in_zero = (lengths > 0) & (block[np.arange(n), np.maximum(lengths - 1, 0)] == 0)
    for row in np.flatnonzero(ends_in_zero):
        texts[row] = bytes(block[row, :lengths[row]]).decode("latin-1")
    return texts


def frame(path_or_paths: Path | Iterable[Path], *strings: str | bytes, exact: bool = False,
          threads: int = 0, start: int = 0):
    """The matching records of a demo data file, or of several, as a pandas
    DataFrame: columns record, CODE, NAME, NUMBER and PURCH, and file (the
    path as given) for a list of paths, scanned one after another.

    Fields are decoded from ISO-8859-1 with their trailing blanks removed,
    as `fleetscan scan --json` gives them. Strings and options as for
    scan(). Needs pandas and numpy (ImportError saying so without them).
    """
    np, pd = modules("fleetscan.frame()", "python3-pandas python3-numpy (or pip install pandas)")
    # Here, not with the module: it brings logging and more, which
    # `import fleetscan` would pay for with no frame made.
    import concurrent.futures
    several = not isinstance(path_or_paths, (str, bytes, os.PathLike))
    paths = list(path_or_paths) if several else [path_or_paths]
    _strings(strings, "frame")
    with concurrent.futures.ThreadPoolExecutor(min(8, os.cpu_count() or 1)) as pool:
        found = [_matches(np, pool, path, strings, exact, threads, start) for path in paths]
        batches = [future.result() for _, futures in found for future in futures]
    columns = {"record": np.concatenate([np.zeros(0, np.uint32)] + [n for n, _ in found]).astype(np.int64)}
    for i, name in enumerate(FIELDS):
        columns[name] = (np.concatenate([batch[i] for batch in batches]) if batches
                         else np.zeros(0, object))
    if several:
        names = np.array([os.fsdecode(path) for path in paths], dtype=object)
        columns["file"] = np.repeat(names, [len(numbers) for numbers, _ in found])
    return pd.DataFrame(columns)
