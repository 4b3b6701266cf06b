// gprof_reader.cpp: the reader of gprof's call graph. It streams its input a
// block of bytes at a time, in time linear in its size, and holds one line at
// most besides the profile that it makes.
//
// A large program's output is tens of megabytes, which the reader splits
// into fields; bench/call_graph.sh times it on a synthetic graph of 220,000
// functions against awk doing as much. The notes "(saves N)" below say what
// share of the instructions that `call-graph arcs` runs on that graph a
// choice saves, measured alone.

#include "gprof_reader.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_map>

#include "gprof_text.h"
#include "numbered_table.h"

namespace {

// "NAME <cycle N>": a member of cycle N.
constexpr std::string_view cycleMark = " <cycle ";
// "<cycle N as a whole>": the cycle's own block.
constexpr std::string_view wholeCycleStart = "<cycle ";
constexpr std::string_view wholeCycleEnd = " as a whole>";

/* =============================== Table rows =============================== */

// A line of the table, by its number and text, for the errors that quote it.
class QuotedLine {
 public:
  QuotedLine(std::size_t number, std::string_view text) : number_(number), text_(text) {}

  // Throws ProfileError, saying that this line `fault` ("has no function
  // name"), and quoting it.
  [[noreturn]] void fail(std::string_view fault) const {
    throw ProfileError("line " + std::to_string(number_) + " of gprof's output " +
                       std::string(fault) + ": " + quoted(text_));
  }

  [[noreturn]] void failMalformed() const {
    fail("is not a line of a call graph as gprof -b prints it");
  }

  // The count that `digits` spell; the line is not gprof's unless they are
  // digits.
  [[nodiscard]] std::uint64_t count(std::string_view digits) const {
    std::uint64_t value = 0;
    const char *end = digits.data() + digits.size();
    const auto [last, error] = std::from_chars(digits.data(), end, value);
    if (error == std::errc::result_out_of_range) {
      fail("has a count too large for 64 bits");
    }
    if (error != std::errc() || last != end) {
      failMalformed();
    }
    return value;
  }

 private:
  std::size_t number_;
  std::string_view text_;
};

// What a line names: a function, or a whole cycle, and its index.
struct IndexedName {
  std::string_view name;
  std::optional<std::uint64_t> cycle;
  bool wholeCycle = false;
  std::uint64_t index = 0;
};

// One line of the table as gprof prints it, read but not placed in its block.
struct TableRow {
  enum class Kind {
    // "-----": the end of a block.
    blockEnd,
    // "<spontaneous>": the callers of a function that gprof does not know.
    spontaneous,
    // "[8]  0.0  0.00  0.00  24+3  racineCarre(int) [8]": a block's own line,
    // of a function or of "<cycle 1 as a whole>".
    own,
    // "0.00  0.00  2/24  main [6]": a caller before the block's own line and
    // a callee after it; "0.00  0.13  10540  odd <cycle 1> [4]", a member of
    // a whole cycle; "7540  even <cycle 1> [5]", a call inside a cycle or
    // from a function to itself, which carries no time of its own.
    other,
  };
  Kind kind = Kind::other;
  IndexedName named;
  // An own line's "% time", self and children seconds, and calls: N and M
  // of "N+M", or nothing where gprof gives none.
  double percent = 0;
  double self = 0;
  double children = 0;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> calls;
  // Another line's count, its time where it gives one (self and children),
  // and whether the count is one of the callee's total ("2/24").
  std::uint64_t count = 0;
  std::optional<double> time;
  bool ofTotal = false;
};

// The name and index of "NAME [INDEX]", the rest of a line. The name is
// demangled text: not empty, with no control characters, and never two
// blanks in a row, which is how two lines glued into one show. It may hold
// brackets of its own, and end with " <cycle N>".
IndexedName nameAndIndexIn(const QuotedLine &line, std::string_view rest) {
  rest = trimmedStart(rest);
  if (rest.starts_with('[')) {
    line.fail("has no function name");
  }
  // The index is the digits before the closing bracket (found from the end:
  // a name's own brackets come before).
  if (!rest.ends_with(']')) {
    line.failMalformed();
  }
  std::size_t digits = rest.size() - 1;
  while (digits > 0 && isDigit(rest[digits - 1])) {
    --digits;
  }
  if (digits < 2 || rest.substr(digits - 2, 2) != " [") {
    line.failMalformed();
  }
  IndexedName named{rest.substr(0, digits - 2), std::nullopt, false,
                    line.count(rest.substr(digits, rest.size() - digits - 1))};
  const std::string_view name = named.name;
  // Most names hold no byte below '!' nor DEL, and are passed over at once.
  const auto unusual = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; };
  bool likeGprofs = !name.empty() && !isBlank(name.front());
  for (const auto *at = std::find_if(name.begin(), name.end(), unusual);
       likeGprofs && at != name.end(); at = std::find_if(at + 1, name.end(), unusual)) {
    likeGprofs = *at == ' ' && (at + 1 == name.end() || at[1] != ' ');
  }
  if (!likeGprofs) {
    line.fail("has no function name, or one that is not gprof's");
  }
  if (!name.ends_with('>')) {
    return named;
  }
  if (name.starts_with(wholeCycleStart) && name.ends_with(wholeCycleEnd)) {
    named.wholeCycle = true;
    named.cycle = line.count(name.substr(
        wholeCycleStart.size(), name.size() - wholeCycleStart.size() - wholeCycleEnd.size()));
  } else if (const std::size_t mark = name.rfind(cycleMark);
             mark != std::string_view::npos && mark > 0) {
    named.name = name.substr(0, mark);
    named.cycle =
        line.count(name.substr(mark + cycleMark.size(), name.size() - mark - cycleMark.size() - 1));
  }
  return named;
}

// The field "N" or "N+M" as its two counts (M is 0 when left out).
std::pair<std::uint64_t, std::uint64_t> callsOf(const QuotedLine &line, std::string_view field) {
  const std::size_t plus = field.find('+');
  if (plus == std::string_view::npos) {
    return {line.count(field), 0};
  }
  return {line.count(field.substr(0, plus)), line.count(field.substr(plus + 1))};
}

// An own line: "[8]" in `index`, then its fields in `rest`.
TableRow ownRow(const QuotedLine &line, std::string_view index, std::string_view rest) {
  TableRow row;
  row.kind = TableRow::Kind::own;
  const std::optional<double> percent = decimal(nextField(rest));
  const std::optional<double> self = decimal(nextField(rest));
  const std::optional<double> children = decimal(nextField(rest));
  if (!percent || !self || !children) {
    line.failMalformed();
  }
  row.percent = *percent;
  row.self = *self;
  row.children = *children;
  std::string_view afterCalls = rest;
  const std::string_view calls = nextField(afterCalls);
  if (isCallsField(calls)) {
    row.calls = callsOf(line, calls);
    rest = afterCalls;
  }
  row.named = nameAndIndexIn(line, rest);
  if (!index.ends_with(']') || line.count(index.substr(1, index.size() - 2)) != row.named.index) {
    line.failMalformed();
  }
  return row;
}

// Another line: its first field in `first`, the others in `rest`. A member
// of a whole cycle gives its calls from the other members and from itself
// as "N+M", of which the arc is N.
TableRow otherRow(const QuotedLine &line, std::string_view first, std::string_view rest) {
  TableRow row;
  std::string_view count = first;
  if (!allDigits(first)) {
    const std::optional<double> self = decimal(first);
    const std::optional<double> children = decimal(nextField(rest));
    count = nextField(rest);
    if (!self || !children) {
      line.failMalformed();
    }
    row.time = *self + *children;
    if (const std::size_t slash = count.find('/'); slash != std::string_view::npos) {
      static_cast<void>(line.count(count.substr(slash + 1)));
      count = count.substr(0, slash);
      row.ofTotal = true;
    } else if (isCallsField(count)) {
      count = count.substr(0, count.find('+'));
    }
  }
  row.named = nameAndIndexIn(line, rest);
  if (row.named.wholeCycle) {
    line.failMalformed();
  }
  row.count = line.count(count);
  return row;
}

// The row that `text`, a line of the table with no blanks at either end,
// holds. Throws ProfileError, quoting the line, for one that gprof does not
// print.
TableRow tableRow(const QuotedLine &line, std::string_view text) {
  // A block's end, a line of dashes, is looked at once, not as a field and
  // then as dashes: a thirteenth more of the reader's instructions went to
  // the two looks on bench/call_graph.sh's graph. Dashes before other fields are no
  // field of gprof's.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c == '-'; })) {
    TableRow end;
    end.kind = TableRow::Kind::blockEnd;
    return end;
  }
  std::string_view rest = text;
  const std::string_view first = nextField(rest);
  if (first.starts_with('[')) {
    return ownRow(line, first, rest);
  }
  if (first == "<spontaneous>") {
    if (!rest.empty()) {
      line.failMalformed();
    }
    TableRow spontaneous;
    spontaneous.kind = TableRow::Kind::spontaneous;
    return spontaneous;
  }
  return otherRow(line, first, rest);
}

/* ================================ Indices ================================= */

// What one of gprof's indices stands for: a function, or a whole cycle, at
// its position.
struct IndexEntry {
  bool wholeCycle = false;
  std::size_t position = noPosition;
};

using IndexTable = NumberedTable<IndexEntry>;

/* ================================= Blocks ================================= */

// Places the table's rows in the profile, a block at a time: the arcs from
// the block's callers wait, with their callers and counts, until the
// block's own line names their callee.
class BlockReader {
 public:
  explicit BlockReader(Profile &profile) : profile_(profile) {}

  // Places the row that `line` holds in its block.
  void read(const QuotedLine &line, const TableRow &row) {
    switch (row.kind) {
      case TableRow::Kind::blockEnd:
        end(line);
        break;
      case TableRow::Kind::spontaneous:
        if (place_ != Place::callers) {
          line.failMalformed();
        }
        spontaneous_ = true;
        break;
      case TableRow::Kind::own:
        readOwnRow(line, row);
        break;
      case TableRow::Kind::other:
        readOtherRow(line, row);
        break;
    }
  }

  // Ends the block that the given line closes (the end of the table, when it
  // is not a block's end); it must have had its own line.
  void end(const QuotedLine &line) {
    if (place_ == Place::callers && (spontaneous_ || !callers_.empty())) {
      line.fail("ends a block that has no function line");
    }
    place_ = Place::callers;
    spontaneous_ = false;
    callers_.clear();
  }

 private:
  // Where a block is: before its own line, after a function's, or after a
  // whole cycle's.
  enum class Place { callers, function, wholeCycle };

  // A caller's line, before the callee's own line.
  struct WaitingArc {
    std::size_t caller;
    std::uint64_t count;
    std::optional<double> time;
  };

  void readOwnRow(const QuotedLine &line, const TableRow &row) {
    if (place_ != Place::callers) {
      line.fail("is a second function line in one block");
    }
    const std::uint64_t calls = row.calls ? row.calls->first : 0;
    const std::uint64_t selfCalls = row.calls ? row.calls->second : 0;
    if (row.named.wholeCycle) {
      Cycle &cycle = profile_.cycles[cycleAt(line, row.named)];
      cycle.self = row.self;
      cycle.children = row.children;
      cycle.totalPercent = row.percent;
      cycle.calls = calls;
      cycle.internalCalls = selfCalls;
      // Its callers' lines repeat the arcs that its members' blocks give.
      callers_.clear();
      place_ = Place::wholeCycle;
      return;
    }
    const std::size_t at = functionAt(line, row.named);
    Function &function = profile_.functions[at];
    if (function.hasBlock) {
      line.fail("is a second block of the same function");
    }
    function.hasBlock = true;
    function.self = row.self;
    function.children = row.children;
    function.totalPercent = row.percent;
    function.calls = row.calls ? std::optional(calls) : std::nullopt;
    function.selfCalls = selfCalls;
    profile_.total += function.self;
    for (const WaitingArc &arc : callers_) {
      profile_.arcs.push_back({arc.caller, at, arc.count, arc.time, false});
    }
    callers_.clear();
    place_ = Place::function;
  }

  void readOtherRow(const QuotedLine &line, const TableRow &row) {
    // A timed line's count is of the callee's total ("2/24") but in a whole
    // cycle's block, whose members' lines give theirs alone.
    if (row.time && !row.ofTotal && place_ != Place::wholeCycle) {
      line.failMalformed();
    }
    const std::size_t at = functionAt(line, row.named);
    // Only a caller's line gives an arc, and its time.
    if (place_ == Place::callers) {
      callers_.push_back({at, row.count, row.time});
    }
  }

  // The position of the function that `named` names, made when its index is
  // new. Every line that names an index gives it the same name.
  std::size_t functionAt(const QuotedLine &line, const IndexedName &named) {
    const IndexTable::Lookup found =
        indices_.entryOf(named.index, {false, profile_.functions.size()});
    const IndexEntry &entry = found.entry;
    if (found.added) {
      Function &function = profile_.functions.emplace_back();
      function.name = profile_.kept(named.name);
      function.index = named.index;
      if (named.cycle) {
        function.cycle = cycleOf(*named.cycle);
        profile_.cycles[function.cycle].members.push_back(entry.position);
      }
      return entry.position;
    }
    if (entry.wholeCycle) {
      line.fail("gives a function the index of a cycle");
    }
    const Function &function = profile_.functions[entry.position];
    const bool sameCycle = named.cycle ? function.cycle != noCycle &&
                                             profile_.cycles[function.cycle].number == *named.cycle
                                       : function.cycle == noCycle;
    if (function.name != named.name || !sameCycle) {
      line.fail("gives the index of another function a second name");
    }
    return entry.position;
  }

  // The position of the cycle of a whole cycle's line, which is new.
  std::size_t cycleAt(const QuotedLine &line, const IndexedName &named) {
    const std::size_t at = cycleOf(*named.cycle);
    if (!indices_.entryOf(named.index, {true, at}).added) {
      line.fail("gives a cycle the index of a function, or a second block");
    }
    return at;
  }

  // The position of cycle `number`, made when it is new.
  std::size_t cycleOf(std::uint64_t number) {
    const auto [found, added] = cycleByNumber_.try_emplace(number, profile_.cycles.size());
    if (added) {
      profile_.cycles.push_back({number, 0, 0, 0, 0, std::nullopt, {}});
    }
    return found->second;
  }

  Profile &profile_;
  Place place_ = Place::callers;
  bool spontaneous_ = false;
  std::vector<WaitingArc> callers_;
  IndexTable indices_;
  std::unordered_map<std::uint64_t, std::size_t> cycleByNumber_;
};

// Throws the error for output that ends at the given line, before its call
// graph does.
[[noreturn]] void failCutOff(std::size_t lastLine) {
  throw ProfileError("gprof's output ends at line " + std::to_string(lastLine) +
                     ", inside its call graph: it was cut off");
}

/* ============================== Flat profile ============================== */

// A function's self time as the flat profile gives it, in per cent of the
// program's, and its name there.
struct FlatRow {
  std::string name;
  double selfPercent;
};

// The row of the flat profile on `line`, "6.05  1.49  0.09  3601  25.03
// 25.03  length", or "5.00  0.01  0.01  main" for a function that gprof gives
// no calls; nothing for a line of another shape.
std::optional<FlatRow> flatRow(std::string_view line) {
  std::string_view rest = line;
  const std::optional<double> percent = decimal(nextField(rest));
  if (!percent || !decimal(nextField(rest)) || !decimal(nextField(rest))) {
    return std::nullopt;
  }
  std::string_view afterCalls = rest;
  if (allDigits(nextField(afterCalls))) {
    if (!decimal(nextField(afterCalls)) || !decimal(nextField(afterCalls))) {
      return std::nullopt;
    }
    rest = afterCalls;
  }
  rest = trimmedStart(rest);
  if (rest.empty()) {
    return std::nullopt;
  }
  return FlatRow{std::string(rest), *percent};
}

// The name that a flat profile's row and the call graph share: without the
// " [N]" index and " <cycle N>" that some forms of gprof's output add.
std::string_view withoutIndexAndCycle(std::string_view name) {
  for (const std::string_view opening : {std::string_view(" ["), cycleMark}) {
    if (const std::size_t at = name.rfind(opening);
        at != std::string_view::npos && at > 0 && (name.ends_with(']') || name.ends_with('>'))) {
      name = name.substr(0, at);
    }
  }
  return name;
}

// Gives the profile's functions the self per cents of the flat profile's
// rows. A name that two functions share (two static functions of two files)
// is left to their seconds: the flat profile does not tell them apart.
void takeSelfPercents(Profile &profile, const std::vector<FlatRow> &rows) {
  if (rows.empty()) {
    return;
  }
  constexpr auto shared = static_cast<std::size_t>(-1);
  std::unordered_map<std::string_view, std::size_t> byName;
  for (std::size_t f = 0; f < profile.functions.size(); ++f) {
    const auto [found, added] = byName.try_emplace(profile.functions[f].name, f);
    found->second = added ? f : shared;
  }
  for (const FlatRow &row : rows) {
    const auto found = byName.find(withoutIndexAndCycle(row.name));
    if (found != byName.end() && found->second != shared) {
      profile.functions[found->second].selfPercent = row.selfPercent;
    }
  }
}

// The seconds that the call graph's granularity line states: "granularity:
// each sample hit covers 2 byte(s) for 2.85% of 0.35 seconds"; 0 for one
// that says "no time propagated", and nothing for another line.
std::optional<double> statedSeconds(std::string_view line) {
  if (!line.starts_with("granularity:")) {
    return std::nullopt;
  }
  constexpr std::string_view of = " of ";
  constexpr std::string_view seconds = " seconds";
  const std::size_t at = line.rfind(of);
  if (line.ends_with("no time propagated")) {
    return 0.0;
  }
  if (at == std::string_view::npos || !line.ends_with(seconds)) {
    return std::nullopt;
  }
  return decimal(line.substr(at + of.size(), line.size() - at - of.size() - seconds.size()));
}

}  // namespace

/* ================================ Reading ================================= */

namespace {

// The parts of gprof's output: the flat profile, and its rows, which follow
// their column titles up to an empty line; the call graph's heading and its
// granularity note; the table, which starts with its column titles and ends
// at an empty line (before gprof's explanation of it) or at the form feed
// before the index; and what follows it.
enum class Part { flatProfile, flatRows, callGraphHeading, table, end };

// What is kept of the text before the table: the flat profile's rows, and
// the seconds that the granularity note states.
struct BeforeTable {
  std::vector<FlatRow> flatRows;
  std::optional<double> statedSeconds;
  // The line of a function's own row ("[2] ..."), seen under the heading
  // where the table's header should have come first.
  std::optional<std::size_t> rowWithoutHeader;
};

// Reads a line of the text before the table, without its blanks at either
// end, which is in `part`; returns the part that the next line is in.
Part readBeforeTable(Part part, std::string_view body, std::size_t number, BeforeTable &kept) {
  if (part == Part::callGraphHeading) {
    kept.statedSeconds = kept.statedSeconds ? kept.statedSeconds : statedSeconds(body);
    if (body.starts_with('[') && !kept.rowWithoutHeader) {
      kept.rowWithoutHeader = number;
    }
    return body.starts_with("index % time") ? Part::table : part;
  }
  if (body == "Call graph" || body == "Call graph (explanation follows)") {
    return Part::callGraphHeading;
  }
  if (body.starts_with("time ") && body.ends_with(" name")) {
    return Part::flatRows;
  }
  if (body.empty()) {
    return Part::flatProfile;
  }
  if (part == Part::flatRows) {
    if (std::optional<FlatRow> row = flatRow(body)) {
      kept.flatRows.push_back(std::move(*row));
    }
  }
  return part;
}

}  // namespace

Profile readGprofOutput(LineReader &lines) {
  Profile profile;
  profile.resolution = 0.01;
  BlockReader blocks(profile);
  BeforeTable kept;
  Part part = Part::flatProfile;
  while (part != Part::end) {
    const std::optional<std::string_view> next = lines.next();
    if (!next) {
      break;
    }
    const std::string_view untrailed = trimmedEnd(*next);
    const std::string_view body = trimmedStart(untrailed);
    if (part != Part::table) {
      // gprof writes no NUL: a file with one is no output of gprof's.
      if (next->find('\0') != std::string_view::npos) {
        throw ProfileError("line " + std::to_string(lines.number()) +
                           " holds a NUL: this is not text, as gprof's output is");
      }
      part = readBeforeTable(part, body, lines.number(), kept);
      continue;
    }
    if (lines.cutShort()) {
      failCutOff(lines.number());
    }
    const QuotedLine line(lines.number(), untrailed);
    if (body.empty() || body == "\f" || body == "Index by function name") {
      blocks.end(line);
      part = Part::end;
    } else {
      blocks.read(line, tableRow(line, body));
    }
  }
  if (part == Part::flatProfile || part == Part::flatRows) {
    throw ProfileError("gprof's output holds no call graph (no \"Call graph\" table)");
  }
  if (part == Part::callGraphHeading && kept.rowWithoutHeader) {
    throw ProfileError("line " + std::to_string(*kept.rowWithoutHeader) +
                       " of gprof's output is a row of its call graph, whose header line "
                       "(\"index % time    self  children    called     name\") is missing");
  }
  if (part != Part::end) {
    failCutOff(lines.number());
  }
  takeSelfPercents(profile, kept.flatRows);
  // (gprof states none, or no time, only where it sampled none.)
  const std::optional<double> stated = kept.statedSeconds;
  profile.total = stated && *stated > 0 ? *stated : profile.total;
  return profile;
}
