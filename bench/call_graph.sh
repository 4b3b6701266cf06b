#!/usr/bin/env bash
# call_graph.sh: times call-graph on a synthetic call graph of a large program
# against awk splitting the same file into fields, in the same run, and shows
# that its memory follows the number of functions, not the size of the file.
# The awk is mawk, Debian's default awk, when it is installed, else the
# system's awk. It prints the times and their ratio, and leaves the verdict to
# the reader: on a loaded machine the two trade places by a few per cent.
# Then it times the drawing of the same graph with all its functions in one
# cycle against the drawing of the graph without it, and fails when the cycle
# takes more than twice the time: the weighing of a cycle's inside must not
# cost a pass over the cycle per member. Last, it times the comparison of two
# runs of the graph against the reading of one, and fails when it takes more
# than two and a half times as long; its memory follows both runs' functions.
# Then it times the reading of 100 MB of perf script's text of sampled stacks
# against awk splitting it into fields, and fails when it takes more than
# one and a half times as long; its memory follows the distinct frames and
# stacks, not the size of the text.
# A ratio over its goal is measured again before it fails (see timing.sh).
#
#   bench/call_graph.sh [build folder] [functions]   (default: build/bench, 220000)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
functions=${2:-220000}
source bench/timing.sh
build_call_graph "$build"

# gprof -b's output for a program of $1 functions: function i is called by
# i/2, and calls 2i and 2i+1, each arc listed in both blocks as gprof lists
# it. With $2 = lean, the blocks leave out their callees' lines, which repeat
# the arcs: a smaller file of the same graph. With $2 = cycle, each function
# without callees calls function 1 back, which makes all of them one cycle,
# whose arcs gprof lists with their counts alone. With $2 = later, a later
# run of the graph: every tenth function is called twice as often. Function
# 1 is racine's racineCarre, called by main.
synthetic() {
  awk -v n="$1" -v form="$2" '
    function name(i) {
      return (i == 1 ? "racineCarre(int)" : "ns" i % 97 "::fn" i "(long)") \
        (form == "cycle" ? " <cycle 1>" : "")
    }
    function calls(i) {
      return form == "later" && i % 10 == 0 ? 4 : 2
    }
    function arc(i, count) {
      if (form == "cycle")
        printf "                               %7d             %s [%d]\n", count, name(i), i + 1
      else
        printf "                0.00    0.00 %7d/%-7d       %s [%d]\n", count, count, name(i), i + 1
    }
    BEGIN {
      print "\t\t\tCall graph\n\n\ngranularity: each sample hit covers 2 byte(s) no time propagated\n"
      print "index % time    self  children    called     name"
      leaves = n - int(n / 2)
      if (form == "cycle") {
        printf "[%d]      0.0    0.00    0.00       1+%d   <cycle 1 as a whole> [%d]\n", \
          n + 2, 2 * (n - 1) + leaves, n + 2
        for (i = 1; i <= n; i++)
          printf "                0.00    0.00 %7d             %s [%d]\n", 2, name(i), i + 1
        print "-----------------------------------------------"
      }
      print "                0.00    0.00       1/1           main [1]"
      for (i = 1; i <= n; i++) {
        if (i > 1) arc(int(i / 2), calls(i))
        if (i == 1 && form == "cycle")
          for (leaf = int(n / 2) + 1; leaf <= n; leaf++) arc(leaf, 1)
        called = i == 1 && form == "cycle" ? 1 + leaves : calls(i)
        printf "[%d] %8.1f %7.2f %7.2f %7d         %s [%d]\n", i + 1, 0, 0, 0, called, name(i), i + 1
        if (form != "lean" && 2 * i <= n) arc(2 * i, calls(2 * i))
        if (form != "lean" && 2 * i + 1 <= n) arc(2 * i + 1, calls(2 * i + 1))
        if (form == "cycle" && 2 * i > n) arc(1, 1)
        print "-----------------------------------------------"
      }
      print "\f\nIndex by function name\n"
    }'
}

# perf script's text of $1 MB of sampled stacks, in its default fields: each
# sample's stack is one of $3 shapes, 8 to 30 frames deep from main, of $2
# functions of a C++ program and its C library.
synthetic_stacks() {
  awk -v megabytes="$1" -v pool="$2" -v shapes="$3" '
    BEGIN {
      limit = megabytes * 1000000
      for (s = 0; size < limit; s++) {
        line = sprintf("prog 4242 %d.%06d: %10d cpu-clock: \n", 1000 + int(s / 1000000), s % 1000000, 1010101)
        size += length(line)
        printf "%s", line
        shape = (s * 7919) % shapes
        seed = shape
        depth = 8 + shape % 23
        frames = ""
        for (d = 1; d <= depth; d++) {
          seed = (seed * 1103515245 + 12345) % 2147483648
          k = d == 1 ? 0 : 1 + seed % pool
          frames = sprintf("\t%16x %s+0x%x (%s)\n", 4096 + k * 64 + d, \
            k == 0 ? "main" : "ns" k % 7 "::work" k "(long, int)", d, \
            k % 5 == 1 ? "/usr/lib/x86_64-linux-gnu/libc.so.6" : "/home/user/prog") frames
        }
        size += length(frames) + 1
        printf "%s\n", frames
      }
    }'
}

# What is timed, against what.
splitting=("$awk" '{n += NF} END {print n}' "$scratch/graph.txt")
listing=("$call_graph" arcs "$scratch/graph.txt")
drawing=("$call_graph" dot "$scratch/graph.txt")
drawing_cycle=("$call_graph" dot "$scratch/cycle.txt")
comparing=("$call_graph" dot --base "$scratch/graph.txt" "$scratch/later.txt")

synthetic "$functions" full >"$scratch/graph.txt"
synthetic "$functions" lean >"$scratch/lean.txt"
synthetic $((functions / 2)) full >"$scratch/half.txt"
megabytes=$(($(stat -c %s "$scratch/graph.txt") / 1000000))

read -r awk_time reader_time < <(best_microseconds splitting listing)
echo "call graph of $functions functions, $megabytes MB:"
printf "  %-20s %s\n" "$awk '{n += NF}'" "$(seconds "$awk_time")"
echo "  call-graph arcs      $(seconds "$reader_time")"
reader_per_mille=$((1000 * reader_time / awk_time))
printf '  call-graph took %d.%03d of the time of %s\n' $((reader_per_mille / 1000)) \
  $((reader_per_mille % 1000)) "$awk"
for file in graph lean half; do
  printf '  peak memory on %-10s %6d KiB for %d MB\n' "$file.txt" \
    "$(peak_kib "$call_graph" arcs "$scratch/$file.txt")" $(($(stat -c %s "$scratch/$file.txt") / 1000000))
done

# The picture of the graph, and of the graph as one cycle, with the default
# thresholds and limit.
synthetic "$functions" cycle >"$scratch/cycle.txt"
echo "the picture of the $functions functions, with their defaults:"
check_ratio 2000 drawing drawing_cycle "call-graph dot" "call-graph dot, all in one cycle" \
  "drawing the graph as one cycle takes more than twice the time"

# Two runs compared, against the reading of one.
synthetic "$functions" later >"$scratch/later.txt"
echo "two runs of the $functions functions, one with a tenth of them called twice as often:"
check_ratio 2500 listing comparing "call-graph arcs, one run" "call-graph dot --base, both runs" \
  "comparing two runs takes more than two and a half times the reading of one"
printf '  peak memory: %d KiB for one run, %d KiB for both\n' "$(peak_kib "${drawing[@]}")" \
  "$(peak_kib "${comparing[@]}")"

# Sampled stacks: 100 MB of perf script's text, against awk splitting it.
synthetic_stacks 100 2000 5000 >"$scratch/stacks.txt"
synthetic_stacks 50 2000 5000 >"$scratch/half-stacks.txt"
synthetic_stacks 100 8000 20000 >"$scratch/wider-stacks.txt"
splitting_stacks=("$awk" '{n += NF} END {print n}' "$scratch/stacks.txt")
listing_stacks=("$call_graph" arcs "$scratch/stacks.txt")
echo "perf script's text of sampled stacks, 100 MB of 5000 distinct stacks of 2000 functions:"
check_ratio 1500 splitting_stacks listing_stacks "$awk '{n += NF}'" "call-graph arcs" \
  "reading perf script's text takes more than one and a half times as long as awk"
for file in stacks half-stacks wider-stacks; do
  printf '  peak memory on %-16s %6d KiB for %d MB\n' "$file.txt" \
    "$(peak_kib "$call_graph" arcs "$scratch/$file.txt")" $(($(stat -c %s "$scratch/$file.txt") / 1000000))
done
