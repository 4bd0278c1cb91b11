#!/bin/bash
# A pack made by torva-pack plays: check passes it, the viewer (/CG) shows
# every picture, and each shot matches the tool's own rendering (the true-
# colour column of its contact sheet) pixel for pixel outside the two text
# lines. --pictures makes the same pack in memory and shows the same screens.
set -u
torva=$(realpath "$1")
pack=$(dirname "$torva")/torva-pack
[ -x "$pack" ] || { echo "no torva-pack next to $torva"; exit 77; }
source "$(dirname "$0")/../support/check.sh"
need convert identify

# Five images of different shapes and kinds: photo-like noise, gradients,
# a tall one, one with transparency.
convert -seed 7 -size 800x500 plasma:red-blue sky.jpg
convert -size 300x900 gradient:green-white "tall one.png"
convert -seed 3 -size 1024x768 plasma:yellow-purple waves.png
convert -size 200x100 xc:none -fill orange -draw "circle 100,50 100,10" round.png
convert -size 640x400 gradient:navy-pink exact.jpg

"$pack" make --rect=96,48,543,351 five sky.jpg "tall one.png" waves.png round.png exact.jpg 2> progress.txt
check "make: status" 0 "$?"
check "make: a progress line per image" 5 "$(grep -c ' -> .* ms, mean ΔE ' progress.txt)"
check "make: the files" "exact labels.txt rgb.dat round sky tall_one waves" "$(ls five | tr '\n' ' ' | sed 's/ $//')"
check "make: the fourth in its rectangle" "096,048,543,351" "$(head -c 15 five/round)"
"$pack" check five > said.txt
check "check: status" 0 "$?"
# A good pack says so, with what was looked at.
check "check: what it checked" "five: a good pack: rgb.dat lists 5 pictures, each file whole
  sky       640 x 400 at 0,0
  tall_one  640 x 400 at 0,0
  waves     640 x 400 at 0,0
  round     448 x 304 at 96,48 (the fourth stage's, on colour 15)
  exact     640 x 400 at 0,0
  palettes: each colour's red, green and blue within 0 to 15" "$(cat said.txt)"
# A JPEG decoded at a reduced size is reported at its own.
convert -size 1920x1080 gradient:red-blue hd.jpg
"$pack" make hd hd.jpg 2> progress.txt
check "make: a reduced JPEG at its own size" "hd.jpg: 1920x1080 -> hd," "$(head -1 progress.txt | cut -d' ' -f1-4)"
rm -r hd hd.jpg
"$pack" preview five sheet.png
check "preview: status" 0 "$?"
check "preview: five rows of six" "3896x2148" "$(identify -format %wx%h sheet.png)"
check "preview: a caption in the game's glyphs above the first picture" yes \
  "$([ "$(convert sheet.png -crop 640x16+8+9 +repage -fill black +opaque '#E0E0E0' -format '%[fx:maxima]' info:)" != 0 ] && echo yes || echo no)"

# The other ways: letterboxed (the tall image on black at its sides, its
# middle shown), ordered or no dithering at part strength.
for dither in ordered none; do
  "$pack" make --fit --dither=$dither --dither-level=0.5 "fit_$dither" "tall one.png" 2> /dev/null
  check "--fit --dither=$dither: check" "fit_$dither: a good pack: rgb.dat lists 4 pictures, each file whole" \
    "$("$pack" check "fit_$dither" | head -1)"
  "$pack" preview "fit_$dither" fit.png
  check "--fit --dither=$dither: black beside the picture" "000000" "$(convert fit.png -format '%[hex:u.p{18,208}]' info:)"
  check "--fit --dither=$dither: the picture in the middle" "no" \
    "$([ "$(convert fit.png -format '%[hex:u.p{328,208}]' info:)" = 000000 ] && echo yes || echo no)"
done

# The viewer over the pack, and over the same images given with --pictures.
viewer_script() {  # N pictures, shots named $1_i.png
  echo 'until "CG MODE."'
  for ((i = 0; i < $2; i++)); do
    echo 'until "Push  SPACE  key !"'
    echo "shot $1_$i.png"
    echo 'press SPACE'
    echo 'wait 2'
  done
  echo 'until "GAME START."'
}
viewer_script data 5 > data.txt
"$torva" --frontend=headless --data=five --script=data.txt /CG > /dev/null 2> err.txt
check "/CG over the pack: status" 0 "$?"
# The label (line 1) and the prompt (line 23) stand over the picture.
mask() { convert "$1" -fill black -draw "rectangle 0,16 639,31" -draw "rectangle 0,368 639,383" "$2"; }
for i in 0 1 2 3 4; do
  convert sheet.png -crop 640x400+8+$((28 + i * 428)) +repage "tool_$i.png"
  mask "tool_$i.png" a.png
  mask "data_$i.png" b.png
  check "picture $i: the game's screen is the tool's" 0 "$(compare -metric AE a.png b.png null: 2>&1)"
done

# Two images: four stages, the two repeated in order; the same screens as a
# pack of the same two made by torva-pack.
"$pack" make two sky.jpg waves.png 2> /dev/null
check "two images: four entries" 3 "$(od -An -tu1 -N1 two/rgb.dat | tr -d ' ')"
viewer_script two 4 > two.txt
viewer_script mem 4 > mem.txt
"$torva" --frontend=headless --data=two --script=two.txt /CG > /dev/null 2>> err.txt
"$torva" --frontend=headless --pictures=sky.jpg,waves.png --script=mem.txt /CG > /dev/null 2>> err.txt
check "--pictures: status" 0 "$?"
for i in 0 1 2 3; do
  check "--pictures: screen $i as from the pack" 0 "$(compare -metric AE "two_$i.png" "mem_$i.png" null: 2>&1)"
done
mask mem_0.png a.png
mask mem_2.png b.png
check "--pictures: stage 3 repeats the first" 0 "$(compare -metric AE a.png b.png null: 2>&1)"
check "--pictures: no files written" "" "$(ls -A | grep -v -e '\.png$' -e '\.jpg$' -e '\.txt$' -e '^five$' -e '^two$' -e '^fit_')"
check "nothing on standard error" "" "$(cat err.txt)"

# --pictures with what it cannot use: one line, status 1, nothing started.
"$torva" --frontend=headless --pictures=sky.jpg,nothing.png --script=mem.txt > out.txt 2> err.txt
check "--pictures, a missing image: status" 1 "$?"
check "--pictures, a missing image: message" "torva: nothing.png: No such file or directory" "$(cat err.txt)"
check "--pictures, a missing image: no game" "" "$(cat out.txt)"
"$torva" --frontend=headless --pictures='~/sky.jpg' > /dev/null 2> err.txt
check "--pictures, a ~ left unexpanded" "torva: ~/sky.jpg: No such file or directory (~ is not your home here: write \$HOME)" "$(cat err.txt)"
"$torva" --frontend=headless --pictures=a.png,,b.png > /dev/null 2> err.txt
check "--pictures, an empty name: status" 2 "$?"
"$torva" --frontend=headless --data=five --pictures=sky.jpg > /dev/null 2> err.txt
check "--pictures with --data: status" 2 "$?"
check "--pictures with --data: message" "torva: --data and --pictures cannot be used together" "$(cat err.txt)"
exit $fail
