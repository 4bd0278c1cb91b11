#!/bin/bash
# make install DESTDIR=... lays out exactly the files docs/building.md's "Installing"
# lists, each of them sound, and make uninstall takes away exactly those
# files and the folders it made, and nothing that was there before.
#   install_layout.sh BUILD SOURCE HAVE_TORVA_PACK(0|1)
set -euo pipefail
build=$1 src=$2 have_pack=${3:-0}
tmp=$(mktemp -d)
trap 'rm -rf -- "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$src/tests/support/need.sh"
need identify desktop-file-validate appstreamcli
prefix=/usr/local
export TORVA_INSTALL_RECORDS=$tmp

# The list of docs/building.md: the code block after "lays out exactly these files".
awk '/^## Installing/ { on = 1; next } on && /^## / { exit }
     on && /lays out exactly these files/ { want = 1; next }
     want && /^```/ { if (inside) exit; inside = 1; next }
     want && inside { print }' "$src/docs/building.md" | sort >"$tmp/readme"
[ -s "$tmp/readme" ] || fail "docs/building.md has no list of installed files under \"Installing\""
if [ "$have_pack" != 1 ]; then
  echo "torva-pack is not built: its files are left out of the comparison"
  grep -v 'torva-pack' "$tmp/readme" >"$tmp/expected" || true
else
  cp "$tmp/readme" "$tmp/expected"
fi

# A root where part of the tree, with someone else's file, stands already.
root=$tmp/root
mkdir -p "$root$prefix/share/man/man6"
echo other >"$root$prefix/share/man/man6/other.6"
bash "$src/dist/install.sh" install "$build" "$prefix" "$root" >/dev/null
(cd "$root$prefix" && find . -type f ! -path ./share/man/man6/other.6 | sed 's|^\./||' | sort) >"$tmp/actual"
diff -u "$tmp/expected" "$tmp/actual" >&2 || fail "installed files differ from docs/building.md's list"

# What the files are.
for p in games/torva games/torva-pack; do
  [ -f "$root$prefix/$p" ] || continue
  [ -x "$root$prefix/$p" ] || fail "$p is not executable"
done
"$root$prefix/games/torva" --version | grep -q '^torva [0-9]' || fail "installed torva --version"
for size in 16 32 48 64 128 256; do
  got=$(identify -format '%w %h %m' "$root$prefix/share/icons/hicolor/${size}x${size}/apps/torva.png")
  [ "$got" = "$size $size PNG" ] || fail "icon ${size}x${size} is $got"
done
grep -q '<svg' "$root$prefix/share/icons/hicolor/scalable/apps/torva.svg" || fail "scalable icon is no SVG"
desktop-file-validate "$root$prefix/share/applications/torva.desktop" || fail "desktop entry"
appstreamcli validate --no-net --pedantic "$root$prefix/share/metainfo/org.torva.torva.metainfo.xml" >/dev/null ||
  fail "AppStream metadata"

bash "$src/dist/install.sh" uninstall "$build" >/dev/null
left=$(cd "$root" && find . -mindepth 1 | sort | tr '\n' ' ')
want="./usr ./usr/local ./usr/local/share ./usr/local/share/man ./usr/local/share/man/man6 ./usr/local/share/man/man6/other.6 "
[ "$left" = "$want" ] || fail "after uninstall: $left"
# A second uninstall has nothing to do, and says so.
if bash "$src/dist/install.sh" uninstall "$build" 2>/dev/null; then fail "second uninstall succeeded"; fi
echo "install layout: $(wc -l <"$tmp/actual") files as listed, all removed again"
