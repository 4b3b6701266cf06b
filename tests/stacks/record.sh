#!/usr/bin/env bash
# record.sh: builds the programs of this folder in the folder given, runs
# them under perf record, and writes perf script's texts of the recordings
# beside itself, as the stacks reader's tests read them. Run as root (perf
# record -g reads the kernel's frames). The folded stacks, tree.folded, are
# written from the reader's own stacks of tree-fields.txt: its test says so
# when they differ.
#
#   tests/stacks/record.sh FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
cd "$1"

gcc -O1 -g -fno-omit-frame-pointer "$here/tree.c" -o tree
gcc -O2 -fPIC -shared "$here/mix.c" -o libmix.so
strip --strip-all libmix.so
g++ -O2 -g -fomit-frame-pointer "$here/shapes.cpp" -o shapes -L. -lmix -Wl,-rpath,'$ORIGIN'

# perf script's text of the recording $1, with the options after it, written
# as tests/stacks/$2: the folder of the programs is named as a user's
# (/home/user/stacks), not as this machine's.
script() {
  local data=$1 text=$2
  shift 2
  perf script -i "$data" "$@" | sed "s|$PWD/|/home/user/stacks/|g" >"$here/$text"
}

# A low frequency and short runs keep each text to a few tens of KB.
perf record -q -e cpu-clock -F 199 -g -o tree.data ./tree 200 >/dev/null
script tree.data tree.txt
script tree.data tree-fields.txt -F comm,tid,time,ip,sym,dso
perf record -q -e cpu-clock,task-clock -F 199 -g -o events.data ./tree 100 >/dev/null
script events.data tree-events.txt
perf record -q -e cpu-clock -F 199 -o flat.data ./tree 200 >/dev/null
script flat.data tree-flat.txt
perf record -q -e cpu-clock -F 99 --call-graph dwarf -o shapes.data ./shapes 60 >/dev/null
script shapes.data shapes.txt
script shapes.data shapes-srcline.txt -F +srcline
