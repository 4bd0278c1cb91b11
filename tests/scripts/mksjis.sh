#!/bin/bash
# tools/mksjis, which makes the Shift-JIS texts at build time: literals
# become escapes of their CP932 bytes, written escapes and comments stay,
# a hex digit after an escape cannot run on, and bad input stops the build.
set -u
torva=$1
mksjis=$(dirname "$(realpath "$torva")")/mksjis
[ -x "$mksjis" ] || { echo "skip: no mksjis beside $torva"; exit 77; }
source "$(dirname "$0")/../support/check.sh"

converted() {
  printf '%s\n' "$1" > in.cpp
  "$mksjis" in.cpp out.cpp && tail -n +3 out.cpp
}
# name | source line | what comes out
while IFS='|' read -r name in want; do
  check "$name" "$want" "$(converted "$in")"
done <<'CASES'
kana|const char A[] = "じゃ$";|const char A[] = "\x82\xB6\x82\xE1$";
wave dash is 8160h|const char B[] = "～";|const char B[] = "\x81\x60";
digit after an escape|const char C[] = "1～4";|const char C[] = "1\x81\x60\064";
written escapes kept|const char D[] = "\x86\xA3a";|const char D[] = "\x86\xA3a";
comment untouched|// 起動 "x"|// 起動 "x"
character literal|char e = '■';|char e = '\x81\xA1';
ascii unchanged|const char F[] = "Hit $";|const char F[] = "Hit $";
CASES

# The generated source compiles to the bytes iconv makes of the text.
cat > in.cpp <<'SRC'
#include <cstdio>
const char T[] = "ご苦労さま１～4＼";
int main() {
  for (const char* p = T; *p; ++p) std::printf("%02x", static_cast<unsigned char>(*p));
}
SRC
"$mksjis" in.cpp out.cpp
check "line directive" '#line 1 "in.cpp"' "$(sed -n 2p out.cpp)"
if command -v c++ > /dev/null && c++ -o t out.cpp 2> cc.txt; then
  check "bytes as iconv makes them" "$(printf 'ご苦労さま１～4＼' | iconv -f UTF-8 -t CP932 | od -An -tx1 | tr -d ' \n')" "$(./t)"
fi

printf 'const char X[] = "\xff";\n' > bad.cpp
"$mksjis" bad.cpp out.cpp 2> err.txt
check "bad UTF-8 fails" 1 "$?"
printf 'const char Y[] = "\xe2\x98\x83";\n' > snow.cpp
"$mksjis" snow.cpp out.cpp 2> err.txt
check "no Shift-JIS for it fails" 1 "$?"
printf 'const char Z[] = "open\n' > open.cpp
"$mksjis" open.cpp out.cpp 2> err.txt
check "unterminated fails" 1 "$?"
exit $fail
