// profile_reader.h: reads a profile in any of the forms that call-graph
// takes, each known by its content, never by an option or a file's name:
// gprof's output, valgrind's callgrind profiles, perf script's text of a
// recording of stacks, or folded stacks.
#ifndef PROFILE_READER_H
#define PROFILE_READER_H

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "profile.h"

// An input to read, and the name that its errors give it ("standard input").
struct ProfileInput {
  std::istream &stream;
  std::string name;
};

// What the readers are asked for: the event whose costs a profile of
// several gives (its first when left out).
struct ReadOptions {
  std::optional<std::string> event;
};

// The profile that the inputs hold together, all of one form, their costs
// added up: one of gprof's output, callgrind's files of one run, or any
// number of texts of sampled stacks, whose samples make one recording.
// Throws ProfileError, naming the input, for one that is not a profile that
// call-graph reads (a gmon.out itself, perf.data itself, a file that is not
// text), that its reader refuses, or that is of another form than the first.
Profile readProfile(const std::vector<ProfileInput> &inputs, const ReadOptions &options = {});

// The profile of one input, whose errors name no input.
Profile readProfile(std::istream &in);

#endif
