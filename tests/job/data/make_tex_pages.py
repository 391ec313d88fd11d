#!/usr/bin/env python3
"""Makes the TeX pages of tests/job/tex_text_test.cpp (XeLaTeX and LuaLaTeX are not installed in CI):

  narrow_blanks_xelatex.pdf, narrow_blanks_lualatex.pdf
      one page per case of NARROW, a paragraph of TEXTS set with blanks of a fixed width (\\spaceskip),
      three sentences in English, one line in Hebrew, Arabic and Persian,
      varying one property at a time from the first: the blank's width, the type size, justified lines
      that shrink their blanks, the language (Hebrew, Arabic, Persian), and letters spread by tracking
      (blanks and letter gaps alike wide: the words stay whole);
  lamalef_lualatex.pdf, lamalef_xelatex.pdf
      "دولار الأول الإجمالية" in Noto Naskh Arabic (babel / polyglossia): lam-alef ligatures whose
      alef is a glyph of no advance drawn over its lam.

usage: make_tex_pages.py [FOLDER]   (default: the folder of this script); prints each page's text to
FOLDER/tex_pages.txt as "file<TAB>page<TAB>text" lines, which the test reads.
"""
import os
import subprocess
import sys
import tempfile

TEXTS = {
    "en": "The findings show that the water rose over the banks of the river in spring and the fields stayed wet for weeks",
    "he": "הממצאים מראים כי המים עלו מעל גדות הנהר באביב והשדות נשארו רטובים במשך שבועות",
    "ar": "تظهر النتائج أن المياه ارتفعت فوق ضفاف النهر في الربيع وبقيت الحقول مبتلة لأسابيع",
    "fa": "نتایج نشان داد که آب رودخانه در بهار از کناره بالا آمد و کشتزارها چند هفته خیس ماند",
}
LANG = {"en": "english", "he": "hebrew", "ar": "arabic", "fa": "persian"}
FONT = {"en": "Latin Modern Roman", "he": "Noto Serif Hebrew", "ar": "Noto Naskh Arabic", "fa": "Noto Naskh Arabic"}

# (language, size in points, \spaceskip, tracking in thousandths of an em or 0)
NARROW = [
    ("en", 10, "0.13em", 0),
    ("en", 10, "0.147em", 0),
    ("en", 12, "0.13em", 0),
    ("en", 10, "0.16em plus 0.01em minus 0.03em", 0),
    ("en", 10, "0.25em", 120),
    ("he", 10, "0.13em", 0),
    ("ar", 10, "0.13em", 0),
    ("fa", 10, "0.13em", 0),
]
LAMALEF = "دولار الأول الإجمالية"


def page_text(lang):
    # English in a paragraph of several lines; the right-to-left languages in one line (how lines of
    # a right-to-left paragraph join is not what these pages show).
    return " ".join([TEXTS[lang]] * (3 if lang == "en" else 1))


def narrow_page(engine, lang, size, skip, tracking):
    text = page_text(lang)
    font = "\\addfontfeature{LetterSpace=%g}" % (tracking / 10.0) if tracking else ""
    body = "\\fontsize{%d}{%d}\\selectfont%s\\spaceskip=%s\\xspaceskip=\\spaceskip\\relax %s\\par" % (
        size, int(size * 1.4), font, skip, text)
    if lang != "en":
        body = "\\begin{otherlanguage}{%s}%s\\end{otherlanguage}" % (LANG[lang], body)
    return "\\newpage\n{" + body + "}\n"


def preamble(engine, main="english"):
    if engine == "xelatex":
        return ("\\documentclass{article}\\usepackage[margin=2cm]{geometry}\\usepackage{fontspec}\\usepackage{polyglossia}\n"
                "\\setmainfont{Latin Modern Roman}\\setdefaultlanguage{%s}\\setotherlanguages{english,hebrew,arabic,persian}\n"
                "\\newfontfamily\\hebrewfont[Script=Hebrew]{Noto Serif Hebrew}\n"
                "\\newfontfamily\\arabicfont[Script=Arabic]{Noto Naskh Arabic}\n"
                "\\newfontfamily\\persianfont[Script=Arabic]{Noto Naskh Arabic}\n"
                "\\pagestyle{empty}\\parindent=0pt\n" % main)
    return ("\\documentclass{article}\\usepackage[margin=2cm]{geometry}\n"
            "\\usepackage[bidi=basic]{babel}\n"
            "\\babelprovide[import%s]{english}\n"
            "\\babelprovide[import]{hebrew}\\babelprovide[import%s]{arabic}\\babelprovide[import]{persian}\n"
            "\\babelfont{rm}{Latin Modern Roman}\n"
            "\\babelfont[hebrew]{rm}{Noto Serif Hebrew}\\babelfont[arabic,persian]{rm}[RawFeature={+kern}]{Noto Naskh Arabic}\n"
            "\\pagestyle{empty}\\parindent=0pt\n" % (",main" if main == "english" else "", ",main" if main == "arabic" else ""))


def build(engine, source, out):
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "page.tex"), "w", encoding="utf-8") as f:
            f.write(source)
        subprocess.run([engine, "-interaction=nonstopmode", "page.tex"], cwd=tmp, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.replace(os.path.join(tmp, "page.pdf"), out)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    lines = []
    for engine in ("xelatex", "lualatex"):
        source = preamble(engine) + "\\begin{document}\n"
        for page, case in enumerate(NARROW, 1):
            source += narrow_page(engine, *case)
            lines.append("narrow_blanks_%s.pdf\t%d\t%s" % (engine, page, page_text(case[0])))
        build(engine, source + "\\end{document}\n", os.path.join(folder, "narrow_blanks_%s.pdf" % engine))
        source = preamble(engine, "arabic") + "\\begin{document}\n" + LAMALEF + "\n\\end{document}\n"
        build(engine, source, os.path.join(folder, "lamalef_%s.pdf" % engine))
        lines.append("lamalef_%s.pdf\t1\t%s" % (engine, LAMALEF))
    with open(os.path.join(folder, "tex_pages.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
