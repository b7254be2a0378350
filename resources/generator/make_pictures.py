#!/usr/bin/env python3
"""Draws the module's pictures pixel by pixel and writes them as resource files:
icon 111 (the mouse picture of the click animation), bitmaps 106 and 107 (the
Finder Tool, empty and with its bullseye), cursor 105 (the Finder Tool's
bullseye) and cursor 112 (the region selector's crosshair).

Run from anywhere: python3 resources/generator/make_pictures.py
The files it writes are committed; the build does not run this."""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)
SIZE = 32

TRANSPARENT, BLACK, WHITE = None, (0, 0, 0), (255, 255, 255)


def grid(fill):
    return [[fill] * SIZE for _ in range(SIZE)]


# --- icon 111: a mouse seen from above ---------------------------------------

def mouse_body(x, y):
    """Inside the body: columns 4-27, rows 2-29, rounded at top and bottom."""
    if not (4 <= x <= 27 and 2 <= y <= 29):
        return False
    radius = 9.5
    cx = 15.5
    if y < 2 + radius:
        cy = 2 + radius
        return (x - cx) ** 2 / (12.0 ** 2) + (y - cy) ** 2 / (radius ** 2) <= 1.0 or False
    if y > 29 - radius:
        cy = 29 - radius
        return (x - cx) ** 2 / (12.0 ** 2) + (y - cy) ** 2 / (radius ** 2) <= 1.0 or False
    return True


def mouse_picture():
    pixels = grid(TRANSPARENT)
    inside = [[mouse_body(x, y) for x in range(SIZE)] for y in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            if not inside[y][x]:
                continue
            edge = any(
                not (0 <= x + dx < SIZE and 0 <= y + dy < SIZE and inside[y + dy][x + dx])
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            pixels[y][x] = BLACK if edge else WHITE
    # The line between the buttons and the body, and the one between the buttons.
    for x in range(SIZE):
        if inside[13][x]:
            pixels[13][x] = BLACK
    for y in range(0, 14):
        if inside[y][16]:
            pixels[y][16] = BLACK
    assert pixels[10][10] == WHITE and pixels[10][20] == WHITE
    assert pixels[13][4] == BLACK and pixels[13][27] == BLACK
    return pixels


def ico_file(pixels, hotspot=None):
    """A 32-bit icon (or cursor, with a hot spot) with its AND mask."""
    xor = bytearray()
    for y in reversed(range(SIZE)):
        for x in range(SIZE):
            p = pixels[y][x]
            xor += bytes((0, 0, 0, 0)) if p is None else bytes((p[2], p[1], p[0], 255))
    mask = bytearray()
    for y in reversed(range(SIZE)):
        bits = 0
        for x in range(SIZE):
            if pixels[y][x] is None:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + bytes(xor) + bytes(mask)
    kind = 1 if hotspot is None else 2
    planes, bits = (1, 32) if hotspot is None else hotspot
    directory = struct.pack("<HHH", 0, kind, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, planes, bits, len(image), 6 + 16)
    return directory + entry + image


def monochrome_cursor(black, hotspot):
    """A two-colour cursor: black pixels drawn, everything else transparent."""
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(SIZE)):
        and_bits = 0
        for x in range(SIZE):
            if not black[y][x]:
                and_bits |= 1 << (31 - x)
        xor += struct.pack(">I", 0)
        mask += struct.pack(">I", and_bits)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 1, 0, len(xor) + len(mask), 0, 0, 2, 0)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 2, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    return directory + entry + image


def circle(cx, cy, r):
    """Pixels within half a pixel of the circle."""
    return {(x, y) for x in range(SIZE) for y in range(SIZE) if abs(math.hypot(x - cx, y - cy) - r) < 0.5}


def bullseye_cursor():
    black = [[False] * SIZE for _ in range(SIZE)]
    points = circle(16, 16, 11) | circle(16, 16, 5)
    points |= {(16, y) for y in range(3, 30)} | {(x, 16) for x in range(3, 30)}
    for x, y in points:
        black[y][x] = True
    return monochrome_cursor(black, (16, 16))


def crosshair_cursor():
    black = [[False] * SIZE for _ in range(SIZE)]
    points = {(15, y) for y in range(0, 31) if abs(y - 15) > 1}
    points |= {(x, 15) for x in range(0, 31) if abs(x - 15) > 1}
    # Small ticks near the centre.
    for d in (-5, 5):
        points |= {(15 + d, 15 + t) for t in (-1, 0, 1)} | {(15 + t, 15 + d) for t in (-1, 0, 1)}
    for x, y in points:
        black[y][x] = True
    return monochrome_cursor(black, (15, 15))


# --- bitmaps 106 and 107: the Finder Tool, a small window ---------------------

PALETTE16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
             (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
             (255, 0, 255), (0, 255, 255), (255, 255, 255)]
B, GREY, DARK_BLUE, W = 0, 7, 4, 15


def finder_picture(with_bullseye):
    pixels = [[W] * SIZE for _ in range(SIZE)]
    # The window: black outline around 1..30 x 3..30, a title strip at the top.
    left, top, right, bottom = 1, 3, 30, 30
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if x in (left, right) or y in (top, bottom):
                pixels[y][x] = B
    for y in range(top + 1, top + 6):
        for x in range(left + 1, right):
            pixels[y][x] = DARK_BLUE
    for y in range(top + 2, top + 5):
        for x in (left + 2, left + 3, left + 4, right - 4, right - 3, right - 2):
            pixels[y][x] = GREY
    for x in range(left + 1, right):
        pixels[top + 6][x] = B
    for y in range(SIZE):
        for x in range(SIZE):
            if not (left <= x <= right and top <= y <= bottom):
                pixels[y][x] = GREY  # the dialog's face around the picture
    if with_bullseye:
        cx, cy = 15, 18
        for x, y in circle(cx, cy, 7) | {(cx, y) for y in range(cy - 9, cy + 10)} | {(x, cy) for x in range(cx - 9, cx + 10)}:
            if left < x < right and top + 6 < y < bottom:
                pixels[y][x] = B
    return pixels


def bmp4(pixels):
    stride = ((SIZE * 4 + 31) // 32) * 4
    rows = bytearray()
    for y in reversed(range(SIZE)):
        row = bytearray()
        for x in range(0, SIZE, 2):
            row.append((pixels[y][x] << 4) | pixels[y][x + 1])
        row += bytes(stride - len(row))
        rows += row
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE16)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 4, 0, len(rows), 3780, 3780, 16, 0)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    return header + info + palette + bytes(rows)


def main():
    files = {
        "mouse_buttons.ico": ico_file(mouse_picture()),
        "finder_empty.bmp": bmp4(finder_picture(False)),
        "finder_full.bmp": bmp4(finder_picture(True)),
        "finder.cur": bullseye_cursor(),
        "region_selector.cur": crosshair_cursor(),
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
        print("wrote", name, len(data), "bytes")


if __name__ == "__main__":
    main()
