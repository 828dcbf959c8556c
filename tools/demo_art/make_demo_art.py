#!/usr/bin/env python3
"""Draws the demo game's pictures (games/demo/cg/*.png).

Every picture is computed here from shapes and a small bitmap font, so the
demo carries no third-party art. Run from anywhere:

    python3 tools/demo_art/make_demo_art.py [CG_DIR]

CG_DIR defaults to games/demo/cg; the spinner's frames go to
CG_DIR/../../demo_frames/spinner.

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


def character():
    """A simple figure with soft, anti-aliased edges on transparency."""
    w, h = 220, 360
    img = canvas(w, h)
    dress = (200, 70, 110, 255)
    for y in range(150, h):
        t = (y - 150) / (h - 150)
        half = 40 + 70 * t
        for x in range(w):
            d = half - abs(x + 0.5 - w / 2)
            blend_over(img, x, y, mix(dress, (150, 40, 90, 255), t), d + 0.5)
    disc(img, w / 2, 96, 62, (60, 40, 36, 255))  # hair
    disc(img, w / 2, 110, 50, (250, 222, 200, 255))  # face
    disc(img, w / 2 - 18, 108, 6, (40, 40, 70, 255))
    disc(img, w / 2 + 18, 108, 6, (40, 40, 70, 255))
    disc(img, w / 2, 134, 5, (220, 110, 120, 255))
    for y in range(40, 92):  # fringe: hair over the top of the face
        for x in range(w):
            inside = 50 - math.hypot(x + 0.5 - w / 2, y + 0.5 - 110)
            edge = 88 + 6 * math.sin(x / 9.0) - y
            blend_over(img, x, y, (60, 40, 36, 255), min(inside + 0.5, edge + 0.5))
    return w, h, img


def orb(colour):
    size = 64
    img = canvas(size, size)
    glow(img, 32, 32, 32, colour[:3] + (200,))
    disc(img, 32, 32, 16, colour)
    disc(img, 27, 27, 5, (255, 255, 255, 220))
    return size, size, img


def panel():
    """The card the orbs sit on: a layer set is an opaque picture of its own."""
    w, h = 320, 96
    img = canvas(w, h, (40, 46, 72, 255))
    for y in range(h):
        for x in range(w):
            if x < 3 or y < 3 or x >= w - 3 or y >= h - 3:
                img[y][x] = (230, 200, 120, 255)
            else:
                img[y][x] = mix((52, 60, 96, 255), (28, 32, 52, 255), y / h)
    return w, h, img


def swatch():
    """Three overlapping discs: what each blend mode does shows at a glance."""
    size = 120
    img = canvas(size, size)
    disc(img, 60, 42, 34, (240, 60, 60, 255))
    disc(img, 40, 78, 34, (60, 220, 80, 255))
    disc(img, 80, 78, 34, (70, 90, 240, 255))
    return size, size, img


def blend_backdrop():
    img = canvas(W, H)
    for y in range(H):
        for x in range(W):
            band = (y // 60) % 2
            img[y][x] = (clamp(x * 255 / W), 90 + 80 * band, clamp(255 - x * 255 / W), 255)
    return img


def spinner_frame(i, count):
    size = 96
    img = canvas(size, size, (20, 20, 40, 255))
    for k in range(8):
        angle = 2 * math.pi * (k / 8 + i / count)
        shade = (k + 1) / 8
        disc(img, 48 + 30 * math.cos(angle), 48 + 30 * math.sin(angle), 7,
             (clamp(120 + 135 * shade), clamp(200 * shade), 255, 255))
    return size, size, img


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "games", "demo", "cg")
    os.makedirs(out, exist_ok=True)
    # The spinner's frames become one frame-sequence file at build time
    # (mireta-image frameseq); they are not part of the game folder.
    frames = os.path.join(out, "..", "..", "demo_frames", "spinner")
    os.makedirs(frames, exist_ok=True)
    write_png(os.path.join(out, "title_bg.png"), W, H, night_sky(), False)
    write_png(os.path.join(out, "room.png"), W, H, room(), False)
    write_png(os.path.join(out, "blend_bg.png"), W, H, blend_backdrop(), False)
    pictures = {
        "chara": character(),
        "swatch": swatch(),
        "panel": panel(),
        "orb_red": orb((250, 90, 90, 255)),
        "orb_green": orb((90, 230, 120, 255)),
        "orb_blue": orb((90, 140, 250, 255)),
    }
    texts = {
        "logo": ("MIRETA DEMO", 6, (255, 236, 170, 255)),
        "prompt": ("CLICK OR PRESS A KEY", 2, (255, 255, 255, 255)),
        "t_layers": ("LAYER SETS MOVE AS ONE", 3, (255, 255, 255, 255)),
        "t_frames": ("A FRAME SEQUENCE", 3, (255, 255, 255, 255)),
        "t_blend": ("BLEND MODES", 3, (255, 255, 255, 255)),
        "t_end": ("THE END", 6, (255, 236, 170, 255)),
    }
    for name, (text, scale, colour) in texts.items():
        pictures[name] = text_picture(text, scale, colour)
    for label in ("NORMAL", "ADD", "MULTIPLY", "SCREEN", "DIFFERENCE"):
        pictures["l_" + label.lower()] = text_picture(label, 2, (255, 255, 255, 255))
    for name, (w, h, img) in pictures.items():
        write_png(os.path.join(out, name + ".png"), w, h, img, True)
    for i in range(12):
        w, h, img = spinner_frame(i, 12)
        write_png(os.path.join(frames, "frame%02d.png" % i), w, h, img, False)


if __name__ == "__main__":
    main()
