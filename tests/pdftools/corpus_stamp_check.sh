#!/usr/bin/env bash
# Watermark and page numbers over one PDF with pdftool; each output must pass qpdf --check (exit 0,
# or 3 for warnings only). Usage: corpus_stamp_check.sh PDFTOOL PDF WORKDIR [PASSWORD]
# Exit 77 (skipped) when the PDF or qpdf is missing.
set -u
pdftool=$1
pdf=$2
work=$3
password=("${@:4:1}")
pw=()
[ ${#password[@]} -eq 1 ] && pw=(--password "${password[0]}")
[ -f "$pdf" ] || { echo "no corpus file $pdf"; exit 77; }
command -v qpdf > /dev/null || { echo "qpdf is not installed"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
status=0
run() {
  local name=$1
  shift
  local out="$work/$name"
  if ! "$pdftool" "$@" "${pw[@]}" --out "$out" "$pdf" > "$work/$name.log" 2> "$work/$name.err"; then
    echo "FAIL: $name did not finish $pdf:"
    cat "$work/$name.log" "$work/$name.err"
    status=1
    return
  fi
  local file
  file=$(sed -n 's/^state 1 6 //p' "$work/$name.log")
  if [ ! -f "$file" ]; then
    echo "FAIL: $name reported no output for $pdf"
    cat "$work/$name.log"
    status=1
    return
  fi
  qpdf --check "$file" > "$work/$name.qpdf" 2>&1
  local rc=$?
  if [ $rc -ne 0 ] && [ $rc -ne 3 ]; then
    echo "FAIL: qpdf --check finds errors (exit $rc) in the $name output of $pdf:"
    grep -v '^checking\|^PDF Version\|^File is not' "$work/$name.qpdf" | head -20
    status=1
  else
    echo "ok: $name ($(grep -c . "$work/$name.qpdf") lines of qpdf --check, exit $rc)"
  fi
}
run watermark watermark --text "DRAFT copy"
run watermark-below watermark --text "UNDER" --rotation 0 --below
run pagenumbers pagenumbers
[ $status -eq 0 ] && rm -rf "$work"
exit $status
