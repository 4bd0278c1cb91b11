#!/bin/bash
# The pictures from the outside: the built-in pack with no files around,
# the palette dark at the start and four steps up with the handicap, the
# viewer, the pack written out as files, and unreadable data files.
set -u
torva=$(realpath "$1")
mkpictures=$(dirname "$torva")/mkpictures
[ -x "$mkpictures" ] || { echo "no mkpictures next to $torva"; exit 77; }
source "$(dirname "$0")/../support/check.sh"
palette_of() { grep -o '"palette":\[[^]]*\]\(,\[[^]]*\]\)*\]' "$1"; }

# The pack as files, twice: the same bytes both times.
mkdir pack pack2
"$mkpictures" --files pack && "$mkpictures" --files pack2
check "pack files" "rgb.dat chiharu midori yuko yukari" "$(cd pack && ls -U rgb.dat chiharu midori yuko yukari | tr '\n' ' ' | sed 's/ $//')"
check "pack is deterministic" "" "$(diff -r pack pack2)"
check "rgb.dat size" 225 "$(stat -c %s pack/rgb.dat)"
check "yuko header" "064,040,575,359" "$(head -c 15 pack/yuko)"
# A missing directory is made (one level); one that cannot be is named.
"$mkpictures" --files made > /dev/null 2>&1
check "--files makes its directory" "" "$(diff -r pack made 2>&1)"
"$mkpictures" --files no/such/dir 2> mkerr.txt; status=$?
check "--files into a deeper missing directory: status" 1 "$status"
check "--files into a deeper missing directory: message" \
  "mkpictures: cannot make the directory no/such/dir: No such file or directory" "$(cat mkerr.txt)"

# Stage 1 from the built-in pack: dark at the start; "@" lifts it four steps.
mkdir empty && cd empty
cat > ../stage1.txt <<'S'
until "game start." 2000
state ../dark.json
type "@"
until "Present 6000pts."
until "SCORE  6000"
state ../handicap.json
until "TIME= 58"
S
"$torva" --frontend=headless --seed=3 --script=../stage1.txt > /dev/null 2> ../err.txt; status=$?
cd ..
check "stage 1 status (prompt, handicap, the round's clock running)" 0 "$status"
check "dark palette" "\"palette\":[$(printf '[0,0,0],%.0s' $(seq 15))[0,0,0]]" "$(palette_of dark.json)"
# Targets of entry 0 (stage 1), each component four steps up: max(0, t - 8).
expected=$(od -An -v -tu1 -j9 -N48 pack/rgb.dat | tr -s ' \n' '\n\n' | grep -v '^$' |
  awk 'BEGIN { printf "\"palette\":[[0,0,0]" }
       NR > 3 { v = $1 - 8; if (v < 0) v = 0; c[++n] = v }
       END { for (i = 1; i <= n; i += 3) printf ",[%d,%d,%d]", c[i], c[i+1], c[i+2]; printf "]" }')
check "handicap palette" "$expected" "$(palette_of handicap.json)"

# /CG over the built-in pack and over the same pack as files: the same pictures.
labels=("ゆかり" "千春" "ミドリ" "夕子")
for source in builtin files; do
  {
    echo 'until "CG MODE."'
    for i in 0 1 2 3; do
      echo 'until "Push  SPACE  key !"'
      echo "expect 1 1 \"${labels[$i]}\""
      echo "shot ../cg_${source}_$i.png"
      echo 'press SPACE'
      echo 'wait 2'
    done
    echo 'until "GAME START."'
    echo 'until "game start."'
  } > cg.txt
  if [ $source = builtin ]; then (cd empty && "$torva" --frontend=headless --script=../cg.txt /CG > /dev/null 2>>../err.txt)
  else (cd empty && "$torva" --frontend=headless --data=../pack --script=../cg.txt /CG > /dev/null 2>>../err.txt); fi
  check "/CG over the $source pack" 0 "$?"
done
for i in 0 1 2 3; do
  check "picture $i the same from files" "" "$(cmp cg_builtin_$i.png cg_files_$i.png 2>&1)"
done

# An rgb.dat in the current directory is used over the pack.
mkdir here && cp pack/rgb.dat here/ && cp pack/yukari here/
(cd here && printf 'until "game start." 2000\n' > s.txt && "$torva" --frontend=headless --script=s.txt > /dev/null 2>&1)
check "current directory with rgb.dat" 0 "$?"
rm here/yukari
(cd here && "$torva" --frontend=headless --max-ticks=5000 > /dev/null 2> ../err_here.txt)
check "current directory's missing picture status" 1 "$?"
check "current directory's missing picture message" "torva: ファイルが読めません。($tmp/here/yukari)" "$(cat err_here.txt)"

# A data directory without rgb.dat; one whose picture is missing: status 1
# and the message with the full path on standard error.
mkdir nolist
"$torva" --frontend=headless --data=nolist --max-ticks=5000 > out.txt 2> err1.txt; status=$?
check "missing rgb.dat status" 1 "$status"
check "missing rgb.dat message" "torva: Can't open file.<$tmp/nolist/rgb.dat>" "$(cat err1.txt)"
check "farewell still said" "じゃ　また、ＴＯＲＶＡ。(^^)" "$(tail -1 out.txt)"
mkdir nopic && cp pack/rgb.dat nopic/
"$torva" --frontend=headless --data="$tmp/nopic" --max-ticks=5000 > /dev/null 2> err2.txt; status=$?
check "missing picture status" 1 "$status"
check "missing picture message" "torva: ファイルが読めません。($tmp/nopic/yukari)" "$(cat err2.txt)"

# Names in those messages: absolute and normal, control codes from rgb.dat escaped.
mkdir ctl
{ printf '\000\033[2J\033]0;' ; head -c 48 /dev/zero; } > ctl/rgb.dat
while IFS='|' read -r what data shown; do
  "$torva" --frontend=headless --data="$data" --max-ticks=5000 > /dev/null 2> err3.txt
  check "$what" "$shown" "$(cat err3.txt)"
done <<CASES
a name with control codes|ctl|torva: ファイルが読めません。($tmp/ctl/\x1b[2J\x1b]0;)
a directory given with ./ and ..|./nolist/../nolist/.|torva: Can't open file.<$tmp/nolist/rgb.dat>
CASES
[ -s err.txt ] && { echo "standard error:"; cat err.txt; }
exit $fail
