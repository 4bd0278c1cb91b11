#!/bin/bash
# Text over the player's own bright photos stays readable: a pack made by
# torva-pack from white, yellow, snow and sky keeps 3:1 in every text cell
# at full reveal and in /CG (tests/tools/text_contrast.py --pack), and with
# --calm=none the same photos fall short, so the glass is what keeps it.
set -u
command -v python3 > /dev/null || { echo "skip: no python3"; exit 77; }
torva=$(realpath "$1")
pack=$(dirname "$torva")/torva-pack
[ -x "$pack" ] || { echo "no torva-pack next to $torva"; exit 77; }
command -v convert > /dev/null || { echo "no ImageMagick"; exit 77; }
tool=$(realpath "$(dirname "$0")/../tools/text_contrast.py")
source "$(dirname "$0")/../support/check.sh"

convert -size 800x500 xc:white white.png
convert -size 800x500 xc:yellow yellow.png
convert -seed 5 -size 800x500 plasma:white-gray90 snow.jpg
convert -size 800x500 gradient:skyblue-white sky.jpg
"$pack" make glass white.png yellow.png snow.jpg sky.jpg 2> /dev/null
"$pack" make --calm=none bare white.png yellow.png snow.jpg sky.jpg 2> /dev/null
mkdir w1 w2
python3 "$tool" "$torva" "$pack" w1 --pack=glass > glass.txt
check "bright photos under the glass: 3:1 everywhere" 0 "$?"
cat glass.txt
python3 "$tool" "$torva" "$pack" w2 --pack=bare > bare.txt
check "bright photos as they are: under 3:1" 1 "$?"
exit $fail
