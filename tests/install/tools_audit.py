#!/usr/bin/env python3
"""Every tool a test runs is installed by the test step.

First the Makefile's install logic, with dpkg-query, apt-get and sudo as
stand-ins: on a machine that lacks desktop-file-utils, lintian and debhelper,
`make deps-test` installs what the tests need and `make deps-package` the
rest; on a bare one, each asks for its whole list. Then every command the test
scripts and CMake's tests run, as found on this machine: its package is one
Debian always has (Essential, or priority required), or one of those lists
brings it. Then each tool a script needs (tests/support/need.sh) is named with
a package of the lists.
    tools_audit.py SOURCE
"""
import os
import re
import subprocess
import sys
import tempfile

src = os.path.realpath(sys.argv[1])
failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL: " + msg)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


# ---- the install logic, with stand-ins
def asked_for(target, missing):
    """Packages `make TARGET` asks apt-get to install when dpkg lacks `missing`
    (None: dpkg has nothing at all)."""
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "apt.log")
        real = run(["sh", "-c", "command -v dpkg-query"]).stdout.strip()
        stub = os.path.join(tmp, "bin")
        os.mkdir(stub)
        bare = "1" if missing is None else ""
        with open(os.path.join(stub, "dpkg-query"), "w") as f:
            f.write('#!/bin/sh\n'
                    'for a; do p=$a; done\n'  # the package is the last argument
                    '[ -n "%s" ] && exit 1\n'
                    'case " %s " in *" $p "*) exit 1 ;; esac\n'
                    'exec "%s" "$@"\n' % (bare, " ".join(missing or []), real))
        with open(os.path.join(stub, "apt-get"), "w") as f:
            f.write('#!/bin/sh\n[ "$1" = update ] || echo "$@" >> "%s"\n' % log)
        with open(os.path.join(stub, "sudo"), "w") as f:
            f.write('#!/bin/sh\nexec "$@"\n')
        for name in ("dpkg-query", "apt-get", "sudo"):
            os.chmod(os.path.join(stub, name), 0o755)
        env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
        env["PATH"] = stub + ":" + env["PATH"]
        done = run(["make", "-s", "-C", src, target], env=env)
        if done.returncode != 0:
            fail("make %s with stand-ins: %s" % (target, done.stderr.strip()))
        asked = set()
        if os.path.exists(log):
            for line in open(log):
                asked.update(w for w in line.split() if not w.startswith("-") and w != "install")
        return asked


fresh = ["desktop-file-utils", "lintian", "debhelper"]
got = asked_for("deps-test", fresh)
if "desktop-file-utils" not in got:
    fail("make deps-test without %s installs %s, not desktop-file-utils" % (", ".join(fresh), sorted(got)))
got = asked_for("deps-package", fresh)
if not set(fresh) <= got:
    fail("make deps-package without %s installs only %s" % (", ".join(fresh), sorted(got)))
for_tests = asked_for("deps-test", None)
for_package = asked_for("deps-package", None) | for_tests
print("make deps-test installs %d packages on a bare machine, deps-package %d more"
      % (len(for_tests), len(for_package - for_tests)))


# ---- what the packages bring, and what Debian always has
def closure(packages):
    out = run(["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests", "--no-conflicts",
               "--no-breaks", "--no-replaces", "--no-enhances"] + sorted(packages)).stdout
    return {line.strip().split(":")[0] for line in out.splitlines() if line and not line.startswith(" ")}


brought_for_tests = closure(for_tests) | for_tests
brought_for_package = closure(for_package) | for_package
always = set()
for line in run(["dpkg-query", "-W", "-f", "${Package} ${Essential} ${Priority}\n"]).stdout.splitlines():
    name, essential, priority = (line.split() + ["", ""])[:3]
    if essential == "yes" or priority == "required":
        always.add(name)


# Looked up where Debian puts them, not in this PATH (which may hold tools
# of its own, a pyenv or /usr/local).
SYSTEM_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"


def packages_of(commands):
    """The Debian package of each command (None: not a program of Debian's)."""
    paths = {}
    out = run(["bash", "-c", 'for c; do echo "$c $(PATH=' + SYSTEM_PATH + ' type -P -- "$c")"; done',
               "sh"] + sorted(commands)).stdout
    for line in out.splitlines():
        cmd, _, path = line.partition(" ")
        if not path:
            continue
        candidates = [path, os.path.realpath(path)]
        for p in list(candidates):  # merged /usr: dpkg may know the file under /bin
            for a, b in (("/usr/bin/", "/bin/"), ("/usr/sbin/", "/sbin/")):
                if p.startswith(a):
                    candidates.append(b + p[len(a):])
        paths[cmd] = candidates
    owner = {}
    everything = sorted({p for c in paths.values() for p in c})
    for line in run(["dpkg", "-S"] + everything).stdout.splitlines():
        if line.startswith("diversion ") or ": " not in line:
            continue
        pkg, _, path = line.partition(": ")
        owner.setdefault(path.strip(), pkg.split(",")[0].split(":")[0].strip())
    result = {}
    for cmd in commands:
        found = [owner[p] for p in paths.get(cmd, []) if p in owner]
        result[cmd] = found[0] if found else None
    return result


# ---- the commands the test scripts run
# Words of the game's own scripts (in here-documents): not host commands.
SCRIPT_WORDS = {"until", "type", "press", "hold", "release", "wait", "shot", "screen", "state", "expect", "seed",
                "lang", "args", "pictures", "mark"}
PREFIXES = {"env", "timeout", "exec", "command", "setsid", "sudo", "nice", "xvfb-run", "then", "do", "else",
            "elif", "if", "while", "until", "!", "{", "time"}
SPLIT = re.compile(r"\$\(|`|\|\||&&|[;|&()]|\n")


HEREDOC = re.compile(r"<<-?\s*['\"]?([A-Za-z0-9_]+)['\"]?")


def commands_of(text):
    words = set()
    lines = iter(text.splitlines())
    for line in lines:
        if line.lstrip().startswith("#"):
            continue
        heredoc = HEREDOC.search(line)
        if heredoc and re.search(r"\bpython3\b", line[:heredoc.start()]):
            # A Python program: its words are no commands.
            for body in lines:
                if body.strip() == heredoc.group(1):
                    break
        for part in SPLIT.split(line):
            tokens = part.split()
            while tokens:
                t = tokens[0]
                if t in PREFIXES or re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", t) or re.match(r"^-", t) or \
                        re.match(r"^[0-9.]+[sm]?$", t):
                    tokens.pop(0)
                    continue
                break
            if tokens and re.match(r"^[A-Za-z][A-Za-z0-9_.+-]*$", tokens[0]):
                words.add(tokens[0])
    return words - SCRIPT_WORDS


def external(words):
    out = run(["bash", "-c", 'PATH=%s; for w; do [ "$(type -t -- "$w")" = file ] && echo "$w"; done' % SYSTEM_PATH,
               "sh"] + sorted(words))
    return set(out.stdout.split())


scripts = []
for folder in ("tests/scripts", "tests/install", "tests/support", "tests/package", "fuzz"):
    for name in sorted(os.listdir(os.path.join(src, folder))):
        if name.endswith(".sh") and name != "need.sh":  # its table is checked below
            scripts.append(os.path.join(folder, name))
cmake_files = [os.path.join(d, f)[len(src) + 1:] for d, _, fs in os.walk(src)
               if not os.path.relpath(d, src).startswith(("build", ".git", "web/node", "tests/web/node"))
               for f in fs if f == "CMakeLists.txt" or f.endswith(".cmake")]

uses = {}
for rel in scripts + cmake_files:
    text = open(os.path.join(src, rel), encoding="utf-8", errors="replace").read()
    if rel in cmake_files:
        text = "\n".join(m.group(1) for m in re.finditer(r"add_test\s*\([^)]*?COMMAND\s+(\S+)", text))
    uses[rel] = external(commands_of(text))
owners = packages_of(set().union(*uses.values()))
checked = 0
for rel, commands in uses.items():
    brought = brought_for_package if rel.startswith("tests/package/") else brought_for_tests
    for cmd in sorted(commands):
        pkg = owners[cmd]
        checked += 1
        if pkg is None or pkg in always or pkg in brought:
            continue
        fail("%s runs %s (from the package %s), which the Makefile's package lists do not bring" % (rel, cmd, pkg))

# ---- need TOOL: the package it names is one the step installs
needed = set()
for rel in scripts:
    for m in re.finditer(r"^\s*(?:if\s+)?need\s+([^;&|\n]+)", open(os.path.join(src, rel)).read(), re.M):
        needed.update(w for w in m.group(1).split() if re.match(r"^[A-Za-z][A-Za-z0-9_.+-]*$", w))
for tool in sorted(needed):
    pkg = run(["bash", "-c", 'source "$1/tests/support/need.sh"; need_package "$2"', "sh", src, tool]).stdout.strip()
    if pkg not in always and pkg not in for_package:
        fail("need %s names the package %s, which no list of the Makefile installs" % (tool, pkg))

print("%d commands of %d test files checked, %d tools that scripts need" % (checked, len(scripts) + len(cmake_files),
                                                                          len(needed)))
sys.exit(1 if failures else 0)
