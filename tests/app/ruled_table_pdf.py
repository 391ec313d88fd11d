import sys
# A PDF of letter pages (612 x 792; one page, or as many as the second argument says) each with a
# ruled table of 3 rows of 30 and 3 columns of 100 at (100, 100) from the top-left, "R<r>C<c>" in
# every cell.
pages = int(sys.argv[2]) if len(sys.argv) > 2 else 1
x, top = 100, 100
ops = ["0 0 0 RG 1 w"]
for r in (0, 30, 60, 90):
    y = 792 - (top + r)
    ops.append(f"{x} {y} m {x + 300} {y} l S")
for c in (0, 100, 200, 300):
    ops.append(f"{x + c} {792 - top} m {x + c} {792 - (top + 90)} l S")
for r in range(1, 4):
    for c in range(1, 4):
        ops.append(f"BT /F1 10 Tf {x + 100 * (c - 1) + 8} {792 - (top + 30 * (r - 1) + 19)} Td (R{r}C{c}) Tj ET")
content = "\n".join(ops).encode()
kids = " ".join(f"{5 + i} 0 R" for i in range(pages))
objs = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    f"<< /Type /Pages /Kids [{kids}] /Count {pages} >>".encode(),
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    b"<< /Length " + str(len(content)).encode() + b" >>\nstream\n" + content + b"\nendstream",
] + [b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R >>"] * pages
out = bytearray(b"%PDF-1.4\n")
offsets = []
for i, o in enumerate(objs, 1):
    offsets.append(len(out))
    out += f"{i} 0 obj\n".encode() + o + b"\nendobj\n"
xref = len(out)
out += f"xref\n0 {len(objs) + 1}\n0000000000 65535 f \n".encode()
for off in offsets:
    out += f"{off:010d} 00000 n \n".encode()
out += f"trailer\n<< /Size {len(objs) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
open(sys.argv[1], "wb").write(out)
