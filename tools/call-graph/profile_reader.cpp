// profile_reader.cpp: the choice of the reader that an input's first bytes
// call for, and what is said of input that no reader takes.

#include "profile_reader.h"

#include <string_view>

#include "gprof_reader.h"
#include "text_lines.h"

namespace {

// The forms of input that call-graph reads.
enum class InputForm { gprof };

// The form of the input whose first bytes are `head`. Throws ProfileError
// for input that no reader takes.
InputForm formOf(std::string_view head) {
  // No profile that call-graph reads holds a NUL.
  if (head.find('\0') != std::string_view::npos) {
    failNotText(head);
  }
  return InputForm::gprof;
}

// Throws ProfileError, naming the input, for the error that `read` throws.
template <typename Read>
auto naming(const ProfileInput &input, Read read) {
  try {
    return read();
  } catch (const ProfileError &error) {
    throw ProfileError(input.name + ": " + error.what());
  }
}

}  // namespace

Profile readProfile(const std::vector<ProfileInput> &inputs, const ReadOptions & /*options*/) {
  const ProfileInput &first = inputs.front();
  LineReader lines(first.stream);
  const InputForm form = naming(first, [&] { return formOf(lines.head()); });
  if (inputs.size() > 1) {
    throw ProfileError(inputs[1].name + ": gprof's output is read one file at a time");
  }
  switch (form) {
    case InputForm::gprof:
      break;
  }
  return naming(first, [&] { return readGprofOutput(lines); });
}

Profile readProfile(std::istream &in) {
  LineReader lines(in);
  formOf(lines.head());
  return readGprofOutput(lines);
}
