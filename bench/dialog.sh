#!/usr/bin/env bash
# The launcher dialog's first paint: the dlg task with the demo skin against a plain dialog
# from the same template, ROUNDS times each (default 20), alternately, in one process under
# Xvfb; then the package read and the decoding time of each image.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

rounds=${1:-20}
prepare_machine
build_x64 DialogBench

bench_dir=$(mktemp -d)
trap 'finish; rm -rf "$bench_dir"' EXIT
stop_wine
start_display
cp "$x64/bin/DialogBench.exe" "$bench_dir/"
KICKOFF_WINEPREFIX=$x64/wineprefix "$root/scripts/wine-run.sh" "$(windows_path "$bench_dir")\\DialogBench.exe" "$rounds"
