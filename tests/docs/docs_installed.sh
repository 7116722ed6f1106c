#!/usr/bin/env bash
# Installs the build into a scratch prefix, as `make install` does into
# /usr/local, and runs the docs check with that prefix's bin/ first on PATH.
#   docs_installed.sh BUILD_DIR [PYTHON]
set -euo pipefail
build=$1
python=${2:-python3}
root=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for program in halvarine halvarine-lab; do
  [ -x "$prefix/bin/$program" ] || { echo "make install left no $program in bin/"; exit 1; }
done
"$python" "$root/scripts/check-docs.py" --bin "$prefix/bin"
