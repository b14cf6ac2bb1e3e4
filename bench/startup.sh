#!/usr/bin/env bash
# Start-up cost of Kickoff64.exe with an empty task list against a no-op GUI program, both
# run under the same Wine server, alternately, ROUNDS times each (default 30).
# Prints the medians and their ratio. A second reference does nothing but the platform start-up
# Kickoff64 began with before it started each library on first use (user32, COM, GDI+).
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

rounds=${1:-30}
prepare_machine
build_x64 Kickoff64 NoopGui NoopGuiPlatformStart Sleeper

trap 'finish; rm -rf "$game"; [ -n "${menu:-}" ] && kill "$menu" 2>/dev/null || true' EXIT
stop_wine
start_display
export KICKOFF_WINEPREFIX=$x64/wineprefix
# The wrapper brings the server up once; the timed runs then call wine64 directly, so that
# only the programs' own start-up differs between the two.
wine_env=(env WINEPREFIX="$KICKOFF_WINEPREFIX" HOME="$x64/winehome" WINEDEBUG=-all
          WINEDLLOVERRIDES=winemenubuilder.exe=d)
run() { "${wine_env[@]}" /usr/lib/wine/wine64 "$@" </dev/null >/dev/null 2>&1; }

# A game folder inside the prefix's drive: the program, and a gconfig.ini with a log and no task.
game=$KICKOFF_WINEPREFIX/drive_c/bench-game
rm -rf "$game" && mkdir -p "$game/gamepatch"
cp "$x64/bin/Kickoff64.exe" "$x64/bin/NoopGui.exe" "$x64/bin/NoopGuiPlatformStart.exe" "$game/"
printf '[main]\r\ngid=1\r\nwrite_log=1\r\n' >"$game/gamepatch/gconfig.ini"
# The café client's menu process, so that the probe passes as on a real seat.
cp "$x64/bin/Sleeper.exe" "$game/seatmenu64.exe"
"$root/scripts/wine-run.sh" 'C:\bench-game\seatmenu64.exe' </dev/null >/dev/null 2>&1 &
menu=$!
sleep 1
"$root/scripts/wine-run.sh" 'C:\bench-game\NoopGui.exe' </dev/null >/dev/null 2>&1
run 'C:\bench-game\Kickoff64.exe'  # warm the file cache

times_kickoff=() times_noop=() times_platform=()
now() { date +%s%N; }
for _ in $(seq 1 "$rounds"); do
  t0=$(now); run 'C:\bench-game\Kickoff64.exe'; t1=$(now)
  run 'C:\bench-game\NoopGui.exe'; t2=$(now)
  run 'C:\bench-game\NoopGuiPlatformStart.exe'; t3=$(now)
  times_kickoff+=($(( (t1 - t0) / 1000 ))) times_noop+=($(( (t2 - t1) / 1000 )))
  times_platform+=($(( (t3 - t2) / 1000 )))
done
grep -q 'Kickoff End' <(iconv -f UTF-16 -t UTF-8 "$game/gamepatch/Kickoff64.log") ||
  { echo "Kickoff64 did not complete its run" >&2; exit 1; }

python3 - "$rounds" "${times_kickoff[*]}" "${times_noop[*]}" "${times_platform[*]}" <<'PY'
import statistics, sys
rounds = int(sys.argv[1])
rows = [("Kickoff64.exe (no tasks)", sys.argv[2]), ("NoopGui.exe", sys.argv[3]),
        ("NoopGuiPlatformStart.exe", sys.argv[4])]
medians = {}
print(f"{'program':<28}{'runs':>6}{'median ms':>12}{'min ms':>10}{'max ms':>10}")
for name, text in rows:
    values = [int(x) / 1000 for x in text.split()]
    medians[name] = statistics.median(values)
    print(f"{name:<28}{rounds:>6}{medians[name]:>12.1f}{min(values):>10.1f}{max(values):>10.1f}")
k = medians[rows[0][0]]
print(f"ratio Kickoff64 / NoopGui: {k / medians[rows[1][0]]:.2f} (target <= 1.50)")
print(f"ratio Kickoff64 / NoopGuiPlatformStart: {k / medians[rows[2][0]]:.2f} (target <= 1.00)")
PY
