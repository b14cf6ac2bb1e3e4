#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, builds both programs (x64 and x86) and runs
# every test under Wine. Exits non-zero when anything fails.
set -euo pipefail
source "$(dirname "$0")/common.sh"

prepare_machine
build_x64
build_x86

trap finish EXIT
stop_wine  # a server left from an earlier run may hold another DISPLAY
start_display
# A test is run a second time when its first run fails: Wine under load has been seen to end
# a test program at start-up. Such a first failure stays in the output above the retry, and
# the end of the run lists every test that passed only on its second try, so that flaky
# tests stay visible. The output is kept in build/x64/ctest-output.log.
log=$x64/ctest-output.log
status=0
ctest --test-dir "$x64" -j "$(nproc)" --output-on-failure --repeat until-pass:2 "$@" 2>&1 | tee "$log" || status=$?

# ctest prints "Start N: NAME" before each try and "Test #N: NAME ....  STATUS  T sec" after it.
awk '
  match($0, /^ *Start +[0-9]+: /) {
    n = $0; sub(/^ *Start +/, "", n); sub(/:.*/, "", n)
    name[n] = substr($0, RLENGTH + 1)
    next
  }
  match($0, /^ *([0-9]+\/[0-9]+ )?Test +#[0-9]+: /) {
    n = $0; sub(/^.*Test +#/, "", n); sub(/:.*/, "", n)
    passed = ($0 ~ / Passed +[0-9.]+ sec$/)
    if (!passed) { failed[n] = 1 }
    else if (failed[n] && !(n in listed)) { listed[n] = 1; order[++count] = n }
  }
  END {
    print ""
    print "Passed only on the second try:"
    if (count == 0) { print "  none" }
    for (i = 1; i <= count; i++) { print "  " name[order[i]] }
  }
' "$log"
exit "$status"
