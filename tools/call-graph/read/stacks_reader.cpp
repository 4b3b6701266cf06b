// stacks_reader.cpp: the reader of sampled stacks: the lines of perf
// script's text (a sample's header, the frames of its call chain, their
// source lines) and of folded stacks, each sample's frames made functions,
// its stack kept once among the distinct ones, and the profile's exact
// totals, selfs and arcs worked out from those stacks.

#include "stacks_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

/* ================================ Text ==================================== */

// Whether the character, or every character of a text not empty, is a hex
// digit, as perf prints addresses.
inline constexpr auto isHexDigit = [](char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
};

bool allHexDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isHexDigit);
}

// Whether the field is a sample's time as perf prints it, "1614.027278:".
bool isTime(std::string_view field) {
  if (!field.ends_with(':')) {
    return false;
  }
  field.remove_suffix(1);
  const std::size_t dot = field.find('.');
  return dot != std::string_view::npos && allDigits(field.substr(0, dot)) &&
         allDigits(field.substr(dot + 1));
}

// Whether the field is a CPU's number, "[003]".
bool isCpu(std::string_view field) {
  return field.size() > 2 && field.front() == '[' && field.back() == ']' &&
         allDigits(field.substr(1, field.size() - 2));
}

// Whether the field is a thread's numbers, "23845" or "23845/23846".
bool isThread(std::string_view field) {
  const std::size_t slash = field.find('/');
  return slash == std::string_view::npos
             ? allDigits(field)
             : allDigits(field.substr(0, slash)) && allDigits(field.substr(slash + 1));
}

// The whole number that the digits spell, or nothing beyond 64 bits.
std::optional<std::uint64_t> wholeNumber(std::string_view digits) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() ? std::optional(value)
                                                                      : std::nullopt;
}

// The fields of a line, blank-separated.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  line = trimmedEnd(line);
  for (std::string_view field = nextField(line); !field.empty(); field = nextField(line)) {
    fields.push_back(field);
  }
  return fields;
}

// The last component of a path: how perf names an object in short
// ("libc.so.6"), and the kernel as it names it ("[kernel.kallsyms]").
std::string_view lastComponent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

/* ================================ Frames ================================== */

// A frame as the text gives it: its symbol without its offset ("[unknown]"
// where it has none), its object's path, and whether it is inlined into its
// caller (whose object is its own).
struct RawFrame {
  std::string symbol;
  std::string object;
  bool inlined = false;
};

constexpr std::string_view unknownSymbol = "[unknown]";

// Where the last parenthesised group of the text begins, its parentheses
// matched, where a blank stands before it; npos where it has none.
std::size_t lastGroup(std::string_view text) {
  if (!text.ends_with(')')) {
    return std::string_view::npos;
  }
  int depth = 0;
  std::size_t at = text.size();
  do {
    --at;
    depth += text[at] == ')' ? 1 : text[at] == '(' ? -1 : 0;
  } while (depth > 0 && at > 0);
  return depth == 0 && at > 0 && isBlank(text[at - 1]) ? at : std::string_view::npos;
}

// Reads "symbol[+0xOFFSET] [(object)]", the part of a frame after its
// address, into `frame`: the object is the last parenthesised group after a
// blank, which a C++ symbol's own parentheses are not, and may hold
// parentheses itself ("(/usr/bin/prog (deleted))"); "(inlined)" stands in for
// the object of an inlined frame.
void readSymbolAndObject(std::string_view text, RawFrame &frame) {
  text = trimmedEnd(text);
  frame.object.clear();
  frame.inlined = false;
  const std::size_t group = lastGroup(text);
  if (group != std::string_view::npos) {
    const std::string_view object = text.substr(group + 1, text.size() - group - 2);
    frame.inlined = object == "inlined";
    frame.object = frame.inlined ? std::string_view() : object;
    text = trimmedEnd(text.substr(0, group));
  }
  const std::size_t plus = text.rfind("+0x");
  if (plus != std::string_view::npos && plus > 0 && allHexDigits(text.substr(plus + 3))) {
    text = text.substr(0, plus);
  }
  frame.symbol = text.empty() ? unknownSymbol : text;
}

// The fields of a sample's header line that the reader takes: the command
// (which may hold blanks), the event, the period, and the text of a frame
// that follows them on the line, as perf prints a sample without a call
// chain.
struct Header {
  std::string_view comm;
  std::string_view event;
  std::optional<std::string_view> period;
  std::string_view frame;
};

// The header of a sample, as perf script prints it with its default fields
// or with -F's: "comm pid/tid [cpu] time: period event: [frame]", any of
// them left out. The command is the fields up to the thread's numbers; the
// event the first field after them that ends with ':' and is no time; the
// period a number right before it (after the time, where there is one).
// The rest, where it ends with a parenthesised object, is a frame.
// Where a header's fields after the command and the thread begin (its
// CPU, its time or its event, the first of them), and where its time and
// its event stand; the number of fields for those it lacks.
struct Landmarks {
  std::size_t structure;
  std::size_t time;
  std::size_t event;
};

Landmarks landmarksOf(const std::vector<std::string_view> &fields) {
  Landmarks found{fields.size(), fields.size(), fields.size()};
  for (std::size_t i = 1; i < fields.size() && found.event == fields.size(); ++i) {
    const bool time = isTime(fields[i]);
    const bool event =
        !time && fields[i].ends_with(':') && fields[i].size() > 1 && !isThread(fields[i]);
    if (time || event || isCpu(fields[i])) {
      found.structure = std::min(found.structure, i);
    }
    found.time = time ? i : found.time;
    found.event = event ? i : found.event;
  }
  return found;
}

// The field of a header that gives the thread's numbers: the last before
// `structure` that spells them, or, with no structure, the first after the
// command; 0 for none.
std::size_t threadField(const std::vector<std::string_view> &fields, std::size_t structure) {
  if (structure < fields.size()) {
    for (std::size_t i = structure; i-- > 1;) {
      if (isThread(fields[i])) {
        return i;
      }
    }
    return 0;
  }
  const auto found = std::find_if(fields.begin() + std::min<std::ptrdiff_t>(1, std::ssize(fields)),
                                  fields.end(), isThread);
  return found == fields.end() ? 0 : static_cast<std::size_t>(found - fields.begin());
}

Header readHeader(std::string_view line) {
  line = trimmedStart(trimmedEnd(line));
  const std::vector<std::string_view> fields = fieldsOf(line);
  Header header;
  Landmarks landmarks = landmarksOf(fields);
  const std::size_t event = landmarks.event;
  // Where a frame on the line may begin: after the event, or the time.
  std::size_t afterStructure = std::min(landmarks.structure, fields.size());
  if (event < fields.size()) {
    header.event = fields[event].substr(0, fields[event].size() - 1);
    afterStructure = event + 1;
    // A number right before the event is its period: after the time where
    // there is one, else after the thread's numbers.
    const bool afterTime = landmarks.time < event - 1;
    const bool afterThread =
        landmarks.time == fields.size() && event >= 3 && isThread(fields[event - 2]);
    if (allDigits(fields[event - 1]) && (afterTime || afterThread)) {
      header.period = fields[event - 1];
      landmarks.structure = std::min(landmarks.structure, event - 1);
    }
  } else if (landmarks.time < fields.size()) {
    afterStructure = landmarks.time + 1;
  }
  const std::size_t thread = threadField(fields, landmarks.structure);
  if (landmarks.structure == fields.size() && thread > 0) {
    afterStructure = thread + 1;
  }
  const std::size_t commEnd = thread > 0 ? thread : std::min(landmarks.structure, fields.size());
  if (commEnd > 0) {
    const std::string_view last = fields[commEnd - 1];
    header.comm = line.substr(0, static_cast<std::size_t>(last.data() + last.size() - line.data()));
  }
  if (afterStructure < fields.size() && line.ends_with(')') &&
      allHexDigits(fields[afterStructure])) {
    header.frame =
        line.substr(static_cast<std::size_t>(fields[afterStructure].data() - line.data()));
  }
  return header;
}

/* ================================ Forms =================================== */

// The first lines of `head`, whole ones only (the last may be cut off), at
// most `count` of them.
std::vector<std::string_view> firstLines(std::string_view head, std::size_t count) {
  std::vector<std::string_view> lines;
  for (std::size_t newline = head.find('\n');
       newline != std::string_view::npos && lines.size() < count; newline = head.find('\n')) {
    lines.push_back(trimmedEnd(head.substr(0, newline)));
    head.remove_prefix(newline + 1);
  }
  if (lines.empty() && !head.empty()) {
    lines.push_back(trimmedEnd(head));
  }
  return lines;
}

// Whether the line is a frame of a call chain: a tab, the address in hex,
// and a symbol.
bool isFrameLine(std::string_view line) {
  if (!line.starts_with('\t')) {
    return false;
  }
  std::string_view rest = trimmedEnd(line);
  const std::string_view address = nextField(rest);
  return allHexDigits(address) && !trimmedStart(rest).empty();
}

// The count at the end of a folded stack's line, and the frames before it;
// nothing for a line without a blank before its last field.
std::optional<std::pair<std::string_view, std::string_view>> splitFolded(std::string_view line) {
  line = trimmedEnd(line);
  const std::size_t blank = line.find_last_of(" \t");
  if (blank == std::string_view::npos) {
    return std::nullopt;
  }
  return std::pair(trimmedEnd(line.substr(0, blank)), line.substr(blank + 1));
}

}  // namespace

bool isPerfScriptText(std::string_view head) {
  const std::vector<std::string_view> lines = firstLines(head, 64);
  if (std::any_of(lines.begin(), lines.end(), isFrameLine)) {
    return true;
  }
  if (lines.empty() || lines.front().starts_with('\t')) {
    return false;
  }
  const std::vector<std::string_view> fields = fieldsOf(lines.front());
  return fields.size() >= 2 && std::any_of(fields.begin() + 1, fields.end(), isTime);
}

bool isFoldedStacksText(std::string_view head) {
  const std::vector<std::string_view> lines = firstLines(head, 8);
  const auto isStack = [](std::string_view line) {
    const auto parts = splitFolded(line);
    return parts && !parts->first.empty() && allDigits(parts->second) && !isBlank(line.front()) &&
           parts->first.find("  ") == std::string_view::npos &&
           parts->first.find('\t') == std::string_view::npos;
  };
  // One line of one frame ("tree 23") may be anything cut short.
  return std::any_of(lines.begin(), lines.end(), isStack) &&
         (lines.size() > 1 || lines.front().find(';') != std::string_view::npos);
}

/* ================================ Samples ================================= */

class StacksReader::Samples {
 public:
  Samples(StacksForm form, const ReadOptions &options) : form_(form), wanted_(options.event) {
    profile_.format = ProfileFormat::stacks;
    profile_.exact = true;
  }

  // Reads the samples of one input, and says where it stops inside one.
  void read(LineReader &lines, std::string_view name) {
    lines_ = &lines;
    if (form_ == StacksForm::folded) {
      readFolded(lines);
    } else {
      readPerfScript(lines);
    }
    if (cutLine_ != 0) {
      profile_.warnings.push_back(std::string(name) + ": the text stops inside a sample at line " +
                                  std::to_string(cutLine_) + ": that sample, cut off, is left out");
      lastCutLine_ = cutLine_;
      cutLine_ = 0;
    }
  }

  // The profile of every sample read; the reader is spent.
  Profile profile() {
    if (profile_.stacks.size() == 0) {
      throw ProfileError(noSampleWhy());
    }
    if (form_ == StacksForm::perfScript && !sawChain_) {
      profile_.warnings.emplace_back(
          "the recording holds no call chains, only the function that each sample was in, so no "
          "arrow is drawn: record with perf record -g (or --call-graph dwarf)");
    }
    profile_.unit = weighedByPeriods_ ? event_ : "samples";
    for (std::size_t c = 0; c < comms_.size(); ++c) {
      profile_.program += (c > 0 ? ", " : "") + comms_[c];
    }
    weighStacks();
    return std::move(profile_);
  }

 private:
  /* ----------------------------- perf script ------------------------------ */

  // Reads perf script's text: each sample's header, then its call chain's
  // frames on lines of their own (a tab first), each followed by its source
  // line with -F +srcline, up to an empty line; a sample without a chain has
  // its one frame on its header line, and no empty line after it.
  void readPerfScript(LineReader &lines) {
    while (const std::optional<std::string_view> line = lines.next()) {
      if (line->starts_with('\t')) {
        readFrame(*line);
      } else if (trimmedEnd(*line).empty()) {
        endSample();
      } else if (line->starts_with('#')) {
        // perf script --header's lines, of the recording's machine.
        continue;
      } else if (line->starts_with(' ') && inChain_) {
        readSourceLine(*line);
      } else {
        endSample();
        startSample(*line);
      }
    }
    // perf ends every sample, and its text, with an empty line: a sample
    // still open at the end was cut off, unless it is one line that ended
    // whole.
    if (open_) {
      if (inChain_ || lines.cutShort()) {
        cutLine_ = lines.number();
        open_ = false;
      } else {
        endSample();
      }
    }
  }

  // Starts the sample whose header is the line; one of an event that is
  // not read has its frames passed over.
  void startSample(std::string_view line) {
    const Header header = readHeader(line);
    const std::string event(header.event);
    if (std::find(events_.begin(), events_.end(), event) == events_.end()) {
      events_.push_back(event);
    }
    open_ = true;
    inChain_ = false;
    used_ = 0;
    if (!chosen_) {
      chosen_ = !wanted_ || *wanted_ == event;
      event_ = chosen_ ? event : event_;
    }
    taken_ = chosen_ && event == event_;
    if (!taken_) {
      return;
    }
    weight_ = 1;
    if (header.period) {
      const std::optional<std::uint64_t> period = wholeNumber(*header.period);
      if (!period) {
        fail("gives a period beyond 64 bits", line);
      }
      weight_ = static_cast<double>(*period);
      // (A period is known by the event after it: the unit has its name.)
      weighedByPeriods_ = true;
    }
    comm_ = header.comm;
    if (std::find(comms_.begin(), comms_.end(), comm_) == comms_.end()) {
      comms_.push_back(comm_);
    }
    if (!header.frame.empty()) {
      std::string_view rest = header.frame;
      nextField(rest);
      readSymbolAndObject(trimmedStart(rest), pushFrame());
    }
  }

  // Takes a frame of the open sample's call chain.
  void readFrame(std::string_view line) {
    if (!open_) {
      fail("is a frame of a call chain before any sample's header", line);
    }
    std::string_view rest = trimmedEnd(line);
    const std::string_view address = nextField(rest);
    if (!allHexDigits(address)) {
      fail("is not a frame of a call chain (address, symbol, (object))", line);
    }
    if (!inChain_) {
      // A frame on the header line stands for the leaf that the chain gives.
      used_ = 0;
      inChain_ = true;
      sawChain_ = true;
    }
    if (taken_) {
      readSymbolAndObject(trimmedStart(rest), pushFrame());
    }
  }

  // Takes a line of -F +srcline's below a frame: "file.h:910 (inlined)"
  // says that the frame is inlined.
  void readSourceLine(std::string_view line) {
    if (taken_ && used_ > 0 && trimmedEnd(line).ends_with("(inlined)")) {
      frames_[used_ - 1].inlined = true;
    }
  }

  // The next frame of the open sample, to be filled, leaf first.
  RawFrame &pushFrame() {
    if (used_ == frames_.size()) {
      frames_.emplace_back();
    }
    return frames_[used_++];
  }

  // Adds the open sample, whole, to its stack.
  void endSample() {
    if (open_ && taken_) {
      addSample(1);
    }
    open_ = false;
    inChain_ = false;
    used_ = 0;
  }

  /* ---------------------------- Folded stacks ----------------------------- */

  // Reads folded stacks, a stack a line: its frames joined by ';', root
  // first, a blank and its count of samples. Empty lines are passed over,
  // and a stack of no samples adds none.
  void readFolded(LineReader &lines) {
    while (const std::optional<std::string_view> line = lines.next()) {
      if (trimmedEnd(*line).empty()) {
        continue;
      }
      const auto parts = splitFolded(*line);
      if (!parts || parts->first.empty()) {
        fail("is a folded stack without its count (\"main;work 12\")", *line);
      }
      if (!allDigits(parts->second)) {
        fail("is a folded stack whose count is not a whole number", *line);
      }
      const std::optional<std::uint64_t> count = wholeNumber(parts->second);
      if (!count) {
        fail("is a folded stack whose count is beyond 64 bits", *line);
      }
      used_ = 0;
      // Root first: the leaf, last, is the first frame.
      for (std::string_view stack = parts->first; !stack.empty();) {
        const std::size_t semicolon = stack.rfind(';');
        const std::string_view name =
            semicolon == std::string_view::npos ? stack : stack.substr(semicolon + 1);
        if (!name.empty()) {
          RawFrame &frame = pushFrame();
          frame.symbol = name;
          frame.object.clear();
          frame.inlined = false;
        }
        stack =
            semicolon == std::string_view::npos ? std::string_view() : stack.substr(0, semicolon);
      }
      if (*count > 0 && used_ > 0) {
        weight_ = static_cast<double>(*count);
        addSample(*count);
      }
      used_ = 0;
    }
    chosen_ = true;
  }

  /* ------------------------------- Stacks --------------------------------- */

  // The position of the function of that name in that object, made the
  // first time.
  std::size_t functionOf(std::string_view name, std::string_view object, CodeKind kind) {
    key_.assign(name).append(1, '\n').append(object);
    const auto [found, made] = functionIds_.try_emplace(key_, profile_.functions.size());
    if (made) {
      Function function;
      function.name = profile_.kept(name);
      function.object = profile_.kept(object);
      function.kind = kind;
      function.index = profile_.functions.size() + 1;
      function.hasBlock = true;
      profile_.functions.push_back(function);
    }
    return found->second;
  }

  // What code the frame's object holds, for a frame with a symbol.
  CodeKind kindOf(const RawFrame &frame, std::string_view object) const {
    if (frame.inlined) {
      return CodeKind::inlined;
    }
    if (object.starts_with('[')) {
      return CodeKind::kernel;
    }
    // The program's own file, which its command is named after (cut to 15
    // characters by the kernel).
    if (object.empty() || object == comm_ || (comm_.size() == 15 && object.starts_with(comm_))) {
      return CodeKind::own;
    }
    return CodeKind::library;
  }

  // Adds the sample of `frames_`, leaf first, to the stack that it makes,
  // root first: frames without a symbol are passed over, the link from their
  // named caller to their named callee marked as passing through them, and
  // those at the leaf become one function named for their object.
  void addSample(std::uint64_t samples) {
    // An inlined frame's object is its caller's, the next frame towards the
    // root that is not inlined.
    objects_.resize(used_);
    std::string_view object;
    for (std::size_t f = used_; f-- > 0;) {
      if (!frames_[f].inlined) {
        object = frames_[f].object;
      }
      objects_[f] = object;
    }
    stack_.clear();
    bool passedUnknown = false;
    for (std::size_t f = used_; f-- > 0;) {
      const RawFrame &frame = frames_[f];
      const std::string_view shortObject = lastComponent(objects_[f]);
      if (frame.symbol == unknownSymbol) {
        passedUnknown = passedUnknown || !stack_.empty();
        continue;
      }
      const std::size_t function =
          functionOf(frame.symbol, shortObject, kindOf(frame, shortObject));
      stack_.push_back(function << 1 | (passedUnknown ? 1U : 0U));
      passedUnknown = false;
    }
    if (used_ > 0 && frames_.front().symbol == unknownSymbol) {
      // Time spent where no symbol names the code: its object's.
      const std::string_view shortObject = lastComponent(objects_.front());
      const std::string_view name = shortObject.empty() ? unknownSymbol : shortObject;
      stack_.push_back(functionOf(name, shortObject, CodeKind::unknown) << 1);
    }
    if (stack_.empty()) {
      return;
    }
    key_.resize(stack_.size() * sizeof stack_[0]);
    std::memcpy(key_.data(), stack_.data(), key_.size());
    const auto [found, made] = stackIds_.try_emplace(key_, profile_.stacks.size());
    Stacks &stacks = profile_.stacks;
    if (made) {
      for (const std::size_t link : stack_) {
        stacks.frames.push_back(link >> 1);
        throughUnknown_.push_back((link & 1U) != 0);
      }
      stacks.starts.push_back(stacks.frames.size());
      stacks.weights.push_back(0);
      stacks.samples.push_back(0);
    }
    stacks.weights[found->second] += weight_;
    stacks.samples[found->second] += samples;
  }

  // The functions' totals and selfs, and the arcs, from the distinct
  // stacks: each function counted once in a sample whatever its depth, each
  // caller-callee link once too.
  void weighStacks() {
    const Stacks &stacks = profile_.stacks;
    std::vector<double> total(profile_.functions.size(), 0);
    std::vector<std::size_t> seenIn(profile_.functions.size(), static_cast<std::size_t>(-1));
    std::unordered_map<std::uint64_t, std::size_t> arcIds;
    std::vector<std::size_t> arcSeenIn;
    for (std::size_t s = 0; s < stacks.size(); ++s) {
      const double weight = stacks.weights[s];
      profile_.total += weight;
      samples_ += stacks.samples[s];
      for (std::size_t i = stacks.starts[s]; i < stacks.starts[s + 1]; ++i) {
        const std::size_t function = stacks.frames[i];
        if (seenIn[function] != s) {
          seenIn[function] = s;
          total[function] += weight;
        }
        if (i == stacks.starts[s]) {
          continue;
        }
        const std::size_t caller = stacks.frames[i - 1];
        const std::uint64_t key = static_cast<std::uint64_t>(caller) << 32 | function;
        const auto [found, made] = arcIds.try_emplace(key, profile_.arcs.size());
        if (made) {
          profile_.arcs.push_back({caller, function, 0, 0.0, false});
          arcSeenIn.push_back(static_cast<std::size_t>(-1));
        }
        Arc &arc = profile_.arcs[found->second];
        arc.throughUnknown = arc.throughUnknown || throughUnknown_[i];
        if (arcSeenIn[found->second] != s) {
          arcSeenIn[found->second] = s;
          arc.count += stacks.samples[s];
          *arc.cost += weight;
        }
      }
      profile_.functions[stacks.frames[stacks.starts[s + 1] - 1]].self += weight;
    }
    const double perCent = profile_.total > 0 ? 100 / profile_.total : 0;
    for (std::size_t f = 0; f < profile_.functions.size(); ++f) {
      Function &function = profile_.functions[f];
      function.children = total[f] - function.self;
      function.totalPercent = total[f] * perCent;
      function.selfPercent = function.self * perCent;
    }
    profile_.resolution = samples_ > 0 ? profile_.total / static_cast<double>(samples_) : 0;
  }

  /* ------------------------------- Errors --------------------------------- */

  // Why no sample was read: an event that the text lacks, or no whole sample.
  [[nodiscard]] std::string noSampleWhy() const {
    if (wanted_ && !chosen_) {
      std::string given;
      for (const std::string &event : events_) {
        given += (given.empty() ? "" : ", ") + (event.empty() ? "(unnamed)" : event);
      }
      return "no sample of the event " + *wanted_ +
             (given.empty() ? "" : ": the recording gives " + given);
    }
    if (lastCutLine_ != 0) {
      return "the text stops inside its first sample, at line " + std::to_string(lastCutLine_) +
             ", and holds no whole one";
    }
    return lines_ != nullptr && lines_->number() == 0
               ? "line 1: the input is empty"
               : "line " + std::to_string(lines_ != nullptr ? lines_->number() : 0) +
                     ": no sample with a frame before the end of the input";
  }

  // Throws the error for the line just read, quoting it.
  [[noreturn]] void fail(std::string_view fault, std::string_view line) const {
    constexpr std::size_t shownLength = 80;
    std::string shown(trimmedEnd(line.substr(0, shownLength)));
    std::replace_if(
        shown.begin(), shown.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; }, ' ');
    throw ProfileError("line " + std::to_string(lines_->number()) + " " + std::string(fault) +
                       ": \"" + shown + (line.size() > shownLength ? "...\"" : "\""));
  }

  StacksForm form_;
  std::optional<std::string> wanted_;
  LineReader *lines_ = nullptr;
  Profile profile_;
  // The event read, once chosen, and every event seen.
  std::string event_;
  bool chosen_ = false;
  std::vector<std::string> events_;
  bool weighedByPeriods_ = false;
  std::vector<std::string> comms_;
  // The sample being read: whether a header opened it, whether its event
  // is read, whether its frames come on lines of their own, its command and
  // weight, its frames leaf first (the first `used_` of `frames_`, whose
  // strings are kept from sample to sample), and their objects.
  bool open_ = false;
  bool taken_ = false;
  bool inChain_ = false;
  bool sawChain_ = false;
  std::string comm_;
  double weight_ = 1;
  std::vector<RawFrame> frames_;
  std::size_t used_ = 0;
  std::vector<std::string_view> objects_;
  // The line at which the input being read stops inside a sample, and the
  // last input's that did, or 0.
  std::size_t cutLine_ = 0;
  std::size_t lastCutLine_ = 0;
  std::uint64_t samples_ = 0;
  // The functions by name and object; the stacks by their links (each
  // function's position, doubled, plus whether the link to it passed
  // through frames without symbols), with each link's mark.
  std::unordered_map<std::string, std::size_t> functionIds_;
  std::unordered_map<std::string, std::size_t> stackIds_;
  std::vector<std::size_t> stack_;
  std::vector<bool> throughUnknown_;
  std::string key_;
};

/* ================================ Reader ================================== */

StacksReader::StacksReader(StacksForm form, const ReadOptions &options)
    : samples_(std::make_unique<Samples>(form, options)) {}
StacksReader::~StacksReader() = default;
StacksReader::StacksReader(StacksReader &&) noexcept = default;
StacksReader &StacksReader::operator=(StacksReader &&) noexcept = default;

void StacksReader::read(LineReader &lines, std::string_view name) { samples_->read(lines, name); }

Profile StacksReader::profile() { return samples_->profile(); }
