// drawing.h: draws the view of a profile that choice.h chose, or of two
// runs that comparison.h compared: as Graphviz's DOT text, or as a list of
// arcs (graphviz.h has Graphviz's dot draw the DOT as a picture).
#ifndef DRAWING_H
#define DRAWING_H

#include <ostream>
#include <string>
#include <vector>

#include "choice.h"
#include "comparison.h"
#include "profile.h"
#include "weights.h"

// What a picture shows: a view of a profile, with its weights, and the
// name of the program, for a list's view.
struct Picture {
  const Profile &profile;
  const Weights &weights;
  const View &view;
  std::string program;
};

// The view as a Graphviz digraph. A function is a box with its name, wrapped
// at "::" into lines of 40 characters at most, its per cents and calls,
// coloured by its total on a heat scale, and its whole name as its tooltip;
// an arc an arrow with its calls and share of the cost, as wide as that
// share; a cycle a frame around its members; the title says what the
// figures are, which of them are estimates, and what was left out. A
// list's view draws the functions with their calls alone, the routines bold
// and the helpers grey and dashed.
void writeDot(const Picture &picture, std::ostream &out);

// The view's arcs, one a line: "caller -> callee count", with the picture's
// names, or gprof's whole names where the view gives none.
void writeArcs(const Picture &picture, std::ostream &out);

// What a picture of two runs shows: their comparison, its weights, the view
// that the options chose, and the names of the runs, which its title gives.
struct ComparedPicture {
  const Comparison &comparison;
  const ComparedWeights &weights;
  const View &view;
  std::string beforeName;
  std::string afterName;
};

// The comparison as a Graphviz digraph. A function is a box with its total
// time in both runs and the change, and its calls in both (by calls, its
// calls and their change, when a run sampled no time), coloured warmer the
// more it grew and cooler the more it shrank, dashed when one run alone has
// it; an arc an arrow with its counts in both runs, coloured so too; the
// title gives both runs' costs and the whole change.
void writeComparedDot(const ComparedPicture &picture, std::ostream &out);

// The arcs whose counts differ between the runs, one a line: "caller ->
// callee BEFORE AFTER", 0 for a run that lacks the arc, with gprof's whole
// names. Returns how many there are.
std::size_t writeChangedArcs(const Comparison &comparison, std::ostream &out);

#endif
