#!/usr/bin/env python3
"""Writes the printer-settings parts of Resource/XlsxRes: a device-mode record (the 220-byte
wide-character form) for A4 paper, portrait, 200 dpi, one copy, as every worksheet's page set-up
says. Run from the repository root; the files are committed, so this is only needed to remake them."""
import struct

def device_mode():
    name = "BriskPDF".encode("utf-16-le").ljust(64, b"\0")
    fields = 0x0001 | 0x0002 | 0x0010 | 0x0100 | 0x0400 | 0x2000  # orientation, paper, scale, copies, quality, y res
    head = struct.pack("<HHHHI", 0x0401, 0, 220, 0, fields)
    # orientation, paper size, paper length, paper width, scale, copies, default source, quality
    printer = struct.pack("<8h", 1, 9, 0, 0, 100, 1, 0, 200)
    # colour, duplex, y resolution, TrueType option, collate
    rest = struct.pack("<5h", 1, 1, 200, 0, 0)
    form = "A4".encode("utf-16-le").ljust(64, b"\0")
    tail = struct.pack("<HIIIIIIIIIIIII", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    data = name + head + printer + rest + form + tail
    assert len(data) == 220, len(data)
    return data

if __name__ == "__main__":
    for n in (1, 2, 3):
        with open(f"Resource/XlsxRes/xl/printerSettings/printerSettings{n}.bin", "wb") as f:
            f.write(device_mode())
