#!/usr/bin/env bash
# Runs a Windows program under wine64 for CTest and the scripts, in the prefix of the build tree.
#
# The first Wine process of a prefix starts Wine's background programs (services.exe,
# explorer.exe, ...), which inherit its stdout/stderr; CTest would then wait for those pipes
# to close. So the server and the prefix are brought up once, under a lock, with every
# descriptor on /dev/null, and only then is the program itself run.
#
# Environment: KICKOFF_WINEPREFIX (default: build/wineprefix beside this script's repo),
# KICKOFF_HOME (default: next to the prefix). A DISPLAY that is set is used; without one an
# Xvfb server is started on KICKOFF_DISPLAY (default :97) and left running for later tests.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${KICKOFF_WINEPREFIX:-$root/build/wineprefix}
export HOME=${KICKOFF_HOME:-$(dirname "$WINEPREFIX")/winehome}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d}
export WINEARCH=win64
wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
mkdir -p "$HOME" "$(dirname "$WINEPREFIX")"

{
  flock 9
  if [ -z "${DISPLAY:-}" ]; then
    export DISPLAY=${KICKOFF_DISPLAY:-:97}
    if ! xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
      setsid Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 9>&- &
      for _ in $(seq 1 50); do
        xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break
        sleep 0.1
      done
    fi
  fi
  if [ ! -f "$WINEPREFIX/.kickoff-ready-v4" ]; then
    # A new prefix: create it, then set it up for running without a desktop.
    "$wine64" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
    # Wine's crash dialog would block a test for ever under Xvfb.
    "$wine64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      </dev/null >/dev/null 2>&1 9>&- || true
    # Xvfb has no window manager: a managed window would wait 2 s for one at every close.
    "$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
      </dev/null >/dev/null 2>&1 9>&- || true
    # Game disks for the tests: A:, D: to G: are fixed drives, H: an optical drive, each a
    # folder beside the prefix; R:, T: and W: are set up below. Drives are seen only after a
    # server restart.
    for letter in a d e f g h r t w; do
      mkdir -p "$WINEPREFIX-disks/$letter"
      ln -sfn "$WINEPREFIX-disks/$letter" "$WINEPREFIX/dosdevices/$letter:"
    done
    "$wine64" reg add 'HKLM\Software\Wine\Drives' /v 'h:' /t REG_SZ /d cdrom /f \
      </dev/null >/dev/null 2>&1 9>&- || true
    "$wineserver" -k </dev/null >/dev/null 2>&1 9>&- || true
    "$wineserver" -w </dev/null >/dev/null 2>&1 9>&- || true
    touch "$WINEPREFIX/.kickoff-ready-v4"
  fi
  # Drives whose writes fail, for the tests of failed writes (set up when we may mount;
  # the tests that need them are skipped otherwise): T: is a tiny filesystem the tests fill
  # up, R: a read-only view of W:.
  disks=$WINEPREFIX-disks
  if [ -d "$disks/t" ] && ! mountpoint -q "$disks/t"; then
    mount -t tmpfs -o size=256k,mode=0777 kickoff-tiny "$disks/t" >/dev/null 2>&1 || true
  fi
  if [ -d "$disks/r" ] && ! mountpoint -q "$disks/r"; then
    { mount --bind "$disks/w" "$disks/r" && mount -o remount,ro,bind "$disks/r"; } >/dev/null 2>&1 || true
  fi
  # A persistent server keeps later starts at a few hundredths of a second; -p fails
  # harmlessly when one already runs.
  fresh_server=0
  if "$wineserver" -p </dev/null >/dev/null 2>&1 9>&-; then
    fresh_server=1
  fi
  "$wine64" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
  if [ "$fresh_server" = 1 ]; then
    # The first window of a server starts Wine's desktop process (explorer.exe /desktop),
    # which would inherit the output pipes of the test that showed it, and CTest would wait
    # for them until its time-out. Asking for the desktop window here starts it with every
    # output on /dev/null.
    "$wine64" rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 9>&- || true
  fi
} 9>"$WINEPREFIX.lock"

# The program writes into files of its own, which tail copies to our output while it runs
# and until it ends: a process the program started that outlives it (Wine's desktop process,
# started by whichever test shows the first window after the desktop went idle) then holds
# those files, not CTest's pipes, and CTest does not wait for it until its time-out.
# Not exec'd: a program that ends without a word (seen once in a while under load) still
# leaves its exit code in the test's output.
out=$(mktemp "${TMPDIR:-/tmp}/wine-run-out.XXXXXX")
err=$(mktemp "${TMPDIR:-/tmp}/wine-run-err.XXXXXX")
trap 'rm -f "$out" "$err"' EXIT
"$wine64" "$@" >"$out" 2>"$err" &
program=$!
tail -q -s 0.02 --pid="$program" -n +1 -f "$out" &
copy_out=$!
tail -q -s 0.02 --pid="$program" -n +1 -f "$err" >&2 &
copy_err=$!
status=0
wait "$program" || status=$?
wait "$copy_out" "$copy_err" || true
if [ "$status" -ne 0 ]; then
  echo "wine-run: $(basename "${1:-?}") ended with exit code $status" >&2
fi
exit "$status"
