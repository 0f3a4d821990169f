#!/usr/bin/env python3
"""make_artwork.py: draws the dialogs' banner (resources/banner.bmp, 325 x 51, 8-bit) and
the program icon (resources/packwright.ico, 32 x 32 and 16 x 16, 16 colours) from the
hand-made pixel font and shapes below. Standard library only; the output is the same on
every run, so the committed files can be checked against it."""

import os
import struct

RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")

# Glyphs on a 7-row grid with two more rows for descenders; '#' is ink.
GLYPHS = {
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "b": ["#....", "#....", "####.", "#...#", "#...#", "#...#", "####."],
    "c": ["....", "....", ".###", "#...", "#...", "#...", ".###"],
    "d": ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "f": ["..##", ".#..", "####", ".#..", ".#..", ".#..", ".#.."],
    "g": [".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."],
    "h": ["#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "i": ["#", ".", "#", "#", "#", "#", "#"],
    "k": ["#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#"],
    "l": ["#", "#", "#", "#", "#", "#", "#"],
    "m": [".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"],
    "n": [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "p": [".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."],
    "r": ["....", "....", "#.##", "##..", "#...", "#...", "#..."],
    "s": [".....", ".....", ".####", "#....", ".###.", "....#", "####."],
    "t": [".#..", ".#..", "####", ".#..", ".#..", ".#..", "..##"],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "w": [".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."],
    " ": ["..", "..", "..", "..", "..", "..", ".."],
}

WHITE = (255, 255, 255)
INK_BLUE = (18, 38, 118)
BODY_BLUE = (34, 62, 140)
BODY_EDGE = (14, 26, 70)
SCREEN = (206, 226, 204)
BOX_BROWN = (150, 100, 44)
ARROW_ORANGE = (226, 120, 20)
BUTTON_GREY = (176, 188, 210)
TAGLINE_GREY = (90, 90, 96)

SUPER = 4  # subpixels per banner pixel, averaged down for smooth edges


class Canvas:
    """An RGB picture drawn at SUPER times the size and averaged down on output."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.w, self.h = width * SUPER, height * SUPER
        self.pixels = [WHITE] * (self.w * self.h)

    def fill(self, inside, colour, left, top, right, bottom):
        """Paints the subpixels whose centres `inside(x, y)` accepts, in banner pixels."""
        for sy in range(max(0, int(top * SUPER)), min(self.h, int(bottom * SUPER) + 1)):
            y = (sy + 0.5) / SUPER
            row = sy * self.w
            for sx in range(max(0, int(left * SUPER)), min(self.w, int(right * SUPER) + 1)):
                if inside((sx + 0.5) / SUPER, y):
                    self.pixels[row + sx] = colour

    def rect(self, colour, left, top, right, bottom):
        self.fill(lambda x, y: left <= x < right and top <= y < bottom, colour,
                  left, top, right, bottom)

    def rounded(self, colour, left, top, right, bottom, radius):
        def inside(x, y):
            if not (left <= x < right and top <= y < bottom):
                return False
            cx = min(max(x, left + radius), right - radius)
            cy = min(max(y, top + radius), bottom - radius)
            return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
        self.fill(inside, colour, left, top, right, bottom)

    def polygon(self, colour, points):
        def inside(x, y):
            crossings = False
            for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
                if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                    crossings = not crossings
            return crossings
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.fill(inside, colour, min(xs), min(ys), max(xs), max(ys))

    def text(self, string, colour, left, top, unit, bold):
        """Writes `string` with cells of `unit` pixels; bold widens each stroke by half a
        cell. Returns the x after the last glyph."""
        x = left
        for char in string:
            glyph = GLYPHS[char]
            for row, line in enumerate(glyph):
                for column, mark in enumerate(line):
                    if mark == "#":
                        cell_left = x + column * unit
                        widen = unit * 0.5 if bold else 0
                        self.rect(colour, cell_left, top + row * unit,
                                  cell_left + unit + widen, top + (row + 1) * unit)
            x += (len(glyph[0]) + (1.5 if bold else 1)) * unit
        return x

    def rows(self):
        """Banner rows top to bottom, each a list of averaged RGB tuples."""
        area = SUPER * SUPER
        for y in range(self.height):
            row = []
            for x in range(self.width):
                total = [0, 0, 0]
                for sy in range(y * SUPER, (y + 1) * SUPER):
                    base = sy * self.w + x * SUPER
                    for pixel in self.pixels[base:base + SUPER]:
                        total[0] += pixel[0]
                        total[1] += pixel[1]
                        total[2] += pixel[2]
                row.append(tuple((value + area // 2) // area for value in total))
            yield row


def draw_handheld(canvas, left, top):
    """A handheld with a parcel on its screen and an arrow putting a file into it."""
    canvas.rounded(BODY_EDGE, left, top, left + 30, top + 43, 5)
    canvas.rounded(BODY_BLUE, left + 1.2, top + 1.2, left + 28.8, top + 41.8, 4)
    canvas.rounded(SCREEN, left + 4, top + 4, left + 26, top + 28, 1.5)
    canvas.rect(BOX_BROWN, left + 9, top + 16, left + 21, top + 25)
    canvas.rect(SCREEN, left + 10.2, top + 17.2, left + 19.8, top + 23.8)
    canvas.rect(BOX_BROWN, left + 9, top + 19.6, left + 21, top + 20.6)
    canvas.polygon(ARROW_ORANGE, [(left + 13.5, top + 6), (left + 16.5, top + 6),
                                  (left + 16.5, top + 11), (left + 19, top + 11),
                                  (left + 15, top + 16.5), (left + 11, top + 11),
                                  (left + 13.5, top + 11)])
    for index in range(4):
        cx = left + 5.5 + index * 6.3
        radius = 2.2 if index in (0, 3) else 1.7
        canvas.rounded(BUTTON_GREY, cx - radius, top + 35 - radius, cx + radius,
                       top + 35 + radius, radius)


def make_banner():
    canvas = Canvas(325, 51)
    draw_handheld(canvas, 9, 4)
    canvas.text("Packwright", INK_BLUE, 52, 3, 3.9, True)
    canvas.text("setup builder for Palm handheld files", TAGLINE_GREY, 54, 41, 1, False)
    return canvas


def bmp_bytes(canvas):
    """A bottom-up 8-bit BMP: a colour table of the banner's own colours, in the order they
    first appear from the top left, and one index a pixel, rows padded to four bytes. The
    banner holds a few dozen colours, so this shows the same pixels as 24 bits would in a
    third of the bytes, which the program's fixed length has to hold."""
    rows = list(canvas.rows())
    colours = []
    index = {}
    for row in rows:
        for colour in row:
            if colour not in index:
                index[colour] = len(colours)
                colours.append(colour)
    assert len(colours) <= 256, "the banner must keep to 256 colours"
    table = b"".join(bytes((blue, green, red, 0)) for red, green, blue in colours)
    stride = (canvas.width + 3) & ~3
    body = bytearray()
    for row in reversed(rows):
        line = bytes(index[colour] for colour in row)
        body += line + bytes(stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 8, 0, len(body),
                       2835, 2835, len(colours), 0)
    start = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", start + len(body), 0, 0, start)
    return header + info + table + bytes(body)


# The 16-colour palette every display offers; the icons use indices into it.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
CLEAR, BLACK, NAVY, OLIVE, SILVER, RED, WHITE_INDEX = None, 0, 4, 3, 7, 9, 15

# Hand-drawn icons: '.' is transparent, the other letters name palette entries.
ICON_KEY = {".": CLEAR, "k": BLACK, "n": NAVY, "o": OLIVE, "s": SILVER, "r": RED,
            "w": WHITE_INDEX, "y": 11}

ICON_32 = [
    "................................",
    ".......kkkkkkkkkkkkkkkkkk.......",
    "......knnnnnnnnnnnnnnnnnnk......",
    ".....knnnnnnnnnnnnnnnnnnnnk.....",
    ".....knnkkkkkkkkkkkkkkkknnk.....",
    ".....knnkwwwwwwwwwwwwwwknnk.....",
    ".....knnkwwwwwwrrwwwwwwknnk.....",
    ".....knnkwwwwwwrrwwwwwwknnk.....",
    ".....knnkwwwwwwrrwwwwwwknnk.....",
    ".....knnkwwwwwwrrwwwwwwknnk.....",
    ".....knnkwwwwrrrrrrwwwwknnk.....",
    ".....knnkwwwwwrrrrwwwwwknnk.....",
    ".....knnkwwwwwwrrwwwwwwknnk.....",
    ".....knnkwwwoooooooowwwknnk.....",
    ".....knnkwwwoyyyyyyowwwknnk.....",
    ".....knnkwwwoyyyyyyowwwknnk.....",
    ".....knnkwwwoooooooowwwknnk.....",
    ".....knnkwwwoyyyyyyowwwknnk.....",
    ".....knnkwwwoyyyyyyowwwknnk.....",
    ".....knnkwwwoooooooowwwknnk.....",
    ".....knnkwwwwwwwwwwwwwwknnk.....",
    ".....knnkkkkkkkkkkkkkkkknnk.....",
    ".....knnnnnnnnnnnnnnnnnnnnk.....",
    ".....knnnnnnnnnnnnnnnnnnnnk.....",
    ".....knssnnnssnnssnnnssnnnk.....",
    ".....knssnnnssnnssnnnssnnnk.....",
    ".....knnnnnnnnnnnnnnnnnnnnk.....",
    ".....knnnnnnnnnnnnnnnnnnnnk.....",
    ".....knnnnnnnnnnnnnnnnnnnnk.....",
    "......knnnnnnnnnnnnnnnnnnk......",
    ".......kkkkkkkkkkkkkkkkkk.......",
    "................................",
]

ICON_16 = [
    "...kkkkkkkkkk...",
    "..knnnnnnnnnnk..",
    "..knkkkkkkkknk..",
    "..knkwwrrwwknk..",
    "..knkwrrrrwknk..",
    "..knkwwrrwwknk..",
    "..knkwoooowknk..",
    "..knkwoyyowknk..",
    "..knkwoooowknk..",
    "..knkwwwwwwknk..",
    "..knkkkkkkkknk..",
    "..knnnnnnnnnnk..",
    "..knsnsnnsnsnk..",
    "..knnnnnnnnnnk..",
    "..knnnnnnnnnnk..",
    "...kkkkkkkkkk...",
]


def icon_image(picture):
    """One 4-bit icon image: header, palette, colour bits and transparency mask."""
    size = len(picture)
    indices = [[ICON_KEY[mark] for mark in line] for line in reversed(picture)]
    colour = bytearray()
    mask = bytearray()
    colour_stride = (size * 4 + 31) // 32 * 4
    mask_stride = (size + 31) // 32 * 4
    for row in indices:
        line = bytearray()
        for x in range(0, size, 2):
            high, low = row[x] or 0, row[x + 1] or 0
            line.append(high << 4 | low)
        colour += line + bytes(colour_stride - len(line))
        bits = bytearray(mask_stride)
        for x, index in enumerate(row):
            if index is CLEAR:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(colour) + len(mask),
                       0, 0, 16, 0)
    palette = b"".join(bytes((blue, green, red, 0)) for red, green, blue in PALETTE)
    return info + palette + bytes(colour) + bytes(mask)


def ico_bytes(pictures):
    images = [icon_image(picture) for picture in pictures]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for picture, image in zip(pictures, images):
        size = len(picture)
        entries += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(images)


def check_pictures():
    for picture in (ICON_32, ICON_16):
        assert all(len(line) == len(picture) for line in picture), "icon rows must be square"


def main():
    check_pictures()
    with open(os.path.join(RESOURCES, "banner.bmp"), "wb") as banner:
        banner.write(bmp_bytes(make_banner()))
    with open(os.path.join(RESOURCES, "packwright.ico"), "wb") as icon:
        icon.write(ico_bytes([ICON_32, ICON_16]))


if __name__ == "__main__":
    main()
