"""The output of vorelis queries read back in each format into one form: a
list of answers, each a dict with "input" and the fields written, an empty
value None, numbers as floats, lists of names as lists. Text is read by its
labels, CSV with the csv module, JSON and JSON lines with the json module."""

import csv
import io
import json

FIELDS = ["cas", "formula", "molar_mass", "melting_point", "boiling_point", "density",
          "vapour_pressure", "odour_threshold", "remark", "ppm_to_mg_m3", "mg_m3_to_ppm",
          "names", "matched_names"]
NUMBERS = {"molar_mass", "ppm_to_mg_m3", "mg_m3_to_ppm"}
LISTS = {"names", "matched_names"}
LABELS = {
    "Eingabe": "input", "CAS-Nr": "cas", "Summenformel": "formula", "Molmasse": "molar_mass",
    "Schmelzpkt. [°C]": "melting_point", "Siedepkt. [°C]": "boiling_point",
    "Dichte [g/ml]": "density", "Dampfdruck [mbar(°C)]": "vapour_pressure",
    "Geruchsschwelle": "odour_threshold", "Bemerkung": "remark", "ppm -> mg/m3": "ppm_to_mg_m3",
    "mg/m3 -> ppm": "mg_m3_to_ppm", "Trivialnamen": "names", "Passende Namen": "matched_names",
}
VALUE_COLUMN = 23


def _number(text):
    return None if text in (None, "") else float(text)


def _finish(answer):
    for k in list(answer):
        if k in NUMBERS:
            answer[k] = _number(answer[k])
    return answer


def parse_text(text):
    """Blocks separated by blank lines: an "Eingabe" heading starts the answers
    of one input, every other block is one substance. A line indented to the
    value column continues the field above it."""
    answers, inputs = [], []
    for block in text.split("\n\n"):
        lines = [l for l in block.split("\n") if l != ""]
        if not lines:
            continue
        fields, last = {}, None
        for line in lines:
            head, value = line[:VALUE_COLUMN], line[VALUE_COLUMN:]
            if head.strip() == "":
                fields[last].append(value)
                continue
            label = head.rstrip()
            assert label.endswith(":"), f"not a label line: {line!r}"
            last = LABELS[label[:-1]]
            fields[last] = [] if value == "" else [value]
        if "input" in fields:
            inputs.append(fields["input"][0])
            continue
        answer = {"input": inputs[-1] if inputs else None}
        for k, lines_of in fields.items():
            if k in LISTS:
                answer[k] = lines_of
            elif not lines_of:
                answer[k] = None
            else:
                value = " ".join(lines_of)
                if k in NUMBERS:
                    value = value.replace(",", ".")
                if k == "odour_threshold":
                    assert value.endswith(" mg/m3"), value
                    value = value[: -len(" mg/m3")]
                answer[k] = value
        answers.append(_finish(answer))
    return answers, inputs


def parse_csv(text, header=True, columns=None):
    reader = csv.reader(io.StringIO(text, newline=""))
    rows = list(reader)
    if header:
        columns, rows = rows[0], rows[1:]
    answers = []
    for row in rows:
        assert len(row) == len(columns), f"{len(row)} fields for {len(columns)} columns: {row!r}"
        answer = {}
        for k, v in zip(columns, row):
            if k in LISTS:
                answer[k] = v.split("|") if v else []
            else:
                answer[k] = None if v == "" else v
        answers.append(_finish(answer))
    return answers


def parse_json(text):
    data = json.loads(text)
    assert isinstance(data, list), "JSON output is not an array"
    return [_finish(dict(o)) for o in data]


def parse_jsonl(text):
    return [_finish(dict(json.loads(line))) for line in text.splitlines()]
