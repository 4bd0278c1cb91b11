#!/bin/bash
# Text over the built-in pictures at their true colours stays readable:
# every text cell the game writes in the side panel and the screen's frame,
# the viewer's label and the prompt row has a contrast ratio of at least
# 3:1 against the mean of the picture under it (tests/tools/text_contrast.py
# finds the cells from the game's own screens and prints the worst).
set -u
source "$(dirname "$0")/../support/need.sh"
need python3
torva=$(realpath "$1")
mkpictures=$(dirname "$torva")/mkpictures
[ -x "$mkpictures" ] || { echo "no mkpictures next to $torva"; exit 77; }
tool=$(realpath "$(dirname "$0")/../tools/text_contrast.py")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$tool" "$torva" "$mkpictures" "$work"
