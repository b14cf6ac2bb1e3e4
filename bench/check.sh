#!/usr/bin/env bash
# KickoffCheck.exe over a folder of generated games (default 100): each game has a
# gconfig.ini of 18 task sections of every type (document edits on real files, copies, a
# link, a registry file, a program, the launcher dialog with a skin package of PNG images,
# a runtime item) and a few typos. Every game is checked by its own run of KickoffCheck.exe,
# as an operator's loop would; a no-op GUI program run the same number of times under the same
# Wine server is the reference for what starting a program costs here.
# Prints the per-game times and the ratio to the reference.
# Usage: bench/check.sh [GAMES]
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

games=${1:-100}
prepare_machine
build_x64 KickoffCheck NoopGui

export KICKOFF_WINEPREFIX=$x64/wineprefix
bench=$KICKOFF_WINEPREFIX/drive_c/bench-check
trap 'finish; rm -rf "$bench"' EXIT
stop_wine
start_display
wine_env=(env WINEPREFIX="$KICKOFF_WINEPREFIX" HOME="$x64/winehome" WINEDEBUG=-all
          WINEDLLOVERRIDES=winemenubuilder.exe=d)
run() { "${wine_env[@]}" /usr/lib/wine/wine64 "$@" </dev/null >/dev/null 2>&1; }

rm -rf "$bench" && mkdir -p "$bench"
cp "$x64/bin/KickoffCheck.exe" "$x64/bin/NoopGui.exe" "$bench/"
python3 "$root/bench/generate-games.py" "$bench" "$games"

"$root/scripts/wine-run.sh" "$x64/bin/NoopGui.exe" </dev/null >/dev/null 2>&1
run 'C:\bench-check\KickoffCheck.exe' 'C:\bench-check\game-000' || true  # warm the file cache
"${wine_env[@]}" /usr/lib/wine/wine64 'C:\bench-check\KickoffCheck.exe' 'C:\bench-check\game-000' \
  </dev/null >"$bench/sample.txt" 2>&1 || true
grep -q ' tasks, ' "$bench/sample.txt" || { echo "KickoffCheck gave no summary:" >&2; cat "$bench/sample.txt" >&2; exit 1; }

times_check=() times_noop=()
now() { date +%s%N; }
for g in $(seq 0 $((games - 1))); do
  game=$(printf 'C:\\bench-check\\game-%03d' "$g")
  t0=$(now); run 'C:\bench-check\KickoffCheck.exe' "$game" || true; t1=$(now)
  run 'C:\bench-check\NoopGui.exe'; t2=$(now)
  times_check+=($(( (t1 - t0) / 1000 ))) times_noop+=($(( (t2 - t1) / 1000 )))
done

echo "one game's check ($(tail -1 "$bench/sample.txt" | tr -d '\r')):"
python3 - "$games" "${times_check[*]}" "${times_noop[*]}" <<'PY'
import statistics, sys
games = int(sys.argv[1])
check = [int(t) / 1000 for t in sys.argv[2].split()]
noop = [int(t) / 1000 for t in sys.argv[3].split()]
mc, mn = statistics.median(check), statistics.median(noop)
print(f"{games} games, one KickoffCheck.exe run each; times in ms")
print(f"check   median {mc:7.1f}  max {max(check):7.1f}  total {sum(check):8.1f}")
print(f"no-op   median {mn:7.1f}  max {max(noop):7.1f}  total {sum(noop):8.1f}")
print(f"check/no-op (medians) {mc / mn:5.2f} (target <= 2.00)   per game {mc:.0f} ms")
PY
