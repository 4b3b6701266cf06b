#!/usr/bin/env bash
# flame_graph.sh: times call-graph's flame graph of a large recording, 100,000
# samples 60 frames deep (made by flame_graph_bench.cpp), and fails when its
# writing takes a second or more, or its file is 2 MB or more. Then, where
# headless Chromium is installed, it times the browser opening the file at
# an address that searches it, best of five, less the time that it takes to
# open a picture of three frames (the browser's own start), and fails when
# that takes a second or more.
#
#   bench/flame_graph.sh [build folder]   (default: build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target flame_graph_bench >/dev/null
bench=$build/bench/flame_graph_bench

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

read -r seconds bytes frames merged stacks < <("$bench" "$scratch/large.svg")
echo "flame graph of 100,000 samples 60 frames deep, $stacks distinct stacks:"
echo "  written in $seconds s (goal: under 1 s), $bytes bytes (goal: under 2,000,000)"
echo "  $frames frames drawn, $merged narrower than a pixel merged into their callers"
awk -v s="$seconds" 'BEGIN { exit !(s < 1) }' ||
  { echo "flame_graph.sh: the flame graph took a second or more to write" >&2; exit 1; }
((bytes < 2000000)) || { echo "flame_graph.sh: the flame graph's file is 2 MB or more" >&2; exit 1; }

browser=$(command -v chromium-headless-shell || command -v chromium || true)
if [[ -z $browser ]]; then
  echo "  no headless Chromium: the browser's time is not measured"
  exit 0
fi
# The least picture that the script draws, of main alone.
"$bench" --small "$scratch/small.svg" >/dev/null

# Microseconds that the browser takes, best of five, to open the picture
# $1 at the address's fragment $2 and write its document once its script
# has run.
best_microseconds() {
  local best=0 run start elapsed
  for run in 1 2 3 4 5; do
    start=${EPOCHREALTIME/./}
    "$browser" --headless --no-sandbox --disable-gpu --user-data-dir="$scratch/profile" \
      --dump-dom "file://$1#$2" >"$scratch/document.xml" 2>/dev/null ||
      { echo "flame_graph.sh: $browser could not open $1" >&2; exit 1; }
    elapsed=$((${EPOCHREALTIME/./} - start))
    if ((run == 1 || elapsed < best)); then best=$elapsed; fi
  done
  echo "$best"
}

large=$(best_microseconds "$scratch/large.svg" "search=step1")
grep -q 'Matched: [0-9]' "$scratch/document.xml" ||
  { echo "flame_graph.sh: the browser's document says no matched share" >&2; exit 1; }
small=$(best_microseconds "$scratch/small.svg" "")
opened=$((large - small))
printf '  opened and searched in %d.%03d s beyond the browser'"'"'s start of %d.%03d s (goal: under 1 s)\n' \
  $((opened / 1000000)) $((opened / 1000 % 1000)) $((small / 1000000)) $((small / 1000 % 1000))
((opened < 1000000)) ||
  { echo "flame_graph.sh: the browser took a second or more to open and search the flame graph" >&2; exit 1; }
