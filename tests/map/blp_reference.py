#!/usr/bin/python3
"""Writes what a BLP1 picture decodes to, computed independently of KESTA, for the BLP tests.

usage: blp_reference.py IN.blp OUT.raw

OUT.raw holds a line "width height bitsPerPixel\n" followed by the pixel rows, packed:
- JPEG pictures: the shared JPEG header and mipmap level 0 are joined and decoded by Pillow's own JPEG
  reader with the components kept as stored (no colour conversion of a four-component stream), so
  the bytes are the stored blue, green, red, alpha; three-component pictures give red, green, blue.
  Pillow hands four-component samples over inverted (x -> 255 - x, the convention of CMYK files
  written by image editors); they are inverted back here.
- Paletted pictures: blue, green, red from Pillow's BLP reader; alpha from the alpha plane (types 3
  and 4) or 255 minus the palette's alpha (type 5), computed here from the file's bytes, since
  Pillow's reader takes alpha from the palette for every type.
"""
import io
import struct
import sys

from PIL import Image
from PIL.JpegImagePlugin import JpegImageFile


def main(src, dst):
    data = open(src, "rb").read()
    compression, _, width, height, ptype = struct.unpack_from("<5I", data, 4)
    offsets = struct.unpack_from("<16I", data, 28)
    sizes = struct.unpack_from("<16I", data, 92)
    if compression == 0:
        (header_len,) = struct.unpack_from("<I", data, 156)
        jpeg = data[160:160 + header_len] + data[offsets[0]:offsets[0] + sizes[0]]
        image = JpegImageFile(io.BytesIO(jpeg))
        if image.mode == "CMYK":
            name, extents, offset, args = image.tile[0]
            image.tile = [(name, extents, offset, (args[0], "CMYK"))]
        image.load()
        bits = {"L": 8, "RGB": 24, "CMYK": 32}[image.mode]
        w, h = image.size
        pixels = image.tobytes()
        if image.mode == "CMYK":
            pixels = bytes(255 - x for x in pixels)
    else:
        rgb = Image.open(src).convert("RGB").tobytes()
        count = width * height
        index = data[1180:1180 + count]
        out = bytearray()
        for i in range(count):
            r, g, b = rgb[3 * i:3 * i + 3]
            if ptype == 5:
                alpha = 255 - data[156 + 4 * index[i] + 3]
            else:
                alpha = data[1180 + count + i]
            out += bytes((b, g, r, alpha))
        w, h, bits, pixels = width, height, 32, bytes(out)
    with open(dst, "wb") as f:
        f.write(b"%d %d %d\n" % (w, h, bits))
        f.write(pixels)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
