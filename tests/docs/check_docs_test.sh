#!/usr/bin/env bash
# The docs check against planted faults. A small page of examples passes as it
# is, then fails, naming the page and line, for a stale figure, a changed output
# shape, a failing example, a hand-edited generated table and a block that says
# not what it is; it passes when only a machine-dependent figure changes. A copy
# of the option tables fails when they drift from the programs' help.
#   check_docs_test.sh BIN_DIR [PYTHON]
set -euo pipefail
bin=$1
python=${2:-python3}
checkout=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# A copy of the pages (the option tables are read from it) and the fixture page.
copy() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree"
  cp -r "$checkout/docs" "$checkout/README.md" "$scratch/tree/"
  printf '| a | b |\n|---|---|\n| 1 | 2 |\n' >"$scratch/tree/docs/table.md"
  cat >"$scratch/tree/docs/fixture.md" <<'PAGE'
# Examples

```console
$ halvarine-lab replay --seed 1714564800 --every 300
likeness: 49.654041% unhappy: 17.430556%
likeness: 63.335609% unhappy: 5.763889%
likeness: 73.783688% unhappy: 0.000000%
```

<!-- docs-check: varies runs per second -->
```console
$ halvarine-lab ensemble --from 1714564800 --count 20 --jobs 2
runs: 20
converged: 20
frames to convergence: min 521 / median 581 / p90 633 / max 655
final likeness: mean 75.3817% / sd 1.3635%
runs per second: 2925.9 (2 workers, 1462.9 per worker)
```

```sh
halvarine-lab replay --seed 1 --size 20 --csv run.csv > /dev/null
test -s run.csv
```

```text
halvarine-lab replay (--seed N | --at DATE) [options]
```

<!-- docs-check: include table.md -->
| a | b |
|---|---|
| 1 | 2 |
<!-- docs-check: end -->
PAGE
}
# expect STATUS PATTERN NAME: runs the check on the fixture page of the copy.
expect() {
  local want=$1 pattern=$2 name=$3 got=0
  "$python" "$checkout/scripts/check-docs.py" --bin "$bin" --root "$scratch/tree" "$scratch/tree/docs/fixture.md" \
    >"$scratch/out" 2>&1 || got=$?
  if [[ $got != "$want" ]] || ! grep -q -- "$pattern" "$scratch/out"; then
    echo "FAIL $name: want status $want and '$pattern', got status $got:"
    cat "$scratch/out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}
# plant PAGE OLD NEW: replaces OLD (a fixed string) in the first line holding it.
plant() {
  "$python" - "$scratch/tree/$1" "$2" "$3" <<'PY'
import sys
path, old, new = sys.argv[1:]
lines = open(path, encoding="utf-8").read().split("\n")
for i, line in enumerate(lines):
    if old in line:
        lines[i] = line.replace(old, new, 1)
        break
else:
    sys.exit(f"planting failed: no '{old}' in {path}")
open(path, "w", encoding="utf-8").write("\n".join(lines))
PY
}

copy
expect 0 "The pages and the programs agree" "the pages as they are"

copy
plant docs/fixture.md "unhappy: 5.763889%" "unhappy: 5.7%"
expect 1 "docs/fixture.md:3: .*printed, at its line 2:" "a stale statistics line"

copy
plant docs/fixture.md "likeness: 73.783688% unhappy: 0.000000%" ""
expect 1 "where the page shows:" "a line the page leaves out"

copy
plant docs/fixture.md "median 581" "median 580"
expect 1 "docs/fixture.md:11: .*printed, at its line 3:" "a stale figure beside a machine-dependent one"

copy
plant docs/fixture.md "runs per second: 2925.9 (2 workers, 1462.9 per worker)" \
  "runs per second: 1.5 (2 workers, 0.75 per worker)"
expect 0 "The pages and the programs agree" "a machine-dependent rate, another value"

copy
plant docs/fixture.md "runs per second: 2925.9 (2 workers, 1462.9 per worker)" "runs per second: 2925.9 per worker"
expect 1 "printed, at its line 5:" "a machine-dependent rate, another shape"

copy
plant docs/fixture.md "--size 20" "--size 2"
expect 1 "docs/fixture.md:20: the block exits 2" "an example that no longer runs"

copy
plant docs/fixture.md "| 1 | 2 |" "| 1 | 3 |"
expect 1 "differs from table.md" "a generated table edited by hand"

copy
plant docs/fixture.md '```text' '```'
expect 1 "docs/fixture.md:25: a block without an info string" "a block that says not what it is"

copy
plant docs/lab.md '| `--every N` |' '| `--evry N` |'
expect 1 'the table names `replay --evry`' "a documented option the command does not take"
expect 1 '`replay --every` is in the command.s help but in no option table' "an option missing from the tables"

copy
plant docs/lab.md '| 20 |' '| 25 |'
expect 1 '`replay --fps` defaults to 20 in the help' "a default that differs from the help"

if [[ $failures != 0 ]]; then
  echo "$failures planted faults went unnoticed or were misreported"
  exit 1
fi
