// call_graph_view.cpp: the weights, the names and the choice of what
// call-graph draws.

#include "call_graph_view.h"

#include <algorithm>
#include <memory_resource>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

/* ================================ Weights ================================= */

namespace {

// The arcs that leave each node, as positions in the profile's arcs: the
// nodes are the functions, or the cycles taken each as one node.
struct Adjacency {
  std::vector<std::size_t> starts;  // per node, and one past the last
  std::vector<std::size_t> arcs;

  [[nodiscard]] std::size_t size() const { return starts.size() - 1; }
};

// The arcs grouped by the node that `from` gives each; arcs whose two ends
// are one node are left out.
template <typename FromNode, typename ToNode>
Adjacency adjacency(const Profile &profile, std::size_t nodes, FromNode from, ToNode to) {
  Adjacency graph{std::vector<std::size_t>(nodes + 1, 0), {}};
  std::vector<std::size_t> kept;
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    if (from(profile.arcs[a]) != to(profile.arcs[a])) {
      ++graph.starts[from(profile.arcs[a]) + 1];
      kept.push_back(a);
    }
  }
  std::partial_sum(graph.starts.begin(), graph.starts.end(), graph.starts.begin());
  graph.arcs.resize(kept.size());
  std::vector<std::size_t> next(graph.starts.begin(), graph.starts.end() - 1);
  for (const std::size_t a : kept) {
    graph.arcs[next[from(profile.arcs[a])]++] = a;
  }
  return graph;
}

// The cost of each node by calls: its own, and for each arc to another node
// that node's cost times the share of its calls that the arc made, as gprof
// carries time. Callees are weighed first, by a walk of the graph that keeps
// its own stack (a chain of calls may be as long as the program is large);
// an arc back to a node still open, which gprof would have made a cycle of,
// carries nothing.
std::vector<double> costsByCalls(const Adjacency &out, const std::vector<double> &own,
                                 const std::vector<double> &calls, const Profile &profile,
                                 const std::vector<std::size_t> &nodeOf) {
  enum class Mark { unseen, open, done };
  std::vector<Mark> marks(out.size(), Mark::unseen);
  std::vector<double> cost(out.size(), 0);
  std::vector<std::pair<std::size_t, std::size_t>> stack;  // node, next arc
  for (std::size_t start = 0; start < out.size(); ++start) {
    if (marks[start] != Mark::unseen) {
      continue;
    }
    marks[start] = Mark::open;
    stack.emplace_back(start, out.starts[start]);
    while (!stack.empty()) {
      auto &[node, next] = stack.back();
      if (next < out.starts[node + 1]) {
        const std::size_t callee = nodeOf[profile.arcs[out.arcs[next++]].callee];
        if (marks[callee] == Mark::unseen) {
          marks[callee] = Mark::open;
          stack.emplace_back(callee, out.starts[callee]);
        }
        continue;
      }
      cost[node] = own[node];
      for (std::size_t i = out.starts[node]; i < out.starts[node + 1]; ++i) {
        const Arc &arc = profile.arcs[out.arcs[i]];
        const std::size_t callee = nodeOf[arc.callee];
        cost[node] +=
            calls[callee] > 0 ? cost[callee] * static_cast<double>(arc.count) / calls[callee] : 0;
      }
      marks[node] = Mark::done;
      stack.pop_back();
    }
  }
  return cost;
}

// Weighs a profile: the nodes that the functions and cycles make, the calls
// between them, and then the cost of each.
class Weigher {
 public:
  explicit Weigher(const Profile &profile)
      : profile_(profile),
        functions_(profile.functions.size()),
        nodeOf_(functions_),
        internalCalls_(profile.cycles.size(), 0),
        callsIn_(functions_ + profile.cycles.size(), 0),
        nodeCost_(callsIn_.size(), 0) {
    // Each function's node: itself, or its cycle after the functions.
    for (std::size_t f = 0; f < functions_; ++f) {
      const std::size_t cycle = profile.functions[f].cycle;
      nodeOf_[f] = cycle == noCycle ? f : functions_ + cycle;
    }
    for (const Arc &arc : profile.arcs) {
      if (nodeOf_[arc.caller] != nodeOf_[arc.callee]) {
        callsIn_[nodeOf_[arc.callee]] += static_cast<double>(arc.count);
      } else if (arc.caller != arc.callee) {
        internalCalls_[profile.functions[arc.caller].cycle] += static_cast<double>(arc.count);
      }
    }
  }

  [[nodiscard]] Weights weights() {
    weights_.byCalls = !(profile_.totalTime > 0);
    weights_.self.resize(functions_);
    weights_.total.resize(functions_);
    if (weights_.byCalls) {
      weighFunctionsByCalls();
    } else {
      weighFunctionsByTime();
    }
    weighArcs();
    return std::move(weights_);
  }

 private:
  // By calls, the cost that an arc between two nodes carries: its share of
  // its callee's calls.
  [[nodiscard]] double passed(const Arc &arc) const {
    const std::size_t node = nodeOf_[arc.callee];
    return callsIn_[node] > 0 ? nodeCost_[node] * static_cast<double>(arc.count) / callsIn_[node]
                              : 0;
  }

  void weighFunctionsByCalls() {
    std::vector<double> own(callsIn_.size(), 0);
    for (std::size_t f = 0; f < functions_; ++f) {
      const Function &function = profile_.functions[f];
      weights_.self[f] = static_cast<double>(function.calls.value_or(0) + function.selfCalls);
      weights_.program += weights_.self[f];
      own[nodeOf_[f]] += weights_.self[f];
      // Calls from callers that gprof does not know have their share too.
      if (nodeOf_[f] == f) {
        callsIn_[f] = std::max(callsIn_[f], static_cast<double>(function.calls.value_or(0)));
      }
    }
    const Adjacency out = adjacency(
        profile_, callsIn_.size(), [&](const Arc &arc) { return nodeOf_[arc.caller]; },
        [&](const Arc &arc) { return nodeOf_[arc.callee]; });
    nodeCost_ = costsByCalls(out, own, callsIn_, profile_, nodeOf_);
    for (std::size_t f = 0; f < functions_; ++f) {
      weights_.total[f] = nodeOf_[f] == f ? nodeCost_[f] : weights_.self[f];
    }
    // A member of a cycle costs its own calls and what it passes out of it.
    for (const Arc &arc : profile_.arcs) {
      if (nodeOf_[arc.caller] != arc.caller && nodeOf_[arc.caller] != nodeOf_[arc.callee]) {
        weights_.total[arc.caller] += passed(arc);
      }
    }
  }

  void weighFunctionsByTime() {
    weights_.program = profile_.totalTime;
    for (std::size_t f = 0; f < functions_; ++f) {
      weights_.self[f] = profile_.functions[f].self;
      weights_.total[f] = profile_.functions[f].self + profile_.functions[f].children;
    }
    for (std::size_t c = 0; c < profile_.cycles.size(); ++c) {
      nodeCost_[functions_ + c] = profile_.cycles[c].self + profile_.cycles[c].children;
    }
    // gprof gives no block, and so no time, to a function that only calls.
    for (const Arc &arc : profile_.arcs) {
      if (!profile_.functions[arc.caller].hasBlock) {
        weights_.total[arc.caller] += arc.time.value_or(0);
      }
    }
  }

  void weighArcs() {
    weights_.arcs.resize(profile_.arcs.size());
    for (std::size_t a = 0; a < profile_.arcs.size(); ++a) {
      const Arc &arc = profile_.arcs[a];
      const Function &callee = profile_.functions[arc.callee];
      const auto count = static_cast<double>(arc.count);
      if (arc.caller == arc.callee) {
        const auto calls = static_cast<double>(callee.calls.value_or(0) + callee.selfCalls);
        weights_.arcs[a] = calls > 0 ? weights_.total[arc.callee] * count / calls : 0;
      } else if (nodeOf_[arc.caller] == nodeOf_[arc.callee]) {
        const double internal = internalCalls_[callee.cycle];
        weights_.arcs[a] = internal > 0 ? nodeCost_[nodeOf_[arc.callee]] * count / internal : 0;
      } else {
        weights_.arcs[a] = weights_.byCalls ? passed(arc) : arc.time.value_or(0);
      }
    }
  }

  const Profile &profile_;
  std::size_t functions_;
  std::vector<std::size_t> nodeOf_;
  // Per cycle, the counts of the calls between its members.
  std::vector<double> internalCalls_;
  // Per node, the calls that it takes from other nodes, and its cost.
  std::vector<double> callsIn_;
  std::vector<double> nodeCost_;
  Weights weights_;
};

}  // namespace

Weights weigh(const Profile &profile) { return Weigher(profile).weights(); }

/* ================================= Names ================================== */

namespace {

// The name without the qualifiers that may follow a demangled parameter
// list: "S::get() const &" gives "S::get()". Most names end with their
// parameter list, and are passed over at once: looking for each qualifier
// took a twentieth of the instructions to list the arcs of
// bench/call_graph.sh's graph.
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
    while (name.ends_with(' ')) {
      name.remove_suffix(1);
    }
  }
  return name;
}

// "racineCarre(int)" and "S::get() const" give racineCarre and S::get: the
// name without its parameter list, found by its balanced parentheses from the
// end (a template's name holds some of its own). A name with no parameter
// list is kept whole.
std::string_view withoutParameters(std::string_view name) {
  const std::string_view unqualified = withoutQualifiers(name);
  if (!unqualified.ends_with(')')) {
    return name;
  }
  int depth = 0;
  for (std::size_t i = unqualified.size(); i-- > 0;) {
    depth += unqualified[i] == ')' ? 1 : unqualified[i] == '(' ? -1 : 0;
    if (depth == 0) {
      return i > 0 ? unqualified.substr(0, i) : name;
    }
  }
  return name;
}

// The positions of the names that are not the only ones of their text. The
// set of names seen takes its memory from one arena: allocating its entries
// one by one took a fifth of the time to list the arcs of the benchmark's
// 220,000 functions.
std::vector<std::size_t> shared(const std::vector<std::string_view> &names) {
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::unordered_set<std::string_view> seen(&arena);
  seen.reserve(names.size());
  std::unordered_set<std::string_view> repeated;
  for (const std::string_view name : names) {
    if (!seen.insert(name).second) {
      repeated.insert(name);
    }
  }
  std::vector<std::size_t> positions;
  for (std::size_t f = 0; !repeated.empty() && f < names.size(); ++f) {
    if (repeated.contains(names[f])) {
      positions.push_back(f);
    }
  }
  return positions;
}

}  // namespace

PictureNames::PictureNames(const Profile &profile) {
  names_.resize(profile.functions.size());
  std::transform(profile.functions.begin(), profile.functions.end(), names_.begin(),
                 [](const Function &function) { return withoutParameters(function.name); });
  const std::vector<std::size_t> shortenedAlike = shared(names_);
  if (shortenedAlike.empty()) {
    return;
  }
  for (const std::size_t f : shortenedAlike) {
    names_[f] = profile.functions[f].name;
  }
  for (const std::size_t f : shared(names_)) {
    const Function &function = profile.functions[f];
    names_[f] = made_.emplace_back(std::string(function.name) + " [" +
                                   std::to_string(function.index) + "]");
  }
}

/* ================================= Choice ================================= */

FunctionList readFunctionList(std::istream &in, const std::string &source) {
  FunctionList list;
  std::size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.ends_with('\r')) {
      line.pop_back();
    }
    const std::size_t blank = line.find(' ');
    const std::string role = line.substr(0, blank);
    if (line.empty()) {
      continue;
    }
    if (blank == std::string::npos || blank + 1 == line.size() ||
        (role != "routine" && role != "helper" && role != "program")) {
      throw ProfileError(source + ", line " + std::to_string(number) +
                         R"(: not "routine NAME", "helper NAME" or "program NAME")");
    }
    if (role == "program") {
      list.program = line.substr(blank + 1);
      continue;
    }
    list.names.push_back(line.substr(blank + 1));
    list.roles.push_back(role == "routine" ? Role::routine : Role::helper);
  }
  if (in.bad()) {
    throw ProfileError(source + " could not be read to its end");
  }
  return list;
}

namespace {

// Per function, whether one of the named ones reaches it along the arcs
// (forward from caller to callee, or backward); a named one reaches itself.
std::vector<bool> reached(const Profile &profile, const std::vector<bool> &named, bool forward) {
  const auto caller = [](const Arc &arc) { return arc.caller; };
  const auto callee = [](const Arc &arc) { return arc.callee; };
  const Adjacency out = forward ? adjacency(profile, named.size(), caller, callee)
                                : adjacency(profile, named.size(), callee, caller);
  std::vector<bool> seen = named;
  std::vector<std::size_t> waiting;
  for (std::size_t f = 0; f < named.size(); ++f) {
    if (named[f]) {
      waiting.push_back(f);
    }
  }
  while (!waiting.empty()) {
    const std::size_t f = waiting.back();
    waiting.pop_back();
    for (std::size_t i = out.starts[f]; i < out.starts[f + 1]; ++i) {
      const Arc &arc = profile.arcs[out.arcs[i]];
      const std::size_t next = forward ? arc.callee : arc.caller;
      if (!seen[next]) {
        seen[next] = true;
        waiting.push_back(next);
      }
    }
  }
  return seen;
}

// Per function, whether one of `wanted` names it, by its picture's name or
// gprof's. Throws ProfileError for a name that names none.
std::vector<bool> namedBy(const std::vector<std::string> &wanted, const Profile &profile,
                          const PictureNames &names) {
  std::vector<bool> named(names.size(), false);
  for (const std::string &name : wanted) {
    bool found = false;
    for (std::size_t f = 0; f < names.size(); ++f) {
      if (names[f] == name || profile.functions[f].name == name) {
        named[f] = true;
        found = true;
      }
    }
    if (!found) {
      throw ProfileError("gprof's output names no function " + name.substr(0, 200));
    }
  }
  return named;
}

// The view of a list's functions: those of the profile, in the list's
// order, and the arcs between them, by caller then callee in that order.
View listedView(const Profile &profile, const PictureNames &names, const FunctionList &list) {
  std::unordered_map<std::string_view, std::size_t> rank;
  for (std::size_t i = 0; i < list.names.size(); ++i) {
    rank.try_emplace(list.names[i], i);
  }
  View view;
  view.listed = true;
  view.roles.resize(names.size());
  std::vector<std::size_t> rankOf(names.size(), list.names.size());
  for (std::size_t f = 0; f < names.size(); ++f) {
    if (const auto found = rank.find(names[f]); found != rank.end()) {
      rankOf[f] = found->second;
      view.roles[f] = list.roles[found->second];
      view.functions.push_back(f);
    }
  }
  const bool ownFound = std::any_of(view.functions.begin(), view.functions.end(),
                                    [&](std::size_t f) { return names[f] != "main"; });
  if (!ownFound) {
    const auto mangled = std::find_if(
        profile.functions.begin(), profile.functions.end(), [](const Function &function) {
          return function.name.starts_with("_Z") || function.name.starts_with("__Z");
        });
    throw ProfileError(mangled != profile.functions.end()
                           ? "gprof's output names functions in their mangled form (as " +
                                 std::string(mangled->name.substr(0, 60)) +
                                 "): run gprof without --no-demangle"
                           : "gprof's output names none of the listed functions but main: it is "
                             "another program's profile");
  }
  std::sort(view.functions.begin(), view.functions.end(),
            [&](std::size_t a, std::size_t b) { return rankOf[a] < rankOf[b]; });
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    const Arc &arc = profile.arcs[a];
    if (view.roles[arc.caller] && view.roles[arc.callee]) {
      view.arcs.push_back(a);
    }
  }
  std::stable_sort(view.arcs.begin(), view.arcs.end(), [&](std::size_t a, std::size_t b) {
    const Arc &x = profile.arcs[a];
    const Arc &y = profile.arcs[b];
    return std::pair(rankOf[x.caller], rankOf[x.callee]) <
           std::pair(rankOf[y.caller], rankOf[y.callee]);
  });
  return view;
}

}  // namespace

View everyArc(const Profile &profile) {
  View view;
  view.functions.resize(profile.functions.size());
  std::iota(view.functions.begin(), view.functions.end(), 0);
  view.arcs.resize(profile.arcs.size());
  std::iota(view.arcs.begin(), view.arcs.end(), 0);
  return view;
}

View chooseView(const Profile &profile, const Weights &weights, const PictureNames &names,
                const ViewOptions &options) {
  if (options.listed != nullptr) {
    return listedView(profile, names, *options.listed);
  }
  const std::size_t functions = names.size();
  std::vector<bool> inScope(functions, true);
  std::vector<bool> named(functions, false);
  for (const auto &[wanted, forward] :
       {std::pair(&options.roots, true), std::pair(&options.leaves, false)}) {
    if (wanted->empty()) {
      continue;
    }
    const std::vector<bool> these = namedBy(*wanted, profile, names);
    const std::vector<bool> reach = reached(profile, these, forward);
    for (std::size_t f = 0; f < functions; ++f) {
      inScope[f] = inScope[f] && reach[f];
      named[f] = named[f] || these[f];
    }
  }
  const auto percent = [&](double cost) {
    return weights.program > 0 ? 100 * cost / weights.program : 0;
  };
  View view;
  std::vector<bool> drawn(functions, false);
  for (std::size_t f = 0; f < functions; ++f) {
    drawn[f] = inScope[f] && (named[f] || percent(weights.total[f]) >= options.nodeThreshold);
    if (drawn[f]) {
      view.functions.push_back(f);
    }
  }
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    const Arc &arc = profile.arcs[a];
    if (drawn[arc.caller] && drawn[arc.callee] &&
        percent(weights.arcs[a]) >= options.edgeThreshold) {
      view.arcs.push_back(a);
    }
  }
  return view;
}
