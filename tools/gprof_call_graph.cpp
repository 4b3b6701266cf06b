// gprof_call_graph.cpp: the reader of gprof's call graph and racine's picture
// of it.

#include "gprof_call_graph.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <functional>
#include <iterator>

/* =============================== Functions ================================ */

namespace {

// The hash of a name that the table places it by.
std::uint32_t hashOf(std::string_view name) {
  return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name));
}

}  // namespace

// Reading a large call graph is mostly looking names up: the table finds a
// name in one place of its index, most often, and grows by copying that index
// alone, never reading the names again.

const Function *FunctionTable::find(std::string_view name) const {
  if (slots_.empty()) {
    return nullptr;
  }
  const Slot slot = slots_[slotOf(name, hashOf(name))];
  return slot.function == 0 ? nullptr : &functions_[slot.function - 1];
}

Function &FunctionTable::insert(std::string_view name) {
  // Half the places stay free, so that a name is found in few of them.
  if (2 * (functions_.size() + 1) > slots_.size()) {
    grow();
  }
  const std::uint32_t hash = hashOf(name);
  Slot &slot = slots_[slotOf(name, hash)];
  if (slot.function != 0) {
    return functions_[slot.function - 1];
  }
  if (functions_.size() == std::size_t{1} << 31) {
    throw CallGraphError(
        "gprof's output names more than 2^31 functions, which call-graph cannot hold");
  }
  functions_.push_back({kept(name), std::nullopt});
  slot = {hash, static_cast<std::uint32_t>(functions_.size())};
  return functions_.back();
}

void FunctionTable::prefetch(std::string_view name) const {
  if (!slots_.empty()) {
    __builtin_prefetch(&slots_[hashOf(name) & (slots_.size() - 1)]);
  }
}

// The place of the index that holds `name`, whose hash is `hash`, or the free
// place where it would go. The index has a free place at least.
std::size_t FunctionTable::slotOf(std::string_view name, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t place = hash & mask;; place = (place + 1) & mask) {
    const Slot slot = slots_[place];
    if (slot.function == 0 || (slot.hash == hash && functions_[slot.function - 1].name == name)) {
      return place;
    }
  }
}

// Doubles the index (its size stays a power of two), placing each function
// anew from its hash alone: the names differ, and reading them would cost a
// miss of the cache each.
void FunctionTable::grow() {
  std::vector<Slot> old(std::max<std::size_t>(1024, 2 * slots_.size()));
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot slot : old) {
    if (slot.function == 0) {
      continue;
    }
    std::size_t place = slot.hash & mask;
    while (slots_[place].function != 0) {
      place = (place + 1) & mask;
    }
    slots_[place] = slot;
  }
}

// A copy of `name` in the table's own blocks of memory, which never move.
std::string_view FunctionTable::kept(std::string_view name) {
  constexpr std::size_t blockSize = std::size_t{1} << 16;
  if (name.size() > nameRoom_) {
    nameRoom_ = std::max(blockSize, name.size());
    nameBlocks_.push_back(std::make_unique_for_overwrite<char[]>(nameRoom_));
    nameEnd_ = nameBlocks_.back().get();
  }
  const std::string_view copy(nameEnd_, name.size());
  std::copy(name.begin(), name.end(), nameEnd_);
  nameEnd_ += name.size();
  nameRoom_ -= name.size();
  return copy;
}

namespace {

/* ================================ Reading ================================= */

// Hands out the lines of a stream one at a time, without their line ends,
// reading it a block at a time. A line that fits in the block is a view of
// it; a longer one is gathered, up to maxLineLength.
class LineReader {
 public:
  explicit LineReader(std::istream &in) : in_(in), block_(std::size_t{1} << 16) {}

  // The next line, which lasts until the next call, or nothing after the
  // last line (whether or not it ends with '\n'). Throws CallGraphError for
  // a line longer than maxLineLength and for a read error.
  std::optional<std::string_view> next() {
    gathered_.clear();
    bool started = false;
    for (;;) {
      if (begin_ == end_ && !fill()) {
        if (!started) {
          return std::nullopt;
        }
        ++number_;
        cutShort_ = true;
        return std::string_view(gathered_);
      }
      started = true;
      const char *start = block_.data() + begin_;
      const std::size_t available = end_ - begin_;
      const void *newline = std::memchr(start, '\n', available);
      const std::size_t length =
          newline != nullptr ? static_cast<std::size_t>(static_cast<const char *>(newline) - start)
                             : available;
      if (gathered_.size() + length > maxLineLength) {
        throw CallGraphError("line " + std::to_string(number_ + 1) +
                             " of gprof's output is longer than " + std::to_string(maxLineLength) +
                             " characters, which no call graph has");
      }
      begin_ += length + (newline != nullptr ? 1 : 0);
      if (newline != nullptr && gathered_.empty()) {
        ++number_;
        return std::string_view(start, length);
      }
      gathered_.append(start, length);
      if (newline != nullptr) {
        ++number_;
        return std::string_view(gathered_);
      }
    }
  }

  // The number of the line that next() gave last.
  [[nodiscard]] std::size_t number() const { return number_; }

  // Whether the line that next() gave last ended without its '\n': the
  // output stopped in the middle of it.
  [[nodiscard]] bool cutShort() const { return cutShort_; }

 private:
  // Reads the next block; false at the end of the input.
  bool fill() {
    if (ended_) {
      return false;
    }
    in_.read(block_.data(), static_cast<std::streamsize>(block_.size()));
    if (in_.bad()) {
      throw CallGraphError("gprof's output could not be read to its end");
    }
    begin_ = 0;
    end_ = static_cast<std::size_t>(in_.gcount());
    ended_ = end_ == 0;
    return !ended_;
  }

  std::istream &in_;
  std::vector<char> block_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t number_ = 0;
  bool ended_ = false;
  bool cutShort_ = false;
  std::string gathered_;
};

// The helpers below test characters one by one: std::string_view's find and
// kin call memchr, which costs more than it saves on fields of a few
// characters. Lambdas, so that the algorithms that take them inline them;
// those that split a line into its fields are declared inline, as each runs
// several times a line, where a call would cost as much as their work.
constexpr auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
constexpr auto isDigit = [](char c) { return c >= '0' && c <= '9'; };

// The line without its trailing blanks and carriage return (gprof's output may
// come from Windows).
std::string_view trimmedEnd(std::string_view line) {
  while (!line.empty() && (isBlank(line.back()) || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

// Eight copies of the byte `c`, in a word.
constexpr std::uint64_t eightOf(char c) {
  return std::uint64_t{0x0101010101010101} * static_cast<unsigned char>(c);
}

// The first eight bytes at `at`, as a word.
std::uint64_t eightBytes(const char *at) {
  std::uint64_t eight = 0;
  std::memcpy(&eight, at, 8);
  return eight;
}

// How many copies of `c` start `text`. gprof pads its columns with long runs
// of spaces, and draws its blocks' ends with dashes: runs that are passed
// over eight bytes at a time.
inline std::size_t leadingRun(std::string_view text, char c) {
  std::size_t count = 0;
  for (; text.size() - count >= 8; count += 8) {
    if (const std::uint64_t differ = eightBytes(text.data() + count) ^ eightOf(c); differ != 0) {
      // The first byte of the text is the lowest of the word on a
      // little-endian machine, its highest on a big-endian one.
      const int bits = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                  : std::countl_zero(differ);
      return count + static_cast<std::size_t>(bits / 8);
    }
  }
  while (count < text.size() && text[count] == c) {
    ++count;
  }
  return count;
}

// Whether `text` may hold a blank, a control character or '<', the bytes of
// a name that need a closer look; most names hold none. A word's bytes below
// 0x21, and those equal to '<', show in its high bits by the usual trick of
// subtracting from each byte at once.
bool mayHoldBlanksOrCycle(std::string_view text) {
  constexpr std::uint64_t highBits = eightOf('\x80');
  std::size_t at = 0;
  for (; text.size() - at >= 8; at += 8) {
    const std::uint64_t eight = eightBytes(text.data() + at);
    const std::uint64_t angles = eight ^ eightOf('<');
    if (((((eight - eightOf('\x21')) & ~eight) | ((angles - eightOf('\x01')) & ~angles)) &
         highBits) != 0) {
      return true;
    }
  }
  return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '<'; });
}

inline std::string_view trimmedStart(std::string_view text) {
  for (;;) {
    text.remove_prefix(leadingRun(text, ' '));
    if (!text.starts_with('\t')) {
      return text;
    }
    text.remove_prefix(1);
  }
}

// The first blank-separated field of `rest`, which is left after it.
inline std::string_view nextField(std::string_view &rest) {
  rest = trimmedStart(rest);
  const auto end =
      static_cast<std::size_t>(std::find_if(rest.begin(), rest.end(), isBlank) - rest.begin());
  const std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end);
  return field;
}

// Where the run of digits that starts at `from` ends.
std::size_t digitsEnd(std::string_view text, std::size_t from) {
  return static_cast<std::size_t>(std::find_if_not(text.begin() + from, text.end(), isDigit) -
                                  text.begin());
}

bool allDigits(std::string_view text) { return !text.empty() && digitsEnd(text, 0) == text.size(); }

// A count as gprof prints it, or the "N+M" of recursive calls.
bool isCountField(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == '+'; });
}

// gprof's times and percentages: "0.00", "100.0", "3".
inline bool isDecimal(std::string_view text) {
  const std::size_t point = digitsEnd(text, 0);
  if (point == 0 || point == text.size()) {
    return point != 0;
  }
  return text[point] == '.' && allDigits(text.substr(point + 1));
}

// Qualifiers that may follow a demangled parameter list: "S::get() const &".
// Most names end with their parameter list, and are passed over at once.
std::string_view withoutQualifiers(std::string_view name) {
  if (name.ends_with(')')) {
    return name;
  }
  for (std::string_view before; before != name;) {
    before = name;
    for (const std::string_view qualifier : {"const", "volatile", "noexcept", "&"}) {
      if (name.ends_with(qualifier)) {
        name.remove_suffix(qualifier.size());
      }
    }
    name = trimmedEnd(name);
  }
  return name;
}

// "racineCarre(int)" and "S::get() const" give racineCarre and S::get: the
// name without its parameter list and what follows it. A name with no
// parameter list is kept whole.
std::string_view withoutParameters(std::string_view name) {
  const std::string_view unqualified = withoutQualifiers(name);
  if (!unqualified.ends_with(')')) {
    return name;
  }
  int depth = 0;
  for (std::size_t i = unqualified.size(); i-- > 0;) {
    depth += unqualified[i] == ')' ? 1 : unqualified[i] == '(' ? -1 : 0;
    if (depth == 0) {
      return unqualified.substr(0, i);
    }
  }
  return name;
}

// One line of the table, and the errors that name it.
class TableLine {
 public:
  TableLine(std::size_t number, std::string_view text) : number_(number), text_(text) {}

  // Throws the error for this line, which `what`. A long line is quoted in
  // part, and control characters as '?', so that the message stays one line.
  [[noreturn]] void fail(std::string_view what) const {
    constexpr std::size_t shownLength = 80;
    std::string shown(text_.substr(0, shownLength));
    std::replace_if(
        shown.begin(), shown.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; }, '?');
    shown += text_.size() > shownLength ? "..." : "";
    throw CallGraphError("line " + std::to_string(number_) + " of gprof's output " +
                         std::string(what) + ": \"" + shown + "\"");
  }

  [[noreturn]] void failMalformed() const {
    fail("is not a line of a call graph as gprof -b prints it");
  }

  [[noreturn]] void failRecursive() const {
    fail("records recursive calls, which call-graph does not read");
  }

  // The count that `digits` spell; a field that is not a count, or holds the
  // "N+M" of recursive calls, is an error.
  [[nodiscard]] std::uint64_t count(std::string_view digits) const {
    std::uint64_t value = 0;
    const char *last = digits.data() + digits.size();
    const auto [end, error] = std::from_chars(digits.data(), last, value);
    if (error == std::errc() && end == last) {
      return value;
    }
    if (std::find(digits.begin(), digits.end(), '+') != digits.end()) {
      failRecursive();
    }
    if (error == std::errc::result_out_of_range) {
      fail("has a count too large for 64 bits");
    }
    failMalformed();
  }

  // The name of "NAME [INDEX]", the rest of a line, and its index. The name
  // is demangled text: not empty, and never two blanks in a row, which is
  // how two lines glued into one show.
  [[nodiscard]] std::pair<std::string_view, std::string_view> nameAndIndex(
      std::string_view rest) const {
    rest = trimmedStart(rest);
    if (rest.starts_with('[')) {
      fail("has no function name");
    }
    // " [N]" ends the line; the name may hold brackets of its own.
    if (!rest.ends_with(']')) {
      failMalformed();
    }
    std::size_t digits = rest.size() - 1;
    while (digits > 0 && isDigit(rest[digits - 1])) {
      --digits;
    }
    if (digits + 1 == rest.size() || digits < 2 || rest[digits - 1] != '[' ||
        rest[digits - 2] != ' ') {
      failMalformed();
    }
    const std::string_view name = rest.substr(0, digits - 2);
    bool cycle = false;
    bool gprofs = !name.empty();
    if (mayHoldBlanksOrCycle(name)) {
      for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c > ' ' && c != '<') {
          continue;
        }
        cycle = cycle || name.substr(i).starts_with("<cycle ");
        gprofs = gprofs && c != '\t' && (c != ' ' || i + 1 == name.size() || name[i + 1] != ' ');
      }
    }
    if (cycle) {
      fail("records a cycle of recursive calls, which call-graph does not read");
    }
    if (!gprofs) {
      fail("has no function name, or one that is not gprof's");
    }
    return {name, rest.substr(digits - 1)};
  }

 private:
  std::size_t number_;
  std::string_view text_;
};

// Gathers one block at a time: its callers' arcs wait for the block's own
// function line, which names their callee.
class BlockReader {
 public:
  explicit BlockReader(CallGraph &graph) : graph_(graph) {}

  // Reads a line of the table, which is not empty (its blanks at either end
  // trimmed).
  void read(const TableLine &line, std::string_view text) {
    std::string_view rest = text;
    const std::string_view first = nextField(rest);
    if (leadingRun(first, '-') == first.size()) {
      if (!rest.empty()) {
        line.failMalformed();
      }
      end(line);
    } else if (first.starts_with('[')) {
      readFunction(line, first, rest);
    } else if (first == "<spontaneous>") {
      if (!rest.empty() || functionRead_) {
        line.failMalformed();
      }
      spontaneous_ = true;
    } else {
      readArc(line, first, rest);
    }
  }

  // The block that the given line closes (the end of the table, when it is
  // not a block's end) must have had its function line.
  void end(const TableLine &line) {
    if (!functionRead_ && (spontaneous_ || !callers_.empty())) {
      line.fail("ends a block that has no function line");
    }
    functionRead_ = false;
    callers_.clear();
    spontaneous_ = false;
  }

  // Adds the function that waits to be added, at the end of the table.
  void finish() { addWaitingFunction(); }

 private:
  // A function's name as the graph keeps it, and the number of its index
  // "[N]" when it is near those known (else far): an index far beyond the
  // functions known is looked up by name only, so that no line can make the
  // reader hold more than the functions that it names.
  struct Key {
    std::string_view bare;
    std::size_t number;
  };
  static constexpr std::size_t far = static_cast<std::size_t>(-1);

  // "[8]  0.0  0.00  0.00  24  racineCarre(int) [8]", with no count when
  // gprof knows none.
  void readFunction(const TableLine &line, std::string_view index, std::string_view rest) {
    for (int column = 0; column < 3; ++column) {
      if (!isDecimal(nextField(rest))) {
        line.failMalformed();
      }
    }
    std::string_view afterCount = rest;
    const std::string_view called = nextField(afterCount);
    std::optional<std::uint64_t> calls;
    if (isCountField(called)) {
      calls = line.count(called);
      rest = afterCount;
    }
    const auto [name, ownIndex] = line.nameAndIndex(rest);
    if (ownIndex != index) {
      line.failMalformed();
    }
    if (functionRead_) {
      line.fail("is a second function line in one block");
    }
    functionRead_ = true;
    addWaitingFunction();
    const Key key = keyOf(name, ownIndex);
    // The arcs from the block's callers wait for their callee's name.
    waitingArcs_ = graph_.arcs.size();
    graph_.arcs.insert(graph_.arcs.end(), callers_.begin(), callers_.end());
    if (Function *function = known(key)) {
      function->calls = calls;
      nameWaitingArcs(function->name);
      return;
    }
    // A new function: the table's place for it is fetched from memory while
    // the lines up to the next function line are read, and it is added then.
    graph_.functions.prefetch(key.bare);
    waiting_ = true;
    waitingBare_.assign(key.bare);
    waitingNumber_ = key.number;
    waitingCalls_ = calls;
  }

  // Adds the function of the last function line, if it waits, and names it
  // in the arcs from its callers.
  void addWaitingFunction() {
    if (!waiting_) {
      return;
    }
    waiting_ = false;
    Function &function = added({waitingBare_, waitingNumber_});
    function.calls = waitingCalls_;
    nameWaitingArcs(function.name);
  }

  void nameWaitingArcs(std::string_view callee) {
    for (auto arc = graph_.arcs.begin() + static_cast<std::ptrdiff_t>(waitingArcs_);
         arc != graph_.arcs.end(); ++arc) {
      arc->callee = callee;
    }
  }

  // "0.00  0.00  2/24  main [6]": a caller before the function line, a
  // callee after it. gprof's line for a recursive call has no times.
  void readArc(const TableLine &line, std::string_view self, std::string_view rest) {
    if (isCountField(self)) {
      static_cast<void>(line.nameAndIndex(rest));  // "N  NAME [INDEX]", or not gprof's
      line.failRecursive();
    }
    const std::string_view children = nextField(rest);
    if (!isDecimal(self) || !isDecimal(children)) {
      line.failMalformed();
    }
    const std::string_view counts = nextField(rest);
    const auto slash =
        static_cast<std::size_t>(std::find(counts.begin(), counts.end(), '/') - counts.begin());
    if (slash == counts.size()) {
      line.failMalformed();
    }
    const std::uint64_t count = line.count(counts.substr(0, slash));
    static_cast<void>(line.count(counts.substr(slash + 1)));  // the total, checked only
    const auto [name, index] = line.nameAndIndex(rest);
    // A callee's line repeats an arc that its own block gives as a caller's.
    if (!functionRead_) {
      callers_.push_back({functionOf(keyOf(name, index)).name, {}, count});
    }
  }

  [[nodiscard]] Key keyOf(std::string_view name, std::string_view index) const {
    const std::string_view digits = index.substr(1, index.size() - 2);
    std::size_t number = 0;
    const bool parsed =
        std::from_chars(digits.data(), digits.data() + digits.size(), number).ec == std::errc();
    const bool near = parsed && number < 2 * graph_.functions.size() + 4096;
    return {withoutParameters(name), near ? number : far};
  }

  // The function of a key's index, once its name is checked, or null. gprof
  // repeats a function's index on every line that names it: only a new
  // function is looked up by name, and lookups in a large table are most of
  // what reading costs.
  [[nodiscard]] Function *known(const Key &key) const {
    return key.number < byIndex_.size() && byIndex_[key.number] != nullptr &&
                   byIndex_[key.number]->name == key.bare
               ? byIndex_[key.number]
               : nullptr;
  }

  // The graph's function of a key, made when it is new. A lookup by name
  // adds the function that waits first, as it may be the same; one by index
  // lets it wait on.
  Function &functionOf(const Key &key) {
    if (known(key) == nullptr) {
      addWaitingFunction();
    }
    return added(key);
  }

  // The graph's function of a key, made when it is new, the function that
  // waits aside.
  Function &added(const Key &key) {
    Function *function = known(key);
    if (function == nullptr) {
      function = &graph_.functions.insert(key.bare);
      if (key.number != far) {
        byIndex_.resize(std::max(byIndex_.size(), key.number + 1));
        byIndex_[key.number] = function;
      }
    }
    return *function;
  }

  CallGraph &graph_;
  bool functionRead_ = false;
  std::vector<Arc> callers_;
  bool spontaneous_ = false;
  std::vector<Function *> byIndex_;
  // The new function of the last function line, until the next one: its
  // name, its index's number and its count, and the first of its arcs.
  bool waiting_ = false;
  std::string waitingBare_;
  std::size_t waitingNumber_ = far;
  std::optional<std::uint64_t> waitingCalls_;
  std::size_t waitingArcs_ = 0;
};

/* ================================ Drawing ================================= */

enum class Role { routine, helper };

struct OwnFunction {
  std::string_view name;
  Role role;
};

// racine's functions, in the order the picture lists them: main and the
// routines that src/racine.h declares, then the helpers, everything else that
// src/main.cpp defines. The build takes them from the program's object file.
constexpr OwnFunction racineFunctions[] = {
#include "racine_functions.inc"
};

// The entry of racineFunctions for a function, or null when it is not racine's.
const OwnFunction *ownFunction(std::string_view name) {
  const auto *found = std::find_if(std::begin(racineFunctions), std::end(racineFunctions),
                                   [&](const OwnFunction &own) { return own.name == name; });
  return found == std::end(racineFunctions) ? nullptr : found;
}

// The arcs between racine's functions, in the order of their callers, then
// their callees, in racineFunctions.
std::vector<Arc> ownArcs(const CallGraph &graph) {
  std::vector<Arc> arcs;
  std::copy_if(graph.arcs.begin(), graph.arcs.end(), std::back_inserter(arcs), [](const Arc &arc) {
    return ownFunction(arc.caller) != nullptr && ownFunction(arc.callee) != nullptr;
  });
  // The entries' addresses follow their order in the table.
  std::sort(arcs.begin(), arcs.end(), [](const Arc &a, const Arc &b) {
    return std::pair(ownFunction(a.caller), ownFunction(a.callee)) <
           std::pair(ownFunction(b.caller), ownFunction(b.callee));
  });
  return arcs;
}

// Text for a quoted Graphviz string: quotes and backslashes escaped.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  return out;
}

std::string quoted(std::string_view text) { return '"' + escaped(text) + '"'; }

constexpr std::string_view routineStyle = R"(style="rounded,filled,bold", fillcolor="#dbe8f7")";
constexpr std::string_view helperStyle =
    R"(style="rounded,dashed", color=grey55, fontcolor=grey40)";
constexpr std::string_view quietArcStyle = R"(style=dashed, color=grey55, fontcolor=grey40)";

// Throws the error for output that ends at the given line, before its call
// graph does.
[[noreturn]] void failCutOff(std::size_t lastLine) {
  throw CallGraphError("gprof's output ends at line " + std::to_string(lastLine) +
                       ", inside its call graph: it was cut off");
}

}  // namespace

CallGraph readCallGraph(std::istream &gprofOutput) {
  CallGraph graph;
  BlockReader blocks(graph);
  LineReader lines(gprofOutput);
  enum class Part { flatProfile, callGraphHeading, table, index } part = Part::flatProfile;
  while (part != Part::index) {
    const std::optional<std::string_view> next = lines.next();
    if (!next) {
      break;
    }
    const std::string_view line = trimmedEnd(*next);
    const TableLine tableLine(lines.number(), line);
    // Below its heading and the granularity note, the table starts with its
    // column titles and ends at the form feed before the index.
    const std::string_view body = trimmedStart(line);
    switch (part) {
      case Part::flatProfile:
        part = body == "Call graph" ? Part::callGraphHeading : part;
        break;
      case Part::callGraphHeading:
        part = body.starts_with("index % time") ? Part::table : part;
        break;
      case Part::table:
        if (lines.cutShort()) {
          failCutOff(lines.number());
        }
        if (body.empty() || body == "\f" || body == "Index by function name") {
          blocks.end(tableLine);
          part = body.empty() ? part : Part::index;
        } else {
          blocks.read(tableLine, body);
        }
        break;
      case Part::index:
        break;
    }
  }
  if (part == Part::flatProfile) {
    throw CallGraphError("gprof's output holds no call graph (no \"Call graph\" table)");
  }
  if (part != Part::index) {
    failCutOff(lines.number());
  }
  blocks.finish();
  return graph;
}

void requireRacinesFunctions(const CallGraph &graph) {
  const bool racines = std::any_of(
      std::begin(racineFunctions), std::end(racineFunctions), [&](const OwnFunction &own) {
        return own.name != "main" && graph.functions.find(own.name) != nullptr;
      });
  if (racines) {
    return;
  }
  const bool mangled =
      std::any_of(graph.functions.begin(), graph.functions.end(), [](const Function &function) {
        return function.name.starts_with("_Z") || function.name.starts_with("__Z");
      });
  throw CallGraphError(
      mangled ? "gprof's output names functions in their mangled form (as _Z11racineCarrei): run "
                "gprof without --no-demangle"
              : "gprof's output names none of racine's functions: it is not racine's profile");
}

void writeArcs(const CallGraph &graph, std::ostream &out) {
  for (const Arc &arc : ownArcs(graph)) {
    out << arc.caller << " -> " << arc.callee << ' ' << arc.count << '\n';
  }
}

void writeDot(const CallGraph &graph, std::ostream &out) {
  out << "// racine's call graph, as gprof read it from gmon.out.\n"
         "digraph racine {\n"
         "  node [shape=box, fontname=\"Helvetica\"];\n"
         "  edge [fontname=\"Helvetica\"];\n";
  for (const OwnFunction &own : racineFunctions) {
    const Function *function = graph.functions.find(own.name);
    if (function == nullptr) {
      continue;
    }
    // Graphviz's \\n breaks the label's line.
    std::string label = escaped(own.name);
    if (const auto &calls = function->calls) {
      label += "\\n" + std::to_string(*calls) + (*calls == 1 ? " call" : " calls");
    }
    out << "  " << quoted(own.name) << " [label=\"" << label << "\", "
        << (own.role == Role::routine ? routineStyle : helperStyle) << "];\n";
  }
  for (const Arc &arc : ownArcs(graph)) {
    const bool quiet = ownFunction(arc.callee)->role == Role::helper;
    out << "  " << quoted(arc.caller) << " -> " << quoted(arc.callee) << " [label=\"" << arc.count
        << '"' << (quiet ? ", " : "") << (quiet ? quietArcStyle : "") << "];\n";
  }
  out << "}\n";
}
