#!/usr/bin/env python3
"""Xvfb's screen (the XWD file -fbdir keeps) as a PNG, with no image package on the machine:
    xwd-to-png.py XVFB_SCREEN0 OUT.png
Prints the number of distinct colours, so a caller can tell a painted screen from a blank one.
Handles the 24-bit TrueColor screens Xvfb makes (32 bits a pixel)."""
import struct
import sys
import zlib

raw = open(sys.argv[1], "rb").read()
fields = struct.unpack(">25I", raw[:100])
(header_size, _version, _format, _depth, width, height, _xoff, byte_order, _unit, _bit_order, _pad,
 bits_per_pixel, bytes_per_line, _class, red_mask, green_mask, blue_mask, _bits_rgb, _map_entries,
 ncolors) = fields[:20]
if bits_per_pixel != 32:
    sys.exit(f"xwd-to-png: {bits_per_pixel} bits a pixel; only 32 handled")
pixels = raw[header_size + 12 * ncolors:]
order = "<" if byte_order == 0 else ">"


def shift(mask):
    return (mask & -mask).bit_length() - 1


rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
rows, colours = [], set()
for y in range(height):
    line = struct.unpack_from(f"{order}{width}I", pixels, y * bytes_per_line)
    colours.update(line)
    out = bytearray(b"\0")  # PNG filter type: none
    for p in line:
        out += bytes(((p & red_mask) >> rs, (p & green_mask) >> gs, (p & blue_mask) >> bs))
    rows.append(bytes(out))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))
open(sys.argv[2], "wb").write(png)
print(len(colours))
