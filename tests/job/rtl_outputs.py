#!/usr/bin/python3
# Checks right-to-left text in the RTF, EPUB and PowerPoint outputs of the pages that rtl_text.py
# (the shared right-to-left fixture) prints, as a user's client reads them:
#   rtl_outputs.py FIXTURES KIND DIR   KIND rtf: DIR/NAME.doc, which LibreOffice opens and saves as
#                                      Word (the direction marks it understood become w:bidi);
#                                      epub: DIR/NAME.epub, its XHTML pages; pptx: DIR/NAME.pptx
#                                      through python-pptx
# For every case NAME.json of the fixture (its logical strings) it prints "NAME: exact" or
# "NAME: WRONG: ..." and exits 1 when any case is wrong:
#   lines  every line's text stands in the output, in logical (reading) order
#   rtl    every paragraph holding one of these lines is marked right-to-left (w:bidi, dir="rtl",
#          a:pPr rtl="1"; not checked for the iWork packages, whose readers print text only)
#   ltr    every paragraph holding one of these lines is left to right
#   cells  the table holds these rows in the page's column order: first cell first in a
#          right-to-left Word table (w:bidiVisual) or PowerPoint table (a:tblPr rtl), mirrored in a
#          left-to-right one; each cell's paragraph marked right-to-left where the cell holds
#          right-to-left letters; an EPUB's table is a picture whose alternative text holds every cell
import glob
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import zipfile


def norm(s):
    return " ".join(unicodedata.normalize("NFKC", s).split())


def rtl_letters(s):
    return any(unicodedata.bidirectional(c) in ("R", "AL") for c in s)


def docx_document(path):
    import docx
    from docx.oxml.ns import qn
    doc = docx.Document(path)

    def bidi(p):
        ppr = p.find(qn("w:pPr"))
        mark = ppr.find(qn("w:bidi")) if ppr is not None else None
        return mark is not None and mark.get(qn("w:val"), "1") not in ("0", "false")

    def text(p):
        return "".join(t.text or "" for t in p.iter(qn("w:t")))

    def visual_rtl(t):
        mark = t._tbl.find(qn("w:tblPr") + "/" + qn("w:bidiVisual"))
        return mark is not None and mark.get(qn("w:val"), "1") not in ("0", "false")

    paras = [(text(p), bidi(p)) for p in doc.element.body.iter(qn("w:p"))]
    # A right-to-left table's rows are turned round, so that they read as the page shows them.
    tables = [[[(" ".join(text(p) for p in c._tc.iter(qn("w:p"))), all(bidi(p) for p in c._tc.iter(qn("w:p"))
                                                                   if text(p).strip()))
                for c in (r.cells[::-1] if visual_rtl(t) else r.cells)] for r in t.rows] for t in doc.tables]
    return paras, tables, ""


class XhtmlText(html.parser.HTMLParser):
    """Paragraphs of an EPUB page: a <div dir="rtl"> or <div dir="ltr"> block, or the text up to a line
    break."""

    def __init__(self):
        super().__init__()
        self.paras, self.alts, self.text, self.rtl, self.block = [], [], "", False, False

    def end_paragraph(self):
        if self.text.strip():
            self.paras.append((self.text, self.rtl))
        self.text = ""

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "img":
            self.alts.append(attrs.get("alt", ""))
        elif tag == "br":
            self.end_paragraph()
        elif tag == "div" and attrs.get("dir") in ("rtl", "ltr"):
            self.end_paragraph()
            self.rtl, self.block = attrs["dir"] == "rtl", True

    def handle_endtag(self, tag):
        if tag == "div" and self.block:
            self.end_paragraph()
            self.rtl, self.block = False, False

    def handle_data(self, data):
        self.text += data.replace("\n", "").replace("\t", "")


def epub_document(path):
    reader = XhtmlText()
    with zipfile.ZipFile(path) as z:
        for name in sorted(n for n in z.namelist() if n.endswith(".html")):
            reader.feed(z.read(name).decode("utf-8"))
    reader.end_paragraph()
    return reader.paras, [], " ".join(reader.alts)


def pptx_document(path):
    # The slides' XML (python-pptx is not at hand everywhere): every a:p with its a:pPr rtl, and the
    # tables' rows of cells.
    import xml.etree.ElementTree as ET
    A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
    paras, tables = [], []

    def para(p):
        ppr = p.find(A + "pPr")
        return "".join(t.text or "" for t in p.iter(A + "t")), ppr is not None and ppr.get("rtl") == "1"

    with zipfile.ZipFile(path) as z:
        for name in sorted(n for n in z.namelist() if re.match(r"ppt/slides/slide\d+\.xml$", n)):
            root = ET.fromstring(z.read(name))
            paras += [para(p) for p in root.iter(A + "p")]
            for tbl in root.iter(A + "tbl"):
                rows = []
                # A right-to-left table (a:tblPr rtl) is turned round, so that it reads as the page shows it.
                props = tbl.find(A + "tblPr")
                visual_rtl = props is not None and props.get("rtl") == "1"
                for tr in tbl.iter(A + "tr"):
                    cells = []
                    for tc in tr.iter(A + "tc"):
                        ps = [para(p) for p in tc.iter(A + "p")]
                        cells.append((" ".join(t for t, _ in ps), all(b for t, b in ps if t.strip())))
                    rows.append(cells[::-1] if visual_rtl else cells)
                tables.append(rows)
    return paras, tables, ""


def printed_text(reader):
    def read(path):
        if reader == "numbers2csv":
            # numbers2csv shows no text box: output_words.py reads the document once it opened.
            sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
            import output_words
            return [(output_words.numbers_text(path), None)], [], ""
        out = subprocess.run([reader, path], capture_output=True, timeout=120)
        if out.returncode != 0:
            return [("", False)], [], ""
        return [(out.stdout.decode("utf-8", "replace").replace('"', " ").replace(",", " , "), None)], [], ""
    return read


def check_case(want, paras, tables, alts):
    if paras and paras[0][1] is None:
        # Printed text: the lines in logical order, no direction marks.
        text = norm(paras[0][0])
        return [f"text missing: {s}" for s in want.get("lines", [])
                if norm(s) not in text and norm(s.replace(",", " , ")) not in text]
    problems = []
    joined = norm(" ".join(t for t, _ in paras))
    problems += [f"text missing: {s}" for s in want.get("lines", []) if norm(s) not in joined]
    for s in want.get("rtl", []):
        holders = [b for t, b in paras if norm(s) in norm(t)]
        if not holders or not all(holders):
            problems.append(f"not a right-to-left paragraph: {s[:30]}")
    for s in want.get("ltr", []):
        if any(b for t, b in paras if norm(s) in norm(t)):
            problems.append(f"made right-to-left: {s[:30]}")
    if "cells" in want:
        mirrored = [[norm(c) for c in reversed(r)] for r in want["cells"]]
        if tables:
            got = [[[norm(t) for t, _ in r] for r in table] for table in tables]
            if mirrored not in got:
                problems.append(f"table differs: {got[:1]}")
            for table in tables:
                for r in table:
                    for t, marked in r:
                        if rtl_letters(t) and not marked:
                            problems.append(f"cell not right-to-left: {t}")
        else:
            shown = norm(alts + " " + joined)
            lost = [c for r in mirrored for c in r if c not in shown]
            if lost:
                problems.append(f"cells missing: {' | '.join(lost[:4])} (in: {shown[:120]})")
    return problems


def main(fixtures, kind, folder):
    cases = sorted(os.path.basename(p)[:-5] for p in glob.glob(os.path.join(fixtures, "*.json")))
    ext = {"rtf": ".doc", "epub": ".epub", "pptx": ".pptx", "key2text": ".key", "numbers2csv": ".numbers",
           "pages2text": ".pages"}[kind]
    with tempfile.TemporaryDirectory() as tmp:
        if kind == "rtf":
            # LibreOffice reads the RTF documents (by content, whatever their name) and saves them as Word.
            sources = []
            for name in cases:
                source = os.path.join(tmp, name + ".rtf")
                shutil.copy(os.path.join(folder, name + ext), source)
                sources.append(source)
            subprocess.run(["soffice", f"-env:UserInstallation=file://{tmp}/profile", "--headless", "--convert-to",
                            "docx:MS Word 2007 XML", "--outdir", tmp] + sources,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        bad = 0
        for name in cases:
            want = json.load(open(os.path.join(fixtures, name + ".json"), encoding="utf-8"))
            path = os.path.join(tmp, name + ".docx") if kind == "rtf" else os.path.join(folder, name + ext)
            if not os.path.exists(path):
                print(f"{name}: WRONG: no output {os.path.basename(path)}")
                bad += 1
                continue
            read = {"rtf": docx_document, "epub": epub_document, "pptx": pptx_document}.get(kind) or printed_text(kind)
            problems = check_case(want, *read(path))
            bad += bool(problems)
            print(f"{name}: " + ("exact" if not problems else "WRONG: " + "; ".join(problems)))
    return bad


if __name__ == "__main__":
    sys.exit(1 if main(*sys.argv[1:4]) else 0)
