#!/bin/bash
# Picture packs: the start-up cost of --pictures with four 12-megapixel
# JPEGs on one core, made and then kept, beside the same start on the built-in pack (the
# yardstick, measured in the same run) and the reading of the same JPEGs
# alone, as --pictures reads them (the floor); and the colour quality of
# torva-pack over real photographs and drawings from Debian's wallpaper
# packages (see BENCH_PKGS in the Makefile) beside two yardsticks, pngquant
# and ImageMagick.
# Usage: pack_bench.sh [TORVA_BINARY]   (default build/torva)
set -u
TORVA=$(realpath "${1:-build/torva}")
BIN=$(dirname "$TORVA")
command -v convert > /dev/null || { echo "pack bench: ImageMagick is missing, skipped"; exit 0; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
one_core=""
command -v taskset > /dev/null && one_core="taskset -c 0"

QUALITY=$BIN/bench/pack_quality

# --- start-up with --pictures
for i in 1 2 3 4; do
  convert -seed "$i" -size 500x375 plasma:fractal -resize 4000x3000! -attenuate 0.2 +noise Gaussian \
    -quality 90 "$WORK/photo$i.jpg"
done
printf 'until "game start."\nend\n' > "$WORK/start.txt"
# Each run's wall time and CPU time (user + system, of all its threads), in
# ms, pinned to one core by taskset: on a busy machine the CPU time is the
# steadier figure of what one core spends.
timed() {  # one run of a command: wall and CPU ms
  local TIMEFORMAT='%R %U %S'
  { time $one_core "$@" > /dev/null 2>&1; } 2>&1 | awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }'
}
runs_of() {
  for _ in $(seq "$1"); do timed "$TORVA" --frontend=headless --seed=1 --script="$WORK/start.txt" "${@:2}"; done
}
stats() {  # column $1 of the runs: min median max
  awk -v c="$1" '{ print $c }' | sort -n | awk '{ v[NR] = $1 } END { printf "%d %d %d", v[1], v[int((NR + 1) / 2)], v[NR] }'
}
# The runs of the three interleaved, so that a change in the machine's load
# weighs on each alike.
photos="$WORK/photo1.jpg,$WORK/photo2.jpg,$WORK/photo3.jpg,$WORK/photo4.jpg"
: > "$WORK/base.txt"; : > "$WORK/own.txt"; : > "$WORK/read.txt"; : > "$WORK/kept.txt"
for run in $(seq 9); do
  runs_of 1 >> "$WORK/base.txt"
  # Made: each run with a cache of its own, empty; then started again from it.
  XDG_CACHE_HOME=$WORK/cache$run runs_of 1 --pictures="$photos" >> "$WORK/own.txt"
  XDG_CACHE_HOME=$WORK/cache$run runs_of 1 --pictures="$photos" >> "$WORK/kept.txt"
  [ -x "$QUALITY" ] && timed "$QUALITY" --read "$WORK"/photo[1-4].jpg >> "$WORK/read.txt"
done
size=$(du -cm "$WORK"/photo*.jpg | tail -1 | cut -f1)
echo "start to the first prompt, one core, 9 runs (min / median / max ms), four 4000 x 3000 JPEGs of $size MB in all:"
for column in 1 2; do
  read -r bmin bmed bmax <<< "$(stats $column < "$WORK/base.txt")"
  read -r omin omed omax <<< "$(stats $column < "$WORK/own.txt")"
  [ $column = 1 ] && what="wall" || what="CPU "
  awk -v w="$what" -v a="$omin" -v b="$omed" -v c="$omax" -v x="$bmin" -v y="$bmed" -v z="$bmax" 'BEGIN {
    printf "  %s  built-in pack (yardstick)     %4d / %4d / %4d\n", w, x, y, z
    printf "  %s  --pictures, four JPEGs        %4d / %4d / %4d  (%.1f / %.1f / %.1f x the yardstick)\n", w, a, b, c, a / y, b / y, c / y
    printf "  %s  start-up cost of --pictures   %4d ms at the median (aim: under 300)\n", w, b - y }'
  read -r kmin kmed kmax <<< "$(stats $column < "$WORK/kept.txt")"
  awk -v w="$what" -v a="$kmin" -v b="$kmed" -v c="$kmax" -v y="$bmed" 'BEGIN {
    printf "  %s  again, the pack kept           %4d / %4d / %4d  (%.1f / %.1f / %.1f x the yardstick)\n", w, a, b, c, a / y, b / y, c / y }'
  if [ -s "$WORK/read.txt" ]; then
    read -r rmin rmed rmax <<< "$(stats $column < "$WORK/read.txt")"
    awk -v w="$what" -v a="$rmin" -v b="$rmed" -v c="$rmax" -v o="$omed" -v y="$bmed" 'BEGIN {
      share = o - y > 0 ? 100 * b / (o - y) : 0
      printf "  %s  reading the JPEGs alone       %4d / %4d / %4d  (the floor: %.0f%% of the cost is reading)\n", w, a, b, c, share }'
  fi
done

# --- torva-pack making six 12-megapixel JPEGs side by side, beside one
# (the yardstick: a pack of one image, whose four entries need two pictures
# made), on as many cores as the machine gives (at most six are used)
PACK=$BIN/torva-pack
if [ -x "$PACK" ]; then
  for i in 5 6; do
    convert -seed "$i" -size 500x375 plasma:fractal -resize 4000x3000! -attenuate 0.2 +noise Gaussian \
      -quality 90 "$WORK/photo$i.jpg"
  done
  pack_run() {  # wall ms of one make
    rm -rf "$WORK/pack"
    local TIMEFORMAT='%R'
    { time "$PACK" make "$WORK/pack" "$@" > /dev/null 2>&1; } 2>&1 | awk '{ printf "%d\n", $1 * 1000 }'
  }
  : > "$WORK/one.txt"; : > "$WORK/six.txt"
  for _ in $(seq 7); do
    pack_run "$WORK/photo1.jpg" >> "$WORK/one.txt"
    pack_run "$WORK"/photo[1-6].jpg >> "$WORK/six.txt"
  done
  read -r amin amed amax <<< "$(stats 1 < "$WORK/one.txt")"
  read -r smin smed smax <<< "$(stats 1 < "$WORK/six.txt")"
  echo "torva-pack make, wall ms, 7 runs (min / median / max), $(nproc) cores:"
  awk -v a="$amin" -v b="$amed" -v c="$amax" -v x="$smin" -v y="$smed" -v z="$smax" 'BEGIN {
    printf "  one 4000 x 3000 JPEG (yardstick)  %4d / %4d / %4d\n", a, b, c
    printf "  six of them, side by side         %4d / %4d / %4d  (%.1f / %.1f / %.1f x the yardstick; aim: within 2)\n", x, y, z, x / b, y / b, z / b }'
  echo
fi

# --- colour quality over real pictures (installed by make bench: BENCH_PKGS);
# WebP wallpapers, which torva-pack does not read, taken as PNG first
[ -x "$QUALITY" ] || { echo "pack bench: no $QUALITY, quality skipped"; exit 0; }
command -v pngquant > /dev/null || { echo "pack bench: pngquant is missing, quality skipped"; exit 0; }
mkdir -p "$WORK/gnome"
pictures=()
while IFS= read -r f; do
  case $f in
    *.webp)
      png="$WORK/gnome/$(basename "${f%.webp}").png"
      convert "$f" "$png" 2> /dev/null && pictures+=("$png") ;;
    *) pictures+=("$f") ;;
  esac
done < <(find /usr/share/backgrounds/mate /usr/share/backgrounds/gnome /usr/share/desktop-base -type f \
  \( -name '*.jpg' -o -name '*.png' -o -name '*.webp' \) -size +200k 2> /dev/null | grep -v '_[0-9]*x[0-9]*\.' | sort)
if [ ${#pictures[@]} -eq 0 ]; then
  echo "pack bench: no wallpapers (mate-backgrounds, gnome-backgrounds, desktop-base) installed, quality skipped"
  exit 0
fi
echo
echo "colours at 4-bit components (torva-pack: diffusion, --calm=none) against the fitted full-colour picture, ${#pictures[@]} pictures:"
"$QUALITY" "$WORK" "${pictures[@]}"
