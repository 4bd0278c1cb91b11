#!/bin/bash
# A front-end is one folder: in a copy of the tree, a folder src/frontend/dummy
# (its frontend.cmake and its host) and one of a front-end this build lacks,
# and no other file touched. The copy builds, --help and the settings file
# name both, --frontend=dummy plays with the dummy's key names on the help
# screen, the missing one and an unknown name are refused in one line with
# status 2, and the layers still hold.
#   frontend_folder.sh TORVA SOURCE
set -u
torva=$1 src=$2
source "$src/tests/support/check.sh"
build=$(dirname "$torva")
cache=$build/CMakeCache.txt
[ -f "$cache" ] || { echo "no $cache: not a CMake build"; exit 77; }
setting() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
# A second whole build under the sanitizers costs more than it shows: the
# GCC tree's run of this test is the one.
[ "$(setting TORVA_SANITIZE)" = ON ] && { echo "a sanitizer build: left to the GCC tree"; exit 77; }

tree=$PWD/tree
mkdir "$tree"
(cd "$src" && tar --exclude='./build*' --exclude=./.git --exclude=node_modules -cf - .) | tar -C "$tree" -xf -
mkdir "$tree/src/frontend/dummy" "$tree/src/frontend/absent"
cat > "$tree/src/frontend/dummy/frontend.cmake" <<'EOF'
torva_layer(torva_dummy DIRS frontend/dummy)
target_link_libraries(torva_dummy PUBLIC torva_frontend)
torva_frontend(dummy
  FACTORY make_dummy_host
  KEYS "Stick|Tap|Ins|Go|Info|Home|Back|Long Back"
  LIBRARIES torva_dummy)
EOF
cat > "$tree/src/frontend/dummy/dummy.cpp" <<'EOF'
// Plays as the headless front-end, under its own name and key names.
#include "frontend/factory.h"
#include "frontend/headless/headless.h"

namespace frontend {

HostFactoryFunction make_dummy_host;

std::unique_ptr<machine::Host> make_dummy_host(const FrontendOptions& options, ScriptFeed* script, StartError*) {
  return std::make_unique<HeadlessHost>(script, options.max_ticks);
}

}  // namespace frontend
EOF
cat > "$tree/src/frontend/absent/frontend.cmake" <<'EOF'
torva_frontend(absent BUILT OFF
  FACTORY make_absent_host
  KEYS "a|b|c|d|e|f|g|h"
  MISSING "this torva was built without the absent front-end (libabsent-dev)")
EOF

# Configured as the tree under test is, and built in the copy's build/ as
# the tree under test is in its own, so that ccache (paths taken relative to
# each tree) has its compiles: in the cache the build used, not the test's
# own XDG_CACHE_HOME.
rel=$(realpath --relative-to="$src" "$build")
case $rel in ..*|/*) rel=build ;; esac
copy_build=$tree/$rel
flags=()
for v in CMAKE_BUILD_TYPE CMAKE_CXX_COMPILER CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS CMAKE_MODULE_LINKER_FLAGS \
    CMAKE_SHARED_LINKER_FLAGS; do
  flags+=("-D$v=$(setting "$v")")
done
cmake -S "$tree" -B "$copy_build" "${flags[@]}" -DTORVA_BENCH=OFF > configure.log 2>&1
status=$?
check "the copy configures" 0 $status
[ $status = 0 ] || { tail -20 configure.log; exit 1; }
env -u XDG_CACHE_HOME cmake --build "$copy_build" -j2 --target torva > build.log 2>&1
status=$?
check "the copy builds" 0 $status
[ $status = 0 ] || { grep -m5 -B2 -A5 'error' build.log; exit 1; }
copy=$copy_build/torva

# --help, the option's check and the settings file follow the table.
"$copy" --help > help.txt
grep -qE -- '^  --frontend=window\|terminal\|absent\|dummy\|headless( |$)' help.txt
check "--help names the new rows" 0 $?
mkdir -p home/.config
HOME=$PWD/home XDG_CONFIG_HOME=$PWD/home/.config "$copy" --write-settings 2> /dev/null
grep -q '^# Where to play: window, terminal, absent, dummy or headless' home/.config/torva/torva.ini
check "the settings file names them" 0 $?

# The dummy plays: the help screen in English names its keys.
cat > help_screen.txt <<'S'
until "start."
type "x"
wait 30
press HELP
until "Press a key!"
screen screen.txt
S
"$copy" --frontend=dummy --seed=3 --lang=en --script=help_screen.txt > out.txt 2> err.txt
check "--frontend=dummy plays to its end" 0 $?
check "the help screen names the dummy's keys" 2 "$(grep -cE 'Move : Stick|Quit : Long Back' screen.txt)"

# Refused in one line, status 2: a row this build lacks, a name of no row.
while IFS='|' read -r what args want; do
  # shellcheck disable=SC2086
  "$copy" $args < /dev/null > /dev/null 2> err.txt
  check "$what: status" 2 $?
  check "$what: one line" 1 "$(wc -l < err.txt)"
  check "$what: said" "$want" "$(cat err.txt)"
done <<'CASES'
a front-end this build lacks|--frontend=absent|torva: this torva was built without the absent front-end (libabsent-dev)
a name of no row|--frontend=teletype|torva: --frontend takes window, terminal, absent, dummy or headless: --frontend=teletype
CASES

# Its folder is of the front-ends' layer, its library too.
python3 "$tree/tools/layers.py" "$tree" "$copy_build" > layers.txt
status=$?
check "the layers hold with the new folder" 0 $status
[ $status = 0 ] || cat layers.txt
grep -q '^torva links: .*dummy' layers.txt
check "the program links the dummy's library" 0 $?
exit $fail
