// call_graph_view.cpp: the weights of a profile, and the choice of what
// call-graph draws of it.

#include "call_graph_view.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "function_names.h"

namespace {

/* =============================== Adjacency ================================ */

// The arcs that leave each node, as positions in the profile's arcs: the
// nodes are the functions, or the cycles taken each as one node.
struct Adjacency {
  std::vector<std::size_t> starts;  // per node, and one past the last
  std::vector<std::size_t> arcs;

  [[nodiscard]] std::size_t size() const { return starts.size() - 1; }
};

// The arcs that `keep` keeps, grouped by the node that `from` gives each.
template <typename Keep, typename FromNode>
Adjacency adjacency(const Profile &profile, std::size_t nodes, Keep keep, FromNode from) {
  Adjacency graph{std::vector<std::size_t>(nodes + 1, 0), {}};
  std::vector<std::size_t> kept;
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    if (keep(profile.arcs[a])) {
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

// Whether the arc joins two members of one cycle.
bool insideCycle(const Profile &profile, const Arc &arc) {
  const std::size_t cycle = profile.functions[arc.caller].cycle;
  return cycle != noCycle && cycle == profile.functions[arc.callee].cycle &&
         arc.caller != arc.callee;
}

// The calls that gprof counts into a function from other functions, or,
// where it gives none, those of the arcs into it.
std::vector<double> callsInto(const Profile &profile) {
  std::vector<double> calls(profile.functions.size(), 0);
  for (const Arc &arc : profile.arcs) {
    if (arc.caller != arc.callee) {
      calls[arc.callee] += static_cast<double>(arc.count);
    }
  }
  for (std::size_t f = 0; f < calls.size(); ++f) {
    calls[f] = static_cast<double>(
        profile.functions[f].calls.value_or(static_cast<std::uint64_t>(calls[f])));
  }
  return calls;
}

// Empty weights of the size of the profile.
Weights sizedFor(const Profile &profile) {
  Weights weights;
  weights.total.assign(profile.functions.size(), 0);
  weights.self.assign(profile.functions.size(), 0);
  weights.arcs.assign(profile.arcs.size(), 0);
  weights.cycles.assign(profile.cycles.size(), 0);
  weights.estimatedTotal.assign(profile.functions.size(), false);
  weights.estimatedArc.assign(profile.arcs.size(), false);
  return weights;
}

/* ============================== By calls ================================== */

// The cost of each node by calls: its own, and for each arc to another node
// that node's cost times the share of its calls that the arc made, as gprof
// carries time. Callees are weighed first, by a walk of the graph that keeps
// its own stack (a chain of calls may be as long as the program is large);
// an arc back to a node still open, which gprof would have made a cycle of,
// carries nothing.
std::vector<double> costsByCalls(const Adjacency &out, const std::vector<double> &own,
                                 const std::vector<double> &callsIn, const Profile &profile,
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
        cost[node] += callsIn[callee] > 0
                          ? cost[callee] * static_cast<double>(arc.count) / callsIn[callee]
                          : 0;
      }
      marks[node] = Mark::done;
      stack.pop_back();
    }
  }
  return cost;
}

}  // namespace

/* ================================ Weights ================================= */

Weights weighByTime(const Profile &profile) {
  Weights weights = sizedFor(profile);
  weights.program = profile.totalTime;
  const double perCent = profile.totalTime > 0 ? 100 / profile.totalTime : 0;
  for (std::size_t f = 0; f < profile.functions.size(); ++f) {
    const Function &function = profile.functions[f];
    weights.self[f] = function.selfPercent.value_or(perCent * function.self);
    weights.total[f] =
        std::max(weights.self[f],
                 function.totalPercent.value_or(perCent * (function.self + function.children)));
  }
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    const Arc &arc = profile.arcs[a];
    weights.arcs[a] = perCent * arc.time.value_or(0);
    // gprof gives no block, and so no time, to a function that only calls.
    if (!profile.functions[arc.caller].hasBlock) {
      weights.total[arc.caller] += weights.arcs[a];
    }
  }
  for (std::size_t c = 0; c < profile.cycles.size(); ++c) {
    const Cycle &cycle = profile.cycles[c];
    weights.cycles[c] = cycle.totalPercent.value_or(perCent * (cycle.self + cycle.children));
  }
  return weights;
}

Weights weighByCalls(const Profile &profile) {
  Weights weights = sizedFor(profile);
  weights.byCalls = true;
  const std::size_t functions = profile.functions.size();
  // Each function's node: itself, or its cycle after the functions.
  std::vector<std::size_t> nodeOf(functions);
  for (std::size_t f = 0; f < functions; ++f) {
    const std::size_t cycle = profile.functions[f].cycle;
    nodeOf[f] = cycle == noCycle ? f : functions + cycle;
  }
  const std::size_t nodes = functions + profile.cycles.size();
  std::vector<double> own(nodes, 0);
  std::vector<double> callsIn(nodes, 0);
  for (const Arc &arc : profile.arcs) {
    if (nodeOf[arc.caller] != nodeOf[arc.callee]) {
      callsIn[nodeOf[arc.callee]] += static_cast<double>(arc.count);
    }
  }
  for (std::size_t f = 0; f < functions; ++f) {
    const Function &function = profile.functions[f];
    weights.self[f] = static_cast<double>(function.calls.value_or(0) + function.selfCalls);
    weights.program += weights.self[f];
    own[nodeOf[f]] += weights.self[f];
    // Calls from callers that gprof does not know have their share too.
    if (nodeOf[f] == f) {
      callsIn[f] = std::max(callsIn[f], static_cast<double>(function.calls.value_or(0)));
    }
  }
  const Adjacency out = adjacency(
      profile, nodes, [&](const Arc &arc) { return nodeOf[arc.caller] != nodeOf[arc.callee]; },
      [&](const Arc &arc) { return nodeOf[arc.caller]; });
  const std::vector<double> cost = costsByCalls(out, own, callsIn, profile, nodeOf);
  for (std::size_t f = 0; f < functions; ++f) {
    weights.total[f] = nodeOf[f] == f ? cost[f] : weights.self[f];
  }
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    const Arc &arc = profile.arcs[a];
    const std::size_t callee = nodeOf[arc.callee];
    if (nodeOf[arc.caller] != callee && callsIn[callee] > 0) {
      weights.arcs[a] = cost[callee] * static_cast<double>(arc.count) / callsIn[callee];
      // A member of a cycle costs what it passes out of it.
      if (nodeOf[arc.caller] != arc.caller) {
        weights.total[arc.caller] += weights.arcs[a];
      }
    }
  }
  for (std::size_t c = 0; c < profile.cycles.size(); ++c) {
    weights.cycles[c] = cost[functions + c];
  }
  // In per cent of the program's calls.
  const double perCent = weights.program > 0 ? 100 / weights.program : 0;
  for (std::vector<double> *costs :
       {&weights.total, &weights.self, &weights.arcs, &weights.cycles}) {
    std::transform(costs->begin(), costs->end(), costs->begin(),
                   [perCent](double cost) { return cost * perCent; });
  }
  return weights;
}

namespace {

/* ============================ Through a cycle ============================= */

// What the walks through the cycles find, per function and per arc of the
// profile; each function is in one cycle at most, and so walked once.
struct CycleWalk {
  explicit CycleWalk(const Profile &profile)
      : marks(profile.functions.size(), Mark::unseen),
        back(profile.arcs.size(), false),
        forwardCalls(profile.functions.size(), 0),
        asks(profile.functions.size(), 0),
        received(profile.functions.size(), 0),
        flow(profile.arcs.size(), 0) {}

  enum class Mark { unseen, open, done };
  std::vector<Mark> marks;
  // Per arc inside a cycle, whether it leads back to a member that the walk
  // had entered and not left: the cost has passed that member already.
  std::vector<bool> back;
  // Per member, the calls into it along arcs that do not lead back; what it
  // asks for; and what flows into it from other members.
  std::vector<double> forwardCalls;
  std::vector<double> asks;
  std::vector<double> received;
  // Per arc inside a cycle, the cost that flows along it.
  std::vector<double> flow;
};

// The members of a cycle in the order that a walk along its own arcs
// (`out`) leaves them, started at each of `entries` in turn; it keeps its
// own stack, as a cycle may be as large as the program. Marks the arcs that
// lead back, and counts the calls along the others.
std::vector<std::size_t> finishingOrder(const Profile &profile, const Adjacency &out,
                                        const std::vector<std::size_t> &entries, CycleWalk &walk) {
  using Mark = CycleWalk::Mark;
  std::vector<std::size_t> finished;
  std::vector<std::pair<std::size_t, std::size_t>> stack;  // member, next arc
  for (const std::size_t entry : entries) {
    if (walk.marks[entry] != Mark::unseen) {
      continue;
    }
    walk.marks[entry] = Mark::open;
    stack.emplace_back(entry, out.starts[entry]);
    while (!stack.empty()) {
      auto &[member, next] = stack.back();
      if (next == out.starts[member + 1]) {
        walk.marks[member] = Mark::done;
        finished.push_back(member);
        stack.pop_back();
        continue;
      }
      const std::size_t a = out.arcs[next++];
      const Arc &arc = profile.arcs[a];
      walk.back[a] = walk.marks[arc.callee] == Mark::open;
      walk.forwardCalls[arc.callee] += walk.back[a] ? 0 : static_cast<double>(arc.count);
      if (walk.marks[arc.callee] == Mark::unseen) {
        walk.marks[arc.callee] = Mark::open;
        stack.emplace_back(arc.callee, out.starts[arc.callee]);
      }
    }
  }
  return finished;
}

// What flows in from outside each member's cycle, along the arcs of other
// functions into it, and into each cycle as a whole.
struct Inflow {
  std::vector<double> ofMember;
  std::vector<double> ofCycle;
};

Inflow inflowOf(const Profile &profile, const Weights &weights) {
  Inflow inflow{std::vector<double>(profile.functions.size(), 0),
                std::vector<double>(profile.cycles.size(), 0)};
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    const Arc &arc = profile.arcs[a];
    const std::size_t cycle = profile.functions[arc.callee].cycle;
    if (cycle != noCycle && profile.functions[arc.caller].cycle != cycle) {
      inflow.ofMember[arc.callee] += weights.arcs[a];
      inflow.ofCycle[cycle] += weights.arcs[a];
    }
  }
  return inflow;
}

// The cost that flows along each arc of one cycle, whose members `order`
// gives as the walk left them: each member takes what flows into it from
// outside (times `scale`) and from the members before it, keeps what `kept`
// says, and passes the rest on along its arcs that do not lead back, shared
// by what the members beyond each ask for: what they keep, and their share,
// by the counts of the calls, of what those beyond them ask for. Sets each
// member's total to what flows through it, within what it keeps and the
// cycle's whole `limit`.
void flowThrough(const Profile &profile, const Adjacency &out,
                 const std::vector<std::size_t> &order, const std::vector<double> &kept,
                 const std::vector<double> &inflow, double scale, double limit, CycleWalk &walk,
                 Weights &weights) {
  const auto askedAlong = [&](std::size_t a) {
    const Arc &arc = profile.arcs[a];
    return walk.forwardCalls[arc.callee] > 0
               ? walk.asks[arc.callee] * static_cast<double>(arc.count) /
                     walk.forwardCalls[arc.callee]
               : 0;
  };
  for (const std::size_t member : order) {
    walk.asks[member] = kept[member];
    for (std::size_t i = out.starts[member]; i < out.starts[member + 1]; ++i) {
      walk.asks[member] += walk.back[out.arcs[i]] ? 0 : askedAlong(out.arcs[i]);
    }
  }
  for (std::size_t position = order.size(); position-- > 0;) {
    const std::size_t member = order[position];
    const double through = scale * inflow[member] + walk.received[member];
    const double passed = std::max(0.0, through - kept[member]);
    const double askedBeyond = walk.asks[member] - kept[member];
    double forwardCalls = 0;
    for (std::size_t i = out.starts[member]; i < out.starts[member + 1]; ++i) {
      const std::size_t a = out.arcs[i];
      forwardCalls += walk.back[a] ? 0 : static_cast<double>(profile.arcs[a].count);
    }
    for (std::size_t i = out.starts[member]; i < out.starts[member + 1]; ++i) {
      const std::size_t a = out.arcs[i];
      if (!walk.back[a]) {
        walk.flow[a] =
            passed * (askedBeyond > 0 ? askedAlong(a) / askedBeyond
                                      : static_cast<double>(profile.arcs[a].count) / forwardCalls);
        walk.received[profile.arcs[a].callee] += walk.flow[a];
      }
    }
    weights.total[member] = std::min(limit, std::max(through, kept[member]));
    weights.estimatedTotal[member] = true;
  }
}

}  // namespace

Weights weighedThroughCycles(const Profile &profile, Weights weights) {
  const Adjacency out = adjacency(
      profile, profile.functions.size(), [&](const Arc &arc) { return insideCycle(profile, arc); },
      [](const Arc &arc) { return arc.caller; });
  const Inflow inflow = inflowOf(profile, weights);
  // What each member keeps: what gprof measures of it.
  const std::vector<double> kept = weights.total;
  CycleWalk walk(profile);
  for (std::size_t c = 0; c < profile.cycles.size(); ++c) {
    // The cost enters at the members that take the most from outside first,
    // and never adds up to more than the cycle as a whole.
    std::vector<std::size_t> entries = profile.cycles[c].members;
    std::stable_sort(entries.begin(), entries.end(), [&](std::size_t x, std::size_t y) {
      return inflow.ofMember[x] > inflow.ofMember[y];
    });
    const double limit = weights.cycles[c];
    const double scale = inflow.ofCycle[c] > limit ? limit / inflow.ofCycle[c] : 1;
    flowThrough(profile, out, finishingOrder(profile, out, entries, walk), kept, inflow.ofMember,
                scale, limit, walk, weights);
  }
  // An arc inside a cycle carries what flows along it, or its share of its
  // callee's calls when that is more, and never more than its caller.
  const std::vector<double> calls = callsInto(profile);
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    const Arc &arc = profile.arcs[a];
    if (insideCycle(profile, arc)) {
      const double byCalls =
          calls[arc.callee] > 0
              ? weights.total[arc.callee] * static_cast<double>(arc.count) / calls[arc.callee]
              : 0;
      weights.arcs[a] = std::min(weights.total[arc.caller], std::max(walk.flow[a], byCalls));
      weights.estimatedArc[a] = true;
    }
  }
  return weights;
}

Weights withUnmeasuredArcs(const Profile &profile, Weights weights) {
  const std::vector<double> calls = callsInto(profile);
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    const Arc &arc = profile.arcs[a];
    const Function &callee = profile.functions[arc.callee];
    const auto count = static_cast<double>(arc.count);
    if (arc.caller == arc.callee) {
      const double all = calls[arc.callee] + static_cast<double>(callee.selfCalls);
      weights.arcs[a] = all > 0 ? weights.total[arc.callee] * count / all : 0;
      weights.estimatedArc[a] = true;
    } else if (!weights.byCalls && arc.time == 0.0 && calls[arc.callee] > 0) {
      weights.arcs[a] = std::min(weights.total[arc.caller],
                                 weights.total[arc.callee] * count / calls[arc.callee]);
      weights.estimatedArc[a] = weights.arcs[a] > 0;
    }
  }
  return weights;
}

Weights weigh(const Profile &profile, bool byCalls) {
  return withUnmeasuredArcs(profile, weighedThroughCycles(profile, byCalls ? weighByCalls(profile)
                                                                           : weighByTime(profile)));
}

Weights weigh(const Profile &profile) { return weigh(profile, !(profile.totalTime > 0)); }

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
    } else {
      list.functions.push_back(
          {line.substr(blank + 1), role == "routine" ? Role::routine : Role::helper});
    }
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
  const auto anyArc = [](const Arc &) { return true; };
  const Adjacency out =
      forward ? adjacency(profile, named.size(), anyArc, [](const Arc &arc) { return arc.caller; })
              : adjacency(profile, named.size(), anyArc, [](const Arc &arc) { return arc.callee; });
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

// Per function, whether one of `wanted` names it, by gprof's name or a
// picture's. Throws ProfileError for a name that names none.
std::vector<bool> namedBy(const std::vector<std::string> &wanted, const Profile &profile) {
  std::vector<bool> named(profile.functions.size(), false);
  for (const std::string &name : wanted) {
    bool found = false;
    for (std::size_t f = 0; f < named.size(); ++f) {
      if (isNameOf(name, profile.functions[f])) {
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

// Per function, whether it is drawn at all: whether --root's and --leaf's
// functions reach it (all are, without them); and whether one of them names
// it.
struct Scope {
  std::vector<bool> inScope;
  std::vector<bool> named;
};

Scope scopeOf(const Profile &profile, const ViewOptions &options) {
  const std::size_t functions = profile.functions.size();
  Scope scope{std::vector<bool>(functions, true), std::vector<bool>(functions, false)};
  for (const auto &[wanted, forward] :
       {std::pair(&options.roots, true), std::pair(&options.leaves, false)}) {
    if (wanted->empty()) {
      continue;
    }
    const std::vector<bool> named = namedBy(*wanted, profile);
    const std::vector<bool> reach = reached(profile, named, forward);
    for (std::size_t f = 0; f < functions; ++f) {
      scope.inScope[f] = scope.inScope[f] && reach[f];
      scope.named[f] = scope.named[f] || named[f];
    }
  }
  return scope;
}

// Per function, the arc from its heaviest caller in scope (by weight, then
// calls); the number of arcs for a function with none.
std::vector<std::size_t> heaviestCallers(const Profile &profile, const Weights &weights,
                                         const std::vector<bool> &inScope) {
  const std::size_t none = profile.arcs.size();
  std::vector<std::size_t> heaviest(profile.functions.size(), none);
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    const Arc &arc = profile.arcs[a];
    if (arc.caller == arc.callee || !inScope[arc.caller]) {
      continue;
    }
    const std::size_t best = heaviest[arc.callee];
    if (best == none || std::pair(weights.arcs[a], arc.count) >
                            std::pair(weights.arcs[best], profile.arcs[best].count)) {
      heaviest[arc.callee] = a;
    }
  }
  return heaviest;
}

// The view of a list's functions: those of the profile that it names, in
// its order, and the arcs between them, by caller then callee in that order.
View listedView(const Profile &profile, const FunctionList &list, const Scope &scope) {
  View view;
  view.roles.resize(profile.functions.size());
  std::vector<std::size_t> rankOf(profile.functions.size(), list.functions.size());
  for (std::size_t f = 0; f < profile.functions.size(); ++f) {
    const Function &function = profile.functions[f];
    const auto listed =
        std::find_if(list.functions.begin(), list.functions.end(),
                     [&](const ListedFunction &entry) { return isNameOf(entry.name, function); });
    if (listed != list.functions.end() && scope.inScope[f]) {
      rankOf[f] = static_cast<std::size_t>(listed - list.functions.begin());
      view.roles[f] = listed->role;
      view.functions.push_back(f);
    }
  }
  const bool ownFound =
      std::any_of(view.functions.begin(), view.functions.end(),
                  [&](std::size_t f) { return profile.functions[f].name != "main"; });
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
  std::stable_sort(view.functions.begin(), view.functions.end(),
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

namespace {

// What the thresholds and the limit draw of a whole program: per function,
// whether it is drawn, and per arc, whether it is drawn whatever its weight
// (it is a drawn function's heaviest caller's).
struct Drawn {
  std::vector<bool> functions;
  std::vector<bool> keptArcs;
};

// The candidates drawn, those named first, then the heaviest first, each with
// its heaviest caller, and that caller's, up to one that is drawn already,
// has none, or is in the chain already (a cycle's arcs may lead round),
// while the limit leaves room for the whole chain (0 for no limit); a named
// one is drawn whatever the limit. A chain longer than the limit leaves room
// for is not followed to its end.
Drawn drawnWithCallers(const Profile &profile, const Weights &weights, const Scope &scope,
                       const std::vector<bool> &candidate, std::size_t limit) {
  std::vector<std::size_t> order;
  for (std::size_t f = 0; f < candidate.size(); ++f) {
    if (candidate[f]) {
      order.push_back(f);
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    return std::pair(scope.named[x], weights.total[x]) >
           std::pair(scope.named[y], weights.total[y]);
  });
  const std::vector<std::size_t> heaviest = heaviestCallers(profile, weights, scope.inScope);
  const std::size_t noArc = profile.arcs.size();
  Drawn drawn{std::vector<bool>(candidate.size(), false),
              std::vector<bool>(profile.arcs.size(), false)};
  std::vector<std::size_t> chain;
  std::vector<std::size_t> chainOf(candidate.size(), candidate.size());
  std::size_t count = 0;
  for (const std::size_t f : order) {
    const bool unlimited = limit == 0 || scope.named[f];
    chain.clear();
    for (std::size_t g = f; !drawn.functions[g] && chainOf[g] != f;) {
      chainOf[g] = f;
      chain.push_back(g);
      if (heaviest[g] == noArc || !(unlimited || count + chain.size() <= limit)) {
        break;
      }
      g = profile.arcs[heaviest[g]].caller;
    }
    if (!unlimited && count + chain.size() > limit) {
      continue;
    }
    for (const std::size_t g : chain) {
      drawn.functions[g] = true;
    }
    for (const std::size_t g : chain) {
      if (heaviest[g] != noArc && drawn.functions[profile.arcs[heaviest[g]].caller]) {
        drawn.keptArcs[heaviest[g]] = true;
      }
    }
    count += chain.size();
  }
  return drawn;
}

// The view's names: one for each drawn function, none of them alike.
void nameDrawn(const Profile &profile, View &view) {
  view.names.resize(profile.functions.size());
  const std::vector<std::string> shown = distinctNames(profile, view.functions);
  for (std::size_t i = 0; i < view.functions.size(); ++i) {
    view.names[view.functions[i]] = shown[i];
  }
}

}  // namespace

View chooseView(const Profile &profile, const Weights &weights, const ViewOptions &options) {
  const bool whole = options.list == nullptr;
  View view;
  view.nodeThreshold = options.nodeThreshold.value_or(whole ? 0.5 : 0);
  view.edgeThreshold = options.edgeThreshold.value_or(whole ? 0.1 : 0);
  view.maxFunctions = options.maxFunctions.value_or(whole ? 80 : 0);
  const Scope scope = scopeOf(profile, options);
  const std::size_t functions = profile.functions.size();
  std::vector<bool> candidate(functions, false);
  for (std::size_t f = 0; f < functions; ++f) {
    candidate[f] = scope.inScope[f] && (scope.named[f] || weights.total[f] >= view.nodeThreshold);
  }
  const auto drawnArc = [&](std::size_t a, const std::vector<bool> &drawn) {
    const Arc &arc = profile.arcs[a];
    return drawn[arc.caller] && drawn[arc.callee] && weights.arcs[a] >= view.edgeThreshold;
  };
  if (!whole) {
    const View listed = listedView(profile, *options.list, scope);
    view.roles = listed.roles;
    std::copy_if(listed.functions.begin(), listed.functions.end(),
                 std::back_inserter(view.functions), [&](std::size_t f) { return candidate[f]; });
    std::copy_if(listed.arcs.begin(), listed.arcs.end(), std::back_inserter(view.arcs),
                 [&](std::size_t a) { return drawnArc(a, candidate); });
    nameDrawn(profile, view);
    return view;
  }
  const Drawn drawn = drawnWithCallers(profile, weights, scope, candidate, view.maxFunctions);
  for (std::size_t f = 0; f < functions; ++f) {
    if (drawn.functions[f]) {
      view.functions.push_back(f);
    }
    view.leftOut += candidate[f] && !drawn.functions[f] ? 1U : 0U;
  }
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    if (drawnArc(a, drawn.functions) ||
        (drawn.keptArcs[a] && drawn.functions[profile.arcs[a].callee])) {
      view.arcs.push_back(a);
    }
  }
  nameDrawn(profile, view);
  return view;
}
