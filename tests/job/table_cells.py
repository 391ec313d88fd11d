#!/usr/bin/python3
# Prints what a user sees of the tables of a converted file, one line per row, cells joined by " | "
# (line breaks inside a cell read as blanks):
#   table_cells.py docx FILE   python-docx: each table of the body, "--" after each; then "P " and
#                              each body paragraph outside the tables
#   table_cells.py xlsx FILE   openpyxl: each sheet's rows, a merged range's value repeated over the
#                              range; then "EMPTY-MERGE " and each merged range that holds no text
import sys
import warnings


def clean(text):
    return " ".join((text or "").split())


def docx_cells(path):
    import docx
    from docx.oxml.ns import qn
    document = docx.Document(path)
    for table in document.tables:
        for row in table.rows:
            print(" | ".join(clean(c.text) for c in row.cells))
        print("--")
    for p in document.element.body.iterchildren(qn("w:p")):
        text = clean("".join(t.text or "" for t in p.iter(qn("w:t"))))
        if text:
            print("P " + text)


def xlsx_cells(path):
    import openpyxl
    warnings.simplefilter("ignore")
    for ws in openpyxl.load_workbook(path).worksheets:
        grid = {}
        for row in ws.iter_rows():
            for c in row:
                grid[(c.row, c.column)] = clean("" if c.value is None else str(c.value))
        empty = []
        for rng in ws.merged_cells.ranges:
            value = grid.get((rng.min_row, rng.min_col), "")
            if not value:
                empty.append(str(rng))
            for r in range(rng.min_row, rng.max_row + 1):
                for c in range(rng.min_col, rng.max_col + 1):
                    grid[(r, c)] = value
        rows = max([r for r, _ in grid] or [0])
        cols = max([c for _, c in grid] or [0])
        for r in range(1, rows + 1):
            print(" | ".join(grid.get((r, c), "") for c in range(1, cols + 1)))
        for rng in empty:
            print("EMPTY-MERGE " + rng)


if __name__ == "__main__":
    {"docx": docx_cells, "xlsx": xlsx_cells}[sys.argv[1]](sys.argv[2])
