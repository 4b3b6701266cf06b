// profile_reader.cpp: the choice of the reader that an input's first bytes
// call for, and what is said of input that no reader takes.

#include "profile_reader.h"

#include <string_view>

#include "gprof_reader.h"
#include "text_lines.h"

namespace {

// The profile that one input holds, read by the reader that its first bytes
// call for.
Profile readOne(std::istream &in) {
  LineReader lines(in);
  const std::string_view head = lines.head();
  // No profile that call-graph reads holds a NUL.
  if (head.find('\0') != std::string_view::npos) {
    failNotText(head);
  }
  return readGprofOutput(lines);
}

}  // namespace

Profile readProfile(const std::vector<ProfileInput> &inputs) {
  const ProfileInput &input = inputs.front();
  try {
    return readOne(input.stream);
  } catch (const ProfileError &error) {
    throw ProfileError(input.name + ": " + error.what());
  }
}

Profile readProfile(std::istream &in) { return readOne(in); }
