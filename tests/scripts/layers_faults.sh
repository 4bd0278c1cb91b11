#!/bin/bash
# tools/layers.py fails on an include across layers in any folder of the
# tree: a copy of the tree's sources passes, then one file with a forbidden
# include is placed in every folder of every layer (and in tests/), and one
# in a folder of no layer; each must be named.
set -u
src=${2:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
exec python3 - "$src" "$work" <<'PY'
import pathlib, shutil, subprocess, sys

src, work = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
tree = work / "tree"
for top in ["src", "web", "tools", "tests", "fuzz", "bench"]:
    shutil.copytree(src / top, tree / top, ignore=shutil.ignore_patterns("node_modules", "golden", "*.png"))
shutil.copy(src / "CMakeLists.txt", tree)


def run():
    r = subprocess.run([sys.executable, str(src / "tools/layers.py"), str(tree)], capture_output=True, text=True)
    return r.returncode, r.stdout


failures = []
code, out = run()
if code != 0:
    failures.append("the copy of the tree itself fails:\n" + out)

# The layer map, read as the tool reads it: a header each layer must not
# reach (the host's, or the game's for those the host stands on).
dirs, reach = {}, {}
for line in (tree / "src/layers.txt").read_text().splitlines():
    words = line.split("#", 1)[0].split()
    if words and words[0] == "dir" and words[2].endswith("/**"):
        # Every folder under it.
        for sub in sorted((tree / words[2][:-3]).rglob("*")):
            if sub.is_dir():
                dirs[sub.relative_to(tree).as_posix()] = words[1]
    elif words and words[0] == "dir":
        dirs[words[2]] = words[1]
    if words and words[0] == "layer":
        reach[words[1]] = set(words[2:])
HOST_HEADER, GAME_HEADER = "host/state_json.h", "puzzle/puzzle.h"
planted = {}
for folder, layer in dirs.items():
    if layer in {"host", "harness"}:
        continue  # they may include everything
    header = GAME_HEADER if layer not in {"lang", "flow", "puzzle", "pack", "tools"} else HOST_HEADER
    planted[f"{folder}/zz_fault.cpp"] = header
# The two that passed before: a game header from the window module and from
# the page's code, and one from a test folder of a low layer.
planted["src/frontend/window/module/zz_entry.cpp"] = "state/game_state.h"
planted["web/zz_text_mask.cpp"] = "puzzle/puzzle.h"
planted["tests/machine/zz_fault_test.cpp"] = "pc98/console.h"
# A front-end reaches the host's parts only through the interfaces below it.
planted["src/frontend/window/zz_options.cpp"] = "host/options.h"
planted["src/frontend/zz_script.cpp"] = "host/script/script.h"
planted["src/host/script/zz_host.cpp"] = "host/settings.h"
planted["tests/pc98/zz_fault_test.cpp"] = "state/game_state.h"
for path, header in planted.items():
    (tree / path).write_text(f'#include "{header}"\n')
# And a folder the map does not name.
(tree / "src/nowhere").mkdir()
(tree / "src/nowhere/x.cpp").write_text('#include "machine/machine.h"\n')
planted["src/nowhere/x.cpp"] = None

code, out = run()
if code != 1:
    failures.append(f"layers.py returned {code} with faults planted")
for path, header in planted.items():
    if not any(line.startswith(f"FAIL: {path}") for line in out.splitlines()):
        failures.append(f"not named: {path} including {header}")
print(f"{len(planted)} faults planted")
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
PY
