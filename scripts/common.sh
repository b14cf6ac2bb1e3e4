# Shared by test.sh and demo.sh: installs what is missing, builds, and brings up a display.
# Sourced, not run.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KICKOFF_BUILD_DIR:-$root/build}
deps=$build/deps/x86_64-w64-mingw32
x64=$build/x64
x86=$build/x86

prepare_machine() {
  bash "$root/scripts/install-packages.sh"
  bash "$root/scripts/build-deps.sh" x86_64-w64-mingw32 "$deps"
}

# configure_and_build DIR TOOLCHAIN [cmake args...] -- [targets...]
configure_and_build() {
  local dir=$1 toolchain=$2; shift 2
  local args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" "${args[@]}" >/dev/null
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" --target "${targets[@]}"
  else
    cmake --build "$dir"
  fi
}

build_x64() { configure_and_build "$x64" mingw-x86_64.cmake -DKICKOFF_DEPS_PREFIX="$deps" -DKICKOFF_X86_BUILD_DIR="$x86" -- "$@"; }
build_x86() { configure_and_build "$x86" mingw-i686.cmake; }

stop_wine() {
  WINEPREFIX=$x64/wineprefix /usr/lib/wine/wineserver64 -k >/dev/null 2>&1 || true
  # The test drives' mounts (scripts/wine-run.sh) are made again at the next run.
  local mount
  for mount in "$x64/wineprefix-disks/r" "$x64/wineprefix-disks/t"; do
    if mountpoint -q "$mount" 2>/dev/null; then umount "$mount" 2>/dev/null || true; fi
  done
}

started_xvfb=""
# Message boxes need a display; without one, a private Xvfb is started for this run.
start_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    return
  fi
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
  done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
  started_xvfb=$!
  export DISPLAY=":$n"
  for _ in $(seq 1 50); do
    xdpyinfo >/dev/null 2>&1 && return
    sleep 0.1
  done
  echo "Xvfb did not come up on $DISPLAY" >&2
  exit 1
}

finish() {
  stop_wine
  if [ -n "$started_xvfb" ]; then
    kill "$started_xvfb" 2>/dev/null || true
  fi
}

# The Windows form of a path on this machine (Wine maps / to drive Z:).
windows_path() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }
