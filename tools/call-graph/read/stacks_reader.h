// stacks_reader.h: reads sampled stacks into a profile: perf script's text
// of a recording (`perf record -g`, or `--call-graph dwarf`), and folded
// stacks, "main;run;work 12", a stack a line, root first, with its count of
// samples.
//
// Each distinct stack is kept once, with its weight (the samples' periods,
// or their number where perf printed no period) and its samples; the
// functions are the frames' symbols in their objects, and the arcs join
// each caller to the callee right below it, each sample counted once
// however deep its recursion. Frames without a symbol are passed over: the
// arc from their named caller goes on to their next named callee, and marks
// that it went through them; a stack whose leaf frames have no symbol ends
// in a function named for their object, of kind CodeKind::unknown. A
// function's object is the last component of its dso's path, as perf names
// the kernel and its libraries ("libc.so.6"): shorter in a box than the
// path, and what tells the program's own code, whose file perf names its
// samples after (the samples' comm).
#ifndef STACKS_READER_H
#define STACKS_READER_H

#include <memory>
#include <string_view>

#include "profile.h"
#include "profile_reader.h"
#include "text_lines.h"

// Whether `head`, the first bytes of an input, is perf script's text: it
// holds a frame of a call chain ("\t  4011d6 main+0x16 (/usr/bin/prog)"),
// or its first line is a sample's header with its time ("prog 4242
// 1129.155273: ...").
bool isPerfScriptText(std::string_view head);

// Whether `head` is folded stacks: one of its first lines is a stack, frames
// joined by ';' (not starting with a blank, nor holding runs of blanks, as
// gprof's rows and perf's headers do), a blank and a count; a head of one
// line has a ';' too.
bool isFoldedStacksText(std::string_view head);

// The two forms of stacks.
enum class StacksForm { perfScript, folded };

// Reads the samples of one or more inputs of one form, and makes their
// profile. ReadOptions::event chooses the event of perf script's output
// whose samples are read, by its name (the first that it gives by
// default).
class StacksReader {
 public:
  StacksReader(StacksForm form, const ReadOptions &options);
  ~StacksReader();
  StacksReader(const StacksReader &) = delete;
  StacksReader &operator=(const StacksReader &) = delete;
  StacksReader(StacksReader &&other) noexcept;
  StacksReader &operator=(StacksReader &&other) noexcept;

  // Reads the samples of one input, `name`. Output cut off inside a sample
  // is read up to it, with a warning that names the input. Throws ProfileError, naming and quoting
  // the line, for a frame before any sample's header, a line that is not a frame where one is due,
  // a folded line without a count or whose count is not a whole number, a count or period beyond 64
  // bits, and a read error.
  void read(LineReader &lines, std::string_view name);

  // The profile of every sample read. Throws ProfileError where no sample
  // of the chosen event was read (an event that the inputs do not give,
  // which the error lists, or inputs with no whole sample), and where none
  // of them shows a frame.
  Profile profile();

 private:
  class Samples;
  std::unique_ptr<Samples> samples_;
};

#endif
