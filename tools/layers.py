#!/usr/bin/env python3
"""Checks the layers: who may include whom, and what each program links.

  layers.py SOURCE_DIR [BUILD_DIR]

The layers are those of src/layers.txt. Sources: every C++ file of the tree
is of a layer, and includes only its own layer and those the map names.
Links (with BUILD_DIR): the libraries link in layer order, each once,
without link groups, and the test program of a folder links only its layer
and those below.
"""
import pathlib
import re
import sys

src_dir = pathlib.Path(sys.argv[1])
build_dir = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else None
faults = []

# ---- the map

INCLUDES, HEADERS, DIRS, FILES, LIBRARY_LAYER = {}, {}, {}, {}, {}
for n, line in enumerate((src_dir / "src/layers.txt").read_text(encoding="utf-8").splitlines(), 1):
    words = line.split("#", 1)[0].split()
    if not words:
        continue
    kind, name, *rest = words
    if kind == "layer":
        INCLUDES[name] = {w for w in rest if "/" not in w and w != "-"}
        HEADERS[name] = {w for w in rest if "/" in w}
    elif kind == "dir":
        DIRS[rest[0]] = name
    elif kind == "file":
        FILES[rest[0]] = name
    elif kind == "lib":
        LIBRARY_LAYER[rest[0]] = name
    else:
        sys.exit(f"src/layers.txt:{n}: what is {kind}?")
for name, below in INCLUDES.items():
    for other in below:
        if other not in INCLUDES:
            sys.exit(f"src/layers.txt: {name} includes {other}, no layer")


def closure(layer):
    seen, todo = set(), list(INCLUDES[layer])
    while todo:
        other = todo.pop()
        if other not in seen:
            seen.add(other)
            todo.extend(INCLUDES[other])
    return seen


# Layers each layer stands on, directly or not.
BELOW = {layer: closure(layer) for layer in INCLUDES}
if any(layer in BELOW[layer] for layer in BELOW):
    sys.exit("src/layers.txt: the layers make a cycle")

# Which libraries each folder of tests/ links (tests/CMakeLists.txt reads the
# same file; a folder not listed links the whole program).
TEST_LINKS = {}
for line in (src_dir / "tests/layers.txt").read_text(encoding="utf-8").splitlines():
    if re.match(r"[a-z]", line):
        folder, *libs = line.split()
        TEST_LINKS[folder] = [lib for lib in libs if lib in LIBRARY_LAYER]
DEFAULT_TEST_LINKS = ["torva_host"]


def test_reach(folder):
    """Layers whose headers the tests of tests/<folder> may include."""
    reach = {"harness"}
    for lib in TEST_LINKS.get(folder, DEFAULT_TEST_LINKS):
        reach |= {LIBRARY_LAYER[lib]} | BELOW[LIBRARY_LAYER[lib]]
    return reach


def layer_of(rel):
    """The layer of a file by its path in the tree; None for none."""
    if rel in FILES:
        return FILES[rel]
    folder = rel.rsplit("/", 1)[0] if "/" in rel else ""
    if folder in DIRS:
        return DIRS[folder]
    for pattern, name in DIRS.items():
        if pattern.endswith("/**") and (folder + "/").startswith(pattern[:-2]):
            return name
    parts = rel.split("/")
    if parts[0] == "tests" and len(parts) == 3:
        return "tests/" + parts[1]
    return None


# ---- sources

SKIPPED = re.compile(r"^(\.|build|node_modules$)")
sources = sorted(p for p in src_dir.rglob("*") if p.suffix in {".cpp", ".h"} and p.is_file()
                 and not any(SKIPPED.match(part) for part in p.relative_to(src_dir).parts[:-1]))


def resolve(inc, including):
    """The file of the tree an include names, as a path in the tree."""
    for candidate in (f"src/{inc}", inc, f"{including.parent.relative_to(src_dir).as_posix()}/{inc}",
                      f"tests/support/{inc}"):
        if (src_dir / candidate).is_file():
            return candidate
    return None


for path in sources:
    rel = path.relative_to(src_dir).as_posix()
    layer = layer_of(rel)
    if layer is None:
        faults.append(f"{rel}: of no layer (a folder src/layers.txt does not name)")
        continue
    if layer.startswith("tests/"):
        reach, allowed_headers = test_reach(layer[len("tests/"):]), set()
    else:
        reach, allowed_headers = INCLUDES[layer], HEADERS[layer]
    for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
        if not m:
            continue
        inc = m.group(1)
        target = resolve(inc, path)
        if target is None:
            continue  # generated in the build tree
        to = layer_of(target)
        if to is None or to == layer or to in reach or inc in allowed_headers or target in allowed_headers:
            continue
        faults.append(f"{rel}:{n}: {layer} includes {inc} ({to})")

for cml in [src_dir / "CMakeLists.txt", *sorted((src_dir / "src").rglob("*.cmake")),
            *sorted((src_dir / "src").rglob("CMakeLists.txt")), src_dir / "tests/CMakeLists.txt"]:
    if "LINK_GROUP" in cml.read_text(encoding="utf-8"):
        faults.append(f"{cml.relative_to(src_dir)}: links a group")


def report():
    for f in faults:
        print("FAIL:", f)
    print(f"layers: {len(faults)} faults")
    sys.exit(1 if faults else 0)


if build_dir is None:
    report()

# ---- links


def libraries(link_txt):
    text = link_txt.read_text()
    if "--start-group" in text or "LINK_GROUP" in text:
        faults.append(f"{link_txt}: links a group")
    return [pathlib.Path(w).stem[3:] for w in text.split() if re.search(r"libtorva_\w+\.a$", w)]


# The libraries the host links for the front-ends (cmake/frontends.cmake).
frontend_libraries = build_dir / "frontend_libraries.txt"
if frontend_libraries.exists():
    for lib in frontend_libraries.read_text().split():
        LIBRARY_LAYER.setdefault(lib, "frontend")

main_link = build_dir / "CMakeFiles/torva.dir/link.txt"
if not main_link.exists():
    print(f"layers: no {main_link} (a Makefile build is read)")
    sys.exit(77)
libs = libraries(main_link)
print("torva links:", " ".join(libs))
for lib in libs:
    if lib not in LIBRARY_LAYER:
        faults.append(f"torva links {lib}, a library of no layer (src/layers.txt)")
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

# The test program of a layer's folder links that layer and those below, and
# the headless front-end with the script runner, which run the tests of the
# platform and the game;
# a test of the game may set its stage with any part of it (the screens' with
# the round's playfield). Folders that link the host test the whole program.
GAME = {layer for layer in BELOW if "state" in BELOW[layer] | {layer} and "host" not in BELOW[layer] | {layer}
        and layer not in {"tools", "harness", "pack"}}
for folder, listed in TEST_LINKS.items():
    link = build_dir / f"tests/CMakeFiles/test_{folder}.dir/link.txt"
    if folder not in INCLUDES or "torva_host" in listed or not link.exists():
        continue
    may_link = {folder} | BELOW[folder] | (GAME if folder in GAME else set())
    if "pc98" in may_link:
        may_link |= {"script"} | BELOW["script"]
    linked = libraries(link)
    print(f"test_{folder} links:", " ".join(linked))
    for lib in linked:
        if LIBRARY_LAYER.get(lib) not in may_link:
            faults.append(f"test_{folder} ({folder}) links {lib}")

report()
