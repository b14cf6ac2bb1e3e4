#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, builds both programs (x64 and x86) and runs
# every test under Wine. Exits non-zero when anything fails.
#
# Arguments go to ctest, except the choice of cases: -R REGEX (--tests-regex) runs only the
# cases whose GoogleTest name (Suite.Case, Prefix/Suite.Case/Name for a table's rows) contains
# a match, or all cases of a program whose name matches; -E REGEX (--exclude-regex) leaves
# such cases out. They reach the case runner as KICKOFF_CASES and KICKOFF_CASES_EXCLUDE.
set -euo pipefail
source "$(dirname "$0")/common.sh"

ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    -R | --tests-regex) export KICKOFF_CASES=${2:?"$1 needs a regular expression"}; shift 2 ;;
    -E | --exclude-regex) export KICKOFF_CASES_EXCLUDE=${2:?"$1 needs a regular expression"}; shift 2 ;;
    *) ctest_args+=("$1"); shift ;;
  esac
done

prepare_machine
build_x64
build_x86

trap finish EXIT
stop_wine  # a server left from an earlier run may hold another DISPLAY
start_display
# Each test program is one CTest test: scripts/run-cases.py starts it once for all its cases
# (again after a case that crashed it or ran past its time-out), and runs every case that did
# not pass once more on its own (Wine under load has been seen to end a test program at
# start-up). GoogleTest's line for each case, the runner's for a crash or time-out, and the
# runner's closing lines per program ("kickoff-failed:", "kickoff-flaky:") are in the output,
# which is kept in build/x64/ctest-output.log; the lists at the end are gathered from it.
log=$x64/ctest-output.log
status=0
ctest --test-dir "$x64" -j "$(nproc)" --verbose ${ctest_args[@]+"${ctest_args[@]}"} 2>&1 | tee "$log" || status=$?

# With --verbose, CTest puts "N: " before each line of test N's output.
awk '
  { line = $0; sub(/^[0-9]+: /, "", line) }
  line ~ /^kickoff-summary: / {
    programs++
    if (match(line, /: [0-9]+ cases /)) { cases += substr(line, RSTART + 2, RLENGTH - 9) }
    if (match(line, / in [0-9]+ program start/)) { starts += substr(line, RSTART + 4, RLENGTH - 18) }
    next
  }
  line ~ /^kickoff-failed: / { sub(/^kickoff-failed: /, "", line); failed[++nfailed] = line; next }
  line ~ /^kickoff-flaky: / { sub(/^kickoff-flaky: /, "", line); flaky[++nflaky] = line; next }
  # A program that failed without naming a case (its runner was stopped, say).
  match($0, /Test +#[0-9]+: [^ ]+ /) && $0 !~ / Passed +[0-9.]+ sec$/ {
    name = $0; sub(/^.*Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
    broken[++nbroken] = name
  }
  END {
    for (i = 1; i <= nbroken; i++) {
      named = 0
      for (j = 1; j <= nfailed; j++) { if (index(failed[j], broken[i] " ") == 1) { named = 1 } }
      if (!named) { failed[++nfailed] = broken[i] " (the program as a whole: see its output)" }
    }
    print ""
    printf "%d cases of %d test programs, in %d program starts.\n", cases, programs, starts
    print "Failed:"
    if (nfailed == 0) { print "  none" }
    for (i = 1; i <= nfailed; i++) { print "  " failed[i] }
    print "Passed only on the second try:"
    if (nflaky == 0) { print "  none" }
    for (i = 1; i <= nflaky; i++) { print "  " flaky[i] }
  }
' "$log" | tee -a "$log"
exit "$status"
