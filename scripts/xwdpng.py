#!/usr/bin/env python3
"""Reads a screen capture in X's window-dump format (xwd, 24/32 bits a pixel) without outside
modules: writes it as PNG, and tells how much of a rectangle is drawn (not solid black).

  xwdpng.py shot.xwd shot.png                 the capture as PNG
  xwdpng.py shot.xwd --drawn X Y W H          share of the rectangle's pixels that are not black
"""
import struct
import sys
import zlib


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, version = fields[0], fields[1]
    if version != 7:
        raise SystemExit(f"xwdpng: {path} is not an X window dump (version {version})")
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    if bits_per_pixel not in (24, 32):
        raise SystemExit(f"xwdpng: {bits_per_pixel} bits a pixel are not read here")
    start = header_size + ncolors * 12
    step = bits_per_pixel // 8
    order = "<" if byte_order == 0 else ">"
    shifts = [(mask, (mask & -mask).bit_length() - 1) for mask in (red_mask, green_mask, blue_mask)]

    def pixel(x, y):
        at = start + y * bytes_per_line + x * step
        raw = data[at:at + step] + (b"\0" if step == 3 else b"")
        value = struct.unpack(order + "I", raw)[0]
        return tuple((value & mask) >> shift for mask, shift in shifts)

    return width, height, pixel


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
        f.write(chunk(b"IEND", b""))


def drawn_share(width, height, pixel, x, y, w, h):
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(width, x + w), min(height, y + h)
    total = drawn = 0
    for py in range(y0, y1, 2):
        for px in range(x0, x1, 2):
            total += 1
            if any(channel > 16 for channel in pixel(px, py)):
                drawn += 1
    return drawn / total if total else 0.0


def png_or_drawn(args, image, usage):
    """Writes image() as PNG for [out.png], prints its drawn share for [--drawn X Y W H], shows the
    usage for anything else. image() gives (width, height, pixel)."""
    if len(args) == 1 and not args[0].startswith("-"):
        write_png(args[0], *image())
        return 0
    if len(args) == 5 and args[0] == "--drawn":
        width, height, pixel = image()
        print(f"{drawn_share(width, height, pixel, *map(int, args[1:])):.3f}")
        return 0
    print(usage, file=sys.stderr)
    return 2


def main(argv):
    return png_or_drawn(argv[2:] if len(argv) > 2 else [], lambda: read_xwd(argv[1]), __doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
