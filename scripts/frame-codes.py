#!/usr/bin/env python3
"""Frame codes in pictures: a movie whose every picture shows its own frame
number, and the numbers read back from the windows of one screenshot.

  frame-codes.py movie FILE [FRAMES] [RATE] [WIDTHxHEIGHT]
      writes FILE (MPEG-4, 320x180 by default, a key frame each second):
      frame k shows k in binary as BITS white or black bars across its upper
      half; the lower half is mid grey.
  frame-codes.py read X,Y,W,H [X,Y,W,H ...]
      takes one screenshot of the X display (ImageMagick's import) and prints
      the number each window region shows, or -1 where the bars do not read.

Needs ffmpeg (movie) and ImageMagick's import (read)."""
import subprocess
import sys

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


def read(regions):
    # Only the box around the windows: a grab of the whole screen takes long.
    left, top = min(r[0] for r in regions), min(r[1] for r in regions)
    right, bottom = max(r[0] + r[2] for r in regions), max(r[1] + r[3] for r in regions)
    box = "%dx%d+%d+%d" % (right - left, bottom - top, left, top)
    shot = subprocess.run(["import", "-silent", "-window", "root", "-crop", box, "-depth", "8", "ppm:-"],
                          capture_output=True, check=True, timeout=10).stdout
    # P6, width, height, 255, one whitespace byte, then the RGB rows.
    fields, at = [], 0
    while len(fields) < 4 and at < len(shot):
        while at < len(shot) and shot[at:at + 1].isspace():
            at += 1
        start = at
        while at < len(shot) and not shot[at:at + 1].isspace():
            at += 1
        fields.append(shot[start:at])
    if len(fields) < 4 or fields[0] != b"P6":
        return [-1] * len(regions)
    sw, sh = int(fields[1]), int(fields[2])
    shot = shot[at + 1:]
    if len(shot) < sw * sh * 3:
        return [-1] * len(regions)
    codes = []
    for x, y, w, h in regions:
        x, y = x - left, y - top
        def lum(px, py):
            px, py = min(max(px, 0), sw - 1), min(max(py, 0), sh - 1)
            at = (py * sw + px) * 3
            return (shot[at] + shot[at + 1] + shot[at + 2]) / 3
        value, ok = 0, True
        for b in range(BITS):
            v = lum(x + int((b + 0.5) * w / BITS), y + h // 4)
            if 60 < v < 195:
                ok = False
            value = value * 2 + (1 if v >= 128 else 0)
        # The grey half below says the window shows the movie.
        if not 100 < lum(x + w // 2, y + 3 * h // 4) < 156:
            ok = False
        codes.append(value if ok else -1)
    return codes


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "movie":
        frames = int(sys.argv[3]) if len(sys.argv) > 3 else 500
        rate = int(sys.argv[4]) if len(sys.argv) > 4 else 25
        size = tuple(int(v) for v in sys.argv[5].split("x")) if len(sys.argv) > 5 else (320, 180)
        return movie(sys.argv[2], frames, rate, size)
    if len(sys.argv) >= 3 and sys.argv[1] == "read":
        regions = [tuple(int(v) for v in r.split(",")) for r in sys.argv[2:]]
        print(" ".join(str(c) for c in read(regions)))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
