#!/usr/bin/env bash
# callgrind.sh: times call-graph's reading of a synthetic callgrind profile
# of about 100 MB against awk splitting the same file into fields, in the
# same run, and fails when it takes more than one and a half times as long;
# shows that its memory follows the number of functions, not the size of
# the file. The awk is mawk, Debian's default awk, when it is installed,
# else the system's awk. Then, where valgrind is installed, it records
# callgrind's profile of a real program (call-graph itself, reading a
# smaller synthetic profile) and fails when call-graph dot takes more than a
# fifth of the time of callgrind_annotate --inclusive=yes on it. A ratio
# over its goal is measured again before it fails (see timing.sh).
#
#   bench/callgrind.sh [build folder] [functions]   (default: build/bench, 110000)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
functions=${2:-110000}
source bench/timing.sh
build_call_graph "$build"

# callgrind's profile of a program of $1 functions, each of $2 blocks of
# cost lines by line ("+1 3 1 0", "* 2"), with compressed names as
# callgrind writes them: function i calls 2i and 2i+1 from a few blocks,
# named with their ids where first called; its objects and files change
# every hundred functions.
synthetic() {
  awk -v n="$1" -v blocks="$2" '
    function name(i) { return "ns" i % 97 "::fn" i "(long, std::vector<int, std::allocator<int> > const&)" }
    function call(callee) {
      if (callee > n) return
      named = defined[callee]++ ? "" : " " name(callee)
      printf "cfn=(%d)%s\ncalls=2 +%d\n* %d %d 1\n", callee, named, callee % 50, 40 * blocks, \
        9 * blocks
    }
    BEGIN {
      print "# callgrind format\nversion: 1\ncreator: callgrind-3.19.0\npid: 4242"
      print "cmd:  ./synthetic --all\npart: 1\n\npositions: line\nevents: Ir Dr Dw\n"
      print "ob=(1) /usr/lib/synthetic.so\nfl=(1) synthetic.cpp\nfn=(1) " name(1)
      defined[1] = 1
      total = 0
      for (i = 1; i <= n; i++) {
        if (i % 100 == 0) printf "ob=(%d) /usr/lib/part%d.so\nfl=(%d) part%d.cpp\n", i, i, i, i
        printf "fn=(%d)\n%d 5 1 1\n", i, 10 + i % 1000
        total += 5
        for (b = 1; b < blocks; b++) {
          if (b % 3 == 0) { print "* 2"; total += 2 }
          else { printf "+%d %d %d 0\n", b % 4 + 1, b % 7 + 1, b % 3; total += b % 7 + 1 }
          if (b % 40 == 0 || b == int(blocks / 2)) { call(2 * i); call(2 * i + 1) }
        }
      }
      print "\ntotals: " total " 0 0"
    }'
}

synthetic "$functions" 100 >"$scratch/profile.out"
synthetic "$functions" 50 >"$scratch/short.out"
synthetic $((functions / 2)) 100 >"$scratch/half.out"
megabytes=$(($(stat -c %s "$scratch/profile.out") / 1000000))

splitting=("$awk" '{n += NF} END {print n}' "$scratch/profile.out")
listing=("$call_graph" arcs "$scratch/profile.out")
echo "callgrind profile of $functions functions, $megabytes MB:"
check_ratio 1500 splitting listing "$awk '{n += NF}'" "call-graph arcs" \
  "reading the profile takes more than one and a half times as long as awk"
for file in profile short half; do
  printf '  peak memory on %-11s %6d KiB for %d MB\n' "$file.out" \
    "$(peak_kib "$call_graph" arcs "$scratch/$file.out")" $(($(stat -c %s "$scratch/$file.out") / 1000000))
done

if ! command -v valgrind >/dev/null || ! command -v callgrind_annotate >/dev/null; then
  echo "valgrind is not installed: call-graph against callgrind_annotate is not timed"
  exit 0
fi
synthetic 20000 20 >"$scratch/small.out"
valgrind --tool=callgrind --callgrind-out-file="$scratch/real.out" \
  "$call_graph" dot "$scratch/small.out" >/dev/null 2>"$scratch/valgrind.log"
real_functions=$(grep -c '^fn=' "$scratch/real.out")
annotating=(callgrind_annotate --inclusive=yes "$scratch/real.out")
drawing=("$call_graph" dot "$scratch/real.out")
echo "callgrind's profile of call-graph dot, $real_functions functions:"
check_ratio 200 annotating drawing "callgrind_annotate --inclusive=yes" "call-graph dot" \
  "drawing a real profile takes more than a fifth of the time of callgrind_annotate"
