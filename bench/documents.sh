#!/usr/bin/env bash
# The JSON and XML edit tasks on 5 MB documents with 100 edits each, against loading and
# printing the same document with the same library, in one run under Wine.
# Usage: bench/documents.sh [ROUNDS]   (default 7)
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

prepare_machine
build_x64 DocumentEditBench

trap finish EXIT
stop_wine
start_display
KICKOFF_WINEPREFIX=$x64/wineprefix "$root/scripts/wine-run.sh" "$x64/bin/DocumentEditBench.exe" "${1:-7}"
