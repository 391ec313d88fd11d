#!/usr/bin/python3
# Prints the text a user reads in a converted file, as the client they would open it with shows it:
#   output_words.py docx FILE     python-docx: paragraphs, tables and text boxes of the body
#   output_words.py xlsx FILE     openpyxl: every cell, numbers shown through their number format
#   output_words.py epub FILE     the XHTML pages' text and the pictures' alternative texts
#   output_words.py numbers FILE  the sheets' cells and text boxes from the document's XML, once
#                                 numbers2csv has opened it (see numbers_text)
#   output_words.py text FILE     a text file as it stands (pdftotext, pages2text, ... output)
import html.parser
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zipfile


def docx_text(path):
    import docx
    from docx.oxml.ns import qn
    body = docx.Document(path).element.body
    shown = {qn("w:t"): None, qn("w:tab"): "\t", qn("w:br"): "\n", qn("w:cr"): "\n",
             qn("w:noBreakHyphen"): "-", qn("w:softHyphen"): ""}
    box = qn("w:txbxContent")

    # A paragraph's own text as Word shows it: its text, tabs and breaks in order. A text box
    # anchored in the paragraph is a paragraph list of its own and is read as one.
    def own_text(node, out):
        for child in node:
            if child.tag == box:
                continue
            if child.tag in shown:
                out.append(child.text or "" if shown[child.tag] is None else shown[child.tag])
            else:
                own_text(child, out)

    # Every paragraph of the body: plain ones, those of table cells and those of text boxes.
    out = []
    for p in body.iter(qn("w:p")):
        parts = []
        own_text(p, parts)
        out.append("".join(parts))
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
    # A blank line between cells: a hyphen ending one cell does not join it with the next cell.
    return "\n\n".join(out)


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


SF = "{http://developer.apple.com/namespaces/sf}"
LS = "{http://developer.apple.com/namespaces/ls}"


def iwork_paragraph_text(node, out):
    # A paragraph's text with a blank for every tab and line break element. A span that holds
    # nothing but white space is dropped, as the iWork readers (libetonyek) drop it.
    blank_span = node.tag == SF + "span" and len(node) == 0 and (node.text or "").strip() == ""
    if node.text and not blank_span:
        out.append(node.text)
    for child in node:
        if child.tag in (SF + "tab", SF + "br", SF + "lnbr", SF + "crbr"):
            out.append(" ")
        iwork_paragraph_text(child, out)
        if child.tail:
            out.append(child.tail)


def numbers_text(path):
    # numbers2csv must open the file; but it lists the first sheet's tables only and glues the
    # paragraphs of a cell together, and shows no text box. What Numbers shows is read from the
    # document's XML instead: on every sheet each number cell's value as written (with its shown
    # decimals) and each paragraph, of table cells and of text boxes alike.
    opened = subprocess.run(["numbers2csv", path], capture_output=True)
    if opened.returncode != 0:
        return ""
    with zipfile.ZipFile(path) as z:
        root = ElementTree.fromstring(z.read("index.xml"))
    out = []
    for sheet in root.iter(LS + "workspace"):
        for node in sheet.iter():
            if node.tag == SF + "n":
                out.append(node.get(SF + "v", ""))
            elif node.tag == SF + "p":
                parts = []
                iwork_paragraph_text(node, parts)
                out.append("".join(parts))
    return "\n\n".join(out)


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "docx":
        text = docx_text(path)
    elif kind == "xlsx":
        text = xlsx_text(path)
    elif kind == "epub":
        text = epub_text(path)
    elif kind == "numbers":
        text = numbers_text(path)
    else:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    sys.stdout.write(text + "\n")


if __name__ == "__main__":
    main()
