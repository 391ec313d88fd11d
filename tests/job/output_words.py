#!/usr/bin/python3
# Prints the text a user reads in a converted file, as the client they would open it with shows it:
#   output_words.py docx FILE     python-docx: paragraphs, tables and text boxes of the body
#   output_words.py xlsx FILE     openpyxl: every cell, numbers shown through their number format
#   output_words.py epub FILE     the XHTML pages' text and the pictures' alternative texts
#   output_words.py text FILE     a text file as it stands (pdftotext, pages2text, ... output)
import html.parser
import sys
import zipfile


def docx_text(path):
    import docx
    from docx.oxml.ns import qn
    body = docx.Document(path).element.body
    # Every paragraph of the body: plain ones, those of table cells and those of text boxes.
    out = []
    for p in body.iter(qn("w:p")):
        out.append("".join(t.text or "" for t in p.iter(qn("w:t"))))
    return "\n".join(out)


def shown_number(value, fmt):
    # The number as its format shows it: decimals and thousands separators.
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return str(value)
    decimals = 0
    if "." in fmt:
        decimals = len(fmt.split(".", 1)[1].rstrip(";").split(";")[0].replace('"', ""))
    grouped = "," in fmt.split(".")[0]
    if fmt in ("General", "") and isinstance(value, float) and value.is_integer():
        value = int(value)
    if fmt in ("General", ""):
        return str(value)
    return format(value, ("," if grouped else "") + "." + str(decimals) + "f")


def xlsx_text(path):
    import warnings
    import openpyxl
    warnings.simplefilter("ignore")
    out = []
    for ws in openpyxl.load_workbook(path).worksheets:
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is not None:
                    out.append(shown_number(cell.value, cell.number_format))
    return "\n".join(out)


class _Xhtml(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.parts = []

    def handle_starttag(self, tag, attrs):
        if tag == "img":
            self.parts.append(dict(attrs).get("alt") or "")
        self.parts.append(" " if tag in ("br", "p", "div", "td", "tr") else "")

    def handle_data(self, data):
        self.parts.append(data)


def epub_text(path):
    parser = _Xhtml()
    with zipfile.ZipFile(path) as z:
        for name in sorted(z.namelist()):
            if name.endswith((".html", ".xhtml")):
                parser.feed(z.read(name).decode("utf-8"))
    return "".join(parser.parts)


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "docx":
        text = docx_text(path)
    elif kind == "xlsx":
        text = xlsx_text(path)
    elif kind == "epub":
        text = epub_text(path)
    else:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    sys.stdout.write(text + "\n")


if __name__ == "__main__":
    main()
