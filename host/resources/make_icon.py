#!/usr/bin/env python3
"""Writes the host's icon: seven sizes of one round purple mark, 32-bit colour.

Sizes below 256 are DIB entries (every Windows and wine reads them); 256 is a PNG entry.
Usage: make_icon.py <out.ico>
"""
import math
import struct
import sys
import zlib

SIZES = [16, 24, 32, 48, 64, 128, 256]


def pixel(size, x, y):
    # A filled disc with a lighter ring and a small tail: the product's "Q" in one shape.
    c = (size - 1) / 2.0
    dx, dy = x - c, y - c
    d = math.hypot(dx, dy) / (size / 2.0)
    if d > 0.96:
        return (0, 0, 0, 0)
    t = (y / max(1, size - 1))
    r = int(124 + (168 - 124) * t)
    g = int(58 + (85 - 58) * t)
    b = int(237 + (247 - 237) * t)
    if 0.52 < d < 0.74:
        r, g, b = 245, 240, 255
    if dx > 0 and dy > 0 and abs(dx - dy) < size * 0.07 and 0.45 < d < 0.9:
        r, g, b = 245, 240, 255
    edge = max(0.0, min(1.0, (0.96 - d) * size / 2.0))
    return (r, g, b, int(255 * edge))


def dib(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(size)):
        row = bytearray()
        for x in range(size):
            r, g, b, a = pixel(size, x, y)
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    mask_row = b"\0" * (((size + 31) // 32) * 4)
    return header + b"".join(rows) + mask_row * size


def png(size):
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for x in range(size):
            raw += bytes(pixel(size, x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def main():
    images = [png(s) if s == 256 else dib(s) for s in SIZES]
    out = bytearray(struct.pack("<HHH", 0, 1, len(SIZES)))
    offset = 6 + 16 * len(SIZES)
    for size, data in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
