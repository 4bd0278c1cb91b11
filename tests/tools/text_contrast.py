#!/usr/bin/env python3
"""How readable the game's text is over the built-in pictures at full reveal.

    text_contrast.py TORVA_BINARY MKPICTURES_BINARY WORK_DIR [--min=RATIO]
    text_contrast.py TORVA_BINARY TORVA_PACK_BINARY WORK_DIR --pack=DIR [--min=RATIO]

Finds the text cells from the game's own screens: the /CG viewer (label and
prompt row), and a whole game played by bot.py, replayed with a screen dump
and the state after every mix and at every stage-clear prompt; a dump counts
for a picture when the palette then is that picture's true colours. For each
text cell (not blank, not reverse video, not a board block) it measures the
WCAG contrast ratio between the text colour and the mean colour of the
picture under the cell (mkpictures --preview), prints the worst cell of each
picture, and exits 1 when any is under --min (default 3). With --pack the
pictures are those of a pack made by torva-pack, at the true colours of its
contact sheet (torva-pack preview), and the viewer's labels are its own.
"""

import json
import os
import re
import subprocess
import sys
import unicodedata

BLOCKS = set("■□")
LABELS = ("ゆかり", "千春", "ミドリ", "夕子")
NAMES = ("yukari", "chiharu", "midori", "yuko")


def run(args, **kw):
    return subprocess.run(args, check=True, **kw)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    assert parts[0] == b"P6"
    w, h = int(parts[1]), int(parts[2])
    return w, h, parts[4][: w * h * 3]


def read_dump(path):
    """[(x, y, char, width, colour)] of the cells that show a character."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    sep = lines.index("--")
    text, colours = lines[:sep], lines[sep + 1: sep + 26]
    cells = []
    for y, row in enumerate(text[:25]):
        x = 0
        for ch in row:
            wide = unicodedata.east_asian_width(ch) in "WF"
            width = 2 if wide else 1
            if ch not in " \u3000" and x < 80:
                # A narrow-shown full-width character (box drawing) takes its
                # right half from the space written after it.
                cells.append((x, y, ch, width, int(colours[y][x], 16)))
            x += width
    return cells


def text_rgb(code):
    return (255 if code & 2 else 0, 255 if code & 4 else 0, 255 if code & 1 else 0)


def luminance(rgb):
    def lin(v):
        c = v / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def place_of(x, y):
    """The places the pictures keep calm for text; None for the board's frame."""
    if x >= 46 or y in (0, 24) or x < 2:
        return "panel and frame"
    if y == 1 and x <= 6:
        return "label"
    if y == 23 and 10 <= x <= 27:
        return "prompt"
    return None


def cell_mean(ppm, x, y, width):
    w, _, px = ppm
    sums = [0, 0, 0]
    n = 0
    for py in range(y * 16, y * 16 + 16):
        for px_x in range(x * 8, (x + width) * 8):
            o = (py * w + px_x) * 3
            for k in range(3):
                sums[k] += px[o + k]
            n += 1
    return tuple(s / n for s in sums)


def bot_dumps(torva, work):
    """Dump and state files of a whole game, after each mix and stage clear."""
    bot = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bot.py")
    done = run([sys.executable, bot, torva, "--seed=1", "--verbose"], capture_output=True, text=True, cwd=work)
    log = done.stdout + done.stderr
    commands = [line[2:] for line in log.split("\n") if line.startswith("> ")]
    script, pairs = [], []
    for c in commands:
        if c == "state -" or c == "screen -":
            continue
        script.append(c)
        if c == "press RETURN" or c.startswith('expect 10 23 "Push  SPACE  key !"'):
            n = len(pairs)
            d, s = os.path.join(work, "d%d.txt" % n), os.path.join(work, "s%d.json" % n)
            script += ["screen " + d, "state " + s]
            pairs.append((d, s))
    with open(os.path.join(work, "replay.txt"), "w") as f:
        f.write("\n".join(script) + "\n")
    subprocess.run([torva, "--frontend=headless", "--seed=1", "--script=replay.txt"], cwd=work,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return [(d, s) for d, s in pairs if os.path.exists(d) and os.path.exists(s)]


def viewer_dumps(torva, work, own_labels=False):
    script = ['until "CG MODE."']
    for i in range(4):
        script += ['until "Push  SPACE  key !"'] + ([] if own_labels else ['expect 1 1 "%s"' % LABELS[i]]) + [
                   "screen " + os.path.join(work, "cg%d.txt" % i), "press SPACE", "wait 2"]
    with open(os.path.join(work, "cg.txt"), "w") as f:
        f.write("\n".join(script) + "\n")
    run([torva, "--frontend=headless", "--script=cg.txt", "/CG"], cwd=work, stdout=subprocess.DEVNULL)
    return [os.path.join(work, "cg%d.txt" % i) for i in range(4)]


def sheet_pictures(torva_pack, pack, work):
    """The true colours of each picture, as its contact sheet shows them."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from picture_seams import read_png
    sheet = os.path.join(work, "sheet.png")
    run([torva_pack, "preview", pack, sheet])
    w, h, rows = read_png(sheet)
    ppms = []
    for i in range(4):
        top = 28 + i * 428  # under the gap and the caption
        px = b"".join(rows[top + y][8 * 3:(8 + 640) * 3] for y in range(400))
        ppms.append((640, 400, px))
    return ppms


def main(argv):
    torva, maker, work = (os.path.abspath(a) for a in argv[1:4])
    minimum, own = 3.0, None
    for a in argv[4:]:
        if a.startswith("--min="):
            minimum = float(a[6:])
        elif a.startswith("--pack="):
            own = os.path.abspath(a[7:])
    if own:
        # The game takes rgb.dat from the directory it starts in.
        empty = own
        ppms = sheet_pictures(maker, own, work)
        with open(os.path.join(own, "rgb.dat"), "rb") as f:
            rgb = f.read()
    else:
        empty = os.path.join(work, "run")  # no rgb.dat: the built-in pack
        os.makedirs(empty, exist_ok=True)
        run([maker, "--preview", os.path.join(work, "preview")])
        run([maker, "--files", os.path.join(work, "pack")])
        with open(os.path.join(work, "pack", "rgb.dat"), "rb") as f:
            rgb = f.read()
        ppms = [read_ppm(os.path.join(work, "preview", n + ".ppm")) for n in NAMES]
    # Each picture's true palette as the state shows it.
    targets = []
    for i in range(4):
        entry = rgb[1 + i * 56 + 8: 1 + i * 56 + 56]
        pal = [[0, 0, 0]] + [[min(entry[j * 3 + k], 15) for k in range(3)] for j in range(1, 16)]
        targets.append(pal)

    cells = [dict() for _ in range(4)]  # (x, y) -> (char, width, colour, where)
    for i, d in enumerate(viewer_dumps(torva, empty, own is not None)):
        for x, y, ch, w, c in read_dump(d):
            cells[i][(x, y, c)] = (ch, w, c, "viewer")
    seen = [0] * 4
    for d, s in bot_dumps(torva, empty):
        with open(s) as f:
            state = json.load(f)
        if state["palette"] not in targets:
            continue
        i = targets.index(state["palette"])
        seen[i] += 1
        for x, y, ch, w, c in read_dump(d):
            if c >= 8 or ch in BLOCKS:
                continue  # reverse video and the board's blocks hide the picture
            cells[i][(x, y, c)] = (ch, w, c, "play")
    failed = False
    for i in range(4):
        counted, others = [], []
        for (x, y, _), (ch, w, c, where) in cells[i].items():
            r = contrast(text_rgb(c), cell_mean(ppms[i], x, y, w))
            (counted if place_of(x, y) else others).append((r, x, y, ch, c, where))
        counted.sort()
        others.sort()
        under = [r for r in counted if r[0] < minimum]
        print("%-8s %d screens at true colours, %d text cells in the calm places: worst %.2f:1 at (%d, %d) %r"
              " colour %d (%s); %d under %.1f:1"
              % ((NAMES[i], seen[i] + 1, len(counted)) + counted[0][:-1][:5] + (counted[0][5], len(under), minimum)))
        for u in under[:12]:
            print("    %.2f:1 at (%2d, %2d) %r colour %d (%s)" % u)
        if others:
            print("%-8s the board's frame, %d cells: worst %.2f:1 at (%d, %d) %r" % ((" ", len(others)) + others[0][:4]))
        if under or (seen[i] == 0 and i < 3):
            failed = True
        if seen[i] == 0 and i < 3:
            print("    no screen of play at its true colours was seen")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
