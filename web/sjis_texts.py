#!/usr/bin/env python3
# Turns a UTF-8 source of game texts into the same source with every
# character outside ASCII written as the octal escapes of its Shift-JIS
# (CP932) bytes, so that Clang, which knows no other execution character
# set than UTF-8, builds the bytes the game needs. Escapes already written
# (the NEC box-drawing bytes) are ASCII and stay as they are.
#   sjis_texts.py IN OUT
import sys

src = open(sys.argv[1], encoding="utf-8").read()
out = []
for ch in src:
    if ord(ch) < 0x80:
        out.append(ch)
    else:
        out.append("".join("\\%03o" % b for b in ch.encode("cp932")))
open(sys.argv[2], "w", encoding="ascii").write("".join(out))
