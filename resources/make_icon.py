#!/usr/bin/env python3
"""Draws the Radix Convert icon, at every size, from the one design in this file.

A blue tile with a dark rim; on it a white binary 01 above a yellow hexadecimal 0x, and a cyan
arrow pointing down from the one to the other.

The design is held twice, once per kind of image:
- ICON_32 and ICON_16: pixel art in the 16 colours of the standard Windows palette, one character
  per pixel. They make the Windows icon, the 16 and 32 pixel PNGs and the pixels that the program
  compiles in for its window icon, the same pixels.
- SVG: the scalable picture on ICON_32's grid, installed as is and rendered for the large sizes.

    python3 resources/make_icon.py           writes every icon file next to this script
    python3 resources/make_icon.py --check   compares the committed files with this source
    python3 resources/make_icon.py --sheet docs/icons.png
                                             writes a sheet of every size, real and magnified

Pillow (Debian: python3-pil) writes the PNGs; rsvg-convert (librsvg2-bin) renders the large sizes
and the sheet. --check compares the files written here (the .ico, the small PNGs, the window icon's
pixels and the SVG) byte for byte; the test suite checks the large PNGs against the SVG.
"""

import argparse
import base64
import io
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    Image = None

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
    "N": 4,  # navy: the tile's rim
    "B": 12,  # blue: the tile's face
    "W": 15,  # white: the binary 01
    "Y": 11,  # yellow: the hexadecimal 0x
    "C": 14,  # cyan: the arrow
}

ICON_32 = [
    "................................",
    "...NNNNNNNNNNNNNNNNNNNNNNNNNN...",
    "..NNBBBBBBBBBBBBBBBBBBBBBBBBNN..",
    ".NNBBBBBBBBBBBBBBBBBBBBBBBBBBNN.",
    ".NBBBWWWWBBBBBWWBBBBBBBCCBBBBBN.",
    ".NBBWWWWWWBBBWWWBBBBBBBCCBBBBBN.",
    ".NBBWWBBWWBBWWWWBBBBBBBCCBBBBBN.",
    ".NBBWWBBWWBBBBWWBBBBBBBCCBBBBBN.",
    ".NBBWWBBWWBBBBWWBBBBBBBCCBBBBBN.",
    ".NBBWWBBWWBBBBWWBBBBBBBCCBBBBBN.",
    ".NBBWWBBWWBBBBWWBBBBBBBCCBBBBBN.",
    ".NBBWWBBWWBBBBWWBBBBBBBCCBBBBBN.",
    ".NBBWWWWWWBBWWWWWWBBBBBCCBBBBBN.",
    ".NBBBWWWWBBBWWWWWWBBBBBCCBBBBBN.",
    ".NBBBBBBBBBBBBBBBBBBBBBCCBBBBBN.",
    ".NBBBBBBBBBBBBBBBBBBBBBCCBBBBBN.",
    ".NBBBBBBBBBBBBBBBBBBBBBCCBBBBBN.",
    ".NBBBBBBBBBBBBBBBBBCCCCCCCCCCBN.",
    ".NBBBYYYYBBBBBBBBBBBCCCCCCCCBBN.",
    ".NBBYYYYYYBBBBBBBBBBBCCCCCCBBBN.",
    ".NBBYYBBYYBBBBBBBBBBBBCCCCBBBBN.",
    ".NBBYYBBYYBBBBBBBBBBBBBCCBBBBBN.",
    ".NBBYYBBYYBBBBBBBBBBBBBBBBBBBBN.",
    ".NBBYYBBYYBBYYBBYYBBBBBBBBBBBBN.",
    ".NBBYYBBYYBBBYYYYBBBBBBBBBBBBBN.",
    ".NBBYYBBYYBBBBYYBBBBBBBBBBBBBBN.",
    ".NBBYYYYYYBBBYYYYBBBBBBBBBBBBBN.",
    ".NBBBYYYYBBBYYBBYYBBBBBBBBBBBBN.",
    ".NNBBBBBBBBBBBBBBBBBBBBBBBBBBNN.",
    "..NNBBBBBBBBBBBBBBBBBBBBBBBBNN..",
    "...NNNNNNNNNNNNNNNNNNNNNNNNNN...",
    "................................",
]

ICON_16 = [
    "..NNNNNNNNNNNN..",
    ".NBBBBBBBBBBBBN.",
    "NBWWWBBWBBBBCBBN",
    "NBWBWBWWBBBBCBBN",
    "NBWBWBBWBBBBCBBN",
    "NBWBWBBWBBBBCBBN",
    "NBWWWBWWWBBBCBBN",
    "NBBBBBBBBBBBCBBN",
    "NBBBBBBBBBBBCBBN",
    "NBYYYBBBBBCCCCCN",
    "NBYBYBBBBBBCCCBN",
    "NBYBYBYBYBBBCBBN",
    "NBYBYBBYBBBBBBBN",
    "NBYYYBYBYBBBBBBN",
    ".NBBBBBBBBBBBBN.",
    "..NNNNNNNNNNNN..",
]

# The .ico holds the images in this order.
PICTURES = [ICON_32, ICON_16]

# The scalable picture on ICON_32's grid: the unit square (x, y)-(x+1, y+1) is pixel x of row y.
SVG = """\
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">
  <title>Radix Convert</title>
  <defs>
    <linearGradient id="face" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#3060ff"/>
      <stop offset="1" stop-color="#0010d8"/>
    </linearGradient>
  </defs>
  <rect x="1" y="1" width="30" height="30" rx="4.5" fill="#000080"/>
  <rect x="2" y="2" width="28" height="28" rx="3.5" fill="url(#face)"/>
  <g fill="none" stroke-width="2" stroke-linejoin="round">
    <g stroke="#ffffff">
      <rect x="5" y="5" width="4" height="8" rx="1.5"/>
      <path d="M12.6 7 15 5V13M12 13H18"/>
    </g>
    <rect x="5" y="19" width="4" height="8" rx="1.5" stroke="#ffe81a"/>
  </g>
  <path d="M12 23H14.4L18 28H15.6ZM15.6 23H18L14.4 28H12Z" fill="#ffe81a"/>
  <path d="M23 4V17H19L24 22 29 17H25V4Z" fill="#30e8ff"/>
</svg>
"""

# The sizes rendered from SVG; the smaller ones are the pixel art.
RENDERED_SIZES = [48, 64, 128, 256]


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


# Written here: Pillow's ICO writer stores PNG or 8-bit and deeper BMP images, never 4-bit ones.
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


# Pillow 9.4 with zlib 1.2.13 (Debian 12) and 11.1 with zlib 1.3.1 (Debian 13) write the same bytes.
def png_file(rows):
    """An 8-bit RGBA PNG of the picture, transparent where the .ico mask is set."""
    size = len(rows)
    image = Image.new("RGBA", (size, size))
    image.putdata(
        [(0, 0, 0, 0) if ch == TRANSPARENT else (*PALETTE[COLOURS[ch]], 255)
         for row in rows for ch in row]
    )
    png = io.BytesIO()
    image.save(png, format="PNG", compress_level=9)
    return png.getvalue()


def argb(ch):
    """A pixel as Qt's QImage::Format_ARGB32 holds it: 0xAARRGGBB, transparent as 0."""
    if ch == TRANSPARENT:
        return 0
    red, green, blue = PALETTE[COLOURS[ch]]
    return 0xFF000000 | red << 16 | green << 8 | blue


def window_icon_pixels(pictures):
    """C++ arrays of the pictures' pixels, row by row, that the window icon compiles in."""
    parts = [
        f"// Written by {pathlib.Path(__file__).name} from its design: the window icon's pictures,"
        " row by row,\n// as QImage::Format_ARGB32 holds a pixel (0xAARRGGBB).\n"
    ]
    for rows in sorted(pictures, key=len):
        size = len(rows)
        values = [f"0x{argb(ch):08X}," for row in rows for ch in row]
        lines = [" ".join(values[i : i + 8]) for i in range(0, len(values), 8)]
        body = "".join(f"    {line}\n" for line in lines)
        parts.append(f"\nconst quint32 picture{size}[{size} * {size}] = {{\n{body}}};\n")
    return "".join(parts).encode()


def rsvg_convert():
    tool = shutil.which("rsvg-convert")
    if tool is None:
        sys.exit("rsvg-convert is needed for the large sizes (Debian: librsvg2-bin)")
    return tool


def render_svg(svg_text, *size):
    """The SVG rendered as an RGBA PNG by librsvg, at its own size or at size x size."""
    scale = ["-w", str(size[0]), "-h", str(size[0])] if size else []
    with tempfile.TemporaryDirectory() as folder:
        source = pathlib.Path(folder) / "picture.svg"
        source.write_text(svg_text)
        command = [rsvg_convert(), *scale, "-f", "png", str(source)]
        return subprocess.run(command, check=True, capture_output=True).stdout


def own_outputs(here):
    """The files that this script writes without any renderer."""
    outputs = {
        here / "radix-convert.ico": ico_file(PICTURES),
        here / "radix-convert.svg": SVG.encode(),
    }
    for rows in PICTURES:
        outputs[here / f"radix-convert-{len(rows)}.png"] = png_file(rows)
    outputs[here / "windowicon-pixels.inc"] = window_icon_pixels(PICTURES)
    return outputs


def rendered_outputs(here):
    return {here / f"radix-convert-{size}.png": render_svg(SVG, size) for size in RENDERED_SIZES}


def sheet_svg(here):
    """Every size side by side at real size, then the two pixel-art sizes magnified, on a
    light, a mid-grey and a dark background, as a desktop may show them."""
    pad, label = 16, 18
    sizes = sorted([len(rows) for rows in PICTURES] + RENDERED_SIZES)
    magnified = [(ICON_16, 8), (ICON_32, 4)]
    width = pad + sum(size + pad for size in sizes)
    width += sum(len(rows) * scale + pad for rows, scale in magnified)
    band = pad + max(sizes) + label + pad
    backgrounds = [("#ffffff", "#333333"), ("#9a9a9a", "#111111"), ("#2b2b2b", "#dddddd")]
    parts = [
        f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'
        f' width="{width}" height="{band * len(backgrounds)}">'
    ]
    for index, (background, ink) in enumerate(backgrounds):
        top = index * band
        bottom = top + pad + max(sizes)
        parts.append(f'<rect y="{top}" width="{width}" height="{band}" fill="{background}"/>')
        x = pad
        for size in sizes:
            data = base64.b64encode((here / f"radix-convert-{size}.png").read_bytes()).decode()
            parts.append(
                f'<image x="{x}" y="{bottom - size}" width="{size}" height="{size}"'
                f' xlink:href="data:image/png;base64,{data}"/>'
            )
            parts.append(sheet_label(x + size / 2, bottom, ink, f"{size}"))
            x += size + pad
        for rows, scale in magnified:
            size = len(rows) * scale
            parts.append(
                f'<g transform="translate({x} {bottom - size}) scale({scale})"'
                ' shape-rendering="crispEdges">'
            )
            parts.extend(pixel_rects(rows))
            parts.append("</g>")
            parts.append(sheet_label(x + size / 2, bottom, ink, f"{len(rows)} \u00d7{scale}"))
            x += size + pad
    parts.append("</svg>")
    return "\n".join(parts)


def pixel_rects(rows):
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch != TRANSPARENT:
                colour = "rgb({},{},{})".format(*PALETTE[COLOURS[ch]])
                yield f'<rect x="{x}" y="{y}" width="1" height="1" fill="{colour}"/>'


def sheet_label(centre, bottom, ink, text):
    return (
        f'<text x="{centre}" y="{bottom + 14}" fill="{ink}" font-family="DejaVu Sans"'
        f' font-size="11" text-anchor="middle">{text}</text>'
    )


def check(here):
    stale = [
        path.name
        for path, data in own_outputs(here).items()
        if not path.is_file() or path.read_bytes() != data
    ]
    for name in stale:
        print(f"{name} is not what {pathlib.Path(__file__).name} draws; run it to write it anew")
    return 1 if stale else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument(
        "--check", action="store_true",
        help="compare the committed files with this source (77 without Pillow)",
    )
    parser.add_argument("--sheet", type=pathlib.Path, help="write a sheet of every size here")
    args = parser.parse_args()

    for rows in PICTURES:
        check_picture(rows)
    if Image is None:
        print("Pillow is needed for the PNGs (Debian: python3-pil)")
        return 77 if args.check else 1
    here = pathlib.Path(__file__).resolve().parent
    if args.check:
        return check(here)
    if args.sheet:
        args.sheet.write_bytes(render_svg(sheet_svg(here)))
        print(f"{args.sheet}: sheet of every size")
        return 0

    outputs = own_outputs(here)
    outputs.update(rendered_outputs(here))
    for path, data in outputs.items():
        path.write_bytes(data)
        print(f"{path.name}: {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
