#!/usr/bin/env python3
"""Text import gate: converts PDFs with two builds of convertjob and compares each output's words with
the PDF's own text (pdftotext), file by file, so that a change to how text is read, laid out or written
shows every word it loses or gains.

usage: compare_words.py --base BUILD_A/tests/convertjob --new BUILD_B/tests/convertjob
                        [--targets docx,xlsx1,xlsx2,epub] [--jobs N] [--work DIR] [--password PW]
                        [--max-pages N] [--words N] [--timeout S] [--rerun] [--numbers] PDF_OR_FOLDER...

Targets: docx (Word), xlsx1 (Excel, tables detected by their borders: --detect-method 1), xlsx2 (Excel,
tables detected by their data, that is by text position: --detect-method 2), epub. A folder is searched
for *.pdf at any depth; a file is named by its folder and name in the report.

Every PDF is converted once per build and target, each in its own convertjob process, --jobs at a
time. Outputs, their text and the conversion's end state and times are kept under --work (default
$TMPDIR/compare-words), keyed by a hash of the build (the program and its Resource folder) and of the
PDF, so a second run against the same baseline converts only with the new build. --rerun converts both
afresh. When --base and --new are the same build, the new side is converted again every run (a
determinism check). pdftotext's text (kept under --work too) is the reference, read page by page.

Both sides are read the same way: NFKC, bidi control marks, tatweel, soft hyphens and zero-width spaces
dropped, a run of three or more leader dots, rules or U+FFFD made one such character standing apart from
its neighbours, words split at white space, punctuation and currency and maths signs at a word's ends
taken off (a word of punctuation alone stays, its repeated characters made one: leader dots are "."),
U+FFFD alone is no word of the reference (pdftotext could not read it either), and a number compared by
its value whatever its thousands separators, decimal mark or trailing zeros ("1,250.75", "1.250,75" and
the cell value 1250.75 are one word; a cell shown as a percentage is its value times 100). Word: body,
tables, text boxes (once, not their fallback copy), headers, footers, footnotes, endnotes, comments.
Excel: shared, inline, formula and number cells of every sheet, and the text of drawings. EPUB: the
spine's documents (not the navigation document), with pictures' alternative text (tables written as
pictures carry their cells' text there).

A reference word is found when the output holds it (counts matter: a word on the page three times
is found three times at most). For every file and target the report prints what changed from the base
build to the new one:
  lost    reference words the base found that the new build does not (with their pdftotext pages)
  joined  adjacent reference words the new build writes as one word ("total amount" -> "totalamount")
  split   a reference word the new build writes in pieces ("Constructor" -> "Con structor")
  gained  reference words the new build finds that the base did not (and joins or splits undone)
  extra   words the new build writes more often than the base that the PDF's text does not hold
          ("hh" for "h", U+FFFD for ".")
  failed  a conversion that fails, crashes or times out in one build and not the other (a file that
          fails in the new build loses every word the base found)
Lists are capped (--words, default 12); counts are always whole. At the end, per target: files,
reference words, words found by each build, files that lost or gained words, and each build's
conversion time, CPU (user + system of the convertjob processes, measured per process) and wall (the
processes' own run times), with the ratio new / base. Times of conversions taken from the cache are
those of the run that made them, under that run's load (the same build measured in two runs of a busy
machine differed by 5%): to measure a time ratio, run with --rerun, which converts with both builds in
the one run, each file's conversions together.

Pages with their typed text: where NAME.json stands beside NAME.pdf (the right-to-left pages of
../shared/rtl and its min/ folder), the reference is that typed text, not pdftotext's: its paragraphs
("paras"), table cells ("cells") and lines ("expected"). For those pages the report adds, per target and
build: the right-to-left words found (words holding a Hebrew, Arabic or other right-to-left letter), the
paragraphs, cells and expected lines found whole (each inside one paragraph, line or cell of the output; an
expected "a | b" is cells a and b side by side, in that order), and in Word the paragraphs found whole
whose direction (w:bidi) is the typed one ("dir" rtl or ltr, or for "auto" that of its first strong
letter; a paragraph without a strong letter, a figure, reads alike either way). A typed page on which the new build finds fewer of any of these than the base is listed.

Number cells (--numbers): every number cell of each Excel output of both builds is checked against the
figures the PDF prints (tests/tools/number_cells.py: a cell must hold the value of a figure of its page as
pdftotext reads it, a footnote mark or another figure's digits never taken into it). The report lists the
new build's files with wrong number cells and, per target and build, the number cells and the wrong ones;
a wrong number cell in the new build makes the exit status 1.

Exit status: 0 when no file lost words against the base (and with --numbers, no number cell is wrong), 1 when some file did (or a typed page read worse),
2 for a usage error.

The shared fixtures are made once into a folder and passed like any other, e.g.
  for g in ../shared/fixtures/*.py; do n=$(basename $g .py); mkdir -p /tmp/fx/$n; python3 $g /tmp/fx/$n; done
"""
import argparse
import hashlib
import html.parser
import json
import os
import posixpath
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unicodedata
import zipfile
import xml.etree.ElementTree as ET
from collections import Counter, defaultdict
from concurrent.futures import ThreadPoolExecutor
from decimal import Decimal, InvalidOperation, ROUND_HALF_UP

TARGETS = {
    "docx": ("docx", None, "Word"),
    "xlsx1": ("xlsx", 1, "Excel, tables detected by their borders (--detect-method 1)"),
    "xlsx2": ("xlsx", 2, "Excel, tables detected by their data (--detect-method 2)"),
    "epub": ("epub", None, "EPUB"),
}
DEFAULT_TARGETS = "docx,xlsx1,xlsx2,epub"
# The version of the text read from outputs and PDFs: kept texts of another version are read again.
TEXT_VERSION = "1"
STATE_DONE = 6

# ---------------------------------------------------------------------------------------------------
# Words

# Invisible characters that carry no text: bidi controls, Arabic tatweel, soft hyphen, zero-width space.
_DROP = dict.fromkeys(
    [0x200E, 0x200F, 0x061C, 0x0640, 0x00AD, 0x200B] + list(range(0x202A, 0x202F)) + list(range(0x2066, 0x206A)))
_US_NUMBER = re.compile(r"^(\d{1,3}(,\d{3})+|\d+)?(\.\d+)?$")
_EU_NUMBER = re.compile(r"^(\d{1,3}(\.\d{3})+|\d+)?(,\d+)?$")
_REPEATS = re.compile(r"(.)\1+", re.S)


def _edge(c):
    """True for characters taken off a word's ends: punctuation, currency, maths and modifier signs."""
    cat = unicodedata.category(c)
    return cat[0] == "P" or cat in ("Sc", "Sm", "Sk")


def clean(text):
    """The text as both sides are read: NFKC, invisible characters dropped."""
    return unicodedata.normalize("NFKC", text).translate(_DROP)


# Leaders and rules drawn as runs of one character ("Contents......5", "____"): the run stands apart from
# the words it joins, as one character.
_LEADERS = re.compile("([._\\-\u00b7*=~\ufffd])\\1{2,}")


def tokens(text):
    """The raw words of a text (cleaned, leaders set apart, split at white space)."""
    return _LEADERS.sub(r" \1 ", clean(text)).split()


def number_value(core):
    """The canonical value of a number written with thousands separators in either notation, or None."""
    if not core or not any(ch.isdigit() for ch in core):
        return None
    for pattern, group, mark in ((_US_NUMBER, ",", "."), (_EU_NUMBER, ".", ",")):
        if pattern.match(core):
            text = core.replace(group, "").replace(mark, ".")
            try:
                value = Decimal(text)
            except InvalidOperation:
                continue
            out = format(value.normalize(), "f")
            return "0" if out in ("-0", "0") else out
    return None


def key(raw):
    """The comparison key of a raw word (see the module's description)."""
    start, end = 0, len(raw)
    while start < end and _edge(raw[start]):
        start += 1
    while end > start and _edge(raw[end - 1]):
        end -= 1
    core = raw[start:end]
    if not core:
        return _REPEATS.sub(r"\1", raw)
    value = number_value(core)
    if value is not None and start > 0 and raw[start - 1] in ".," and core.isdigit():
        value = number_value("0." + core)  # ".5" is the number 0.5
    return value if value is not None else core


def skeleton(raw):
    """A word's letters, marks and digits: what joins and splits are matched on."""
    return "".join(c for c in raw if unicodedata.category(c)[0] not in "PSZC")


# ---------------------------------------------------------------------------------------------------
# Text of the outputs

def _local(tag):
    return tag.rsplit("}", 1)[-1] if isinstance(tag, str) else ""


def _ns(tag):
    return tag[1:].split("}", 1)[0] if isinstance(tag, str) and tag.startswith("{") else ""


_MC = "http://schemas.openxmlformats.org/markup-compatibility/2006"


def _ooxml_text(root, out):
    """Appends the text of a Word part or a DrawingML part: runs' text, tabs and breaks as blanks,
    paragraphs and cells as line ends; markup-compatibility fallbacks (copies of text boxes), deleted
    text and field instructions are left out."""
    stack = [(root, False)]
    while stack:
        el, closing = stack.pop()
        name = _local(el.tag)
        if closing:
            if name in ("p", "tc", "tr", "txbxContent"):
                out.append("\n")
            continue
        if name == "Fallback" and _ns(el.tag) == _MC:
            continue
        if name in ("delText", "instrText"):
            continue
        if name == "t":
            out.append(el.text or "")
        elif name in ("tab", "br", "cr", "ptab"):
            out.append(" ")
        elif name == "noBreakHyphen":
            out.append("-")
        elif name == "sym":
            code = next((v for k, v in el.attrib.items() if _local(k) == "char"), "")
            try:
                out.append(chr(int(code, 16)))
            except ValueError:
                pass
        stack.append((el, True))
        for child in reversed(list(el)):
            stack.append((child, False))


def docx_text(path):
    out = []
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        parts = ["word/document.xml"] + sorted(
            n for n in names if re.match(r"word/(header|footer)\d*\.xml$", n)) + [
            n for n in ("word/footnotes.xml", "word/endnotes.xml", "word/comments.xml") if n in names]
        for part in parts:
            if part in names:
                _ooxml_text(ET.fromstring(z.read(part)), out)
                out.append("\n")
    return "".join(out)


_BUILTIN_FORMATS = {9: "0%", 10: "0.00%", 2: "0.00", 4: "#,##0.00", 3: "#,##0", 1: "0"}


def number_shown(value, code):
    """A number cell's value as its format shows it: decimals of the format, percentages times 100."""
    try:
        number = Decimal(value)
    except InvalidOperation:
        return value
    section = re.sub(r'"[^"]*"|\\.|\[[^\]]*\]', "", (code or "").split(";")[0])
    if "%" in section:
        number *= 100
    decimals = re.search(r"\.([0#?]+)", section)
    if decimals:
        number = number.quantize(Decimal(1).scaleb(-len(decimals.group(1))), rounding=ROUND_HALF_UP)
    elif section and re.search(r"[0#]", section) and not re.search(r"[dmyhs]", section, re.I):
        number = number.quantize(Decimal(1), rounding=ROUND_HALF_UP)
    out = format(number, "f")
    return out + "%" if "%" in section else out


def xlsx_text(path):
    out = []
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())

        def text_of(el):
            # A plain string or a rich string's runs; phonetic hints (rPh) are not shown.
            parts = []
            for child in el:
                if _local(child.tag) == "t":
                    parts.append(child.text or "")
                elif _local(child.tag) == "r":
                    parts.extend(t.text or "" for t in child if _local(t.tag) == "t")
            return "".join(parts)

        shared = []
        if "xl/sharedStrings.xml" in names:
            for si in ET.fromstring(z.read("xl/sharedStrings.xml")):
                if _local(si.tag) == "si":
                    shared.append(text_of(si))
        formats = []
        if "xl/styles.xml" in names:
            styles = ET.fromstring(z.read("xl/styles.xml"))
            custom = {}
            for el in styles.iter():
                if _local(el.tag) == "numFmt":
                    custom[int(el.get("numFmtId", "0"))] = el.get("formatCode", "")
            for el in styles:
                if _local(el.tag) == "cellXfs":
                    for xf in el:
                        fid = int(xf.get("numFmtId", "0"))
                        formats.append(custom.get(fid, _BUILTIN_FORMATS.get(fid, "")))
        for name in sorted(n for n in names if re.match(r"xl/worksheets/[^/]+\.xml$", n)):
            for c in ET.fromstring(z.read(name)).iter():
                if _local(c.tag) != "c":
                    continue
                kind = c.get("t", "n")
                v = next((x.text or "" for x in c if _local(x.tag) == "v"), None)
                if kind == "s" and v is not None:
                    try:
                        out.append(shared[int(v)])
                    except (ValueError, IndexError):
                        pass
                elif kind == "inlineStr":
                    out.extend(text_of(x) for x in c if _local(x.tag) == "is")
                elif kind == "b" and v is not None:
                    out.append("TRUE" if v == "1" else "FALSE")
                elif kind in ("str", "e") and v is not None:
                    out.append(v)
                elif v is not None:
                    try:
                        code = formats[int(c.get("s", "0"))]
                    except (ValueError, IndexError):
                        code = ""
                    out.append(number_shown(v, code))
                out.append("\n")
        for name in sorted(n for n in names if re.match(r"xl/drawings/[^/]+\.xml$", n)):
            _ooxml_text(ET.fromstring(z.read(name)), out)
    return "".join(out)


class _HtmlText(html.parser.HTMLParser):
    BLOCKS = {"p", "div", "br", "li", "ul", "ol", "table", "tr", "td", "th", "h1", "h2", "h3", "h4", "h5",
              "h6", "section", "article", "header", "footer", "aside", "blockquote", "pre", "dt", "dd",
              "figure", "figcaption", "caption", "body", "hr", "nav"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.out, self.skip = [], 0

    def handle_starttag(self, tag, attrs):
        if tag in ("head", "script", "style", "title"):
            self.skip += 1
        elif tag in self.BLOCKS:
            self.out.append("\n")
        elif tag == "img" and not self.skip:
            # A picture's text alternative: tables and figures written as pictures are read by it.
            self.out.append(" %s " % (dict(attrs).get("alt") or ""))

    def handle_endtag(self, tag):
        if tag in ("head", "script", "style", "title"):
            self.skip = max(0, self.skip - 1)
        elif tag in self.BLOCKS:
            self.out.append("\n")

    def handle_data(self, data):
        if not self.skip:
            self.out.append(data)


def epub_text(path):
    out = []
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        documents = []
        try:
            container = ET.fromstring(z.read("META-INF/container.xml"))
            opf_path = next(el.get("full-path") for el in container.iter() if _local(el.tag) == "rootfile")
            opf = ET.fromstring(z.read(opf_path))
            base = posixpath.dirname(opf_path)
            items = {el.get("id"): el for el in opf.iter() if _local(el.tag) == "item"}
            for ref in (el for el in opf.iter() if _local(el.tag) == "itemref"):
                item = items.get(ref.get("idref"))
                if item is not None and "nav" not in (item.get("properties") or "").split():
                    documents.append(posixpath.normpath(posixpath.join(base, item.get("href", ""))))
        except (KeyError, StopIteration, ET.ParseError):
            documents = sorted(n for n in names if re.search(r"\.x?html?$", n) and "nav" not in n)
        for name in documents:
            if name not in names:
                continue
            parser = _HtmlText()
            parser.feed(z.read(name).decode("utf-8", "replace"))
            parser.close()
            out.extend(parser.out)
            out.append("\n")
    return "".join(out)


READERS = {"docx": docx_text, "xlsx": xlsx_text, "epub": epub_text}


# ---------------------------------------------------------------------------------------------------
# Comparison

class Reference:
    """pdftotext's words of one PDF: raw words in reading order with their pages, and counts by key."""

    def __init__(self, pages):
        self.words = []  # (raw, key, page)
        for number, text in enumerate(pages, 1):
            for raw in tokens(text):
                k = key(raw)
                # U+FFFD is a character pdftotext could not read either: no word to find.
                if k != "\ufffd":
                    self.words.append((raw, k, number))
        self.counts = Counter(k for _, k, _ in self.words)
        self.pages = defaultdict(list)
        self.shown = {}
        for raw, k, page in self.words:
            if not self.pages[k] or self.pages[k][-1] != page:
                self.pages[k].append(page)
            self.shown.setdefault(k, raw)


class Output:
    """The words of one conversion's output."""

    def __init__(self, text):
        self.raw = tokens(text or "")
        self.counts = Counter(key(r) for r in self.raw)


def found(ref, out):
    """The number of reference words an output holds."""
    return sum(min(n, out.counts.get(k, 0)) for k, n in ref.counts.items())


def _changes(ref, old, new):
    """What `new` loses against `old`: reference words, joins and splits, and extra words."""
    lost = {}
    for k, n in ref.counts.items():
        before, after = min(n, old.counts.get(k, 0)), min(n, new.counts.get(k, 0))
        if after < before:
            lost[k] = before - after
    # Words the new output holds more often than the old one, by skeleton: the pieces of joins and splits.
    excess_keys = {k: new.counts[k] - old.counts.get(k, 0) for k in new.counts if new.counts[k] > old.counts.get(k, 0)}
    budget = Counter()
    seen = set()
    for r in new.raw:
        k = key(r)
        if k in excess_keys and (k, r) not in seen:
            seen.add((k, r))
            budget[skeleton(r)] = max(budget[skeleton(r)], excess_keys[k])
    budget.pop("", None)
    joins, splits, explained = [], [], set()
    if lost and budget:
        longest = max(len(s) for s in budget)
        words = ref.words
        # lost_before[i]: how many of the first i reference words are words the new output lost.
        lost_before = [0]
        for w in words:
            lost_before.append(lost_before[-1] + (w[1] in lost))
        for i in range(len(words)):
            if lost_before[min(i + 8, len(words))] == lost_before[i]:
                continue
            joined = skeleton(words[i][0])
            for j in range(i + 1, min(i + 8, len(words))):
                joined += skeleton(words[j][0])
                if len(joined) > longest:
                    break
                if (budget.get(joined, 0) > 0 and lost_before[j + 1] > lost_before[i]
                        and all(skeleton(w[0]) for w in words[i:j + 1])):
                    budget[joined] -= 1
                    joins.append((" ".join(w[0] for w in words[i:j + 1]), joined, words[i][2]))
                    explained.add(joined)
                    break
        for k in sorted(lost):
            whole = skeleton(ref.shown[k])
            for _ in range(lost[k]):
                pieces = _segment(whole, budget)
                if not pieces:
                    break
                for p in pieces:
                    budget[p] -= 1
                    explained.add(p)
                splits.append((ref.shown[k], " ".join(pieces), ref.pages[k][0]))
    extra = {}
    for k, n in new.counts.items():
        grown = max(0, n - ref.counts.get(k, 0)) - max(0, old.counts.get(k, 0) - ref.counts.get(k, 0))
        if grown > 0 and skeleton(k) not in explained:
            extra[k] = grown
    return lost, joins, splits, extra


def _segment(whole, budget, limit=4):
    """Two to `limit` pieces, each with budget left, that make up `whole`; None when there are none."""
    if len(whole) < 2 or len(whole) > 80:
        return None

    def rest(start, parts):
        if start == len(whole):
            return [] if parts >= 2 else None
        if parts >= limit:
            return None
        for end in range(len(whole), start, -1):
            piece = whole[start:end]
            if (end - start < len(whole)) and budget.get(piece, 0) > 0:
                tail = rest(end, parts + 1)
                if tail is not None:
                    return [piece] + tail
        return None

    return rest(0, 0)


def compare(ref, base, new):
    """The changes from `base` to `new` (Output objects, or None for a failed conversion)."""
    empty = Output("")
    b, n = base or empty, new or empty
    lost, joins, splits, extra = _changes(ref, b, n)
    gained, unjoined, unsplit, _ = _changes(ref, n, b)
    return {
        "found_base": found(ref, b), "found_new": found(ref, n), "lost": lost, "joined": joins, "split": splits,
        "gained": gained, "unjoined": unjoined, "unsplit": unsplit, "extra": extra,
    }


# ---------------------------------------------------------------------------------------------------
# Typed text (NAME.json beside NAME.pdf)

def typed_of(pdf):
    """The typed text beside a PDF (a dict), or None."""
    path = os.path.splitext(pdf)[0] + ".json"
    if not os.path.isfile(path):
        return None
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError):
        return None
    if not isinstance(data, dict) or not any(data.get(k) for k in ("paras", "cells", "expected")):
        return None
    return data


def typed_items(data):
    """(kind, text, direction) of every paragraph, cell and expected line of a page's typed text; the
    direction is "rtl" or "ltr" for paragraphs ("auto" resolved by the first strong letter; None for a
    paragraph without one, such as a figure), else None."""
    items = []
    for p in data.get("paras") or []:
        text = p.get("text", "")
        if not text.strip():
            continue
        direction = p.get("dir", "auto")
        if direction not in ("rtl", "ltr"):
            direction = first_strong(text)  # None: no strong letter, either direction reads it alike
        items.append(("para", text, direction))
    for row in data.get("cells") or []:
        items.extend(("cell", c, None) for c in row if isinstance(c, str) and c.strip())
    items.extend(("line", e, None) for e in data.get("expected") or [] if e.strip())
    return items


def typed_reference_text(data):
    return "\n".join(text for _, text, _ in typed_items(data))


def first_strong(text):
    for c in text:
        kind = unicodedata.bidirectional(c)
        if kind in ("R", "AL"):
            return "rtl"
        if kind == "L":
            return "ltr"
    return None


def is_rtl_word(raw):
    return any(unicodedata.bidirectional(c) in ("R", "AL") for c in raw)


def line_of(text):
    """A paragraph, cell or line as the typed text and the outputs are matched: cleaned, white space made
    one blank."""
    return " ".join(clean(text).split())


def output_lines(text):
    return [line for line in (line_of(t) for t in (text or "").split("\n")) if line]


_CELL_GAP = re.compile(r"[\s|]*")


def occurrences(item, lines):
    """How often a typed item stands whole in the output's lines: inside one line, or for "a | b" as cells
    side by side (within as many neighbouring lines as it has cells, only blanks or bars between them)."""
    if " | " not in item:
        target = line_of(item)
        return sum(line.count(target) for line in lines) if target else 0
    parts = [line_of(p) for p in item.split(" | ")]
    if not all(parts):
        return 0
    count = 0
    for start in range(len(lines)):
        window = "\n".join(lines[start:start + len(parts)])
        pos = window.find(parts[0])
        # Counted where the first cell starts in this line, so a window is not counted again later.
        if pos < 0 or pos > len(lines[start]):
            continue
        end = pos + len(parts[0])
        for part in parts[1:]:
            gap = _CELL_GAP.match(window, end).end()
            if not window.startswith(part, gap):
                break
            end = gap + len(part)
        else:
            count += 1
    return count


def whole_found(items, text):
    """How many typed items (counted as often as the typed text has them) stand whole in an output."""
    lines = output_lines(text)
    need = Counter(t for _, t, _ in items)
    return sum(min(n, occurrences(t, lines)) for t, n in need.items())


def docx_paragraphs(path):
    """(text, right to left) of each paragraph of a Word file's body, tables and text boxes (once)."""
    out = []
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read("word/document.xml"))

    def walk(el):
        for child in el:
            name = _local(child.tag)
            if name == "Fallback" and _ns(child.tag) == _MC:
                continue
            if name == "p":
                rtl = False
                for ppr in child:
                    if _local(ppr.tag) == "pPr":
                        for b in ppr:
                            if _local(b.tag) == "bidi":
                                val = next((v for k, v in b.attrib.items() if _local(k) == "val"), "1")
                                rtl = val not in ("0", "false", "off")
                parts = []
                _ooxml_text(child, parts)
                out.append((line_of("".join(parts)), rtl))
                # Text boxes inside the paragraph's runs are paragraphs of their own too.
                for box in child.iter():
                    if _local(box.tag) == "txbxContent" and not _inside_fallback(child, box):
                        walk(box)
            else:
                walk(child)

    walk(root)
    return out


def _inside_fallback(top, target):
    """True when `target` lies under a markup-compatibility fallback inside `top`."""
    stack = [(top, False)]
    while stack:
        el, under = stack.pop()
        if el is target:
            return under
        for child in el:
            stack.append((child, under or (_local(child.tag) == "Fallback" and _ns(child.tag) == _MC)))
    return False


def directions_right(items, paragraphs):
    """How many typed paragraphs stand whole in a Word paragraph of their own direction, and how many stand
    whole at all."""
    right = whole = 0
    for kind, text, direction in items:
        if kind != "para":
            continue
        target = line_of(text)
        holders = [rtl for line, rtl in paragraphs if target and target in line]
        if holders:
            whole += 1
            if direction is None or (direction == "rtl") in holders:
                right += 1
    return right, whole


def add_score(tt, sc):
    """Adds one page's TypedScore to a Counter of totals."""
    tt["pages"] += 1
    tt["rtl_words"] += sc.rtl_words
    tt["rtl_found"] += sc.rtl_found
    tt["items"] += sc.items
    tt["whole"] += sc.whole
    tt["paras"] += sc.paras
    if sc.dir_right is not None:
        tt["dir_right"] += sc.dir_right
        tt["dir_pages"] += 1
    tt["missing_lines"] += len(sc.missing_lines)
    tt["pages_missing_lines"] += 1 if sc.missing_lines else 0


class TypedScore:
    """What one output makes of a page's typed text."""

    def __init__(self, ref, items, output, text, docx_path):
        rtl = [(raw, k) for raw, k, _ in ref.words if is_rtl_word(raw)]
        need = Counter(k for _, k in rtl)
        counts = output.counts if output else Counter()
        self.rtl_words = len(rtl)
        self.rtl_found = sum(min(n, counts.get(k, 0)) for k, n in need.items())
        self.items = len(items)
        self.whole = whole_found(items, text) if output else 0
        self.paras = sum(1 for kind, _, _ in items if kind == "para")
        self.dir_right = None
        if docx_path:
            try:
                self.dir_right, _ = directions_right(items, docx_paragraphs(docx_path)) if output else (0, 0)
            except (zipfile.BadZipFile, ET.ParseError, KeyError, OSError):
                self.dir_right = 0
        missing = []
        lines = output_lines(text) if output else []
        for kind, t, _ in items:
            if kind == "line" and occurrences(t, lines) == 0 and t not in missing:
                missing.append(t)
        self.missing_lines = missing


# ---------------------------------------------------------------------------------------------------
# Conversions

def sha1_file(path, h=None):
    h = h or hashlib.sha1()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h


def build_key(program):
    """A hash of the program and of the Resource folder of its build (the template parts it reads)."""
    h = sha1_file(program)
    resources = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(program))), "Resource")
    if os.path.isdir(resources):
        for folder, dirs, files in sorted(os.walk(resources)):
            dirs.sort()
            for name in sorted(files):
                h.update(os.path.relpath(os.path.join(folder, name), resources).encode())
                sha1_file(os.path.join(folder, name), h)
    return h.hexdigest()[:16]


def page_count(pdf, password):
    cmd = ["pdfinfo"] + (["-upw", password] if password else []) + [pdf]
    run = subprocess.run(cmd, capture_output=True, text=True, errors="replace")
    m = re.search(r"^Pages:\s+(\d+)", run.stdout, re.M)
    return int(m.group(1)) if m else None


def run_measured(cmd, log, timeout):
    """Runs a program; returns (exit code or -signal, CPU seconds, wall seconds, timed out). The CPU
    time is the process's own (wait4), so it holds with other processes running beside it."""
    start = time.monotonic()
    with open(log, "wb") as out:
        proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                start_new_session=True)
    expired = threading.Event()

    def kill():
        expired.set()
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    timer = threading.Timer(timeout, kill)
    timer.start()
    try:
        _, status, usage = os.wait4(proc.pid, 0)
    finally:
        timer.cancel()
    proc.returncode = os.waitstatus_to_exitcode(status)
    return proc.returncode, usage.ru_utime + usage.ru_stime, time.monotonic() - start, expired.is_set()


class Gate:
    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work)
        self.lock = threading.Lock()
        self.done = 0
        self.total = 0

    def reference(self, pdf, pdf_key):
        """pdftotext's pages of a PDF (kept under the work folder), or the page's typed text where it has
        one."""
        data = typed_of(pdf)
        if data is not None:
            return [typed_reference_text(data)]
        path = os.path.join(self.work, "ref", pdf_key + ".v" + TEXT_VERSION + ".txt")
        if not os.path.exists(path):
            cmd = ["pdftotext", "-enc", "UTF-8"]
            if self.args.password:
                cmd += ["-upw", self.args.password]
            if self.args.max_pages:
                cmd += ["-l", str(self.args.max_pages)]
            run = subprocess.run(cmd + [pdf, "-"], capture_output=True)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            tmp = path + ".%d.tmp" % threading.get_ident()
            with open(tmp, "wb") as f:
                f.write(run.stdout if run.returncode == 0 else b"")
            os.replace(tmp, path)
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        pages = text.split("\f")
        if pages and not pages[-1].strip():
            pages.pop()
        return pages

    def convert(self, build, target, pdf, pdf_key, fresh):
        """One conversion (or its kept result): a dict with state, reason, cpu, wall and the output's text."""
        folder = os.path.join(self.work, "out", build, target, pdf_key)
        result_path = os.path.join(folder, "result.json")
        if not fresh and os.path.exists(result_path):
            with open(result_path) as f:
                result = json.load(f)
            result["cached"] = True
        else:
            program = self.args.base if build == self.base_build else self.args.new
            # Converted in a folder of its own, put in place whole: runs sharing the work folder never
            # see a half-made result.
            staging = "%s.part-%d-%d" % (folder, os.getpid(), threading.get_ident())
            shutil.rmtree(staging, ignore_errors=True)
            os.makedirs(staging)
            log_path = os.path.join(staging, "log.txt")
            kind, method, _ = TARGETS[target]
            cmd = [program, "--to", kind, "--out", staging]
            if method:
                cmd += ["--detect-method", str(method)]
            if self.args.password:
                cmd += ["--password", self.args.password]
            if self.args.max_pages:
                count = page_count(pdf, self.args.password)
                if count:
                    cmd += ["--pages", "1-%d" % min(count, self.args.max_pages)]
            code, cpu, wall, expired = run_measured(cmd + [pdf], log_path, self.args.timeout)
            with open(log_path, encoding="utf-8", errors="replace") as f:
                log = f.read()
            m = re.search(r"^state \d+ (\d+) (.*)$", log, re.M)
            state = int(m.group(1)) if m else None
            output = m.group(2).strip() if m and m.group(2).strip() else None
            reasons = re.findall(r"^reason \d+ (.*)$", log, re.M)
            if expired:
                status = "timed out after %g s" % self.args.timeout
            elif code < 0:
                status = "crashed (signal %d)" % -code
            elif state == STATE_DONE and output and os.path.exists(output):
                status = "done"
            elif state == STATE_DONE:
                status = "done without an output"
            else:
                status = "failed (state %s%s)" % (state, ": " + reasons[0] if reasons else "")
            result = {"status": status, "cpu": cpu, "wall": wall, "exit": code, "when": time.time(),
                      "output": os.path.basename(output) if output else None, "cached": False}
            if status == "done":
                try:
                    result["text"] = READERS[kind](output)
                except (zipfile.BadZipFile, ET.ParseError, KeyError, OSError) as e:
                    result["status"] = "unreadable output (%s)" % e
            with open(os.path.join(staging, "result.json"), "w") as f:
                json.dump(result, f)
            if fresh:
                shutil.rmtree(folder, ignore_errors=True)
            try:
                os.rename(staging, folder)
            except OSError:  # made meanwhile by another run
                shutil.rmtree(staging, ignore_errors=True)
        with self.lock:
            self.done += 1
            if self.done % 50 == 0 or self.done == self.total:
                print("  %d/%d conversions" % (self.done, self.total), file=sys.stderr, flush=True)
        return result


def find_pdfs(paths):
    """(display name, path) of every PDF named or under a named folder."""
    found_pdfs = []
    for p in paths:
        if os.path.isdir(p):
            root = os.path.abspath(p)
            for folder, dirs, files in os.walk(root):
                dirs.sort()
                for name in sorted(files):
                    if name.lower().endswith(".pdf"):
                        full = os.path.join(folder, name)
                        found_pdfs.append((os.path.join(os.path.basename(root), os.path.relpath(full, root)), full))
        elif os.path.isfile(p):
            full = os.path.abspath(p)
            found_pdfs.append((os.path.join(os.path.basename(os.path.dirname(full)), os.path.basename(full)), full))
        else:
            raise FileNotFoundError(p)
    return found_pdfs


def _pages(pages):
    if not pages:
        return "p?"
    if len(pages) > 6:
        return "p" + ",".join(map(str, pages[:6])) + ",… (%d pages)" % len(pages)
    return "p" + ",".join(map(str, pages))


def _listing(items, cap):
    shown = items[:cap]
    return "; ".join(shown) + ("; … %d more" % (len(items) - cap) if len(items) > cap else "")


def describe(ref, change, cap):
    """The lines of a file's changes for one target."""
    lines = []

    def words(counts):
        order = sorted(counts.items(), key=lambda kv: (-kv[1], ref.pages.get(kv[0], [0])[0], kv[0]))
        return _listing(["%s %s%s" % (ref.shown.get(k, k), _pages(ref.pages.get(k)), " x%d" % n if n > 1 else "")
                         for k, n in order], cap)

    for name, label in (("lost", "lost"), ("gained", "gained")):
        if change[name]:
            lines.append("%s %d: %s" % (label, sum(change[name].values()), words(change[name])))
    for name, label in (("joined", "joined"), ("split", "split"), ("unjoined", "no longer joined"),
                        ("unsplit", "no longer split")):
        if change[name]:
            items = ['"%s" -> "%s" p%s' % entry for entry in change[name]]
            lines.append("%s %d: %s" % (label, len(items), _listing(items, cap)))
    if change["extra"]:
        order = sorted(change["extra"].items(), key=lambda kv: (-kv[1], kv[0]))
        items = ["%s%s" % (k, " x%d" % n if n > 1 else "") for k, n in order]
        lines.append("extra %d (not in the PDF's text): %s" % (sum(change["extra"].values()), _listing(items, cap)))
    return lines


def report_numbers(gate, args, pdfs, keys, targets, results, base_build, new_build):
    """Checks the number cells of every Excel output of both builds (number_cells.py); prints the new
    build's files with wrong cells and the totals; returns the new build's wrong cells."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import number_cells
    xlsx_targets = [t for t in targets if TARGETS[t][0] == "xlsx"]
    if not xlsx_targets:
        return 0
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        pages = dict(zip([p for _, p in pdfs], pool.map(lambda p: number_cells.pdf_pages(p[1], args.password), pdfs)))

        def check(item):
            build, t, name, path = item
            r = results[(build, t, path)]
            if r["status"] != "done" or not r.get("output"):
                return item, None
            out = os.path.join(gate.work, "out", build, t, keys[path], r["output"])
            try:
                return item, number_cells.check_file(out, path, args.password, pages[path])
            except (zipfile.BadZipFile, ET.ParseError, KeyError, OSError):
                return item, None

        items = [(b, t, name, path) for name, path in pdfs for t in xlsx_targets for b in (base_build, new_build)]
        checked = list(pool.map(check, items))
    totals = defaultdict(Counter)
    listing = []
    for (build, t, name, path), res in checked:
        if res is None:
            continue
        side = "new" if build == new_build else "base"
        count, wrong = res
        totals[(t, side)]["cells"] += count
        totals[(t, side)]["wrong"] += len(wrong)
        totals[(t, side)]["files"] += 1 if wrong else 0
        if side == "new" and wrong:
            listing.append("  %s [%s] %d of %d: %s" % (name, t, len(wrong), count, _listing(
                ["%s!%s=%s" % w for w in wrong], args.words)))
    print("\nNumber cells checked against the PDF's figures (number_cells.py):")
    print("%-6s %-4s %9s %7s %6s" % ("target", "side", "cells", "wrong", "files"))
    for t in xlsx_targets:
        for side in ("base", "new"):
            tt = totals[(t, side)]
            print("%-6s %-4s %9d %7d %6d" % (t, side, tt["cells"], tt["wrong"], tt["files"]))
    if listing:
        print("New build's files with wrong number cells:")
        print("\n".join(listing))
    return sum(totals[(t, "new")]["wrong"] for t in xlsx_targets)


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Converts PDFs with two builds and compares each output's words with pdftotext's.",
        epilog="Exit status: 0 when no file lost words against the base, 1 when some did, 2 for a usage error.")
    parser.add_argument("--base", required=True, help="the baseline's convertjob")
    parser.add_argument("--new", required=True, help="the changed build's convertjob")
    parser.add_argument("--targets", default=DEFAULT_TARGETS, help="comma-separated, of " + ", ".join(TARGETS))
    parser.add_argument("--jobs", type=int, default=4, help="conversions at a time (default 4)")
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "compare-words"),
                        help="folder of kept outputs and texts")
    parser.add_argument("--password", default="", help="user password for encrypted PDFs")
    parser.add_argument("--max-pages", type=int, default=0, help="convert and read only the first N pages")
    parser.add_argument("--words", type=int, default=12, help="words listed per kind of change (counts are whole)")
    parser.add_argument("--timeout", type=float, default=1800, help="seconds one conversion may take")
    parser.add_argument("--rerun", action="store_true", help="convert with both builds again, not from the cache")
    parser.add_argument("--numbers", action="store_true",
                        help="check every Excel number cell against the PDF's figures (number_cells.py)")
    parser.add_argument("inputs", nargs="+", metavar="PDF_OR_FOLDER")
    args = parser.parse_args(argv)
    targets = [t for t in args.targets.split(",") if t]
    for t in targets:
        if t not in TARGETS:
            parser.error("unknown target %s (one of %s)" % (t, ", ".join(TARGETS)))
    for program in (args.base, args.new):
        if not (os.path.isfile(program) and os.access(program, os.X_OK)):
            parser.error("not a program: %s" % program)
    if args.jobs < 1 or args.max_pages < 0:
        parser.error("--jobs must be positive and --max-pages not negative")
    if shutil.which("pdftotext") is None:
        parser.error("pdftotext is needed (poppler-utils)")
    try:
        pdfs = find_pdfs(args.inputs)
    except FileNotFoundError as e:
        parser.error("no such file or folder: %s" % e)
    if not pdfs:
        parser.error("no PDF found")

    gate = Gate(args)
    base_build, new_build = build_key(args.base), build_key(args.new)
    same = base_build == new_build
    if same:
        # The same build on both sides: the new side is converted again, into its own folder.
        new_build += "-again"
        shutil.rmtree(os.path.join(gate.work, "out", new_build), ignore_errors=True)
    gate.base_build = base_build
    os.makedirs(gate.work, exist_ok=True)
    print("base %s (build %s)\nnew  %s (build %s)%s" % (
        args.base, base_build, args.new, new_build, ", the same build converted again" if same else ""))
    print("targets: " + "; ".join("%s = %s" % (t, TARGETS[t][2]) for t in targets))
    print("%d PDFs; reference: pdftotext, page by page\n" % len(pdfs))

    started = time.monotonic()
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        keys = {}
        for (name, path), digest in zip(pdfs, pool.map(lambda p: sha1_file(p[1]).hexdigest()[:16], pdfs)):
            extra = ("-pw" + hashlib.sha1(args.password.encode()).hexdigest()[:6] if args.password else "") + (
                "-p%d" % args.max_pages if args.max_pages else "")
            keys[path] = digest + extra
        refs = dict(zip([p for _, p in pdfs], pool.map(lambda p: Reference(gate.reference(p[1], keys[p[1]])), pdfs)))
        # Largest files first, each file's conversions together, so that both builds run under like load.
        order = sorted(pdfs, key=lambda p: -os.path.getsize(p[1]))
        jobs = []
        for name, path in order:
            for t in targets:
                jobs.append((base_build, t, path, args.rerun))
                jobs.append((new_build, t, path, args.rerun or same))
        gate.total = len(jobs)
        futures = [pool.submit(gate.convert, b, t, p, keys[p], fresh) for b, t, p, fresh in jobs]
        results = {}
        for (b, t, p, _), fut in zip(jobs, futures):
            results[(b, t, p)] = fut.result()
    elapsed = time.monotonic() - started

    typed = {path: typed_of(path) for _, path in pdfs}
    typed_totals = {t: {"base": Counter(), "new": Counter()} for t in targets}
    typed_groups = defaultdict(Counter)  # (target, side, folder) -> the same counts, per folder of pages
    typed_worse = []
    totals = {t: Counter() for t in targets}
    times = {t: {"base": [0.0, 0.0, 0], "new": [0.0, 0.0, 0]} for t in targets}
    lost_files = defaultdict(list)
    both_failed = []
    changed = 0
    for name, path in pdfs:
        ref = refs[path]
        block = []
        for t in targets:
            rb, rn = results[(base_build, t, path)], results[(new_build, t, path)]
            for side, r in (("base", rb), ("new", rn)):
                times[t][side][0] += r["cpu"]
                times[t][side][1] += r["wall"]
                times[t][side][2] += 1 if r["cached"] else 0
            ob = Output(rb.get("text")) if rb["status"] == "done" else None
            on = Output(rn.get("text")) if rn["status"] == "done" else None
            change = compare(ref, ob, on)
            if typed[path] is not None:
                items = typed_items(typed[path])
                scores = {}
                for side, build, r, o in (("base", base_build, rb, ob), ("new", new_build, rn, on)):
                    docx = None
                    if TARGETS[t][0] == "docx" and o is not None and r.get("output"):
                        docx = os.path.join(gate.work, "out", build, t, keys[path], r["output"])
                    sc = TypedScore(ref, items, o, r.get("text") if o is not None else "", docx)
                    scores[side] = sc
                    for tt in (typed_totals[t][side], typed_groups[(t, side, os.path.dirname(name))]):
                        add_score(tt, sc)
                sb, sn = scores["base"], scores["new"]
                worse = []
                if sn.rtl_found < sb.rtl_found:
                    worse.append("right-to-left words %d -> %d of %d" % (sb.rtl_found, sn.rtl_found, sn.rtl_words))
                if sn.whole < sb.whole:
                    worse.append("whole %d -> %d of %d" % (sb.whole, sn.whole, sn.items))
                if sb.dir_right is not None and (sn.dir_right or 0) < sb.dir_right:
                    worse.append("directions right %d -> %d of %d" % (sb.dir_right, sn.dir_right or 0, sn.paras))
                newly = [m for m in sn.missing_lines if m not in sb.missing_lines]
                if newly:
                    worse.append("lines no longer whole: " + _listing(newly, args.words))
                if worse:
                    typed_worse.append("%s [%s]: %s" % (name, t, "; ".join(worse)))
            tot = totals[t]
            tot["files"] += 1
            tot["words"] += len(ref.words)
            tot["found_base"] += change["found_base"]
            tot["found_new"] += change["found_new"]
            lines = []
            if ob is None and on is None:
                both_failed.append("%s [%s]: base %s; new %s" % (name, t, rb["status"], rn["status"]))
                tot["failed_both"] += 1
                continue
            if ob is None:
                lines.append("base %s; new %s" % (rb["status"], rn["status"]))
                tot["failed_base"] += 1
            elif on is None:
                lines.append("new %s (base %s)" % (rn["status"], rb["status"]))
                tot["failed_new"] += 1
            lines += describe(ref, change, args.words)
            if change["lost"] or on is None:
                tot["files_lost"] += 1
                lost_files[t].append("%s (%d)" % (name, sum(change["lost"].values())))
            if change["gained"]:
                tot["files_gained"] += 1
            if lines:
                block.append("  [%s] found %d of %d: base %d, new %d" % (
                    t, change["found_new"], len(ref.words), change["found_base"], change["found_new"]))
                block += ["    " + line for line in lines]
        if block:
            changed += 1
            print("== " + name)
            print("\n".join(block))
    if not changed:
        print("no file's words changed")
    if both_failed:
        print("\nfailed in both builds (not compared):\n  " + "\n  ".join(both_failed))

    print("\nTotals (reference words are pdftotext's, or the typed text where a page has one; found = reference "
          "words the output holds):")
    print("%-6s %5s %9s %9s %9s %8s %6s %6s %10s %10s %6s %9s %9s %6s" % (
        "target", "files", "words", "base", "new", "new-base", "lost", "gained", "cpu base", "cpu new", "ratio",
        "wall base", "wall new", "ratio"))
    for t in targets:
        tot, tm = totals[t], times[t]
        ratio = lambda a, b: "%.3f" % (b / a) if a > 0 else "-"
        print("%-6s %5d %9d %9d %9d %+8d %6d %6d %9.1fs %9.1fs %6s %8.1fs %8.1fs %6s" % (
            t, tot["files"], tot["words"], tot["found_base"], tot["found_new"], tot["found_new"] - tot["found_base"],
            tot["files_lost"], tot["files_gained"], tm["base"][0], tm["new"][0], ratio(tm["base"][0], tm["new"][0]),
            tm["base"][1], tm["new"][1], ratio(tm["base"][1], tm["new"][1])))
        notes = []
        for side in ("base", "new"):
            if tm[side][2]:
                notes.append("%s: %d of %d conversions from the cache" % (side, tm[side][2], tot["files"]))
            if tot["failed_" + side]:
                notes.append("%s alone failed %d" % (side, tot["failed_" + side]))
        if tot["failed_both"]:
            notes.append("both failed %d" % tot["failed_both"])
        if notes:
            print("       " + "; ".join(notes))
    cpu = lambda side: sum(times[t][side][0] for t in targets)
    print("all    cpu base %.1fs, new %.1fs, ratio %s; this run took %.0fs with %d jobs" % (
        cpu("base"), cpu("new"), "%.3f" % (cpu("new") / cpu("base")) if cpu("base") else "-", elapsed, args.jobs))
    if any(times[t]["base"][2] != times[t]["new"][2] for t in targets):
        print("       times of kept conversions are those of the run that made them, under that run's load:\n"
              "       for a time ratio, --rerun converts with both builds in this run, file by file")
    if any(v is not None for v in typed.values()):
        print("\nPages with typed text (%d): right-to-left words found, paragraphs, cells and lines whole, "
              "and in Word the paragraphs whole in their typed direction:" % sum(v is not None for v in typed.values()))
        print("%-6s %-4s %-14s %5s %17s %17s %15s %s" % ("target", "side", "folder", "pages", "rtl words", "whole",
                                                       "directions", "pages missing a line"))
        pct = lambda a, b: "%d/%d %5.1f%%" % (a, b, 100.0 * a / b) if b else "-"
        folders = sorted({g for (_, _, g) in typed_groups})
        for t in targets:
            for side in ("base", "new"):
                rows = [("all", typed_totals[t][side])]
                if len(folders) > 1:
                    rows += [(g, typed_groups[(t, side, g)]) for g in folders]
                for folder, tt in rows:
                    print("%-6s %-4s %-14s %5d %17s %17s %15s %d (%d lines)" % (
                        t, side, folder, tt["pages"], pct(tt["rtl_found"], tt["rtl_words"]), pct(tt["whole"], tt["items"]),
                        pct(tt["dir_right"], tt["paras"]) if tt["dir_pages"] else "-",
                        tt["pages_missing_lines"], tt["missing_lines"]))
        if typed_worse:
            print("\nTyped pages the new build reads worse:\n  " + "\n  ".join(typed_worse))
    numbers_wrong = report_numbers(gate, args, pdfs, keys, targets, results, base_build, new_build) if args.numbers else 0
    if any(lost_files.values()) or typed_worse or numbers_wrong:
        if any(lost_files.values()):
            print("\nFiles that lost words:")
        for t in targets:
            if lost_files[t]:
                print("  %s: %s" % (t, ", ".join(lost_files[t])))
        return 1
    print("\nNo file lost words against the base.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
