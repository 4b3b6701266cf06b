# shellcheck shell=bash
# timing.sh: the timing of bench/'s scripts, which source it: the best of
# several runs of two commands taken in turn, their ratio against a goal,
# and a command's peak memory; and call-graph built for them. A failure
# names the script that sourced it.

# Builds call-graph as the benchmarks time it, in the build folder $1, and
# sets `call_graph`, the program; `awk`, mawk (Debian's default awk) where it
# is installed, else the system's; and `scratch`, a folder removed at the
# script's exit.
build_call_graph() {
  cmake --preset bench -B "$1" >/dev/null
  cmake --build "$1" --target call-graph >/dev/null
  call_graph=$1/tools/call-graph/call-graph
  if command -v mawk >/dev/null; then awk=mawk; else awk=awk; fi
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
}

# The best of seven runs' wall-clock times, in microseconds, of the command
# that the array named $1 holds and of the one that $2 holds, as "FIRST
# SECOND". Their runs alternate, so that both meet the same load of the
# machine.
best_microseconds() {
  local -n first=$1 second=$2
  local best_first='' best_second='' run
  for run in 1 2 3 4 5 6 7; do
    best_first=$(fastest "$best_first" "${first[@]}")
    best_second=$(fastest "$best_second" "${second[@]}")
  done
  echo "$best_first $best_second"
}

# The lesser of $1 (empty for none) and the microseconds that the command
# after it takes; a command that fails stops the benchmark.
fastest() {
  local best=$1 start elapsed
  shift
  start=${EPOCHREALTIME/./}
  "$@" >/dev/null || { echo "$(basename "$0"): $* failed" >&2; return 1; }
  elapsed=$((${EPOCHREALTIME/./} - start))
  if [[ -z $best ]] || ((elapsed < best)); then best=$elapsed; fi
  echo "$best"
}

# Microseconds $1 as seconds, to the millisecond.
seconds() { printf '%d.%03d s' $(($1 / 1000000)) $(($1 / 1000 % 1000)); }

# The peak resident memory of a command, in KiB.
peak_kib() {
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}

# Times the command of the array named $2 against that of $3 as
# best_microseconds does, prints both times, labelled $4 and $5, and their
# ratio, and fails, saying $6, when the ratio is over $1 thousandths. This
# machine's speed moves from moment to moment: a ratio over its goal is
# measured again, twice at most, and only three over it fail.
check_ratio() {
  local goal=$1 attempt first second per_mille
  for attempt in 1 2 3; do
    read -r first second < <(best_microseconds "$2" "$3")
    per_mille=$((1000 * second / first))
    printf '  %-34s  %s\n  %-34s  %s\n' "$4" "$(seconds "$first")" "$5" "$(seconds "$second")"
    printf '  the ratio: %d.%03d (goal: at most %d.%03d)\n' $((per_mille / 1000)) $((per_mille % 1000)) \
      $((goal / 1000)) $((goal % 1000))
    ((per_mille > goal)) || return 0
  done
  echo "$(basename "$0"): $6" >&2
  exit 1
}
