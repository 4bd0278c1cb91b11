#!/bin/bash
# torva-pack make with what it must refuse: each case one clear line naming
# the file and the reason, its status, and nothing left behind (no DIR, no
# temporary directory beside it; a DIR that was there is as it was).
set -u
torva=$(realpath "$1")
pack=$(dirname "$torva")/torva-pack
[ -x "$pack" ] || { echo "no torva-pack next to $torva"; exit 77; }
source "$(dirname "$0")/../support/check.sh"
need convert identify

convert -size 64x40 gradient:yellow-navy good.png
convert -size 64x40 gradient:red-green good.jpg
: > empty.png
printf 'just some words\n' > words.png
head -c 300 good.png > cut.png
head -c 400 good.jpg > cut.jpg
mkdir adir
# A PNG of width 0 (libpng only calls it a bad header) and a JPEG of height 0.
python3 - <<'PY'
import struct, zlib
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 0, 40, 8, 2, 0, 0, 0)) + chunk(b'IEND', b'')
open('zero.png', 'wb').write(png)
j = bytearray(open('good.jpg', 'rb').read())
at = j.find(b'\xff\xc0')
if at < 0: at = j.find(b'\xff\xc2')
j[at + 5:at + 7] = b'\0\0'
open('zero.jpg', 'wb').write(bytes(j))
# Bytes that start like a PNG and go on as noise.
open('noise.png', 'wb').write(b'\x89PNG\r\n\x1a\n' + bytes((i * 37) & 255 for i in range(500)))
PY
mkdir busy && echo "mine" > busy/notes.txt
echo "a file" > plainfile

# case | status | the line on standard error | DIR | arguments after "make"
cases=(
  "missing image|1|torva-pack: nothing.png: No such file or directory|out|out nothing.png"
  "empty file|1|torva-pack: empty.png: empty file|out|out good.png empty.png"
  "not an image|1|torva-pack: words.png: not a PNG or JPEG image|out|out words.png"
  "truncated PNG|1|torva-pack: cut.png: truncated or corrupt PNG|out|out cut.png"
  "truncated JPEG|1|torva-pack: cut.jpg: truncated or corrupt JPEG|out|out good.png cut.jpg"
  "corrupt PNG|1|torva-pack: noise.png: corrupt PNG|out|out noise.png"
  "PNG of zero size|1|torva-pack: zero.png: image of zero size|out|out zero.png"
  "JPEG of zero size|1|torva-pack: zero.jpg: image of zero size|out|out zero.jpg"
  "a directory as image|1|torva-pack: adir: Is a directory|out|out adir"
  "seven images|1|torva-pack: good.png: more than 6 images (a pack holds six at most)|out|out good.png good.jpg good.png good.jpg good.png good.jpg good.png"
  "DIR with other files|1|torva-pack: busy: holds other files (notes.txt); give a new or empty directory|busy|busy good.png"
  "DIR is a file|1|torva-pack: plainfile: exists and is not a directory|plainfile|plainfile good.png"
  "DIR in no directory|1|torva-pack: nowhere/out: nowhere is not a directory|nowhere/out|nowhere/out good.png"
  "no image|2|torva-pack: make needs DIR and at least one IMAGE|out|out"
  "bad dithering|2|torva-pack: --dither takes none, ordered or diffusion: --dither=some|out|--dither=some out good.png"
  "bad level|2|torva-pack: --dither-level takes 0 to 1: --dither-level=2|out|--dither-level=2 out good.png"
  "rectangle off the byte grid|2|torva-pack: --rect takes L,T,R,B inside 640 x 400, L and R + 1 multiples of 8: --rect=4,0,100,100|out|--rect=4,0,100,100 out good.png"
  "rectangle off the screen|2|torva-pack: --rect takes L,T,R,B inside 640 x 400, L and R + 1 multiples of 8: --rect=0,0,647,100|out|--rect=0,0,647,100 out good.png"
  "unknown option|2|torva-pack: unknown option: --colours=8|out|--colours=8 out good.png"
)
for c in "${cases[@]}"; do
  IFS='|' read -r what want_status want_line dir args <<< "$c"
  before=$(ls -A "$dir" 2> /dev/null | tr '\n' ' '; cat "$dir" 2> /dev/null)
  # shellcheck disable=SC2086
  "$pack" make $args 2> err.txt > out.txt; status=$?
  check "$what: status" "$want_status" "$status"
  check "$what: message" "$want_line" "$(grep '^torva-pack:' err.txt | head -1 | cut -c1-${#want_line})"
  check "$what: DIR as it was" "$before" "$(ls -A "$dir" 2> /dev/null | tr '\n' ' '; cat "$dir" 2> /dev/null)"
  check "$what: nothing beside it" "" "$(ls -A "$(dirname "$dir")" 2> /dev/null | grep '^\.torva-pack')"
  check "$what: nothing on standard output" "" "$(cat out.txt)"
done
exit $fail
