#!/usr/bin/env python3
"""Captures the X screen ($DISPLAY, $XAUTHORITY) with one plain GetImage of the root window and
writes it as PNG, or tells how much of a rectangle is drawn (not solid black).

  xshot.py shot.png                 the screen as PNG
  xshot.py --drawn X Y W H          share of the rectangle's pixels that are not black

xwd -root and ImageMagick's import read the screen window by window where it offers several
visuals, as Xvfb with GLX does, and then return a window that lies wholly over another one as solid
black, though the screen shows it drawn.
"""
import ctypes
import ctypes.util
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwdpng import png_or_drawn  # noqa: E402


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
    ]


def capture():
    name = ctypes.util.find_library("X11")
    if not name:
        raise SystemExit("xshot: libX11 is not installed")
    x = ctypes.CDLL(name)
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XDisplayWidth.argtypes = x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XGetImage.restype = ctypes.POINTER(XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    display = x.XOpenDisplay(None)
    if not display:
        raise SystemExit("xshot: cannot open the display (are DISPLAY and XAUTHORITY set?)")
    width, height = x.XDisplayWidth(display, 0), x.XDisplayHeight(display, 0)
    all_planes, z_pixmap = ctypes.c_ulong(-1).value, 2
    image = x.XGetImage(display, x.XDefaultRootWindow(display), 0, 0, width, height, all_planes, z_pixmap)
    if not image:
        raise SystemExit("xshot: the screen could not be read")
    im = image.contents
    if im.bits_per_pixel != 32:
        raise SystemExit(f"xshot: {im.bits_per_pixel} bits a pixel are not read here")
    data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
    order = "little" if im.byte_order == 0 else "big"
    shifts = [(mask, (mask & -mask).bit_length() - 1) for mask in (im.red_mask, im.green_mask, im.blue_mask)]
    stride = im.bytes_per_line

    def pixel(px, py):
        at = py * stride + px * 4
        value = int.from_bytes(data[at:at + 4], order)
        return tuple((value & mask) >> shift for mask, shift in shifts)

    return width, height, pixel


def main(argv):
    return png_or_drawn(argv[1:], capture, __doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
