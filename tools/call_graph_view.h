// call_graph_view.h: chooses what call-graph draws of a profile: the weight
// of each function and arc (by time, or by calls when no time was sampled),
// the names that the picture gives them, and which of them it shows (the
// thresholds, --root and --leaf, or a list of a program's own functions).
#ifndef CALL_GRAPH_VIEW_H
#define CALL_GRAPH_VIEW_H

#include <cstddef>
#include <deque>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gprof_profile.h"

/* ================================ Weights ================================= */

// What a profile costs, where: by time when gprof sampled some, else by
// calls, each call a unit of cost that gprof's rule carries from callee to
// callers in proportion to the counts of the arcs, a cycle as one.
struct Weights {
  bool byCalls = false;
  // The whole program's cost, which the per cents are of.
  double program = 0;
  // Per function: its own cost, and its cost with its callees'.
  std::vector<double> self;
  std::vector<double> total;
  // Per arc: the cost that its calls carry. Calls inside a cycle share the
  // cycle's cost by their counts, and those of a function to itself share
  // its cost with the calls from others.
  std::vector<double> arcs;
};

Weights weigh(const Profile &profile);

/* ================================= Names ================================== */

// The names that the picture gives the profile's functions: without their
// parameter lists ("f(int)" and "S::get() const" as f and S::get), unless
// two functions would then share one; and then those that gprof names
// alike with their index, "f [12]", so that no two share a name. They view
// the profile's names, or names of their own: a copy would view the
// original's.
class PictureNames {
 public:
  explicit PictureNames(const Profile &profile);
  PictureNames(const PictureNames &) = delete;
  PictureNames &operator=(const PictureNames &) = delete;
  PictureNames(PictureNames &&) = default;
  PictureNames &operator=(PictureNames &&) = default;
  ~PictureNames() = default;

  // The name of the function at that position of the profile.
  std::string_view operator[](std::size_t function) const { return names_[function]; }
  [[nodiscard]] std::size_t size() const { return names_.size(); }

 private:
  std::vector<std::string_view> names_;
  std::deque<std::string> made_;
};

/* ================================= Choice ================================= */

// A program's own functions, which alone are drawn, and how: the routines
// stand out, the helpers stay quiet. Read from lines "routine NAME" and
// "helper NAME", in the order the picture lists them, and a line "program
// NAME" that names the program.
enum class Role { routine, helper };

struct FunctionList {
  std::string program;
  std::vector<std::string> names;
  std::vector<Role> roles;
};

// Throws ProfileError, naming `source` and the line, for a line that is
// neither, or a read error.
FunctionList readFunctionList(std::istream &in, const std::string &source);

struct ViewOptions {
  // In per cent of the program's cost: a function is drawn from this total,
  // an arc from this weight.
  double nodeThreshold = 0.5;
  double edgeThreshold = 0.1;
  // Draw only what these call (directly or not), and what calls those.
  std::vector<std::string> roots;
  std::vector<std::string> leaves;
  // Draw only these functions, all of them, and every arc between them.
  const FunctionList *listed = nullptr;
};

struct View {
  // Positions in the profile, in the picture's order.
  std::vector<std::size_t> functions;
  std::vector<std::size_t> arcs;
  // Whether it is a FunctionList's view, and then the role of each function
  // of the profile that it lists.
  bool listed = false;
  std::vector<std::optional<Role>> roles;
};

// Every arc of the profile, and its functions: what call-graph arcs lists.
View everyArc(const Profile &profile);

// What to draw of the profile. A function named by --root or --leaf is drawn
// whatever its weight. Throws ProfileError for a name that the profile lacks,
// and for a list none of whose functions but main the profile names (it is
// then another program's profile, or its names were left mangled).
View chooseView(const Profile &profile, const Weights &weights, const PictureNames &names,
                const ViewOptions &options);

#endif
