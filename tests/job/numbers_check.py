"""Reads Numbers packages as a spreadsheet user's tools do and checks them.

  numbers_check.py coverage WORDS NUMBERS...   words of the page models found in the packages
  numbers_check.py tables NUMBERS XLSX         every table row numbers2csv prints is a row of the workbook

WORDS holds one line per package: the package path, a tab and the words of its page models. A
package's text is what numbers2csv prints for its tables plus the text of its text boxes (read from
index.xml). Prints one result line per package; the exit status is 0 when every tool ran.
"""
import collections
import csv
import io
import re
import subprocess
import sys
import warnings
import xml.etree.ElementTree as ET
import zipfile

SF = "{http://developer.apple.com/namespaces/sf}"


def numbers2csv(path):
    run = subprocess.run(["numbers2csv", path], capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError("numbers2csv failed on %s: %s" % (path, run.stderr.strip()))
    return run.stdout


def tables(csv_text):
    """The tables numbers2csv prints: each starts with a "Col1,...,ColN" line and holds the rows of N
    cells that follow it (the tool repeats earlier tables' rows inside later blocks; rows of another
    width are left out)."""
    found = []
    current = None
    for row in csv.reader(io.StringIO(csv_text)):
        if row and all(re.fullmatch(r"Col%d" % (k + 1), v) for k, v in enumerate(row)):
            current = {"width": len(row), "rows": []}
            found.append(current)
        elif current is not None and len(row) == current["width"]:
            current["rows"].append(row)
    return found


def textbox_text(path):
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read("index.xml"))
    parts = []
    for shape in root.iter(SF + "shape"):
        for p in shape.iter(SF + "p"):
            parts.append("".join(p.itertext()))
    return "\n".join(parts)


def squeeze(text):
    return re.sub(r"\s+", "", text)


def occurrences(hay, word):
    """How often the word stands in the text; a number also counts in the forms numbers2csv prints
    a number cell in (no group separators, six significant digits), also when it stands as written
    in some text cells ("0.0" inside "(0.0)") while its number cells print "0"."""
    word = squeeze(word)
    count = hay.count(word)
    plain = word.replace(",", "")
    if re.fullmatch(r"-?(\d+\.?\d*|\.\d+)", plain):
        count = max(count, hay.count(plain), hay.count("%.6g" % float(plain)))
    return count


def coverage(words_file, packages):
    model = {}
    with open(words_file, encoding="utf-8") as f:
        for line in f:
            path, _, words = line.rstrip("\n").partition("\t")
            model[path] = words.split()
    for path in packages:
        hay = squeeze(numbers2csv(path) + "\n" + textbox_text(path))
        counts = collections.Counter(w for w in model.get(path, []) if squeeze(w))
        total = sum(counts.values())
        found = sum(min(n, occurrences(hay, w)) for w, n in counts.items())
        print("COVERAGE\t%s\t%d\t%d" % (path, found, total))
        lost = [w for w, n in counts.items() if occurrences(hay, w) < n]
        if found < total:
            print("LOST\t%s\t%s" % (path, " ".join(lost[:20])))


def cell_text(value):
    """A cell as text, blanks removed; numbers in the six significant digits numbers2csv prints them
    with (1000.50, 1000.5 and 1,000.5 alike)."""
    text = squeeze(value)
    if re.fullmatch(r"-?(\d+\.?\d*|\.\d+)(e[-+]\d+)?", text.replace(",", "")):
        return "%.6g" % float(text.replace(",", ""))
    return text


def compare_tables(numbers_path, xlsx_path):
    warnings.simplefilter("ignore")
    import openpyxl
    book = openpyxl.load_workbook(xlsx_path)
    sheet_rows = []
    for ws in book.worksheets:
        for row in ws.iter_rows():
            sheet_rows.append([cell_text("" if c.value is None else str(c.value)) for c in row])
    found = tables(numbers2csv(numbers_path))
    rows = 0
    missing = []
    for table in found:
        for row in table["rows"]:
            cells = [cell_text(v) for v in row]
            while cells and not cells[-1]:
                cells.pop()
            if not any(cells):
                continue
            rows += 1
            ok = False
            for srow in sheet_rows:
                for offset in range(0, max(1, len(srow) - len(cells) + 1)):
                    window = srow[offset:offset + len(cells)]
                    if window == cells and not any(srow[offset + len(cells):offset + len(cells) + 0]):
                        ok = True
                        break
                if ok:
                    break
            if not ok:
                missing.append("|".join(cells))
    print("TABLES\t%s\t%d\t%d\t%d" % (numbers_path, len(found), rows, len(missing)))
    for m in missing[:5]:
        print("MISSING\t%s" % m)


def main():
    if sys.argv[1] == "coverage":
        coverage(sys.argv[2], sys.argv[3:])
    elif sys.argv[1] == "tables":
        compare_tables(sys.argv[2], sys.argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main())
