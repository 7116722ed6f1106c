#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Halvarine need,
# when any is missing. Runs apt-get as root (or through sudo).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libgl1-mesa-dri           # SDL 2 and a software OpenGL for its renderer
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev libpng-dev libgif-dev    # the lab tool
  libexpat1-dev                         # networks from GraphML files
  libopenmpi-dev openmpi-bin            # sweeps over many processes
  iproute2                              # the two-host sweep test's network namespaces (ip netns)
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev  # the lab's H.264 video (libx264 comes with libavcodec)
  xvfb libx11-dev netpbm faketime       # the real-window tests: X server, Xlib grabs, PNG, clock
  libsdl2-ttf-dev fonts-dejavu-core libxtst-dev  # the viewer's text and font; key presses in its tests
  python3                               # the docs check and the scripts that write the docs' tables
  python3-dev python3-venv python3-pip python3-setuptools pybind11-dev  # the Python module (make python)
  python3-numpy python3-pandas python3-tqdm python3-pytest python3-pil  # its arrays, tables, progress bars and tests
  python3-networkx                      # networks written and measured by NetworkX, to hold the readers and metrics to
  python3-matplotlib python3-nbconvert python3-ipykernel                 # the example notebook, run by the tests
  emscripten chromium                   # the browser edition (make web) and its tests in headless Chromium
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node.js and npm drive the browser tests (tests/web). A Node.js installed from
# elsewhere brings its own npm, which Debian's npm package would clash with:
# each is installed only when its command is missing.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
