#!/bin/bash
# The Debian package on this machine: installed with dpkg -i, the game plays
# from /usr/games, its man page, desktop entry and metadata are where the
# desktop looks for them; removed and purged, nothing of it is left. With
# the libretro-torva package too, the core is installed where Debian's
# libretro cores are, RetroArch loads it from there, and it is removed as
# cleanly.
#   package_test.sh DEB [SUDO] [LIBRETRO_DEB]
set -euo pipefail
deb=$(realpath "$1")
sudo=${2:-}
core_deb=${3:+$(realpath "$3")}
here=$(dirname "$(realpath "$0")")
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/../support/need.sh"
need dpkg-query identify convert man col desktop-file-validate appstreamcli
[ -z "$core_deb" ] || need dpkg-architecture
tmp=$(mktemp -d)
cd "$tmp"
# The installed program's journal, records and packs' cache: here, never
# in the home of whoever runs the test.
export XDG_STATE_HOME="$tmp/state" XDG_CACHE_HOME="$tmp/cache"
installed=0
core_installed=0
cleanup() {
  # A failed check leaves no package behind either.
  [ "$core_installed" = 0 ] || $sudo dpkg --purge libretro-torva >/dev/null 2>&1 || true
  [ "$installed" = 0 ] || $sudo dpkg --purge torva >/dev/null 2>&1 || true
  cd / && rm -rf -- "$tmp"
}
trap cleanup EXIT

# dpkg waits for no one: other installs on the machine may hold its lock.
dpkg_run() {
  local try
  for try in $(seq 30); do
    if $sudo dpkg "$@" 2>"$tmp/dpkg.err"; then return 0; fi
    grep -q 'lock' "$tmp/dpkg.err" || { cat "$tmp/dpkg.err" >&2; return 1; }
    sleep 2
  done
  cat "$tmp/dpkg.err" >&2
  return 1
}

# A torva already on this machine is the player's: it is neither replaced
# nor purged by a test.
have=$(dpkg-query -W -f='${db:Status-Abbrev}' torva 2>/dev/null || true)
case "$have" in
  "" | "un"*) ;;
  *) echo "skip: torva $(dpkg-query -W -f='${Version}' torva) is on this machine (dpkg: ${have% }), not put there by this test: the package test neither replaces nor purges it"
     exit 0 ;;
esac

version=$(dpkg-deb -f "$deb" Version)
installed=1
dpkg_run -i "$deb" >/dev/null || fail "dpkg -i $deb"
dpkg-query -L torva | sort >files.all
while IFS= read -r p; do [ -d "$p" ] || echo "$p"; done <files.all >files
echo "installed torva $version: $(wc -l <files) files"

torva=/usr/games/torva
[ "$("$torva" --version)" = "torva $version" ] || fail "$torva --version: $("$torva" --version)"

# A round from the installed program: one pick, then the clock runs out.
cat >round.txt <<'S'
until "game start."
type "x"
until "TIME="
press SPACE
wait 3
shot round.png
until "ＴＩＭＥ　ＯＶＥＲ！" 10000
state state.json
hold SHIFT
press ESC
S
"$torva" --frontend=headless --seed=7 --script=round.txt >out.txt 2>err.txt || fail "scripted round: $(cat err.txt)"
grep -q 'ＴＯＲＶＡ' out.txt || fail "no farewell line after the scripted round"
grep -q '"sel_count":' state.json || fail "no state written at the end of the round"
[ "$(identify -format '%w %h' round.png)" = "640 400" ] || fail "shot of the round"
echo "ok: a scripted round from $torva"

if [ -x /usr/games/torva-pack ]; then
  convert round.png -resize 50% photo.png
  /usr/games/torva-pack make pack photo.png 2>pack.err || fail "torva-pack make: $(cat pack.err)"
  /usr/games/torva-pack check pack || fail "torva-pack check"
  echo "ok: torva-pack make and check"
  # --pictures through the package's picture module, /usr/lib/torva/torva-pictures.so.
  grep -qx /usr/lib/torva/torva-pictures.so files || fail "no picture module"
  printf 'until "game start."\nstate own.json\n' >own.txt
  "$torva" --frontend=headless --script=own.txt --pictures=photo.png >/dev/null 2>own.err ||
    fail "--pictures from the installed program: $(cat own.err)"
  grep -q '"board"' own.json || fail "--pictures: the game did not start"
  echo "ok: --pictures through the installed picture module"
else
  echo "skip: torva-pack is not in this package (not built yet)"
fi

man -w torva | grep -q '^/usr/share/man/man6/torva\.6\.gz$' || fail "man -w torva: $(man -w torva)"
MANWIDTH=80 man torva 2>/dev/null | col -b >man.txt
grep -q 'torva - colour-mixing block puzzle' man.txt || fail "man torva: $(head -5 man.txt)"
desktop-file-validate /usr/share/applications/torva.desktop || fail "desktop entry"
grep -q '^Categories=Game;LogicGame;$' /usr/share/applications/torva.desktop || fail "desktop categories"
appstreamcli validate --no-net /usr/share/metainfo/org.torva.torva.metainfo.xml >/dev/null || fail "metainfo"
for size in 16 32 48 64 128 256; do
  grep -qx "/usr/share/icons/hicolor/${size}x${size}/apps/torva.png" files || fail "no ${size}px icon"
done
grep -qx /usr/share/icons/hicolor/scalable/apps/torva.svg files || fail "no scalable icon"
grep -qx /usr/share/bash-completion/completions/torva files || fail "no bash completion"
grep -qx /usr/share/doc/torva/copyright files || fail "no copyright file"
echo "ok: man page, desktop entry, metadata, icons, completion"

if [ -n "$core_deb" ]; then
  have=$(dpkg-query -W -f='${db:Status-Abbrev}' libretro-torva 2>/dev/null || true)
  case "$have" in
    "" | "un"*)
      core_installed=1
      dpkg_run -i "$core_deb" >/dev/null || fail "dpkg -i $core_deb"
      dpkg-query -L libretro-torva | sort >core.all
      while IFS= read -r p; do [ -d "$p" ] || echo "$p"; done <core.all >core.files
      triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
      core=/usr/lib/$triplet/libretro/torva_libretro.so
      grep -qx "$core" core.files || fail "no $core in libretro-torva"
      grep -qx /usr/share/libretro/info/torva_libretro.info core.files || fail "no info file in libretro-torva"
      grep -qx /usr/share/doc/libretro-torva/copyright core.files || fail "no copyright file in libretro-torva"
      grep -q '^supports_no_game = "true"$' /usr/share/libretro/info/torva_libretro.info || fail "the info file does not offer a start without content"
      echo "ok: libretro-torva installed: $(wc -l <core.files) files"
      bash "$here/package_retroarch.sh" "$core" /usr/share/libretro/info || fail "RetroArch with the installed core"
      dpkg_run --purge libretro-torva >/dev/null || fail "dpkg --purge libretro-torva"
      core_installed=0
      left=$(while IFS= read -r p; do if [ -e "$p" ]; then echo "$p"; fi; done <core.files)
      [ -z "$left" ] || fail "left after purging libretro-torva: $left"
      echo "ok: libretro-torva removed and purged, nothing left" ;;
    *) echo "skip: libretro-torva is on this machine (dpkg: ${have% }), not put there by this test" ;;
  esac
fi

dpkg_run -r torva >/dev/null || fail "dpkg -r torva"
left=$(while IFS= read -r p; do if [ -e "$p" ]; then echo "$p"; fi; done <files)
[ -z "$left" ] || fail "left after dpkg -r: $left"
dpkg_run --purge torva >/dev/null || fail "dpkg --purge torva"
installed=0
status=$(dpkg-query -W -f='${db:Status-Abbrev}' torva 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = "un " ] || fail "dpkg still knows torva: $status"
[ ! -e /usr/share/doc/torva ] || fail "/usr/share/doc/torva is left"
echo "ok: removed and purged, nothing left"
