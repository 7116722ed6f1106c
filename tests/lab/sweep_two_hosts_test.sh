#!/usr/bin/env bash
# A sweep spread over two hosts gives the files of one process, byte for byte.
#
# The two hosts are network namespaces made here: each holds one end of a veth
# pair whose other end sits on a bridge, with an address of its own, so that
# the only way between them is TCP over that bridge. mpirun starts inside the
# first; Open MPI reaches the second through a launch agent that enters its
# namespace where it would otherwise ssh to a machine, and the processes may
# talk only TCP on the bridge's subnet. Both hosts see this file system, so the
# files compare directly.
#
# That both hosts took part is checked twice: every process notes the
# namespace it runs in, and a second two-host sweep, whose processes on the
# second host are given another seed, must write other rows; so rows computed
# there reach the first process's files.
#
# Usage: sweep_two_hosts_test.sh HALVARINE_LAB [SIZE MAX_STEPS]: the sweep's
# world size and cap, smaller in the sanitizer tree, whose worlds check every
# step. Needs root (or CAP_NET_ADMIN) and Open MPI's mpirun; exits 77 (skipped)
# with the reason when this machine refuses to make namespaces, veths or
# bridges.
set -euo pipefail

lab=${1:?usage: sweep_two_hosts_test.sh HALVARINE_LAB [SIZE MAX_STEPS]}
lab=$(realpath "$lab")
size=${2:-60}
max_steps=${3:-1000000}
for tool in ip mpirun cmp; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

# Names unique to this run, so that runs side by side (two build trees) never
# meet: interface names stay within the kernel's 15 characters.
id=$$
ns_a=halvarine-$id-a
ns_b=halvarine-$id-b
bridge=hv${id}br
veth_a=hv${id}a
veth_b=hv${id}b
# RFC 2544's range for benchmarking networks: never a real host's. The
# addresses live only inside the two namespaces, so other runs may use them too.
subnet=198.18.0.0/24
addr_a=198.18.0.1
addr_b=198.18.0.2

# What runs killed outright left behind (a CTest time-out kills without a
# signal a trap could see): namespaces whose run has ended, their processes,
# and their bridges. Deleting a namespace deletes the veth end inside it, and
# with it its peer.
for ns in $(ip netns list 2>/dev/null | grep -o '^halvarine-[0-9]*-[ab]' || true); do
  run=${ns#halvarine-}
  run=${run%-?}
  kill -0 "$run" 2>/dev/null && continue
  for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null || true; done
  ip netns del "$ns" 2>/dev/null || true
  ip link del "hv${run}br" 2>/dev/null || true
done

scratch=$(mktemp -d)
cleanup() {
  local ns pid
  for ns in "$ns_a" "$ns_b"; do
    # Whatever of the job outlived mpirun (only processes this test started
    # can be inside its namespaces).
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null || true; done
  done
  ip netns del "$ns_a" 2>/dev/null || true
  ip netns del "$ns_b" 2>/dev/null || true
  ip link del "${veth_a}0" 2>/dev/null || true
  ip link del "${veth_b}0" 2>/dev/null || true
  ip link del "$bridge" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Each step of making the two hosts; a refusal is printed and skips the test.
step() {
  local err
  if ! err=$("$@" 2>&1); then
    echo "SKIP: this machine refuses the test's network namespaces: '$*': ${err:-no reason given}"
    exit 77
  fi
}
step ip netns add "$ns_a"
step ip netns add "$ns_b"
step ip link add "$bridge" type bridge
step ip link set "$bridge" up
for side in "$ns_a $veth_a $addr_a" "$ns_b $veth_b $addr_b"; do
  read -r ns veth addr <<< "$side"
  step ip link add "${veth}0" type veth peer name "${veth}1"
  step ip link set "${veth}0" master "$bridge" up
  step ip link set "${veth}1" netns "$ns"
  step ip -n "$ns" addr add "$addr/24" dev "${veth}1"
  step ip -n "$ns" link set "${veth}1" up
  step ip -n "$ns" link set lo up
done

# The bridge must carry TCP from one host to the other; where a firewall drops
# bridged traffic (br_netfilter) Open MPI would only wait, so say so at once.
# Nothing listens on the port: a refusal is the second host's kernel answering.
answer=$(ip netns exec "$ns_a" timeout 5 env LC_ALL=C bash -c "exec 3<>/dev/tcp/$addr_b/9" 2>&1 || true)
if [[ $answer != *"Connection refused"* ]]; then
  echo "FAIL: no TCP from $addr_a to $addr_b across the bridge $bridge (${answer:-no answer in 5 s});" \
    "is bridged traffic filtered (sysctl net.bridge.bridge-nf-call-iptables, the FORWARD chain)?"
  exit 1
fi

# Open MPI runs the agent as `agent HOST COMMAND...`, with the command a line
# for a shell, as ssh would.
cat > "$scratch/agent" <<AGENT
#!/bin/sh
host=\$1
shift
case \$host in
  $addr_a) ns=$ns_a ;;
  $addr_b) ns=$ns_b ;;
  *) echo "agent: no host \$host" >&2; exit 1 ;;
esac
exec ip netns exec "\$ns" /bin/sh -c "\$*"
AGENT
# Every process notes its rank and namespace, then becomes the lab. With
# SKEW_SECOND_HOST set, processes on the second host get the next seed.
cat > "$scratch/process" <<'PROCESS'
#!/bin/bash
here=$(ip netns identify $$)
echo "$here" > "$RANKS/$OMPI_COMM_WORLD_RANK"
args=("$@")
if [ -n "${SKEW_SECOND_HOST:-}" ] && [ "$here" = "$SECOND_HOST" ]; then
  for ((i = 1; i < ${#args[@]}; ++i)); do
    [ "${args[$((i - 1))]}" = --seed ] && args[$i]=$((args[$i] + 1))
  done
fi
exec "${args[@]}"
PROCESS
chmod +x "$scratch/agent" "$scratch/process"
printf '%s slots=1\n%s slots=1\n' "$addr_a" "$addr_b" > "$scratch/hosts"

export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
export SECOND_HOST=$ns_b

# Two options vary (12 points), three replicates. The second host asks for
# runs as soon as it starts, but the first process runs some meanwhile: by
# default the three runs that reach the cap of a million steps (runs 15 to 17)
# take most of a second, so that runs are left for it even on a busy machine,
# while the test still takes seconds.
sweep=(sweep --size "$size" --threshold 0.2:0.7:0.1 --vacancy "0.1,0.25" --runs 3 --seed 11 --max-steps "$max_steps")
# Makes the folder NAME and points the sweep's three files into it.
into() {
  mkdir "$scratch/$1"
  files=(--csv "$scratch/$1/runs.csv" --summary "$scratch/$1/points.csv" --plot "$scratch/$1/plot.svg")
}

# Every sweep has a time limit, together well within CTest's (300 s), so that
# the test ends itself and cleans up.
into alone
if ! timeout 90 "$lab" "${sweep[@]}" --jobs 1 "${files[@]}" > "$scratch/alone/out"; then
  echo "FAIL: the one-process sweep failed or took over 90 s"
  exit 1
fi

two_hosts() {
  local name=$1
  into "$name"
  mkdir "$scratch/$name/ranks"
  # Open MPI keeps part of its runtime until the process ends (see the one-host
  # test in sweep_test.cpp); the sanitizer tree checks everything else.
  if ! RANKS=$scratch/$name/ranks ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
      timeout 90 ip netns exec "$ns_a" mpirun --hostfile "$scratch/hosts" -np 2 \
      --mca plm_rsh_agent "$scratch/agent" --mca btl tcp,self \
      --mca btl_tcp_if_include "$subnet" --mca oob_tcp_if_include "$subnet" \
      "$scratch/process" "$lab" "${sweep[@]}" "${files[@]}" > "$scratch/$name/out" 2>&1; then
    echo "FAIL: the two-host sweep ($name) failed or took over 90 s:"
    cat "$scratch/$name/out"
    exit 1
  fi
}

failed=0
fail() { echo "FAIL: $*"; failed=1; }

two_hosts two
for file in runs.csv points.csv plot.svg; do
  cmp "$scratch/alone/$file" "$scratch/two/$file" || fail "two hosts' $file differs from one process's"
done
for rank in 0 1; do
  expected=$ns_a
  [ "$rank" = 1 ] && expected=$ns_b
  found=$(cat "$scratch/two/ranks/$rank" 2>/dev/null || echo "no note")
  [ "$found" = "$expected" ] || fail "process $rank ran in '$found', not in $expected"
done
grep -q '^runs per second: .* (2 workers,' "$scratch/two/out" || fail "the sweep did not report 2 workers"

SKEW_SECOND_HOST=1 two_hosts skewed
[ "$(wc -l < "$scratch/skewed/runs.csv")" = "$(wc -l < "$scratch/alone/runs.csv")" ] ||
  fail "the skewed sweep wrote another number of rows"
# Only the rows the second host ran differ, and how many it gets depends on
# timing; at least one must.
skewed_rows=$(diff "$scratch/alone/runs.csv" "$scratch/skewed/runs.csv" | grep -c '^>' || true)
[ "$skewed_rows" -gt 0 ] || fail "rows computed on the second host never reached the files"

if [ "$failed" -ne 0 ]; then
  echo "--- one process:"; cat "$scratch/alone/out"
  echo "--- two hosts:"; cat "$scratch/two/out"
  exit 1
fi
echo "two hosts ($ns_a, $ns_b over TCP on $subnet): the sweep's files are those of one process;" \
  "with another seed on the second host, $skewed_rows of $(($(wc -l < "$scratch/alone/runs.csv") - 1)) rows changed"
