#!/bin/bash
# The man pages against the programs: every option --help lists is in the
# man page's OPTIONS and in the bash completion, and the reverse; the pages
# format without a warning and lexgrog reads their NAME. Then the version
# named in project(), debian/changelog, the AppStream metadata and
# torva --version are one.
#   man_pages.sh BUILD SOURCE TORVA [TORVA_PACK]
set -euo pipefail
build=$1 src=$2 torva=$3 pack=${4:-}
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$src/tests/support/need.sh"
need man lexgrog col
[ -f /usr/share/bash-completion/bash_completion ] ||
  fail "/usr/share/bash-completion/bash_completion is missing: install the Debian package bash-completion (make deps-test does)"
export LC_ALL=C.UTF-8 MANWIDTH=200

# Options of a --help text: every word in it that begins with - or --.
help_options() {
  grep -oE '(^|[][ ,|(])--?[A-Za-z][A-Za-z0-9-]*' | tr -d '][ ,|(' | sort -u
}
# Options a man page documents: the tags of its OPTIONS section.
man_options() {
  man -l "$1" 2>/dev/null | col -b |
    awk '/^[A-Z]/ { on = ($0 == "OPTIONS") ; next } on' |
    grep -E '^ {7}-' | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' | tr -d ' ,' | sort -u
}
# Options the bash completion offers after "-", first as the command's first
# word and then after each of its subcommands.
completion_options() {
  local file=$1 cmd=$2 func=$3
  shift 3
  bash -c '
    . /usr/share/bash-completion/bash_completion
    . "$1"
    offer() {
      COMP_WORDS=("$@" -) COMP_CWORD=$# COMP_LINE="$* -" COMP_POINT=${#COMP_LINE}
      COMPREPLY=()
      "$func" "$cmd" - "${COMP_WORDS[COMP_CWORD-1]}"
      printf "%s\n" "${COMPREPLY[@]}"
    }
    cmd=$2 func=$3
    shift 3
    offer "$cmd"
    for sub; do offer "$cmd" "$sub"; done' sh "$file" "$cmd" "$func" "$@" 2>/dev/null | sed 's/=$//' | grep -v '^$' | sort -u
}

check_page() {
  local name=$1 page=$2 program=$3 func=$4
  shift 4  # the subcommands
  local warnings
  warnings=$(man --warnings -l "$page" 2>&1 >/dev/null) || true
  [ -z "$warnings" ] || fail "$name.6 formats with warnings: $warnings"
  lexgrog "$page" | grep -q ": \"$name - " || fail "lexgrog cannot read the NAME of $name.6"
  diff -u <("$program" --help | help_options) <(man_options "$page") >&2 ||
    fail "$name --help (-) and $name.6 OPTIONS (+) differ"
  # Completion offers options only; --help and --version stand alone.
  diff -u <("$program" --help | help_options | grep -- '^--') \
    <(completion_options "$src/dist/completion/$name" "$name" "$func" "$@") >&2 ||
    fail "$name --help (-) and its bash completion (+) differ"
  echo "$name: $("$program" --help | help_options | wc -l) options, in the man page and the completion"
}

check_page torva "$src/dist/man/torva.6" "$torva" _torva
if [ -n "$pack" ] && [ -x "$pack" ]; then
  check_page torva-pack "$src/dist/man/torva-pack.6" "$pack" _torva_pack make preview check
else
  echo "torva-pack is not built: its man page is not checked against it"
  warnings=$(man --warnings -l "$src/dist/man/torva-pack.6" 2>&1 >/dev/null) || true
  [ -z "$warnings" ] || fail "torva-pack.6 formats with warnings: $warnings"
fi

version=$(sed -n 's/^project(torva VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || fail "no version in project()"
changelog=$(sed -n '1s/^torva (\([^)]*\)).*/\1/p' "$src/debian/changelog")
[ "$changelog" = "$version" ] || fail "debian/changelog says $changelog, project() $version"
release=$(grep -o '<release version="[^"]*"' "$src/dist/org.torva.torva.metainfo.xml" | head -1 | cut -d'"' -f2)
[ "$release" = "$version" ] || fail "the metainfo's latest release is $release, project() $version"
[ "$("$torva" --version)" = "torva $version" ] || fail "torva --version says $("$torva" --version)"
if [ -n "$pack" ] && [ -x "$pack" ]; then
  [ "$("$pack" --version)" = "torva-pack $version" ] || fail "torva-pack --version says $("$pack" --version)"
fi
echo "version $version everywhere"
