#!/usr/bin/env python3
"""Frame codes in pictures: a movie whose every picture shows its own frame
number, and the numbers read back from the windows of one screenshot.

  frame-codes.py movie FILE [FRAMES] [RATE] [WIDTHxHEIGHT]
      writes FILE (MPEG-4, 320x180 by default, a key frame each second):
      frame k shows k in binary as BITS white or black bars across its upper
      half; the lower half is mid grey.
  frame-codes.py read X,Y,W,H [X,Y,W,H ...]
      takes one screenshot of the X display's box around the regions (one
      XGetImage: all at one moment) and prints the number each region
      shows, or -1 where the bars do not read.
  frame-codes.py sample SECONDS INTERVAL X,Y,W,H [X,Y,W,H ...]
      the same every INTERVAL seconds for SECONDS, one line each: the time
      (s since the epoch) and the numbers.

Needs ffmpeg (movie) and libX11 (read, sample)."""
import ctypes
import ctypes.util
import subprocess
import sys
import time

BITS = 10


def movie(path, frames, rate, size=(320, 180)):
    WIDTH, HEIGHT = size
    bar = WIDTH // BITS
    encoder = subprocess.Popen(
        ["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "gray", "-s",
         "%dx%d" % (WIDTH, HEIGHT), "-r", str(rate), "-i", "-", "-c:v", "mpeg4", "-q:v", "3", "-g",
         str(rate), "-pix_fmt", "yuv420p", path], stdin=subprocess.PIPE)
    for k in range(frames):
        row = bytearray()
        for b in range(BITS):
            on = (k >> (BITS - 1 - b)) & 1
            row += bytes([255 if on else 0]) * bar
        row += bytes([0]) * (WIDTH - len(row))
        # The lower half is mid grey: a window that shows anything else reads as no code.
        encoder.stdin.write(bytes(row) * (HEIGHT // 2) + bytes([128]) * (WIDTH * (HEIGHT - HEIGHT // 2)))
    encoder.stdin.close()
    return encoder.wait()


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class Screen:
    """The X display's root window, grabbed one box at a time (one request:
    every window in the box as the server showed them at one moment)."""

    def __init__(self):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise OSError("no X display")
        self.root = self.x.XDefaultRootWindow(self.display)

    def codes(self, regions):
        """The number each region shows, -1 where the bars do not read."""
        left, top = min(r[0] for r in regions), min(r[1] for r in regions)
        right, bottom = max(r[0] + r[2] for r in regions), max(r[1] + r[3] for r in regions)
        all_planes, z_pixmap = ctypes.c_ulong(-1).value, 2
        image = self.x.XGetImage(self.display, self.root, left, top, right - left, bottom - top, all_planes,
                                 z_pixmap)
        if not image:
            return [-1] * len(regions)
        im = image.contents
        bits, stride = im.bits_per_pixel, im.bytes_per_line
        data = ctypes.string_at(im.data, stride * im.height) if bits == 32 else b""
        # What XDestroyImage (a macro) does for a plain image: its data and itself.
        self.x.XFree(ctypes.cast(im.data, ctypes.c_void_p))
        self.x.XFree(image)
        if bits != 32:
            return [-1] * len(regions)

        def lum(px, py):
            px, py = min(max(px - left, 0), right - left - 1), min(max(py - top, 0), bottom - top - 1)
            at = py * stride + px * 4
            return (data[at] + data[at + 1] + data[at + 2]) / 3

        return [_decode(lum, r) for r in regions]

    def close(self):
        self.x.XCloseDisplay(self.display)


def _decode(lum, region):
    x, y, w, h = region
    value, ok = 0, True
    for b in range(BITS):
        v = lum(x + int((b + 0.5) * w / BITS), y + h // 4)
        if 60 < v < 195:
            ok = False
        value = value * 2 + (1 if v >= 128 else 0)
    # The grey half below says the window shows the movie.
    if not 100 < lum(x + w // 2, y + 3 * h // 4) < 156:
        ok = False
    return value if ok else -1


def read(regions):
    screen = Screen()
    try:
        return screen.codes(regions)
    finally:
        screen.close()


def sample(seconds, interval, regions):
    screen = Screen()
    try:
        until = time.time() + seconds
        while time.time() < until:
            at = time.time()
            codes = screen.codes(regions)
            print("%.6f %s" % (at, " ".join(str(c) for c in codes)), flush=True)
            time.sleep(max(0.0, interval - (time.time() - at)))
    finally:
        screen.close()


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "movie":
        frames = int(sys.argv[3]) if len(sys.argv) > 3 else 500
        rate = int(sys.argv[4]) if len(sys.argv) > 4 else 25
        size = tuple(int(v) for v in sys.argv[5].split("x")) if len(sys.argv) > 5 else (320, 180)
        return movie(sys.argv[2], frames, rate, size)
    if len(sys.argv) >= 5 and sys.argv[1] == "sample":
        regions = [tuple(int(v) for v in r.split(",")) for r in sys.argv[4:]]
        sample(float(sys.argv[2]), float(sys.argv[3]), regions)
        return 0
    if len(sys.argv) >= 3 and sys.argv[1] == "read":
        regions = [tuple(int(v) for v in r.split(",")) for r in sys.argv[2:]]
        print(" ".join(str(c) for c in read(regions)))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
