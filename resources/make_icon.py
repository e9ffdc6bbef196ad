#!/usr/bin/env python3
"""Draws the Radix Convert icon and writes it as a Windows .ico and two PNGs.

The picture is a plain application window seen from the front: a navy frame,
a two-row title bar with caption buttons, a light-grey strip, a white client
area and a one-pixel grey shadow to the right and below. Each picture below is
one string per row, one character per pixel; edit them and run

    python3 resources/make_icon.py

to rewrite radix-convert.ico, radix-convert-16.png and radix-convert-32.png
next to this script. The output depends only on the pictures, so running it
again gives byte-identical files.
"""

import pathlib
import struct
import zlib

# The 16 colours of the standard Windows palette, in palette order.
PALETTE = [
    (0, 0, 0),  # black
    (128, 0, 0),  # maroon
    (0, 128, 0),  # green
    (128, 128, 0),  # olive
    (0, 0, 128),  # navy
    (128, 0, 128),  # purple
    (0, 128, 128),  # teal
    (192, 192, 192),  # silver
    (128, 128, 128),  # grey
    (255, 0, 0),  # red
    (0, 255, 0),  # lime
    (255, 255, 0),  # yellow
    (0, 0, 255),  # blue
    (255, 0, 255),  # fuchsia
    (0, 255, 255),  # cyan
    (255, 255, 255),  # white
]

# Picture character -> palette index; "." is transparent.
TRANSPARENT = "."
COLOURS = {
    "N": 4,  # navy: the frame, and every other pixel of the title bar's second row
    "B": 12,  # blue: the title bar
    "C": 14,  # cyan: caption buttons
    "R": 9,  # red: the close button
    "S": 7,  # silver: the strip under the title bar
    "W": 15,  # white: the client area
    "G": 8,  # grey: the shadow
}

ICON_32 = [
    "................................",
    "................................",
    ".NNNNNNNNNNNNNNNNNNNNNNNNNNNNN..",
    ".NBBBBBBBBBBBBBBBBBBBBBBBBBBBNG.",
    ".NBNBNBNBNBNBNBNBNBNCNCNCNNRNNG.",
    ".NSSSSSSSSSSSSSSSSSSSSSSSSSSSNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWWWWWWWWWWWWWWWWWNG.",
    ".NNNNNNNNNNNNNNNNNNNNNNNNNNNNNG.",
    "..GGGGGGGGGGGGGGGGGGGGGGGGGGGGG.",
    "................................",
    "................................",
]

ICON_16 = [
    "................",
    ".NNNNNNNNNNNNN..",
    ".NBBBBBBBBBBBNG.",
    ".NBNBNBNBNBNBNG.",
    ".NSSSSSSSSSSSNG.",
    ".NWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWNG.",
    ".NWWWWWWWWWWWNG.",
    ".NNNNNNNNNNNNNG.",
    "..GGGGGGGGGGGGG.",
    "................",
]

# The .ico holds the images in this order.
PICTURES = [ICON_32, ICON_16]


def check_picture(rows):
    size = len(rows)
    for y, row in enumerate(rows):
        if len(row) != size:
            raise ValueError(f"{size}x{size} picture: row {y} has {len(row)} pixels")
        for x, ch in enumerate(row):
            if ch != TRANSPARENT and ch not in COLOURS:
                raise ValueError(f"{size}x{size} picture: unknown colour {ch!r} at ({x}, {y})")
    return size


def padded(row_bytes):
    """Pads one bitmap row to a multiple of four bytes, as BMP rows are stored."""
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def ico_image(rows):
    """One .ico image: BITMAPINFOHEADER, palette, 4-bit colour bitmap, 1-bit mask."""
    size = len(rows)
    bottom_up = list(reversed(rows))

    colour_bits = b""
    mask_bits = b""
    for row in bottom_up:
        # Transparent pixels are black in the colour bitmap and set in the mask.
        indices = [0 if ch == TRANSPARENT else COLOURS[ch] for ch in row]
        colour_bits += padded(
            bytes((indices[x] << 4) | indices[x + 1] for x in range(0, size, 2))
        )
        mask = 0
        for ch in row:
            mask = (mask << 1) | (ch == TRANSPARENT)
        mask_bits += padded(mask.to_bytes(size // 8, "big"))

    header = struct.pack(
        "<IiiHHIIiiII",
        40,  # header size
        size,  # width
        2 * size,  # height of colour bitmap and mask together
        1,  # planes
        4,  # bits per pixel
        0,  # no compression
        len(colour_bits) + len(mask_bits),
        0,  # horizontal resolution, unused
        0,  # vertical resolution, unused
        0,  # colours used: all 16
        0,  # important colours: all
    )
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + colour_bits + mask_bits


def ico_file(pictures):
    images = [ico_image(rows) for rows in pictures]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    for rows, image in zip(pictures, images):
        size = len(rows)
        directory += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    return directory + b"".join(images)


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_file(rows):
    """An 8-bit RGBA PNG of the picture, transparent where the .ico mask is set."""
    size = len(rows)
    raw = b""
    for row in rows:
        raw += b"\0"  # filter type: none
        for ch in row:
            if ch == TRANSPARENT:
                raw += bytes((0, 0, 0, 0))
            else:
                raw += bytes(PALETTE[COLOURS[ch]]) + b"\xff"
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + png_chunk(b"IHDR", header)
        + png_chunk(b"IDAT", zlib.compress(raw, 9))
        + png_chunk(b"IEND", b"")
    )


def main():
    for rows in PICTURES:
        check_picture(rows)
    here = pathlib.Path(__file__).resolve().parent
    outputs = {here / "radix-convert.ico": ico_file(PICTURES)}
    for rows in PICTURES:
        outputs[here / f"radix-convert-{len(rows)}.png"] = png_file(rows)
    for path, data in outputs.items():
        path.write_bytes(data)
        print(f"{path.name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
