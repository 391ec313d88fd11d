#!/usr/bin/python3
"""Reads the right-to-left pages of a folder (../shared/rtl and its min/ folder: NAME.pdf beside its typed
text NAME.json) through convertjob to Word and EPUB and scores each output against the typed text as
tests/tools/compare_words.py scores typed pages: the right-to-left words of the typed text the output holds.

    rtl_pages.py CONVERTJOB FOLDER WORK FLOORS [--jobs N] [--write]

Every page is converted once per target, the pages of a target in a few convertjob processes run side by
side. FLOORS (JSON: {"page": {"docx": n, "epub": n}}, pages named by their path under FOLDER) holds the
fewest right-to-left words each page may read exactly; the script prints one line per page and target,

    page TARGET found/total floor N

and "below: page TARGET found < N" for each page that reads fewer, "unlisted: page" for a page with no
floor, "absent: page" for a listed page the folder lacks. A page of min/ lists the lines it must read
whole ("expected"); its floors hold as well the fewest of them each target may read whole (TARGET_lines),
and a page reading fewer prints "below: page TARGET lines found < N". --write writes FLOORS from this
run instead.
"""
import argparse
import concurrent.futures
import glob
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import compare_words as cw  # noqa: E402

TARGETS = {"docx": cw.docx_text, "epub": cw.epub_text}


def convert(convertjob, target, pdfs, out):
    os.makedirs(out, exist_ok=True)
    subprocess.run([convertjob, "--to", target, "--out", out] + pdfs, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=900)


def score(pdf, target, out_dir):
    data = cw.typed_of(pdf)
    ref = cw.Reference([cw.typed_reference_text(data)])
    items = cw.typed_items(data)
    path = os.path.join(out_dir, os.path.splitext(os.path.basename(pdf))[0] + "." + target)
    text, output = "", None
    if os.path.isfile(path):
        try:
            text = TARGETS[target](path)
            output = cw.Output(text)
        except Exception:  # an unreadable output reads nothing
            output = None
    sc = cw.TypedScore(ref, items, output, text, None)
    lines = len({t for kind, t, _ in items if kind == "line"})
    return sc.rtl_found, sc.rtl_words, lines - len(sc.missing_lines), lines


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("convertjob")
    ap.add_argument("folder")
    ap.add_argument("work")
    ap.add_argument("floors")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--write", action="store_true")
    args = ap.parse_args()

    pages = {}
    for pdf in sorted(glob.glob(os.path.join(args.folder, "*.pdf")) + glob.glob(os.path.join(args.folder, "min", "*.pdf"))):
        if cw.typed_of(pdf) is not None:
            pages[os.path.relpath(pdf, args.folder)] = pdf
    # Each page once per target; a target's pages in `jobs` processes, every process in an output folder of
    # its own (pages of min/ may share a name with others).
    tasks = []
    for target in TARGETS:
        names = sorted(pages)
        for k in range(args.jobs):
            chunk = names[k::args.jobs]
            if chunk:
                tasks.append((target, k, chunk))
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        list(pool.map(lambda t: convert(args.convertjob, t[0], [pages[n] for n in t[2]],
                                        os.path.join(args.work, f"{t[0]}{t[1]}")), tasks))
    results = {}
    for target, k, chunk in tasks:
        for name in chunk:
            results.setdefault(name, {})[target] = score(pages[name], target, os.path.join(args.work, f"{target}{k}"))

    if args.write:
        floors = {}
        for name in sorted(results):
            floors[name] = {t: results[name][t][0] for t in TARGETS}
            for t in TARGETS:
                if results[name][t][3]:
                    floors[name][t + "_lines"] = results[name][t][2]
        with open(args.floors, "w", encoding="utf-8") as f:
            f.write("{\n" + ",\n".join(f" {json.dumps(n)}: {json.dumps(floors[n], sort_keys=True)}" for n in floors) + "\n}\n")
        print(f"wrote {len(floors)} floors")
        return
    with open(args.floors, encoding="utf-8") as f:
        floors = json.load(f)
    for name in sorted(results):
        for target in TARGETS:
            found, total, lines, line_total = results[name][target]
            floor = floors.get(name, {}).get(target)
            line_floor = floors.get(name, {}).get(target + "_lines")
            print(f"{name} {target} {found}/{total} floor {floor}" +
                  (f", lines {lines}/{line_total} floor {line_floor}" if line_total else ""))
            if floor is not None and found < floor:
                print(f"below: {name} {target} {found} < {floor}")
            if line_floor is not None and lines < line_floor:
                print(f"below: {name} {target} lines {lines} < {line_floor}")
        if name not in floors:
            print(f"unlisted: {name}")
    for name in sorted(floors):
        if name not in results:
            print(f"absent: {name}")


if __name__ == "__main__":
    main()
