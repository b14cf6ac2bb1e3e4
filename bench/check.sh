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
python3 - "$bench" "$games" <<'PY'
import os, struct, sys, zipfile, zlib

bench, games = sys.argv[1], int(sys.argv[2])

def png(width, height, rgba):
    raw = b"".join(b"\0" + bytes(rgba) * width for _ in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))

skin = {"Skin/background.png": png(480, 320, (30, 60, 90, 255)),
        "Skin/multi_button.png": png(160, 120, (200, 200, 200, 255)),
        "Skin/min.png": png(28, 84, (90, 90, 90, 255)),
        "Skin/close.png": png(28, 84, (200, 40, 40, 255))}
for n in range(8):
    skin[f"Skin/wnd_0{n}.png"] = png(8, 8, (10, 10, 10, 255))

def crlf(text):
    return text.replace("\n", "\r\n").encode("ascii")

for g in range(games):
    game = os.path.join(bench, f"game-{g:03d}")
    patch = os.path.join(game, "gamepatch")
    os.makedirs(os.path.join(patch, "defaults", "profiles"))
    os.makedirs(os.path.join(game, "bin"))
    open(os.path.join(game, "bin", "game.exe"), "wb").write(b"MZ")
    open(os.path.join(patch, "setup.exe"), "wb").write(b"MZ")
    for n in range(20):
        open(os.path.join(patch, "defaults", "profiles", f"p{n}.cfg"), "wb").write(b"x=1\r\n")
    open(os.path.join(patch, "game.ini"), "wb").write(crlf("[Video]\nWidth=800\nHeight=600\n[Net]\nPort=1\n"))
    open(os.path.join(patch, "settings.json"), "wb").write(
        b'{"net": {"port": 1, "hosts": ["a", "b"]}, "player": {"name": "x", "fullscreen": false}}')
    open(os.path.join(patch, "config.xml"), "wb").write(
        b'<config><title>Game</title><servers><server port="1"/><server port="2"/></servers></config>')
    open(os.path.join(patch, "patch.reg"), "wb").write(
        "\ufeffWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\BenchGame]\r\n"
        "\"Path\"=\"[currentpath]\"\r\n".encode("utf-16-le"))
    with zipfile.ZipFile(os.path.join(patch, "Res.dat"), "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in skin.items():
            archive.writestr(name, data)
    config = f"""[main]
gid={1000 + g}
write_log=1
idlist=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18
[msg_1]
title=Game {g}
txt=Preparing
continue=1
[ini_2]
src=gamepatch\\game.ini
skv1=Video$Width=1920
skv2=Video$Height=1080
skv3=Net$Port={2000 + g}
skv4=Paths$Temp=%TEMP%\\game{g}
[json_3]
src=gamepatch\\settings.json
net.port={3000 + g}
net.hosts[1]="c"
player.fullscreen=true
player.nmae=typo
[xml_4]
src=gamepatch\\config.xml
config/title=Game {g}
config/servers/server[1]@port=8081
config/missing@x=1
[wait_5]
time=500
[file_6]
src=gamepatch\\defaults
dst=config
op=2
[file_7]
src=config\\profiles
dst=profiles
op=4
[file_8]
src=cache
op=5
wait=0
[file_9]
src=gamepatch\\defaults\\profiles\\p1.cfg
dst=config\\p1-win10.cfg
op=1
os=2
[reg_10]
src=gamepatch\\patch.reg
[link_11]
src=gamepatch\\game.ini
dst=gamepatch\\saves\\game.ini
type=3
[run_12]
exe=bin\\game.exe
param=-windowed
shwo=1
[url_13]
param=http://example.com/game{g}
[shell_14]
run=echo {g}
[msg_15]
title=Game {g}
txt=Ready
continue=1
[dlg_16]
dlgCaption=Game {g}
btnCount=3
btn1Caption=Play
btn1Exe=bin\\game.exe
btn2Caption=Site
btn2Exe=http://example.com/
btn3Caption=Settings
btn3Exe=gamepatch\\game.ini
[wait_17]
time=86400000
[assreg_18]
ass_gids=
[runtime_1]
checkType=3
checkPath=C:\\nothere-{g}.dll
instName=Runtime {g}
instFile=gamepatch\\setup.exe
instParam=/quiet
"""
    open(os.path.join(patch, "gconfig.ini"), "wb").write(crlf(config))
PY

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
print(f"check/no-op (medians) {mc / mn:5.2f}   per game {mc:.0f} ms (target: well under 1000 ms)")
PY
