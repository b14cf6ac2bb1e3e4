#!/usr/bin/env bash
# The runtime packages' DisplayName checks against reg query /s of the Uninstall key, on
# 2,000 entries in each registry view, in one run under Wine.
# Usage: bench/prerequisites.sh [ROUNDS]   (default 7)
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

prepare_machine
build_x64 PrerequisiteBench

trap finish EXIT
stop_wine
start_display
KICKOFF_WINEPREFIX=$x64/wineprefix "$root/scripts/wine-run.sh" "$x64/bin/PrerequisiteBench.exe" "${1:-7}"
