// choice.h: chooses what call-graph draws of a profile, and with what
// names: the thresholds and the limit, the callers that every drawn
// function keeps, --root and --leaf, or a list of a program's own functions.
#ifndef CHOICE_H
#define CHOICE_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "function_list.h"
#include "profile.h"
#include "weights.h"

// What to draw. The thresholds and the limit that are left out are those of
// a whole program's picture (view_defaults.h), and none for a list's.
struct ViewOptions {
  // In per cent of the program's cost: a function is drawn from this total,
  // an arc from this weight.
  std::optional<double> nodeThreshold;
  std::optional<double> edgeThreshold;
  // The most functions drawn, the heaviest first; 0 for no limit.
  std::optional<std::size_t> maxFunctions;
  // Draw only what these call (directly or not), and what calls those.
  std::vector<std::string> roots;
  std::vector<std::string> leaves;
  // Draw only these functions, and every arc between them.
  const FunctionList *list = nullptr;
};

struct View {
  // Positions in the profile, in the picture's order.
  std::vector<std::size_t> functions;
  std::vector<std::size_t> arcs;
  // Per function of the profile, the name that the picture gives it: set
  // for the drawn ones alone, and none of them alike.
  std::vector<std::string> names;
  // The thresholds and the limit that chose the functions, and how many
  // functions that met the thresholds the limit left out.
  double nodeThreshold = 0;
  double edgeThreshold = 0;
  std::size_t maxFunctions = 0;
  std::size_t leftOut = 0;
  // For a list's view, the role of each function of the profile that it
  // draws; empty for a whole program's.
  std::vector<std::optional<Role>> roles;
};

// Every arc of the profile, and its functions, with gprof's names: what
// call-graph arcs lists.
View everyArc(const Profile &profile);

// What to draw of the profile. The functions that meet the thresholds are
// taken the heaviest first, each with its heaviest caller, and that
// caller's, up to one that is drawn already or has none, while the limit
// allows; a function named by --root or --leaf is drawn whatever its weight.
// Throws ProfileError for a name that the profile lacks, and for a list none
// of whose functions but main the profile names (it is then another
// program's profile, or its names were left mangled).
View chooseView(const Profile &profile, const Weights &weights, const ViewOptions &options);

// What left every function out of a view that draws none, as one line
// ("no function reaches -n's 100%"); nothing for a view that draws some.
std::optional<std::string> whyNothingIsDrawn(const Profile &profile, const View &view);

#endif
