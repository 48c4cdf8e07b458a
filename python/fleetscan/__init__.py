"""Fleetscan search kit: scans of demo data files for the records that hold
up to four strings, over the kit's C library (libfleetscan-searchkit.so.1).

    import fleetscan

    with fleetscan.scan("DEMOFILE.DAT", "kettle") as matches:
        for number in matches:
            print(number, *matches.record(number))

    print(fleetscan.scan("DEMOFILE.DAT", "e").count())
    first = fleetscan.scanfile("DEMOFILE.DAT", "kettle", "", "", "", "All", 0)

A record matches when every string begins inside its record window: its
69 bytes of fields and the bytes the file's writer keeps after them.
Strings are ISO-8859-1 text of at most 30 bytes: "CAFÉ" is sought as the
four bytes the file holds, where its five UTF-8 bytes would find nothing;
a string the encoding lacks, or too long, raises ValueError before the kit
is called. Failures of the kit raise a subclass of ScanError with the
kit's message. A scan runs without the interpreter's lock, on the kit's
own threads; Ctrl-C stops a running scan and closes it.

fleetscan.frame() gives the matches with their fields as a pandas
DataFrame, and fleetscan.dask.frame() those of many files as a Dask
DataFrame of one partition per file; they need pandas and numpy, and Dask.

The library is found by its soname, or at the path that the environment
variable FLEETSCAN_SEARCHKIT_LIBRARY gives.
"""
from ._errors import (ArgumentError, CancelledError, ChangedError, FormatError, NoMemoryError,
                      OpenError, ReadError, ScanError)
from ._frame import frame
from ._scan import Record, Scan, scan, scanfile

__all__ = [
    "scan", "scanfile", "frame", "Scan", "Record",
    "ScanError", "CancelledError", "ArgumentError", "OpenError", "FormatError", "ReadError",
    "ChangedError", "NoMemoryError",
]

# help() and tracebacks name them where they are used from.
for _public in (scan, scanfile, frame, Scan, Record, ScanError, CancelledError, ArgumentError, OpenError,
                FormatError, ReadError, ChangedError, NoMemoryError):
    _public.__module__ = __name__
del _public


def __getattr__(name: str) -> str:
    # The installed package's version, looked up on first use only.
    if name == "__version__":
        import importlib.metadata
        try:
            return importlib.metadata.version(__name__)
        except importlib.metadata.PackageNotFoundError:
            return "0+unknown"
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
