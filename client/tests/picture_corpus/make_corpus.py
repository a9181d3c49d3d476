#!/usr/bin/env python3
"""Makes the picture corpus: the forms pictures take as image editors, cameras and
other programs write them, each also truncated and with bits flipped. The fuzz target
of the decode path takes them as its seeds.

usage: make_corpus.py OUT_DIR [ICC_PROFILE]

Every picture shows one pattern: four quarters of distinct colours (the bottom right
one half transparent where the form has alpha), so that a picture drawn on its side or
mirrored shows the wrong colour in a quarter. ImageMagick writes the forms; this script
adds what it cannot (EXIF orientation, gAMA, sRGB, iCCP chunks, SVG) and writes
OUT_DIR/manifest.tsv, one line per file:

    name <TAB> broken
    name <TAB> valid <TAB> width height <TAB> r,g,b,a r,g,b,a r,g,b,a r,g,b,a

with the upright size and the colours a reference decode (ImageMagick's, or the pattern
itself for SVG) finds at the centres of the four quarters, top left, top right, bottom
left, bottom right. ImageMagick is run a few at a time to keep the test short.
"""

import concurrent.futures
import gzip
import os
import random
import struct
import subprocess
import sys
import zlib

OUT = sys.argv[1]
ICC = sys.argv[2] if len(sys.argv) > 2 else None

QUARTERS = [(220, 40, 40, 255), (40, 190, 70, 255), (50, 70, 220, 255), (235, 200, 40, 128)]
NARROW = (120, 80)  # drawn at its own size
WIDE = (320, 240)  # fitted into the slot


def path(name):
    return os.path.join(OUT, name)


def pattern(size, name=None, shift=0):
    """A PAM of the pattern; `shift` rotates the colours (the frames of an animation)."""
    w, h = size
    name = name or "pattern_%dx%d_%d.pam" % (w, h, shift)
    half = lambda first: (bytes(QUARTERS[(first + shift) % 4]) * (w // 2)
                          + bytes(QUARTERS[(first + 1 + shift) % 4]) * (w - w // 2))
    rows = half(0) * (h // 2) + half(2) * (h - h // 2)
    with open(path(name), "wb") as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (w, h))
        f.write(rows)
    return path(name)


def convert(*args):
    subprocess.run(["convert", *args], check=True, stdout=subprocess.DEVNULL)


def grey(colour):
    r, g, b, _ = colour
    return round(0.299 * r + 0.587 * g + 0.114 * b)


def png(out, size, kind, depth, trns=None):
    """A PNG of the pattern with colour type `kind` at `depth` bits per sample; the
    palette ones carry the alpha in tRNS."""
    w, h = size
    top = (1 << depth) - 1
    scale = lambda v: round(v * top / 255)
    rows = []
    for y in (0, h - 1):  # the pattern has two rows: the top half's and the bottom's
        samples = []
        for x in range(w):
            q = (2 if y >= h // 2 else 0) + (1 if x >= w // 2 else 0)
            c = QUARTERS[q]
            samples += {0: [scale(grey(c))], 2: [scale(v) for v in c[:3]],
                        3: [q % (1 << min(depth, 2))], 4: [scale(grey(c)), scale(c[3])],
                        6: [scale(v) for v in c]}[kind]
        row = bytearray([0])
        if depth == 16:
            row += b"".join(struct.pack(">H", v) for v in samples)
        elif depth == 8:
            row += bytes(samples)
        else:
            per = 8 // depth
            for i in range(0, len(samples), per):
                byte = 0
                for j, v in enumerate(samples[i : i + per]):
                    byte |= v << (8 - depth * (j + 1))
                row.append(byte)
        rows.append(bytes(row))
    raw = rows[0] * (h // 2) + rows[1] * (h - h // 2)
    chunks = [chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, kind, 0, 0, 0))]
    if kind == 3:
        used = QUARTERS[: 1 << min(depth, 2)]
        chunks.append(chunk(b"PLTE", b"".join(bytes(c[:3]) for c in used)))
        chunks.append(chunk(b"tRNS", bytes(c[3] for c in used)))
    if trns is not None:
        chunks.append(chunk(b"tRNS", trns))
    chunks += [chunk(b"IDAT", zlib.compress(bytes(raw))), chunk(b"IEND", b"")]
    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + b"".join(chunks))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_with(source, out, *chunks):
    """`source` with the colour chunks replaced by `chunks`, right after IHDR."""
    data = open(source, "rb").read()
    pos, kept = 8, []
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        end = pos + 12 + length
        if kind not in (b"gAMA", b"cHRM", b"sRGB", b"iCCP"):
            kept.append(data[pos:end])
        pos = end
    with open(out, "wb") as f:
        f.write(data[:8] + kept[0] + b"".join(chunks) + b"".join(kept[1:]))


def jpeg_oriented(source, out, orientation):
    """A JPEG whose EXIF orientation is `orientation`, its pixels stored so that
    turning them as the tag says shows the pattern upright."""
    undo = {1: [], 2: ["-flop"], 3: ["-rotate", "180"], 4: ["-flip"], 5: ["-transpose"],
            6: ["-rotate", "-90"], 7: ["-transverse"], 8: ["-rotate", "90"]}[orientation]
    stored = out + ".stored.jpg"
    convert(source, *undo, "-strip", "-quality", "90", stored)
    data = open(stored, "rb").read()
    os.remove(stored)
    ifd = struct.pack(">H", 1) + struct.pack(">HHIHH", 0x0112, 3, 1, orientation, 0) + b"\0\0\0\0"
    exif = b"Exif\0\0" + b"MM\0\x2a" + struct.pack(">I", 8) + ifd
    app1 = b"\xff\xe1" + struct.pack(">H", len(exif) + 2) + exif
    with open(out, "wb") as f:
        f.write(data[:2] + app1 + data[2:])


def svg(out, size):
    w, h = size
    rects = []
    for q, (r, g, b, a) in enumerate(QUARTERS):
        x, y = (q % 2) * w // 2, (q // 2) * h // 2
        rects.append("<rect x='%d' y='%d' width='%d' height='%d' fill='rgb(%d,%d,%d)' "
                     "fill-opacity='%.4f'/>" % (x, y, w // 2, h // 2, r, g, b, a / 255))
    with open(out, "w") as f:
        f.write("<svg xmlns='http://www.w3.org/2000/svg' width='%d' height='%d'>%s</svg>"
                % (w, h, "".join(rects)))


def make_all():
    made = []  # (name, reference): reference None = ImageMagick's decode

    def im(name, source, *args):
        convert(source, *args, path(name))
        made.append((name, None))

    n, w = pattern(NARROW), pattern(WIDE)
    sq = pattern((256, 256))
    # PNG, every colour type at every bit depth it allows, wider and narrower than the
    # slot; the 16-bit ones with alpha also square, as image editors export them.
    for kind, depths in ((0, (1, 2, 4, 8, 16)), (2, (8, 16)), (3, (1, 2, 4, 8)), (4, (8, 16)),
                         (6, (8, 16))):
        for depth in depths:
            for size_name, size in (("narrow", NARROW), ("wide", WIDE)):
                name = "png_type%d_depth%d_%s.png" % (kind, depth, size_name)
                png(path(name), size, kind, depth)
                made.append((name, None))
    for kind in (4, 6):
        name = "png_type%d_depth16_256.png" % kind
        png(path(name), (256, 256), kind, 16)
        made.append((name, None))
    png(path("png_trns_grey.png"), NARROW, 0, 8, trns=struct.pack(">H", 76))
    im("png_interlaced.png", w, "-interlace", "PNG", "-define", "png:color-type=6")
    im("png_interlaced16.png", w, "-interlace", "PNG", "-define", "png:color-type=6",
       "-depth", "16")
    rgb = path("png_type2_depth8_wide.png")
    extra = {
        "png_gama.png": [chunk(b"gAMA", struct.pack(">I", 45455))],
        "png_srgb.png": [chunk(b"sRGB", b"\0"), chunk(b"gAMA", struct.pack(">I", 45455))],
        "png_iccp_broken.png": [chunk(b"iCCP", b"sRGB\0\0" + b"\x78\x9cnot a profile")],
        "png_iccp_short.png": [chunk(b"iCCP", b"sRGB\0\0" + zlib.compress(b"too short"))],
    }
    if ICC:
        extra["png_iccp.png"] = [chunk(b"iCCP", b"sRGB\0\0" + zlib.compress(open(ICC, "rb").read()))]
    for name, chunks in extra.items():
        png_with(rgb, path(name), *chunks)
        made.append((name, None))
    # JPEG.
    im("jpeg_baseline.jpg", w, "-alpha", "off", "-quality", "90")
    im("jpeg_progressive.jpg", w, "-alpha", "off", "-interlace", "JPEG", "-quality", "90")
    im("jpeg_grey.jpg", n, "-alpha", "off", "-colorspace", "Gray", "-quality", "90")
    im("jpeg_cmyk.jpg", w, "-alpha", "off", "-colorspace", "CMYK", "-quality", "90")
    for orientation in range(1, 9):
        name = "jpeg_orientation%d.jpg" % orientation
        jpeg_oriented(w, path(name), orientation)
        made.append((name, None))
    # GIF.
    im("gif_still.gif", w, "-alpha", "off")
    im("gif_transparent.gif", n)
    im("gif_interlaced.gif", w, "-interlace", "GIF")
    frames = [pattern(NARROW, shift=s) for s in range(3)]
    convert("-delay", "10", "-loop", "0", *frames, path("gif_animated.gif"))
    made.append(("gif_animated.gif", None))
    # WebP.
    im("webp_lossy.webp", w, "-alpha", "off", "-quality", "85")
    im("webp_lossless.webp", n, "-alpha", "off", "-define", "webp:lossless=true")
    im("webp_alpha.webp", w, "-define", "webp:lossless=true")
    im("webp_alpha_lossy.webp", n, "-quality", "85", "-define", "webp:alpha-quality=100")
    convert("-delay", "10", "-loop", "0", *frames, "-define", "webp:lossless=true",
            path("webp_animated.webp"))
    made.append(("webp_animated.webp", None))
    # BMP, ICO, TIFF.
    im("bmp24.bmp", w, "-alpha", "off", "-type", "TrueColor")
    im("bmp32_alpha.bmp", n, "-define", "bmp:format=bmp4")
    im("bmp_palette.bmp", n, "-alpha", "off", "-colors", "4", "-type", "Palette")
    im("ico.ico", n)
    im("tiff16.tiff", w, "-depth", "16")
    im("tiff_rgb.tiff", n, "-alpha", "off", "-compress", "LZW")
    convert(w, n, path("tiff_pages.tiff"))
    made.append(("tiff_pages.tiff", None))
    # SVG: the pattern is the reference.
    svg(path("svg.svg"), WIDE)
    made.append(("svg.svg", (WIDE, QUARTERS)))
    with open(path("svg.svg"), "rb") as f, gzip.open(path("svgz.svgz"), "wb") as z:
        z.write(f.read())
    made.append(("svgz.svgz", (WIDE, QUARTERS)))
    return made


def reference(name):
    """The upright size and the colours at the quarters' centres, by ImageMagick."""
    out = subprocess.run(["convert", path(name) + "[0]", "-auto-orient", "-alpha", "on",
                          "-print", "%w %h\n", "-depth", "8", "rgba:-"],
                         check=True, capture_output=True).stdout
    header, raw = out.split(b"\n", 1)
    w, h = map(int, header.split())
    colours = []
    for fy in (0.25, 0.75):
        for fx in (0.25, 0.75):
            i = (int(fy * h) * w + int(fx * w)) * 4
            colours.append(tuple(raw[i : i + 4]))
    return (w, h), colours


def broken_copies(name):
    data = open(path(name), "rb").read()
    base, ext = os.path.splitext(name)
    truncated = "%s_truncated%s" % (base, ext)
    with open(path(truncated), "wb") as f:
        f.write(data[: len(data) * 3 // 5])
    flipped = "%s_flipped%s" % (base, ext)
    bits = bytearray(data)
    rng = random.Random(name)
    for _ in range(6):
        i = rng.randrange(8, len(bits)) if len(bits) > 8 else 0
        bits[i] ^= 1 << rng.randrange(8)
    with open(path(flipped), "wb") as f:
        f.write(bits)
    return [truncated, flipped]


def main():
    made = make_all()
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        refs = list(pool.map(lambda m: m[1] or reference(m[0]), made))
    lines = []
    for (name, _), (size, colours) in zip(made, refs):
        lines.append("%s\tvalid\t%d %d\t%s" % (name, size[0], size[1],
                                               " ".join(",".join(map(str, c)) for c in colours)))
        lines += ["%s\tbroken" % b for b in broken_copies(name)]
    for f in os.listdir(OUT):
        if f.startswith("pattern_"):
            os.remove(path(f))
    with open(path("manifest.tsv"), "w") as f:
        f.write("\n".join(lines) + "\n")


main()
