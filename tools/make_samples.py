#!/usr/bin/env python3
"""Generate the two sample pictures of diaporama: babylon5.pcx and nuages.bmp.

Usage:  /usr/bin/python3 tools/make_samples.py [OUTPUT_DIR]
        (OUTPUT_DIR defaults to samples/ beside the tools/ folder)

Needs Pillow, used only to write the PCX/BMP containers. On Debian use the
system interpreter /usr/bin/python3 with the python3-pil package.

Both pictures are 320x200 with a 256-colour palette laid out in ramps. Every
pixel's palette index is computed directly from those ramps with ordered
dithering, so no colour quantiser is involved and the output is the same
bytes on every run (all "randomness" comes from random.Random with a fixed
seed). The script then checks the file layouts that the C++ loaders rely on.
"""
import math
import os
import random
import struct
import sys

from PIL import Image

W, H = 320, 200
BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def lerp(a, b, t):
    return a + (b - a) * t


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def smoothstep(e0, e1, v):
    t = clamp01((v - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)


def ramp(stops, n):
    """n RGB colours interpolated through (position, (r, g, b)) stops."""
    out = []
    for i in range(n):
        t = i / (n - 1)
        k = max(j for j in range(len(stops) - 1) if stops[j][0] <= t)
        (t0, c0), (t1, c1) = stops[k], stops[k + 1]
        f = (t - t0) / (t1 - t0)
        out.append(tuple(round(lerp(c0[j], c1[j], f)) for j in range(3)))
    return out


def pick(base, n, v, x, y):
    """Palette index in the n-entry ramp at base for value v in [0, 1],
    ordered-dithered so that smooth values give smooth-looking gradients."""
    level = int(clamp01(v) * (n - 1) + (BAYER4[y & 3][x & 3] + 0.5) / 16)
    return base + min(level, n - 1)


class ValueNoise:
    """Seeded 2-D value noise with fractal sum; tiles every 256 cells."""

    def __init__(self, seed):
        rng = random.Random(seed)
        self.cells = [rng.random() for _ in range(256 * 256)]

    def noise(self, x, y):
        ix, iy = math.floor(x), math.floor(y)
        fx, fy = x - ix, y - iy
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        c = self.cells
        x0, x1, y0, y1 = ix & 255, (ix + 1) & 255, (iy & 255) << 8, ((iy + 1) & 255) << 8
        top = lerp(c[y0 + x0], c[y0 + x1], fx)
        return lerp(top, lerp(c[y1 + x0], c[y1 + x1], fx), fy)

    def fbm(self, x, y, octaves):
        total, amp, norm = 0.0, 1.0, 0.0
        for _ in range(octaves):
            total += amp * self.noise(x, y)
            norm += amp
            x, y, amp = x * 2.03 + 17.1, y * 2.03 + 5.3, amp * 0.5
        return total / norm


def normalize(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


# ---------------------------------------------------------------- babylon5.pcx
SPACE, STARS, PLANET, ATMO, METAL, LIGHTS = 0, 48, 80, 164, 176, 240
PLANET_RAMP = 28  # three planet ramps of 28 entries each: 80..163
SUN = normalize((0.7, -0.6, 0.45))  # light from the upper right


def space_palette():
    pal = ramp([(0, (0, 0, 2)), (0.35, (6, 10, 34)), (0.7, (34, 22, 72)), (1, (96, 52, 112))], 48)
    pal += ramp([(0, (40, 40, 70)), (0.6, (170, 180, 220)), (1, (255, 255, 255))], 32)
    for dark, mid, lit in (((20, 6, 2), (190, 92, 36), (255, 196, 130)),   # rust
                           ((22, 14, 8), (200, 160, 112), (255, 240, 210)),  # cream
                           ((12, 6, 4), (122, 64, 38), (220, 150, 100))):    # brown
        pal += ramp([(0, (2, 1, 4)), (0.15, dark), (0.65, mid), (1, lit)], PLANET_RAMP)
    pal += ramp([(0, (4, 6, 24)), (0.5, (60, 110, 190)), (1, (190, 225, 255))], 12)
    pal += ramp([(0, (8, 9, 14)), (0.5, (96, 100, 116)), (0.85, (190, 194, 204)), (1, (250, 250, 255))], 64)
    pal += ramp([(0, (90, 40, 0)), (0.5, (230, 150, 40)), (1, (255, 250, 210))], 16)
    return pal


def metal_shade(nx, ny, nz, gloss=24):
    """Brightness of a metal surface with normal (nx, ny, nz), viewer on +z."""
    diffuse = max(0.0, nx * SUN[0] + ny * SUN[1] + nz * SUN[2])
    half = normalize((SUN[0], SUN[1], SUN[2] + 1))
    spec = max(0.0, nx * half[0] + ny * half[1] + nz * half[2]) ** gloss
    return 0.1 + 1.1 * diffuse + 0.45 * spec


def station_radius(u):
    """Profile of the station along its axis (u in pixels from the nose)."""
    if u < 12:
        return 9 * math.sqrt(u / 12)         # rounded command nose
    if u < 36:
        return 9
    if u < 52 or 112 <= u < 134:
        return 3                             # thin spine
    if u < 112:
        return 15                            # big rotating drum
    if u < 156:
        return 8                             # rear section
    if u < 168:
        return 8 - (u - 156) * 0.35          # engine taper
    return 0


def render_space():
    rng = random.Random(5)
    neb = ValueNoise(11)
    surf = ValueNoise(23)
    img = [[0] * W for _ in range(H)]
    # Nebula haze: a diagonal band of fractal noise in the deep-space ramp.
    for y in range(H):
        for x in range(W):
            band = math.exp(-(((x * 0.5 - y + 20) / 80) ** 2))
            v = band * smoothstep(0.3, 0.8, neb.fbm(x / 60, y / 60, 5))
            img[y][x] = pick(SPACE, 48, 0.12 + 0.88 * v, x, y)
    # Stars: mostly faint, a few bright ones with a small glow cross.
    for _ in range(420):
        x, y, b = rng.randrange(W), rng.randrange(H), rng.random() ** 3
        img[y][x] = STARS + int(b * 31)
        if b > 0.5:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                if 0 <= x + dx < W and 0 <= y + dy < H:
                    img[y + dy][x + dx] = STARS + int(b * 14)
    # Planet: shaded sphere with tilted turbulent bands and an atmosphere rim.
    cx, cy, r = 78, 182, 118
    tilt = math.radians(-18)
    for y in range(H):
        for x in range(W):
            dx, dy = (x - cx) / r, (y - cy) / r
            d2 = dx * dx + dy * dy
            if d2 >= 1:
                rim = 1 - (math.sqrt(d2) - 1) / 0.045
                if rim > 0:
                    d = math.sqrt(d2)
                    lit = clamp01((dx / d * SUN[0] + dy / d * SUN[1]) * 1.4 + 0.2)
                    img[y][x] = pick(ATMO, 12, rim * rim * lit, x, y)
                continue
            nz = math.sqrt(1 - d2)
            lat = dx * math.sin(tilt) + dy * math.cos(tilt)
            lon = math.atan2(dx * math.cos(tilt) - dy * math.sin(tilt), nz)
            turb = surf.fbm(lon * 3 + 40, lat * 9, 4)
            kind = 0.5 + 0.5 * math.sin(lat * 17 + turb * 5)
            light = dx * SUN[0] + dy * SUN[1] + nz * SUN[2]
            # lit side, darker in the turbulent lanes, brighter towards the lit limb
            v = smoothstep(-0.12, 0.9, light) * (0.75 + 0.25 * turb) + 0.25 * (1 - nz) ** 3 * (light > 0)
            # band colour (one of three ramps), dithered with the transposed
            # matrix so it does not lock step with the brightness dither
            which = int(kind * 2.999 + (BAYER4[x & 3][y & 3] + 0.5) / 16 - 0.5)
            img[y][x] = pick(PLANET + PLANET_RAMP * max(0, min(2, which)), PLANET_RAMP, v, x, y)
    # Station: a long cylinder seen side-on, drawn by axis/perpendicular coords.
    nose, length = (138, 104), 178
    ax, ay = normalize((1.0, -0.3))
    px, py = -ay, ax
    hull = random.Random(7)
    lit_windows = {(u, s) for u in range(52, 112) for s in range(-12, 13, 3) if hull.random() < 0.18}
    # hull plates of slightly different tones: (segment along u, row across)
    plates = {(i, j): 0.85 + 0.25 * hull.random() for i in range(30) for j in range(-4, 4)}
    for y in range(H):
        for x in range(W):
            u = (x - nose[0]) * ax + (y - nose[1]) * ay
            v = (x - nose[0]) * px + (y - nose[1]) * py
            if not 0 <= u < length:
                continue
            rad = station_radius(u)
            if abs(v) < rad:
                s = v / rad
                b = metal_shade(px * s, py * s, math.sqrt(1 - s * s)) * plates[int(u) // 6, math.floor(v / 4)]
                if 52 <= u < 112 and int(u) % 6 == 0:
                    b *= 0.45                      # grooves between drum segments
                elif int(u) in (36, 37, 130, 131):
                    b *= 0.6
                if (int(u), round(v / 3) * 3) in lit_windows and int(u) % 6 == 3:
                    img[y][x] = pick(LIGHTS, 16, 0.5 + 0.5 * (1 - abs(s)), x, y)
                    continue
                img[y][x] = pick(METAL, 64, b, x, y)
            elif 118 <= u < 128 and abs(v) < 44 and int(u) % 3:
                # solar panels: flat plates facing the viewer with a cell grid
                b = metal_shade(0.0, 0.0, 1.0) * (0.55 if int(abs(v)) % 5 == 0 else 0.75)
                img[y][x] = pick(METAL, 64, b - 0.004 * abs(v), x, y)
            elif 168 <= u and abs(v) < 5 - (u - 168) * 0.5:
                img[y][x] = pick(LIGHTS, 16, 1 - (u - 168) / 10, x, y)  # engine glow
    return img, space_palette()


# ----------------------------------------------------------------- nuages.bmp
SKY, CLOUD, HILLS = 0, 96, 240
SUN_XY = (252, 46)


def sky_palette():
    pal = ramp([(0, (22, 58, 150)), (0.55, (96, 150, 222)),
                (0.85, (190, 214, 238)), (1, (255, 248, 226))], 96)
    pal += ramp([(0, (118, 132, 162)), (0.45, (178, 188, 206)),
                 (0.8, (236, 238, 244)), (1, (255, 253, 244))], 144)
    pal += ramp([(0, (30, 46, 52)), (1, (120, 146, 170))], 16)
    return pal


def render_sky():
    clouds = ValueNoise(31)
    hills = ValueNoise(37)
    horizon = [150 + 60 * (hills.fbm(x / 60, 3.5, 5) - 0.35) for x in range(W)]
    # Cloud density on a grid two rows taller and four columns wider than the
    # screen (dens[y + 2][x] is pixel x, y), so each pixel can compare itself
    # with its sunward neighbour (x + 4, y - 2) to get its lighting.
    dens = []
    for y in range(-2, H + 2):
        row = []
        for x in range(W + 4):
            # fewer clouds high up, and none right in front of the sun
            sun = math.exp(-math.hypot(x - SUN_XY[0], y - SUN_XY[1]) / 40)
            cover = 0.45 + 0.1 * y / H + 0.3 * sun
            row.append(clamp01((clouds.fbm(x / 70, y / 32, 6) - cover) / 0.22))
        dens.append(row)
    img = [[0] * W for _ in range(H)]
    for y in range(H):
        for x in range(W):
            if y >= horizon[x]:
                # distant hills: lighter (hazier) near the skyline
                img[y][x] = pick(HILLS, 16, (200 - y) / 50 - 0.1 + 0.3 * hills.fbm(x / 9, y / 5, 3), x, y)
                continue
            glow = math.exp(-math.hypot(x - SUN_XY[0], (y - SUN_XY[1]) * 1.2) / 45)
            t = 0.75 * (y / 175) ** 1.5 + 0.5 * glow
            if math.hypot(x - SUN_XY[0], y - SUN_XY[1]) < 7:
                t = 1.0                             # the sun disc
            d = dens[y + 2][x]
            alpha = smoothstep(0.0, 0.1, d)
            if alpha <= (BAYER4[y & 3][x & 3] + 0.5) / 16:
                img[y][x] = pick(SKY, 96, t, x, y)
                continue
            # Lit where density falls off towards the sun (upper right).
            lit = clamp01(0.5 + 2.0 * (d - dens[y][x + 4]))
            v = 0.25 + 0.55 * lit + 0.2 * (1 - d) + 0.25 * glow
            img[y][x] = pick(CLOUD, 144, v, x, y)
    return img, sky_palette()


# ------------------------------------------------------------- write & verify
def to_image(rows, palette):
    assert len(palette) == 256, "palettes must have exactly 256 entries"
    img = Image.new("P", (W, H))
    img.putdata([i for row in rows for i in row])
    img.putpalette([c for rgb in palette for c in rgb])
    return img


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check_pcx(path, rows, palette):
    data = read(path)
    head = struct.unpack("<4B6H", data[:16])
    assert head == (10, 5, 1, 8, 0, 0, W - 1, H - 1, 100, 100), head
    planes, bpl, palinfo = data[65], *struct.unpack("<2H", data[66:70])
    assert (data[64], planes, bpl, palinfo) == (0, 1, W, 1)
    assert data[-769] == 0x0C and list(data[-768:]) == [c for rgb in palette for c in rgb]
    # Decode the RLE by hand, line by line: a run crossing a line end fails.
    pos, pixels = 128, []
    for _ in range(H):
        line = []
        while len(line) < bpl:
            b = data[pos]
            pos += 1
            count = 1
            if b >= 0xC0:
                count, b = b & 0x3F, data[pos]
                pos += 1
                assert count, "empty RLE run"
            line += [b] * count
        assert len(line) == bpl, "RLE run crosses a line end"
        pixels += line
    assert pos == len(data) - 769, "extra bytes between pixel data and palette"
    assert pixels == [i for row in rows for i in row]
    with Image.open(path) as back:
        assert list(back.getdata()) == pixels and back.getpalette()[:768] == list(data[-768:])


def check_bmp(path, rows, palette):
    data = read(path)
    magic, size, offbits = data[:2], *struct.unpack("<I4xI", data[2:14])
    hdr = struct.unpack("<IiiHHIIiiII", data[14:54])
    assert magic == b"BM" and size == len(data) == 1078 + W * H and offbits == 1078
    assert hdr[:6] == (40, W, H, 1, 8, 0) and hdr[9] in (0, 256), hdr
    for i, (r, g, b) in enumerate(palette):
        assert data[54 + 4 * i:58 + 4 * i] == bytes((b, g, r, 0))
    for y in range(H):  # stored bottom-up
        start = offbits + (H - 1 - y) * W
        assert list(data[start:start + W]) == rows[y]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.normpath(os.path.join(here, "..", "samples"))
    out = sys.argv[1] if len(sys.argv) > 1 else default
    os.makedirs(out, exist_ok=True)
    for name, render, fmt, check in (("babylon5.pcx", render_space, "PCX", check_pcx),
                                     ("nuages.bmp", render_sky, "BMP", check_bmp)):
        rows, palette = render()
        path = os.path.join(out, name)
        to_image(rows, palette).save(path, format=fmt)
        check(path, rows, palette)
        used = len({i for row in rows for i in row})
        print(f"{path}: {len(palette)} palette entries, {used} used")


if __name__ == "__main__":
    main()
