#!/bin/bash
# The layers hold: includes reach only down, the libraries link in layer
# order without groups, and each test folder links its layer and below.
set -u
torva=$1
src=${2:-$(cd "$(dirname "$0")/../.." && pwd)}
exec python3 "$src/tools/layers.py" "$src" "$(dirname "$torva")"
