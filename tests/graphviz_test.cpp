// graphviz_test.cpp: tests of the run of Graphviz's dot that draws
// call-graph's pictures: without a dot on the PATH, and with one.

#include "graphviz.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gprof_output.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Sets PATH, for the test's life, to `path`.
class PathSetting {
 public:
  explicit PathSetting(const std::string &path) {
    const char *old = std::getenv("PATH");
    saved_ = old != nullptr ? old : "";
    set(path);
  }
  PathSetting(const PathSetting &) = delete;
  PathSetting &operator=(const PathSetting &) = delete;
  PathSetting(PathSetting &&) = delete;
  PathSetting &operator=(PathSetting &&) = delete;
  ~PathSetting() { set(saved_); }

 private:
  static void set(const std::string &path) {
#ifdef _WIN32
    _putenv_s("PATH", path.c_str());
#else
    setenv("PATH", path.c_str(), 1);
#endif
  }
  std::string saved_;
};

// What drawing `dot` as SVG on descriptor `output` says when it fails, or "",
// with SIGPIPE ignored as call-graph ignores it: a dot that is missing or ends
// early may be gone before it has read the text.
std::string drawingError(const std::string &dot, int output) {
#ifndef _WIN32
  std::signal(SIGPIPE, SIG_IGN);
#endif
  try {
    drawWithGraphviz(dot, "svg", output);
    return "";
  } catch (const DrawError &error) {
    return error.what();
  }
}

// Tests that with no dot on the PATH, drawing a picture says in one line
// that it needs one.
TEST(GraphvizTest, SaysThatItNeedsDot) {
  const PathSetting noDot(GPROF_FIXTURES);
  EXPECT_EQ(
      "-T svg needs Graphviz's dot program, which is not on the PATH (Debian package graphviz)",
      drawingError("digraph {}\n", 1));
}

// Tests that dot, when the PATH has one, draws the DOT on the descriptor
// given, and that DOT it cannot read is an error with its status and its
// own words. The
// picture lies in the working directory, the build's own: builds tested side
// by side would share one in the system's temporary folder.
TEST(GraphvizTest, DrawsThePictureWithDot) {
  const std::string path = "graphviz_test.svg";
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_LE(0, file);
  const std::string drawn = drawingError("digraph { a -> b }\n", file);
  const std::string broken = drawingError("digraph { a -> \n", file);
  ::close(file);
  const std::string picture = textOf(path);
  std::remove(path.c_str());
  if (drawn.find("needs Graphviz's dot") != std::string::npos) {
    GTEST_SKIP() << drawn;
  }
  EXPECT_EQ("", drawn);
  // dot's own words on what is wrong end the line.
  EXPECT_EQ(
      "Graphviz's dot could not draw the picture (status 1): Error: <stdin>: syntax error "
      "in line 2",
      broken.substr(0, broken.find(" near ")));
  EXPECT_NE(std::string::npos, picture.find("<title>a&#45;&gt;b</title>"));
}

}  // namespace
