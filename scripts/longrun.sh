#!/usr/bin/env bash
# The long run: the real program in a private Xvfb for a long while, its resident
# memory and CPU time (and the X server's) sampled from /proc every few seconds.
# Fails when the program's memory grows after the first minute, or when the
# program dies before the end. Not part of CI: it takes ten minutes by default.
#
#   scripts/longrun.sh [seconds [start-second]]
#
# seconds       how long to run (default 600)
# start-second  the calendar second the program is started at, frozen with
#               libfaketime. Default: 2025-01-01 00:04:24, the slowest to
#               converge of 20000 start seconds from 2025-01-01 00:00:00, with
#               766 frames (about 38 s). None of them failed to converge, so
#               the rest of the run measures the idle loop: one 50 ms sleep and
#               one poll per step until the window is closed.
#
# Environment: BUILD (default build) is the build folder; the program is built
# there (Release) if it is missing. LONGRUN_INTERVAL (default 5) is the sampling
# period in seconds; LONGRUN_SLACK_KB (default 256) the growth allowed for page
# noise; LONGRUN_OUT (default $BUILD/longrun) where samples.csv and stdout.txt go.
set -euo pipefail
cd "$(dirname "$0")/.."

duration=${1:-600}
start_second=${2:-1735689864}  # 766 frames: the longest of 20000 start seconds from 2025-01-01
interval=${LONGRUN_INTERVAL:-5}
slack_kb=${LONGRUN_SLACK_KB:-256}
build=${BUILD:-build}
out=${LONGRUN_OUT:-$build/longrun}
warmup=60
frame_ms=50

program=$build/halvarine
if [ ! -x "$program" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" -j "$(nproc)" --target halvarine
fi
libfaketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1 || true)
[ -n "$libfaketime" ] || { echo "longrun: libfaketime not found (apt-get install faketime)"; exit 2; }
command -v Xvfb >/dev/null || { echo "longrun: Xvfb not found (apt-get install xvfb)"; exit 2; }

mkdir -p "$out"
tmp=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
start_xvfb longrun 640x480x24 "$tmp"

# The wall clock stands still at the start second, so srand(time(NULL)) gets it
# whatever the start-up takes; the monotonic clock that SDL sleeps and counts
# ticks by stays real.
stamp=$(date -u -d "@$start_second" '+%Y-%m-%d %H:%M:%S')
DISPLAY=$display TZ=UTC LD_PRELOAD=$libfaketime FAKETIME="$stamp" FAKETIME_DONT_FAKE_MONOTONIC=1 \
  "$program" >"$out/stdout.txt" 2>"$out/stderr.txt" &
program_pid=$!

ticks=$(getconf CLK_TCK)
page_kb=$(( $(getconf PAGESIZE) / 1024 ))
# CPU seconds (user + system, all threads) of a process.
cpu_seconds() { awk -v t="$ticks" '{ sub(/.*\) /, ""); printf "%.2f", ($12 + $13) / t }' "/proc/$1/stat"; }
rss_kb() { awk -v p="$page_kb" '{ print $2 * p }' "/proc/$1/statm"; }

echo "seconds,rss_kb,cpu_s,xvfb_rss_kb,xvfb_cpu_s,lines" >"$out/samples.csv"
echo "longrun: $program on $display, start second $start_second ($stamp UTC), ${duration} s, samples every ${interval} s"
began=$(date +%s)
while :; do
  now=$(( $(date +%s) - began ))
  if ! kill -0 "$program_pid" 2>/dev/null; then
    wait "$program_pid" && status=0 || status=$?
    echo "longrun: FAILED: the program ended after ${now} s with status $status"
    cat "$out/stderr.txt"
    exit 1
  fi
  # stdout is block-buffered, so the line count lags the frames by up to one buffer.
  lines=$(wc -l <"$out/stdout.txt")
  echo "$now,$(rss_kb "$program_pid"),$(cpu_seconds "$program_pid"),$(rss_kb "$xvfb_pid"),$(cpu_seconds "$xvfb_pid"),$lines" \
    >>"$out/samples.csv"
  [ "$now" -ge "$duration" ] && break
  sleep "$interval"
done

# SDL turns SIGTERM into a quit event: the program closes its window, flushes its
# output and exits 0, as if the window had been closed.
kill -TERM "$program_pid"
wait "$program_pid" && status=0 || status=$?
program_pid=
[ "$status" -eq 0 ] || { echo "longrun: FAILED: exit status $status after SIGTERM"; exit 1; }

frames=$(wc -l <"$out/stdout.txt")
awk -F, -v warmup="$warmup" -v slack="$slack_kb" -v frames="$frames" -v frame_ms="$frame_ms" '
  NR == 1 { next }
  { t[++n] = $1; rss[n] = $2; cpu[n] = $3; xrss[n] = $4; xcpu[n] = $5 }
  END {
    # The frames phase: the program sleeps 50 ms per frame, so it lasts at
    # least frames * 50 ms; samples wholly inside it and wholly after it.
    frames_end = frames * frame_ms / 1000
    for (i = 1; i <= n; i++) {
      if (t[i] <= frames_end) last_frame_sample = i
      if (!first_idle && t[i] > frames_end * 1.2 + 5) first_idle = i
      if (!base && t[i] >= warmup) base = i
    }
    printf "frames: %d (statistics lines), about %.0f s of frame loop\n", frames, frames_end
    # From the second sample on: the first holds SDL, X and GL start-up.
    if (last_frame_sample > 2) {
      dt = t[last_frame_sample] - t[2]; dc = cpu[last_frame_sample] - cpu[2]
      printf "frame loop: %.1f%% of one core, %.2f ms CPU per frame at %.0f frames/s (program: SDL, GL and the model)\n", \
        100 * dc / dt, 1000 * dc / dt / (1000 / (frame_ms + 0.0)), 1000 / frame_ms
      printf "            X server: %.1f%% of one core\n", 100 * (xcpu[last_frame_sample] - xcpu[2]) / dt
    }
    if (first_idle && n > first_idle) {
      dt = t[n] - t[first_idle]; dc = cpu[n] - cpu[first_idle]
      printf "idle loop: %.2f%% of one core, %.3f ms CPU per 50 ms step; X server %.2f%%\n", \
        100 * dc / dt, 1000 * dc / dt / (1000 / (frame_ms + 0.0)), 100 * (xcpu[n] - xcpu[first_idle]) / dt
    }
    max = 0
    for (i = 1; i <= n; i++) if (rss[i] > max) max = rss[i]
    printf "resident memory: %d kB at the first sample, %d kB peak, %d kB at the end\n", rss[1], max, rss[n]
    if (!base) { print "run shorter than the first minute: no memory verdict"; exit 0 }
    grown = 0
    for (i = base + 1; i <= n; i++) if (rss[i] - rss[base] > grown) grown = rss[i] - rss[base]
    printf "after %d s: %d kB, most growth since %d kB (slack %d kB)\n", t[base], rss[base], grown, slack
    if (grown > slack) { print "longrun: FAILED: memory grows after the first minute"; exit 1 }
    print "longrun: passed"
  }' "$out/samples.csv"
echo "samples: $out/samples.csv"
