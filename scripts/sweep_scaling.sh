#!/usr/bin/env bash
# How a sweep's throughput grows with processes and threads: the same sweep on
# one worker, on P threads of one process, and on P MPI processes of one
# thread each, every configuration several times. Prints each run's rate (the
# sweep's own "runs per second", which leaves out mpirun's start) and its wall
# time, then the medians and the ratio to P times one worker. Every run's CSV
# must be byte for byte the first one's; the script fails otherwise.
#
#   scripts/sweep_scaling.sh [processes [repetitions]]
#
# processes    P, the processes and threads to compare with one (default: the
#              number of cores)
# repetitions  runs of each configuration (default 3)
#
# Environment: BUILD (default build) is the build folder; halvarine-lab is built
# there (Release) if it is missing. SWEEP_ARGS replaces the sweep's model
# options (default: thresholds 0.2 to 0.45 at 300 x 300, 200 replicates, some
# 15 s on one core of the development machine).
set -euo pipefail
cd "$(dirname "$0")/.."

processes=${1:-$(nproc)}
repetitions=${2:-3}
build=${BUILD:-build}
args=${SWEEP_ARGS:---threshold 0.2:0.45:0.05 --size 300 --runs 200 --seed 1}

lab=$build/halvarine-lab
if [ ! -x "$lab" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" -j "$(nproc)" --target halvarine-lab
fi
command -v mpirun >/dev/null || { echo "sweep_scaling: mpirun not found (apt-get install openmpi-bin)"; exit 2; }
# Open MPI refuses root without these.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# configuration name, then the command before "halvarine-lab"
configurations=(
  "1 worker|"
  "$processes threads|"
  "1 MPI process|mpirun -np 1"
  "$processes MPI processes|mpirun --oversubscribe -np $processes"
)
jobs_for() {
  case "$1" in
    "$processes threads") echo "$processes" ;;
    *) echo 1 ;;
  esac
}

echo "sweep: $args"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'); load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-20s %-5s %12s %9s\n' configuration rep "runs/s" "wall s"
declare -A medians
for entry in "${configurations[@]}"; do
  name=${entry%%|*}
  launcher=${entry#*|}
  jobs=$(jobs_for "$name")
  rates=()
  for rep in $(seq 1 "$repetitions"); do
    csv=$work/runs.csv
    rm -f "$csv" "$csv.sweep.json"
    start=$(date +%s.%N)
    # shellcheck disable=SC2086  # the launcher and the options are words
    $launcher "$lab" sweep $args --jobs "$jobs" --csv "$csv" >"$work/out.txt" 2>"$work/err.txt"
    end=$(date +%s.%N)
    rate=$(sed -n 's/^runs per second: \([0-9.]*\).*/\1/p' "$work/out.txt")
    [ -n "$rate" ] || { echo "sweep_scaling: no rate from $name"; cat "$work/out.txt" "$work/err.txt"; exit 1; }
    if [ -f "$work/first.csv" ]; then
      cmp -s "$csv" "$work/first.csv" || { echo "sweep_scaling: $name gave another CSV"; exit 1; }
    else
      cp "$csv" "$work/first.csv"
    fi
    printf '%-20s %-5s %12s %9.2f\n' "$name" "$rep" "$rate" "$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')"
    rates+=("$rate")
  done
  medians[$name]=$(printf '%s\n' "${rates[@]}" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}')
done

echo
echo "medians (runs/s) and their ratio to $processes x the same on one worker:"
ratio() { awk -v many="$1" -v one="$2" -v p="$processes" 'BEGIN {print many / (p * one)}'; }
one=${medians["1 worker"]}
one_mpi=${medians["1 MPI process"]}
printf '  %-20s %10s\n' "1 worker" "$one"
printf '  %-20s %10s  %.3f of %d x 1 worker\n' "$processes threads" "${medians["$processes threads"]}" \
  "$(ratio "${medians["$processes threads"]}" "$one")" "$processes"
printf '  %-20s %10s\n' "1 MPI process" "$one_mpi"
printf '  %-20s %10s  %.3f of %d x 1 MPI process\n' "$processes MPI processes" "${medians["$processes MPI processes"]}" \
  "$(ratio "${medians["$processes MPI processes"]}" "$one_mpi")" "$processes"
echo "every CSV identical"
