#!/usr/bin/env bash
# The engine's speed against another revision's, in one interleaved run: builds
# halvarine_bench of REV in a scratch worktree and of the current tree, then runs
# the two binaries one after the other, ROUNDS times (which goes first alternates
# from round to round), and prints each benchmark's median CPU time for both and
# the ratio current / REV (above 1: the current tree is slower).
#
#   scripts/bench-compare.sh REV [ROUNDS [FILTER]]
#
# REV     any revision git knows (main, a commit, HEAD~1)
# ROUNDS  runs of each binary (default 7)
# FILTER  the benchmarks, a regular expression (default the engine's two speed
#         figures: ^(BM_ExactRuns|BM_IndexedAttempts1000)$)
#
# Environment: COMPARE_DIR (default build-compare, ignored by git) holds REV's
# worktree and both Release build trees; they are kept, so a second comparison
# rebuilds only what changed. MIN_TIME (default 1) is each benchmark's
# --benchmark_min_time in seconds. The build uses ccache when CMAKE_CXX_COMPILER_LAUNCHER
# says so, and JOBS (default 2) jobs. Each run's figures are kept in
# COMPARE_DIR/runs/ as JSON.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ]; then
  sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
rev=$1
rounds=${2:-7}
filter=${3:-'^(BM_ExactRuns|BM_IndexedAttempts1000)$'}
dir=${COMPARE_DIR:-build-compare}
jobs=${JOBS:-2}
min_time=${MIN_TIME:-1}

commit=$(git rev-parse --verify "$rev^{commit}")
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
theirs=$dir/rev
if [ ! -d "$theirs" ]; then
  git worktree add --detach "$theirs" "$commit" >/dev/null
else
  git -C "$theirs" checkout --quiet --detach "$commit"
fi

build() {  # source folder, build folder
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DHALVARINE_TESTS=OFF -DHALVARINE_BENCH=ON >/dev/null
  cmake --build "$2" -j "$jobs" --target halvarine_bench >/dev/null
}
echo "building $rev ($commit) and the current tree ..." >&2
build "$theirs" "$dir/build-rev"
build "$PWD" "$dir/build-current"

runs=$dir/runs
rm -rf "$runs"
mkdir -p "$runs"
run() {  # binary, output file
  # The binary's status only says whether every budget was met; a run that
  # wrote no figures is the failure.
  "$1" --benchmark_filter="$filter" --benchmark_min_time="$min_time" \
    --benchmark_out="$2" --benchmark_out_format=json >/dev/null 2>&1 || true
  [ -s "$2" ] || { echo "$1 wrote no figures" >&2; exit 1; }
}
for ((i = 1; i <= rounds; i++)); do
  if ((i % 2)); then
    run "$dir/build-rev/halvarine_bench" "$runs/rev-$i.json"
    run "$dir/build-current/halvarine_bench" "$runs/current-$i.json"
  else
    run "$dir/build-current/halvarine_bench" "$runs/current-$i.json"
    run "$dir/build-rev/halvarine_bench" "$runs/rev-$i.json"
  fi
  echo "round $i of $rounds done" >&2
done

echo "load before the table: $(uptime)"
python3 - "$runs" "$rev" <<'EOF'
import glob, json, os, statistics, sys

runs, rev = sys.argv[1], sys.argv[2]
scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

def figures(side):
    out = {}
    for path in sorted(glob.glob(os.path.join(runs, side + "-*.json"))):
        with open(path) as f:
            report = json.load(f)
        for run in report["benchmarks"]:
            if run.get("error_occurred") or run.get("run_type") == "aggregate":
                continue
            out.setdefault(run["name"], []).append(float(run["cpu_time"]) * scale[run["time_unit"]])
    return out

mine, theirs = figures("current"), figures("rev")
print(f"{'benchmark':<28} {'runs':>4} {rev + ' (ns)':>16} {'current (ns)':>16} {'ratio':>7}  {'spread of ratios':>18}")
for name in sorted(set(mine) & set(theirs)):
    a, b = theirs[name], mine[name]
    pairs = [y / x for x, y in zip(a, b)]
    print(f"{name:<28} {min(len(a), len(b)):>4} {statistics.median(a):>16.1f} {statistics.median(b):>16.1f} "
          f"{statistics.median(b) / statistics.median(a):>7.3f}  {min(pairs):>8.3f} to {max(pairs):<8.3f}")
EOF
