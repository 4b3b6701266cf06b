// profile_reader.cpp: the choice of the reader that an input's first bytes
// call for, and what is said of input that no reader takes.

#include "profile_reader.h"

#include <algorithm>
#include <string_view>

#include "gmon_layout.h"
#include "gprof_reader.h"
#include "stacks_reader.h"
#include "text_lines.h"

namespace {

// Throws the error for input that is not text, as no profile that
// call-graph reads is, given its first bytes, with what to run instead: a
// profile that a program writes is read by gprof first (MinGW-w64's 64-bit
// one mended first); a gmon.out in the GNU format starts with "gmon".
[[noreturn]] void failNotText(std::string_view head) {
  const std::string run = " | call-graph dot";
  if (head.starts_with("PERFILE2")) {
    throw ProfileError(
        "this is perf record's perf.data, not perf script's text of it: run perf script -i "
        "perf.data" +
        run);
  }
  const Bytes start(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(
                                                     std::min<std::size_t>(head.size(), 64)));
  if (head.starts_with("gmon")) {
    throw ProfileError(
        "this is a profile as a program writes it (gmon.out), not gprof's output of "
        "it: run gprof PROGRAM gmon.out" +
        run);
  }
  if (startsAsProfile64(start)) {
    throw ProfileError(
        "this is a 64-bit MinGW-w64 program's gmon.out, not gprof's output of it: "
        "run mend-gmon gmon.out, then x86_64-w64-mingw32-gprof PROGRAM.exe gmon.out" +
        run);
  }
  if (isProfile32(start)) {
    throw ProfileError(
        "this is a 32-bit MinGW-w64 program's gmon.out, not gprof's output of it: "
        "run i686-w64-mingw32-gprof PROGRAM.exe gmon.out" +
        run);
  }
  throw ProfileError("this is not text, as gprof's output is: run gprof PROGRAM gmon.out" + run);
}

// The forms of input that call-graph reads.
enum class InputForm { gprof, perfScript, folded };

// The form of the input whose first bytes are `head`. Throws ProfileError
// for input that no reader takes.
InputForm formOf(std::string_view head) {
  if (head.empty()) {
    throw ProfileError("line 1: the input is empty, where a profile was due");
  }
  // No profile that call-graph reads holds a NUL; perf.data is known by its
  // magic however short.
  if (head.find('\0') != std::string_view::npos || head.starts_with("PERFILE2")) {
    failNotText(head);
  }
  if (isPerfScriptText(head)) {
    return InputForm::perfScript;
  }
  return isFoldedStacksText(head) ? InputForm::folded : InputForm::gprof;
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

// The name of the form, for an input of another form than the first.
std::string_view nameOf(InputForm form) {
  switch (form) {
    case InputForm::perfScript:
      return "perf script's text";
    case InputForm::folded:
      return "folded stacks";
    case InputForm::gprof:
      break;
  }
  return "gprof's output";
}

// The form of stacks of an input of stacks.
StacksForm stacksFormOf(InputForm form) {
  return form == InputForm::folded ? StacksForm::folded : StacksForm::perfScript;
}

// The profile of the stacks that the inputs hold together, `first` read
// already up to its head.
Profile readStacks(const std::vector<ProfileInput> &inputs, LineReader &first, InputForm form,
                   const ReadOptions &options) {
  StacksReader reader(stacksFormOf(form), options);
  naming(inputs.front(), [&] { reader.read(first, inputs.front().name); });
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    LineReader lines(inputs[i].stream);
    naming(inputs[i], [&] {
      if (formOf(lines.head()) != form) {
        throw ProfileError("this is not " + std::string(nameOf(form)) + ", as " +
                           inputs.front().name + " is");
      }
      reader.read(lines, inputs[i].name);
    });
  }
  return naming(inputs.front(), [&] { return reader.profile(); });
}

}  // namespace

Profile readProfile(const std::vector<ProfileInput> &inputs, const ReadOptions &options) {
  const ProfileInput &first = inputs.front();
  LineReader lines(first.stream);
  const InputForm form = naming(first, [&] { return formOf(lines.head()); });
  if (form != InputForm::gprof) {
    return readStacks(inputs, lines, form, options);
  }
  if (inputs.size() > 1) {
    throw ProfileError(inputs[1].name + ": gprof's output is read one file at a time");
  }
  return naming(first, [&] { return readGprofOutput(lines); });
}

Profile readProfile(std::istream &in) {
  LineReader lines(in);
  const InputForm form = formOf(lines.head());
  if (form != InputForm::gprof) {
    StacksReader reader(stacksFormOf(form), {});
    reader.read(lines, "the input");
    return reader.profile();
  }
  return readGprofOutput(lines);
}
