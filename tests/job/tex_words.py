#!/usr/bin/python3
"""Compares the words a user reads in a converted file with the words its PDF was made from:
    tex_words.py KIND OUTPUT EXPECTED
KIND as output_words.py takes it; EXPECTED a UTF-8 file of the PDF's text. Both sides are read in
NFKC (Arabic presentation forms become their letters) with punctuation taken off the ends of words.
Word and Excel must hold the same words, as often each. An e-book must hold the same letters and at
least as many words (its writer puts a blank before the last word of each line unless the two touch,
so it may split a word; it must join none). Prints "same" or what differs."""
import collections
import os
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import output_words  # noqa: E402

PUNCT = ".,;:!?\u060c\u061b\u061f\u05be\"'()"


def words(text):
    out = []
    for w in unicodedata.normalize("NFKC", text).split():
        w = w.strip(PUNCT)
        if w:
            out.append(w)
    return out


def main():
    kind, output, expected = sys.argv[1], sys.argv[2], sys.argv[3]
    readers = {"docx": output_words.docx_text, "xlsx": output_words.xlsx_text, "epub": output_words.epub_text}
    got = words(readers[kind](output))
    with open(expected, encoding="utf-8") as f:
        want = words(f.read())
    if kind == "epub":
        letters = lambda ws: collections.Counter("".join(ws))
        if letters(got) == letters(want) and len(got) >= len(want):
            print("same")
        else:
            print("letters or words differ: %d words for %d\n%s" % (len(got), len(want), " ".join(got)))
        return
    g, w = collections.Counter(got), collections.Counter(want)
    if g == w:
        print("same")
        return
    print("missing: %s\nextra: %s" % (" ".join((w - g).elements()), " ".join((g - w).elements())))


if __name__ == "__main__":
    main()
