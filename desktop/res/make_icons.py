#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the program's icons and writes them as .ico files (one 32x32 image of
32-bit colour with its mask each). Run from any folder; writes beside itself.

    python3 desktop/res/make_icons.py
"""
import math
import os
import struct

SIZE = 32


def blank():
    return [[(0, 0, 0, 0) for _ in range(SIZE)] for _ in range(SIZE)]


def disc(img, cx, cy, r, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                img[y][x] = colour


def ellipse(img, cx, cy, rx, ry, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                img[y][x] = colour


def line(img, x0, y0, x1, y1, width, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            px, py = x + 0.5, y + 0.5
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
            if math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= width / 2:
                img[y][x] = colour


# 5x7 letters, drawn four pixels per dot.
LETTERS = {
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
}


def letter(img, ch, colour):
    rows = LETTERS[ch]
    ox, oy = (SIZE - 5 * 4) // 2, (SIZE - 7 * 4) // 2
    for r, row in enumerate(rows):
        for c, dot in enumerate(row):
            if dot == "#":
                for y in range(4):
                    for x in range(4):
                        img[oy + r * 4 + y][ox + c * 4 + x] = colour


def turtle():
    img = blank()
    leg = (46, 110, 40, 255)
    for x0, y0, x1, y1 in ((9, 12, 5, 8), (9, 22, 5, 26), (21, 12, 24, 8), (21, 22, 24, 26)):
        line(img, x0, y0, x1, y1, 4, leg)
    line(img, 4, 17, 1, 17, 2, leg)  # tail
    disc(img, 27, 17, 4, (70, 140, 60, 255))  # head
    img[15][28] = (0, 0, 0, 255)
    ellipse(img, 15, 17, 11, 8, (30, 90, 30, 255))  # shell rim
    ellipse(img, 15, 17, 9, 6.5, (90, 160, 60, 255))  # shell
    for cx in (11, 15, 19):
        disc(img, cx, 17, 1.6, (40, 100, 35, 255))
    return img


def established():
    img = blank()
    disc(img, 16, 16, 14, (20, 120, 30, 255))
    disc(img, 16, 16, 11, (60, 190, 70, 255))
    line(img, 9, 17, 14, 22, 3.5, (255, 255, 255, 255))
    line(img, 14, 22, 23, 10, 3.5, (255, 255, 255, 255))
    return img


def no_device():
    img = blank()
    disc(img, 16, 16, 14, (110, 110, 110, 255))
    disc(img, 16, 16, 11, (190, 190, 190, 255))
    line(img, 10, 10, 22, 22, 4, (200, 30, 30, 255))
    line(img, 22, 10, 10, 22, 4, (200, 30, 30, 255))
    return img


def badge(ch):
    img = blank()
    letter(img, ch, (20, 60, 170, 255))
    return img


def ico(img):
    # The image: bitmap header (height doubled for the mask), BGRA rows bottom
    # up, then the mask (set bit: transparent), rows padded to four bytes.
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(img) for (r, g, b, a) in row)
    mask = b""
    for row in reversed(img):
        bits = 0
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    data = header + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(data), 6 + 16)
    return directory + entry + data


ICONS = {
    "Zelvane.ico": turtle,
    "established.ico": established,
    "nodevice.ico": no_device,
    "csattached.ico": lambda: badge("C"),
    "psattached.ico": lambda: badge("P"),
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, draw in ICONS.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(ico(draw()))
