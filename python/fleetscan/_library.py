"""The kit's shared library and the prototypes of its C calls."""
from __future__ import annotations

import ctypes
import functools
import os

#: The library's soname: the one the kit's package installs.
SONAME = "libfleetscan-searchkit.so.1"
#: Names a library file to load instead, such as a build's own.
LIBRARY_VARIABLE = "FLEETSCAN_SEARCHKIT_LIBRARY"

# Field widths and the record length, as <fleetscan/searchkit.h> has them.
FIELD_WIDTHS = (4, 15, 20, 30)
RECORD_LENGTH = 69
MAX_STRING_BYTES = 30
MAX_MODE_BYTES = 10
MAX_STRINGS = 4

# An fsk_scan *, opaque: a c_void_p holds one, None for NULL.
ScanHandle = ctypes.c_void_p


@functools.cache
def library() -> ctypes.CDLL:
    """The kit, loaded on first use, its calls' prototypes set.

    ctypes lets go of the interpreter's lock for the length of each call,
    so other Python threads run while one scans. OSError naming the
    library and the variable when it cannot be loaded.
    """
    name = os.environ.get(LIBRARY_VARIABLE) or SONAME
    try:
        lib = ctypes.CDLL(name)
    except OSError as e:
        raise OSError(f"cannot load the search kit's library {SONAME} ({e}): install the package "
                      f"that has it, or set {LIBRARY_VARIABLE} to its path") from None
    c_int, c_uint32, c_uint64, c_size_t = ctypes.c_int, ctypes.c_uint32, ctypes.c_uint64, ctypes.c_size_t
    prototypes = {
        "fsk_scan_open": (c_int, [ctypes.POINTER(ScanHandle), ctypes.c_char_p,
                                  ctypes.POINTER(ctypes.c_char_p), c_size_t, c_int, c_uint32]),
        "fsk_last_open_error": (ctypes.c_char_p, []),
        "fsk_scan_set_threads": (c_int, [ScanHandle, ctypes.c_uint]),
        "fsk_scan_next_many": (c_int, [ScanHandle, ctypes.POINTER(c_uint32), c_size_t,
                                       ctypes.POINTER(c_size_t)]),
        "fsk_scan_next_records": (c_int, [ScanHandle, ctypes.POINTER(c_uint32), ctypes.c_char_p, c_size_t,
                                          ctypes.POINTER(c_size_t)]),
        "fsk_scan_count": (c_int, [ScanHandle, ctypes.POINTER(c_uint64)]),
        "fsk_scan_record": (c_int, [ScanHandle, c_uint32, ctypes.c_char_p]),
        "fsk_scan_message": (ctypes.c_char_p, [ScanHandle]),
        "fsk_scan_bytes_read": (c_uint64, [ScanHandle]),
        "fsk_scan_seconds": (ctypes.c_double, [ScanHandle]),
        "fsk_scan_cancel": (None, [ScanHandle]),
        "fsk_scan_close": (None, [ScanHandle]),
        "fsk_scanfile": (c_uint32, [ctypes.c_char_p] * 6 + [c_uint32]),
        "fsk_version": (ctypes.c_char_p, []),
    }
    for name, (result, arguments) in prototypes.items():
        call = getattr(lib, name)
        call.restype = result
        call.argtypes = arguments
    return lib
