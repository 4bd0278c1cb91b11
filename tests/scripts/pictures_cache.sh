#!/bin/bash
# --pictures keeps the pack it made in $XDG_CACHE_HOME/torva/packs: the same
# images (paths and bytes) start from it; a changed image, another name for
# the same bytes or a damaged entry make the pack again, and the pictures
# shown are those a fresh make gives; at most 16 entries stay; a cache that
# cannot be written costs nothing but the keeping.
set -u
torva=$(realpath "$1")
command -v convert > /dev/null || { echo "no ImageMagick"; exit 77; }
source "$(dirname "$0")/../support/check.sh"

export XDG_CACHE_HOME=$tmp/cache
packs=$XDG_CACHE_HOME/torva/packs
convert -size 400x300 gradient:yellow-white sunset.jpg
cp sunset.jpg other.jpg
viewer_shows() {  # image, expected label, shot file; prints the run's status
  printf 'until "Push"\nexpect 1 1 "%s"\nshot %s\n' "$2" "$3" > cg.txt
  "$torva" --frontend=headless --pictures="$1" --script=cg.txt /CG > /dev/null 2>> err.txt
  echo $?
}
entries() { find "$packs" -maxdepth 1 -type f -name '????????????????????????????????' 2> /dev/null | wc -l; }
: > err.txt

check "made: status" 0 "$(viewer_shows sunset.jpg sunset made.png)"
check "made: one entry kept" 1 "$(entries)"
entry=$(find "$packs" -type f | head -1)
cp "$entry" kept
check "the cache's folder is the user's own" 700 "$(stat -c %a "$packs")"
inode=$(stat -c %i "$entry")
check "again: status" 0 "$(viewer_shows sunset.jpg sunset again.png)"
check "again: the entry used as it is" "$inode 1" "$(stat -c %i "$entry") $(entries)"
check "again: the same screen" "" "$(cmp made.png again.png 2>&1)"

# The same bytes under another name: its own label, its own entry.
check "another name: status" 0 "$(viewer_shows other.jpg other other.png)"
check "another name: its own entry" 2 "$(entries)"

# A damaged entry (one byte, a cut) is made again, whole.
for damage in byte cut; do
  if [ $damage = byte ]; then printf '\x55' | dd of="$entry" bs=1 seek=5000 conv=notrunc 2> /dev/null
  else truncate -s 100000 "$entry"; fi
  check "damaged ($damage): status" 0 "$(viewer_shows sunset.jpg sunset damaged.png)"
  check "damaged ($damage): the screen a fresh make gives" "" "$(cmp made.png damaged.png 2>&1)"
  check "damaged ($damage): the entry made again" "" "$(cmp kept "$entry" 2>&1)"
done

# The image changed under the same name: made again from its new bytes.
convert -size 400x300 gradient:white-cyan sunset.jpg
check "changed image: status" 0 "$(viewer_shows sunset.jpg sunset changed.png)"
check "changed image: not the old picture" 1 "$(cmp -s made.png changed.png; echo $?)"

# The bound: after more packs than it keeps, the least recently used go.
for i in $(seq 17); do
  convert -size 64x40 "xc:rgb($((i * 15)),200,255)" "p$i.png"
  viewer_shows "p$i.png" "p$i" p.png > /dev/null
done
check "at most 16 entries" 16 "$(entries)"

# No cache to be had: the pictures all the same.
rm -rf "$XDG_CACHE_HOME"
: > "$XDG_CACHE_HOME"
check "the cache's place a file: status" 0 "$(viewer_shows sunset.jpg sunset nocache.png)"
check "the cache's place a file: the same screen" "" "$(cmp changed.png nocache.png 2>&1)"
check "no stray output" "" "$(cat err.txt)"
exit $fail
