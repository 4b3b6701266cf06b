// gprof_output.h: gprof's output for the tests of call-graph: the captured
// runs of tests/gprof/, call graphs made of blocks, a small one that several
// tests weigh, and the reading of a text into a profile.
#ifndef GPROF_OUTPUT_H
#define GPROF_OUTPUT_H

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "profile_reader.h"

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

// gprof -b's call graph holding the given blocks, with the granularity
// note's last words: "no time propagated", or "for 0.50% of 2.00 seconds".
inline std::string callGraph(const std::string &blocks,
                             const std::string &granularity = "no time propagated") {
  return "\t\t\tCall graph\n\ngranularity: each sample hit covers 2 byte(s) " + granularity +
         "\n\nindex % time    self  children    called     name\n" + blocks + "\f\n";
}

// main calls a twice and b once; a calls c three times, b once. No time was
// sampled.
inline const std::string diamond = callGraph(
    "                0.00    0.00       2/2           main [1]\n"
    "[2]      0.0    0.00    0.00       2         a [2]\n"
    "-----------------------------------------------\n"
    "                0.00    0.00       1/1           main [1]\n"
    "[3]      0.0    0.00    0.00       1         b [3]\n"
    "-----------------------------------------------\n"
    "                0.00    0.00       3/4           a [2]\n"
    "                0.00    0.00       1/4           b [3]\n"
    "[4]      0.0    0.00    0.00       4         c [4]\n"
    "-----------------------------------------------\n");

// The profile that gprof's output `gprofOutput` holds; throws as the reader does.
inline Profile read(const std::string &gprofOutput) {
  std::istringstream in(gprofOutput);
  return readProfile(in);
}

#endif
