#!/bin/bash
# make install / make uninstall. Installing records the files it laid out
# (CMake's install_manifest.txt, with DESTDIR in front) and the directories
# it had to create, so that uninstalling removes exactly what was installed
# and nothing more.
#   install.sh install BUILD PREFIX [DESTDIR]
#   install.sh uninstall BUILD
set -euo pipefail

mode=${1:?mode}
build=${2:?build directory}
# The records stay in the build folder unless TORVA_INSTALL_RECORDS says.
records=${TORVA_INSTALL_RECORDS:-$build}
files=$records/install_files.txt
made_dirs=$records/install_dirs.txt

case $mode in
install)
  prefix=${3:?prefix}
  destdir=${4:-}
  # Which directories the files will go to: a dry run into a scratch root.
  stage=$(mktemp -d)
  trap 'rm -rf -- "$stage"' EXIT
  DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
  : >"$made_dirs.new"
  while IFS= read -r -d '' dir; do
    dir=${dir#"$stage"}
    [ -d "$destdir$dir" ] || printf '%s\n' "$destdir$dir" >>"$made_dirs.new"
  done < <(find "$stage" -mindepth 1 -type d -print0)
  DESTDIR=$destdir cmake --install "$build" --prefix "$prefix"
  while IFS= read -r file || [ -n "$file" ]; do
    printf '%s\n' "$destdir$file"
  done <"$build/install_manifest.txt" >"$files"
  mv -- "$made_dirs.new" "$made_dirs"
  ;;
uninstall)
  if [ ! -f "$files" ]; then
    echo "uninstall: nothing was installed from $build" >&2
    exit 1
  fi
  while IFS= read -r file; do
    [ -n "$file" ] || continue
    if [ -e "$file" ] || [ -L "$file" ]; then
      rm -f -- "$file"
      echo "-- Removed: $file"
    fi
  done <"$files"
  # Deepest first, and only those left empty.
  if [ -f "$made_dirs" ]; then
    sort -r -- "$made_dirs" | while IFS= read -r dir; do
      [ -n "$dir" ] && rmdir -- "$dir" 2>/dev/null || true
    done
  fi
  rm -f -- "$files" "$made_dirs"
  ;;
*)
  echo "usage: install.sh install BUILD PREFIX [DESTDIR] | uninstall BUILD" >&2
  exit 2
  ;;
esac
