"""Reads CHST.DBF and CHTR.DBF with dbfread and compares every field of every
record with the two CSV files they were built from (read with Python's csv
module). Prints one line per difference and "ok" when there is none."""
import csv
import datetime
import sys

import dbfread


def cas11(typed):
    first, rest = typed.strip().split("-", 1)
    return first.rjust(6) + "-" + rest


def text(value):
    return " ".join(value.replace("\r\n", "\n").split("\n")).strip()


def rows(path):
    with open(path, newline="", encoding="utf-8-sig") as f:
        return list(csv.reader(f))[1:]


def main(directory, substances_csv, names_csv):
    problems = []
    expected_chst = []
    for r in rows(substances_csv):
        mass = r[2].strip().replace(",", ".")
        expected_chst.append({
            "CASNR": cas11(r[0]), "SUMMENFORM": text(r[1]),
            "MOLMASSE": round(float(mass), 3) if mass else None,
            "SCHMELZPKT": text(r[3]), "SIEDEPKT": text(r[4]), "DICHTE": text(r[5]),
            "DAMPFDRUCK": text(r[6]), "GERUCHSSCH": text(r[7]), "BEMERKUNG": text(r[8])})
    expected_chst.sort(key=lambda s: s["CASNR"])
    expected_chtr = [{"CASNR": cas11(r[0]), "NAME": text(r[1])} for r in rows(names_csv)]
    expected_chtr.sort(key=lambda n: n["CASNR"])  # stable: CSV order within a substance

    layouts = {
        "CHST.DBF": [("CASNR", "C", 11, 0), ("SUMMENFORM", "C", 20, 0), ("MOLMASSE", "N", 10, 3),
                     ("SCHMELZPKT", "C", 8, 0), ("SIEDEPKT", "C", 8, 0), ("DICHTE", "C", 6, 0),
                     ("DAMPFDRUCK", "C", 40, 0), ("GERUCHSSCH", "C", 15, 0),
                     ("BEMERKUNG", "C", 150, 0)],
        "CHTR.DBF": [("CASNR", "C", 11, 0), ("NAME", "C", 60, 0)],
    }
    for name, expected in (("CHST.DBF", expected_chst), ("CHTR.DBF", expected_chtr)):
        table = dbfread.DBF(directory + "/" + name, encoding="cp437", char_decode_errors="strict")
        if table.header.dbversion != 3:
            problems.append(f"{name}: version {table.header.dbversion}")
        if table.date != datetime.date.today():
            problems.append(f"{name}: dated {table.date}")
        fields = [(f.name, f.type, f.length, f.decimal_count) for f in table.fields]
        if fields != layouts[name]:
            problems.append(f"{name}: fields {fields}")
        records = list(table)
        if len(records) != len(expected):
            problems.append(f"{name}: {len(records)} records, expected {len(expected)}")
        if len(table.deleted) != 0:
            problems.append(f"{name}: {len(table.deleted)} records marked deleted")
        for k, (got, want) in enumerate(zip(records, expected)):
            for field, value in want.items():
                if got[field] != value:
                    problems.append(f"{name} record {k + 1} {field}: {got[field]!r} != {value!r}")
    print("\n".join(problems[:40]) if problems else "ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
