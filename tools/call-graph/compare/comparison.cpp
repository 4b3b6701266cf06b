// comparison.cpp: the pairing of two runs' functions and arcs, and
// the weights of what changed between them.
//
// bench/call_graph.sh compares two runs of a synthetic graph of 220,000
// functions, and must take at most two and a half times as long as reading
// one run; the notes "(took N longer)" below say what the way not taken
// cost there.

#include "comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory_resource>
#include <numeric>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "adjacency.h"

/* ================================ Pairing ================================= */

namespace {

// A function's caller or callee: its name, which way the arc goes, and its
// count.
struct Neighbour {
  std::string_view name;
  bool callee;
  std::uint64_t count;

  bool operator<(const Neighbour &other) const {
    return std::tie(name, callee, count) < std::tie(other.name, other.callee, other.count);
  }
};

// A run's functions by their whole names: the first of each name, and for
// each function the next of its name. The map takes its memory from one
// arena, not a vector of positions for each name and its entries allocated
// one by one (took six times as long as reading one run).
class NamedFunctions {
 public:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  explicit NamedFunctions(const Profile &profile)
      : first_(&arena_), next_(profile.functions.size(), none) {
    first_.reserve(profile.functions.size());
    for (std::size_t f = profile.functions.size(); f-- > 0;) {
      const auto [found, added] = first_.try_emplace(profile.functions[f].name, f);
      next_[f] = added ? none : found->second;
      found->second = f;
    }
  }

  // The first function of the name, or none.
  [[nodiscard]] std::size_t first(std::string_view name) const {
    const auto found = first_.find(name);
    return found != first_.end() ? found->second : none;
  }

  // The function after `function` of its name, or none.
  [[nodiscard]] std::size_t next(std::size_t function) const { return next_[function]; }

  // The functions of the name that `function`, the first of it, starts.
  [[nodiscard]] std::vector<std::size_t> all(std::size_t function) const {
    std::vector<std::size_t> functions;
    for (; function != none; function = next_[function]) {
      functions.push_back(function);
    }
    return functions;
  }

 private:
  std::pmr::monotonic_buffer_resource arena_;
  std::pmr::unordered_map<std::string_view, std::size_t> first_;
  std::vector<std::size_t> next_;
};

// The callers and callees, sorted, of the run's functions that `wanted`
// marks; none for the others.
std::vector<std::vector<Neighbour>> neighboursOf(const Profile &profile,
                                                 const std::vector<bool> &wanted) {
  std::vector<std::vector<Neighbour>> neighbours(profile.functions.size());
  for (const Arc &arc : profile.arcs) {
    if (wanted[arc.caller]) {
      neighbours[arc.caller].push_back({profile.functions[arc.callee].name, true, arc.count});
    }
    if (wanted[arc.callee]) {
      neighbours[arc.callee].push_back({profile.functions[arc.caller].name, false, arc.count});
    }
  }
  for (std::vector<Neighbour> &list : neighbours) {
    std::sort(list.begin(), list.end());
  }
  return neighbours;
}

// How alike two functions are by their sorted neighbours: one for each
// caller or callee that both have, two where the counts agree too.
std::size_t likeness(const std::vector<Neighbour> &x, const std::vector<Neighbour> &y) {
  std::size_t score = 0;
  auto a = x.begin();
  auto b = y.begin();
  while (a != x.end() && b != y.end()) {
    if (std::tie(a->name, a->callee) < std::tie(b->name, b->callee)) {
      ++a;
    } else if (std::tie(b->name, b->callee) < std::tie(a->name, a->callee)) {
      ++b;
    } else {
      score += a->count == b->count ? 2U : 1U;
      ++a;
      ++b;
    }
  }
  return score;
}

// The pairs of the earlier run's functions `before` and the later run's
// `after`, which share a name: the most alike first, as many as the fewer
// of them. Past a few thousand pairs to weigh, they are paired in order.
std::vector<std::pair<std::size_t, std::size_t>> paired(
    const std::vector<std::size_t> &before, const std::vector<std::size_t> &after,
    const std::vector<std::vector<Neighbour>> &neighboursBefore,
    const std::vector<std::vector<Neighbour>> &neighboursAfter) {
  constexpr std::size_t mostPairsWeighed = 4096;
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  if (before.size() * after.size() > mostPairsWeighed) {
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
      pairs.emplace_back(before[i], after[i]);
    }
    return pairs;
  }
  struct Candidate {
    std::size_t score;
    std::size_t before;
    std::size_t after;
  };
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < before.size(); ++i) {
    for (std::size_t j = 0; j < after.size(); ++j) {
      candidates.push_back(
          {likeness(neighboursBefore[before[i]], neighboursAfter[after[j]]), i, j});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate &x, const Candidate &y) { return x.score > y.score; });
  std::vector<bool> takenBefore(before.size(), false);
  std::vector<bool> takenAfter(after.size(), false);
  for (const Candidate &candidate : candidates) {
    if (!takenBefore[candidate.before] && !takenAfter[candidate.after]) {
      takenBefore[candidate.before] = true;
      takenAfter[candidate.after] = true;
      pairs.emplace_back(before[candidate.before], after[candidate.after]);
    }
  }
  return pairs;
}

// Per function of the later run, its partner in the earlier one, if any.
// Most names name one function in each run, which pair at once; only the
// earlier run's names are mapped, and the later's looked up in them.
std::vector<std::optional<std::size_t>> partners(const Profile &before, const Profile &after) {
  const NamedFunctions namedBefore(before);
  constexpr std::size_t none = NamedFunctions::none;
  std::vector<std::optional<std::size_t>> partner(after.functions.size());
  // Per earlier name (by its first function), the first later function of
  // it; and for the names that several functions share in either run, all
  // the later ones.
  std::vector<std::size_t> firstLater(before.functions.size(), none);
  std::unordered_map<std::size_t, std::vector<std::size_t>> shared;
  for (std::size_t f = 0; f < after.functions.size(); ++f) {
    const std::size_t earlier = namedBefore.first(after.functions[f].name);
    if (earlier == none) {
      continue;
    }
    if (firstLater[earlier] == none) {
      firstLater[earlier] = f;
      if (namedBefore.next(earlier) == none) {
        partner[f] = earlier;
      } else {
        shared[earlier].push_back(f);
      }
    } else {
      std::vector<std::size_t> &later = shared[earlier];
      if (later.empty()) {
        later.push_back(firstLater[earlier]);
        partner[firstLater[earlier]].reset();
      }
      later.push_back(f);
    }
  }
  if (shared.empty()) {
    return partner;
  }
  // Only the functions of names that several share need their neighbours.
  std::vector<bool> sharedBefore(before.functions.size(), false);
  std::vector<bool> sharedAfter(after.functions.size(), false);
  for (const auto &[earlier, later] : shared) {
    for (std::size_t g = earlier; g != none; g = namedBefore.next(g)) {
      sharedBefore[g] = true;
    }
    for (const std::size_t g : later) {
      sharedAfter[g] = true;
    }
  }
  const auto neighboursBefore = neighboursOf(before, sharedBefore);
  const auto neighboursAfter = neighboursOf(after, sharedAfter);
  for (const auto &[earlier, later] : shared) {
    for (const auto &[b, a] :
         paired(namedBefore.all(earlier), later, neighboursBefore, neighboursAfter)) {
      partner[a] = b;
    }
  }
  return partner;
}

// A function of a run as the merged profile holds it: with no cycle, and no
// time of its own (the weights hold the runs' figures).
Function mergedFunction(const Function &function) {
  Function merged;
  merged.name = function.name;
  merged.index = function.index;
  merged.calls = function.calls;
  merged.selfCalls = function.selfCalls;
  merged.hasBlock = function.hasBlock;
  return merged;
}

}  // namespace

Comparison compare(const Profile &before, const Profile &after) {
  Comparison comparison{before, after, {}, {}, {}, {}, {}};
  Profile &merged = comparison.merged;
  const std::vector<std::optional<std::size_t>> partner = partners(before, after);
  // Per function of the earlier run, its position in the merged profile,
  // once it has one.
  constexpr auto unmerged = static_cast<std::size_t>(-1);
  std::vector<std::size_t> mergedOfBefore(before.functions.size(), unmerged);
  std::vector<std::size_t> mergedOfAfter(after.functions.size());
  merged.functions.reserve(after.functions.size() + before.functions.size());
  comparison.functionBefore.reserve(merged.functions.capacity());
  comparison.functionAfter.reserve(merged.functions.capacity());
  for (std::size_t f = 0; f < after.functions.size(); ++f) {
    mergedOfAfter[f] = merged.functions.size();
    merged.functions.push_back(mergedFunction(after.functions[f]));
    comparison.functionAfter.emplace_back(f);
    comparison.functionBefore.push_back(partner[f]);
    if (partner[f]) {
      mergedOfBefore[*partner[f]] = mergedOfAfter[f];
    }
  }
  for (std::size_t f = 0; f < before.functions.size(); ++f) {
    if (mergedOfBefore[f] == unmerged) {
      mergedOfBefore[f] = merged.functions.size();
      merged.functions.push_back(mergedFunction(before.functions[f]));
      comparison.functionAfter.emplace_back();
      comparison.functionBefore.emplace_back(f);
    }
  }
  merged.arcs.reserve(after.arcs.size() + before.arcs.size());
  comparison.arcBefore.reserve(merged.arcs.capacity());
  comparison.arcAfter.reserve(merged.arcs.capacity());
  for (std::size_t a = 0; a < after.arcs.size(); ++a) {
    const Arc &arc = after.arcs[a];
    merged.arcs.push_back(
        {mergedOfAfter[arc.caller], mergedOfAfter[arc.callee], arc.count, std::nullopt});
    comparison.arcAfter.emplace_back(a);
    comparison.arcBefore.emplace_back();
  }
  // The earlier run's arcs are looked for among the later's by their two
  // ends: the later's by callee, then by caller, in two counting sorts (a
  // hash of the arcs took a third longer, a sort by comparisons half).
  std::vector<std::size_t> later(merged.arcs.size());
  std::iota(later.begin(), later.end(), 0);
  const Adjacency byCaller =
      grouped(later, merged.functions.size(), [&](std::size_t a) { return merged.arcs[a].caller; });
  const Adjacency byEnds = grouped(byCaller.arcs, merged.functions.size(),
                                   [&](std::size_t a) { return merged.arcs[a].callee; });
  for (std::size_t a = 0; a < before.arcs.size(); ++a) {
    const Arc &arc = before.arcs[a];
    const std::size_t caller = mergedOfBefore[arc.caller];
    const std::size_t callee = mergedOfBefore[arc.callee];
    const auto last = byEnds.arcs.begin() + static_cast<std::ptrdiff_t>(byEnds.starts[callee + 1]);
    const auto found = std::lower_bound(
        byEnds.arcs.begin() + static_cast<std::ptrdiff_t>(byEnds.starts[callee]), last, caller,
        [&](std::size_t x, std::size_t wanted) { return merged.arcs[x].caller < wanted; });
    if (found != last && merged.arcs[*found].caller == caller) {
      comparison.arcBefore[*found] = a;
    } else {
      merged.arcs.push_back({caller, callee, arc.count, std::nullopt});
      comparison.arcAfter.emplace_back();
      comparison.arcBefore.emplace_back(a);
    }
  }
  return comparison;
}

bool runsOfOtherPrograms(const Comparison &comparison) {
  std::size_t shared = 0;
  for (std::size_t f = 0; f < comparison.merged.functions.size(); ++f) {
    shared += comparison.functionBefore[f] && comparison.functionAfter[f] ? 1U : 0U;
  }
  const std::size_t smaller =
      std::min(comparison.before.functions.size(), comparison.after.functions.size());
  return 10 * shared < smaller;
}

/* ================================ Weights ================================= */

double costIn(const Weights &weights, const std::vector<double> &shares,
              std::optional<std::size_t> position) {
  return position ? shares[*position] * weights.program / 100 : 0;
}

bool bySharesOfSamples(const Comparison &comparison) {
  return comparison.before.exact && comparison.after.exact;
}

ComparedWeights weighComparison(const Comparison &comparison) {
  const bool byCalls = !(comparison.before.total > 0 && comparison.after.total > 0);
  // The earlier run is weighed on a thread of its own while this one weighs
  // the later (one after the other, a fifth longer).
  std::future<Weights> earlier = std::async(
      std::launch::async, [&comparison, byCalls] { return weigh(comparison.before, byCalls); });
  Weights later = weigh(comparison.after, byCalls);
  ComparedWeights weights{earlier.get(), std::move(later), {}};
  // Two recordings of stacks compare by their shares of the samples, whose
  // numbers follow only how long each ran: each run's cost is 100.
  if (bySharesOfSamples(comparison)) {
    weights.before.program = 100;
    weights.after.program = 100;
  }
  const Weights &before = weights.before;
  const Weights &after = weights.after;
  Weights &merged = weights.merged;
  merged.byCalls = byCalls;
  merged.program = std::max(before.program, after.program);
  // The larger of its shares in the two runs. (Its change, in per cent of
  // the larger run, is never more: two costs differ by at most the larger.)
  const auto weightOf = [&](const std::vector<double> &sharesBefore,
                            const std::vector<double> &sharesAfter,
                            std::optional<std::size_t> inBefore,
                            std::optional<std::size_t> inAfter) {
    return std::max(inBefore ? sharesBefore[*inBefore] : 0, inAfter ? sharesAfter[*inAfter] : 0);
  };
  const std::size_t functions = comparison.merged.functions.size();
  merged.total.resize(functions);
  for (std::size_t f = 0; f < functions; ++f) {
    merged.total[f] = weightOf(before.total, after.total, comparison.functionBefore[f],
                               comparison.functionAfter[f]);
  }
  const std::size_t arcs = comparison.merged.arcs.size();
  merged.arcs.resize(arcs);
  merged.loopsBack.resize(arcs);
  for (std::size_t a = 0; a < arcs; ++a) {
    merged.arcs[a] =
        weightOf(before.arcs, after.arcs, comparison.arcBefore[a], comparison.arcAfter[a]);
    const std::optional<std::size_t> inBefore = comparison.arcBefore[a];
    const std::optional<std::size_t> inAfter = comparison.arcAfter[a];
    merged.loopsBack[a] =
        (inBefore && before.loopsBack[*inBefore]) || (inAfter && after.loopsBack[*inAfter]);
  }
  return weights;
}

View chooseComparedView(const Comparison &comparison, const ComparedWeights &weights,
                        const ViewOptions &options) {
  ViewOptions whole = options;
  whole.list = nullptr;
  return chooseView(comparison.merged, weights.merged, whole);
}
