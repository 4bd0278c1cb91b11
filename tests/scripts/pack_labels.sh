#!/bin/bash
# The player's own names for the pictures: a pack made by torva-pack labels
# each from its image's file name or --label=, trimmed to six cells; the
# viewer (/CG) shows them in both languages, --pictures too; a pack in the
# original format (no labels.txt) keeps the table's names; a labels.txt from
# a stranger shows only what fits.
set -u
torva=$(realpath "$1")
pack=$(dirname "$torva")/torva-pack
[ -x "$pack" ] || { echo "no torva-pack next to $torva"; exit 77; }
command -v convert > /dev/null || { echo "no ImageMagick"; exit 77; }
source "$(dirname "$0")/../support/check.sh"

convert -size 320x200 gradient:orange-purple 夕焼け.jpg
cp 夕焼け.jpg sunset.jpg
cp 夕焼け.jpg "とても長い名前.png"
cp 夕焼け.jpg abc日本.jpg
cp 夕焼け.jpg other.jpg

# /CG over $1 in language $2, expecting the labels given after them at (1, 1),
# one per picture; prints the run's status.
viewer() {
  local where=$1 lang=$2
  shift 2
  { for l in "$@"; do
      echo 'until "Push"'; echo "expect 1 1 \"$l\""; echo 'press SPACE'; echo 'wait 2'
    done; } > cg.txt
  "$torva" --frontend=headless "$where" --lang="$lang" --script=cg.txt /CG > /dev/null 2>> err.txt
  echo $?
}
: > err.txt

"$pack" make --label="Mt. Fuji" own other.jpg 夕焼け.jpg sunset.jpg "とても長い名前.png" abc日本.jpg 2> /dev/null
check "make: status" 0 "$?"
check "make: labels.txt beside rgb.dat" "Mt. Fu
夕焼け
sunset
とても
abc日" "$(cat own/labels.txt)"
check "check: no problem" "own: a good pack: rgb.dat lists 5 pictures, each file whole" "$("$pack" check own 2>&1 | head -1)"
for lang in ja en; do
  check "/CG in $lang: the pack's own labels" 0 "$(viewer --data=own $lang "Mt. Fu" 夕焼け sunset とても abc日)"
  check "--pictures in $lang: labels from the file names" 0 \
    "$(viewer --pictures=夕焼け.jpg,sunset.jpg $lang 夕焼け sunset 夕焼け sunset)"
done

# A pack made again over the earlier one (its labels.txt is its own).
"$pack" make own sunset.jpg 2> /dev/null
check "made again over a pack with labels: status" 0 "$?"

# The original format: rgb.dat and the pictures only.
"$pack" make old 夕焼け.jpg sunset.jpg 2> /dev/null
rm old/labels.txt
check "no labels.txt, Japanese: the table's names" 0 "$(viewer --data=old ja ゆかり 千春 ミドリ 夕子)"
check "no labels.txt, English: the table's names" 0 "$(viewer --data=old en Yukari Chiha. Midori Yuko)"

# A stranger's labels.txt: CR LF, bytes that are not UTF-8, control codes,
# a long line, an empty one (the table's name), nothing for the last.
printf 'ab\r\n\xff\xfeq\x01r\n%05000d\n\n' 0 > old/labels.txt
check "a hostile labels.txt" 0 "$(viewer --data=old ja ab qr 000000 夕子)"
check "nothing on standard error" "" "$(cat err.txt)"
exit $fail
