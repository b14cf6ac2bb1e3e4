#!/usr/bin/env bash
# KickoffCheck.exe over a whole game disk in one run against one run per game, as an operator's
# loop would check the same disk: GAMES generated games (default 1000, the generator of
# bench/check.sh), ROUNDS rounds (default 3), the disk run and the loop of single runs
# alternately. Also the disk run's peak memory on the disk and on a disk of a tenth of its
# games: it must not grow with the number of games.
# Prints the medians and their ratios.
# Usage: bench/disk.sh [GAMES] [ROUNDS]
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

games=${1:-1000}
rounds=${2:-3}
prepare_machine
build_x64 KickoffCheck

export KICKOFF_WINEPREFIX=$x64/wineprefix
bench=$KICKOFF_WINEPREFIX/drive_c/bench-disk
trap 'finish; rm -rf "$bench"' EXIT
stop_wine
start_display

rm -rf "$bench" && mkdir -p "$bench/tool"
cp "$x64/bin/KickoffCheck.exe" "$bench/tool/"
python3 "$root/bench/generate-games.py" "$bench/disk" "$games"
python3 "$root/bench/generate-games.py" "$bench/tenth" "$(( (games + 9) / 10 ))"
"$root/scripts/wine-run.sh" cmd /c exit </dev/null >/dev/null 2>&1  # the server, up once

python3 - "$games" "$rounds" <<'PY'
import os, statistics, subprocess, sys, time

games, rounds = int(sys.argv[1]), int(sys.argv[2])
env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="winemenubuilder.exe=d",
           WINEPREFIX=os.environ["KICKOFF_WINEPREFIX"], HOME=os.path.join(os.path.dirname(os.environ["KICKOFF_WINEPREFIX"]), "winehome"))
tool = r"C:\bench-disk\tool\KickoffCheck.exe"

def run(*arguments):
    """Seconds and peak resident KiB of one run of the program under wine64."""
    start = time.monotonic()
    process = subprocess.Popen(["/usr/lib/wine/wine64", tool, *arguments], env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    return time.monotonic() - start, usage.ru_maxrss, os.waitstatus_to_exitcode(status)

seconds, code = run(r"C:\bench-disk\disk")[0::2]
if code not in (0, 1, 2):
    sys.exit(f"the disk run ended with {code}")
disk, single, memory_disk, memory_tenth = [], [], [], []
for r in range(rounds):
    t, kib, _ = run(r"C:\bench-disk\disk")
    disk.append(t)
    memory_disk.append(kib)
    memory_tenth.append(run(r"C:\bench-disk\tenth")[1])
    total = 0.0
    for g in range(games):
        total += run(rf"C:\bench-disk\disk\game-{g:03d}")[0]
    single.append(total)
    print(f"round {r + 1}: disk run {t:7.1f} s, {games} single runs {total:7.1f} s")

md, ms = statistics.median(disk), statistics.median(single)
print(f"{games} games, {rounds} rounds, medians:")
print(f"disk run          {md:8.1f} s")
print(f"single runs       {ms:8.1f} s   ({ms / games * 1000:.0f} ms a game)")
print(f"disk/single       {md / ms:8.3f}   (target: at most 0.1)")
mm, mt = statistics.median(memory_disk), statistics.median(memory_tenth)
print(f"peak memory       {mm / 1024:8.1f} MiB for {games} games, {mt / 1024:.1f} MiB for {(games + 9) // 10}:"
      f" ratio {mm / mt:.2f} (target: about 1, not growing with the games)")
PY
