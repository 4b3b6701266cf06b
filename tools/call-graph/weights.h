// weights.h: what call-graph weighs a profile's functions and arcs by: their
// time when gprof sampled some, else their calls; through the cycles, inside
// which gprof measures nothing; and for the calls that gprof gives no time.
#ifndef WEIGHTS_H
#define WEIGHTS_H

#include <vector>

#include "profile.h"

// What a profile's functions and arcs cost, in per cent of the program's
// cost: by time when gprof sampled some, else by calls, each call a unit of
// cost that gprof's rule carries from callee to callers in proportion to the
// counts of the arcs.
struct Weights {
  bool byCalls = false;
  // The program's cost: the seconds that gprof sampled, or its calls.
  double program = 0;
  // Per function: its total (its own cost and its callees' on its behalf)
  // and its own cost.
  std::vector<double> total;
  std::vector<double> self;
  // Per arc: the cost that its calls carry.
  std::vector<double> arcs;
  // Per cycle: its total, as a whole.
  std::vector<double> cycles;
  // Which totals and arcs are estimates rather than gprof's figures: those
  // inside a cycle, and those of calls that gprof gives no time.
  std::vector<bool> estimatedTotal;
  std::vector<bool> estimatedArc;
};

// gprof's figures, by time: each function's "% time" from the call graph
// and its self per cent from the flat profile, or its seconds where gprof
// prints no per cent, and each arc's seconds. A member of a cycle has, for
// its total, what gprof measures of it: its own time and what it sends out
// of the cycle. The arcs inside a cycle, and those of a function to itself,
// carry nothing yet.
Weights weighByTime(const Profile &profile);

// The weights by calls: a cycle is one node, whose cost its members' calls
// carry to their callers; a member's total is its own calls and what it
// sends out of the cycle. The arcs inside a cycle, and those of a function
// to itself, carry nothing yet.
Weights weighByCalls(const Profile &profile);

// The weights of `weights` with each cycle's inside weighed by the cost
// that flows through it: what the arcs into a member from outside carry, it
// keeps what gprof measures of it, and passes the rest on along its arcs to
// other members that have not passed it yet, shared by what the cost that
// lies beyond each asks for; no member has more than the cycle as a whole.
// An arc inside a cycle carries what flows along it, or its share of its
// callee's calls when that is more, and never more than its caller.
Weights weighedThroughCycles(const Profile &profile, Weights weights);

// The weights of `weights` with the calls that gprof measures no time of
// weighed by their share of their callee's calls: a function's calls to
// itself, and, by time, an arc whose time gprof rounds to 0.00 s. Such an
// arc carries no more than its caller.
Weights withUnmeasuredArcs(const Profile &profile, Weights weights);

// All of the above: by calls, or by time, through the cycles, with the
// unmeasured arcs; by time when gprof sampled some, unless asked otherwise.
Weights weigh(const Profile &profile, bool byCalls);
Weights weigh(const Profile &profile);

#endif
