#!/bin/bash
# No image makes torva-pack make or the game's --pictures take more than
# 256 MB: small files that claim huge images (a progressive JPEG keeps every
# coefficient of the whole image, a PNG of zeros packs a thousand to one)
# are refused with one line saying why; the largest taken are read within
# it, two of them as one (only one image is held at full size). Each run is
# held to 1 GB of data, so a fault fails here rather than eating the machine.
set -u
torva=$(realpath "$1")
pack=$(dirname "$torva")/torva-pack
[ -x "$pack" ] || { echo "no torva-pack next to $torva"; exit 77; }
source "$(dirname "$0")/../support/check.sh"

python3 - <<'PY'
import struct, zlib
def seg(m, d): return b'\xff' + bytes([m]) + struct.pack('>H', len(d) + 2) + d
# A progressive JPEG of only its DC scan, each block the same grey: one bit
# a block, components at full sampling.
def dc_only(path, w, h, comps):
    out = b'\xff\xd8' + seg(0xdb, b'\x00' + bytes([1] * 64))
    out += seg(0xc2, struct.pack('>BHHB', 8, h, w, comps) + b''.join(bytes([i + 1, 0x11, 0]) for i in range(comps)))
    out += seg(0xc4, b'\x00' + bytes([1] + [0] * 15) + b'\x00')  # one code, "0": no change
    out += seg(0xda, bytes([comps]) + b''.join(bytes([i + 1, 0]) for i in range(comps)) + b'\x00\x00\x00')
    blocks = -(-w // 8) * -(-h // 8) * comps
    open(path, 'wb').write(out + b'\x00' * -(-blocks // 8) + b'\xff\xd9')
dc_only('dc3.jpg', 23170, 23170, 3)    # 3 MB, 3.2 GB of coefficients
dc_only('dc1.jpg', 23170, 23170, 1)    # 1 MB grey, 1 GB
dc_only('over.jpg', 23171, 23171, 1)   # more pixels than a JPEG may have
dc_only('dc11k.jpg', 11000, 11000, 3)
dc_only('wide.jpg', 65000, 500, 3)     # read at full size: pixels and coefficients
dc_only('dc6k.jpg', 6000, 6000, 1)     # 70 MB of coefficients: taken
# A JPEG file longer than any taken (sparse: no disk spent).
with open('long.jpg', 'wb') as f:
    f.write(open('dc6k.jpg', 'rb').read())
    f.truncate(49 << 20)
# A grey PNG of zeros, compressed a row at a time.
def png(path, w, h):
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
    z = zlib.compressobj(9)
    row = b'\x00' * (w + 1)
    data = b''.join(z.compress(row) for _ in range(h)) + z.flush()
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 0, 0, 0, 0)) +
                           chunk(b'IDAT', data) + chunk(b'IEND', b''))
png('huge.png', 11585, 11585)  # 400 MB of pixels from 130 KB
png('large.png', 5792, 5792)   # the most taken, 96 MB of pixels
open('large2.png', 'wb').write(open('large.png', 'rb').read())
PY

# Status and peak resident memory (MB) of a command held to 1 GB of data.
peak() {
  python3 - "$@" <<'PY'
import os, resource, sys
pid = os.fork()
if pid == 0:
    if os.environ.get('HOLD', '1') == '1':
        resource.setrlimit(resource.RLIMIT_DATA, (1 << 30, 1 << 30))
    os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
    os.execv(sys.argv[1], sys.argv[1:])
_, status, usage = os.wait4(pid, 0)
print(os.waitstatus_to_exitcode(status), usage.ru_maxrss // 1024)
PY
}

# A sanitizer's runtime reserves more than that at start, and its memory is
# not the program's: there, statuses and messages only.
read -r probe _ < <(peak "$pack" --version 2> /dev/null)
measured=yes
if [ "$probe" != 0 ]; then
  echo "torva-pack does not start in 1 GB of data (a sanitizer's build?): memory not measured"
  export HOLD=0 measured=no
fi

printf 'until "game start."\nstate state.json\n' > start.txt
# image | status | the start of the line on standard error (after "IMAGE: ")
while IFS='|' read -r image want_status want_line; do
  for run in make pictures; do
    rm -rf out state.json
    if [ $run = make ]; then
      # shellcheck disable=SC2086
      read -r status mb < <(peak "$pack" make out ${image//,/ } 2> err.txt)
      prefix="torva-pack"
    else
      read -r status mb < <(peak "$torva" --frontend=headless --script=start.txt --pictures="$image" 2> err.txt)
      prefix=torva
    fi
    check "$image, $run: status" "$want_status" "$status"
    echo "$image, $run: $mb MB"
    [ $measured = yes ] && check "$image, $run: within 256 MB" yes "$([ "$mb" -lt 256 ] && echo yes || echo "no, $mb MB")"
    [ "$want_status" = 0 ] && [ $run = pictures ] && { grep -q '"board"' state.json; check "$image, $run: the game started" 0 $?; }
    if [ -n "$want_line" ]; then
      want="$prefix: $image: $want_line"
      check "$image, $run: message" "$want" "$(grep "^$prefix:" err.txt | head -1 | cut -c1-${#want})"
    fi
  done
done <<'CASES'
dc3.jpg|1|image too large to read (a JPEG of 23170 x 23170 in several scans needs 31
dc1.jpg|1|image too large to read (a JPEG of 23170 x 23170 in several scans needs 10
over.jpg|1|image too large (23171 x 23171 pixels; at most 512 million)
dc11k.jpg|1|image too large to read (a JPEG of 11000 x 11000 in several scans needs 698 MB
wide.jpg|1|image too large to read (a JPEG of 65000 x 500 in several scans needs
long.jpg|1|image too large (a JPEG file of more than 48 MB)
huge.png|1|image too large (11585 x 11585 pixels; at most 32 million)
dc6k.jpg|0|
large.png|0|
large.png,large2.png|0|
CASES
exit $fail
