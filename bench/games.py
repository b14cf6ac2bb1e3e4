# The files the benchmarks' generated games hold, shared by bench/generate-games.py (for
# bench/check.sh and bench/disk.sh) and bench/scenario.sh: a skin package of PNG images, and
# the documents the edit tasks change.
import os
import struct
import zipfile
import zlib


def crlf(text):
    return text.replace("\n", "\r\n").encode("ascii")


def png(width, height, rgba):
    """An 8-bit RGBA PNG of one colour."""
    raw = b"".join(b"\0" + bytes(rgba) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def write_skin(path):
    """A skin package: background, button strip, minimise and close strips, eight frame pieces."""
    skin = {"Skin/background.png": png(480, 320, (30, 60, 90, 255)),
            "Skin/multi_button.png": png(160, 120, (200, 200, 200, 255)),
            "Skin/min.png": png(28, 84, (90, 90, 90, 255)),
            "Skin/close.png": png(28, 84, (200, 40, 40, 255))}
    for n in range(8):
        skin[f"Skin/wnd_0{n}.png"] = png(8, 8, (10, 10, 10, 255))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in skin.items():
            archive.writestr(name, data)


def write_documents(folder):
    """game.ini, settings.json and config.xml, as the edit tasks of the games find them."""
    open(os.path.join(folder, "game.ini"), "wb").write(crlf("[Video]\nWidth=800\nHeight=600\n[Net]\nPort=1\n"))
    open(os.path.join(folder, "settings.json"), "wb").write(
        b'{"net": {"port": 1, "hosts": ["a", "b"]}, "player": {"name": "x", "fullscreen": false}}')
    open(os.path.join(folder, "config.xml"), "wb").write(
        b'<config><title>Game</title><servers><server port="1"/><server port="2"/></servers></config>')
