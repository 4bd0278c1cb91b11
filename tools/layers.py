#!/usr/bin/env python3
"""Checks the layers: who may include whom, and what each program links.

  layers.py SOURCE_DIR BUILD_DIR

Sources: a file of a layer includes only its own layer and those below.
Links: the libraries link in layer order, each once, without link groups,
and the test program of a folder links only its layer and those below.
"""
import pathlib
import re
import sys

src_dir, build_dir = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])

# Layer of each source folder, and the layers each may reach.
LAYER = {
    "machine": "machine",
    "pc98": "pc98",
    "flow": "game", "puzzle": "game", "screens": "game", "picture": "game",
    "frontend": "frontend", "frontend/window": "frontend", "frontend/terminal": "frontend",
    "pack": "pack", "pack/module": "pack",
}
MAY_INCLUDE = {
    "machine": {"machine"},
    "pc98": {"pc98", "machine"},
    "game": {"game", "pc98"},
    "frontend": {"frontend", "machine"},
    "host": {"host", "game", "pc98", "frontend", "machine", "pack"},
    # Picture packs: torva-pack checks a pack with the game's own reading.
    "pack": {"pack", "game"},
}
# Text codes and key codes are plain functions and constants of the
# machine that the game uses as well (Shift-JIS to Unicode, key names).
GAME_MAY_USE = {"machine/textcodes.h", "machine/keys.h"}
HOST_FILES = {"frontend/state_json.cpp", "frontend/frontends_fallback.cpp",
              "frontend/frontend_table.cpp", "frontend/key_names.cpp", "main.cpp",
              "pack/module/loader.cpp"}
HOST_HEADERS = {"frontend/state_json.h", "frontend/frontend_table.h", "frontend/key_names.h", "pack/own_pack.h",
                "frontend/module_open.h"}
LIBRARY_LAYER = {
    "torva_machine": "machine", "torva_pc98": "pc98", "torva_game": "game",
    "torva_frontend": "frontend", "torva_window": "frontend", "torva_terminal": "frontend",
    "torva_host": "host", "torva_pictures_loader": "host", "torva_pack": "pack",
}
# Libraries a test folder of each layer may link (the headless front-end
# runs the tests of pc98 and the game).
TEST_MAY_LINK = {
    "host": {"host", "game", "pc98", "frontend", "machine"},
    "machine": {"machine"},
    "pc98": {"pc98", "machine", "frontend"},
    "game": {"game", "pc98", "machine", "frontend"},
    "frontend": {"frontend", "machine"},
}
# Layers each layer stands on, directly or not.
BELOW = {
    "host": {"game", "pc98", "frontend", "machine", "pack"},
    "pack": {"game", "pc98", "machine"},
    "game": {"pc98", "machine"},
    "pc98": {"machine"},
    "frontend": {"machine"},
    "machine": set(),
}

faults = []


def layer_of_header(inc):
    folder = inc.rsplit("/", 1)[0]
    if inc in HOST_HEADERS:
        return "host"
    return LAYER.get(folder)


for path in sorted((src_dir / "src").rglob("*")):
    if path.suffix not in {".cpp", ".h"}:
        continue
    rel = path.relative_to(src_dir / "src").as_posix()
    folder = rel.rsplit("/", 1)[0] if "/" in rel else ""
    layer = "host" if rel in HOST_FILES or rel in HOST_HEADERS else LAYER.get(folder)
    if layer is None:
        continue
    for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
        if not m:
            continue
        inc = m.group(1)
        to = layer_of_header(inc)
        if to is None or to in MAY_INCLUDE[layer]:
            continue
        if layer == "game" and inc in GAME_MAY_USE:
            continue
        faults.append(f"src/{rel}:{n}: {layer} includes {inc} ({to})")

for cml in [src_dir / "CMakeLists.txt", *sorted((src_dir / "src").rglob("*.cmake")),
            *sorted((src_dir / "src").rglob("CMakeLists.txt")), src_dir / "tests/CMakeLists.txt"]:
    if "LINK_GROUP" in cml.read_text(encoding="utf-8"):
        faults.append(f"{cml.relative_to(src_dir)}: links a group")


def libraries(link_txt):
    text = link_txt.read_text()
    if "--start-group" in text or "LINK_GROUP" in text:
        faults.append(f"{link_txt}: links a group")
    return [pathlib.Path(w).stem[3:] for w in text.split() if re.search(r"libtorva_\w+\.a$", w)]


main_link = build_dir / "CMakeFiles/torva.dir/link.txt"
if not main_link.exists():
    print(f"layers: no {main_link} (a Makefile build is read)")
    sys.exit(77)
libs = libraries(main_link)
print("torva links:", " ".join(libs))
for lib in set(libs):
    if libs.count(lib) > 1:
        faults.append(f"torva links {lib} {libs.count(lib)} times: a cycle between libraries")
for i, lib in enumerate(libs):
    for later in libs[i + 1:]:
        if LIBRARY_LAYER.get(lib) in BELOW.get(LIBRARY_LAYER.get(later), set()):
            faults.append(f"torva links {lib} before {later}, which stands on it")

# The picture module (torva-pictures.so) is opened by the program: made of
# src/pack's own files only, it links none of our libraries, and the program
# then links none of the image libraries it brings.
IMAGE_LIBRARIES = ("libjpeg", "libimagequant", "libgomp")
module_link = build_dir / "src/pack/CMakeFiles/torva-pictures.dir/link.txt"
if module_link.exists():
    text = module_link.read_text()
    print("torva-pictures.so is made of:", " ".join(
        pathlib.Path(o).name[:-2] for o in re.findall(r"CMakeFiles/[\w-]+\.dir/(\S+?\.o)\b", text)))
    for lib in libraries(module_link):
        faults.append(f"torva-pictures.so links {lib}")
    for obj in re.findall(r"CMakeFiles/[\w-]+\.dir/(\S+?)\.o\b", text):
        source = src_dir / "src/pack" / obj
        for n, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
            m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if m and not m.group(1).startswith("pack/"):
                faults.append(f"src/pack/{obj}:{n}: the picture module includes {m.group(1)}")
    program = main_link.read_text()
    for lib in IMAGE_LIBRARIES:
        if lib in program:
            faults.append(f"torva links {lib}, which only the picture module may load")

layer_lines = (src_dir / "tests/layers.txt").read_text(encoding="utf-8").splitlines()
for line in layer_lines:
    if not re.match(r"[a-z]", line):
        continue
    folder = line.split()[0]
    test_layer = "host" if folder == "host" else LAYER.get(folder)
    link = build_dir / f"tests/CMakeFiles/test_{folder}.dir/link.txt"
    if test_layer is None or not link.exists():
        continue
    linked = libraries(link)
    print(f"test_{folder} links:", " ".join(linked))
    for lib in linked:
        if LIBRARY_LAYER.get(lib) not in TEST_MAY_LINK[test_layer]:
            faults.append(f"test_{folder} ({test_layer}) links {lib}")

for f in faults:
    print("FAIL:", f)
print(f"layers: {len(faults)} faults")
sys.exit(1 if faults else 0)
