#!/usr/bin/env bash
# One game with every kind of task, as an operator would set it up, against the same file,
# link, registry, program and shell work written as a batch file for Wine's cmd.
#
# The game's tasks: a tree copy of 200 files on a thread of its own (wait=0), a hard link, a
# .reg import, an INI, a JSON and an XML edit, a 100 ms wait, a program waited for, a shell
# command, a tree delete (200 files), a runtime item that is already there and the launcher
# dialog, on a seat without a display (the dialog cannot show: it is read, its skin decoded,
# and the window refused). The batch does the copy (xcopy), the link (mklink /H), the import
# (regedit /s), the program and the command, and deletes the tree (rd /s /q); it edits
# nothing, waits for nothing and checks no runtime item.
#
# Both run under the same Wine server, alternately, ROUNDS times each (default 15), with the
# game's folder put back between runs; prints the medians, their ratio and, from Kickoff64's
# own log, the median time of each task and of the run's waits.
# Usage: bench/scenario.sh [ROUNDS]
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

rounds=${1:-15}
prepare_machine
build_x64 Kickoff64 NoopGui Sleeper

export KICKOFF_WINEPREFIX=$x64/wineprefix
game=$KICKOFF_WINEPREFIX/drive_c/bench-scenario
trap 'finish; [ -n "${menu:-}" ] && kill "$menu" 2>/dev/null; rm -rf "$game"' EXIT
stop_wine
# No display: the seat of a game whose dialog cannot show. The wrapper's first start needs
# none either.
unset DISPLAY
wine_env=(env WINEPREFIX="$KICKOFF_WINEPREFIX" HOME="$x64/winehome" WINEDEBUG=-all
          WINEDLLOVERRIDES=winemenubuilder.exe=d DISPLAY=:999)
# Started in the game's folder, as a seat starts a game.
run() { (cd "$game" && "${wine_env[@]}" /usr/lib/wine/wine64 "$@" </dev/null >/dev/null 2>&1); }

rm -rf "$game" && mkdir -p "$game"
cp "$x64/bin/Kickoff64.exe" "$game/"
cp "$x64/bin/NoopGui.exe" "$game/game.exe"
cp "$x64/bin/Sleeper.exe" "$game/seatmenu64.exe"
python3 - "$game" "$root/bench" <<'PY'
import os, sys
sys.dont_write_bytecode = True  # nothing of the run is left in bench/
sys.path.insert(0, sys.argv[2])
from games import crlf, write_documents, write_skin

game = sys.argv[1]
patch = os.path.join(game, "gamepatch")
pristine = os.path.join(game, "pristine")
os.makedirs(patch)
os.makedirs(pristine)

# The tree the copy reads (and, as a second copy, the tree the delete removes): 200 files of
# 4 to 64 KB in 10 folders.
tree = os.path.join(pristine, "data")
for n in range(200):
    folder = os.path.join(tree, f"d{n % 10}")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"f{n:03d}.dat"), "wb") as out:
        out.write(bytes([n % 251]) * (4096 * (1 + n % 16)))
write_documents(pristine)
open(os.path.join(patch, "patch.reg"), "wb").write(
    "\ufeffWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\BenchScenario]\r\n"
    "\"Path\"=\"C:\\\\bench-scenario\"\r\n".encode("utf-16-le"))
open(os.path.join(patch, "runtime.dll"), "wb").write(b"MZ")
open(os.path.join(patch, "setup.exe"), "wb").write(b"MZ")
write_skin(os.path.join(patch, "Res.dat"))

open(os.path.join(patch, "gconfig.ini"), "wb").write(crlf("""[main]
gid=1
write_log=1
[file_1]
src=data
dst=copy
op=2
wait=0
[link_2]
src=data\\d0\\f000.dat
dst=linked.dat
type=3
[reg_3]
src=gamepatch\\patch.reg
delimiter=0
[ini_4]
src=gamepatch\\game.ini
skv1=Video$Width=1920
skv2=Video$Height=1080
skv3=Net$Port=2000
[json_5]
src=gamepatch\\settings.json
net.port=3000
player.fullscreen=true
[xml_6]
src=gamepatch\\config.xml
config/title=Bench
config/servers/server[1]@port=8081
[wait_7]
time=100
[run_8]
exe=game.exe
wait_process_exit=1
[shell_9]
run=echo done> shell.txt
[file_10]
src=old
op=5
[dlg_11]
dlgCaption=Bench
btnCount=3
btn1Caption=Play
btn1Exe=game.exe
btn2Caption=Site
btn2Exe=http://example.com/
btn3Caption=Settings
btn3Exe=gamepatch\\game.ini
[runtime_1]
checkType=3
checkPath=C:\\bench-scenario\\gamepatch\\runtime.dll
instName=Runtime
instFile=gamepatch\\setup.exe
"""))

# The same file, link, registry, program and shell work as a batch file.
open(os.path.join(game, "game.bat"), "wb").write(crlf("""@echo off
cd /d C:\\bench-scenario
xcopy data copy\\ /E /I /Y /Q >nul
mklink /H linked.dat data\\d0\\f000.dat >nul
C:\\windows\\regedit.exe /s gamepatch\\patch.reg
game.exe
echo done> shell.txt
rd /s /q old
"""))
PY

# Puts the game's folder back as it was before a run: the trees, the documents, nothing made.
reset() {
  rm -rf "$game/copy" "$game/old" "$game/data" "$game/linked.dat" "$game/shell.txt"
  cp -r "$game/pristine/data" "$game/data"
  cp -r "$game/pristine/data" "$game/old"
  cp "$game/pristine/game.ini" "$game/pristine/settings.json" "$game/pristine/config.xml" "$game/gamepatch/"
  sync -f "$game" 2>/dev/null || true
}

# A started program may outlive its starter (the import, the shell command): the next reset
# waits for the prefix's processes to settle.
settle() { sleep 0.3; }

"$root/scripts/wine-run.sh" 'C:\bench-scenario\game.exe' </dev/null >/dev/null 2>&1
"${wine_env[@]}" /usr/lib/wine/wine64 'C:\bench-scenario\seatmenu64.exe' </dev/null >/dev/null 2>&1 &
menu=$!
sleep 1

# The first run of each warms the file cache and shows both do their work.
reset; run 'C:\bench-scenario\Kickoff64.exe'; settle
log_text() { iconv -f UTF-16 -t UTF-8 "$game/gamepatch/Kickoff64.log" | tr -d '\r'; }
log_text | grep -q 'Kickoff End' || { echo "Kickoff64 did not complete its run" >&2; log_text >&2; exit 1; }
for made in copy/d9/f199.dat linked.dat shell.txt; do
  [ -e "$game/$made" ] || { echo "Kickoff64 did not make $made" >&2; log_text >&2; exit 1; }
done
[ ! -e "$game/old" ] || { echo "Kickoff64 did not delete the tree" >&2; exit 1; }
reset; run cmd /c 'C:\bench-scenario\game.bat'; settle
for made in copy/d9/f199.dat linked.dat shell.txt; do
  [ -e "$game/$made" ] || { echo "the batch did not make $made" >&2; exit 1; }
done

times_kickoff=() times_batch=() logs=$(mktemp)
now() { date +%s%N; }
for _ in $(seq 1 "$rounds"); do
  reset; t0=$(now); run 'C:\bench-scenario\Kickoff64.exe'; t1=$(now); settle
  log_text >>"$logs"
  reset; t2=$(now); run cmd /c 'C:\bench-scenario\game.bat'; t3=$(now); settle
  times_kickoff+=($(( (t1 - t0) / 1000 ))) times_batch+=($(( (t3 - t2) / 1000 )))
done

python3 - "$rounds" "${times_kickoff[*]}" "${times_batch[*]}" "$logs" <<'PY'
import re, statistics, sys
rounds = int(sys.argv[1])
kickoff = [int(t) / 1000 for t in sys.argv[2].split()]
batch = [int(t) / 1000 for t in sys.argv[3].split()]
mk, mb = statistics.median(kickoff), statistics.median(batch)
print(f"{'one game, every kind of task':<34}{'runs':>6}{'median ms':>12}{'min ms':>10}{'max ms':>10}")
print(f"{'Kickoff64.exe':<34}{rounds:>6}{mk:>12.1f}{min(kickoff):>10.1f}{max(kickoff):>10.1f}")
print(f"{'cmd /c game.bat':<34}{rounds:>6}{mb:>12.1f}{min(batch):>10.1f}{max(batch):>10.1f}")
print(f"ratio Kickoff64 / batch file: {mk / mb:.2f} (target <= 1.00)")
took, waits = {}, {"run": [], "prerequisite wait": [], "report wait": []}
for line in open(sys.argv[4], encoding="utf-8"):
    m = re.search(r"\] (.+) Took (\d+) ms(?:, Prerequisite Wait (\d+) ms, Report Wait (\d+) ms)?$", line.strip())
    if not m:
        continue
    if m.group(3) is not None:
        waits["run"].append(int(m.group(2)))
        waits["prerequisite wait"].append(int(m.group(3)))
        waits["report wait"].append(int(m.group(4)))
    else:
        took.setdefault(m.group(1), []).append(int(m.group(2)))
print("Kickoff64's own log, medians in ms:")
for name, values in list(took.items()) + list(waits.items()):
    if values:
        print(f"  {name:<30}{statistics.median(values):>8.0f}")
PY
rm -f "$logs"
