// call_graph_view.h: chooses what call-graph draws of a profile: the weight
// of each function and arc (by time, or by calls when no time was sampled,
// and through the cycles, inside which gprof measures nothing), and which of
// them the picture shows, with what names (the thresholds and the limit,
// --root and --leaf, or a list of a program's own functions).
#ifndef CALL_GRAPH_VIEW_H
#define CALL_GRAPH_VIEW_H

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "gprof_profile.h"

/* ================================ Weights ================================= */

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

/* ================================= Choice ================================= */

// A program's own functions, which alone are drawn, and how: the routines
// stand out, the helpers stay quiet. Read from lines "routine NAME" and
// "helper NAME", in the order the picture lists them, and a line "program
// NAME" that names the program.
enum class Role { routine, helper };

struct ListedFunction {
  std::string name;
  Role role;
};

struct FunctionList {
  std::string program;
  std::vector<ListedFunction> functions;
};

// Throws ProfileError, naming `source` and the line, for a line that is
// neither, or a read error.
FunctionList readFunctionList(std::istream &in, const std::string &source);

// What to draw. The thresholds and the limit that are left out are those of
// a whole program's picture (0.5, 0.1 and 80), and none for a list's.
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

#endif
