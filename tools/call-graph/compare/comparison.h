// comparison.h: compares two runs' profiles of one program: pairs
// their functions and arcs, weighs what changed, and chooses what a picture
// of the change shows, as choice.h does for one run.
//
// gprof's indices differ from run to run: functions are paired by their
// whole names, and where several share one (a class's two destructors, two
// files' static functions), by their callers and callees.
#ifndef COMPARISON_H
#define COMPARISON_H

#include <cstddef>
#include <optional>
#include <vector>

#include "choice.h"
#include "profile.h"
#include "weights.h"

// The functions and arcs of both runs, each once.
struct Comparison {
  // The runs, which the comparison views.
  const Profile &before;
  const Profile &after;
  // Their functions and arcs as one profile, with no cycles: the later run's
  // first, in its order, then those of the earlier run alone. A function
  // keeps its name and index; an arc the count of the later run, or of the
  // earlier where the later lacks it.
  Profile merged;
  // Per function of `merged`, its position in each run, or nothing for a run
  // that lacks it; the same per arc.
  std::vector<std::optional<std::size_t>> functionBefore;
  std::vector<std::optional<std::size_t>> functionAfter;
  std::vector<std::optional<std::size_t>> arcBefore;
  std::vector<std::optional<std::size_t>> arcAfter;
};

// The two runs compared. Functions that share a whole name are paired by how
// many of their callers and callees they share, by name and direction, the
// counts of their arcs counting too; a run compared with itself pairs each
// function with itself.
Comparison compare(const Profile &before, const Profile &after);

// Whether the runs share fewer than a tenth of the functions of the smaller
// one: they are then likely profiles of two programs, not of one.
bool runsOfOtherPrograms(const Comparison &comparison);

// What a comparison weighs: both runs by time when both sampled time, else
// both by calls; and per function and arc of the merged profile, the larger
// of its weights in the two runs, which the thresholds and the limit choose
// by.
struct ComparedWeights {
  Weights before;
  Weights after;
  Weights merged;
};

ComparedWeights weighComparison(const Comparison &comparison);

// Whether both runs are recordings of stacks, which compare by their shares
// of the samples: a cost is then in per cent of its run's.
bool bySharesOfSamples(const Comparison &comparison);

// The cost of a function or an arc in a run, in seconds or calls: its weight
// times the run's cost; 0 where the run lacks it.
double costIn(const Weights &weights, const std::vector<double> &shares,
              std::optional<std::size_t> position);

// What a comparison draws: the view of its merged profile that the options
// choose, as chooseView chooses it (a list of functions is not taken).
View chooseComparedView(const Comparison &comparison, const ComparedWeights &weights,
                        const ViewOptions &options);

#endif
