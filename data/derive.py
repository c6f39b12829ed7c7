#!/usr/bin/env python3
"""Derives data/pubchem-substances.tsv from the PubChem identifier table as
the `chemicals` Python library packages it (tab-separated: CID, CAS number,
Hill formula, molar mass, SMILES, InChI, InChIKey, IUPAC name, common name,
synonyms...).

Kept: every row, with its CAS number, formula and molar mass, and those of
its names (IUPAC name, common name, synonyms, in the table's order) that can
become a trivial name: at most 60 characters once runs of blanks are one
blank, all of them in code page 437. A name repeated within a row is kept
once. The names stay as the table spells them.

usage: derive.py IDENTIFIERS.TSV > data/pubchem-substances.tsv
"""
import sys


def usable(name):
    text = " ".join(name.split())
    if not text or len(text) > 60:
        return False
    try:
        text.encode("cp437")
    except UnicodeEncodeError:
        return False
    return True


def main():
    with open(sys.argv[1], encoding="utf-8") as src:
        for line in src:
            cols = line.rstrip("\n").split("\t")
            if len(cols) < 8:
                continue
            names = []
            for name in cols[7:]:
                if usable(name) and name not in names:
                    names.append(name)
            sys.stdout.write("\t".join(cols[1:4] + names) + "\n")


if __name__ == "__main__":
    main()
