// callgrind_reader.h: reads the profiles that valgrind's callgrind writes
// (callgrind.out.PID), one file or several, into one profile: each function
// with its exclusive cost of one event, the calls between functions with
// their exact counts and inclusive costs, and the cycles of functions that
// call one another, which callgrind does not find.
//
// A callgrind file is a header of "key: value" lines (the events that its
// cost lines count among them), then a body: "fn=" and the like name the
// function, object and file that the cost lines after them are of, and
// "calls=COUNT TARGET", with the cost line after it, is a call of the
// "cfn=" before it and its inclusive cost. Names may be given once with an
// id, "fn=(12) main", and by their id alone after that, "fn=(12)". A file
// may hold several parts (dumps), each a header and a body ending with its
// "totals:" line.
#ifndef CALLGRIND_READER_H
#define CALLGRIND_READER_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "profile.h"
#include "text_lines.h"

// What the files read add up to, which callgrind_reader.cpp defines.
class CallgrindTotals;

// Adds up callgrind's files of one run (its threads', its dumps'), read one
// after another, into one profile.
class CallgrindReader {
 public:
  // Reads the costs of `event`, by the name that callgrind gives it ("Ir"),
  // or of the first event of the first file when none is given.
  explicit CallgrindReader(std::optional<std::string> event);
  ~CallgrindReader();
  CallgrindReader(const CallgrindReader &) = delete;
  CallgrindReader &operator=(const CallgrindReader &) = delete;
  CallgrindReader(CallgrindReader &&) = delete;
  CallgrindReader &operator=(CallgrindReader &&) = delete;

  // Reads one file whole, and adds its parts to the profile. Throws
  // ProfileError, naming the line where there is one, for a file that is
  // cut off (a part without its totals: line, a last line without its
  // line end), that has no such event, that names an id it never defined,
  // that has a cost line before any fn= line or a calls= line without its
  // cost line, a line of no kind that the format has, or a number beyond 64
  // bits, and for a read error. Lines of a key that it does not know
  // ("key=" or "key:", of a later valgrind) are passed over, with a warning
  // in the profile for the first of each key.
  void read(LineReader &lines);

  // What the reader has said of the files read since the last call, a
  // line each, which the profile will not hold.
  std::vector<std::string> takeWarnings();

  // The profile of the files read, with its cycles found, each function's
  // and cycle's cost from calls out of it, and their per cents of the
  // total. The reader is spent.
  Profile profile();

 private:
  std::unique_ptr<CallgrindTotals> totals_;
};

#endif
