// call_graph_draw.h: draws the view of a profile that call_graph_view.h
// chose: as Graphviz's DOT text, as a list of arcs, or as a picture that
// Graphviz's dot program draws from the DOT.
#ifndef CALL_GRAPH_DRAW_H
#define CALL_GRAPH_DRAW_H

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "call_graph_view.h"
#include "gprof_profile.h"

// A picture that Graphviz could not draw. The message is one line.
class DrawError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a picture shows: a view of a profile, with its weights and names, and
// the thresholds that chose it, which its title gives.
struct Picture {
  const Profile &profile;
  const Weights &weights;
  const PictureNames &names;
  const View &view;
  double nodeThreshold;
  double edgeThreshold;
  // The name of the graph, for a FunctionList's view.
  std::string program;
};

// The view as a Graphviz digraph. A function is a box with its per cents and
// calls, coloured by its total on a heat scale; an arc an arrow with its
// calls and share of the cost, as wide as that share; a cycle a box around
// its members. A FunctionList's view draws the functions with their calls
// alone, the routines bold and the helpers grey and dashed.
void writeDot(const Picture &picture, std::ostream &out);

// The view's arcs, one a line: "caller -> callee count".
void writeArcs(const Picture &picture, std::ostream &out);

// Writes all of `text` on the file descriptor `fd`, again after a signal
// and after a part; nothing when it did, else why not, in words: the
// system's for an error, or that it wrote none of the bytes asked.
std::optional<std::string> writeAll(int fd, std::string_view text);

// Has Graphviz's dot program, found on the PATH and run without a shell,
// draw `dot` in `format` (svg, png, pdf) on the file descriptor `output`.
// Throws DrawError when there is no dot, it fails or dies of a signal (its
// status is then 128 plus the signal's number, as a shell gives it), or it
// cannot be waited for. The caller ignores SIGPIPE, which a dot that ends
// before it has read everything would raise, and leaves SIGCHLD as it is by
// default, without which dot's status would be lost.
void drawWithGraphviz(const std::string &dot, const std::string &format, int output);

#endif
