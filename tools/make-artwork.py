#!/usr/bin/python3
"""Draws the product artwork: the start-up image and the icon set.

Run from anywhere with Debian's Python and Pillow (python3-pil) and the
WenQuanYi Zen Hei font (fonts-wqy-zenhei):

    /usr/bin/python3 tools/make-artwork.py

The output is deterministic for given Pillow, zlib and font versions, and the
generated files are committed, so the build never runs this. The build
assembles its own icon file from the committed PNGs; icons/ico/ holds the
sizes that only the icon file uses, and icons/icon.ico is the reference the
build's copy is checked against.
"""

import io
import math
import struct
import zlib
from pathlib import Path

from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = Path(__file__).resolve().parent.parent
FONT = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"

RED_TOP = (226, 56, 56)
RED_BOTTOM = (196, 30, 36)
WHITE = (255, 255, 255)

SLOGAN = "一触即达，尽在瓦努"

# The mark: a monoline "瓦" in a 1 x 1 box. Each stroke starts at a point and
# continues with straight segments ("L", x, y) and quadratic curves
# ("Q", control x, control y, x, y).
MARK_STROKES = [
    [(0.06, 0.10), ("L", 0.94, 0.10)],
    [(0.32, 0.10), ("L", 0.32, 0.88), ("L", 0.50, 0.78)],
    [(0.32, 0.38), ("L", 0.67, 0.38), ("L", 0.67, 0.66),
     ("Q", 0.67, 0.90, 0.84, 0.90), ("L", 0.94, 0.90), ("L", 0.94, 0.76)],
    [(0.46, 0.53), ("L", 0.52, 0.61)],
]

# Below 32 pixels strokes of whole pixels leave no room between the parts of
# the mark, so those sizes carry it drawn by hand on the pixel grid.
PIXEL_MARKS = {
    16: [
        "##########",
        "..#.......",
        "..#.......",
        "..######..",
        "..#....#..",
        "..#.#..#..",
        "..#..#.#..",
        "..#....#.#",
        "..#.#..#.#",
        "..##....##",
    ],
    24: [
        "################",
        "################",
        "...##...........",
        "...##...........",
        "...##...........",
        "...##########...",
        "...##########...",
        "...##......##...",
        "...##.##...##...",
        "...##..##..##...",
        "...##......##...",
        "...##......##.##",
        "...##.##...##.##",
        "...##.##...##.##",
        "...#####....####",
        "...####......###",
    ],
}


def _expand(stroke, place, steps=32):
    """Turns a stroke into a polyline, each given point mapped through place()."""
    points = [place(*stroke[0])]
    for segment in stroke[1:]:
        if segment[0] == "L":
            points.append(place(*segment[1:]))
            continue
        (x0, y0), (cx, cy), (x1, y1) = points[-1], place(*segment[1:3]), place(*segment[3:])
        for step in range(1, steps + 1):
            t = step / steps
            u = 1 - t
            points.append((u * u * x0 + 2 * u * t * cx + t * t * x1,
                           u * u * y0 + 2 * u * t * cy + t * t * y1))
    return points


def _stroke(draw, points, width, fill):
    """A polyline with round joins and round caps, drawn as a round brush."""
    radius = width / 2
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        length = math.hypot(x1 - x0, y1 - y0)
        if length == 0:
            continue
        dx, dy = (y0 - y1) / length * radius, (x1 - x0) / length * radius
        draw.polygon([(x0 + dx, y0 + dy), (x1 + dx, y1 + dy), (x1 - dx, y1 - dy),
                      (x0 - dx, y0 - dy)], fill=fill)
    for x, y in points:
        # Pillow's end coordinates are inclusive.
        draw.ellipse((x - radius, y - radius, x + radius - 1, y + radius - 1), fill=fill)


def emblem(size):
    """The product emblem as an RGBA image of size x size pixels.

    At 32 pixels the mark gets strokes of whole pixels with its points
    snapped to the pixel grid, so it stays crisp instead of blurring away;
    smaller sizes take their hand-drawn mark from PIXEL_MARKS.
    """
    small = size <= 32
    margin = round(size * 0.04) if small else size * 0.06
    radius = (size - 2 * margin) * 0.23
    mark_box = size * (0.62 if small else 0.56)
    stroke = max(round(mark_box * 0.11), 1) if small else mark_box * 0.11
    offset = (size - mark_box) / 2

    def snap(v):
        # Edges of a whole-pixel stroke fall on pixel boundaries.
        return math.floor(v) + 0.5 if stroke % 2 else round(v)

    def place(x, y):
        px, py = offset + x * mark_box, offset + y * mark_box
        return (snap(px), snap(py)) if small else (px, py)

    # Drawn larger and reduced: the anti-aliasing of every edge.
    scale = 8 if size <= 256 else 4
    canvas = size * scale

    # The colour layer covers the whole canvas so that the anti-aliased edge
    # of the shape blends red with red, never with black.
    colour = Image.new("RGB", (canvas, canvas))
    draw = ImageDraw.Draw(colour)
    for y in range(canvas):
        t = y / (canvas - 1)
        draw.line([(0, y), (canvas, y)], fill=tuple(
            round(a + (b - a) * t) for a, b in zip(RED_TOP, RED_BOTTOM)))
    if size not in PIXEL_MARKS:
        for path in MARK_STROKES:
            points = [(x * scale, y * scale) for x, y in _expand(path, place)]
            _stroke(draw, points, stroke * scale, WHITE)

    shape = Image.new("L", (canvas, canvas), 0)
    edge = margin * scale
    ImageDraw.Draw(shape).rounded_rectangle(
        (edge, edge, canvas - edge - 1, canvas - edge - 1), radius=radius * scale, fill=255)

    image = colour.reduce(scale)
    image.putalpha(shape.reduce(scale))
    rows = PIXEL_MARKS.get(size, [])
    left, top = (size - len(rows[0]) if rows else 0) // 2, (size - len(rows)) // 2
    for y, row in enumerate(rows):
        for x, cell in enumerate(row):
            if cell == "#":
                image.putpixel((left + x, top + y), WHITE + (255,))
    return image


def startup_image():
    """The white start-up portrait: the emblem in the upper third, the slogan under it."""
    width, height = 1080, 1324
    image = Image.new("RGB", (width, height), WHITE)

    size = 300
    top = 120
    mark = emblem(size)
    # A soft shadow under the emblem lifts it off the white page.
    shadow = Image.new("L", (width, height), 0)
    ImageDraw.Draw(shadow).rounded_rectangle(
        ((width - size) // 2 + 24, top + 40, (width + size) // 2 - 24, top + size + 14),
        radius=60, fill=70)
    shadow = shadow.filter(ImageFilter.GaussianBlur(22))
    image.paste((214, 40, 40), (0, 0), shadow.point(lambda v: v * 0.45))
    image.paste(mark, ((width - size) // 2, top), mark)

    font = ImageFont.truetype(FONT, 60)
    draw = ImageDraw.Draw(image)
    spacing = 10
    advances = [font.getlength(ch) for ch in SLOGAN]
    line = sum(advances) + spacing * (len(SLOGAN) - 1)
    x = (width - line) / 2
    y = top + size + 96
    for ch, advance in zip(SLOGAN, advances):
        # A one-pixel outline gives the regular face a medium weight.
        draw.text((x, y), ch, font=font, fill=(58, 58, 66), stroke_width=1,
                  stroke_fill=(58, 58, 66))
        x += advance + spacing
    return image


def _chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png_bytes(image):
    """A PNG of exactly four parts: signature, IHDR, one IDAT and IEND.

    Pillow chooses the row filters; its ancillary chunks are dropped and its
    split image data joined into one chunk.
    """
    buffer = io.BytesIO()
    image.save(buffer, "PNG", optimize=True)
    data = buffer.getvalue()
    signature, pos = data[:8], 8
    header, idat = None, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
    return signature + _chunk(b"IHDR", header) + _chunk(b"IDAT", idat) + _chunk(b"IEND", b"")


def _bmp_entry(image):
    """An icon image in the classic form: a 32-bit DIB, bottom-up, with its AND mask."""
    size = image.width
    pixels = bytearray()
    mask = bytearray()
    mask_row = (size + 31) // 32 * 4
    for y in reversed(range(size)):
        bits = bytearray(mask_row)
        for x in range(size):
            r, g, b, a = image.getpixel((x, y))
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    return header + bytes(pixels) + bytes(mask)


def ico_bytes(images):
    """An icon file with the images in the given order; 256 pixels as PNG, as usual."""
    entries = [png_bytes(image) if image.width >= 256 else _bmp_entry(image) for image in images]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    table = b""
    for image, entry in zip(images, entries):
        side = image.width % 256  # 0 stands for 256
        table += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(entry), offset)
        offset += len(entry)
    return directory + table + b"".join(entries)


def main():
    sizes = {size: emblem(size) for size in (16, 24, 32, 48, 64, 128, 256, 512)}
    outputs = {
        "frontend/startup.png": png_bytes(startup_image()),
        "icons/32x32.png": png_bytes(sizes[32]),
        "icons/128x128.png": png_bytes(sizes[128]),
        "icons/128x128@2x.png": png_bytes(sizes[256]),
        "icons/512x512.png": png_bytes(sizes[512]),
        "icons/icon.ico": ico_bytes([sizes[s] for s in (32, 16, 24, 48, 64, 256)]),
    }
    outputs.update({f"icons/ico/{s}.png": png_bytes(sizes[s]) for s in (16, 24, 48, 64)})
    (ROOT / "icons/ico").mkdir(exist_ok=True)
    for name, data in outputs.items():
        (ROOT / name).write_bytes(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
