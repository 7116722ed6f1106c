#!/usr/bin/env bash
# The layer check against planted faults: a scratch copy of the checkout passes
# as it is, then fails, naming the file and line, for each kind of include the
# layers forbid; and passes again when the table allows the include.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

copy() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree/docs" "$scratch/tree/scripts"
  cp -r "$checkout/src" "$checkout/bench" "$checkout/tests" "$scratch/tree/"
  cp "$checkout/docs/architecture.md" "$scratch/tree/docs/"
  cp "$checkout/scripts/check-layers.sh" "$scratch/tree/scripts/"
}
# expect STATUS PATTERN NAME: runs the check on the scratch tree.
expect() {
  local want=$1 pattern=$2 name=$3 got=0
  bash "$scratch/tree/scripts/check-layers.sh" "$scratch/tree" >"$scratch/out" 2>&1 || got=$?
  if [[ $got != "$want" ]] || ! grep -q -- "$pattern" "$scratch/out"; then
    echo "FAIL $name: want status $want and '$pattern', got status $got:"
    cat "$scratch/out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}
# plant FILE LINE: puts LINE after the first line of FILE in the scratch tree.
plant() {
  sed -i "1a $2" "$scratch/tree/$1"
}

copy
expect 0 "every include points down" "the checkout as it is"

copy
plant src/engine/world.h '#include "lab/sweep/sweep_plan.h"'
expect 1 'src/engine/world.h:2: #include "lab/sweep/sweep_plan.h": engine may not include lab' "an upward include"

copy
plant src/lab/sweep/sweep_plan.h '#include "viewer/core/timeline.h"'
expect 1 'sweep_plan.h:2: .*lab may not include viewer/core' "a sideways include between sibling layers"

copy
plant src/viewer/core/pace.h '#include "viewer/viewer.h"'
expect 1 'viewer/core may not include viewer' "a sub-folder reaching its parent"

copy
plant src/output/picture.h '#include "app/frame.h"'
expect 1 'output may not include app' "a window-program header in a writer"

copy
plant src/picture/palette.h '#include "gfx/canvas.h"'
expect 1 'palette.h:2: .*picture may not include gfx' "the picture layer reaching the window's canvas"

copy
plant src/picture/pixel_buffer.cpp '#include <SDL.h>'
expect 1 'pixel_buffer.cpp:2: #include <SDL.h>: only the display layer names SDL' "SDL named in the picture layer"

copy
plant src/engine/params.cpp '#include "world.h"'
expect 1 'params.cpp:2: #include "world.h": write includes from src/' "an include not written from src/"

copy
plant src/run/run.cpp '#include <SDL.h>'
expect 1 'run.cpp:2: #include <SDL.h>: only the display layer names SDL' "SDL named outside the display layer"

copy
plant src/run/model_options.cpp '#include <CLI/CLI.hpp>'
expect 1 'model_options.cpp:2: #include <CLI/CLI.hpp>: only the command layers name CLI11' "CLI11 named in the run layer"

copy
plant bench/scaling.cpp '#include "tests/model/grid_fixture.h"'
expect 1 'bench may not include tests' "a benchmark reaching into the tests"

copy
plant src/engine/world.h '#include "run/run.h"'
sed -i 's/^| `engine` | |$/| `engine` | `run` |/' "$scratch/tree/docs/architecture.md"
expect 0 "every include points down" "an include the table allows"

copy
sed -i '/layers: begin/,/layers: end/d' "$scratch/tree/docs/architecture.md"
expect 2 "no layer table" "a missing table"

exit $((failures > 0))
