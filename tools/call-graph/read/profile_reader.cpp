// profile_reader.cpp: the choice of the reader that an input's first bytes
// call for, and what is said of input that no reader takes.

#include "profile_reader.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "callgrind_reader.h"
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
enum class InputForm { gprof, callgrind, perfScript, folded };

// Whether `head`, the first bytes of a text, are a callgrind profile's:
// its first line says so ("# callgrind format", from valgrind 3.13 on), or
// its header's lines, "key: value" lines, comments and empty lines, hold
// an events: line, as every part of one does. (gprof's output starts with
// lines of other shapes, "Flat profile:" or its call graph's title.)
bool isCallgrind(std::string_view head) {
  if (head.starts_with("# callgrind format")) {
    return true;
  }
  for (std::size_t end = head.find('\n'); end != std::string_view::npos; end = head.find('\n')) {
    const std::string_view line = trimmedEnd(head.substr(0, end));
    head.remove_prefix(end + 1);
    if (line.starts_with("events:")) {
      return true;
    }
    const auto *const keyEnd =
        std::find_if(line.begin(), line.end(), [](char c) { return c < 'a' || c > 'z'; });
    const bool headerLine = line.empty() || line.front() == '#' ||
                            (keyEnd != line.begin() && keyEnd != line.end() && *keyEnd == ':');
    if (!headerLine) {
      return false;
    }
  }
  return false;
}

// The form of the input whose first bytes are `head`. Throws ProfileError
// for input that no reader takes.
InputForm formOf(std::string_view head) {
  if (head.empty()) {
    throw ProfileError("line 1: the input is empty, where a profile was due");
  }
  // No profile that call-graph reads holds a NUL; perf.data is known by its
  // magic however short.
  if (head.find('\0') != std::string_view::npos || head.starts_with("PERFILE2")) {
    if (head.starts_with("# callgrind format")) {
      throw ProfileError("starts as a callgrind profile but is not text, as one is");
    }
    failNotText(head);
  }
  if (isCallgrind(head)) {
    return InputForm::callgrind;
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
    case InputForm::callgrind:
      return "a callgrind profile";
    case InputForm::gprof:
      break;
  }
  return "gprof's output";
}

// Checks that `lines`, of an input after the first, are of the first's
// form `form`.
void requireForm(InputForm form, LineReader &lines, const ProfileInput &first) {
  if (formOf(lines.head()) != form) {
    throw ProfileError("this is not " + std::string(nameOf(form)) + ", as " + first.name + " is");
  }
}

// The profile that callgrind's files `inputs` add up to, `first` read
// already up to its head; what the reader says of each names it.
Profile readCallgrind(const std::vector<ProfileInput> &inputs, LineReader &first,
                      const ReadOptions &options) {
  CallgrindReader reader(options.event);
  std::vector<std::string> warnings;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::optional<LineReader> more;
    LineReader &lines = i == 0 ? first : more.emplace(inputs[i].stream);
    naming(inputs[i], [&] {
      if (i > 0) {
        requireForm(InputForm::callgrind, lines, inputs.front());
      }
      reader.read(lines);
    });
    const std::vector<std::string> said = reader.takeWarnings();
    std::transform(said.begin(), said.end(), std::back_inserter(warnings),
                   [&](const std::string &warning) { return inputs[i].name + ": " + warning; });
  }
  Profile profile = reader.profile();
  profile.warnings = std::move(warnings);
  return profile;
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
      requireForm(form, lines, inputs.front());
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
  if (form == InputForm::callgrind) {
    return readCallgrind(inputs, lines, options);
  }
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
  if (form == InputForm::callgrind) {
    CallgrindReader reader(std::nullopt);
    reader.read(lines);
    return reader.profile();
  }
  if (form != InputForm::gprof) {
    StacksReader reader(stacksFormOf(form), {});
    reader.read(lines, "the input");
    return reader.profile();
  }
  return readGprofOutput(lines);
}
