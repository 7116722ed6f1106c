#!/usr/bin/env bash
# The sizes of a run's pictures as GIF and as MP4 (docs/performance.md, "Video
# against GIF"): writes the table to docs/lab/video-sizes.md, or to $1.
# File sizes do not depend on the machine, so the table is exact.
#   scripts/video_sizes.sh [output.md]      (make video-sizes)
set -euo pipefail
cd "$(dirname "$0")/.."
lab=${LAB:-build/halvarine-lab}
out=${1:-docs/lab/video-sizes.md}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Sizes in KB below 1 MB, else in MB (1 KB = 1000 bytes).
size() {
  local bytes
  bytes=$(stat -c %s "$1")
  if [ "$bytes" -lt 1000000 ]; then
    echo "$(( (bytes + 500) / 1000 )) KB"
  else
    awk -v b="$bytes" 'BEGIN { printf "%.2f MB", b / 1000000 }'
  fi
}

# Pictures in a GIF: its image descriptors, walked block by block.
gif_frames() {
  python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
i = 13 + (3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0)
frames = 0
while data[i] != 0x3B:
    if data[i] == 0x21:  # an extension: its label, then sub-blocks
        i += 2
    else:  # an image: its descriptor, its local palette, the LZW code size, then sub-blocks
        frames += 1
        flags = data[i + 9]
        i += 10 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0) + 1
    while data[i]:
        i += data[i] + 1
    i += 1
print(frames)
PY
}

# One row: the label, the video's size in pixels, then the replay options.
row() {
  local label=$1 pixels=$2
  shift 2
  "$lab" replay "$@" --gif "$scratch/run.gif" --video "$scratch/run.mp4" > /dev/null 2>&1
  echo "| $label | $(gif_frames "$scratch/run.gif") | $(size "$scratch/run.gif") | $(size "$scratch/run.mp4")$pixels |"
}

{
  echo "| run | pictures | GIF | MP4 |"
  echo "|---|---:|---:|---:|"
  row '`--seed 1714564800` (the window'"'"'s model, every frame)' '' --seed 1714564800
  row 'the same, `--every 5`' '' --seed 1714564800 --every 5
  row '`--seed 1 --size 100 --every 20`' '' --seed 1 --size 100 --every 20
  row '`--seed 1 --size 1000 --draws indexed --max-steps 400000 --every 3600`' ' (2000 × 2000)' --seed 1 --size 1000 \
    --draws indexed --max-steps 400000 --every 3600
  row 'the same, `--every 36000`' ' (2000 × 2000)' --seed 1 --size 1000 --draws indexed --max-steps 400000 \
    --every 36000
} > "$scratch/table.md"
mv "$scratch/table.md" "$out"
echo "wrote $out"
