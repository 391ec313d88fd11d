#!/usr/bin/env python3
"""Vowelled Arabic pages in Amiri as producers other than LibreOffice Writer set them, for
tests/job/rtl_marks_test.cpp. Amiri stacks some letters (lam over hah, seen before meem), so a vowel
mark's box overlaps the boxes of two letters; the producers draw a letter's marks after it (pango,
LuaLaTeX: logical order) or before it (XeLaTeX: each cluster reversed, the line drawn from the left).

usage: make_pages.py OUTDIR   -> OUTDIR/pango12.pdf, pango18.pdf, xelatex12.pdf, lualatex18.pdf
Needs pango-view (Debian pango1.0-tools), xelatex and lualatex with polyglossia (texlive-xetex,
texlive-luatex, texlive-lang-arabic) and fonts-hosny-amiri. The PDFs are committed beside this script
(the test machines do not install TeX); LibreOffice Writer's pages are made by the test itself.
"""
import os, shutil, subprocess, sys, tempfile

# The lines each page shows, one paragraph a line (kept in step with kLines in rtl_marks_test.cpp).
LINES = ["بِسْمِ اللَّهِ الرَّحْمَٰنِ الرَّحِيمِ",
         "الْحَمْدُ لِلَّهِ رَبِّ الْعَالَمِينَ",
         "قُلْ هُوَ اللَّهُ أَحَدٌ وَالْحُكْمُ لِلْمَحْكَمَةِ"]


def main(out):
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        text = os.path.join(tmp, "lines.txt")
        with open(text, "w", encoding="utf-8") as f:
            f.write("\n".join(LINES) + "\n")
        for size in (12, 18):
            subprocess.run(["pango-view", "--no-display", "--rtl", "--justify", "--align=right", f"--font=Amiri {size}",
                            "--width=500", "-o", os.path.join(out, f"pango{size}.pdf"), text], check=True)
        for engine, size in (("xelatex", 12), ("lualatex", 18)):
            renderer = ",Renderer=HarfBuzz" if engine == "lualatex" else ""
            tex = ("\\documentclass{article}\\usepackage{fontspec}\\usepackage{polyglossia}\\setmainlanguage{arabic}"
                   "\\setotherlanguage{english}\\newfontfamily\\arabicfont[Script=Arabic%s]{Amiri}\\pagestyle{empty}"
                   "\\begin{document}\\fontsize{%d}{%d}\\selectfont\n%s\n\\end{document}\n"
                   % (renderer, size, int(size * 1.6), "\n\n".join(LINES)))
            name = f"{engine}{size}"
            with open(os.path.join(tmp, name + ".tex"), "w", encoding="utf-8") as f:
                f.write(tex)
            subprocess.run([engine, "-interaction=nonstopmode", name + ".tex"], cwd=tmp, check=True,
                           stdout=subprocess.DEVNULL)
            shutil.copy(os.path.join(tmp, name + ".pdf"), out)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
