#!/bin/bash
# The README and docs/ link to one another by relative paths that work in a
# plain file browser: every file and #anchor a link names is there. First the
# checker against small trees with one link each, then the project's own.
#   doc_links.sh TORVA_BINARY SOURCE_DIR
set -u
src=${2:-$(cd "$(dirname "$0")/../.." && pwd)}
check=$src/tests/tools/doc_links.py
tmp=$(mktemp -d)
trap 'rm -rf -- "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# want (ok|broken), then README.md's one line; docs/a.md has "## The window's keys"
# twice and an image beside it.
cases=(
  "ok|[a](docs/a.md)"
  "ok|[a](docs/a.md#the-windows-keys)"
  "ok|[a](docs/a.md#the-windows-keys-1)"
  "ok|![shot](docs/shot.png)"
  "ok|<p><img src=\"docs/shot.png\" width=\"9\" alt=\"a shot\"></p>"
  "ok|[b](#own-heading)"
  "ok|[web](https://example.org/x_(y))"
  "ok|\`[not a link](nowhere.md)\`"
  "broken|[a](docs/b.md)"
  "broken|[a](docs/a.md#the-windows-keys-2)"
  "broken|[a](docs/a.md#The-windows-keys)"
  "broken|[b](#no-heading)"
  "broken|[a](/docs/a.md)"
  "broken|[a](file:docs/a.md)"
  "broken|[a](../outside.md)"
  "broken|[shot](docs/shot.png#top)"
  "broken|<img width=\"9\" src=\"shot.png\">"
  "broken|see <a href=\"docs/a.md#nowhere\">a</a>"
  "broken|| table | [a](docs/c.md) |"
)
for row in "${cases[@]}"; do
  want=${row%%|*} line=${row#*|}
  rm -rf "$tmp/tree" && mkdir -p "$tmp/tree/docs"
  printf '# Top\n\n## Own heading\n\n%s\n\n```\n[in a code block](missing.md)\n```\n' "$line" >"$tmp/tree/README.md"
  printf "# A\n\n## The window's keys\n\n## The window's keys\n" >"$tmp/tree/docs/a.md"
  : >"$tmp/tree/docs/shot.png"
  : >"$tmp/outside.md"
  if python3 "$check" "$tmp/tree" >"$tmp/out" 2>&1; then got=ok; else got=broken; fi
  [ "$got" = "$want" ] || fail "$line: $want expected, the checker said $got: $(cat "$tmp/out")"
done
echo "doc links: ${#cases[@]} cases as expected"

python3 "$check" "$src" || fail "a link of the README or docs/ leads nowhere"
