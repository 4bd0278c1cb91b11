#!/bin/bash
# Runs every fuzzer of a fuzz build for SECONDS each on JOBS processes and
# prints, per target, the executions, the coverage and the findings.
#   fuzz/run.sh BUILD_DIR SECONDS JOBS
# New inputs go to BUILD_DIR/fuzz-corpus/<target>; the seeds in
# fuzz/corpus/<target> are only read. Findings (crash-*, leak-*, timeout-*,
# oom-*) land in BUILD_DIR/fuzz-findings/<target>; once fixed, a finding is
# kept in fuzz/corpus/<target> as a regression input. Exits 1 on a finding.
set -u
build=$1 seconds=$2 jobs=$3
here=$(cd "$(dirname "$0")" && pwd)
status=0
printf '%-16s %12s %8s %8s %9s\n' target execs cov corpus findings
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=${bin##*/fuzz_}
  work=$build/fuzz-corpus/$name findings=$build/fuzz-findings/$name
  mkdir -p "$work" "$findings"
  log=$build/fuzz-$name.log
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$bin" -fork="$jobs" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" "$work" "$here/corpus/$name" >"$log" 2>&1
  rc=$?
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
