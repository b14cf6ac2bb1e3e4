#!/usr/bin/env bash
# Runs the sample game in demo/game through the real Kickoff64.exe under Wine, on a seat
# where the café client is stood in by its menu process, and prints the run's log.
# The launcher dialog of the demo is captured and saved as docs/demo-dialog.png (another
# path: KICKOFF_DEMO_PNG=path), then closed as Esc closes it.
set -euo pipefail
source "$(dirname "$0")/common.sh"

prepare_machine
build_x64 Kickoff64 KickoffCheck KickoffDemo Sleeper SampleGame

# The game folder the demo runs: demo/game with the game's program, which is built, not kept
# in the repository.
stage=$(mktemp -d)
trap 'finish; rm -rf "$stage"' EXIT
cp -r "$root/demo/game/." "$stage/"
cp "$x64/bin/SampleGame.exe" "$stage/"
stop_wine
start_display
shot_png=${KICKOFF_DEMO_PNG:-$root/docs/demo-dialog.png}
KICKOFF_DEMO_SHOT=$(windows_path "$(dirname "$shot_png")")\\$(basename "$shot_png") \
KICKOFF_WINEPREFIX=$x64/wineprefix "$root/scripts/wine-run.sh" "$x64/bin/KickoffDemo.exe" \
  "$(windows_path "$stage")" "$@"
