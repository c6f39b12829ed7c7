#!/usr/bin/env python3
"""Writes a small database (CHST.DBF, CHTR.DBF) whose headers may differ
from those vorelis-import writes, for the header agreement test.

    make_db.py DIR CHST-CHANGE CHTR-CHANGE

A change is "-" (none) or one of: mass=TYPE,WIDTH,DECIMALS (the molar mass
field), name=WIDTH (the name field), typeK=C (the type byte of field K,
from 1), version=N, dbase2 (the dBASE II layout), record_extra=N (bytes
after the last field of each record), record_length=N, header_extra=N
(bytes after the end mark), header_length=N, records=N (the count in the
header), truncate=N (the file cut to N bytes).
"""

import struct
import sys

SUBSTANCES = [
    ["    64-17-5", "C2 H6 O", 46.07, "-114,1", "78,3", "0,789", "58 (20)", "1900",
     "Leicht entzuendlich"],
    ["  7732-18-5", "H2 O", 18.015, "0", "100", "1,000", "23 (20)", "", "Wasser"],
    ["   115-10-6", "C2 H6 O", 46.069, "-141,5", "-24,8", "", "5330 (20)", "", "Gas"],
]
NAMES = [["    64-17-5", "Ethanol"], ["    64-17-5", "Ethylalkohol"],
         ["  7732-18-5", "Wasser"], ["   115-10-6", "Dimethylether"],
         ["   115-10-6", "Methylether"]]
CHST_FIELDS = [["CASNR", "C", 11, 0], ["SUMMENFORM", "C", 20, 0], ["MOLMASSE", "N", 10, 3],
               ["SCHMELZPKT", "C", 8, 0], ["SIEDEPKT", "C", 8, 0], ["DICHTE", "C", 6, 0],
               ["DAMPFDRUCK", "C", 40, 0], ["GERUCHSSCH", "C", 15, 0],
               ["BEMERKUNG", "C", 150, 0]]
CHTR_FIELDS = [["CASNR", "C", 11, 0], ["NAME", "C", 60, 0]]


def stored(value, field):
    _, kind, width, decimals = field
    if isinstance(value, float):
        text = "%.*f" % (decimals, value) if kind in "NF" else "%g" % value
        return text.rjust(width) if kind in "NF" else text.ljust(width)[:width]
    return value.ljust(width)[:width]


def write(path, fields, rows, change):
    key, _, value = change.partition("=")
    fields = [list(f) for f in fields]
    if key == "mass":
        kind, width, decimals = value.split(",")
        fields[2][1:] = [kind, int(width), int(decimals)]
    if key == "name":
        fields[1][2] = int(value)
    records = b"".join(
        b" " + b"".join(stored(v, f).encode("cp437") for v, f in zip(row, fields))
        + (b" " * int(value) if key == "record_extra" else b"")
        for row in rows)
    record_length = 1 + sum(f[2] for f in fields) + (int(value) if key == "record_extra" else 0)
    if key == "record_length":
        record_length = int(value)
    if key.startswith("type"):
        fields[int(key[4:]) - 1][1] = value
    if key == "dbase2":
        # dBASE II: count, date, record length, 16-byte descriptors; 521 bytes.
        header = struct.pack("<BHBBBH", 2, len(rows), 12, 24, 126, record_length)
        for name, kind, width, decimals in fields:
            header += name.encode().ljust(11, b"\0") + kind.encode() + bytes([width, 0, 0, decimals])
        header = (header + b"\r").ljust(521, b"\0")
    else:
        version = int(value) if key == "version" else 3
        count = int(value) if key == "records" else len(rows)
        extra = int(value) if key == "header_extra" else 0
        header_length = 32 + 32 * len(fields) + 1 + extra
        if key == "header_length":
            header_length = int(value)
        header = struct.pack("<BBBBIHH", version, 126, 12, 24, count, header_length,
                             record_length).ljust(32, b"\0")
        for name, kind, width, decimals in fields:
            header += (name.encode().ljust(11, b"\0") + kind.encode() + b"\0" * 4
                       + bytes([width, decimals]) + b"\0" * 14)
        header = (header + b"\r").ljust(32 + 32 * len(fields) + 1 + extra, b"\0")
    data = header + records + b"\x1a"
    if key == "truncate":
        data = data[:int(value)]
    with open(path, "wb") as f:
        f.write(data)


def main():
    directory, chst, chtr = sys.argv[1:4]
    write(directory + "/CHST.DBF", CHST_FIELDS, SUBSTANCES, chst)
    write(directory + "/CHTR.DBF", CHTR_FIELDS, NAMES, chtr)


main()
