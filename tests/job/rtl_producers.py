#!/usr/bin/python3
"""Right-to-left pages as many producers set them, and the check of what the
converter makes of them, read back with each target's client.

Producers and what each case varies (one property at a time from its neighbour in the table):
  pango-view (cairo; Debian pango1.0-tools), made in the test:
    pango_he_justified   Hebrew, Noto Sans Hebrew 12, --rtl --justify --align=right (cairo sets a right-to-left
                         paragraph's last line at the left), short last lines ending in a full stop, a bracket
                         pair split over two lines, a line holding a figure and a year
    pango_he_ragged      the same text, not justified
    pango_ar_justified   Arabic (Noto Naskh Arabic 13), justified; a one-line paragraph between two longer ones
                         (cairo sets each paragraph's last line at the left)
    pango_ar_justified_16     the same at 16 points: the one-line paragraph nearly fills its line (no room
                              after it for the next line's first word) and ends a sentence short of its start
    pango_ar_full_line_12     the same at 12 points, the line narrowed so that the one-line paragraph still
                              nearly fills it
    pango_ar_full_line_20     the same at 20 points, the line widened
    pango_he_full_line        the same in Hebrew (Noto Sans Hebrew 16)
    pango_ar_justified_amiri  the same in Amiri
    pango_ar_justified_spaced the same with lines 1.6 times apart
    pango_ar_ragged      the same, not justified
    pango_he_figures     Hebrew with figures typed as a careful writer does: a grouped figure with a no-break
                         space, a signed figure in a left-to-right isolate, a percentage
    pango_en_quoting     an English paragraph (left to right) quoting two Arabic phrases, and an English line
                         naming one Arabic word
    pango_en_quoting_justified  the same, justified
    pango_en_quoting_serif      the same in Noto Serif 14
    pango_ar_latin_start a right-to-left Arabic line that begins with a Latin name (a right-to-left mark before it
                         keeps pango from setting the paragraph left to right by its first letter)
  XeLaTeX with polyglossia (texlive-xetex, texlive-lang-arabic), committed as PDFs (data/rtl_producers/*.pdf)
  with their sources, made again by `rtl_producers.py --xelatex DIR`:
    xe_he_two_columns    Hebrew (David CLM), two justified columns under a title, read right column first; a
                         paragraph runs on from the right column into the left one
    xe_he_spaced         the same, its lines set 1.5 times as far apart
    xe_he_figures        the same with figures in its lines: a year, a percentage, a count
    xe_he_two_columns_10 xe_he_two_columns at 10 points
    xe_he_two_columns_11 xe_he_two_columns at 11 points
    xe_he_ragged         xe_he_two_columns not justified: set flush right, ragged at the left
    xe_he_ragged_11      xe_he_ragged at 11 points
    xe_he_ragged_spaced  xe_he_ragged, its lines set 1.5 times as far apart
    xe_he_ragged_figures xe_he_figures set flush right, ragged at the left
    xe_ar_paragraphs     Arabic (Amiri), justified paragraphs set apart by a blank line, a figure in one
  LuaLaTeX with babel (texlive-luatex, fontspec Renderer=HarfBuzz), committed likewise, made again by
  `rtl_producers.py --lualatex DIR`:
    lua_ur_justified     Urdu in Noto Nastaliq Urdu 12, justified paragraphs set apart by a blank line (the
                         letters of a word step down from the first to the last; the blanks are narrow)
    lua_ur_ragged        the same, not justified
    lua_ur_14            the same justified at 14 points (other lines, other blank widths)
    lua_ur_spaced        the same justified with lines 1.5 times as far apart
    lua_ur_tight         another Urdu text, justified: a line whose blanks TeX shrinks to a tenth of an em, and
                         words with a gap wider than a blank inside them (after an alef, before a group
                         ending in yeh barree: "اپنے")
    lua_ur_figures       the first two paragraphs of lua_ur_justified with figures in their lines: a year, a
                         count, a percentage (drawn apart from the words beside them, left to right)
  LibreOffice Calc (libreoffice-calc), made in the test:
    calc_he_sheet        a right-to-left sheet: Hebrew labels, a year header, signed and grouped figures
  LibreOffice Impress (libreoffice-impress), made in the test, justified right-to-left text boxes at 18 points:
    impress_he_box       Hebrew paragraphs with figures, then an English one, in one box
    impress_ar_boxes     two Arabic boxes side by side; in the left one a line starts with a grouped figure
                         set in a face that reaches further down than the letters', so that line's box is
                         taller than its neighbours' at the one line pitch

  pango-view, LibreOffice Writer, a Qt application and wkhtmltopdf, made in the test from one description of
  a page (a list of blocks: headings, paragraphs, lists, tables with merged cells; see `page_wants`):
    pango_he_report, pango_fa_report   a Hebrew and a Persian report, justified (a line ending in "ב-6.3%")
    qt_ar_article        QTextDocument printed by QPdfWriter (tests/tools/qt_text_pdf, its path in the
                         environment's BRISK_QT_TEXT_PDF): an Arabic article, justified, 102 mm wide: the line of
                         "Sehhaty" holds one blank of 22.6 pt before its last word; the last line of the last
                         paragraph holds only its address (info@city.gov.jo.)
    qt_ar_article_116, qt_ar_article_124   the same 116 and 124 mm wide (the wide blank before the line's
                         last two and last three words)
    qt_ar_ragged         qt_ar_article not justified
    qt_he_report, qt_fa_report   the Hebrew and Persian reports, justified (Qt keeps a justified right-to-left
                         line's closing blank at its right end: the paragraph's last line starts a blank further right)
    qt_he_report_140     qt_he_report 140 mm wide (other lines, other line ends)
    qt_ar_lists          an Arabic paragraph, a bulleted list (Qt draws each bullet as a disc), a paragraph, a
                         numbered list, a paragraph
    qt_ar_table          a paragraph, a right-to-left table (its first column at the right, a cell spanning
                         two rows, headers "تاريخ الإفصاح", "عدد الموظفين"), a paragraph
    wk_he_report, wk_ar_table   the Hebrew report and the table page set by wkhtmltopdf (dir="rtl")
    lo_he_footnote       Writer, the Hebrew report with a footnote called at the end of a line inside a paragraph
    lo_he_columns        the Hebrew report in two balanced columns (the right one first), a paragraph running
                         on from one into the other
    lo_he_columns_note   lo_he_footnote in two columns
    lo_ar_table, lo_ar_lists   the table and the lists set by Writer (bullets as letters, "•")
    lo_ar_lists_bracket  lo_ar_lists with the numbers ending in a bracket ("1)")

  Figures of every kind in right-to-left pages (`figure_cases`, `pango_table_cases`), each case one property
  away from its neighbour; every figure must read whole, as typed, in every target ("figures"):
    pango_ar_fig_table   a table typed as tab-separated rows, Noto Naskh Arabic 12, its cells set against
                         right-aligned tab stops: grouped, signed, dated and timed figures
    pango_ar_fig_table_left, pango_ar_fig_table_amiri   the same with left-aligned tab stops; in Amiri
    pango_ar_fig_phone   a justified Arabic paragraph with a phone number (typed 06-4637700)
    qt_he_fig_table      a Qt table in Noto Serif Hebrew, a date spanning two rows; times, grouped and
                         signed figures
    qt_he_fig_table_flat, qt_he_fig_table_sans   the same without the spanning cell; in Noto Sans Hebrew
    wk_he_fig_table, lo_he_fig_table   the spanning table set by wkhtmltopdf and by Writer
    lo_he_fig_notes      Writer, David CLM: footnote calls after a word, after a year's full stop
                         ("בשנת 1488." with call 2) and right after a figure
    lo_he_fig_notes_ragged, lo_he_fig_notes_serif   the same not justified; in Noto Serif Hebrew
    lo_ar_fig_columns    Writer, Arabic in two columns, a paragraph starting with "25%", percentages inside
    lo_ar_fig_percent    the same in one column
    wk_he_fig_heading, qt_he_fig_heading   a Hebrew heading holding a Latin run and a year
                         ("כנס Open Data 2025 בתל אביב") by wkhtmltopdf and Qt
    qt_ar_fig_phone, qt_ar_fig_phone_ragged, wk_ar_fig_phone   the phone paragraph by Qt (justified, ragged)
                         and wkhtmltopdf
    wk_en_fig_persian, qt_en_fig_persian   an English paragraph quoting a Persian phrase with Persian digits
                         ("hours as ۹ تا ۱۷ on weekdays") by wkhtmltopdf and Qt

usage: rtl_producers.py OUTDIR                 -> OUTDIR/NAME.pdf, OUTDIR/NAME.json (pango, LibreOffice, Qt and
                                                  wkhtmltopdf cases, and the committed XeLaTeX PDFs copied in)
       rtl_producers.py --xelatex OUTDIR       -> makes the XeLaTeX PDFs again from their sources
       rtl_producers.py --lualatex OUTDIR      -> makes the LuaLaTeX PDFs again from their sources
       rtl_producers.py --check OUTDIR         -> compares OUTDIR/NAME.{docx,xlsx,pptx,epub} (and NAME.m1.xlsx,
                                                  NAME.print.txt, NAME.print.pdf, NAME.rtfprint.txt where present)
                                                  with NAME.json; prints "NAME: exact" or "NAME: WRONG: ..."
                                                  per case, exit 1 when one is wrong
Expectations (NAME.json), text compared NFKC-normalised, whitespace collapsed, bidi marks dropped:
  paras    each string is the text of exactly one Word / PowerPoint paragraph and one EPUB block element
  rtl/ltr  every paragraph holding one of these strings (or a piece of one) is marked right to left / not
  order    these strings stand in the Word and EPUB text in this order
  cells    every value stands in both Excel sheets (by borders and by data) as text or as the number it shows
  shown    figures as the page shows them, left to right: LibreOffice's print of the Word and RTF files
           (NAME.print.txt, NAME.rtfprint.txt: pdftotext -raw) shows each the same way, not turned round
  figures  each stands whole, as typed (with the words typed beside it, where given), in the text of Word,
           PowerPoint, EPUB (its pictures' texts too) and in both sheets (each of its words holding a digit)
  tables   each table's rows in reading order (a right-to-left row from its right): Word, PowerPoint and both
           sheets hold them so, the table (sheet) marked right to left where `rtl_tables` is true
and for every case: LibreOffice's print of the Word file (NAME.print.pdf) draws no letter cut off.
"""
import json, os, re, shutil, subprocess, sys, tempfile, unicodedata, zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data", "rtl_producers")
NBSP, LRI, PDI = "\u00a0", "\u2066", "\u2069"

HE = ["ועדת התכנון המחוזית אישרה אתמול את התוכנית להרחבת הנמל הצפוני לאחר דיון ארוך שנמשך עד שעות הערב, "
      "ולפי התוכנית יוקמו שני רציפים חדשים ומסוף מטען מודרני (העבודות יחלו בתחילת השנה הבאה בכפוף לאישור המשרד).",
      "ראש העירייה אמר כי מדובר בצעד חשוב לעתיד הכלכלה המקומית המתחדשת.",
      "המשרד יפרסם דוח מעקב מפורט בכל רבעון, והדוח הראשון יוגש לוועדה בסוף שנת 2025 כולל ריבית שנתית של 3.75% "
      "על ההלוואות לזמן ארוך."]
AR = ["أعلنت البلدية عن خطة جديدة لتطوير الحدائق العامة في المناطق القديمة، وتشمل الخطة زراعة النخيل وإنشاء "
      "ممرات للمشاة وتركيب مقاعد جديدة في كل حديقة قبل بداية الصيف المقبل.",
      "وقال رئيس البلدية إن المشروع سيوفر فرص عمل لشباب المدينة.",
      "نشست اعضای شورا در پایان هفته برگزار شد و گزارش مالی سال گذشته به تصویب رسید."]
FIG = ["ההשקעה הכוללת מוערכת ב־4" + NBSP + "686 מיליון שקלים, והתשואה הצפויה היא " + LRI + "-4.3" + PDI
       + " אחוזים בשנה הראשונה.",
       "המחיר עלה ב־12.5% לעומת השנה שעברה, והיתרה עומדת על 1" + NBSP + "250" + NBSP + "000 שקלים."]
EN_QUOTING = ['The committee adopted the plan called "خطة التطوير الحضري" and the annex named "ملحق التمويل" '
              'after a short debate in March of that year.',
              "Office address: the branch at الشارقة opens on Monday."]
AR_LATIN = ["\u200fHorizon، شركة الشحن الجديدة في الميناء، وقّعت عقدا مع Marine"]

CAL_HEAD = ["פריט", "2024", "2025", "שינוי"]
CAL_ROWS = [["מכירות", 4686, 5120.5, -4.3], ["הוצאות", 1250, 1180.25, 7.1]]

CLEAN = dict.fromkeys(map(ord, "\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069\u0640"))


def norm(s):
    s = unicodedata.normalize("NFKC", unicodedata.normalize("NFKC", str(s)).translate(CLEAN))
    return " ".join(s.split())


def pango(text, out, font, rtl=True, justify=True, line_spacing=None, width=380):
    args = ["pango-view", "--no-display", "--output=" + out, "--width=%d" % width, "--margin=40",
            "--font=" + font, "--hinting=none"]
    if line_spacing:
        args.append("--line-spacing=%g" % line_spacing)
    if rtl:
        args += ["--rtl", "--align=right"]
    if justify:
        args.append("--justify")
    with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8", delete=False) as f:
        f.write("\n".join(text) + "\n")
    try:
        subprocess.run(args + [f.name], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    finally:
        os.unlink(f.name)


def pango_cases():
    plain = lambda ts: [t.replace(NBSP, " ").translate(CLEAN) for t in ts]
    he_report, fa_report = [b[1] for b in HE_REPORT], [b[1] for b in FA_REPORT]
    return {
        "pango_he_justified": ((HE, "Noto Sans Hebrew 12", True, True), {"paras": HE, "rtl": HE, "order": HE}),
        "pango_he_ragged": ((HE, "Noto Sans Hebrew 12", True, False), {"paras": HE, "rtl": HE, "order": HE}),
        "pango_ar_justified": ((AR, "Noto Naskh Arabic 13", True, True), {"paras": AR, "rtl": AR, "order": AR}),
        "pango_ar_justified_16": ((AR, "Noto Naskh Arabic 16", True, True), {"paras": AR, "rtl": AR, "order": AR}),
        # The one-line paragraph nearly fills its line: the widths below leave it a little less room
        # than the next paragraph's first word needs.
        "pango_ar_full_line_12": ((AR, "Noto Naskh Arabic 12", True, True, None, 290),
                                  {"paras": AR, "rtl": AR, "order": AR}),
        "pango_ar_full_line_20": ((AR, "Noto Naskh Arabic 20", True, True, None, 462),
                                  {"paras": AR, "rtl": AR, "order": AR}),
        "pango_he_full_line": ((HE, "Noto Sans Hebrew 16", True, True, None, 526), {"paras": HE, "rtl": HE, "order": HE}),
        "pango_ar_justified_amiri": ((AR, "Amiri 13", True, True), {"paras": AR, "rtl": AR, "order": AR}),
        "pango_ar_justified_spaced": ((AR, "Noto Naskh Arabic 13", True, True, 1.6),
                                      {"paras": AR, "rtl": AR, "order": AR}),
        "pango_ar_ragged": ((AR, "Noto Naskh Arabic 13", True, False), {"paras": AR, "rtl": AR, "order": AR}),
        "pango_he_figures": ((FIG, "Noto Sans Hebrew 12", True, True),
                             {"paras": plain(FIG), "rtl": plain(FIG), "shown": ["4 686", "-4.3", "1 250 000", "12.5%"]}),
        "pango_en_quoting": ((EN_QUOTING, "Noto Sans 12", False, False),
                             {"paras": EN_QUOTING, "ltr": EN_QUOTING, "order": EN_QUOTING}),
        "pango_en_quoting_justified": ((EN_QUOTING, "Noto Sans 12", False, True),
                                       {"paras": EN_QUOTING, "ltr": EN_QUOTING, "order": EN_QUOTING}),
        "pango_en_quoting_serif": ((EN_QUOTING, "Noto Serif 14", False, False),
                                   {"paras": EN_QUOTING, "ltr": EN_QUOTING, "order": EN_QUOTING}),
        "pango_ar_latin_start": ((AR_LATIN, "Noto Naskh Arabic 13", True, False),
                                 {"paras": AR_LATIN, "rtl": AR_LATIN}),
        "pango_he_report": ((he_report, "Noto Sans Hebrew 12", True, True), {"paras": he_report, "rtl": he_report,
                                                                             "order": he_report}),
        "pango_fa_report": ((fa_report, "Noto Naskh Arabic 12", True, True), {"paras": fa_report, "rtl": fa_report,
                                                                              "order": fa_report}),
        # The typed "06-4637700" after Arabic letters is two Arabic numbers and a hyphen: every producer here
        # prints it "4637700-06", left to right, as the bidirectional algorithm shows it.
        "pango_ar_fig_phone": (([FIG_AR_PHONE[0][1]], "Noto Naskh Arabic 12", True, True),
                               {"paras": [FIG_AR_PHONE[0][1]], "rtl": [FIG_AR_PHONE[0][1]], "figures": ["06-4637700"]}),
    }


# A table typed as rows of tab-separated cells, each figure cell set against a tab stop (pango-view lays out a
# serialised layout, which is how it takes tab stops and their alignment).
PANGO_AR_TABLE = [["البند", "المبلغ", "العدد", "التاريخ", "الوقت"],
                  ["رواتب الموظفين", "2,350,000", "1,240", "28/10/2024", "09:00"],
                  ["مصاريف التشغيل", "980,500", "-75", "14/01/2026", "16:45"],
                  ["الصيانة", "12,750", "860", "03/02/2025", "11:30"]]
PANGO_AR_TABLE_SHOWN = ["2,350,000", "1,240", "28/10/2024", "14/01/2026", "09:00", "980,500", "-75"]


def pango_table(rows, out, font, align="right", stops=(170, 250, 330, 410)):
    """`rows` (reading order, a row's first cell at the right) set by pango-view as a right-to-left layout whose
    cells part at tab stops of `align`ment (in points from the layout's start)."""
    layout = {"context": {"font": font, "base-dir": "rtl", "round-glyph-positions": True},
              "text": "\n".join("\t".join(r) for r in rows), "font": font, "alignment": "right",
              "tabs": {"positions-in-pixels": False,
                       "positions": [{"position": x * 1024, "alignment": align} for x in stops]}}
    with tempfile.NamedTemporaryFile("w", suffix=".json", encoding="utf-8", delete=False) as f:
        json.dump(layout, f, ensure_ascii=False, indent=1)
    try:
        # pango-view reads the serialised layout from the file it is given as its text.
        subprocess.run(["pango-view", "--no-display", "--output=" + out, "--margin=40", "--serialized=" + f.name,
                        f.name], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    finally:
        os.unlink(f.name)


def pango_table_cases():
    """NAME: (font, tab stops' alignment)."""
    return {"pango_ar_fig_table": ("Noto Naskh Arabic 12", "right"),
            "pango_ar_fig_table_left": ("Noto Naskh Arabic 12", "left"),
            "pango_ar_fig_table_amiri": ("Amiri 12", "right")}


def calc_case(tmp):
    cell = lambda v: (f'<table:table-cell office:value-type="float" office:value="{v}"><text:p>{v}</text:p>'
                      f'</table:table-cell>' if not isinstance(v, str) else
                      f'<table:table-cell office:value-type="string"><text:p>{v}</text:p></table:table-cell>')
    rows = "".join("<table:table-row>" + "".join(map(cell, r)) + "</table:table-row>" for r in [CAL_HEAD] + CAL_ROWS)
    ns = " ".join(f'xmlns:{k}="urn:oasis:names:tc:opendocument:xmlns:{v}"' for k, v in (
        ("office", "office:1.0"), ("style", "style:1.0"), ("text", "text:1.0"), ("table", "table:1.0"),
        ("fo", "xsl-fo-compatible:1.0")))
    doc = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document {ns} office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:styles><style:default-style style:family="table-cell"><style:text-properties style:font-name-complex="Noto Sans Hebrew"
 fo:font-size="12pt" style:font-size-complex="12pt"/></style:default-style></office:styles>
<office:automatic-styles><style:style style:name="ta1" style:family="table"><style:table-properties
 table:display="true" style:writing-mode="rl-tb"/></style:style></office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="גיליון1" table:style-name="ta1">{rows}</table:table>
</office:spreadsheet></office:body></office:document>'''
    with open(os.path.join(tmp, "calc_he_sheet.fods"), "w", encoding="utf-8") as f:
        f.write(doc)
    values = [str(v) for r in [CAL_HEAD] + CAL_ROWS for v in r]
    return {"cells": values, "rtl": ["מכירות", "הוצאות"], "shown": ["-4.3", "5120.5", "1180.25"]}


IMP_HE = ["דוח הרבעון של האגודה מציג עלייה של 12% במספר החברים, ובסך הכל 4,686 חברים פעילים בסוף השנה. "
          "ההכנסות הגיעו ל-1,250.75 שקלים (לאחר ניכוי הוצאות).",
          "הוועד החליט להמשיך את התוכנית גם בשנת 2025.",
          'The report by "Horizon Marine" covers a -4.3% change.']
IMP_AR = ["يقدم التقرير السنوي للجمعية نظرة شاملة على أنشطتها خلال عام 2024، إذ ارتفع عدد الأعضاء إلى 4,686 "
          "عضوا، وبلغت الإيرادات 1,250.75 دينارا.",
          "قررت اللجنة مواصلة البرنامج في العام القادم (بين 09:00 و16:00)."]


def impress_cases(tmp):
    """Slides from LibreOffice Impress (the cases are listed at the top of this file); the complex-script
    face named is a wish: without a font declaration LibreOffice sets the letters in its fallback face."""
    ns = " ".join(f'xmlns:{k}="urn:oasis:names:tc:opendocument:xmlns:{v}"' for k, v in (
        ("office", "office:1.0"), ("style", "style:1.0"), ("text", "text:1.0"), ("draw", "drawing:1.0"),
        ("fo", "xsl-fo-compatible:1.0"), ("svg", "svg-compatible:1.0"), ("presentation", "presentation:1.0")))
    para = lambda style, font, mode, align: (
        f'<style:style style:name="{style}" style:family="paragraph"><style:paragraph-properties '
        f'fo:text-align="{align}" style:writing-mode="{mode}" fo:margin-bottom="0.2cm"/><style:text-properties '
        f'fo:font-size="18pt" style:font-size-complex="18pt" style:font-name-complex="{font}"/></style:style>')
    box = lambda x, paras: (f'<draw:frame draw:style-name="gr1" svg:x="{x}cm" svg:y="2cm" svg:width="12cm" '
                            f'svg:height="12cm"><draw:text-box>' + "".join(
                                f'<text:p text:style-name="{st}">{t}</text:p>' for st, t in paras) +
                            '</draw:text-box></draw:frame>')
    pages = {
        "impress_he_box": ("Noto Sans Hebrew", [(2, [("P1", IMP_HE[0]), ("P1", IMP_HE[1]), ("P2", IMP_HE[2])])],
                           {"paras": IMP_HE, "rtl": IMP_HE[:2], "ltr": IMP_HE[2:], "order": IMP_HE,
                            "shown": ["4,686", "1,250.75", "2025"]}),
        "impress_ar_boxes": ("Noto Naskh Arabic", [(14, [("P1", IMP_AR[0]), ("P1", IMP_AR[1])]),
                                                   (1, [("P1", IMP_AR[1] + " " + IMP_AR[0])])],
                             {"paras": IMP_AR + [IMP_AR[1] + " " + IMP_AR[0]], "rtl": IMP_AR,
                              "shown": ["4,686", "1,250.75", "09:00"]}),
    }
    wants = {}
    for name, (font, boxes, want) in pages.items():
        doc = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document {ns} office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:automatic-styles>{para("P1", font, "rl-tb", "justify")}{para("P2", font, "lr-tb", "start")}
<style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="none"
 draw:auto-grow-height="true" fo:min-height="1cm"/></style:style></office:automatic-styles>
<office:body><office:presentation><draw:page draw:name="s1">{"".join(box(x, ps) for x, ps in boxes)}</draw:page>
</office:presentation></office:body></office:document>'''
        with open(os.path.join(tmp, name + ".fodp"), "w", encoding="utf-8") as f:
            f.write(doc)
        wants[name] = want
    return wants


XE_HE = ["דוח הרבעון של אגודת הספרנים",
         "האגודה סיכמה רבעון פעיל במיוחד, עם עלייה במספר החברים ובמספר הסדנאות שנערכו בספריות הציבוריות "
         "ברחבי הארץ. הסדנאות עסקו בעיקר בקטלוג ספרים ישנים ובשימור כתבי יד.",
         "בחודש האחרון נחתם הסכם חדש עם הספרייה הלאומית, ולפיו יועברו אליה עותקים דיגיטליים של האוספים "
         "המקומיים. העבודה צפויה להימשך כשנה (בהתאם לתקציב שיאושר).",
         "במהלך הרבעון הצטרפו לאגודה מאה ועשרים חברים חדשים, רובם ספרנים צעירים שסיימו את לימודיהם "
         "בשנה האחרונה. הוועד מתכנן עבורם מפגש היכרות בתחילת החורף.",
         "לבסוף הוחלט להגדיל את מלגות ההשתלמות לספרנים בפריפריה, ולפתוח קורס מקוון בנושא ניהול מידע."]
XE_AR = ["افتتحت المكتبة العامة قاعة جديدة للقراءة تتسع لمئة وعشرين زائرا، وزودت القاعة بأجهزة حاسوب "
         "حديثة وشبكة لاسلكية مجانية لجميع الزوار.",
         "وبلغ عدد الكتب المعارة خلال العام الماضي 9500 كتاب، وهو رقم يفوق ما سجل في الأعوام السابقة.",
         "وتستعد المكتبة لتنظيم معرض للكتاب في الربيع المقبل بمشاركة دور نشر محلية وعربية."]


# XE_HE with figures in its lines: a year, a percentage, a grouped amount.
XE_HE_FIGURES = [XE_HE[0],
                 "האגודה סיכמה את שנת 2025 עם עלייה של 12.5% במספר החברים ובמספר הסדנאות שנערכו בספריות "
                 "הציבוריות ברחבי הארץ. הסדנאות עסקו בעיקר בקטלוג ספרים ישנים ובשימור כתבי יד.",
                 XE_HE[2].replace("כשנה", "כ־14 חודשים"),
                 XE_HE[3].replace("מאה ועשרים", "120"),
                 XE_HE[4]]


def xe_hebrew_columns(texts, spread="", size=12, ragged=False):
    return r"""\documentclass[%dpt]{article}
\usepackage[a5paper,margin=1.6cm]{geometry}
\usepackage{polyglossia}\usepackage{multicol}
\setmainlanguage{hebrew}\setotherlanguage{english}
\newfontfamily\hebrewfont[Script=Hebrew]{David CLM}
\setlength{\parindent}{0pt}\setlength{\parskip}{4pt}\pagestyle{empty}%s
\begin{document}
\begin{center}\Large %s\end{center}
\begin{multicols}{2}%s
%s
\end{multicols}
\end{document}
""" % (size, spread, texts[0], r"\raggedleft" if ragged else "",
       "\n\n".join(t.replace("%", r"\%") for t in texts[1:]))


def xelatex_sources():
    he = xe_hebrew_columns(XE_HE)
    ar = r"""\documentclass[12pt]{article}
\usepackage[a5paper,margin=1.6cm]{geometry}
\usepackage{polyglossia}
\setmainlanguage{arabic}\setotherlanguage{english}
\newfontfamily\arabicfont[Script=Arabic]{Amiri}
\setlength{\parindent}{0pt}\setlength{\parskip}{8pt}\pagestyle{empty}
\begin{document}
%s
\end{document}
""" % "\n\n".join(XE_AR)
    return {"xe_he_two_columns": (he, {"paras": XE_HE, "rtl": XE_HE, "order": XE_HE}),
            "xe_he_spaced": (xe_hebrew_columns(XE_HE, "\\linespread{1.5}"), {"paras": XE_HE, "rtl": XE_HE, "order": XE_HE}),
            "xe_he_two_columns_10": (xe_hebrew_columns(XE_HE, size=10), {"paras": XE_HE, "rtl": XE_HE, "order": XE_HE}),
            "xe_he_two_columns_11": (xe_hebrew_columns(XE_HE, size=11), {"paras": XE_HE, "rtl": XE_HE, "order": XE_HE}),
            "xe_he_ragged": (xe_hebrew_columns(XE_HE, ragged=True), {"paras": XE_HE, "rtl": XE_HE, "order": XE_HE}),
            "xe_he_ragged_11": (xe_hebrew_columns(XE_HE, size=11, ragged=True),
                                {"paras": XE_HE, "rtl": XE_HE, "order": XE_HE}),
            "xe_he_ragged_spaced": (xe_hebrew_columns(XE_HE, "\\linespread{1.5}", ragged=True),
                                    {"paras": XE_HE, "rtl": XE_HE, "order": XE_HE}),
            "xe_he_ragged_figures": (xe_hebrew_columns(XE_HE_FIGURES, ragged=True),
                                     {"paras": XE_HE_FIGURES, "rtl": XE_HE_FIGURES, "order": XE_HE_FIGURES}),
            "xe_he_figures": (xe_hebrew_columns(XE_HE_FIGURES),
                              {"paras": XE_HE_FIGURES, "rtl": XE_HE_FIGURES, "order": XE_HE_FIGURES}),
            "xe_ar_paragraphs": (ar, {"paras": XE_AR, "rtl": XE_AR, "order": XE_AR})}


LUA_UR = ["شہر کی لائبریری نے اس سال بچوں کے لیے ایک نیا کمرہ کھولا ہے جس میں کہانیوں کی کتابیں اور رنگین "
          "تصویریں رکھی گئی ہیں اور ہر شام ایک استاد بچوں کو کہانی سناتا ہے۔",
          "اساتذہ کا کہنا ہے کہ طلبہ اب پہلے سے زیادہ وقت مطالعے میں گزارتے ہیں اور ہر ہفتے نئی کتابیں مانگتے ہیں۔",
          "لائبریری کی انتظامیہ اگلے مہینے ایک کتاب میلہ بھی منعقد کرے گی۔"]

LUA_UR_TIGHT = [
    "پاکستان کا دارالحکومت اسلام آباد ہے اور یہ شہر اپنے خوبصورت پہاڑوں اور سبزہ زاروں کی وجہ سے مشہور ہے۔ "
    "یہاں ہر سال ہزاروں سیاح آتے ہیں اور مارگلہ کی پہاڑیوں پر سیر کرتے ہیں۔",
    "شہر کا موسم سردیوں میں ٹھنڈا اور گرمیوں میں گرم رہتا ہے، لیکن بہار کا موسم سب سے اچھا سمجھا جاتا ہے جب "
    "باغوں میں پھول کھلتے ہیں۔",
    "دریا کے کنارے واقع گاؤں میں زندگی سادہ ہے اور لوگ صبح سویرے کھیتوں کی طرف روانہ ہو جاتے ہیں۔"]

# LUA_UR with figures in its lines.
LUA_UR_FIGURES = [
    "شہر کی لائبریری نے سال 2025 میں بچوں کے لیے ایک نیا کمرہ کھولا ہے جس میں 1250 کتابیں اور رنگین تصویریں رکھی "
    "گئی ہیں۔",
    "اساتذہ کا کہنا ہے کہ طلبہ اب پہلے سے 12.5% زیادہ وقت مطالعے میں گزارتے ہیں اور ہر ہفتے نئی کتابیں مانگتے ہیں۔"]


def lua_urdu(texts, setting=""):
    return r"""\documentclass[12pt]{article}
\usepackage[a5paper,margin=1.6cm]{geometry}
\usepackage[bidi=basic]{babel}
\babelprovide[import,main]{urdu}
\babelfont{rm}[Renderer=HarfBuzz]{Noto Nastaliq Urdu}
\setlength{\parindent}{0pt}\setlength{\parskip}{8pt}\pagestyle{empty}%s
\begin{document}
%s
\end{document}
""" % (setting, "\n\n".join(t.replace("%", r"\%") for t in texts))


def lualatex_sources():
    # The sheets hold the words whole: those with a gap inside them and those after a blank of a
    # tenth of an em.
    want = {"paras": LUA_UR, "rtl": LUA_UR, "order": LUA_UR,
            "cells": ["لائبریری", "کہانیوں", "تصویریں", "اساتذہ", "مطالعے", "مانگتے", "اگلے"]}
    return {"lua_ur_justified": (lua_urdu(LUA_UR), want),
            "lua_ur_ragged": (lua_urdu(LUA_UR, "\\raggedright"), want),
            "lua_ur_14": (lua_urdu(LUA_UR, "\\AtBeginDocument{\\fontsize{14}{24}\\selectfont}"), want),
            "lua_ur_spaced": (lua_urdu(LUA_UR, "\\linespread{1.5}"), want),
            "lua_ur_tight": (lua_urdu(LUA_UR_TIGHT), {"paras": LUA_UR_TIGHT, "rtl": LUA_UR_TIGHT, "order": LUA_UR_TIGHT,
                                                      "cells": ["اپنے", "پہاڑیوں", "سردیوں", "ٹھنڈا", "سویرے"]}),
            "lua_ur_figures": (lua_urdu(LUA_UR_FIGURES), {"paras": LUA_UR_FIGURES, "rtl": LUA_UR_FIGURES,
                                                          "order": LUA_UR_FIGURES, "shown": ["2025", "1250"]})}


def make_xelatex(outdir, engine="xelatex"):
    os.makedirs(outdir, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, (tex, _) in (xelatex_sources() if engine == "xelatex" else lualatex_sources()).items():
            src = os.path.join(tmp, name + ".tex")
            with open(src, "w", encoding="utf-8") as f:
                f.write(tex)
            subprocess.run([engine, "-interaction=nonstopmode", "-output-directory", tmp, src], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            shutil.copy(os.path.join(tmp, name + ".pdf"), os.path.join(outdir, name + ".pdf"))


# ---- pages as a document is typed: one description, set by Qt, wkhtmltopdf and LibreOffice Writer ----
#
# A page is a list of blocks, each a tuple:
#   ("h", text)              a heading
#   ("p", text)              a paragraph; "[*]" in it marks a footnote call (Writer), whose text follows:
#   ("p", text, note)
#   ("ul", [items]), ("ol", [items])   a bulleted list, a numbered list
#   ("ol", [items], ")")     a numbered list whose numbers end in a bracket (Writer)
#   ("table", rows)          rows in reading order (a right-to-left row from its right); a cell is a text or
#                            (text, rows spanned, columns spanned); slots a spanned cell covers are left out
# What the readers must see is drawn from the same blocks by `page_wants`.

NOTE = "[*]"


def xml(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def block_notes(b):
    """The texts of a paragraph's footnotes, one for each NOTE in it: the block's third item, a text or a list."""
    if len(b) < 3:
        return []
    return [b[2]] if isinstance(b[2], str) else list(b[2])


def cell_parts(c):
    return (c, 1, 1) if isinstance(c, str) else c


def html_page(blocks, font, size, rtl, justify, width_mm, mirror_tables):
    """HTML for Qt and wkhtmltopdf. Qt lays a table out from the left whatever its direction, so a Qt
    page's right-to-left table lists its cells from the right (`mirror_tables`): as the page shows it."""
    align = "justify" if justify else ("right" if rtl else "left")
    out = []
    for b in blocks:
        kind = b[0]
        if kind in ("h", "p"):
            tag = "h3" if kind == "h" else "p"
            out.append(f"<{tag}>{xml(b[1].replace(NOTE, ''))}</{tag}>")
        elif kind in ("ul", "ol"):
            out.append(f"<{kind}>" + "".join(f"<li>{xml(t)}</li>" for t in b[1]) + f"</{kind}>")
        elif kind == "table":
            rows = []
            for i, r in enumerate(b[1]):
                cells = [cell_parts(c) for c in r]
                if mirror_tables and rtl:
                    cells = cells[::-1]
                tag = "th" if i == 0 else "td"
                rows.append("<tr>" + "".join(
                    f'<{tag}{f" rowspan={rs}" if rs > 1 else ""}{f" colspan={cs}" if cs > 1 else ""}>{xml(t)}</{tag}>'
                    for t, rs, cs in cells) + "</tr>")
            out.append('<table border="1" cellspacing="0" cellpadding="4"'
                       + (' align="right"' if rtl and mirror_tables else "") + ">" + "".join(rows) + "</table>")
    direction = ' dir="rtl"' if rtl else ""
    return (f'<html><head><meta charset="utf-8"><style>body {{ font-family: "{font}"; font-size: {size}pt; }} '
            f'p, li {{ text-align: {align}; margin-top: 0; margin-bottom: 8pt; }} h3 {{ font-size: {size + 3}pt; }} '
            f'th, td {{ text-align: {"right" if rtl else "left"}; }}</style></head>'
            f'<body><div{direction} style="width: {width_mm}mm">' + "\n".join(out) + "</div></body></html>")


def qt(blocks, out, font, size=12, rtl=True, justify=True, width=150, tool=None):
    """A page of a Qt application: QTextDocument printed by QPdfWriter (tests/tools/qt_text_pdf.cpp)."""
    with tempfile.NamedTemporaryFile("w", suffix=".html", encoding="utf-8", delete=False) as f:
        f.write(html_page(blocks, font, size, rtl, justify, width, True))
    args = [tool, "--font", font, "--size", str(size), "--width", str(width)]
    args += ["--rtl"] * rtl + ["--justify"] * justify
    try:
        # The tool may be built with the sanitizers: Qt's own allocations kept until exit are no fault of a page.
        subprocess.run(args + [f.name, out], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=120, env={**os.environ, "ASAN_OPTIONS": "detect_leaks=0"})
    finally:
        os.unlink(f.name)


def wkhtml(blocks, out, font, size=12, rtl=True, justify=True, width=150):
    """A page of wkhtmltopdf (Qt WebKit), A4 at its default margins and shrinking."""
    with tempfile.NamedTemporaryFile("w", suffix=".html", encoding="utf-8", delete=False) as f:
        f.write(html_page(blocks, font, size, rtl, justify, width, False))
    try:
        subprocess.run(["wkhtmltopdf", "-q", "-s", "A4", "--encoding", "utf-8", f.name, out], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    finally:
        os.unlink(f.name)


ODF_NS = " ".join(f'xmlns:{k}="urn:oasis:names:tc:opendocument:xmlns:{v}"' for k, v in (
    ("office", "office:1.0"), ("style", "style:1.0"), ("text", "text:1.0"), ("table", "table:1.0"),
    ("fo", "xsl-fo-compatible:1.0"), ("svg", "svg-compatible:1.0")))


def fodt(blocks, font, size=12, rtl=True, justify=True, columns=1, width_cm=16):
    """A LibreOffice Writer document (flat ODF), A4; with `columns` the blocks after the first stand in a
    section of that many balanced columns (a paragraph runs on from the end of one column into the next), the
    first at the right on a right-to-left page."""
    wm = "rl-tb" if rtl else "lr-tb"
    align = "justify" if justify else "end"
    body, notes = [], 0
    for b in blocks:
        kind = b[0]
        if kind in ("h", "p"):
            text = xml(b[1])
            for note in block_notes(b):
                notes += 1
                text = text.replace(NOTE, f'<text:note text:id="n{notes}" text:note-class="footnote"><text:note-citation>'
                                          f'{notes}</text:note-citation><text:note-body><text:p text:style-name="Note">'
                                          + xml(note) + "</text:p></text:note-body></text:note>", 1)
            body.append(f'<text:p text:style-name="{"H" if kind == "h" else "J"}">{text}</text:p>')
        elif kind in ("ul", "ol"):
            style = "Bullets" if kind == "ul" else "NumbersBracket" if b[2:] == (")",) else "Numbers"
            body.append(f'<text:list text:style-name="{style}">' + "".join(
                f'<text:list-item><text:p text:style-name="J">{xml(t)}</text:p></text:list-item>' for t in b[1])
                        + "</text:list>")
        elif kind == "table":
            rows, ncols = b[1], sum(cell_parts(c)[2] for c in b[1][0])
            covered, xrows = set(), []
            for r, row in enumerate(rows):
                cells, col, it = [], 0, iter(row)
                while col < ncols:
                    if (r, col) in covered:
                        cells.append("<table:covered-table-cell/>")
                        col += 1
                        continue
                    t, rs, cs = cell_parts(next(it))
                    for dr in range(rs):
                        for dc in range(cs):
                            if dr or dc:
                                covered.add((r + dr, col + dc))
                    span = (f' table:number-rows-spanned="{rs}"' if rs > 1 else "") + (
                        f' table:number-columns-spanned="{cs}"' if cs > 1 else "")
                    cells.append(f'<table:table-cell table:style-name="Cell" office:value-type="string"{span}>'
                                 f'<text:p text:style-name="{"CH" if r == 0 else "C"}">{xml(t)}</text:p>'
                                 "</table:table-cell>")
                    col += 1
                xrows.append("<table:table-row>" + "".join(cells) + "</table:table-row>")
            body.append(f'<table:table table:name="T{len(body)}" table:style-name="Tbl"><table:table-column '
                        f'table:number-columns-repeated="{ncols}"/>' + "".join(xrows) + "</table:table>")
    para = lambda name, al, extra="": (
        f'<style:style style:name="{name}" style:family="paragraph"><style:paragraph-properties fo:text-align="{al}" '
        f'style:writing-mode="{wm}" fo:margin-bottom="0.2cm"/>{extra}</style:style>')
    bold = 'fo:font-weight="bold" style:font-weight-complex="bold"'
    big = f'<style:text-properties {bold} fo:font-size="{size + 3}pt" style:font-size-complex="{size + 3}pt"/>'
    small = f'<style:text-properties fo:font-size="{size - 2}pt" style:font-size-complex="{size - 2}pt"/>'
    level = lambda kind, attrs: (
        f'<text:list-level-style-{kind} text:level="1" {attrs}><style:list-level-properties '
        'text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment '
        'text:label-followed-by="listtab" text:list-tab-stop-position="1.27cm" fo:text-indent="-0.635cm" '
        f'fo:margin-left="1.27cm"/></style:list-level-properties></text:list-level-style-{kind}>')
    if columns > 1:
        body[1:] = ['<text:section text:style-name="Cols" text:name="Columns">' + "".join(body[1:]) + "</text:section>"]
    margin = (21 - width_cm) / 2
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document {ODF_NS} office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="{font}" svg:font-family="&apos;{font}&apos;"/>
 <style:font-face style:name="Liberation Serif" svg:font-family="&apos;Liberation Serif&apos;"/></office:font-face-decls>
<office:styles>
 <style:default-style style:family="paragraph"><style:paragraph-properties style:writing-mode="{wm}"/>
  <style:text-properties style:font-name="Liberation Serif" fo:font-size="{size}pt" style:font-name-complex="{font}"
   style:font-size-complex="{size}pt"/></style:default-style>
 <style:style style:name="Standard" style:family="paragraph" style:class="text"/>
</office:styles>
<office:automatic-styles>
 {para("J", align)}{para("H", "center", big)}{para("C", "start")}{para("CH", "center", f"<style:text-properties {bold}/>")}
 {para("Note", "start", small)}
 <style:style style:name="Tbl" style:family="table"><style:table-properties style:width="{width_cm}cm"
  table:align="margins" style:writing-mode="{wm}"/></style:style>
 <style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:padding="0.1cm"
  fo:border="0.5pt solid #000000"/></style:style>
 <text:list-style style:name="Bullets">{level("bullet", 'text:bullet-char="•"')}</text:list-style>
 <text:list-style style:name="Numbers">{level("number", 'style:num-format="1" style:num-suffix="."')}</text:list-style>
 <text:list-style style:name="NumbersBracket">{level("number", 'style:num-format="1" style:num-suffix=")"')}</text:list-style>
 <style:page-layout style:name="A4"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"
  fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="{margin}cm" fo:margin-right="{margin}cm"
  style:writing-mode="{wm}"/></style:page-layout>
 <style:style style:name="Cols" style:family="section"><style:section-properties style:writing-mode="{wm}">
  <style:columns fo:column-count="{columns}" fo:column-gap="0.8cm"/></style:section-properties></style:style>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="A4"/></office:master-styles>
<office:body><office:text>
{"".join(body)}
</office:text></office:body></office:document>'''


def page_wants(blocks, rtl=True, producer=""):
    """What every reader must see of a page made from `blocks`: each heading, paragraph, list item and
    footnote one paragraph (a list item with its marker as the page shows it: "1.", and "•" where the
    producer sets it as a letter, as Writer does (Qt and WebKit draw a disc); a footnote call as its figure
    after the word), marked with the page's direction where it holds right-to-left letters,
    in order; every cell in both sheets; each table's rows in the page's order, the table marked right to
    left on a right-to-left page."""
    paras, notes, cells, tables = [], [], [], []
    for b in blocks:
        if b[0] in ("h", "p"):
            text = b[1]
            for note in block_notes(b):
                call = str(len(notes) + 1) if producer == "writer" else ""
                text = text.replace(NOTE, call, 1)
                if producer == "writer":
                    notes.append(call + " " + note)
            paras.append(text)
        elif b[0] == "ul":
            paras += [("• " if producer == "writer" else "") + t for t in b[1]]
        elif b[0] == "ol":
            paras += [f"{i}{b[2] if len(b) > 2 else '.'} {t}" for i, t in enumerate(b[1], 1)]
        elif b[0] == "table":
            rows = [[cell_parts(c)[0] for c in r] for r in b[1]]
            tables.append(rows)
            cells += [c for r in rows for c in r]
    has_rtl = lambda t: any(unicodedata.bidirectional(c) in ("R", "AL") for c in t)
    want = {"paras": paras + notes, "order": paras}
    want["rtl" if rtl else "ltr"] = [t for t in paras + notes if has_rtl(t)]
    if cells:
        want["cells"], want["tables"], want["rtl_tables"] = cells, tables, rtl
    return want


HE_REPORT = [("h", "דוח התחבורה הציבורית לשנת 2024"),
             ("p", "לפי הדוח, מספר הנוסעים ברכבות ובאוטובוסים עלה בשנה החולפת ב-6.3% לעומת השנה הקודמת, והגיע לשיא "
                   "של כל הזמנים בחודשי הקיץ."),
             ("p", "משרד התחבורה מסר כי הקווים החדשים בצפון ובדרום הארץ תרמו לעלייה, וכי בכוונתו להוסיף השנה עוד 120 "
                   "אוטובוסים חשמליים לצי הקיים."),
             ("p", "עם זאת, הדוח מציין כי שביעות הרצון של הנוסעים מדייקנות השירות נותרה נמוכה, במיוחד בשעות העומס "
                   "של הבוקר ובקווים הבין-עירוניים."),
             ("p", "הדוח המלא יפורסם באתר המשרד בסוף החודש.")]
AR_ARTICLE = [("h", "حملة التطعيم الوطنية"),
              ("p", "أطلقت وزارة الصحة حملة وطنية جديدة للتطعيم تستهدف أكثر من 250 ألف طفل في جميع المحافظات."),
              ("p", "وأوضح المتحدث الرسمي أن الحملة ستستمر حتى نهاية شهر مارس، وأن اللقاحات متوفرة مجانا في 1,200 مركز صحي."),
              ("p", "كما أشار إلى أن نسبة التغطية بلغت 87% في العام الماضي، وهي أعلى نسبة منذ عام 2015."),
              ("p", "ويمكن للمواطنين حجز المواعيد عبر تطبيق Sehhaty أو الاتصال بالرقم 937 (على مدار الساعة)."),
              ("p", "ولمزيد من المعلومات حول مواعيد الحملة وأماكن المراكز الصحية يمكن مراسلة البلدية عبر البريد "
                    "الإلكتروني info@city.gov.jo.")]
FA_REPORT = [("p", "گزارش سالانهٔ شرکت در سال ۱۴۰۲ نشان می‌دهد که درآمدها ۱۸٪ افزایش یافته و هزینه‌های جاری نسبت به "
                   "سال گذشته کاهش پیدا کرده است."),
             ("p", "مدیرعامل گفت محصول جدید NovaDesk در بازارهای داخلی و خارجی با استقبال خوبی روبه‌رو شده و فروش آن "
                   "در شش ماه دوم دو برابر شده است."),
             ("p", "جلسهٔ بعدی هیئت‌مدیره در تاریخ ۱۴۰۳/۰۲/۱۵ ساعت ۱۰:۳۰ در دفتر مرکزی تهران برگزار خواهد شد و گزارش "
                   "مالی سال به تصویب خواهد رسید.")]
# HE_REPORT with a footnote called at the end of a line inside a paragraph (at 14 cm in David CLM 12).
HE_NOTE = HE_REPORT[:2] + [("p", "משרד התחבורה מסר כי הקווים החדשים בצפון ובדרום הארץ תרמו לעלייה[*] וכי בכוונתו "
                                  "להוסיף השנה עוד 120 אוטובוסים חשמליים לצי הקיים ולהאריך את שעות הפעילות בסופי "
                                  "השבוע.", "לפי נתוני משרד התחבורה לחודש דצמבר.")] + HE_REPORT[3:]
AR_LISTS = [("p", "يشترط في المتقدم لشغل الوظيفة ما يلي:"),
            ("ul", ["أن يكون حاصلا على شهادة جامعية في المحاسبة أو إدارة الأعمال.",
                    "إتقان اللغتين العربية والإنجليزية كتابة ومحادثة.",
                    "خبرة لا تقل عن ثلاث سنوات في مجال مماثل.",
                    "القدرة على العمل ضمن فريق وتحت الضغط."]),
            ("p", "وتشمل مراحل التقديم ما يلي:"),
            ("ol", ["تعبئة نموذج الطلب الإلكتروني.", "إرفاق السيرة الذاتية والشهادات.",
                    "حضور المقابلة الشخصية في الموعد المحدد."]),
            ("p", "ترسل الطلبات قبل نهاية الشهر الجاري.")]
AR_TABLE = [("p", "يبين الجدول التالي الشركات التي أفصحت عن بياناتها خلال الربع الأول من العام:"),
            ("table", [["الشركة", "القطاع", "تاريخ الإفصاح", "عدد الموظفين", "الإيرادات"],
                       ["شركة الفجر للصناعات", "الصناعة", "2024/03/15", "1,250", "48.6"],
                       ["مجموعة النور القابضة", ("الخدمات", 2, 1), "2024/03/20", "860", "31.2"],
                       ["شركة الرمال للتجارة", "2024/03/28", "430", "12.9"]]),
            ("p", "وتخضع هذه البيانات للتدقيق من قبل هيئة الأوراق المالية قبل نشرها.")]


# Figures of every kind where a right-to-left page sets them: in table cells (grouped, dated, timed, signed),
# after a footnote call, at a line's start (a percentage), in a heading beside a Latin run, in a phone number,
# and Persian digits inside an English paragraph. Each case names the figures LibreOffice's print of the Word
# file must show as the page does ("shown").
FIG_HE_TABLE = [("p", "לוח הזמנים של הכנס השנתי:"),
                ("table", [["מושב", "תאריך", "שעה", "משתתפים", "שינוי"],
                           ["פתיחה", ("14/01/2026", 2, 1), "09:00", "1,240", "-12.5"],
                           ["הרצאות", "11:30", "2,350,000", "4.3"],
                           ["סיכום", "15/01/2026", "16:45", "860", "-0.75"]]),
                ("p", "ההרשמה לכנס תיסגר בסוף החודש.")]
FIG_HE_TABLE_FLAT = [FIG_HE_TABLE[0], ("table", [FIG_HE_TABLE[1][1][0], FIG_HE_TABLE[1][1][1],
                                                 ["הרצאות", "14/01/2026", "11:30", "2,350,000", "4.3"],
                                                 FIG_HE_TABLE[1][1][3]]), FIG_HE_TABLE[2]]
FIG_HE_TABLE_SHOWN = ["14/01/2026", "15/01/2026", "09:00", "16:45", "1,240", "2,350,000", "-12.5", "-0.75"]
# Footnote calls: one after a word, one after a year's full stop, one right after a figure.
FIG_HE_NOTES = [("h", "תולדות העיר העתיקה"),
                ("p", "העיר נוסדה לפי המסורת בידי סוחרים שהגיעו מן הדרום[*] ובנו בה שוק גדול ליד הנמל. החומה הראשונה "
                      "הוקמה סביב העיר העתיקה בשנת 1488.[*] היא חודשה ונבנתה מחדש במאה השמונה עשרה.",
                 ["לפי כתב יד שנמצא בארכיון העירוני.", "ראו את רשימת המבנים בנספח."]),
                ("p", "במפקד הראשון נמנו בעיר 12,500[*] תושבים, רובם סוחרים ובעלי מלאכה.",
                 "המפקד נערך בידי השלטונות."),
                ("p", "כיום העיר היא מרכז תיירות פעיל ומוקד לחוקרים מרחבי העולם.")]
# The calls as Writer numbers them: after a word, after a year's full stop, right after a figure.
FIG_HE_NOTES_READ = ["הדרום1 ובנו", "בשנת 1488.2 היא", "בעיר 12,5003 תושבים"]
FIG_AR_COLUMNS = [("h", "تقرير السكان والإسكان"),
                  ("p", "أظهرت نتائج المسح الوطني للسكان أن عدد الأسر في المدينة ارتفع خلال السنوات الخمس الماضية، "
                        "وأن متوسط حجم الأسرة انخفض إلى أربعة أفراد."),
                  ("p", "25% من الأسر تسكن في شقق مستأجرة، بينما تملك بقية الأسر مساكنها، وقد ارتفعت نسبة الملكية "
                        "بمقدار 3.5% منذ المسح السابق."),
                  ("p", "وتشير البيانات إلى أن 62% من المساكن الجديدة بنيت في الأحياء الشمالية، وأن الطلب على "
                        "الشقق الصغيرة يتزايد بين الشباب والأسر الجديدة."),
                  ("p", "وستنشر النتائج التفصيلية للمسح في تقرير خاص مطلع العام المقبل.")]
# A percentage after Arabic letters is an Arabic number, its sign set on its left ("%3.5" as the page shows
# it); one that starts a paragraph is a European number, its sign on its right ("25%"). Each reads as typed.
FIG_AR_PERCENT = ["25% من", "بمقدار 3.5% منذ", "أن 62% من"]
FIG_HE_HEADING = [("h", "כנס Open Data 2025 בתל אביב"),
                  ("p", "הכנס יתקיים במרכז הכנסים העירוני ויעסוק בשימוש במידע פתוח בשירותים הציבוריים."),
                  ("p", "ההרשמה פתוחה לכל המעוניינים עד סוף החודש.")]
FIG_AR_PHONE = [("p", "للاستفسار عن مواعيد الحملة وأماكن المراكز الصحية يرجى الاتصال بالرقم 06-4637700 خلال ساعات "
                      "الدوام الرسمي من الأحد إلى الخميس، أو زيارة أقرب مركز صحي في المحافظة."),
                ("p", "وتستقبل المراكز المراجعين دون موعد مسبق في أيام الحملة.")]
FIG_EN_PERSIAN = [("p", "The office in Tehran lists its opening hours as ۹ تا ۱۷ on weekdays, and visitors are asked to "
                        "book an appointment by telephone at least one day ahead."),
                  ("p", "The branch is closed on public holidays.")]


def figure_cases():
    """NAME: (producer, blocks, font, size, rtl, justify, width (mm; cm for Writer, with its columns), figures
    read: each stands whole, as typed, in every target, and those without letters are shown as printed in
    LibreOffice's print of the Word file). One property varies at a time: producer, font, alignment, spanning
    cells, figure kind."""
    return {
        "qt_he_fig_table": ("qt", FIG_HE_TABLE, "Noto Serif Hebrew", 12, True, True, 150, FIG_HE_TABLE_SHOWN),
        "qt_he_fig_table_flat": ("qt", FIG_HE_TABLE_FLAT, "Noto Serif Hebrew", 12, True, True, 150, FIG_HE_TABLE_SHOWN),
        "qt_he_fig_table_sans": ("qt", FIG_HE_TABLE, "Noto Sans Hebrew", 12, True, True, 150, FIG_HE_TABLE_SHOWN),
        "wk_he_fig_table": ("wk", FIG_HE_TABLE, "Noto Serif Hebrew", 12, True, True, 150, FIG_HE_TABLE_SHOWN),
        "lo_he_fig_table": ("writer", FIG_HE_TABLE, "Noto Serif Hebrew", 12, True, True, (1, 16), FIG_HE_TABLE_SHOWN),
        "lo_he_fig_notes": ("writer", FIG_HE_NOTES, "David CLM", 12, True, True, (1, 14), FIG_HE_NOTES_READ),
        "lo_he_fig_notes_ragged": ("writer", FIG_HE_NOTES, "David CLM", 12, True, False, (1, 14), FIG_HE_NOTES_READ),
        "lo_he_fig_notes_serif": ("writer", FIG_HE_NOTES, "Noto Serif Hebrew", 12, True, True, (1, 14),
                                  FIG_HE_NOTES_READ),
        "lo_ar_fig_columns": ("writer", FIG_AR_COLUMNS, "Noto Naskh Arabic", 12, True, True, (2, 16), FIG_AR_PERCENT),
        "lo_ar_fig_percent": ("writer", FIG_AR_COLUMNS, "Noto Naskh Arabic", 12, True, True, (1, 16), FIG_AR_PERCENT),
        "wk_he_fig_heading": ("wk", FIG_HE_HEADING, "Noto Sans Hebrew", 12, True, True, 150, [FIG_HE_HEADING[0][1]]),
        "qt_he_fig_heading": ("qt", FIG_HE_HEADING, "Noto Sans Hebrew", 12, True, True, 150, [FIG_HE_HEADING[0][1]]),
        "qt_ar_fig_phone": ("qt", FIG_AR_PHONE, "Noto Sans Arabic", 12, True, True, 120, ["06-4637700"]),
        "qt_ar_fig_phone_ragged": ("qt", FIG_AR_PHONE, "Noto Sans Arabic", 12, True, False, 120, ["06-4637700"]),
        "wk_ar_fig_phone": ("wk", FIG_AR_PHONE, "Noto Naskh Arabic", 12, True, True, 150, ["06-4637700"]),
        "wk_en_fig_persian": ("wk", FIG_EN_PERSIAN, "Noto Sans", 12, False, False, 150, ["hours as ۹ تا ۱۷ on weekdays"]),
        "qt_en_fig_persian": ("qt", FIG_EN_PERSIAN, "Noto Sans", 12, False, False, 150, ["hours as ۹ تا ۱۷ on weekdays"]),
    }


def figure_wants(figures):
    """The expectations of a case's figures: each read whole in every target, those without letters or a sign
    shown as typed (the producers here print a signed figure in a right-to-left cell with its sign on the
    right, as their own reading of the cell sets it, and the phone number turned round: see pango_ar_fig_phone)."""
    if not figures:
        return {}
    shown = [f for f in figures if not any(unicodedata.category(c).startswith("L") for c in f) and f[0] not in "-+"
             and f != "06-4637700"]
    return {"figures": figures} | ({"shown": shown} if shown else {})


def qt_cases():
    """NAME: (blocks, font, size, rtl, justify, width in mm). Qt justifies an Arabic line by widening the
    blanks between a Latin and an Arabic word only: at 102 mm the line of "Sehhaty" holds one blank of 22.6 pt
    before its last word, at 116 mm one of 23.2 pt before its last two, at 124 mm one of 15.8 pt before its
    last three; up to 108 mm the last line of the article's last paragraph holds only its address. (Qt's
    PDF gives no character for glyphs a font reaches only through its substitutions, as Noto Naskh Arabic's
    lam-alef: the Arabic pages are set in Noto Sans Arabic, whose glyphs all map.)"""
    return {
        "qt_ar_article": (AR_ARTICLE, "Noto Sans Arabic", 12, True, True, 102),
        "qt_ar_article_116": (AR_ARTICLE, "Noto Sans Arabic", 12, True, True, 116),
        "qt_ar_article_124": (AR_ARTICLE, "Noto Sans Arabic", 12, True, True, 124),
        "qt_ar_ragged": (AR_ARTICLE, "Noto Sans Arabic", 12, True, False, 102),
        "qt_he_report": (HE_REPORT, "Noto Sans Hebrew", 12, True, True, 120),
        "qt_he_report_140": (HE_REPORT, "Noto Sans Hebrew", 12, True, True, 140),
        "qt_fa_report": (FA_REPORT, "Noto Sans Arabic", 12, True, True, 120),
        "qt_ar_lists": (AR_LISTS, "Noto Sans Arabic", 12, True, True, 150),
        "qt_ar_table": (AR_TABLE, "Noto Sans Arabic", 12, True, True, 150),
    }


def wk_cases():
    """NAME: (blocks, font, size, rtl, justify, width in mm). Qt WebKit breaks no Arabic line (an Arabic
    paragraph runs off the page on one line): its Arabic pages hold short paragraphs and table cells."""
    return {
        "wk_he_report": (HE_REPORT, "Noto Sans Hebrew", 12, True, True, 150),
        "wk_ar_table": (AR_TABLE, "Noto Naskh Arabic", 12, True, True, 150),
    }


def writer_cases():
    """NAME: (blocks, font, size, rtl, justify, columns, width in cm)."""
    return {
        "lo_he_footnote": (HE_NOTE, "David CLM", 12, True, True, 1, 14),
        "lo_he_columns": (HE_REPORT, "David CLM", 12, True, True, 2, 16),
        "lo_he_columns_note": (HE_NOTE, "David CLM", 12, True, True, 2, 16),
        "lo_ar_table": (AR_TABLE, "Noto Naskh Arabic", 12, True, True, 1, 16),
        "lo_ar_lists": (AR_LISTS, "Noto Naskh Arabic", 12, True, True, 1, 16),
        "lo_ar_lists_bracket": ([b + (")",) if b[0] == "ol" else b for b in AR_LISTS], "Noto Naskh Arabic", 12, True,
                                True, 1, 16),
    }


def libreoffice(tmp, outdir, soffice):
    """Writes the Writer cases' documents beside the Calc and Impress ones in `tmp` and converts them all to
    PDF in one LibreOffice run; returns the Writer cases' expectations."""
    out = {}
    cases = {name: (c, []) for name, c in writer_cases().items()}
    cases |= {name: ((*c[1:6], *c[6]), c[7]) for name, c in figure_cases().items() if c[0] == "writer"}
    for name, ((blocks, font, size, rtl, justify, columns, width), shown) in cases.items():
        with open(os.path.join(tmp, name + ".fodt"), "w", encoding="utf-8") as f:
            f.write(fodt(blocks, font, size, rtl, justify, columns, width))
        out[name] = page_wants(blocks, rtl, "writer") | figure_wants(shown)
    sources = sorted(os.path.join(tmp, x) for x in os.listdir(tmp) if x.endswith((".fodt", ".fods", ".fodp")))
    subprocess.run([soffice, f"-env:UserInstallation=file://{tmp}/profile", "--headless", "--convert-to", "pdf",
                    "--outdir", outdir] + sources, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=600)
    return out


def main(outdir):
    os.makedirs(outdir, exist_ok=True)
    if shutil.which("pango-view"):
        for name, ((text, font, rtl, justify, *spacing), want) in pango_cases().items():
            pango(text, os.path.join(outdir, name + ".pdf"), font, rtl, justify, *spacing)
            json.dump(want, open(os.path.join(outdir, name + ".json"), "w", encoding="utf-8"), ensure_ascii=False)
        for name, (font, align) in pango_table_cases().items():
            pango_table(PANGO_AR_TABLE, os.path.join(outdir, name + ".pdf"), font, align)
            want = {"cells": [c for r in PANGO_AR_TABLE for c in r], "rtl": [r[0] for r in PANGO_AR_TABLE]}
            want |= figure_wants(PANGO_AR_TABLE_SHOWN)
            json.dump(want, open(os.path.join(outdir, name + ".json"), "w", encoding="utf-8"), ensure_ascii=False)
    figures = lambda producer: {name: (c[1:-1], c[-1]) for name, c in figure_cases().items() if c[0] == producer}
    tool = os.environ.get("BRISK_QT_TEXT_PDF")
    if tool and os.access(tool, os.X_OK):
        cases = {name: (c, []) for name, c in qt_cases().items()} | figures("qt")
        for name, ((blocks, font, size, rtl, justify, width), shown) in cases.items():
            qt(blocks, os.path.join(outdir, name + ".pdf"), font, size, rtl, justify, width, tool)
            json.dump(page_wants(blocks, rtl) | figure_wants(shown),
                      open(os.path.join(outdir, name + ".json"), "w", encoding="utf-8"), ensure_ascii=False)
    if shutil.which("wkhtmltopdf"):
        cases = {name: (c, []) for name, c in wk_cases().items()} | figures("wk")
        for name, ((blocks, font, size, rtl, justify, width), shown) in cases.items():
            wkhtml(blocks, os.path.join(outdir, name + ".pdf"), font, size, rtl, justify, width)
            json.dump(page_wants(blocks, rtl) | figure_wants(shown),
                      open(os.path.join(outdir, name + ".json"), "w", encoding="utf-8"), ensure_ascii=False)
    for name, (_, want) in list(xelatex_sources().items()) + list(lualatex_sources().items()):
        pdf = os.path.join(DATA, name + ".pdf")
        if os.path.exists(pdf):
            shutil.copy(pdf, os.path.join(outdir, name + ".pdf"))
            json.dump(want, open(os.path.join(outdir, name + ".json"), "w", encoding="utf-8"), ensure_ascii=False)
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if soffice:
        with tempfile.TemporaryDirectory() as tmp:
            wants = {"calc_he_sheet": calc_case(tmp), **impress_cases(tmp)}
            wants.update(libreoffice(tmp, outdir, soffice))
        for name, want in wants.items():
            json.dump(want, open(os.path.join(outdir, name + ".json"), "w", encoding="utf-8"), ensure_ascii=False)


# ---- reading the outputs back ----

def docx_paras(path):
    import docx
    from docx.oxml.ns import qn
    out = []
    for p in docx.Document(path).element.body.iter(qn("w:p")):
        mark = p.find(qn("w:pPr") + "/" + qn("w:bidi"))
        # A run's tab (as after a list item's marker) parts words as a blank does.
        text = "".join((t.text or "") if t.tag == qn("w:t") else " " for r in p.iter(qn("w:r"))
                       for t in r.iter(qn("w:t"), qn("w:tab")))
        out.append((norm(text),
                    mark is not None and mark.get(qn("w:val"), "1") not in ("0", "false")))
    return [p for p in out if p[0]]


def pptx_paras(path):
    import html
    z, out = zipfile.ZipFile(path), []
    for n in sorted(x for x in z.namelist() if re.fullmatch(r"ppt/slides/slide\d+\.xml", x)):
        for p in re.findall(r"<a:p>.*?</a:p>|<a:p [^>]*>.*?</a:p>", z.read(n).decode("utf-8"), re.S):
            t = norm(html.unescape("".join(re.findall(r"<a:t>(.*?)</a:t>", p, re.S))))
            if t:
                out.append((t, bool(re.search(r'<a:pPr[^>]*rtl="1"', p))))
    return out


def epub_paras(path):
    """The text of every innermost block element (p, div, h1-h6, li) and whether it, or a block around it,
    is marked dir="rtl"."""
    import html.parser
    z, out = zipfile.ZipFile(path), []
    blocks = {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "li", "td", "th"}

    class P(html.parser.HTMLParser):
        def __init__(self):
            super().__init__()
            self.stack, self.skip = [], 0

        def handle_starttag(self, tag, attrs):
            if tag in ("style", "script", "title", "head"):
                self.skip += 1
            if tag in blocks:
                d = dict(attrs).get("dir")
                rtl = d == "rtl" if d else (self.stack[-1][1] if self.stack else False)
                self.stack.append([tag, rtl, ""])
            elif tag == "br" and self.stack:
                self.stack[-1][2] += " "

        def handle_endtag(self, tag):
            if tag in ("style", "script", "title", "head"):
                self.skip -= 1
            if tag in blocks and self.stack:
                _, rtl, text = self.stack.pop()
                if norm(text):
                    out.append((norm(text), rtl))

        def handle_data(self, data):
            if self.stack and not self.skip:
                self.stack[-1][2] += data

    for n in sorted(x for x in z.namelist() if x.endswith((".xhtml", ".html")) and "nav" not in x and "toc" not in x):
        P().feed(z.read(n).decode("utf-8"))
    return out


def epub_alts(path):
    """The alternative texts of an EPUB's pictures (a table written as a picture carries its cells' text there)."""
    import html
    z = zipfile.ZipFile(path)
    return [norm(html.unescape(a)) for n in z.namelist() if n.endswith((".xhtml", ".html"))
            for a in re.findall(r'<img[^>]*\balt="([^"]*)"', z.read(n).decode("utf-8"))]


def sheet_values(path):
    import openpyxl, warnings
    warnings.filterwarnings("ignore")
    return [v for ws in openpyxl.load_workbook(path).worksheets for r in ws.iter_rows(values_only=True)
            for v in r if v is not None]


def in_sheet(want, values):
    text = " ".join(norm(v) for v in values if isinstance(v, str))
    if norm(want) in text.split() or norm(want) in text:
        return True
    try:
        x = float(want.replace(",", "")) if re.fullmatch(r"[-+]?\d{1,3}(,\d{3})+(\.\d+)?", want) else float(want)
    except ValueError:
        return False
    return any(isinstance(v, (int, float)) and abs(v - x) < 1e-9 for v in values)


def para_faults(kind, paras, want):
    out, texts = [], [t for t, _ in paras]
    for s in map(norm, want.get("paras", [])):
        if s not in texts:
            near = max(texts, key=lambda t: len(set(t.split()) & set(s.split())), default="(nothing)")
            out.append(f"{kind}: not one paragraph: {s!r}, nearest {near!r}")
            break
    for key, rtl in (("rtl", True), ("ltr", False)):
        for s in map(norm, want.get(key, [])):
            held = [(t, b) for t, b in paras if s in t or (len(t) > 5 and t in s)]
            bad = [t for t, b in held if b != rtl]
            if bad:
                out.append(f"{kind}: not {key}: {bad[0]!r}")
                break
    whole, pos = " ".join(texts), 0
    for s in map(norm, want.get("order", [])):
        i = whole.find(s, pos)
        if i < 0:
            out.append(f"{kind}: {'out of order' if s in whole else 'missing'}: {s!r}")
            break
        pos = i + len(s)
    return out


def figure_faults(kind, texts, want):
    """Each figure (with the words typed beside it, where given) stands whole in the target's text, as typed."""
    whole = " " + " ".join(texts) + " "
    for f in map(norm, want.get("figures", [])):
        if not re.search(r"(?<![\w.,/:%-])" + re.escape(f) + r"(?![\w/:%]|[.,-]\d)", whole):
            return [f"{kind} figure: {f!r} not read as typed"]
    return []


def shown_faults(kind, path, want):
    """Each figure reads in the print as the page shows it (pdftotext -raw puts a right-to-left line's
    characters in logical order and keeps a figure's digits left to right as drawn)."""
    text = " ".join(open(path, encoding="utf-8").read().translate(CLEAN).split())
    text = text.replace(NBSP, " ").replace("\u2212", "-")
    out = []
    for f in want.get("shown", []):
        if f not in text:
            out.append(f"{kind}: figure {f!r} not shown as printed")
    return out


def docx_tables(path):
    """Each Word table: whether it is laid out right to left (w:bidiVisual) and its rows' texts in the order
    the file holds them (a right-to-left table's first cell is its rightmost); merged-away cells are empty."""
    import docx
    from docx.oxml.ns import qn
    out = []
    for t in docx.Document(path).element.body.iter(qn("w:tbl")):
        mark = t.find(qn("w:tblPr") + "/" + qn("w:bidiVisual"))
        rtl = mark is not None and mark.get(qn("w:val"), "1") not in ("0", "false")
        rows = [[norm(" ".join("".join(x.text or "" for x in p.iter(qn("w:t"))) for p in tc.iter(qn("w:p"))))
                 for tc in tr.findall(qn("w:tc"))] for tr in t.findall(qn("w:tr"))]
        out.append((rtl, rows))
    return out


def pptx_tables(path):
    """Each PowerPoint table: whether it is right to left (a:tblPr rtl="1") and its rows' texts."""
    import html
    z, out = zipfile.ZipFile(path), []
    for n in sorted(x for x in z.namelist() if re.fullmatch(r"ppt/slides/slide\d+\.xml", x)):
        for t in re.findall(r"<a:tbl>.*?</a:tbl>", z.read(n).decode("utf-8"), re.S):
            rtl = bool(re.search(r'<a:tblPr[^>]*\brtl="1"', t))
            # A cell's runs make its paragraphs' text (a blank is a run of its own), its paragraphs one text.
            rows = [[norm(html.unescape(" ".join("".join(re.findall(r"<a:t>(.*?)</a:t>", p, re.S))
                                                 for p in re.findall(r"<a:p\b.*?</a:p>", tc, re.S))))
                     for tc in re.findall(r"<a:tc\b.*?</a:tc>", tr, re.S)]
                    for tr in re.findall(r"<a:tr\b.*?</a:tr\s*>", t, re.S)]
            out.append((rtl, rows))
    return out


def xlsx_tables(path):
    """Each sheet: whether it is shown right to left (sheetView rightToLeft) and its rows' values as text,
    column A first."""
    import openpyxl, warnings
    warnings.filterwarnings("ignore")
    out = []
    for ws in openpyxl.load_workbook(path).worksheets:
        rows = [["" if v is None else norm(v if isinstance(v, str) else repr(v)) for v in r]
                for r in ws.iter_rows(values_only=True)]
        out.append((bool(ws.sheet_view.rightToLeft), rows))
    return out


def same_cell(want, got):
    if norm(want) == got:
        return True
    try:
        return abs(float(want.replace(",", "")) - float(got)) < 1e-9
    except ValueError:
        return False


def table_faults(kind, tables, want):
    """Every expected table stands in one of `tables` row by row in the page's reading order, the table
    marked right to left exactly when the page is; a merged cell stands once (the cells it covers empty)."""
    out = []
    for rows in want.get("tables", []):
        def rows_match(got):
            if len(got) < len(rows):
                return False
            for w, g in zip(rows, got):
                g = [c for c in g if c]
                if len(g) != len(w) or not all(same_cell(a, b) for a, b in zip(w, g)):
                    return False
            return True
        held = [(rtl, got) for rtl, got in tables
                if any(rows_match([r for r in got[i:] if any(r)]) for i in range(len(got)))]
        if not held:
            mirrored = [(rtl, got) for rtl, got in tables
                        if any(rows_match([r[::-1] for r in got[i:] if any(r)]) for i in range(len(got)))]
            out.append(f"{kind}: table {'in reverse of the page' if mirrored else 'not found'}: {rows[0]!r}")
        elif not any(rtl == want.get("rtl_tables", False) for rtl, _ in held):
            out.append(f"{kind}: table not marked {'right to left' if want.get('rtl_tables') else 'left to right'}")
    return out


def cut_faults(kind, pdf):
    """Letters a print draws cut off: each glyph's body (from its baseline to half its size above) must stand
    inside the clip LibreOffice draws it under (a table cell's box; a row of exact height too low for its
    text clips the lines that do not fit). Read from `mutool trace`: clip paths, pushed and popped, and each
    glyph's origin and size, all in the page's space."""
    import html
    trace = subprocess.run(["mutool", "trace", pdf], capture_output=True, text=True, timeout=120).stdout
    clips, cut, size = [], [], 0.0
    for line in trace.splitlines():
        line = line.strip()
        if line.startswith("<clip_path") or line.startswith("<clip_stroke_path"):
            clips.append([])
        elif line.startswith(("<moveto", "<lineto")) and clips and isinstance(clips[-1], list):
            clips[-1].append(tuple(float(v) for v in re.findall(r'[xy]="([-\d.]+)"', line)))
        elif line.startswith(("</clip_path>", "</clip_stroke_path>")) and clips and isinstance(clips[-1], list):
            pts = clips[-1] or [(-1e9, -1e9), (1e9, 1e9)]
            clips[-1] = (min(p[0] for p in pts), min(p[1] for p in pts), max(p[0] for p in pts), max(p[1] for p in pts))
        elif line.startswith(("<clip_text", "<clip_image_mask")):
            clips.append((-1e9, -1e9, 1e9, 1e9))
        elif line.startswith("<pop_clip") and clips:
            clips.pop()
        elif line.startswith("<span "):
            m = re.search(r'trm="([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+)"', line)
            size = abs(float(m.group(4))) if m else 0.0
        elif line.startswith("<g ") and size:
            m = re.search(r'unicode="([^"]*)".*? x="([-\d.]+)" y="([-\d.]+)"', line)
            if not m or not html.unescape(m.group(1)).strip():
                continue
            x, y = float(m.group(2)), float(m.group(3))
            for box in clips:
                if isinstance(box, tuple) and not (box[0] - 1 <= x <= box[2] + 1 and box[1] <= y
                                                   and y + 0.5 * size <= box[3]):
                    cut.append(html.unescape(m.group(1)))
                    break
    return [f"{kind}: {len(cut)} letters drawn cut off ({''.join(cut[:12])!r})"] if cut else []


def check(outdir):
    bad = 0
    for jf in sorted(x for x in os.listdir(outdir) if x.endswith(".json")):
        name, want = jf[:-5], json.load(open(os.path.join(outdir, jf), encoding="utf-8"))
        p = lambda ext: os.path.join(outdir, name + ext)
        found = []
        if os.path.exists(p(".docx")):
            found += para_faults("Word", docx_paras(p(".docx")), want)
            found += figure_faults("Word", [t for t, _ in docx_paras(p(".docx"))], want)
            found += table_faults("Word", docx_tables(p(".docx")), want)
        if os.path.exists(p(".pptx")):
            found += para_faults("PowerPoint", pptx_paras(p(".pptx")), {k: v for k, v in want.items() if k != "order"})
            found += figure_faults("PowerPoint", [t for t, _ in pptx_paras(p(".pptx"))], want)
            found += table_faults("PowerPoint", pptx_tables(p(".pptx")), want)
        if os.path.exists(p(".epub")):
            found += para_faults("EPUB", epub_paras(p(".epub")), want)
            found += figure_faults("EPUB", [t for t, _ in epub_paras(p(".epub"))] + epub_alts(p(".epub")), want)
        for ext, kind in ((".xlsx", "Excel by data"), (".m1.xlsx", "Excel by borders")):
            if os.path.exists(p(ext)):
                values = sheet_values(p(ext))
                for c in want.get("cells", []):
                    if not in_sheet(c, values):
                        found.append(f"{kind}: misses {c!r}")
                        break
                # A sheet's cell holds a line of text: each word of a figure's that holds a digit.
                for f in [w for f in want.get("figures", []) for w in norm(f).split() if any(c.isdigit() for c in w)]:
                    if not in_sheet(f, values):
                        found.append(f"{kind} figure: {f!r} not read as typed")
                        break
                found += table_faults(kind, xlsx_tables(p(ext)), want)
        for ext, kind in ((".print.txt", "Word print"), (".rtfprint.txt", "RTF print")):
            if os.path.exists(p(ext)):
                found += shown_faults(kind, p(ext), want)
        if os.path.exists(p(".print.pdf")):
            found += cut_faults("Word print", p(".print.pdf"))
        bad += bool(found)
        print(f"{name}: " + ("exact" if not found else "WRONG: " + " | ".join(found)))
    return bad


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        sys.exit(1 if check(sys.argv[2]) else 0)
    if len(sys.argv) == 3 and sys.argv[1] in ("--xelatex", "--lualatex"):
        make_xelatex(sys.argv[2], sys.argv[1][2:])
        sys.exit(0)
    if len(sys.argv) != 2:
        sys.exit(__doc__[__doc__.index("usage:"):__doc__.index("Expectations")].rstrip())
    main(sys.argv[1])
