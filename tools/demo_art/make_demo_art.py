#!/usr/bin/env python3
"""Draws the demo game's pictures (games/demo/cg/*.png).

Every picture is computed here from shapes and a small bitmap font, so the
demo carries no third-party art. Run from anywhere:

    python3 tools/demo_art/make_demo_art.py [CG_DIR]

CG_DIR defaults to games/demo/cg: backgrounds, two characters with their
expressions, the message window, buttons, the transition mask and the
bitmap-font labels of the menus.

The output is deterministic; the committed pictures are its output.
"""
import math
import os
import struct
import sys
import zlib

W, H = 640, 480


def write_png(path, width, height, pixels, alpha):
    """pixels: list of rows, each a list of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a)) if alpha else bytes((r, g, b))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    colour_type = 6 if alpha else 2
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path + ".tmp", "wb") as f:
        f.write(png)
    os.replace(path + ".tmp", path)


def clamp(v):
    return 0 if v < 0 else (255 if v > 255 else int(v))


def mix(c0, c1, t):
    return tuple(clamp(a + (b - a) * t) for a, b in zip(c0, c1))


def canvas(width, height, colour=(0, 0, 0, 0)):
    return [[colour] * width for _ in range(height)]


def blend_over(img, x, y, colour, coverage):
    """Source-over of colour with the given coverage (0..1) at (x, y)."""
    if not (0 <= y < len(img) and 0 <= x < len(img[0])) or coverage <= 0:
        return
    r, g, b, a = colour
    sa = a / 255.0 * min(coverage, 1.0)
    dr, dg, db, da = img[y][x]
    da_f = da / 255.0
    out_a = sa + da_f * (1 - sa)
    if out_a <= 0:
        img[y][x] = (0, 0, 0, 0)
        return

    def ch(s, d):
        return clamp((s * sa + d * da_f * (1 - sa)) / out_a)

    img[y][x] = (ch(r, dr), ch(g, dg), ch(b, db), clamp(out_a * 255))


def disc(img, cx, cy, radius, colour, soft=1.0):
    for y in range(int(cy - radius - 2), int(cy + radius + 3)):
        for x in range(int(cx - radius - 2), int(cx + radius + 3)):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            blend_over(img, x, y, colour, (radius - d) / soft + 0.5)


def glow(img, cx, cy, radius, colour):
    for y in range(int(cy - radius), int(cy + radius + 1)):
        for x in range(int(cx - radius), int(cx + radius + 1)):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / radius
            if d < 1:
                blend_over(img, x, y, colour, (1 - d) ** 2)


def rect(img, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(img), y1)):
        for x in range(max(0, x0), min(len(img[0]), x1)):
            blend_over(img, x, y, colour, 1)


# A 5 x 7 bitmap font: one string of 7 rows of 5 columns per character.
FONT = {
    "A": "01110 10001 10001 11111 10001 10001 10001", "B": "11110 10001 10001 11110 10001 10001 11110",
    "C": "01110 10001 10000 10000 10000 10001 01110", "D": "11110 10001 10001 10001 10001 10001 11110",
    "E": "11111 10000 10000 11110 10000 10000 11111", "F": "11111 10000 10000 11110 10000 10000 10000",
    "G": "01110 10001 10000 10111 10001 10001 01111", "H": "10001 10001 10001 11111 10001 10001 10001",
    "I": "01110 00100 00100 00100 00100 00100 01110", "K": "10001 10010 10100 11000 10100 10010 10001",
    "L": "10000 10000 10000 10000 10000 10000 11111", "M": "10001 11011 10101 10101 10001 10001 10001",
    "N": "10001 11001 10101 10011 10001 10001 10001", "O": "01110 10001 10001 10001 10001 10001 01110",
    "P": "11110 10001 10001 11110 10000 10000 10000", "Q": "01110 10001 10001 10001 10101 10010 01101",
    "R": "11110 10001 10001 11110 10100 10010 10001", "S": "01111 10000 10000 01110 00001 00001 11110",
    "T": "11111 00100 00100 00100 00100 00100 00100", "U": "10001 10001 10001 10001 10001 10001 01110",
    "V": "10001 10001 10001 10001 10001 01010 00100", "W": "10001 10001 10001 10101 10101 10101 01010",
    "X": "10001 10001 01010 00100 01010 10001 10001", "Y": "10001 10001 01010 00100 00100 00100 00100",
    "Z": "11111 00001 00010 00100 01000 10000 11111", " ": "00000 00000 00000 00000 00000 00000 00000",
    "0": "01110 10011 10101 10101 11001 10001 01110", "1": "00100 01100 00100 00100 00100 00100 01110",
    "2": "01110 10001 00001 00010 00100 01000 11111", "3": "11110 00001 00001 01110 00001 00001 11110",
    "4": "00010 00110 01010 10010 11111 00010 00010", "5": "11111 10000 11110 00001 00001 10001 01110",
    ".": "00000 00000 00000 00000 00000 01100 01100", "!": "00100 00100 00100 00100 00100 00000 00100",
}


def text_picture(text, scale, colour, shadow=(0, 0, 0, 160)):
    """The text in the bitmap font, scale pixels per dot, with a drop shadow."""
    width = (len(text) * 6 - 1) * scale + scale
    height = 7 * scale + scale
    img = canvas(width, height)
    for layer_colour, off in ((shadow, scale // 2 or 1), (colour, 0)):
        for i, ch in enumerate(text):
            rows = FONT[ch].split()
            for ry, row in enumerate(rows):
                for rx, bit in enumerate(row):
                    if bit == "1":
                        x0 = (i * 6 + rx) * scale + off
                        y0 = ry * scale + off
                        rect(img, x0, y0, x0 + scale, y0 + scale, layer_colour)
    return width, height, img


def night_sky():
    img = canvas(W, H)
    top, bottom = (10, 14, 48, 255), (92, 48, 110, 255)
    for y in range(H):
        row_colour = mix(top, bottom, y / (H - 1))
        img[y] = [row_colour] * W
    seed = 12345
    for _ in range(140):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        x = seed % W
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        y = seed % (H * 2 // 3)
        blend_over(img, x, y, (255, 255, 230, 255), 0.5 + (seed % 50) / 100)
    glow(img, 520, 90, 70, (255, 240, 200, 120))
    disc(img, 520, 90, 28, (255, 248, 220, 255))
    for x in range(W):
        hill = 380 + 30 * math.sin(x / 70.0) + 14 * math.sin(x / 23.0 + 1)
        for y in range(int(hill), H):
            img[y][x] = mix((30, 20, 50, 255), (12, 8, 24, 255), (y - hill) / (H - hill + 1))
    return img


def room():
    img = canvas(W, H)
    for y in range(H):
        wall = mix((236, 222, 196, 255), (214, 190, 160, 255), y / H)
        img[y] = [wall] * W
    rect(img, 0, 360, W, H, (150, 104, 72, 255))
    for x in range(0, W, 80):
        rect(img, x, 360, x + 2, H, (120, 80, 52, 255))
    rect(img, 60, 70, 260, 250, (120, 170, 220, 255))
    rect(img, 60, 155, 260, 165, (250, 246, 236, 255))
    rect(img, 155, 70, 165, 250, (250, 246, 236, 255))
    for edge in ((52, 62, 268, 70), (52, 250, 268, 258), (52, 62, 60, 258), (260, 62, 268, 258)):
        rect(img, *edge, (250, 246, 236, 255))
    return img


def park():
    """A park at dusk: warm sky, a path, trees and a bench."""
    img = canvas(W, H)
    for y in range(H):
        img[y] = [mix((250, 170, 110, 255), (130, 90, 150, 255), 1 - y / 300)] * W
    glow(img, 470, 250, 120, (255, 220, 150, 110))
    disc(img, 470, 250, 34, (255, 226, 170, 255))
    for x in range(W):
        ground = 300 + 10 * math.sin(x / 90.0)
        for y in range(int(ground), H):
            img[y][x] = mix((86, 120, 70, 255), (50, 78, 44, 255), (y - ground) / (H - ground + 1))
    for y in range(300, H):  # a path narrowing toward the horizon
        half = 20 + (y - 300) * 1.1
        for x in range(int(320 - half), int(320 + half)):
            if 0 <= x < W:
                img[y][x] = mix((196, 170, 130, 255), (168, 140, 104, 255), (y - 300) / 180)
    for tx, ty, r in ((90, 210, 70), (200, 240, 46), (560, 200, 80), (440, 250, 40)):
        rect(img, tx - 6, ty, tx + 6, ty + r + 60, (80, 56, 40, 255))
        disc(img, tx, ty, r, (48, 90, 56, 255))
        disc(img, tx - r * 0.3, ty - r * 0.3, r * 0.6, (64, 112, 66, 255))
    rect(img, 430, 380, 600, 392, (120, 80, 50, 255))  # the bench
    rect(img, 430, 356, 600, 366, (120, 80, 50, 255))
    for lx in (440, 588):
        rect(img, lx, 392, lx + 6, 420, (60, 60, 66, 255))
    return img


def hill():
    """The title's night sky from the hilltop, with falling stars."""
    img = night_sky()
    for sx, sy, length in ((120, 60, 90), (260, 120, 70), (380, 40, 110), (60, 200, 60)):
        for i in range(length):
            t = i / length
            blend_over(img, int(sx + i), int(sy + i * 0.5), (255, 250, 220, 255), 1 - t)
            blend_over(img, int(sx + i), int(sy + i * 0.5) + 1, (255, 250, 220, 255), (1 - t) * 0.4)
    return img


def rain():
    """The park under rain: darker, bluer, streaked."""
    img = park()
    for y in range(H):
        img[y] = [mix(p, (40, 50, 80, 255), 0.55) for p in img[y]]
    seed = 777
    for _ in range(420):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        x = seed % W
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        y = seed % H
        for i in range(14):
            blend_over(img, x - i // 4, y + i, (200, 210, 240, 255), 0.35)
    return img


# Expressions: eyes ("open", "closed", "wide") and mouth ("line", "smile", "o").
def figure(hair, dress, eyes, mouth, long_hair):
    """A simple figure with soft, anti-aliased edges on transparency."""
    w, h = 220, 360
    img = canvas(w, h)
    for y in range(150, h):
        t = (y - 150) / (h - 150)
        half = 40 + 70 * t
        for x in range(w):
            d = half - abs(x + 0.5 - w / 2)
            blend_over(img, x, y, mix(dress, tuple(c * 3 // 4 for c in dress[:3]) + (255,), t),
                       d + 0.5)
    if long_hair:
        for y in range(96, 230):
            for side in (-1, 1):
                cx = w / 2 + side * 48
                for x in range(int(cx - 16), int(cx + 17)):
                    blend_over(img, x, y, hair, 16 - abs(x + 0.5 - cx) + 0.5)
    disc(img, w / 2, 96, 62 if long_hair else 56, hair)
    disc(img, w / 2, 110, 50, (250, 222, 200, 255))  # face
    ink = (40, 40, 70, 255)
    for ex in (w / 2 - 18, w / 2 + 18):
        if eyes == "open":
            disc(img, ex, 108, 6, ink)
        elif eyes == "wide":
            disc(img, ex, 106, 8, (255, 255, 255, 255))
            disc(img, ex, 106, 5, ink)
        else:  # closed, smiling arcs
            for i in range(-8, 9):
                blend_over(img, int(ex + i), int(110 - math.sqrt(max(0, 64 - i * i)) * 0.5), ink, 1)
                blend_over(img, int(ex + i), int(111 - math.sqrt(max(0, 64 - i * i)) * 0.5), ink,
                           0.6)
    blush = (240, 150, 150, 110)
    if mouth == "smile":
        disc(img, w / 2 - 30, 124, 8, blush)
        disc(img, w / 2 + 30, 124, 8, blush)
        for i in range(-10, 11):
            y = 132 + math.sqrt(max(0, 100 - i * i)) * 0.5
            blend_over(img, int(w / 2 + i), int(y), (200, 80, 90, 255), 1)
            blend_over(img, int(w / 2 + i), int(y) + 1, (200, 80, 90, 255), 0.5)
    elif mouth == "o":
        disc(img, w / 2, 136, 6, (190, 70, 80, 255))
    else:
        rect(img, int(w / 2 - 7), 134, int(w / 2 + 8), 137, (200, 100, 110, 255))
    fringe = 88 if long_hair else 80
    for y in range(40, fringe + 8):  # fringe: hair over the top of the face
        for x in range(w):
            inside = 50 - math.hypot(x + 0.5 - w / 2, y + 0.5 - 110)
            edge = fringe + 6 * math.sin(x / 9.0) - y
            blend_over(img, x, y, hair, min(inside + 0.5, edge + 0.5))
    return w, h, img


def plate(width, height, fill, border):
    """A rounded panel with a thin border, for windows and buttons."""
    img = canvas(width, height)
    r = min(12, height // 2)
    for y in range(height):
        for x in range(width):
            dx = max(r - x - 0.5, x + 0.5 - (width - r), 0)
            dy = max(r - y - 0.5, y + 0.5 - (height - r), 0)
            d = r - math.hypot(dx, dy)  # distance inside the rounded edge
            if d <= -1:
                continue
            colour = border if d < 2 else mix(fill, (fill[0] // 2, fill[1] // 2, fill[2] // 2,
                                                     fill[3]), y / height)
            blend_over(img, x, y, colour, min(1, d + 0.5))
    return width, height, img


def wipe_mask():
    """Grey mask for the mask transition: a soft circle opening from the centre
    through a swirl of diagonal bands (the blue byte is the threshold)."""
    img = canvas(W, H)
    for y in range(H):
        row = []
        for x in range(W):
            d = math.hypot(x - W / 2, y - H / 2) / math.hypot(W / 2, H / 2)
            band = 0.08 * math.sin((x + y) / 18.0)
            v = clamp((d + band) * 230)
            row.append((v, v, v, 255))
        img[y] = row
    return img


def bar(width, height, colour):
    img = canvas(width, height, colour)
    return width, height, img


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "games", "demo", "cg")
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        if name.endswith(".png"):
            os.remove(os.path.join(out, name))
    backgrounds = {"title_bg": night_sky, "room": room, "park": park, "hill": hill,
                   "rain": rain, "mask": wipe_mask}
    for name, draw in backgrounds.items():
        write_png(os.path.join(out, name + ".png"), W, H, draw(), False)
    mio_hair, mio_dress = (60, 40, 36, 255), (200, 70, 110, 255)
    ren_hair, ren_dress = (30, 36, 60, 255), (70, 110, 180, 255)
    pictures = {
        "mio_normal": figure(mio_hair, mio_dress, "open", "line", True),
        "mio_smile": figure(mio_hair, mio_dress, "closed", "smile", True),
        "mio_surprised": figure(mio_hair, mio_dress, "wide", "o", True),
        "ren_normal": figure(ren_hair, ren_dress, "open", "line", False),
        "ren_smile": figure(ren_hair, ren_dress, "closed", "smile", False),
        "window": plate(608, 132, (16, 18, 40, 200), (230, 220, 255, 230)),
        "namebox": plate(150, 34, (70, 50, 110, 230), (230, 220, 255, 230)),
        "button": plate(240, 44, (30, 30, 60, 200), (200, 200, 230, 220)),
        "button_hi": plate(240, 44, (120, 80, 160, 230), (255, 240, 180, 255)),
        "choice": plate(440, 48, (30, 30, 60, 210), (200, 200, 230, 220)),
        "choice_hi": plate(440, 48, (120, 80, 160, 235), (255, 240, 180, 255)),
        "slot": plate(560, 116, (24, 24, 52, 220), (200, 200, 230, 220)),
        "slot_hi": plate(560, 116, (96, 64, 140, 235), (255, 240, 180, 255)),
        "bar_bg": bar(300, 14, (60, 60, 90, 255)),
        "bar": bar(300, 14, (255, 220, 140, 255)),
    }
    texts = {
        "logo": ("MIRETA", 8, (255, 236, 170, 255)),
        "subtitle": ("A NIGHT OF FALLING STARS", 2, (255, 255, 255, 255)),
        "end_stars": ("ENDING 1  FALLING STARS", 3, (255, 236, 170, 255)),
        "end_rain": ("ENDING 2  SUMMER RAIN", 3, (220, 230, 255, 255)),
        "t_end": ("THE END", 6, (255, 236, 170, 255)),
    }
    labels = ("NEW GAME", "LOAD", "QUIT", "SAVE", "SETTINGS", "TITLE", "BACK", "LOG",
              "AUTO", "SKIP", "MENU", "TEXT SPEED", "MUSIC VOLUME", "EMPTY", "SLOT 1",
              "SLOT 2", "SLOT 3")
    for name, (text, scale, colour) in texts.items():
        pictures[name] = text_picture(text, scale, colour)
    for label in labels:
        key = "l_" + label.lower().replace(" ", "_")
        pictures[key] = text_picture(label, 2, (255, 255, 255, 255))
    for name, (w, h, img) in pictures.items():
        write_png(os.path.join(out, name + ".png"), w, h, img, True)


if __name__ == "__main__":
    main()
