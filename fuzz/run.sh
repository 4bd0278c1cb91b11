#!/bin/bash
# Runs every fuzzer of a fuzz build for SECONDS each on JOBS processes, one
# after another, or with `together` all side by side sharing the JOBS (at
# least one each), and prints, per target, the executions, the coverage and
# the findings.
#   fuzz/run.sh BUILD_DIR SECONDS JOBS [together]
# New inputs go to BUILD_DIR/fuzz-corpus/<target>; the seeds in
# fuzz/corpus/<target> are only read. Findings (crash-*, leak-*, timeout-*,
# oom-*) land in BUILD_DIR/fuzz-findings/<target>; once fixed, a finding is
# kept in fuzz/corpus/<target> as a regression input. Exits 1 on a finding.
set -u
build=$1 seconds=$2 jobs=$3 together=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
status=0
bins=()
for bin in "$build"/fuzz/fuzz_*; do [ -x "$bin" ] && bins+=("$bin"); done
[ ${#bins[@]} -gt 0 ] || { echo "no fuzzers in $build/fuzz"; exit 1; }
each=$jobs
if [ "$together" = together ]; then
  each=$((jobs / ${#bins[@]}))
  [ "$each" -ge 1 ] || each=1
fi
# One target's run; its exit status in BUILD_DIR/fuzz-NAME.rc.
fuzz_one() {
  local bin=$1 name=${1##*/fuzz_}
  local work=$build/fuzz-corpus/$name findings=$build/fuzz-findings/$name
  mkdir -p "$work" "$findings"
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$bin" -fork="$each" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" "$work" "$here/corpus/$name" >"$build/fuzz-$name.log" 2>&1
  echo $? > "$build/fuzz-$name.rc"
}
pids=()
for bin in "${bins[@]}"; do
  if [ "$together" = together ]; then
    fuzz_one "$bin" &
    pids+=($!)
  else
    fuzz_one "$bin"
  fi
done
for p in "${pids[@]}"; do wait "$p"; done
printf '%-16s %12s %8s %8s %9s\n' target execs cov corpus findings
for bin in "${bins[@]}"; do
  name=${bin##*/fuzz_}
  findings=$build/fuzz-findings/$name
  log=$build/fuzz-$name.log
  rc=$(cat "$build/fuzz-$name.rc" 2>/dev/null || echo 1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  execs=$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$last")
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  found=$(find "$findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  printf '%-16s %12s %8s %8s %9s\n' "$name" "${execs:-?}" "${cov:-?}" "${corp:-?}" "$found"
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    status=1
    echo "  $name: exit $rc; see $log and $findings"
    grep -E 'ERROR|SUMMARY|runtime error' "$log" | head -5 | sed 's/^/  /'
  fi
done
exit $status
