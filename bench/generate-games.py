#!/usr/bin/env python3
# Writes GAMES generated game folders (game-000, game-001, ...) into FOLDER for the
# KickoffCheck benchmarks: each game has a gconfig.ini of 18 task sections of every type
# (document edits on real files, copies, a link, a registry file, a program, the launcher
# dialog with a skin package of PNG images, a runtime item) and a few typos.
# Usage: generate-games.py FOLDER GAMES
import os, sys

sys.dont_write_bytecode = True  # nothing of the run is left in bench/
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from games import crlf, write_documents, write_skin

bench, games = sys.argv[1], int(sys.argv[2])
os.makedirs(bench, exist_ok=True)

for g in range(games):
    game = os.path.join(bench, f"game-{g:03d}")
    patch = os.path.join(game, "gamepatch")
    os.makedirs(os.path.join(patch, "defaults", "profiles"))
    os.makedirs(os.path.join(game, "bin"))
    open(os.path.join(game, "bin", "game.exe"), "wb").write(b"MZ")
    open(os.path.join(patch, "setup.exe"), "wb").write(b"MZ")
    for n in range(20):
        open(os.path.join(patch, "defaults", "profiles", f"p{n}.cfg"), "wb").write(b"x=1\r\n")
    write_documents(patch)
    open(os.path.join(patch, "patch.reg"), "wb").write(
        "\ufeffWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\BenchGame]\r\n"
        "\"Path\"=\"[currentpath]\"\r\n".encode("utf-16-le"))
    write_skin(os.path.join(patch, "Res.dat"))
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
