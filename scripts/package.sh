#!/usr/bin/env bash
# Makes the release package from a clean build:
#   dist/kickoff-<version>.zip          Kickoff64.exe, KickoffCheck.exe, ArcHost32.exe (stripped),
#                                       README.md (the operator's), gconfig.md, sample\ (the demo
#                                       game, ready to check and run), SHA256SUMS
#   dist/kickoff-<version>-symbols.zip  Kickoff64.debug, KickoffCheck.debug, ArcHost32.debug
#                                       (each exe names its file in .gnu_debuglink), SHA256SUMS
# The version is the repository's (cmake/Version.cmake), the one in the exes' version resources.
#
# Usage: scripts/package.sh [--builds X64_BUILD X86_BUILD] [--dist FOLDER] [--allow-dirty]
#   --builds       package these finished build trees instead of building anew in
#                  build/package (the tests package the trees they have just tested)
#   --dist         where the zips go (default dist/)
#   --allow-dirty  package a working tree with changes (its version ends in -dirty)
set -euo pipefail
source "$(dirname "$0")/common.sh"

x64_build="" x86_build="" dist=$root/dist allow_dirty=0
while [ $# -gt 0 ]; do
  case "$1" in
    --builds) x64_build=${2:?"--builds needs two build folders"}; x86_build=${3:?"--builds needs two build folders"}; shift 3 ;;
    --dist) dist=${2:?"--dist needs a folder"}; shift 2 ;;
    --allow-dirty) allow_dirty=1; shift ;;
    *) echo "package.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

programs=(Kickoff64 KickoffCheck)
if [ -z "$x64_build" ]; then
  prepare_machine
  # A clean build: nothing left from an earlier build or another configuration.
  x64_build=$build/package/x64
  x86_build=$build/package/x86
  rm -rf "$build/package"
  configure_and_build "$x64_build" mingw-x86_64.cmake -DKICKOFF_DEPS_PREFIX="$deps" -- \
    "${programs[@]}" KickoffDemo SampleGame
  configure_and_build "$x86_build" mingw-i686.cmake -- ArcHost32
fi

version=$(cat "$x64_build/generated/version/version.txt")
x86_version=$(cat "$x86_build/generated/version/version.txt")
if [ "$version" != "$x86_version" ]; then
  echo "package.sh: the x64 build is $version, the x86 build $x86_version: build both from one commit" >&2
  exit 1
fi
if [[ "$version" == *-dirty ]] && [ "$allow_dirty" = 0 ]; then
  echo "package.sh: the working tree has changes ($version): commit them, or pass --allow-dirty" >&2
  exit 1
fi

name=kickoff-$version
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
files=$stage/$name
symbols=$stage/$name-symbols
mkdir -p "$files/sample" "$symbols"

# stage_program BIN NAME TOOL_PREFIX: the stripped exe into the package, its symbols into the
# symbols package. A build that strips its exes leaves NAME.debug beside them; otherwise the
# symbols are split off here.
stage_program() {
  local bin=$1 program=$2 tools=$3
  local exe=$bin/$program.exe debug=$bin/$program.debug
  [ -f "$exe" ] || { echo "package.sh: $exe was not built" >&2; exit 1; }
  if [ -f "$debug" ] && ! "$tools-objdump" -h "$exe" | grep -q '\.debug_info'; then
    cp "$exe" "$files/"
    cp "$debug" "$symbols/"
  else
    "$tools-objcopy" --only-keep-debug "$exe" "$symbols/$program.debug"
    "$tools-objcopy" --strip-all "$exe" "$files/$program.exe"
    (cd "$symbols" && "$tools-objcopy" --add-gnu-debuglink="$program.debug" "$files/$program.exe")
  fi
}
for program in "${programs[@]}"; do
  stage_program "$x64_build/bin" "$program" x86_64-w64-mingw32
done
stage_program "$x86_build/bin" ArcHost32 i686-w64-mingw32

cp "$root/docs/operator-readme.md" "$files/README.md"
cp "$root/docs/gconfig.md" "$files/gconfig.md"
# The sample: the demo game with its program and the demo's skin package.
cp -r "$root/demo/game/." "$files/sample/"
x86_64-w64-mingw32-strip --strip-all -o "$files/sample/SampleGame.exe" "$x64_build/bin/SampleGame.exe"
KICKOFF_WINEPREFIX=$x64_build/wineprefix "$root/scripts/wine-run.sh" "$x64_build/bin/KickoffDemo.exe" \
  --write-skin "$(windows_path "$files/sample/gamepatch")\\Res.dat" >/dev/null

# sums FOLDER: SHA256SUMS of every file below it, paths with forward slashes.
sums() {
  (cd "$1" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' sha256sum >SHA256SUMS)
}
sums "$files"
sums "$symbols"

mkdir -p "$dist"
# zip FOLDER ZIP: the folder's files under its own name, in a fixed order with the commit's
# time, so that one commit gives the same zip.
stamp=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)
zip_folder() {
  python3 - "$1" "$2" "$stamp" <<'PY'
import os, sys, time, zipfile
folder, target, stamp = sys.argv[1], sys.argv[2], max(int(sys.argv[3]), 315532800)
when = time.gmtime(stamp)[:6]
base = os.path.dirname(folder)
paths = []
for top, dirs, names in os.walk(folder):
    paths += [os.path.join(top, name) for name in names]
with zipfile.ZipFile(target + ".part", "w", zipfile.ZIP_DEFLATED) as archive:
    for path in sorted(paths):
        info = zipfile.ZipInfo(os.path.relpath(path, base).replace(os.sep, "/"), when)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        with open(path, "rb") as data:
            archive.writestr(info, data.read())
os.replace(target + ".part", target)
PY
}
zip_folder "$files" "$dist/$name.zip"
zip_folder "$symbols" "$dist/$name-symbols.zip"
echo "$dist/$name.zip"
echo "$dist/$name-symbols.zip"
