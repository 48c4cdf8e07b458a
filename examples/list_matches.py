#!/usr/bin/python3
"""Lists the records of a Fleetscan demo data file that hold every one of up
to four strings, in either case: each record's number and its four fields,
tab-separated, without their trailing blanks. The Python twin of
list_matches.c.

    list_matches.py FILE STRING [STRING...]

Exit status: 0 when a record matched, 1 when none did, 2 on an error.
"""
import sys

import fleetscan


def main(argv: list[str]) -> int:
    if not 3 <= len(argv) <= 6:
        print(f"usage: {argv[0]} FILE STRING [STRING...] (up to four strings)", file=sys.stderr)
        return 2
    found = False
    try:
        with fleetscan.scan(argv[1], *argv[2:]) as matches:
            for number in matches:
                print(number, *matches.record(number), sep="\t")
                found = True
    except (fleetscan.ScanError, ValueError) as error:
        print(error, file=sys.stderr)
        return 2
    return 0 if found else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
