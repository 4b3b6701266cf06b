// callgrind_reader.cpp: the reader of callgrind's profiles, in the format
// that valgrind's manual documents and callgrind 3.19 writes. It streams
// each file a block of bytes at a time, in time linear in its size, and
// holds one line at most besides the profile that it makes: its names,
// functions and arcs, each once.
//
// Most lines of a large profile are cost lines, "+3 * 540"; bench/
// callgrind.sh times the reader on a synthetic profile of 100 MB against
// awk splitting it into fields.

#include "callgrind_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "adjacency.h"
#include "numbered_table.h"

namespace {

/* ================================= Lines ================================== */

// A line of a file, by its number and text, for the errors that quote it.
class QuotedLine {
 public:
  QuotedLine(std::size_t number, std::string_view text) : number_(number), text_(text) {}

  // Throws ProfileError, saying that this line `fault` ("names an id that
  // no line before it defines"), and quoting it.
  [[noreturn]] void fail(std::string_view fault) const {
    throw ProfileError(where() + " " + std::string(fault) + ": " + quoted(text_));
  }

  [[noreturn]] void failMalformed() const { fail("is not a line of a callgrind profile"); }

  // "line N of the callgrind profile", for a message of its own.
  [[nodiscard]] std::string where() const {
    return "line " + std::to_string(number_) + " of the callgrind profile";
  }

 private:
  std::size_t number_;
  std::string_view text_;
};

// The fields of a line, blank-separated, read one at a time from the left,
// for the cost lines, calls= and jumps.
class Fields {
 public:
  Fields(const QuotedLine &line, std::string_view text)
      : line_(line), at_(text.data()), end_(text.data() + text.size()) {
    skipBlanks();
  }

  [[nodiscard]] bool empty() const { return at_ == end_; }

  // The next field, a number: decimal, or hexadecimal after "0x".
  std::uint64_t number() {
    std::uint64_t value = 0;
    const bool hexadecimal = end_ - at_ > 2 && at_[0] == '0' && (at_[1] == 'x' || at_[1] == 'X');
    const char *const digits = hexadecimal ? at_ + 2 : at_;
    const auto [last, error] = std::from_chars(digits, end_, value, hexadecimal ? 16 : 10);
    if (error == std::errc::result_out_of_range) {
      line_.fail("has a number too large for 64 bits");
    }
    if (error != std::errc() || (last != end_ && !isBlank(*last))) {
      line_.failMalformed();
    }
    at_ = last;
    skipBlanks();
    return value;
  }

  // The next field, a position: a number, one relative to the last cost
  // line's ("+3", "-2"), or the same ("*"). Its value is of no use here.
  void position() {
    if (at_ != end_ && *at_ == '*' && (at_ + 1 == end_ || isBlank(at_[1]))) {
      ++at_;
      skipBlanks();
      return;
    }
    if (at_ != end_ && (*at_ == '+' || *at_ == '-')) {
      ++at_;
    }
    static_cast<void>(number());
  }

  // The positions of a target, `count` of them, which end the line.
  void target(std::size_t count) {
    for (std::size_t p = 0; p < count; ++p) {
      if (empty()) {
        line_.failMalformed();
      }
      position();
    }
    if (!empty()) {
      line_.failMalformed();
    }
  }

  // The field "N/M" of jcnd=, or the two fields "N M" that the format's
  // grammar gives.
  void jumpCounts() {
    const char *const slash = std::find(at_, end_, '/');
    const char *const blank = std::find_if(at_, end_, isBlank);
    if (slash < blank) {
      Fields executed(line_, {at_, static_cast<std::size_t>(slash - at_)});
      static_cast<void>(executed.number());
      at_ = slash + 1;
    } else {
      static_cast<void>(number());
    }
    static_cast<void>(number());
  }

 private:
  void skipBlanks() {
    while (at_ != end_ && isBlank(*at_)) {
      ++at_;
    }
  }

  const QuotedLine &line_;
  const char *at_;
  const char *end_;
};

// Whether a line, not empty, is a cost line, which starts with a position.
bool isCostLine(std::string_view text) {
  const char first = text.front();
  return isDigit(first) || first == '+' || first == '-' || first == '*';
}

/* ================================= Names ================================== */

// The three kinds of names whose ids a file shares: objects (ob=, cob=),
// source files (fl=, fi=, fe=, cfi=, cfl=, jfi=, jfl=) and functions (fn=,
// cfn=).
enum class NameKind { object, file, function };

// What an id stands for: the position of its name among the reader's
// names of its kind.
struct IdEntry {
  std::size_t position = noPosition;
};

// A function's name without the level of recursion that callgrind's
// --separate-recs adds to it, "fact'2": the levels are one function.
std::string_view withoutRecursionLevel(std::string_view name) {
  const std::size_t quote = name.rfind('\'');
  if (quote == std::string_view::npos || quote == 0 || quote + 1 == name.size() ||
      !allDigits(name.substr(quote + 1))) {
    return name;
  }
  return name.substr(0, quote);
}

// A key of positions (two of them), for the maps of functions and arcs.
struct PairHash {
  std::size_t operator()(const std::pair<std::size_t, std::size_t> &pair) const {
    return std::hash<std::uint64_t>{}(std::uint64_t{pair.first} * 0x9e3779b97f4a7c15U ^
                                      std::uint64_t{pair.second});
  }
};

}  // namespace

/* ================================= Totals ================================= */

// What the files read add up to: the profile, and the names, functions and
// arcs that it holds, found by what a file says of them.
class CallgrindTotals {
 public:
  explicit CallgrindTotals(std::optional<std::string> event) : event_(std::move(event)) {
    profile_.format = ProfileFormat::callgrind;
    profile_.resolution = 0;
    profile_.exact = false;
    profile_.unit.clear();
  }

  // The position of the name `text` among those of its kind, kept once:
  // a function's without its level of recursion.
  std::size_t positionOf(NameKind kind, std::string_view text) {
    Names &names = names_.at(static_cast<std::size_t>(kind));
    if (kind == NameKind::function) {
      text = withoutRecursionLevel(text);
    }
    const auto found = names.byText.find(text);
    if (found != names.byText.end()) {
      return found->second;
    }
    const std::string_view copy = profile_.kept(text);
    names.kept.push_back(copy);
    names.byText.emplace(copy, names.kept.size() - 1);
    return names.kept.size() - 1;
  }

  // The position of the function of name `name` in object `object`, made
  // when it is new.
  std::size_t functionOf(std::size_t object, std::size_t name) {
    const auto [found, added] =
        functionByKey_.try_emplace({object, name}, profile_.functions.size());
    if (added) {
      Function &function = profile_.functions.emplace_back();
      function.name = names_[static_cast<std::size_t>(NameKind::function)].kept[name];
      function.object = names_[static_cast<std::size_t>(NameKind::object)].kept[object];
      function.index = profile_.functions.size();
      function.hasBlock = true;
    }
    return found->second;
  }

  void addSelf(std::size_t function, std::uint64_t cost) {
    profile_.functions[function].self += static_cast<double>(cost);
  }

  // Adds `count` calls of `callee` by `caller` to their arc, and the cost
  // that they took.
  void addCalls(std::size_t caller, std::size_t callee, std::uint64_t count, std::uint64_t cost) {
    const auto [found, added] = arcByKey_.try_emplace({caller, callee}, profile_.arcs.size());
    if (added) {
      profile_.arcs.push_back({caller, callee, 0, 0.0, false});
    }
    Arc &arc = profile_.arcs[found->second];
    arc.count += count;
    *arc.cost += static_cast<double>(cost);
  }

  void addTotal(std::uint64_t cost) { profile_.total += static_cast<double>(cost); }

  // The column of the event read among `events`, the events of a part
  // (which is the first part read when no event was asked for). Throws
  // ProfileError where it has no such event.
  std::size_t columnOf(const std::vector<std::string_view> &events) {
    if (!event_) {
      event_ = std::string(events.front());
    }
    const auto found = std::find(events.begin(), events.end(), *event_);
    if (found == events.end()) {
      // The message stays a line: a long list, or a long name, in part.
      constexpr std::size_t shownLength = 200;
      std::string listed;
      for (const std::string_view event : events) {
        listed.append(" ").append(event);
      }
      const auto shown = [](const std::string &text) {
        return text.size() > shownLength ? text.substr(0, shownLength) + "..." : text;
      };
      throw ProfileError("has no event " + shown(*event_) + "; its events:" + shown(listed));
    }
    profile_.unit = *event_;
    return static_cast<std::size_t>(found - events.begin());
  }

  // The program's command line, from the first file that names it.
  void setProgram(std::string_view command) {
    if (!programKnown_) {
      profile_.program = std::string(command);
      programKnown_ = true;
    }
  }

  // Warns, once for each key, that the lines of `key` ("foo=" or "foo:")
  // are passed over.
  void passOver(std::string_view key, const QuotedLine &line) {
    if (unknownKeys_.emplace(key).second) {
      profile_.warnings.push_back(line.where() + " has a key, \"" + std::string(key) +
                                  "\", that call-graph does not know: it passes over its lines");
    }
  }

  std::vector<std::string> takeWarnings() { return std::exchange(profile_.warnings, {}); }

  // The profile, with its cycles and the costs and per cents that follow
  // from its arcs.
  Profile profile();

 private:
  // The names of one kind, each once, and their positions by their text.
  struct Names {
    std::vector<std::string_view> kept;
    std::unordered_map<std::string_view, std::size_t> byText;
  };

  void findCycles();

  Profile profile_;
  std::optional<std::string> event_;
  bool programKnown_ = false;
  std::array<Names, 3> names_;
  std::unordered_map<std::pair<std::size_t, std::size_t>, std::size_t, PairHash> functionByKey_;
  std::unordered_map<std::pair<std::size_t, std::size_t>, std::size_t, PairHash> arcByKey_;
  std::unordered_set<std::string> unknownKeys_;
};

// Fills the profile's cycles: the strongly connected components of its
// calls, arcs to themselves left out, of two functions or more, numbered
// from 1 in the order of their first members, their members in order.
void CallgrindTotals::findCycles() {
  const std::size_t functions = profile_.functions.size();
  const auto notToItself = [](const Arc &arc) { return arc.caller != arc.callee; };
  const Adjacency out =
      adjacency(profile_, functions, notToItself, [](const Arc &arc) { return arc.caller; });
  const Adjacency in =
      adjacency(profile_, functions, notToItself, [](const Arc &arc) { return arc.callee; });
  const std::vector<std::size_t> component = stronglyConnectedComponents(
      out, in, [&](std::size_t a) { return profile_.arcs[a].caller; },
      [&](std::size_t a) { return profile_.arcs[a].callee; });
  std::vector<std::size_t> members(functions, 0);
  for (const std::size_t c : component) {
    ++members[c];
  }
  std::vector<std::size_t> cycleOfComponent(functions, noCycle);
  for (std::size_t f = 0; f < functions; ++f) {
    const std::size_t c = component[f];
    if (members[c] < 2) {
      continue;
    }
    if (cycleOfComponent[c] == noCycle) {
      cycleOfComponent[c] = profile_.cycles.size();
      profile_.cycles.push_back({profile_.cycles.size() + 1, 0, 0, 0, 0, std::nullopt, {}});
    }
    profile_.functions[f].cycle = cycleOfComponent[c];
    profile_.cycles[cycleOfComponent[c]].members.push_back(f);
  }
}

Profile CallgrindTotals::profile() {
  findCycles();
  std::vector<Function> &functions = profile_.functions;
  for (Arc &arc : profile_.arcs) {
    Function &caller = functions[arc.caller];
    Function &callee = functions[arc.callee];
    if (arc.caller == arc.callee) {
      caller.selfCalls += arc.count;
      continue;
    }
    callee.calls = callee.calls.value_or(0) + arc.count;
    const bool inside = caller.cycle != noCycle && caller.cycle == callee.cycle;
    if (inside) {
      // Its cost is the flow through the cycle, which the weighing estimates.
      profile_.cycles[caller.cycle].internalCalls += arc.count;
      arc.cost.reset();
      continue;
    }
    caller.children += *arc.cost;
    if (caller.cycle != noCycle) {
      profile_.cycles[caller.cycle].children += *arc.cost;
    }
    if (callee.cycle != noCycle) {
      profile_.cycles[callee.cycle].calls += arc.count;
    }
  }
  const double total = profile_.total;
  const auto perCent = [total](double cost) {
    return total > 0 ? std::optional(100 * cost / total) : std::nullopt;
  };
  for (Function &function : functions) {
    function.totalPercent = perCent(function.self + function.children);
    function.selfPercent = perCent(function.self);
  }
  for (Cycle &cycle : profile_.cycles) {
    cycle.self =
        std::accumulate(cycle.members.begin(), cycle.members.end(), 0.0,
                        [&](double sum, std::size_t f) { return sum + functions[f].self; });
    cycle.totalPercent = perCent(cycle.self + cycle.children);
  }
  return std::move(profile_);
}

/* ================================== Files ================================= */

namespace {

// Where a file is, between its parts: in a part's header, before its
// events: line or after it; in its body; or after its totals: line, the end
// of the part, before the next part's header.
enum class Place { header, body, betweenParts };

// Reads one file into the totals, a line at a time: the ids of its names,
// what its name lines put in force, and where it is among its parts.
class FileReader {
 public:
  FileReader(CallgrindTotals &totals, LineReader &lines)
      : totals_(totals), lines_(lines), object_(totals.positionOf(NameKind::object, "")) {}

  void read() {
    while (const std::optional<std::string_view> next = lines_.next()) {
      if (lines_.cutShort()) {
        throw ProfileError("the callgrind profile ends in the middle of line " +
                           std::to_string(lines_.number()) + ": it was cut off");
      }
      const std::string_view text = trimmedEnd(*next);
      const QuotedLine line(lines_.number(), text);
      if (call_) {
        readCallCost(line, text);
      } else if (text.empty() || text.front() == '#') {
        continue;
      } else if (isCostLine(text)) {
        inBody(line);
        totals_.addSelf(currentFunction(line), cost(line, text));
      } else {
        readKeyLine(line, text);
      }
    }
    if (call_) {
      call_->line.fail("is a call with no cost line after it");
    }
    if (place_ != Place::betweenParts) {
      throw ProfileError("the callgrind profile ends at line " + std::to_string(lines_.number()) +
                         (!anyPart_ && column_ == noPosition
                              ? ", before any events: line"
                              : ", in a part without its totals: line") +
                         ": it was cut off");
    }
  }

 private:
  // A calls= line, waiting for its cost line.
  struct Call {
    // cppcheck-suppress unusedStructMember ; the error of a call without its cost line quotes it
    QuotedLine line;
    std::size_t callee;
    std::uint64_t count;
  };

  // Reads a line "key=..." or "key: ...".
  void readKeyLine(const QuotedLine &line, std::string_view text) {
    const auto keyEnd = static_cast<std::size_t>(
        std::find_if(text.begin(), text.end(), [](char c) { return c < 'a' || c > 'z'; }) -
        text.begin());
    if (keyEnd == 0 || keyEnd == text.size() || (text[keyEnd] != '=' && text[keyEnd] != ':')) {
      line.failMalformed();
    }
    const std::string_view key = text.substr(0, keyEnd);
    const std::string_view value = text.substr(keyEnd + 1);
    if (text[keyEnd] == ':') {
      readHeaderLine(line, key, trimmedStart(value));
    } else {
      inBody(line);
      readBodyLine(line, key, value);
    }
  }

  // A line of a part's body: a name, a call or a jump.
  void readBodyLine(const QuotedLine &line, std::string_view key, std::string_view value) {
    if (key == "fn") {
      name_ = idOf(line, NameKind::function, value);
      function_ = totals_.functionOf(object_, name_);
    } else if (key == "ob") {
      object_ = idOf(line, NameKind::object, value);
      function_ = noPosition;
    } else if (key == "fl" || key == "fi" || key == "fe" || key == "cfi" || key == "cfl" ||
               key == "jfi" || key == "jfl") {
      idOf(line, NameKind::file, value);
    } else if (key == "cfn") {
      calleeName_ = idOf(line, NameKind::function, value);
    } else if (key == "cob") {
      calleeObject_ = idOf(line, NameKind::object, value);
    } else if (key == "calls") {
      readCall(line, value);
    } else if (key == "jump" || key == "jcnd") {
      Fields fields(line, value);
      if (key == "jcnd") {
        fields.jumpCounts();
      } else {
        static_cast<void>(fields.number());
      }
      fields.target(positions_);
    } else {
      totals_.passOver(std::string(key) + "=", line);
    }
  }

  // "calls=COUNT TARGET": a call of the function that cfn= named, in the
  // object that cob= named or the caller's, whose cost is on the next line.
  // Both hold for this call alone.
  void readCall(const QuotedLine &line, std::string_view value) {
    if (calleeName_ == noPosition) {
      line.fail("is a call with no cfn= line before it");
    }
    const std::size_t caller = currentFunction(line);
    Fields fields(line, value);
    const std::uint64_t count = fields.number();
    fields.target(positions_);
    const std::size_t callee =
        totals_.functionOf(calleeObject_ != noPosition ? calleeObject_ : object_, calleeName_);
    call_.emplace(Call{line, callee, count});
    caller_ = caller;
    calleeName_ = noPosition;
    calleeObject_ = noPosition;
  }

  // The cost line after a calls= line: the call's inclusive cost.
  void readCallCost(const QuotedLine &line, std::string_view text) {
    if (!isCostLine(text)) {
      call_->line.fail("is a call with no cost line after it");
    }
    const Call call = *call_;
    call_.reset();
    totals_.addCalls(caller_, call.callee, call.count, cost(line, text));
  }

  // The cost of the event read on a cost line: its positions, then its
  // costs.
  std::uint64_t cost(const QuotedLine &line, std::string_view text) const {
    Fields fields(line, text);
    for (std::size_t p = 0; p < positions_; ++p) {
      if (fields.empty()) {
        line.failMalformed();
      }
      fields.position();
    }
    return eventCost(line, fields);
  }

  // The cost of the event read among the costs that end a line, of which
  // those left out are 0.
  std::uint64_t eventCost(const QuotedLine &line, Fields &fields) const {
    std::uint64_t chosen = 0;
    std::size_t column = 0;
    for (; !fields.empty(); ++column) {
      const std::uint64_t value = fields.number();
      chosen = column == column_ ? value : chosen;
    }
    if (column > events_) {
      line.fail("has more costs than its part has events");
    }
    return chosen;
  }

  // A header line, "key: value", which `value` ends, without its blanks at
  // its start.
  void readHeaderLine(const QuotedLine &line, std::string_view key, std::string_view value) {
    if (key == "totals") {
      if (place_ == Place::betweenParts || column_ == noPosition) {
        line.fail("is the totals of a part that has no events: line");
      }
      Fields costs(line, value);
      totals_.addTotal(eventCost(line, costs));
      place_ = Place::betweenParts;
      anyPart_ = true;
      return;
    }
    if (place_ == Place::body) {
      line.fail("starts a part after a part without its totals: line: it was cut off");
    }
    if (place_ == Place::betweenParts) {
      // A new part, whose header says again what its lines hold.
      place_ = Place::header;
      positions_ = 1;
      column_ = noPosition;
    }
    if (key == "events") {
      readEvents(line, value);
    } else if (key == "positions") {
      readPositions(line, value);
    } else if (key == "cmd") {
      totals_.setProgram(value);
    } else if (key == "version") {
      if (value != "1" && value != "0") {
        line.fail("is of a version of the format that call-graph does not read");
      }
    } else if (key != "creator" && key != "pid" && key != "part" && key != "thread" &&
               key != "desc" && key != "event" && key != "summary") {
      totals_.passOver(std::string(key) + ":", line);
    }
  }

  // "events: Ir Dr Dw": what the costs of the part's cost lines count.
  void readEvents(const QuotedLine &line, std::string_view value) {
    std::vector<std::string_view> events;
    for (std::string_view rest = value; !rest.empty();) {
      events.push_back(nextField(rest));
      // The format names an event by letters and digits, a letter first,
      // which the message that lists the events can show as they are.
      const std::string_view event = events.back();
      if (std::isalpha(static_cast<unsigned char>(event.front())) == 0 ||
          !std::all_of(event.begin(), event.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
        line.fail("names an event by other than letters and digits");
      }
    }
    if (events.empty()) {
      line.fail("names no event");
    }
    column_ = totals_.columnOf(events);
    events_ = events.size();
  }

  // "positions: instr line": the positions that start each cost line.
  void readPositions(const QuotedLine &line, std::string_view value) {
    positions_ = 0;
    for (std::string_view rest = value; !rest.empty(); ++positions_) {
      const std::string_view position = nextField(rest);
      if (position != "instr" && position != "line" && position != "bb") {
        line.fail("names a position that the format has not");
      }
    }
    if (positions_ == 0) {
      line.fail("names no position");
    }
  }

  // Checks that a line of the body may come where it does: in a part, after
  // its events: line.
  void inBody(const QuotedLine &line) {
    if (place_ == Place::body) {
      return;
    }
    if (place_ == Place::betweenParts) {
      line.fail("follows its part's totals: line, outside any part");
    }
    if (column_ == noPosition) {
      line.fail("comes before the events: line of its part");
    }
    place_ = Place::body;
  }

  // The function that the cost lines are of: the name that fn= gave, in the
  // object that ob= gave last.
  std::size_t currentFunction(const QuotedLine &line) {
    if (function_ == noPosition) {
      if (name_ == noPosition) {
        line.fail("comes before any fn= line, which names its function");
      }
      function_ = totals_.functionOf(object_, name_);
    }
    return function_;
  }

  // The position of the name that `value` gives, "(ID) NAME", "(ID)" or
  // "NAME", among the names of its kind (0 for a file); an id is defined
  // where it is first given with its name, in any part, again with the
  // same name.
  std::size_t idOf(const QuotedLine &line, NameKind kind, std::string_view value) {
    value = trimmedStart(value);
    std::optional<std::uint64_t> id;
    std::string_view name = value;
    if (value.size() > 1 && value.front() == '(' && isDigit(value[1])) {
      const std::size_t close = value.find(')');
      if (close == std::string_view::npos) {
        line.failMalformed();
      }
      Fields digits(line, value.substr(1, close - 1));
      id = digits.number();
      if (!digits.empty()) {
        line.failMalformed();
      }
      name = trimmedStart(value.substr(close + 1));
    }
    if (name.find('\0') != std::string_view::npos) {
      line.fail("names a name that is not text");
    }
    NumberedTable<IdEntry> &ids = ids_.at(static_cast<std::size_t>(kind));
    if (name.empty()) {
      const IdEntry *entry = id ? ids.find(*id) : nullptr;
      if (entry == nullptr) {
        line.fail(id ? "names an id that no line before it defines" : "names no name");
      }
      return entry->position;
    }
    const std::size_t position = totals_.positionOf(kind, name);
    if (id && ids.entryOf(*id, IdEntry{position}).entry.position != position) {
      line.fail("gives an id that names another name a second name");
    }
    return position;
  }

  CallgrindTotals &totals_;
  LineReader &lines_;
  std::array<NumberedTable<IdEntry>, 3> ids_;
  Place place_ = Place::header;
  bool anyPart_ = false;
  // The current part's positions, its number of events, and the column
  // of the event read among them.
  std::size_t positions_ = 1;
  std::size_t events_ = 0;
  std::size_t column_ = noPosition;
  // What the name lines put in force: the object (an unnamed one until
  // ob= names one), the function's name and the function; the object and
  // name of the next call's callee; the call waiting for its cost line,
  // and its caller.
  std::size_t object_;
  std::size_t name_ = noPosition;
  std::size_t function_ = noPosition;
  std::size_t calleeObject_ = noPosition;
  std::size_t calleeName_ = noPosition;
  std::size_t caller_ = noPosition;
  std::optional<Call> call_;
};

}  // namespace

/* ================================ Reading ================================= */

CallgrindReader::CallgrindReader(std::optional<std::string> event)
    : totals_(std::make_unique<CallgrindTotals>(std::move(event))) {}

CallgrindReader::~CallgrindReader() = default;

void CallgrindReader::read(LineReader &lines) { FileReader(*totals_, lines).read(); }

std::vector<std::string> CallgrindReader::takeWarnings() { return totals_->takeWarnings(); }

Profile CallgrindReader::profile() { return totals_->profile(); }
