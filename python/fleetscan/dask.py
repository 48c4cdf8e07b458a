"""Matches of many files as a Dask DataFrame: one partition per file, each
scanned by fleetscan.frame() on the worker that computes it, so that shards
are read where they lie.

    import fleetscan.dask
    matches = fleetscan.dask.frame(["a/DEMOFILE.DAT", "b/DEMOFILE.DAT"], "kettle")
    print(matches.groupby("CODE").size().compute())

Needs Dask's DataFrame (python3-dask) and, for a cluster, dask.distributed
(python3-distributed); ImportError saying so without them.
"""
from __future__ import annotations

import os
from collections.abc import Iterable

from ._frame import frame as _frame, modules
from ._scan import Path


def _partition(path: Path, strings: tuple, exact: bool, threads: int, start: int):
    return _frame([path], *strings, exact=exact, threads=threads, start=start)


def frame(paths: Iterable[Path], *strings: str | bytes, exact: bool = False, threads: int = 0,
          start: int = 0):
    """fleetscan.frame(paths, ...) as a Dask DataFrame of one partition per
    file, in the order of `paths`: partition i is frame([paths[i]], ...),
    computed where the scheduler runs it. `threads` is each worker's."""
    install = "python3-dask python3-distributed (or pip install 'dask[dataframe]' distributed)"
    try:
        import dask.dataframe
    except ImportError:
        raise ImportError(f"fleetscan.dask.frame() needs Dask: install {install}") from None
    modules("fleetscan.dask.frame()", install)
    # A frame of no files: the partitions' columns and types, as frame()
    # makes them; building it checks the strings before any scan.
    meta = _frame([], *strings)
    paths = [os.fsdecode(path) for path in paths]
    return dask.dataframe.from_map(_partition, paths, args=(strings, exact, threads, start),
                                   meta=meta, label="fleetscan-frame", enforce_metadata=False)
