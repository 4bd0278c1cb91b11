#!/bin/bash
# The built-in pictures calm their text places without seams: in the /CG
# shots of the first three, no straight edge (8 x 8 blocks, a step of more
# than 6 in luminance, all one way) runs over 35 % of the height, nor of the
# width but on the horizon (tests/tools/picture_seams.py).
set -u
command -v python3 > /dev/null || { echo "skip: no python3"; exit 77; }
torva=$(realpath "$1")
tool=$(realpath "$(dirname "$0")/../tools/picture_seams.py")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$tool" "$torva" "$work"
