#!/usr/bin/env bash
# call_graph_gprof.sh: times call-graph drawing a real profile against gprof
# writing the text that it reads. The profile is that of GoogleTest's own
# samples, GoogleTest with them, built with -pg: some 3,000 functions,
# templates, a cycle, and too short a run for any sample, as a C++ test
# suite's is. gprof writes its call graph (-b -q, the text that call-graph
# reads) and call-graph draws it with its default thresholds as DOT, best of
# seven runs each, their runs alternating so that both meet the same load.
# It prints both times and their ratio, and fails when call-graph takes more
# than half of gprof's time.
#
#   bench/call_graph_gprof.sh [build folder]   (default: build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
goal=0.5
cmake --preset bench -B "$build" >/dev/null
if ! built=$(cmake --build "$build" --target call-graph googletest_samples 2>&1); then
  echo "$built" >&2
  echo "call_graph_gprof.sh: call-graph or GoogleTest's samples could not be built (the samples need Debian's googletest package)" >&2
  exit 1
fi
build=$(cd "$build" && pwd)
call_graph=$build/tools/call-graph/call-graph
samples=$build/bench/googletest_samples

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$samples" >/dev/null
gprof -b -q "$samples" gmon.out >call-graph.txt

# Microseconds $1 as seconds, to the millisecond.
seconds() { printf '%d.%03d s' $(($1 / 1000000)) $(($1 / 1000 % 1000)); }

# Runs the command given, its output thrown away, and stops the benchmark
# when it fails; sets `elapsed` to the microseconds that it took.
timed() {
  local start=${EPOCHREALTIME/./}
  "$@" >/dev/null || { echo "call_graph_gprof.sh: $* failed" >&2; exit 1; }
  elapsed=$((${EPOCHREALTIME/./} - start))
}

best_gprof=0 best_call_graph=0
for run in 1 2 3 4 5 6 7; do
  timed gprof -b -q "$samples" gmon.out
  if ((run == 1 || elapsed < best_gprof)); then best_gprof=$elapsed; fi
  timed "$call_graph" dot call-graph.txt
  if ((run == 1 || elapsed < best_call_graph)); then best_call_graph=$elapsed; fi
done

functions=$(grep '^\[[0-9]*\] ' call-graph.txt | grep -cv ' as a whole> ')
echo "GoogleTest's samples built with -pg: $functions functions in gprof's call graph, $(wc -c <call-graph.txt) bytes"
echo "gprof -b -q, writing the call graph:   $(seconds "$best_gprof")"
echo "call-graph dot, reading and drawing it: $(seconds "$best_call_graph")"
ratio=$(awk -v a="$best_call_graph" -v b="$best_gprof" 'BEGIN { printf "%.3f", a / b }')
echo "ratio: $ratio (goal: at most $goal)"
awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r <= g) }' ||
  { echo "call_graph_gprof.sh: call-graph takes more than $goal of gprof's time" >&2; exit 1; }
