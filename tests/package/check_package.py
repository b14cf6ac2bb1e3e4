#!/usr/bin/env python3
"""Makes the release package from the tested build trees and checks what an operator unpacks.

    check_package.py ROOT X64_BUILD X86_BUILD WINE_RUN

scripts/package.sh --builds X64_BUILD X86_BUILD puts the zips into a temporary folder; then:
the zips are named by the build's version; each exe passes the build's own image check
(cmake/CheckImage.cmake: PE kind, subsystem, an import table of kernel32 and msvcrt), defers
only system DLLs, has no symbols, names its symbol file (and that file's CRC) in
.gnu_debuglink and carries the version in its version resource; SHA256SUMS matches
every file; the unpacked KickoffCheck.exe prints the version and checks the unpacked sample
game clean on a seat where the café client has recorded it.
"""
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

CLIENT_RECORDS = r"HKLM\Software\Wow6432Node\{5A0C31D2-7E64-4f18-9B2D-0C4E8A6B13F7}\GInfo"
SAMPLE_GAME_ID = "1204"

# DLLs every Windows seat has in its system folder.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
    "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "gdiplus.dll", "ws2_32.dll", "iphlpapi.dll",
    "bcrypt.dll", "version.dll", "msvcrt.dll", "shlwapi.dll", "wininet.dll", "winmm.dll",
    "ntdll.dll", "rpcrt4.dll", "uxtheme.dll", "msimg32.dll", "userenv.dll", "crypt32.dll",
    "secur32.dll", "mpr.dll", "netapi32.dll", "psapi.dll", "imm32.dll", "dbghelp.dll",
}

# name: (the tools' target, objdump's PE format, subsystem: 2 GUI, 3 console).
PROGRAMS = {
    "Kickoff64.exe": ("x86_64-w64-mingw32", "pei-x86-64", 2),
    "KickoffCheck.exe": ("x86_64-w64-mingw32", "pei-x86-64", 3),
    "ArcHost32.exe": ("i686-w64-mingw32", "pei-i386", 2),
}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message)
    return condition


class PeImage:
    def __init__(self, data):
        self.data = data
        (pe,) = struct.unpack_from("<I", data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        _, sections, _, _, symbol_count, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        self.has_coff_symbols = symbol_count != 0
        optional = pe + 24
        is64 = struct.unpack_from("<H", data, optional)[0] == 0x20B
        directories = optional + (112 if is64 else 96)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            raw_name, virtual_size, address, raw_size, raw_offset = struct.unpack_from("<8sIIII", data, table + 40 * i)
            name = raw_name.rstrip(b"\0").decode("latin-1")
            if name.startswith("/"):  # a long name, in the string table after the symbols
                name = self.long_name(int(name[1:]), pe)
            self.sections.append((name, virtual_size, address, raw_size, raw_offset))

    def long_name(self, offset, pe):
        pointer, count = struct.unpack_from("<II", self.data, pe + 12)
        start = pointer + 18 * count + offset
        return self.data[start:self.data.index(b"\0", start)].decode("latin-1")

    def offset(self, rva):
        for _, virtual_size, address, raw_size, raw_offset in self.sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw_offset + rva - address
        raise ValueError("address 0x%x is in no section" % rva)

    def text(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("latin-1")

    def delay_imported_dlls(self):
        """The DLLs of the delay-import directory (32-byte entries, name at +4), which objdump
        does not list."""
        names = []
        rva, _ = self.directories[13]
        if rva != 0:
            entry = self.offset(rva)
            while any(self.data[entry:entry + 32]):
                (name,) = struct.unpack_from("<I", self.data, entry + 4)
                names.append(self.text(name))
                entry += 32
        return names

    def section(self, wanted):
        for name, virtual_size, _, raw_size, raw_offset in self.sections:
            if name == wanted:
                return self.data[raw_offset:raw_offset + min(virtual_size, raw_size) if virtual_size else raw_size]
        return None


def debug_link(image):
    """The file name and CRC-32 .gnu_debuglink names, or None."""
    section = image.section(".gnu_debuglink")
    if section is None:
        return None
    end = section.index(b"\0")
    name = section[:end].decode("latin-1")
    crc_at = (end + 4) & ~3
    return name, struct.unpack_from("<I", section, crc_at)[0]


def check_sums(folder):
    with open(os.path.join(folder, "SHA256SUMS"), encoding="ascii") as listing:
        listed = {}
        for line in listing:
            digest, path = line.rstrip("\n").split("  ", 1)
            listed[path] = digest
    present = set()
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.relpath(os.path.join(top, name), folder).replace(os.sep, "/")
            if path != "SHA256SUMS":
                present.add(path)
    check(set(listed) == present, "%s: SHA256SUMS lists %s, the folder holds %s"
          % (folder, sorted(set(listed) ^ present), "the rest"))
    for path in sorted(present & set(listed)):
        with open(os.path.join(folder, path), "rb") as data:
            check(hashlib.sha256(data.read()).hexdigest() == listed[path], "SHA256SUMS does not match " + path)


def main():
    root, x64, x86, wine_run = sys.argv[1:5]
    with open(os.path.join(x64, "generated", "version", "version.txt"), encoding="ascii") as text:
        version = text.read().strip()
    work = tempfile.mkdtemp(prefix="kickoff-package-")
    try:
        dist = os.path.join(work, "dist")
        subprocess.run(["bash", os.path.join(root, "scripts", "package.sh"), "--builds", x64, x86,
                        "--dist", dist, "--allow-dirty"], check=True)
        name = "kickoff-" + version
        check(sorted(os.listdir(dist)) == [name + "-symbols.zip", name + ".zip"],
              "dist holds %s, not the two zips of %s" % (sorted(os.listdir(dist)), version))
        unpacked = os.path.join(work, "unpacked")
        for archive in (name + ".zip", name + "-symbols.zip"):
            with zipfile.ZipFile(os.path.join(dist, archive)) as package:
                check(all(member.startswith((name + "/", name + "-symbols/")) for member in package.namelist()),
                      archive + " holds files outside its own folder")
                package.extractall(unpacked)
        files = os.path.join(unpacked, name)
        symbols = os.path.join(unpacked, name + "-symbols")
        for wanted in ["README.md", "gconfig.md", "SHA256SUMS", "sample/gamepatch/gconfig.ini",
                       "sample/gamepatch/Res.dat", "sample/SampleGame.exe"] + list(PROGRAMS):
            check(os.path.isfile(os.path.join(files, wanted)), "the package lacks " + wanted)
        check_sums(files)
        check_sums(symbols)

        wide_version = version.encode("utf-16-le")
        for program, (target, image_format, subsystem) in PROGRAMS.items():
            path = os.path.join(files, program)
            if not check(os.path.isfile(path), program + " is missing"):
                continue
            # The PE kind, the subsystem and the import table (kernel32 and msvcrt alone), as the
            # build checks each program it links.
            image_check = subprocess.run(
                ["cmake", "-DOBJDUMP=%s-objdump" % target, "-DIMAGE=" + path, "-DFORMAT=" + image_format,
                 "-DSUBSYSTEM=%d" % subsystem, "-P", os.path.join(root, "cmake", "CheckImage.cmake")],
                capture_output=True, text=True)
            check(image_check.returncode == 0, "%s: %s" % (program, image_check.stderr.strip()))
            with open(path, "rb") as data:
                image = PeImage(data.read())
            check(not any(section[0].startswith(".debug") for section in image.sections) and not image.has_coff_symbols,
                  program + " still has symbols")
            others = [dll for dll in image.delay_imported_dlls() if dll.lower() not in SYSTEM_DLLS]
            check(not others, "%s defers DLLs a seat does not have: %s" % (program, others))
            check(wide_version in image.data and "ProductVersion".encode("utf-16-le") in image.data,
                  program + " does not carry version " + version)
            link = debug_link(image)
            symbol_file = os.path.join(symbols, program[:-4] + ".debug")
            if check(link is not None and link[0] == program[:-4] + ".debug",
                     "%s names the symbol file %s" % (program, link)) and check(os.path.isfile(symbol_file),
                                                                              "no symbols for " + program):
                with open(symbol_file, "rb") as data:
                    check(zlib.crc32(data.read()) == link[1], program + ": its symbol file's CRC does not match")

        def run(*arguments):
            return subprocess.run([wine_run] + list(arguments), capture_output=True, text=True, errors="replace")

        checker = os.path.join(files, "KickoffCheck.exe")
        printed = run(checker, "--version")
        check(printed.returncode == 0 and printed.stdout.strip().endswith(version),
              "KickoffCheck --version printed %r" % printed.stdout)
        sample = "Z:" + os.path.join(files, "sample").replace("/", "\\")
        record = run("reg", "add", CLIENT_RECORDS, "/v", SAMPLE_GAME_ID, "/t", "REG_SZ",
                     "/d", "Kickoff sample|" + sample + "\\|1", "/f")
        check(record.returncode == 0, "the sample game could not be recorded: " + record.stderr)
        try:
            checked = run(checker, sample)
        finally:
            run("reg", "delete", CLIENT_RECORDS, "/v", SAMPLE_GAME_ID, "/f")
        check(checked.returncode == 0 and "0 errors, 0 warnings: clean" in checked.stdout,
              "the unpacked KickoffCheck did not find the sample clean (exit %d):\n%s"
              % (checked.returncode, checked.stdout[-3000:]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d checks of the package failed" % len(failures))
        return 1
    print("the package of %s: checked" % version)
    return 0


if __name__ == "__main__":
    sys.exit(main())
