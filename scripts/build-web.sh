#!/usr/bin/env bash
# Builds the browser edition (docs/web.md): the engine module with Emscripten
# in build-web/wasm, then the single page build-web/halvarine.html and the
# same page as files for a server in build-web/site/.
#
# Usage: scripts/build-web.sh   (make web installs the packages first)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${WEB_BUILD:-build-web}
jobs=${JOBS:-2}

# Debian's Emscripten runs its JavaScript optimiser on Debian's Node modules
# (acorn), which a Node from elsewhere does not look for by itself.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
# Its cache lives in its own folder under /usr/share; a user who may not write
# there gets one of their own.
if [[ ! -w /usr/share/emscripten/cache ]]; then
  export EM_CACHE=${EM_CACHE:-$HOME/.cache/halvarine-emscripten}
fi

if [[ ! -f $out/wasm/CMakeCache.txt ]]; then
  emcmake cmake -S src/web -B "$out/wasm" >/dev/null
fi
cmake --build "$out/wasm" -j "$jobs"
python3 scripts/web_bundle.py src/web/page "$out/wasm" "$out"
