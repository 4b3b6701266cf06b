// weights.cpp: the weights of a profile: its measured costs, or its calls;
// the flow of the cost through each cycle; and the holding of every arc
// within its callee and its caller.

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

// Whether the arc enters its callee's cycle from outside it.
bool entersCycle(const Profile &profile, const Arc &arc) {
  const std::size_t cycle = profile.functions[arc.callee].cycle;
  return cycle != noCycle && profile.functions[arc.caller].cycle != cycle;
}

// The calls that the profile counts into a function from other functions,
// or, where it gives none, those of the arcs into it.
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
  weights.loopsBack.assign(profile.arcs.size(), false);
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    weights.loopsBack[a] = profile.arcs[a].caller == profile.arcs[a].callee;
  }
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

// The weights by calls: a cycle is one node, whose cost its members' calls
// carry to their callers; a member's total is its own calls and what it
// sends out of the cycle. The arcs inside a cycle carry nothing yet.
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

/* =============================== By cost ================================== */

// The share of `part` in `whole`, from 0 to 1; 0 of nothing.
double shareOf(double part, double whole) { return whole > 0 ? std::min(1.0, part / whole) : 0; }

// Weighs arc a, from outside its callee's cycle if it has one, by cost: the
// part of its callee's total (of its cycle's, for an arc into a cycle) that
// its cost is of the callee's cost; where it has none that the profile
// printed above 0 (gprof's 0.00 s), or the callee none, its share of the
// callee's calls, within what a cost printed as 0 may hide, as an estimate.
void weighArcByCost(const Profile &profile, const std::vector<double> &calls, std::size_t a,
                    Weights &weights) {
  const Arc &arc = profile.arcs[a];
  // The callee's measure: its cycle's, for an arc from outside it.
  const Function &callee = profile.functions[arc.callee];
  const bool intoCycle = entersCycle(profile, arc);
  const Cycle *cycle = intoCycle ? &profile.cycles[callee.cycle] : nullptr;
  const double share = intoCycle ? weights.cycles[callee.cycle] : weights.total[arc.callee];
  const double cost = intoCycle ? cycle->self + cycle->children : callee.self + callee.children;
  const double calleeCalls = intoCycle ? static_cast<double>(cycle->calls) : calls[arc.callee];
  // What a cost printed as 0 may be at most: half of the unit of its last
  // decimal, gprof's 10 ms.
  const double hidden = profile.resolution / 2;
  const double measured = arc.cost.value_or(0);
  if (measured > 0 && cost > 0) {
    weights.arcs[a] = share * shareOf(measured, cost);
  } else if (arc.cost && measured == 0 && hidden == 0) {
    weights.arcs[a] = 0;
  } else {
    const double byCalls = share * shareOf(static_cast<double>(arc.count), calleeCalls);
    weights.arcs[a] = cost > 0 ? std::min(byCalls, share * shareOf(hidden, cost)) : byCalls;
    weights.estimatedArc[a] = weights.arcs[a] > 0;
  }
}

// The weights by the profile's costs. A function's total and self are the
// profile's per cents where it gives them (gprof works them out from its
// samples, where its seconds are rounded to 10 ms), else its costs over the
// program's; no share is above 100%, no self above its total. A member of a
// cycle has, for its total, what the profile measures of it: its own cost
// and what it sends out of the cycle. The arcs are weighed as
// weighArcByCost says; those inside a cycle, and those of a function to
// itself, carry nothing yet.
Weights weighByCost(const Profile &profile, const std::vector<double> &calls) {
  Weights weights = sizedFor(profile);
  weights.program = profile.total;
  const double perCent = profile.total > 0 ? 100 / profile.total : 0;
  for (std::size_t f = 0; f < profile.functions.size(); ++f) {
    const Function &function = profile.functions[f];
    weights.self[f] = std::min(100.0, function.selfPercent.value_or(perCent * function.self));
    weights.total[f] =
        std::clamp(function.totalPercent.value_or(perCent * (function.self + function.children)),
                   weights.self[f], 100.0);
  }
  for (std::size_t c = 0; c < profile.cycles.size(); ++c) {
    const Cycle &cycle = profile.cycles[c];
    weights.cycles[c] =
        std::min(100.0, cycle.totalPercent.value_or(perCent * (cycle.self + cycle.children)));
  }
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    const Arc &arc = profile.arcs[a];
    if (arc.caller != arc.callee && !insideCycle(profile, arc)) {
      weighArcByCost(profile, calls, a, weights);
    }
  }
  // gprof gives no block, and so no cost, to a function that only calls: it
  // costs what its calls carry.
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    const std::size_t caller = profile.arcs[a].caller;
    if (!profile.functions[caller].hasBlock) {
      weights.total[caller] = std::min(100.0, weights.total[caller] + weights.arcs[a]);
    }
  }
  return weights;
}

/* ============================= Held within ================================ */

// Scales the arcs `arcs` (positions in the profile) down, where they carry
// more than `room`, to carry `room` together: the estimated ones first, then,
// where the measured ones alone carry more, all of them. An arc scaled down
// is an estimate.
void holdWithin(const std::vector<std::size_t> &arcs, double room, Weights &weights) {
  double measured = 0;
  double estimated = 0;
  for (const std::size_t a : arcs) {
    (weights.estimatedArc[a] ? estimated : measured) += weights.arcs[a];
  }
  room = std::max(0.0, room);
  // Shares worked out from exact costs (callgrind's) may add up to their
  // room and a rounding error more: that is no excess, and leaves them
  // measured.
  constexpr double roundingError = 1e-9;
  if (measured + estimated <= room * (1 + roundingError)) {
    return;
  }
  const double keptOfMeasured = measured > room ? room / measured : 1;
  const double keptOfEstimated =
      estimated > 0 ? std::max(0.0, room - measured * keptOfMeasured) / estimated : 1;
  for (const std::size_t a : arcs) {
    const double kept = weights.estimatedArc[a] ? keptOfEstimated : keptOfMeasured;
    if (kept < 1 && weights.arcs[a] > 0) {
      weights.arcs[a] *= kept;
      weights.estimatedArc[a] = true;
    }
  }
}

// Holds the arcs into each function from outside its cycle within its total,
// and the arcs into each cycle from outside within the cycle's total.
void holdWithinCallees(const Profile &profile, Weights &weights) {
  const std::size_t functions = profile.functions.size();
  std::vector<std::vector<std::size_t>> into(functions + profile.cycles.size());
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    const Arc &arc = profile.arcs[a];
    if (entersCycle(profile, arc)) {
      into[functions + profile.functions[arc.callee].cycle].push_back(a);
    } else if (arc.caller != arc.callee && !insideCycle(profile, arc)) {
      into[arc.callee].push_back(a);
    }
  }
  for (std::size_t node = 0; node < into.size(); ++node) {
    holdWithin(into[node],
               node < functions ? weights.total[node] : weights.cycles[node - functions], weights);
  }
}

// Holds the arcs out of each function to others within its total less its
// self.
void holdWithinCallers(const Profile &profile, Weights &weights) {
  std::vector<std::vector<std::size_t>> from(profile.functions.size());
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    const Arc &arc = profile.arcs[a];
    if (arc.caller != arc.callee) {
      from[arc.caller].push_back(a);
    }
  }
  for (std::size_t f = 0; f < from.size(); ++f) {
    holdWithin(from[f], weights.total[f] - weights.self[f], weights);
  }
}

/* ============================ Through a cycle ============================= */

// The flow of the cost through the cycles of a profile, along their own
// arcs. The cost that the arcs from outside carry into a member enters
// there; each member keeps what the profile measures of it (its own cost and
// what it sends out of the cycle), and passes the rest on along its arcs to
// the members that the cost has not passed yet, shared by what the members
// beyond each ask for: what they keep, and their share, by the counts of the
// calls, of what those beyond them ask for. No member has more than the
// cycle as a whole.
class CycleFlow {
 public:
  CycleFlow(const Profile &profile, Weights &weights)
      : profile_(profile),
        weights_(weights),
        out_(adjacency(
            profile, profile.functions.size(),
            [&](const Arc &arc) { return insideCycle(profile, arc); },
            [](const Arc &arc) { return arc.caller; })),
        kept_(weights.total),
        inflow_(profile.functions.size(), 0),
        marks_(profile.functions.size(), Mark::unseen),
        back_(profile.arcs.size(), false),
        forwardCalls_(profile.functions.size(), 0),
        asks_(profile.functions.size(), 0),
        received_(profile.functions.size(), 0),
        flow_(profile.arcs.size(), 0) {
    for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
      if (entersCycle(profile, profile.arcs[a])) {
        inflow_[profile.arcs[a].callee] += weights.arcs[a];
      }
    }
  }

  // Sets the totals of cycle c's members to what flows through them. The
  // cost enters at the members that take the most from outside first.
  void follow(std::size_t c) {
    std::vector<std::size_t> entries = profile_.cycles[c].members;
    std::stable_sort(entries.begin(), entries.end(),
                     [&](std::size_t x, std::size_t y) { return inflow_[x] > inflow_[y]; });
    const std::vector<std::size_t> order = finishingOrder(entries);
    askFor(order);
    pass(order, weights_.cycles[c]);
  }

  // The cost that flows along the arc, inside a cycle; nothing along an arc
  // that leads back to a member that the cost has passed.
  [[nodiscard]] double flowAlong(std::size_t a) const { return flow_[a]; }

  // Whether the arc, inside a cycle, leads back to a member that the cost
  // has passed.
  [[nodiscard]] bool leadsBack(std::size_t a) const { return back_[a]; }

 private:
  // The members in the order that a walk along the cycle's own arcs leaves
  // them, started at each of `entries` in turn. Marks the arcs that lead
  // back, and counts the calls along the others.
  std::vector<std::size_t> finishingOrder(const std::vector<std::size_t> &entries) {
    std::vector<std::size_t> finished;
    walkDepthFirst(
        out_, entries, marks_, [&](std::size_t a) { return profile_.arcs[a].callee; },
        [&](std::size_t a, Mark callee) {
          back_[a] = callee == Mark::open;
          forwardCalls_[profile_.arcs[a].callee] +=
              back_[a] ? 0 : static_cast<double>(profile_.arcs[a].count);
        },
        [&](std::size_t member) { finished.push_back(member); });
    return finished;
  }

  // What the arc asks for of its callee: its share, by calls, of what the
  // callee asks for.
  [[nodiscard]] double askedAlong(std::size_t a) const {
    const Arc &arc = profile_.arcs[a];
    return forwardCalls_[arc.callee] > 0
               ? asks_[arc.callee] * static_cast<double>(arc.count) / forwardCalls_[arc.callee]
               : 0;
  }

  // What each member asks for, the last left first: what it keeps, and what
  // its arcs forward ask for.
  void askFor(const std::vector<std::size_t> &order) {
    for (const std::size_t member : order) {
      asks_[member] = kept_[member];
      for (std::size_t i = out_.starts[member]; i < out_.starts[member + 1]; ++i) {
        asks_[member] += back_[out_.arcs[i]] ? 0 : askedAlong(out_.arcs[i]);
      }
    }
  }

  // Passes the cost on, the first entered first, within the cycle's total.
  void pass(const std::vector<std::size_t> &order, double limit) {
    for (std::size_t position = order.size(); position-- > 0;) {
      const std::size_t member = order[position];
      const double through = inflow_[member] + received_[member];
      const double passed = std::max(0.0, through - kept_[member]);
      const double askedBeyond = asks_[member] - kept_[member];
      // What the arcs forward ask for shares the cost out; where they ask
      // for nothing, their calls do, and where they count none (callgrind
      // writes calls=0), each takes an equal part.
      double forwardCalls = 0;
      double forwardArcs = 0;
      for (std::size_t i = out_.starts[member]; i < out_.starts[member + 1]; ++i) {
        const std::size_t a = out_.arcs[i];
        forwardCalls += back_[a] ? 0 : static_cast<double>(profile_.arcs[a].count);
        forwardArcs += back_[a] ? 0 : 1;
      }
      for (std::size_t i = out_.starts[member]; i < out_.starts[member + 1]; ++i) {
        const std::size_t a = out_.arcs[i];
        if (!back_[a]) {
          const auto count = static_cast<double>(profile_.arcs[a].count);
          flow_[a] = passed * (askedBeyond > 0    ? askedAlong(a) / askedBeyond
                               : forwardCalls > 0 ? count / forwardCalls
                                                  : 1 / forwardArcs);
          received_[profile_.arcs[a].callee] += flow_[a];
        }
      }
      weights_.total[member] = std::min(limit, std::max(through, kept_[member]));
      weights_.estimatedTotal[member] = true;
    }
  }

  const Profile &profile_;
  Weights &weights_;
  // The arcs inside the cycles, by caller.
  Adjacency out_;
  // Per member, what it keeps; what flows into it from outside.
  std::vector<double> kept_;
  std::vector<double> inflow_;
  // The walk's marks of the members, and per arc inside a cycle, whether it
  // leads back to a member that the walk had entered and not left: the cost
  // has passed that member already.
  std::vector<Mark> marks_;
  std::vector<bool> back_;
  // Per member, the calls into it along arcs that do not lead back; what it
  // asks for; and what flows into it from other members.
  std::vector<double> forwardCalls_;
  std::vector<double> asks_;
  std::vector<double> received_;
  std::vector<double> flow_;
};

// The weights with each cycle's inside weighed by the cost that flows
// through it. An arc inside a cycle carries what flows along it; one that
// leads back, along which nothing flows, closes a loop.
void weighThroughCycles(const Profile &profile, Weights &weights) {
  if (profile.cycles.empty()) {
    return;
  }
  CycleFlow flow(profile, weights);
  for (std::size_t c = 0; c < profile.cycles.size(); ++c) {
    flow.follow(c);
  }
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    if (insideCycle(profile, profile.arcs[a])) {
      weights.arcs[a] = flow.flowAlong(a);
      weights.estimatedArc[a] = true;
      weights.loopsBack[a] = flow.leadsBack(a);
    }
  }
}

/* ================================ Exact =================================== */

// The weights of a profile whose every figure is measured (sampled stacks):
// its own per cents, and each arc's cost over the program's. Nothing is
// estimated, held or made to flow: the figures agree as the samples do.
Weights weighExactly(const Profile &profile) {
  Weights weights = sizedFor(profile);
  weights.program = profile.total;
  for (std::size_t f = 0; f < profile.functions.size(); ++f) {
    weights.total[f] = profile.functions[f].totalPercent.value_or(0);
    weights.self[f] = profile.functions[f].selfPercent.value_or(0);
  }
  const double perCent = profile.total > 0 ? 100 / profile.total : 0;
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    weights.arcs[a] = profile.arcs[a].cost.value_or(0) * perCent;
    // A call to itself is measured too: the samples where it stands right
    // above itself.
    weights.loopsBack[a] = false;
  }
  return weights;
}

}  // namespace

/* ================================ Weights ================================= */

Weights weigh(const Profile &profile, bool byCalls) {
  if (profile.exact && !byCalls) {
    return weighExactly(profile);
  }
  const std::vector<double> calls = callsInto(profile);
  Weights weights = byCalls ? weighByCalls(profile) : weighByCost(profile, calls);
  holdWithinCallees(profile, weights);
  weighThroughCycles(profile, weights);
  holdWithinCallers(profile, weights);
  return weights;
}

Weights weigh(const Profile &profile) { return weigh(profile, !(profile.total > 0)); }
