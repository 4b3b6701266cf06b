#!/usr/bin/env bash
# startup.sh: racine's start-up and exit against the floor, a program built the
# same way that prints the same twelve lines with one call. Both are counted in
# instructions by valgrind's callgrind, which is deterministic for a binary.
# Prints both counts and their ratio; exits 1 when the ratio is over the goal.
#
#   bench/startup.sh [build folder]     (default: build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."

goal=1.25
build=${1:-build/bench}
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target racine startup_floor >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Instructions that one run of the program executes, start-up and exit
# included. The profiling timer's SIGPROF now and then ends a run under
# valgrind: only a run that exits 0 counts, and one that the timer ended is
# run again. The subshell, not this script, waits for valgrind, so that
# bash's word on such a run ("Profiling timer expired") goes to the log and
# reads as no failure.
instructions() {
  local program=$1 attempt
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    if (cd "$scratch" && valgrind --tool=callgrind --callgrind-out-file=callgrind.out \
      "$program" >/dev/null 2>valgrind.log; status=$?; exit "$status") 2>>"$scratch/retries.log"; then
      sed -n 's/^summary: //p' "$scratch/callgrind.out"
      return
    fi
  done
  echo "startup.sh: $program never ran to its end under valgrind" >&2
  exit 2
}

racine=$(instructions "$PWD/$build/racine")
floor=$(instructions "$PWD/$build/bench/startup_floor")
ratio=$(awk -v r="$racine" -v f="$floor" 'BEGIN { printf "%.3f", r / f }')
echo "racine:        $racine instructions"
echo "startup floor: $floor instructions"
echo "ratio:         $ratio (goal: at most $goal)"
awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r <= g) }'
