// graphviz.h: has Graphviz's dot program draw DOT as a picture.
#ifndef GRAPHVIZ_H
#define GRAPHVIZ_H

#include <optional>
#include <stdexcept>
#include <string>

// A picture that Graphviz could not draw. The message is one line.
class DrawError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Has Graphviz's dot program, found on the PATH and run without a shell,
// draw `dot` in `format` (svg, png, pdf) on the file descriptor `output`.
// Throws DrawError when there is no dot; when it fails or dies of a signal
// (its status is then 128 plus the signal's number, as a shell gives it),
// with its status and the last line of its messages; when the picture
// cannot be written, with the system's reason; or when dot cannot be waited
// for. dot's messages about a picture that it drew go to standard error. The caller ignores
// SIGPIPE, which a dot that ends before it has read everything would raise, and leaves SIGCHLD as
// it is by default, without which dot's status would be lost.
void drawWithGraphviz(const std::string &dot, const std::string &format, int output);

#endif
