// weights.cpp: the weights of a profile: gprof's figures, or its calls;
// the flow of the cost through each cycle; the shares of the calls that
// gprof gives no time.

#include "weights.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "adjacency.h"

namespace {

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
// carries time. Callees are weighed first, by a walk of the graph; an arc
// back to a node still open, which gprof would have made a cycle of, carries
// nothing.
std::vector<double> costsByCalls(const Adjacency &out, const std::vector<double> &own,
                                 const std::vector<double> &callsIn, const Profile &profile,
                                 const std::vector<std::size_t> &nodeOf) {
  std::vector<Mark> marks(out.size(), Mark::unseen);
  std::vector<double> cost(out.size(), 0);
  std::vector<std::size_t> everyNode(out.size());
  std::iota(everyNode.begin(), everyNode.end(), 0);
  walkDepthFirst(
      out, everyNode, marks, [&](std::size_t a) { return nodeOf[profile.arcs[a].callee]; },
      [](std::size_t, Mark) {},
      [&](std::size_t node) {
        cost[node] = own[node];
        for (std::size_t i = out.starts[node]; i < out.starts[node + 1]; ++i) {
          const Arc &arc = profile.arcs[out.arcs[i]];
          const std::size_t callee = nodeOf[arc.callee];
          cost[node] += callsIn[callee] > 0
                            ? cost[callee] * static_cast<double>(arc.count) / callsIn[callee]
                            : 0;
        }
      });
  return cost;
}

}  // namespace

/* ================================ Weights ================================= */

Weights weighByTime(const Profile &profile) {
  Weights weights = sizedFor(profile);
  weights.program = profile.total;
  const double perCent = profile.total > 0 ? 100 / profile.total : 0;
  for (std::size_t f = 0; f < profile.functions.size(); ++f) {
    const Function &function = profile.functions[f];
    weights.self[f] = function.selfPercent.value_or(perCent * function.self);
    weights.total[f] =
        std::max(weights.self[f],
                 function.totalPercent.value_or(perCent * (function.self + function.children)));
  }
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    const Arc &arc = profile.arcs[a];
    weights.arcs[a] = perCent * arc.cost.value_or(0);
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
// (`out`) leaves them, started at each of `entries` in turn. Marks the arcs
// that lead back, and counts the calls along the others.
std::vector<std::size_t> finishingOrder(const Profile &profile, const Adjacency &out,
                                        const std::vector<std::size_t> &entries, CycleWalk &walk) {
  std::vector<std::size_t> finished;
  walkDepthFirst(
      out, entries, walk.marks, [&](std::size_t a) { return profile.arcs[a].callee; },
      [&](std::size_t a, Mark callee) {
        walk.back[a] = callee == Mark::open;
        walk.forwardCalls[profile.arcs[a].callee] +=
            walk.back[a] ? 0 : static_cast<double>(profile.arcs[a].count);
      },
      [&](std::size_t member) { finished.push_back(member); });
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
    } else if (!weights.byCalls && arc.cost == 0.0 && calls[arc.callee] > 0) {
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

Weights weigh(const Profile &profile) { return weigh(profile, !(profile.total > 0)); }
