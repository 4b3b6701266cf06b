// gprof_reader.h: reads the call graph that gprof prints, with or without
// -b, into a profile: its functions with their times and calls, the arcs
// between them, and its cycles.
//
// gprof prints one block per function: the lines of its callers, its own
// line, which starts with its index "[N]", then the lines of its callees.
// Every line that names a function ends with that index, which is how the
// reader knows it. The arcs are taken from the callers' lines, so that a
// function that gprof names only as a caller (a program's main, when its
// entry lives in an uninstrumented library) is a function with its arcs.
// A cycle's own block, "<cycle N as a whole> [I]", gives its totals; its
// members are named "NAME <cycle N>". gprof rounds its seconds to 10 ms but
// works its per cents out from its samples: the reader keeps the call
// graph's "% time" of each function, and the flat profile's, with its two
// decimals, of its self time.
#ifndef GPROF_READER_H
#define GPROF_READER_H

#include "profile.h"
#include "text_lines.h"

// Reads the call graph from gprof's whole output, and the self time of each
// of its functions from the flat profile before it, where there is one and
// it names the function alone (its explanations and its index are passed
// over). Throws ProfileError for output with no call graph, output that is
// not text (a gmon.out itself, say), output that ends before the graph
// does, a read error, and the first line of the graph that is not one that
// gprof prints.
Profile readGprofOutput(LineReader &lines);

#endif
