#!/usr/bin/env bash
# Filling in registry files with a placeholder on every line (1, 4 and 16 MiB, UTF-16LE and
# REGEDIT4) against reading and writing the same bytes, in one run under Wine.
# Usage: bench/regfill.sh [ROUNDS]   (default 5)
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

prepare_machine
build_x64 RegFillBench

trap finish EXIT
stop_wine
start_display
KICKOFF_WINEPREFIX=$x64/wineprefix "$root/scripts/wine-run.sh" "$x64/bin/RegFillBench.exe" "${1:-5}"
