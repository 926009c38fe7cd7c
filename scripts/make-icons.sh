#!/usr/bin/env bash
# Renders app/resources/icons/*.svg into the PNGs the program loads and the ICO files the
# Windows resources use. The output is committed, so building needs none of these tools.
# usage: make-icons.sh [OUTPUT_DIR]   (default: app/resources/icons/generated)
#
# rsvg-convert (librsvg2-bin) rasterises; python3 then writes every file itself, so that
# the bytes depend on nothing but the pixels: no time stamps, no encoder version strings.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
icons=$root/app/resources/icons
out=${1:-$icons/generated}

for tool in rsvg-convert python3; do
    command -v "$tool" >/dev/null || {
        echo "make-icons.sh: $tool is missing (run scripts/deps.sh test)" >&2
        exit 1
    }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/png" "$work/pixel"

# Pixel-exact drawing, no antialiasing: for the smallest size and for the 16 and 2 colour
# icons, where blended edge pixels would turn into stray palette colours.
echo '* { shape-rendering: crispEdges; }' >"$work/pixel.css"

render() { # folder name size [stylesheet]
    local style=()
    [ $# -lt 4 ] || style=(--stylesheet "$4")
    rsvg-convert "${style[@]}" --width "$3" --height "$3" --format png \
        --output "$work/$1/$2-$3.png" "$icons/$2.svg"
}
render png sarvelo 16 "$work/pixel.css"
for size in 32 48 64 128 256; do render png sarvelo "$size"; done
render pixel sarvelo 32 "$work/pixel.css"
for size in 16 32 48 64; do
    render png mainform "$size"
    render png loginform "$size"
done
for name in db run clear; do render png "$name" 48; done

python3 - "$work" "$out" <<'PY'
import struct, sys, zlib
from pathlib import Path

work, out = Path(sys.argv[1]), Path(sys.argv[2])


def read_png(path):
    """Decodes the 8-bit RGBA, non-interlaced PNGs that rsvg-convert writes."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 6, 0), (path, depth, colour, interlace)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        prev = line
    return rows


def write_png(path, rows):
    """IHDR, IDAT and IEND only; each row gets the filter with the smallest sum, as libpng does."""
    height, width = len(rows), len(rows[0])
    raw, prev = bytearray(), bytes(width * 4)
    for row in rows:
        line = bytes(v for px in row for v in px)
        best = None
        for kind in range(5):
            f = bytearray([kind])
            for i, v in enumerate(line):
                a = line[i - 4] if i >= 4 else 0
                b = prev[i]
                c = prev[i - 4] if i >= 4 else 0
                if kind == 0:
                    pred = 0
                elif kind == 1:
                    pred = a
                elif kind == 2:
                    pred = b
                elif kind == 3:
                    pred = (a + b) // 2
                else:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                f.append((v - pred) & 255)
            cost = sum(x if x < 128 else 256 - x for x in f[1:])
            if best is None or cost < best[0]:
                best = (cost, f)
        raw += best[1]
        prev = line

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    path.write_bytes(b"\x89PNG\r\n\x1a\n"
                     + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                     + chunk(b"IEND", b""))


def opaque(px):
    return px[3] >= 128


# The 16 colours every Windows display can show; index 0 is black, which transparent pixels
# use so that the XOR pass leaves the screen alone where the AND mask let it through.
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
       (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def nearest(palette, rgb):
    return min(range(len(palette)), key=lambda i: 3 * (palette[i][0] - rgb[0]) ** 2
               + 4 * (palette[i][1] - rgb[1]) ** 2 + 2 * (palette[i][2] - rgb[2]) ** 2)


def to_vga(rows):
    return [[nearest(VGA, px[:3]) if opaque(px) else 0 for px in row] for row in rows]


def to_mono(rows):
    # Dark is black, light is white, and anything between (the title bar, the shadow) the
    # checkerboard that stood for grey on monochrome screens.
    def bit(x, y, px):
        if not opaque(px):
            return 0
        luma = (299 * px[0] + 587 * px[1] + 114 * px[2]) // 1000
        return 0 if luma < 80 else 1 if luma > 200 else (x + y) % 2
    return [[bit(x, y, px) for x, px in enumerate(row)] for y, row in enumerate(rows)]


def median_cut(colours, count):
    """Splits the colour cloud at its median along the widest channel until count boxes."""
    boxes = [sorted(colours)]
    while len(boxes) < count:
        def spread(box):
            return max(max(c[i] for c in box) - min(c[i] for c in box) for i in range(3))
        splittable = [b for b in boxes if len(set(b)) > 1]
        if not splittable:
            break
        box = max(splittable, key=lambda b: (spread(b) * len(b), b[0]))
        axis = max(range(3), key=lambda i: max(c[i] for c in box) - min(c[i] for c in box))
        box.sort(key=lambda c: (c[axis], c))
        half = len(box) // 2
        boxes.remove(box)
        boxes += [box[:half], box[half:]]
    return sorted({tuple(round(sum(c[i] for c in b) / len(b)) for i in range(3)) for b in boxes})


def to_256(rows):
    colours = [px[:3] for row in rows for px in row if opaque(px)]
    palette = [(0, 0, 0)] + [c for c in median_cut(colours, 255) if c != (0, 0, 0)]
    palette += [(0, 0, 0)] * (256 - len(palette))
    return palette, [[nearest(palette, px[:3]) if opaque(px) else 0 for px in row] for row in rows]


def to_rgb(rows):
    return [[px[:3] if opaque(px) else (0, 0, 0) for px in row] for row in rows]


def without_mask_colour(rows):
    # Toolbar images may end up in an image list keyed on silver, which would punch a hole
    # wherever the picture itself is silver: such pixels move one step towards red.
    return [[(193, 192, 192, px[3]) if px[:3] == (192, 192, 192) else px for px in row]
            for row in rows]


def padded(line):
    return line + bytes(-len(line) % 4)


def dib(rows, bits, palette, pixels):
    """One icon image: BITMAPINFOHEADER, colour table, XOR bitmap, AND mask, bottom-up."""
    height, width = len(rows), len(rows[0])
    xor = bytearray()
    for y in reversed(range(height)):
        if bits == 24:
            line = bytes(v for rgb in pixels[y] for v in (rgb[2], rgb[1], rgb[0]))
        else:
            per_byte, line = 8 // bits, bytearray()
            for x in range(0, width, per_byte):
                byte = 0
                for k in range(per_byte):
                    value = pixels[y][x + k] if x + k < width else 0
                    byte |= value << (8 - bits * (k + 1))
                line.append(byte)
        xor += padded(bytes(line))
    mask = bytearray()
    for y in reversed(range(height)):
        line = bytearray((width + 7) // 8)
        for x, px in enumerate(rows[y]):
            if not opaque(px):
                line[x // 8] |= 0x80 >> (x % 8)
        mask += padded(bytes(line))
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, bits, 0, len(xor) + len(mask),
                         0, 0, 0, 0)
    table = b"".join(struct.pack("<BBBB", c[2], c[1], c[0], 0) for c in palette)
    return header + table + bytes(xor) + bytes(mask)


def image(rows, bits):
    if bits == 1:
        return dib(rows, 1, [(0, 0, 0), (255, 255, 255)], to_mono(rows))
    if bits == 4:
        return dib(rows, 4, VGA, to_vga(rows))
    if bits == 8:
        return dib(rows, 8, *to_256(rows))
    return dib(rows, 24, [], to_rgb(rows))


def write_ico(path, images):
    """images: (rows, bits) in directory order."""
    blobs = [(len(rows), bits, image(rows, bits)) for rows, bits in images]
    offset = 6 + 16 * len(blobs)
    head, body = struct.pack("<HHH", 0, 1, len(blobs)), b""
    for size, bits, blob in blobs:
        head += struct.pack("<BBBBHHII", size % 256, size % 256, 1 << bits if bits < 8 else 0, 0,
                            1, bits, len(blob), offset + len(body))
        body += blob
    path.write_bytes(head + body)


rendered = {p.stem: read_png(p) for p in sorted((work / "png").glob("*.png"))}
for name in ("db-48", "run-48", "clear-48"):
    rendered[name] = without_mask_colour(rendered[name])
for name, rows in rendered.items():
    write_png(out / f"{name}.png", rows)
pixel32 = read_png(work / "pixel" / "sarvelo-32.png")

write_ico(out / "sarvelo.ico",
          [(pixel32, 1), (pixel32, 4), (rendered["sarvelo-16"], 4)])
for name in ("mainform", "loginform"):
    write_ico(out / f"{name}.ico", [(rendered[f"{name}-32"], 8)])
for name in ("db", "run", "clear"):
    write_ico(out / f"{name}.ico", [(rendered[f"{name}-48"], 24)])
PY
