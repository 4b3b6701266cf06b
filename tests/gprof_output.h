// gprof_output.h: gprof's output for the tests of call-graph: the captured
// runs of tests/gprof/, and the reading of a text into a profile.
#ifndef GPROF_OUTPUT_H
#define GPROF_OUTPUT_H

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "gprof_profile.h"

// The whole file at `path`, or an empty text and a failed test.
inline std::string textOf(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << "cannot read " << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// gprof's output of a real run, from tests/gprof/.
inline std::string fixture(const std::string &name) {
  return textOf(std::string(GPROF_FIXTURES) + "/" + name);
}

// The profile that gprof's output `gprofOutput` holds; throws as the reader does.
inline Profile read(const std::string &gprofOutput) {
  std::istringstream in(gprofOutput);
  return readProfile(in);
}

#endif
