#!/usr/bin/env bash
# Message round trips of the archive host (a report answered by the parent) against a bare
# shared-memory ping-pong of two processes that wait the same way, in one run under Wine, and
# the host's CPU time per round trip and while a query waits for the user.
# Usage: bench/archost.sh [ROUNDS] [REPORTS]   (default 15 rounds of 10000 reports; the two
# measures alternate round by round, so that a change in the machine's load hits both alike)
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

prepare_machine
build_x64 ArcHostBench

trap finish EXIT
stop_wine
start_display
KICKOFF_WINEPREFIX=$x64/wineprefix "$root/scripts/wine-run.sh" "$x64/bin/ArcHostBench.exe" "${1:-15}" "${2:-10000}"
