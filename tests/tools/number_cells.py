#!/usr/bin/env python3
"""Number cells check: every number cell of an Excel file converted from a PDF must hold a figure the
PDF prints, with the value it prints.

usage: number_cells.py [--list N] XLSX PDF [--password PW]
       number_cells.py --self-test

The figures a page prints are read from pdftotext -bbox-layout, independently of the converter: each
word of a line (its brackets, currency and percent signs and trailing punctuation taken off) that is a
number read with a point or with a comma as its decimal mark, and the figure that a word makes with
the words right after it on the line when they are thousands groups set apart by a blank ("4 686",
"1 617 000": a first group of one to three digits, then groups of exactly three at less than a blank
and a half's gap). A sign word standing just before a figure ("- 0.9393") gives it its sign. Words
are cut where pdftotext cuts them: a raised or smaller footnote mark after a figure is a word of its
own ("24.91" and "2"), so the figure is 24.91, never 24.912; digit groups of another kind ("150 11 10",
a bearing) are three figures, not 1501110.

Every number cell (a cell without a type or of type "n", with a value) is matched to a figure of the
same value that no other cell has taken (a cell shown as a percentage matches its value times 100 too).
A page with its typed text beside it (NAME.json, as compare_words.py reads it) has the typed
figures too. A sheet is matched against the pages of the PDF that it comes from when it names one ("Page 3"), else
against the whole file. A cell left without a figure is wrong: the file's output lists it with its
sheet and reference. Exit status 0 when no cell is wrong, 1 when some is, 2 for a usage error.

Also used as a module by compare_words.py --numbers (check_file).
"""
import argparse
import html
import json
import os
import re
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET
from collections import defaultdict
from decimal import Decimal, InvalidOperation

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}
REL_NS = "{http://schemas.openxmlformats.org/package/2006/relationships}"

# Bidi controls that pdftotext writes around runs of another direction, and control codes (a glyph
# whose font maps it to one): no text of the word.
_BIDI = re.compile("[\x00-\x08\x0b-\x1f\u200e\u200f\u061c\u202a-\u202e\u2066-\u2069]")
SIGNS = {"-", "\u2212", "\u2013", "+"}
EDGE = "()[]{}%$\u20ac\u00a3\u00a5*:;,.!?\"'\u2018\u2019\u201c\u201d\u00b0"


def figure_values(word):
    """The values a word prints as a number (with a point or a comma as decimal mark), empty when it is
    no number. Brackets, currency and percent signs, and punctuation at its ends are taken off."""
    core = word.strip().strip(EDGE)
    neg = False
    if core[:1] in SIGNS:
        neg = core[0] != "+"
        core = core[1:]
    elif core[-1:] in SIGNS:
        # A sign after the figure: a right-to-left line's sign, or a charge after an index ("HCO3-").
        values = figure_values(core[:-1])
        return values | {-v for v in values} if core[-1] != "+" else values
    values = set()
    for dec, grp in ((".", ","), (",", ".")):
        m = re.fullmatch(r"(\d{1,3}(?:%s\d{3})+|\d*)(?:%s(\d+))?" % (re.escape(grp), re.escape(dec)), core)
        if not m or not (m.group(1) or m.group(2)):
            continue
        try:
            v = Decimal(m.group(1).replace(grp, "") or "0") + (Decimal("0." + m.group(2)) if m.group(2) else 0)
        except InvalidOperation:
            continue
        values.add(-v if neg else v)
    return values


def line_figures(words):
    """The figures of one line: words is a list of (text, x0, x1, height) in pdftotext's order. Returns
    a list of sets of values, one per figure found (a word, a word with its sign, or thousands groups
    set apart by blanks)."""
    figures = []
    for i, (text, x0, x1, h) in enumerate(words):
        values = figure_values(text)
        if not values:
            continue
        # A sign standing alone just before the figure may be its sign (or a dash between two figures).
        if i > 0 and words[i - 1][0] in SIGNS and 0 <= x0 - words[i - 1][2] < 1.5 * h:
            neg = words[i - 1][0] != "+"
            values = values | {-v if neg else v for v in values}
        figures.append(values)
        # Thousands groups set apart by blanks: "4 686", "1 617 000", "4 686,50".
        core = text.strip("()$\u20ac\u00a3")
        if re.fullmatch(r"[-\u2212]?\d{1,3}", core):
            joined, right = core, x1
            for t2, a0, a1, h2 in words[i + 1:]:
                if not (0 <= a0 - right < 0.75 * max(h, h2)):
                    break
                c2 = t2.rstrip("%),;")
                if not re.fullmatch(r"\d{3}(?:[.,]\d+)?", c2):
                    break
                joined += c2
                right = a1
                for v in figure_values(joined.replace(",", ".") if re.search(r",\d+$", c2) else joined):
                    figures.append({v})
                if not re.fullmatch(r"\d{3}", c2):
                    break
    return figures


def pdf_pages(pdf, password=""):
    """Per page of the PDF, its lines as lists of (text, x0, x1, height), read with pdftotext -bbox-layout."""
    cmd = ["pdftotext", "-bbox-layout", "-enc", "UTF-8"]
    if password:
        cmd += ["-upw", password]
    run = subprocess.run(cmd + [pdf, "-"], capture_output=True)
    if run.returncode != 0:
        return []
    text = run.stdout.decode("utf-8", "replace")
    # Read with patterns, not as XML: the head's metadata may hold what an XML parser refuses.
    pages = []
    token = re.compile(r'<page[ >]|<line[ >]|<word xMin="([^"]+)" yMin="([^"]+)" xMax="([^"]+)" yMax="([^"]+)">(.*?)</word>')
    for m in token.finditer(text[text.find("<doc>"):]):
        kind = m.group(0)[:5]
        if kind == "<page":
            pages.append([])
        elif kind == "<line":
            if pages:
                pages[-1].append([])
        elif pages and pages[-1]:
            x0, y0, x1, y1 = (float(m.group(i)) for i in range(1, 5))
            word = _BIDI.sub("", html.unescape(m.group(5)))
            if word:
                pages[-1][-1].append((word, x0, x1, y1 - y0))
    return pages


def typed_lines(pdf):
    """The lines of the typed text that stands beside a page (NAME.json next to NAME.pdf: the right-to-left
    pages), as pdf_pages gives lines: every string it holds, its words a blank apart. Empty without one."""
    path = os.path.splitext(pdf)[0] + ".json"
    if not os.path.exists(path):
        return []
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError):
        return []
    texts = []

    def walk(v):
        if isinstance(v, str):
            texts.append(v)
        elif isinstance(v, list):
            for x in v:
                walk(x)
        elif isinstance(v, dict):
            for x in v.values():
                walk(x)
    walk(data)
    lines = []
    for text in texts:
        words, x = [], 0.0
        for w in _BIDI.sub("", text).replace("|", " ").split():
            words.append((w, x, x + 10.0, 10.0))
            x += 12.0
        lines.append(words)
    return lines


def page_figures(lines):
    out = []
    for words in lines:
        out += line_figures(words)
    return out


def _percent_styles(z):
    """Indexes of the cell styles whose number format shows a percentage."""
    try:
        root = ET.fromstring(z.read("xl/styles.xml"))
    except KeyError:
        return set()
    codes = {int(f.get("numFmtId")): f.get("formatCode", "") for f in root.iterfind("m:numFmts/m:numFmt", NS)}
    out = set()
    for i, xf in enumerate(root.iterfind("m:cellXfs/m:xf", NS)):
        fid = int(xf.get("numFmtId", "0"))
        if fid in (9, 10) or "%" in codes.get(fid, ""):
            out.add(i)
    return out


def number_cells(xlsx):
    """(sheet name, cell reference, value as Decimal, shown as a percentage) of every number cell."""
    out = []
    with zipfile.ZipFile(xlsx) as z:
        percent = _percent_styles(z)
        wb = ET.fromstring(z.read("xl/workbook.xml"))
        rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        target = {r.get("Id"): r.get("Target") for r in rels.iter(REL_NS + "Relationship")}
        for sheet in wb.iterfind("m:sheets/m:sheet", NS):
            rid = sheet.get("{%s}id" % NS["r"])
            path = target.get(rid, "")
            path = path.lstrip("/") if path.startswith("/") else "xl/" + path
            root = ET.fromstring(z.read(path))
            for c in root.iterfind(".//m:sheetData/m:row/m:c", NS):
                if c.get("t", "n") != "n":
                    continue
                v = c.find("m:v", NS)
                if v is None or v.text is None:
                    continue
                try:
                    value = Decimal(v.text)
                except InvalidOperation:
                    continue
                out.append((sheet.get("name", ""), c.get("r"), value, int(c.get("s", "0")) in percent))
    return out


def match_cells(cells, figures_by_page):
    """The cells (as number_cells gives them) that no figure of their page matches. figures_by_page is
    a list (one per page) of lists of value sets; a sheet naming a page ("Page 3") is matched against
    that page, any other against every page."""
    pools = [list(p) for p in figures_by_page]
    everything = [f for p in pools for f in p]
    wrong = []
    taken = defaultdict(int)  # id of a figure -> times taken (a figure is taken once)
    for sheet, ref, value, percent in cells:
        m = re.search(r"(\d+)\s*$", sheet)
        pool = everything
        if m and re.search(r"page", sheet, re.I) and 1 <= int(m.group(1)) <= len(pools):
            pool = pools[int(m.group(1)) - 1]
        wanted = {value} | ({value * 100} if percent else set())
        hit = None
        for f in pool:
            if not taken[id(f)] and wanted & f:
                hit = f
                break
        if hit is None:
            # A figure that several cells hold (a table repeated on two sheets) may be taken again.
            hit = next((f for f in pool if wanted & f), None)
            if hit is None:
                wrong.append((sheet, ref, value))
                continue
        taken[id(hit)] += 1
    return wrong


def check_file(xlsx, pdf, password="", pages=None):
    """(number cells, wrong cells) of one converted file; pages are pdf_pages' result when known."""
    cells = number_cells(xlsx)
    if not cells:
        return 0, []
    if pages is None:
        pages = pdf_pages(pdf, password)
    figures = [page_figures(p) for p in pages]
    # A page with its typed text: the typed figures are the page's too (pdftotext may glue a figure of a
    # right-to-left line to the word beside it).
    typed = typed_lines(pdf)
    if typed and len(figures) == 1:
        figures[0] += page_figures(typed)
    return len(cells), match_cells(cells, figures)


def self_test():
    d = Decimal
    cases = [
        # word, values
        ("24.91", {d("24.91")}), ("1,250.75", {d("1250.75")}), ("1,250", {d(1250), d("1.25")}), ("(12)", {d(12)}),
        ("25%", {d(25)}), ("\u22120.5", {d("-0.5")}), ("abc", set()), ("12a", set()), ("1.2.3", set()),
        ("\ufffd0.9393", set()), ("3\u2013", {d(3), d(-3)}), ("8.5%+", {d("8.5")}),
    ]
    bad = 0
    for word, want in cases:
        got = figure_values(word)
        if not want <= got or (not want and got):
            print("figure_values(%r) = %r, want %r" % (word, got, want))
            bad += 1

    def line(*spec):  # words at x positions: (text, x0, width)
        return [(t, x, x + w, 10.0) for t, x, w in spec]

    superscript = line(("24.91", 0, 22), ("2", 22.1, 3))
    bearing = line(("150", 0, 15), ("11", 18, 10), ("10", 31, 10))
    grouped = line(("4", 0, 5), ("686", 8, 15))
    signed = line(("-", 0, 4), ("0.9393", 6, 25))
    pages = [[superscript, bearing, grouped, signed]]
    figures = [page_figures(p) for p in pages]
    table = [
        # cells, wrong references expected
        ([("Page 1", "A1", d("24.91"), False)], []),
        ([("Page 1", "A1", d("24.912"), False)], ["A1"]),
        ([("Page 1", "A1", d(1501110), False)], ["A1"]),
        ([("Page 1", "A1", d(150), False), ("Page 1", "B1", d(11), False), ("Page 1", "C1", d(10), False)], []),
        ([("Page 1", "A1", d(4686), False)], []),
        ([("Page 1", "A1", d("-0.9393"), False)], []),
        ([("Page 1", "A1", d("0.2491"), True)], []),
        ([("Page 1", "A1", d("0.2491"), False)], ["A1"]),
        ([("Sheet1", "A1", d(686), False), ("Sheet1", "A2", d(4), False)], []),
        ([("Page 2", "A1", d(7), False)], ["A1"]),
    ]
    for cells, want in table:
        got = [ref for _, ref, _ in match_cells(cells, figures)]
        if got != want:
            print("match_cells(%r) wrong %r, want %r" % (cells, got, want))
            bad += 1
    print("self-test: %d of %d cases wrong" % (bad, len(cases) + len(table)))
    return 1 if bad else 0


def main(argv=None):
    parser = argparse.ArgumentParser(description="Checks every number cell of an Excel file against the PDF's figures.")
    parser.add_argument("--self-test", action="store_true", help="run the check's own cases")
    parser.add_argument("--password", default="")
    parser.add_argument("--list", type=int, default=20, help="wrong cells listed (the count is whole)")
    parser.add_argument("files", nargs="*", metavar="XLSX PDF")
    args = parser.parse_args(argv)
    if args.self_test:
        return self_test()
    if len(args.files) != 2:
        parser.error("give XLSX and PDF")
    count, wrong = check_file(args.files[0], args.files[1], args.password)
    print("%d number cells, %d wrong" % (count, len(wrong)))
    for sheet, ref, value in wrong[:args.list]:
        print("  %s!%s = %s" % (sheet, ref, value))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
