#!/usr/bin/env python3
"""Turns the project's substance table (data/pubchem-substances.tsv,
tab-separated: CAS number, Hill formula, molar mass, names) into the two CSV
files that vorelis-import reads: substances.csv and names.csv in OUTDIR.

Each substance keeps its CAS number, its formula in the stored notation
(C2H6O becomes C2 H6 O, ClH becomes H Cl), its molar mass rounded to two decimals, and up to 15
distinct names of at most 60 characters without '|' (IUPAC name, common name, synonyms,
in the table's order). Rows whose CAS number is malformed, repeated or has a
wrong check digit are left out.

usage: pubchem_csv.py TSV OUTDIR
"""
import csv
import re
import sys

CAS = re.compile(r"^(\d{2,6})-(\d\d)-(\d)$")
ELEMENT = re.compile(r"([A-Z][a-z]?)(\d*)")


def check_digit_ok(first, middle, check):
    digits = (first + middle)[::-1]
    total = sum((i + 1) * int(d) for i, d in enumerate(digits))
    return total % 10 == int(check)


def stored_formula(hill):
    parts = ELEMENT.findall(hill)
    if "".join(e + n for e, n in parts) != hill:
        return ""  # charges, dots: no formula
    counts = {}
    for e, n in parts:
        counts[e] = counts.get(e, 0) + int(n or 1)
    # Carbon, hydrogen, then the others alphabetically, with and without carbon.
    order = [e for e in ("C", "H") if e in counts]
    order += sorted(e for e in counts if e not in ("C", "H"))
    text = " ".join(e + (str(counts[e]) if counts[e] > 1 else "") for e in order)
    return text if len(text) <= 20 else ""


def fits(name):
    if not name or len(name) > 60 or name != name.strip():
        return False
    try:
        name.encode("cp437")
    except UnicodeEncodeError:
        return False
    return "\n" not in name and "\t" not in name and "|" not in name


def main():
    tsv, outdir = sys.argv[1], sys.argv[2]
    seen = set()
    with open(tsv, encoding="utf-8") as src, \
            open(f"{outdir}/substances.csv", "w", newline="", encoding="utf-8") as sf, \
            open(f"{outdir}/names.csv", "w", newline="", encoding="utf-8") as nf:
        subs, names = csv.writer(sf), csv.writer(nf)
        subs.writerow(["cas", "formula", "molar_mass", "melting_point", "boiling_point",
                       "density", "vapour_pressure", "odour_threshold", "remark"])
        names.writerow(["cas", "name"])
        for line in src:
            cols = line.rstrip("\n").split("\t")
            if len(cols) < 3:
                continue
            m = CAS.match(cols[0])
            if not m or cols[0] in seen or not check_digit_ok(*m.groups()):
                continue
            seen.add(cols[0])
            try:
                mass = f"{float(cols[2]):.2f}"
            except ValueError:
                mass = ""
            subs.writerow([cols[0], stored_formula(cols[1]), mass, "", "", "", "", "", ""])
            kept = []
            for name in cols[3:]:
                name = " ".join(name.split())
                if fits(name) and name not in kept:
                    kept.append(name)
                if len(kept) == 15:
                    break
            for name in kept:
                names.writerow([cols[0], name])


if __name__ == "__main__":
    main()
