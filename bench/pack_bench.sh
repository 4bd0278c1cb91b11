#!/bin/bash
# Picture packs: the start-up cost of --pictures with four 12-megapixel
# JPEGs on one core, beside the same start on the built-in pack (the
# yardstick, measured in the same run); and the colour quality of
# torva-pack over real photographs and drawings from Debian's wallpaper
# packages (see BENCH_PKGS in the Makefile) beside two yardsticks.
# Usage: pack_bench.sh [TORVA_BINARY]   (default build/torva)
set -u
TORVA=$(realpath "${1:-build/torva}")
BIN=$(dirname "$TORVA")
command -v convert > /dev/null || { echo "pack bench: ImageMagick is missing, skipped"; exit 0; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
one_core=""
command -v taskset > /dev/null && one_core="taskset -c 0"

# --- start-up with --pictures
for i in 1 2 3 4; do
  convert -seed "$i" -size 500x375 plasma:fractal -resize 4000x3000! -attenuate 0.2 +noise Gaussian \
    -quality 90 "$WORK/photo$i.jpg"
done
printf 'until "game start."\nend\n' > "$WORK/start.txt"
ms_of() {  # runs the game N times, prints each run's wall time in ms
  for _ in $(seq "$1"); do
    local t0 t1
    t0=$(date +%s%N)
    $one_core "$TORVA" --frontend=headless --seed=1 --script="$WORK/start.txt" "${@:2}" > /dev/null 2>&1
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000000))
  done | sort -n
}
stats() { awk '{ v[NR] = $1 } END { printf "%d %d %d", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
base=$(ms_of 9 | stats)
own=$(ms_of 9 --pictures="$WORK/photo1.jpg,$WORK/photo2.jpg,$WORK/photo3.jpg,$WORK/photo4.jpg" | stats)
read -r bmin bmed bmax <<< "$base"
read -r omin omed omax <<< "$own"
size=$(du -cm "$WORK"/photo*.jpg | tail -1 | cut -f1)
echo "start to the first prompt, one core, 9 runs (min / median / max ms), four 4000 x 3000 JPEGs of $size MB in all:"
echo "  built-in pack (yardstick)         $bmin / $bmed / $bmax"
awk -v a="$omin" -v b="$omed" -v c="$omax" -v y="$bmed" 'BEGIN {
  printf "  --pictures, four 12 MP JPEGs      %d / %d / %d  (%.1f / %.1f / %.1f x the yardstick)\n", a, b, c, a / y, b / y, c / y
  printf "  start-up cost of --pictures       %d ms at the median (aim: under 300)\n", b - y }'

# --- colour quality over real pictures (installed by make bench: BENCH_PKGS)
QUALITY=$BIN/bench/pack_quality
[ -x "$QUALITY" ] || { echo "pack bench: no $QUALITY, quality skipped"; exit 0; }
mapfile -t pictures < <(find /usr/share/backgrounds/mate /usr/share/desktop-base -type f \
  \( -name '*.jpg' -o -name '*.png' \) -size +200k 2> /dev/null | grep -v '_[0-9]*x[0-9]*\.' | sort)
if [ ${#pictures[@]} -eq 0 ]; then
  echo "pack bench: no wallpapers (mate-backgrounds, desktop-base) installed, quality skipped"
  exit 0
fi
echo
echo "colours of torva-pack (default: diffusion) against the fitted full-colour picture:"
"$QUALITY" "$WORK" "${pictures[@]}"
