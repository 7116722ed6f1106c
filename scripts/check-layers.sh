#!/usr/bin/env bash
# Fails, naming the line, when a file includes a layer it may not use.
#
# Usage: scripts/check-layers.sh [ROOT]   (ROOT defaults to this checkout)
#
# The table of who may include whom is the one in docs/architecture.md,
# between its "layers: begin" and "layers: end" markers: one row per folder,
# the folders (or single headers) it may include in backticks. Every file
# under src/, bench/ and tests/ belongs to the longest folder in the table
# that holds it; a quoted include is written from src/ ("engine/world.h") or,
# for test and benchmark code, from the checkout ("tests/lab/lab_support.h"),
# and belongs to a folder the same way. A file may always include its own
# folder. <SDL...> headers count as the folder `<SDL>`, CLI11's <CLI/...> as
# `<CLI11>`.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

table=$(awk '/layers: begin/{on=1; next} /layers: end/{on=0} on && /^\| *`/' docs/architecture.md)
if [[ -z $table ]]; then
  echo "check-layers: no layer table in docs/architecture.md" >&2
  exit 2
fi

declare -A allowed=()
folders=()
while IFS= read -r row; do
  folder=$(cut -d'|' -f2 <<<"$row" | tr -d ' `')
  uses=$(cut -d'|' -f3 <<<"$row" | grep -o '`[^`]*`' | tr -d '`' | tr '\n' ' ' || true)
  folders+=("$folder")
  allowed[$folder]=" $uses "
done <<<"$table"

# The longest folder of the table that holds path ("" when none does).
owner() {
  local path=$1 best="" f
  for f in "${folders[@]}"; do
    if [[ $path == "$f" || $path == "$f"/* ]] && (( ${#f} > ${#best} )); then best=$f; fi
  done
  printf '%s' "$best"
}

failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

while IFS= read -r file; do
  rel=${file#src/}
  from=$(owner "$rel")
  if [[ -z $from ]]; then
    fail "$file: its folder is not in the layer table of docs/architecture.md"
    continue
  fi
  while IFS= read -r hit; do
    line=${hit%%:*}
    text=${hit#*:}
    if [[ $text =~ \#[[:space:]]*include[[:space:]]*\<(SDL[^\>]*)\> ]]; then
      target="<SDL>"
      if [[ $from != "$target" && ${allowed[$from]} != *" $target "* ]]; then
        fail "$file:$line: $text: only the display layer names SDL ($from may not)"
      fi
      continue
    fi
    if [[ $text =~ \#[[:space:]]*include[[:space:]]*\<CLI/[^\>]*\> ]]; then
      target="<CLI11>"
      if [[ ${allowed[$from]} != *" $target "* && ${allowed[$from]} != *" * "* ]]; then
        fail "$file:$line: $text: only the command layers name CLI11 ($from may not)"
      fi
      continue
    fi
    [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    header=${BASH_REMATCH[1]}
    if [[ -f src/$header ]]; then
      to=$(owner "$header")
    elif [[ ( $header == tests/* || $header == bench/* ) && -f $header ]]; then
      to=$(owner "$header")
    else
      fail "$file:$line: $text: write includes from src/ (\"engine/world.h\") or, for test code, from the checkout (\"tests/...\")"
      continue
    fi
    if [[ $to == "$from" || ${allowed[$from]} == *" $to "* || ${allowed[$from]} == *" $header "* ||
          ${allowed[$from]} == *" * "* ]]; then
      continue
    fi
    fail "$file:$line: $text: $from may not include $to (it may include:${allowed[$from]% })"
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find src bench tests -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.hpp' \) | sort)

if (( failures > 0 )); then
  echo "check-layers: $failures include(s) break the layers (docs/architecture.md, Layers)" >&2
  exit 1
fi
echo "check-layers: every include points down"
