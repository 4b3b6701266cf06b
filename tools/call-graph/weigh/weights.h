// weights.h: what call-graph weighs a profile's functions and arcs by: their
// cost when the profile measured some, else their calls; through the
// cycles, inside which gprof measures nothing; and held within one another,
// so that no figure of a picture contradicts another.
#ifndef WEIGHTS_H
#define WEIGHTS_H

#include <vector>

#include "profile.h"

// What a profile's functions and arcs cost, in per cent of the program's
// cost: by the profile's cost when it measured some, else by calls, each
// call a unit of cost that gprof's rule carries from callee to callers in
// proportion to the counts of the arcs.
//
// The figures agree with one another: no share is above 100%, no self above
// its total; no arc above its caller or its callee; the arcs into a function
// from outside its cycle add up to at most its total, and those out of a
// function to at most its total less its self. An arc that closes a loop
// counts nested calls again, and carries no share: a function's call to
// itself, and a call back to a member of its cycle that the cost has passed
// already.
struct Weights {
  bool byCalls = false;
  // The program's cost: in the profile's unit, or its calls.
  double program = 0;
  // Per function: its total (its own cost and its callees' on its behalf)
  // and its own cost.
  std::vector<double> total;
  std::vector<double> self;
  // Per arc: the cost that its calls carry.
  std::vector<double> arcs;
  // Per cycle: its total, as a whole.
  std::vector<double> cycles;
  // Per arc, whether it closes a loop, and carries no share.
  std::vector<bool> loopsBack;
  // Which totals and arcs are estimates rather than the profile's figures:
  // those inside a cycle, those of calls that gprof gives no time, and
  // those that had to be held within their caller or callee.
  std::vector<bool> estimatedTotal;
  std::vector<bool> estimatedArc;
};

// The weights of the profile: by calls, or by its costs. An exact profile
// (sampled stacks) is weighed by its own figures alone, none estimated: a
// box takes its per cents, an arc its cost's share of the program's, and a
// function's call to itself its share too. Otherwise a box takes the
// profile's own per cents (gprof's "% time" and its flat profile's self per
// cent); an arc is a part of its callee's total in the callee's own measure
// (its seconds over the callee's seconds, or over its cycle's for an arc
// into a cycle), or, where the profile measured none of it, its share of the
// callee's calls; inside a cycle, the cost that flows in from outside is
// followed along its arcs.
Weights weigh(const Profile &profile, bool byCalls);

// By calls where the profile measured no cost, else by cost.
Weights weigh(const Profile &profile);

#endif
