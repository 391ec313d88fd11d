#!/usr/bin/python3
"""Right-to-left pages as producers other than LibreOffice Writer set them, and the check of what the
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

usage: rtl_producers.py OUTDIR                 -> OUTDIR/NAME.pdf, OUTDIR/NAME.json (pango and Calc cases, and
                                                  the committed XeLaTeX PDFs copied in)
       rtl_producers.py --xelatex OUTDIR       -> makes the XeLaTeX PDFs again from their sources
       rtl_producers.py --lualatex OUTDIR      -> makes the LuaLaTeX PDFs again from their sources
       rtl_producers.py --check OUTDIR         -> compares OUTDIR/NAME.{docx,xlsx,pptx,epub} (and
                                                  NAME.m1.xlsx, NAME.print.txt, NAME.rtfprint.txt where present)
                                                  with NAME.json; prints "NAME: exact" or "NAME: WRONG: ..."
                                                  per case, exit 1 when one is wrong
Expectations (NAME.json), text compared NFKC-normalised, whitespace collapsed, bidi marks dropped:
  paras    each string is the text of exactly one Word / PowerPoint paragraph and one EPUB block element
  rtl/ltr  every paragraph holding one of these strings (or a piece of one) is marked right to left / not
  order    these strings stand in the Word and EPUB text in this order
  cells    every value stands in both Excel sheets (by borders and by data) as text or as the number it shows
  shown    figures as the page shows them, left to right: LibreOffice's print of the Word and RTF files
           (NAME.print.txt, NAME.rtfprint.txt: pdftotext -raw) shows each the same way, not turned round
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
    }


def calc_case(tmp, outdir, soffice):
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
    src = os.path.join(tmp, "calc_he_sheet.fods")
    with open(src, "w", encoding="utf-8") as f:
        f.write(doc)
    subprocess.run([soffice, f"-env:UserInstallation=file://{tmp}/profile", "--headless", "--convert-to", "pdf",
                    "--outdir", outdir, src], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=300)
    values = [str(v) for r in [CAL_HEAD] + CAL_ROWS for v in r]
    return {"cells": values, "rtl": ["מכירות", "הוצאות"], "shown": ["-4.3", "5120.5", "1180.25"]}


IMP_HE = ["דוח הרבעון של האגודה מציג עלייה של 12% במספר החברים, ובסך הכל 4,686 חברים פעילים בסוף השנה. "
          "ההכנסות הגיעו ל-1,250.75 שקלים (לאחר ניכוי הוצאות).",
          "הוועד החליט להמשיך את התוכנית גם בשנת 2025.",
          'The report by "Horizon Marine" covers a -4.3% change.']
IMP_AR = ["يقدم التقرير السنوي للجمعية نظرة شاملة على أنشطتها خلال عام 2024، إذ ارتفع عدد الأعضاء إلى 4,686 "
          "عضوا، وبلغت الإيرادات 1,250.75 دينارا.",
          "قررت اللجنة مواصلة البرنامج في العام القادم (بين 09:00 و16:00)."]


def impress_cases(tmp, outdir, soffice):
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
        src = os.path.join(tmp, name + ".fodp")
        with open(src, "w", encoding="utf-8") as f:
            f.write(doc)
        subprocess.run([soffice, f"-env:UserInstallation=file://{tmp}/profile", "--headless", "--convert-to", "pdf",
                        "--outdir", outdir, src], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=300)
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


def main(outdir):
    os.makedirs(outdir, exist_ok=True)
    if shutil.which("pango-view"):
        for name, ((text, font, rtl, justify, *spacing), want) in pango_cases().items():
            pango(text, os.path.join(outdir, name + ".pdf"), font, rtl, justify, *spacing)
            json.dump(want, open(os.path.join(outdir, name + ".json"), "w", encoding="utf-8"), ensure_ascii=False)
    for name, (_, want) in list(xelatex_sources().items()) + list(lualatex_sources().items()):
        pdf = os.path.join(DATA, name + ".pdf")
        if os.path.exists(pdf):
            shutil.copy(pdf, os.path.join(outdir, name + ".pdf"))
            json.dump(want, open(os.path.join(outdir, name + ".json"), "w", encoding="utf-8"), ensure_ascii=False)
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if soffice:
        with tempfile.TemporaryDirectory() as tmp:
            wants = {"calc_he_sheet": calc_case(tmp, outdir, soffice), **impress_cases(tmp, outdir, soffice)}
        for name, want in wants.items():
            json.dump(want, open(os.path.join(outdir, name + ".json"), "w", encoding="utf-8"), ensure_ascii=False)


# ---- reading the outputs back ----

def docx_paras(path):
    import docx
    from docx.oxml.ns import qn
    out = []
    for p in docx.Document(path).element.body.iter(qn("w:p")):
        mark = p.find(qn("w:pPr") + "/" + qn("w:bidi"))
        out.append((norm("".join(t.text or "" for t in p.iter(qn("w:t")))),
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
        x = float(want)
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


def check(outdir):
    bad = 0
    for jf in sorted(x for x in os.listdir(outdir) if x.endswith(".json")):
        name, want = jf[:-5], json.load(open(os.path.join(outdir, jf), encoding="utf-8"))
        p = lambda ext: os.path.join(outdir, name + ext)
        found = []
        if os.path.exists(p(".docx")):
            found += para_faults("Word", docx_paras(p(".docx")), want)
        if os.path.exists(p(".pptx")):
            found += para_faults("PowerPoint", pptx_paras(p(".pptx")), {k: v for k, v in want.items() if k != "order"})
        if os.path.exists(p(".epub")):
            found += para_faults("EPUB", epub_paras(p(".epub")), want)
        for ext, kind in ((".xlsx", "Excel by data"), (".m1.xlsx", "Excel by borders")):
            if os.path.exists(p(ext)):
                values = sheet_values(p(ext))
                for c in want.get("cells", []):
                    if not in_sheet(c, values):
                        found.append(f"{kind}: misses {c!r}")
                        break
        for ext, kind in ((".print.txt", "Word print"), (".rtfprint.txt", "RTF print")):
            if os.path.exists(p(ext)):
                found += shown_faults(kind, p(ext), want)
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
