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
# a test program at start-up. Such a first failure stays in the output above the retry.
ctest --test-dir "$x64" -j "$(nproc)" --output-on-failure --repeat until-pass:2 "$@"
