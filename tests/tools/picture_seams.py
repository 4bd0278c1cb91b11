#!/usr/bin/env python3
"""Straight edges in the /CG shots of the built-in pictures.

    picture_seams.py TORVA_BINARY WORK_DIR [--pictures=3] [--max=0.35] [--step=6]

Shoots each picture in the /CG viewer, averages the luminance (0..255) over
blocks of 8 x 8 pixels and looks for straight edges: between two neighbouring
block columns (rows), a run of blocks along the boundary where the step is
more than --step, all the same way. A vertical run longer than --max of the
height fails; so does a horizontal one longer than --max of the width,
except on the scene's horizon (HORIZONS) where water or land meets the sky.
Prints the longest of each picture and exits 1 when one is over the aim.
"""

import os
import struct
import subprocess
import sys
import zlib

LABELS = ("ゆかり", "千春", "ミドリ", "夕子")
NAMES = ("yukari", "chiharu", "midori", "yuko")
# The block rows (of 8 pixels) where each scene's horizon lies: the
# boundaries next to them may be straight.
HORIZONS = (set(range(29, 35)), {32, 33}, set())
B = 8


def read_png(path):
    """(w, h, rows of RGB bytes) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype in (2, 6)
            bpp = 3 if ctype == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line) if bpp == 3 else bytes(v for i, v in enumerate(line) if i % 4 != 3))
        prev = line
    return w, h, rows


def blocks(png):
    w, h, rows = png
    bw, bh = w // B, h // B
    lum = [[0.0] * bw for _ in range(bh)]
    for y in range(h):
        row = rows[y]
        out = lum[y // B]
        for x in range(w):
            o = x * 3
            out[x // B] += 0.299 * row[o] + 0.587 * row[o + 1] + 0.114 * row[o + 2]
    n = B * B
    return [[v / n for v in r] for r in lum]


def longest_run(steps, limit):
    """Longest run of steps over limit, all of one sign: (length, start)."""
    best, run, sign, start = (0, 0), 0, 0, 0
    for i, s in enumerate(steps):
        sg = 1 if s > limit else -1 if s < -limit else 0
        if sg != 0 and sg == sign:
            run += 1
        else:
            run, sign, start = (1, sg, i) if sg else (0, 0, i)
        if run > best[0]:
            best = (run, start)
    return best


def edges(lum, limit, horizon):
    """The longest vertical edge (length, x, y) and horizontal one off the horizon."""
    bh, bw = len(lum), len(lum[0])
    vert = max((longest_run([lum[y][x + 1] - lum[y][x] for y in range(bh)], limit) + (x,))
               for x in range(bw - 1))
    hor = max((longest_run([lum[y + 1][x] - lum[y][x] for x in range(bw)], limit) + (y,))
              for y in range(bh - 1) if y not in horizon and y + 1 not in horizon)
    return vert, hor


def shots(torva, work, count):
    script = ['until "CG MODE."']
    for i in range(count):
        script += ['until "Push  SPACE  key !"', 'expect 1 1 "%s"' % LABELS[i],
                   "shot " + os.path.join(work, "cg%d.png" % i), "press SPACE", "wait 2"]
    with open(os.path.join(work, "cg.txt"), "w") as f:
        f.write("\n".join(script) + "\n")
    subprocess.run([torva, "--frontend=headless", "--script=cg.txt", "/CG"], cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
    return [os.path.join(work, "cg%d.png" % i) for i in range(count)]


def main(argv):
    torva, work = (os.path.abspath(a) for a in argv[1:3])
    count, most, step = 3, 0.35, 6.0
    for a in argv[3:]:
        if a.startswith("--pictures="):
            count = int(a[11:])
        elif a.startswith("--max="):
            most = float(a[6:])
        elif a.startswith("--step="):
            step = float(a[7:])
    failed = False
    for i, path in enumerate(shots(torva, work, count)):
        lum = blocks(read_png(path))
        bh, bw = len(lum), len(lum[0])
        (vn, vy, vx), (hn, hx, hy) = edges(lum, step, HORIZONS[i] if i < len(HORIZONS) else set())
        bad = vn > most * bh or hn > most * bw
        print("%-8s longest vertical edge %d%% of the height (x = %d, from y = %d), "
              "horizontal %d%% of the width (y = %d, from x = %d)%s"
              % (NAMES[i], 100 * vn // bh, (vx + 1) * B, vy * B, 100 * hn // bw, (hy + 1) * B, hx * B,
                 "  OVER the aim of %d%%" % (most * 100) if bad else ""))
        failed |= bad
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
