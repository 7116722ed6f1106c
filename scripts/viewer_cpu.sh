#!/usr/bin/env bash
# The viewer's CPU use, measured: `halvarine-lab view` on the window's settings
# in a private Xvfb, paused (waiting for input), converged (the run done, as
# fast as it goes, before the stretch begins) and running at its default 20
# steps a second. For each phase the script reads the viewer's and
# the X server's CPU time (user + system, all threads) from /proc at the start
# and the end of a measured stretch that begins after a settling time.
#
#   scripts/viewer_cpu.sh [seconds [repetitions]]
#
# seconds      length of each measured stretch (default 10)
# repetitions  how many times each phase is run, each in a fresh viewer (default 3)
#
# Environment: BUILD (default build) is the build folder; halvarine-lab is
# built there (Release) if missing. The running phase uses start second
# 1735689864 (2025-01-01 00:04:24 UTC), whose run takes 766 steps to converge,
# so at 20 steps a second the viewer is still stepping when the stretch ends,
# and as fast as it goes it has converged within the settling time.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
repetitions=${2:-3}
settle=3
seed=1735689864
build=${BUILD:-build}
lab=$build/halvarine-lab

if [ ! -x "$lab" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" -j "$(nproc)" --target halvarine-lab
fi
command -v Xvfb >/dev/null || { echo "viewer_cpu: Xvfb not found (apt-get install xvfb)"; exit 2; }

tmp=$(mktemp -d)
xvfb_pid=
viewer_pid=
cleanup() {
  [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
start_xvfb viewer_cpu 1280x1024x24 "$tmp"

ticks=$(getconf CLK_TCK)
# CPU ticks (user + system) of a process.
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# measure ARGS...: one viewer, one stretch; prints "viewer% xserver%".
measure() {
  DISPLAY=$display "$lab" view --seed "$seed" "$@" >"$tmp/out.txt" 2>"$tmp/err.txt" &
  viewer_pid=$!
  sleep "$settle"
  kill -0 "$viewer_pid" 2>/dev/null || { echo "viewer_cpu: the viewer ended early"; cat "$tmp/out.txt" "$tmp/err.txt"; exit 1; }
  local v0 x0 t0 v1 x1 t1
  v0=$(cpu_ticks "$viewer_pid"); x0=$(cpu_ticks "$xvfb_pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  v1=$(cpu_ticks "$viewer_pid"); x1=$(cpu_ticks "$xvfb_pid"); t1=$(date +%s.%N)
  # SDL turns SIGTERM into a quit: the viewer prints its last line and exits 0.
  kill -TERM "$viewer_pid"
  wait "$viewer_pid" || { echo "viewer_cpu: the viewer did not exit cleanly"; exit 1; }
  viewer_pid=
  awk -v v="$((v1 - v0))" -v x="$((x1 - x0))" -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
    'BEGIN { d = t1 - t0; printf "%.2f %.2f\n", 100 * v / hz / d, 100 * x / hz / d }'
}

echo "viewer_cpu: $lab on $display, $repetitions x ${seconds} s per phase after ${settle} s to settle, $(nproc) cores"
for phase in paused converged running; do
  results=()
  for r in $(seq "$repetitions"); do
    case $phase in
      paused) line=$(measure --paused) ;;
      converged) line=$(measure --speed max) ;;
      running) line=$(measure) ;;
    esac
    results+=("$line")
    echo "  $phase, run $r: viewer ${line% *} % of one core, X server ${line#* } %"
    [ "$phase" = paused ] || tail -n 1 "$tmp/out.txt" | sed 's/^/    /'
    if [ "$phase" = converged ] && ! grep -q '^view: converged' "$tmp/out.txt"; then
      echo "viewer_cpu: the run had not converged by the end of the stretch"; exit 1
    fi
  done
  printf '%s\n' "${results[@]}" | awk -v phase="$phase" '
    { v[NR] = $1; x[NR] = $2 }
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END { printf "%s: median viewer %.2f %% of one core, X server %.2f %%\n", phase, median(v, NR), median(x, NR) }'
done
