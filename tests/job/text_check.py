#!/usr/bin/python3
"""Checks the text a user reads in a converted file (read as tests/job/output_words.py reads it) for
texts that must and must not stand in it:

    text_check.py KIND FILE [+TEXT | -TEXT]...

+TEXT must be in the output, -TEXT must not. Both sides are compared after NFKC, with bidi controls and
tatweel dropped and every run of white space made one blank (a zero-width non-joiner is text and stays).
Prints "missing: TEXT" and "unwanted: TEXT" for each that fails, then the output's text after "text:".
"""
import re
import sys
import unicodedata

sys.path.insert(0, __file__.rsplit("/", 1)[0])
import output_words  # noqa: E402

_INVISIBLE = re.compile("[\u200e\u200f\u061c\u202a-\u202e\u2066-\u2069\u0640]")


def norm(text):
    return " ".join(unicodedata.normalize("NFKC", _INVISIBLE.sub("", text)).split())


def main():
    kind, path = sys.argv[1], sys.argv[2]
    readers = {"docx": output_words.docx_text, "xlsx": output_words.xlsx_text, "epub": output_words.epub_text}
    got = norm(readers[kind](path))
    for arg in sys.argv[3:]:
        want, text = arg[0], norm(arg[1:])
        if want == "+" and text not in got:
            print("missing:", text)
        elif want == "-" and text in got:
            print("unwanted:", text)
    print("text:", got)


if __name__ == "__main__":
    main()
