#!/usr/bin/env python3
"""Draws the wallet's background picture, assets/background.jpg.

A dark mechanical backdrop of 1380 x 752 pixels: gears, plates and rivets, the
product lettering in the upper left, a large coin in the lower right, and two
thin framed rectangles exactly where the interface places its header and main
boxes. The output is a baseline JFIF JPEG at 96 dpi. Drawing is deterministic
(fixed random seed), so running the script again gives the same picture.

Needs Python 3 with Pillow (Debian: python3-pil) and the DejaVu fonts.
Usage: /usr/bin/python3 scripts/make-background.py [output.jpg]
"""
import math
import random
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFilter, ImageFont

WIDTH, HEIGHT = 1380, 752
# Must match HEADER_BOX and MAIN_BOX in src/app/ui/layout.h (x, y, width, height).
HEADER_BOX = (580, 15, 614, 215)
MAIN_BOX = (162, 269, 1032, 437)
FONT_DIR = Path("/usr/share/fonts/truetype/dejavu")

rng = random.Random(20240611)


def vertical_gradient(top, bottom):
    img = Image.new("RGB", (WIDTH, HEIGHT))
    px = img.load()
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        row = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        for x in range(WIDTH):
            px[x, y] = row
    return img


def gear(draw, cx, cy, radius, teeth, fill, outline, hole_fill):
    """A toothed wheel: a polygon of alternating outer and inner radii."""
    points = []
    tooth = radius * 0.13
    steps = teeth * 4
    for i in range(steps):
        angle = 2 * math.pi * i / steps
        r = radius if (i % 4) in (1, 2) else radius - tooth
        points.append((cx + r * math.cos(angle), cy + r * math.sin(angle)))
    draw.polygon(points, fill=fill, outline=outline)
    inner = radius * 0.62
    draw.ellipse((cx - inner, cy - inner, cx + inner, cy + inner), outline=outline, width=3)
    for k in range(5):
        angle = 2 * math.pi * k / 5 + 0.3
        x = cx + radius * 0.4 * math.cos(angle)
        y = cy + radius * 0.4 * math.sin(angle)
        h = radius * 0.09
        draw.ellipse((x - h, y - h, x + h, y + h), fill=hole_fill, outline=outline)
    hub = radius * 0.16
    draw.ellipse((cx - hub, cy - hub, cx + hub, cy + hub), fill=hole_fill, outline=outline, width=2)


def rivet(draw, x, y, r=4):
    draw.ellipse((x - r, y - r, x + r, y + r), fill=(58, 56, 52), outline=(20, 19, 18))
    draw.ellipse((x - r + 1, y - r + 1, x, y), fill=(96, 92, 84))


def plate(draw, box, fill, edge):
    x0, y0, x1, y1 = box
    draw.rectangle(box, fill=fill, outline=edge, width=2)
    for x, y in ((x0 + 9, y0 + 9), (x1 - 9, y0 + 9), (x0 + 9, y1 - 9), (x1 - 9, y1 - 9)):
        rivet(draw, x, y)


def coin_layer(size, cx, cy, radius, shadow=True):
    """The coin on a transparent layer of the given size (the program's icon
    draws it alone, without the shadow)."""
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    # Shadow, rim, face, milled edge and inner ring.
    if shadow:
        d.ellipse((cx - radius + 14, cy - radius + 18, cx + radius + 14, cy + radius + 18), fill=(0, 0, 0, 150))
    d.ellipse((cx - radius, cy - radius, cx + radius, cy + radius), fill=(150, 86, 22, 255))
    face = radius * 0.9
    d.ellipse((cx - face, cy - face, cx + face, cy + face), fill=(214, 128, 34, 255))
    for i in range(120):
        angle = 2 * math.pi * i / 120
        x0 = cx + face * math.cos(angle)
        y0 = cy + face * math.sin(angle)
        x1 = cx + radius * 0.99 * math.cos(angle)
        y1 = cy + radius * 0.99 * math.sin(angle)
        d.line((x0, y0, x1, y1), fill=(120, 66, 16, 255), width=2)
    ring = radius * 0.78
    d.ellipse((cx - ring, cy - ring, cx + ring, cy + ring), outline=(246, 176, 74, 255), width=4)
    # Highlight on the upper left of the face.
    hl = Image.new("L", size, 0)
    hd = ImageDraw.Draw(hl)
    hd.ellipse((cx - face * 0.85, cy - face * 0.95, cx + face * 0.2, cy - face * 0.05), fill=70)
    hl = hl.filter(ImageFilter.GaussianBlur(radius * 0.12))
    layer.paste((255, 226, 170, 255), (0, 0), hl)
    # The currency sign: a tilted B with two strokes through it.
    glyph = Image.new("RGBA", (int(radius * 2), int(radius * 2)), (0, 0, 0, 0))
    gd = ImageDraw.Draw(glyph)
    font = ImageFont.truetype(str(FONT_DIR / "DejaVuSans-Bold.ttf"), int(radius * 1.15))
    gw, gh = radius * 2, radius * 2
    bbox = gd.textbbox((0, 0), "B", font=font)
    tx = (gw - (bbox[2] - bbox[0])) / 2 - bbox[0]
    ty = (gh - (bbox[3] - bbox[1])) / 2 - bbox[1]
    stroke_w = radius * 0.07
    for dx in (-radius * 0.13, radius * 0.05):
        x = gw / 2 + dx
        gd.rectangle((x, ty + bbox[1] - radius * 0.17, x + stroke_w, ty + bbox[3] + radius * 0.17), fill=(255, 246, 228, 255))
    gd.text((tx, ty), "B", font=font, fill=(255, 246, 228, 255))
    glyph = glyph.rotate(-14, resample=Image.BICUBIC)
    layer.alpha_composite(glyph, (int(cx - gw / 2), int(cy - gh / 2)))
    return layer


def coin(img, cx, cy, radius):
    layer = coin_layer(img.size, cx, cy, radius)
    img.paste(Image.alpha_composite(img.convert("RGBA"), layer).convert("RGB"))


def frame(draw, box):
    """The thin double frame the interface fills with its own dark box."""
    x, y, w, h = box
    draw.rectangle((x, y, x + w - 1, y + h - 1), outline=(176, 124, 82), width=2)
    draw.rectangle((x - 5, y - 5, x + w + 4, y + h + 4), outline=(70, 52, 40), width=1)
    for cx, cy in ((x, y), (x + w - 1, y), (x, y + h - 1), (x + w - 1, y + h - 1)):
        draw.rectangle((cx - 4, cy - 4, cx + 4, cy + 4), fill=(120, 84, 56), outline=(30, 22, 16))


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "assets" / "background.jpg"
    img = vertical_gradient((22, 22, 26), (8, 8, 10))
    draw = ImageDraw.Draw(img)

    # Brushed-metal noise lines.
    for _ in range(900):
        y = rng.randrange(HEIGHT)
        x = rng.randrange(WIDTH)
        length = rng.randrange(30, 220)
        shade = rng.randrange(18, 34)
        draw.line((x, y, x + length, y), fill=(shade, shade, shade + 2))

    # Riveted plates and pipes behind everything else.
    plate(draw, (20, 150, 150, 740), (24, 24, 27), (44, 42, 40))
    plate(draw, (1210, 20, 1365, 300), (26, 25, 28), (46, 44, 41))
    plate(draw, (20, 20, 560, 140), (21, 21, 24), (42, 40, 38))
    for y in (245, 255):
        draw.line((0, y, WIDTH, y), fill=(40, 36, 33), width=3)
    draw.line((1205, 320, 1205, 740), fill=(44, 38, 34), width=5)

    # Gears in bronze and steel tones.
    gear(draw, 95, 330, 62, 14, (44, 36, 30), (82, 64, 48), (14, 13, 12))
    gear(draw, 70, 470, 40, 10, (38, 36, 36), (72, 70, 66), (12, 12, 12))
    gear(draw, 110, 620, 72, 16, (46, 38, 30), (88, 68, 50), (14, 13, 12))
    gear(draw, 1290, 150, 75, 18, (40, 38, 38), (78, 74, 70), (12, 12, 12))
    gear(draw, 1240, 60, 35, 9, (46, 38, 30), (88, 68, 50), (14, 13, 12))
    gear(draw, 470, 200, 48, 12, (38, 34, 31), (74, 62, 50), (12, 12, 12))

    # Grid of faint engraving lines in the lower band.
    for x in range(0, WIDTH, 46):
        draw.line((x, 715, x + 20, 752), fill=(30, 29, 30))

    img = img.filter(ImageFilter.GaussianBlur(0.6))
    coin(img, 1270, 612, 150)
    draw = ImageDraw.Draw(img)

    # Product lettering, upper left.
    title_font = ImageFont.truetype(str(FONT_DIR / "DejaVuSans-Bold.ttf"), 54)
    sub_font = ImageFont.truetype(str(FONT_DIR / "DejaVuSans.ttf"), 17)
    draw.text((44, 36), "TALVO WALLET", font=title_font, fill=(0, 0, 0))
    draw.text((40, 32), "TALVO WALLET", font=title_font, fill=(232, 170, 96))
    draw.text((44, 104), "BITCOIN  \u00b7  SELF-CUSTODY", font=sub_font, fill=(150, 130, 110))

    frame(draw, HEADER_BOX)
    frame(draw, MAIN_BOX)

    img.save(out, "JPEG", quality=88, optimize=True, progressive=False, dpi=(96, 96), subsampling=0)
    print(f"wrote {out} ({out.stat().st_size} bytes)")


if __name__ == "__main__":
    main()
