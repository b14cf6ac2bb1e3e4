#!/usr/bin/env bash
# The file task on a tree of 2,000 files and 200 MB: a replacing copy (op 2) against this
# Wine's xcopy /E /Y /I and the native cp -r of the same tree, and a deletion (op 5) against
# cmd /c rd /s /q, alternately, in one run. Prints medians and ratios.
# The tree lies in memory (/dev/shm, seen by Wine on Z:) so that the disk's write-back, which
# other work on the machine shares, does not decide the figures; KICKOFF_BENCH_DIR moves it.
# Usage: bench/files.sh [ROUNDS]   (default 5)
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

rounds=${1:-5}
prepare_machine
build_x64 FileTaskBench

export KICKOFF_WINEPREFIX=$x64/wineprefix
bench_dir=${KICKOFF_BENCH_DIR:-/dev/shm/kickoff-bench}
trap 'finish; rm -rf "$bench_dir"' EXIT
stop_wine
start_display
run() { "$root/scripts/wine-run.sh" "$x64/bin/FileTaskBench.exe" "$@" </dev/null; }

rm -rf "$bench_dir" && mkdir -p "$bench_dir/work"
source_win=$(windows_path "$bench_dir")\\source
work_win=$(windows_path "$bench_dir/work")
run make "$source_win" >/dev/null
echo "tree: $(find "$bench_dir/source" -type f | wc -l) files, $(du -sm "$bench_dir/source" | cut -f1) MiB"

results=$bench_dir/results.txt
: >"$results"
now() { date +%s%N; }
for round in $(seq 0 "$rounds"); do
  out=$(run round "$source_win" "$work_win" "$round")
  t0=$(now); cp -r "$bench_dir/source" "$bench_dir/work/cp"; t1=$(now)
  rm -rf "$bench_dir/work/cp"
  # Round 0 only warms the caches and the programs.
  if [ "$round" -gt 0 ]; then
    echo "$out" >>"$results"
    echo "copy_cp $(awk "BEGIN { printf \"%.4f\", ($t1 - $t0) / 1e9 }")" >>"$results"
  fi
done

python3 - "$results" "$rounds" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    name, value = line.split()
    times.setdefault(name, []).append(float(value))
m = {name: statistics.median(values) for name, values in times.items()}
print(f"rounds {sys.argv[2]}; medians in ms")
print(f"copy   task {m['copy_task']*1000:8.1f}  xcopy {m['copy_xcopy']*1000:8.1f}  cp -r {m['copy_cp']*1000:8.1f}")
print(f"       task/xcopy {m['copy_task']/m['copy_xcopy']:5.2f} (target <= 1.00)   task/cp {m['copy_task']/m['copy_cp']:5.2f} (target <= 1.50)")
print(f"delete task {m['delete_task']*1000:8.1f}  rd    {m['delete_rd']*1000:8.1f}")
print(f"       task/rd {m['delete_task']/m['delete_rd']:5.2f} (target <= 1.00)")
PY
