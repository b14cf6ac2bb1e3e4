#!/usr/bin/env python3
# Writes GAMES generated game folders (game-000, game-001, ...) into FOLDER for the
# KickoffCheck benchmarks: each game has a gconfig.ini of 18 task sections of every type
# (document edits on real files, copies, a link, a registry file, a program, the launcher
# dialog with a skin package of PNG images, a runtime item) and a few typos.
# Usage: generate-games.py FOLDER GAMES
import os, struct, sys, zipfile, zlib

bench, games = sys.argv[1], int(sys.argv[2])
os.makedirs(bench, exist_ok=True)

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
