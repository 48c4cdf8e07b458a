#!/usr/bin/env python3
"""Draws the program's icon: a record file under a magnifying glass, with
the found record marked. Writes the 32 x 32 icon in 16 colours (an indexed
PNG, the program's identity) and the scalable SVG from the same shapes.
Run it from this folder after changing a shape."""
import math
import struct
import zlib

# Fifteen colours of the classic 16-colour palette, and one transparent slot.
PALETTE = [
    (0, 0, 0, 0),                                      # transparent
    (0, 0, 0, 255), (128, 0, 0, 255), (0, 128, 0, 255), (128, 128, 0, 255),
    (0, 0, 128, 255), (128, 0, 128, 255), (0, 128, 128, 255), (192, 192, 192, 255),
    (128, 128, 128, 255), (255, 0, 0, 255), (0, 255, 0, 255), (255, 255, 0, 255),
    (0, 0, 255, 255), (0, 255, 255, 255), (255, 255, 255, 255),
]
CLEAR, BLACK, MAROON, NAVY, SILVER, GRAY, YELLOW, BLUE, AQUA, WHITE = 0, 1, 2, 5, 8, 9, 12, 13, 14, 15

SHEET = (3, 2, 21, 27)              # left, top, right, bottom (inclusive)
FOLD = 5                            # size of the folded top right corner
LINES = [(7, 17), (10, 15), (13, 18), (16, 16), (19, 14), (22, 17)]  # y, right end
FOUND_LINE = 16
LENS = (20.5, 17.5, 6.5)            # centre x, centre y, outer radius
RING = 1.8
HANDLE = ((25.0, 22.0), (30.0, 28.0), 1.7)  # from, to, half width


def on_handle(x, y):
    (x0, y0), (x1, y1), half = HANDLE
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= half


def colour_at(x, y):
    px, py = x + 0.5, y + 0.5
    cx, cy, r = LENS
    d = math.hypot(px - cx, py - cy)
    if d <= r:
        if d > r - RING:
            return BLACK if d > r - 0.7 else GRAY
        angle = math.degrees(math.atan2(py - cy, px - cx))
        if r - RING - 2.0 < d < r - RING - 0.6 and -165 < angle < -105:
            return WHITE  # the glint
        return AQUA
    if on_handle(px, py):
        return MAROON
    left, top, right, bottom = SHEET
    if not (left <= x <= right and top <= y <= bottom):
        return CLEAR
    fold_edge = x - (right - FOLD) + top  # the fold's diagonal
    if y < fold_edge:
        return CLEAR
    if y == fold_edge or x in (left, right) or y in (top, bottom) or (x == right - FOLD and y <= top + FOLD) or (y == top + FOLD and x >= right - FOLD):
        return BLACK
    if x > right - FOLD and y < top + FOLD:
        return SILVER
    for line_y, line_end in LINES:
        if line_y == FOUND_LINE and abs(y - line_y) <= 1 and left + 1 < x < right - 1:
            return NAVY if y == line_y and left + 3 <= x <= line_end else YELLOW
        if y == line_y and left + 3 <= x <= line_end:
            return BLUE if line_y != FOUND_LINE else NAVY
    return WHITE


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def write_png(path):
    rows = b""
    for y in range(32):
        pixels = [colour_at(x, y) for x in range(32)]
        rows += b"\0" + bytes((pixels[i] << 4) | pixels[i + 1] for i in range(0, 32, 2))
    data = b"\x89PNG\r\n\x1a\n"
    data += png_chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 32, 4, 3, 0, 0, 0))
    data += png_chunk(b"PLTE", b"".join(bytes(c[:3]) for c in PALETTE))
    data += png_chunk(b"tRNS", bytes([PALETTE[0][3]]))
    data += png_chunk(b"IDAT", zlib.compress(rows, 9))
    data += png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def hex_colour(index):
    return "#%02x%02x%02x" % PALETTE[index][:3]


def write_svg(path):
    left, top, right, bottom = SHEET
    l, t, r, b = left + 0.5, top + 0.5, right + 0.5, bottom + 0.5
    f = FOLD
    cx, cy, radius = LENS
    (x0, y0), (x1, y1), half = HANDLE
    parts = [
        f'<path d="M{l} {t}H{r - f}L{r} {t + f}V{b}H{l}Z" fill="{hex_colour(WHITE)}" stroke="{hex_colour(BLACK)}"/>',
        f'<path d="M{r - f} {t}V{t + f}H{r}Z" fill="{hex_colour(SILVER)}" stroke="{hex_colour(BLACK)}" stroke-linejoin="round"/>',
        f'<rect x="{left + 1.5}" y="{FOUND_LINE - 1}" width="{right - left - 2.5}" height="3" fill="{hex_colour(YELLOW)}"/>',
    ]
    for line_y, line_end in LINES:
        colour = NAVY if line_y == FOUND_LINE else BLUE
        parts.append(f'<path d="M{left + 3} {line_y + 0.5}H{line_end + 1}" stroke="{hex_colour(colour)}"/>')
    parts += [
        f'<path d="M{x0} {y0}L{x1} {y1}" stroke="{hex_colour(MAROON)}" stroke-width="{2 * half}" stroke-linecap="round"/>',
        f'<circle cx="{cx}" cy="{cy}" r="{radius - RING / 2}" fill="{hex_colour(AQUA)}" fill-opacity="0.85" '
        f'stroke="{hex_colour(GRAY)}" stroke-width="{RING}"/>',
        f'<circle cx="{cx}" cy="{cy}" r="{radius - 0.35}" fill="none" stroke="{hex_colour(BLACK)}" stroke-width="0.7"/>',
        f'<path d="M{cx - 3.2} {cy - 0.6}A3.3 3.3 0 0 1 {cx - 0.6} {cy - 3.2}" fill="none" '
        f'stroke="{hex_colour(WHITE)}" stroke-width="1.1" stroke-linecap="round"/>',
    ]
    with open(path, "w") as out:
        out.write('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n')
        out.write("<title>Fleetscan Demo</title>\n")
        for part in parts:
            out.write("  " + part + "\n")
        out.write("</svg>\n")


if __name__ == "__main__":
    write_png("fleetscan-demo.png")
    write_svg("fleetscan-demo.svg")
