"""bitmaps.py: banners as editors save them, written by ImageMagick's convert from one
picture, for the tests that compile them: 24 and 32 bits, uncompressed and with bit fields,
a 40-byte and a 124-byte header, and both row orders."""
import os
import struct
import subprocess

from tests.support.checks import check_equal, read_bytes, write_bytes

WIDTH, HEIGHT = 325, 51
ROW_SIZE = (WIDTH * 3 + 3) // 4 * 4


def convert(args, cwd):
    subprocess.run(["convert"] + args, cwd=cwd, check=True, timeout=120)


def picture(folder, name="picture.png"):
    """A 325 x 51 picture with colours that change from pixel to pixel and an alpha channel
    that does too, so that a byte taken from the wrong place, or alpha kept, shows."""
    convert(["-seed", "7", "-size", "%dx%d" % (WIDTH, HEIGHT), "plasma:", "(", "-size", "%dx%d" % (WIDTH, HEIGHT),
             "gradient:", ")", "-alpha", "off", "-compose", "CopyOpacity", "-composite", name], folder)
    return name


def top_down(source, target):
    """`source`, a bottom-up bitmap file, stored top row first, as many editors save one: its
    height negated and its rows in the other order, the rest as it was."""
    data = read_bytes(source)
    pixels_at, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    bits, = struct.unpack_from("<H", data, 28)
    row = (width * bits // 8 + 3) // 4 * 4
    rows = [data[pixels_at + i * row:pixels_at + (i + 1) * row] for i in range(height)]
    write_bytes(target, data[:22] + struct.pack("<i", -height) + data[26:pixels_at] + b"".join(reversed(rows))
                + data[pixels_at + height * row:])


def editor_banners(folder):
    """Writes the banner in each form into `folder`; [(what, file name)], the 24-bit
    bottom-up one of 40-byte header first, the one every other must match."""
    source = picture(folder)
    # What each is, its file, how convert is asked for it, and the header it must then hold:
    # its size, bits a pixel and compression (0 none, 3 bit fields).
    forms = [
        ("24 bits, a 40-byte header", "b24.bmp", ["-alpha", "off", "BMP3:b24.bmp"], (40, 24, 0)),
        ("24 bits, a 124-byte header", "b24v5.bmp", ["-alpha", "off", "b24v5.bmp"], (124, 24, 0)),
        ("32 bits with bit fields, a 124-byte header", "b32.bmp", ["-alpha", "on", "b32.bmp"], (124, 32, 3)),
        ("32 bits uncompressed, a 40-byte header", "b32rgb.bmp",
         ["-alpha", "on", "-define", "bmp3:alpha=true", "BMP3:b32rgb.bmp"], (40, 32, 0)),
    ]
    for what, name, args, form in forms:
        convert([source] + args, folder)
        data = read_bytes(os.path.join(folder, name))
        check_equal((struct.unpack_from("<I", data, 14)[0], struct.unpack_from("<H", data, 28)[0],
                     struct.unpack_from("<I", data, 30)[0]), form, "convert wrote %s" % what)
    top_down(os.path.join(folder, "b24.bmp"), os.path.join(folder, "b24-top-down.bmp"))
    top_down(os.path.join(folder, "b32.bmp"), os.path.join(folder, "b32-top-down.bmp"))
    return [(what, name) for what, name, _, _ in forms] + [("24 bits, top row first", "b24-top-down.bmp"),
                                                        ("32 bits with bit fields, top row first", "b32-top-down.bmp")]


def record_rows(path):
    """The pixels of the 24-bit bottom-up bitmap file at `path` (a 40-byte header): what the
    branding record holds, its rows' padding zero."""
    data = read_bytes(path)
    pixels_at, = struct.unpack_from("<I", data, 10)
    return data[pixels_at:pixels_at + ROW_SIZE * HEIGHT]
