#!/usr/bin/env python3
"""Checks of the text import gate, compare_words.py: its comparison on constructed texts, its readers of
Word, Excel and EPUB packages made here, and whole runs over two small PDFs written here, with convertjob
as both builds (no change, exit 0) and against a wrapper of convertjob that drops one word from every
output and crashes on one file (exit 1, the word and its page named, the crash reported).

usage: compare_words_test.py CONVERTJOB [unittest arguments]   (exit 77 when pdftotext is missing)
"""
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import compare_words as cw  # noqa: E402

CONVERTJOB = None


def change(ref_pages, base_text, new_text):
    ref = cw.Reference(ref_pages)
    return cw.compare(ref, cw.Output(base_text), cw.Output(new_text))


class Comparison(unittest.TestCase):
    PAGES = ["Annual report of the harbour", "Total amount 1,250.75 paid in 12.50 lots"]
    BASE = "Annual report of the harbour\nTotal amount 1,250.75 paid in 12.50 lots"

    def test_changes(self):
        # (new build's text, kind of change, what it must list)
        cases = [
            ("Annual report of the harbour\nTotal 1,250.75 paid in 12.50 lots", "lost", {"amount": 1}),
            ("Annual report of the harbour\nTotalamount 1,250.75 paid in 12.50 lots", "joined",
             [("Total amount", "Totalamount", 2)]),
            ("Annual report of the har bour\nTotal amount 1,250.75 paid in 12.50 lots", "split",
             [("harbour", "har bour", 1)]),
            ("Annual report of the harbour\nTotal amount 1,250.75 paid in 12.50 lots hh", "extra", {"hh": 1}),
        ]
        for new, kind, expected in cases:
            with self.subTest(kind=kind):
                c = change(self.PAGES, self.BASE, new)
                self.assertEqual(c[kind], expected)
                self.assertEqual(c["found_base"], 12)
        # The reverse: what the base lacked and the new build finds is gained, not lost.
        c = change(self.PAGES, cases[0][0], self.BASE)
        self.assertEqual((c["lost"], c["gained"]), ({}, {"amount": 1}))
        # A lost word's pages are pdftotext's.
        ref = cw.Reference(self.PAGES)
        self.assertIn("amount p2", "\n".join(cw.describe(ref, change(self.PAGES, self.BASE, cases[0][0]), 5)))

    def test_same_words_read_alike(self):
        # (reference text, output text): every reference word is found.
        cases = [
            ("Total 1,250.75 and 12.50", "Total\n1250.75\nand\n12.5"),  # numbers as cell values
            ("Summe 1.250,75", "Summe 1250.75"),  # a comma as the decimal mark
            ("rate 12.5% of (.5)", "rate\n12.5\nof\n0.5"),
            ("\u200fשלום\u200f \u202bעולם\u202c", "שלום עולם"),  # bidi control marks
            ("ﬁnal re\u00adport", "final report"),  # a ligature and a soft hyphen
            ("Contents.........5", "Contents\t.\t5"),  # leader dots
            ("Contents \ufffd\ufffd\ufffd 5", "Contents 5"),  # what pdftotext cannot read is no word
        ]
        for ref_text, out_text in cases:
            with self.subTest(ref=ref_text):
                ref = cw.Reference([ref_text])
                self.assertEqual(cw.found(ref, cw.Output(out_text)), len(ref.words))
        # Leader dots that become U+FFFD lose their "." and write an extra word.
        c = change(["Contents.........5"], "Contents ..... 5", "Contents \ufffd\ufffd\ufffd\ufffd 5")
        self.assertEqual((c["lost"], c["extra"]), ({".": 1}, {"\ufffd": 1}))

    def test_failed_conversion_loses_every_word(self):
        ref = cw.Reference(self.PAGES)
        c = cw.compare(ref, cw.Output(self.BASE), None)
        self.assertEqual((c["found_new"], sum(c["lost"].values())), (0, 12))


def package(path, parts):
    with zipfile.ZipFile(path, "w") as z:
        for name, data in parts.items():
            z.writestr(name, data)


W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
MC = 'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"'


class Readers(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_word(self):
        body = (f'<w:document {W} {MC}><w:body><w:p><w:r><w:t>Body</w:t></w:r><w:r><w:t>text</w:t></w:r>'
                '<w:r><w:tab/><w:t>after</w:t></w:r></w:p>'
                '<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>two</w:t>'
                '</w:r></w:p></w:tc></w:tr></w:tbl>'
                '<w:p><w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:txbxContent><w:p><w:r><w:t>boxed'
                '</w:t></w:r></w:p></w:txbxContent></mc:Choice><mc:Fallback><w:txbxContent><w:p><w:r><w:t>boxed'
                '</w:t></w:r></w:p></w:txbxContent></mc:Fallback></mc:AlternateContent></w:r>'
                '<w:r><w:delText>deleted</w:delText></w:r></w:p></w:body></w:document>')
        path = os.path.join(self.dir, "a.docx")
        package(path, {"word/document.xml": body,
                       "word/header1.xml": f'<w:hdr {W}><w:p><w:r><w:t>Heading</w:t></w:r></w:p></w:hdr>',
                       "word/footnotes.xml": f'<w:footnotes {W}><w:footnote><w:p><w:r><w:t>Note</w:t></w:r>'
                                             '</w:p></w:footnote></w:footnotes>'})
        self.assertEqual(sorted(cw.tokens(cw.docx_text(path))),
                         sorted(["Bodytext", "after", "cell", "two", "boxed", "Heading", "Note"]))

    def test_excel(self):
        ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
        path = os.path.join(self.dir, "a.xlsx")
        package(path, {
            "xl/sharedStrings.xml": f'<sst {ns}><si><t>Total</t></si><si><r><t>ri</t></r><r><t>ch</t></r></si></sst>',
            "xl/styles.xml": f'<styleSheet {ns}><numFmts><numFmt numFmtId="164" formatCode="#,##0.00"/></numFmts>'
                             '<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="10"/></cellXfs>'
                             '</styleSheet>',
            "xl/worksheets/sheet1.xml": f'<worksheet {ns}><sheetData><row r="1">'
                                        '<c r="A1" t="s"><v>0</v></c><c r="B1" s="1"><v>1250.75</v></c>'
                                        '<c r="C1" s="2"><v>0.125</v></c>'
                                        '<c r="D1" t="inlineStr"><is><t>inline</t></is></c>'
                                        '<c r="E1" t="s"><v>1</v></c><c r="F1"><v>7</v></c>'
                                        '</row></sheetData></worksheet>'})
        out = cw.Output(cw.xlsx_text(path))
        ref = cw.Reference(["Total 1,250.75 12.50% inline rich 7"])
        self.assertEqual(cw.found(ref, out), 6)
        self.assertEqual(sum(out.counts.values()), 6)

    def test_epub(self):
        path = os.path.join(self.dir, "a.epub")
        page = '<html xmlns="http://www.w3.org/1999/xhtml"><head><title>T</title></head><body>%s</body></html>'
        package(path, {
            "META-INF/container.xml": '<container><rootfiles><rootfile full-path="OEBPS/content.opf"/></rootfiles>'
                                      '</container>',
            "OEBPS/content.opf": '<package><manifest><item id="n" href="nav.xhtml" properties="nav"/>'
                                 '<item id="a" href="Text/1.html"/></manifest><spine><itemref idref="n"/>'
                                 '<itemref idref="a"/></spine></package>',
            "OEBPS/nav.xhtml": page % "<p>Contents</p>",
            "OEBPS/Text/1.html": page % '<p>First<span>half</span></p><p>second&nbsp;line</p>'
                                        '<img src="t.jpg" alt="Cell one"/>'})
        self.assertEqual(cw.tokens(cw.epub_text(path)), ["Firsthalf", "second", "line", "Cell", "one"])


class Typed(unittest.TestCase):
    def test_items_whole(self):
        # (typed item, output text, times it stands whole)
        cases = [
            ("שלום עולם", "כותרת\nשלום  עולם\tוגם\n", 1),             # inside a paragraph, blanks alike
            ("שלום עולם", "שלום\nעולם\n", 0),                           # cut in two paragraphs
            ("‏שלום‏ עולם", "שלום עולם", 1),                  # bidi marks read alike
            ("کتاب‌ها", "کتابها", 0),                              # a ZWNJ is text
            ("The water rose", "The water rose\nThe water rose\n", 2),  # counted as often as it stands
            ("שהר | صوبہ", "x\nשהר\nصوبہ\n", 1),                      # cells side by side
            ("שהר | صوبہ", "שהר | صوبہ", 1),                            # in one line (a picture's text)
            ("שהר | صوبہ", "صوبہ\nשהר\n", 0),                          # the other order
            ("שהר | صوبہ", "שהר\nx\nصوبہ\n", 0),                      # not side by side
        ]
        for item, text, n in cases:
            with self.subTest(item=item, text=text):
                self.assertEqual(cw.occurrences(item, cw.output_lines(text)), n)
        ladder = [("line", "The water rose", None)] * 3
        self.assertEqual(cw.whole_found(ladder, "The water rose\nThe water rose\n"), 2)

    def test_items_and_directions(self):
        data = {"paras": [{"text": "A line with an Arabic العربية word.", "dir": "auto"},
                          {"text": "מספר הנוסעים עלה", "dir": "rtl"}, {"text": " ", "dir": "rtl"},
                          {"text": "1,250", "dir": "auto"}],
                "cells": [["עיר", ""], ["1,250"]], "expected": ["x | y"]}
        self.assertEqual(cw.typed_items(data), [
            ("para", "A line with an Arabic العربية word.", "ltr"), ("para", "מספר הנוסעים עלה", "rtl"),
            ("para", "1,250", None), ("cell", "עיר", None), ("cell", "1,250", None), ("line", "x | y", None)])
        self.assertTrue(cw.is_rtl_word("ב-6.3%"))
        self.assertFalse(cw.is_rtl_word("6.3%"))
        d = tempfile.mkdtemp()
        try:
            path = os.path.join(d, "a.docx")
            para = '<w:p>%s<w:r><w:t>%s</w:t></w:r></w:p>'
            body = (para % ("<w:pPr><w:bidi/></w:pPr>", "A line with an Arabic العربية word.") +
                    para % ("<w:pPr><w:bidi w:val=\"0\"/></w:pPr>", "כותרת") +
                    para % ("<w:pPr><w:bidi/></w:pPr>", "מספר הנוסעים עלה") + para % ("", "1,250"))
            package(path, {"word/document.xml": f'<w:document {W}><w:body>{body}</w:body></w:document>'})
            paragraphs = cw.docx_paragraphs(path)
            self.assertEqual([rtl for _, rtl in paragraphs], [True, False, True, False])
            # The English line is whole but marked right to left; the Hebrew one is right, and so is the
            # figure, which has no direction of its own.
            self.assertEqual(cw.directions_right(cw.typed_items(data), paragraphs), (2, 3))
        finally:
            shutil.rmtree(d)


def write_pdf(path, pages):
    """A PDF of one Helvetica line per page."""
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
                b" ".join(b"%d 0 R" % (4 + 2 * i) for i in range(len(pages))), len(pages)),
            b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    for i, line in enumerate(pages):
        content = b"BT /F1 14 Tf 72 700 Td (%s) Tj ET" % line.encode()
        objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                    b"/Contents %d 0 R >>" % (5 + 2 * i))
        objs.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
    out, offsets = io.BytesIO(), []
    out.write(b"%PDF-1.4\n")
    for i, o in enumerate(objs):
        offsets.append(out.tell())
        out.write(b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n")
    xref = out.tell()
    out.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1))
    out.write(b"".join(b"%010d 00000 n \n" % o for o in offsets))
    out.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref))
    with open(path, "wb") as f:
        f.write(out.getvalue())


# A "new build" that converts with convertjob, then takes the word Quokka out of every output, and that
# dies by a signal on a file named crash.pdf.
WRAPPER = r'''#!%s
import os, signal, subprocess, sys, zipfile
if any(a.endswith("crash.pdf") for a in sys.argv):
    os.kill(os.getpid(), signal.SIGSEGV)
run = subprocess.run([%r] + sys.argv[1:], capture_output=True, text=True)
sys.stdout.write(run.stdout)
sys.stderr.write(run.stderr)
for line in run.stdout.splitlines():
    parts = line.split(" ", 3)
    if parts[0] == "state" and len(parts) == 4 and parts[3]:
        with zipfile.ZipFile(parts[3]) as z:
            items = [(i, z.read(i.filename)) for i in z.infolist()]
        with zipfile.ZipFile(parts[3], "w") as z:
            for info, data in items:
                z.writestr(info, data.replace(b"Quokka", b""))
sys.exit(run.returncode)
'''


class WholeRuns(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.pdfs = os.path.join(self.dir, "pdfs")
        os.makedirs(self.pdfs)
        write_pdf(os.path.join(self.pdfs, "animals.pdf"),
                  ["Harbour seals rest on the rocks", "A Quokka smiles at noon"])
        write_pdf(os.path.join(self.pdfs, "crash.pdf"), ["Gannets dive for fish"])

    def tearDown(self):
        shutil.rmtree(self.dir)

    def gate(self, new):
        run = subprocess.run([sys.executable, os.path.join(HERE, "compare_words.py"), "--base", CONVERTJOB,
                              "--new", new, "--jobs", "4", "--work", os.path.join(self.dir, "work"), self.pdfs],
                             capture_output=True, text=True, timeout=600)
        return run.returncode, run.stdout

    def test_same_build_reports_no_change(self):
        code, out = self.gate(CONVERTJOB)
        self.assertEqual(code, 0, out)
        self.assertIn("the same build converted again", out)
        self.assertIn("no file's words changed", out)
        for target in ("docx", "xlsx1", "xlsx2", "epub"):
            self.assertRegex(out, r"\n%s +2 +15 +(\d+) +\1 +\+0 " % target)

    def test_dropped_word_and_crash_are_lost(self):
        wrapper = os.path.join(self.dir, "dropping-convertjob")
        with open(wrapper, "w") as f:
            f.write(WRAPPER % (sys.executable, os.path.abspath(CONVERTJOB)))
        os.chmod(wrapper, 0o755)
        code, out = self.gate(wrapper)
        self.assertEqual(code, 1, out)
        for target in ("docx", "xlsx1", "xlsx2", "epub"):
            self.assertIn("[%s] found" % target, out)
        self.assertEqual(out.count("lost 1: Quokka p2"), 4, out)
        self.assertEqual(out.count("new crashed (signal 11)"), 4, out)
        self.assertIn("docx: pdfs/animals.pdf (1), pdfs/crash.pdf (4)", out)
        # A second run converts only with the new build: the base's outputs are kept.
        code, again = self.gate(wrapper)
        self.assertEqual(code, 1)
        self.assertEqual(again.count("base: 2 of 2 conversions from the cache"), 4, again)


class TypedRuns(unittest.TestCase):
    """A PDF with its typed text beside it is scored against that text."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.pdfs = os.path.join(self.dir, "pdfs")
        os.makedirs(self.pdfs)
        write_pdf(os.path.join(self.pdfs, "typed.pdf"), ["Harbour seals rest on the rocks", "A Quokka smiles at noon"])
        with open(os.path.join(self.pdfs, "typed.json"), "w") as f:
            json.dump({"paras": [{"text": "Harbour seals rest on the rocks", "dir": "ltr"},
                                 {"text": "A Quokka smiles at noon", "dir": "auto"}]}, f)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_dropped_word_reads_worse(self):
        wrapper = os.path.join(self.dir, "dropping-convertjob")
        with open(wrapper, "w") as f:
            f.write(WRAPPER % (sys.executable, os.path.abspath(CONVERTJOB)))
        os.chmod(wrapper, 0o755)
        run = subprocess.run([sys.executable, os.path.join(HERE, "compare_words.py"), "--base", CONVERTJOB,
                              "--new", wrapper, "--targets", "docx,xlsx2", "--work", os.path.join(self.dir, "work"),
                              self.pdfs], capture_output=True, text=True, timeout=600)
        out = run.stdout
        self.assertEqual(run.returncode, 1, out)
        self.assertIn("Pages with typed text (1)", out)
        # The typed text is the reference: two paragraphs, both whole in the base, one in the new build.
        self.assertRegex(out, r"\ndocx +base +all +1 +- +2/2 100\.0% +2/2 100\.0% ")
        self.assertRegex(out, r"\ndocx +new +all +1 +- +1/2 +50\.0% +1/2 +50\.0% ")
        self.assertIn("pdfs/typed.pdf [docx]: whole 2 -> 1 of 2; directions right 2 -> 1 of 2", out)
        self.assertIn("lost 1: Quokka p1", out)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: compare_words_test.py CONVERTJOB [unittest arguments]")
    if shutil.which("pdftotext") is None:
        print("pdftotext is missing: skipped")
        sys.exit(77)
    CONVERTJOB = sys.argv.pop(1)
    unittest.main(verbosity=2)
