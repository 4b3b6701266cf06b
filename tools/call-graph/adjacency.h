// adjacency.h: a profile's arcs grouped by a node of each (its caller, its
// callee, or the cycle of either), which the weighing, the choice and the
// comparison walk or search.
#ifndef ADJACENCY_H
#define ADJACENCY_H

#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

#include "profile.h"

// Positions of arcs, grouped by node: those of node n are
// arcs[starts[n]] to arcs[starts[n + 1] - 1].
struct Adjacency {
  std::vector<std::size_t> starts;  // per node, and one past the last
  std::vector<std::size_t> arcs;

  [[nodiscard]] std::size_t size() const { return starts.size() - 1; }
};

// `arcs` grouped by the node, from 0 to `nodes` - 1, that `nodeOf` gives
// each, those of one node kept in their order: a counting sort, in time
// linear in the arcs and the nodes.
template <typename NodeOf>
Adjacency grouped(const std::vector<std::size_t> &arcs, std::size_t nodes, NodeOf nodeOf) {
  Adjacency graph{std::vector<std::size_t>(nodes + 1, 0), std::vector<std::size_t>(arcs.size())};
  for (const std::size_t a : arcs) {
    ++graph.starts[nodeOf(a) + 1];
  }
  std::partial_sum(graph.starts.begin(), graph.starts.end(), graph.starts.begin());
  std::vector<std::size_t> next(graph.starts.begin(), graph.starts.end() - 1);
  for (const std::size_t a : arcs) {
    graph.arcs[next[nodeOf(a)]++] = a;
  }
  return graph;
}

// The arcs of the profile that `keep` keeps, grouped by the node that `from`
// gives each.
template <typename Keep, typename FromNode>
Adjacency adjacency(const Profile &profile, std::size_t nodes, Keep keep, FromNode from) {
  std::vector<std::size_t> kept;
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    if (keep(profile.arcs[a])) {
      kept.push_back(a);
    }
  }
  return grouped(kept, nodes, [&](std::size_t a) { return from(profile.arcs[a]); });
}

// Where a walk of a graph stands with a node: not reached yet, entered and
// not left (it is on the way from the start), or left.
enum class Mark { unseen, open, done };

// Walks the nodes of `out` depth first from each of `starts` that no walk
// has reached, keeping its own stack: a chain of calls may be as long as the
// program is large. `target(a)` is the node that arc `a` leads to;
// `visit(a, mark)` sees each arc, with its target's mark, before the walk
// follows it to a node not reached yet; `leave(node)` is called as the walk
// leaves each node, after every node that it leads to.
template <typename Starts, typename Target, typename Visit, typename Leave>
void walkDepthFirst(const Adjacency &out, const Starts &starts, std::vector<Mark> &marks,
                    Target target, Visit visit, Leave leave) {
  std::vector<std::pair<std::size_t, std::size_t>> stack;  // node, next arc
  for (const std::size_t start : starts) {
    if (marks[start] != Mark::unseen) {
      continue;
    }
    marks[start] = Mark::open;
    stack.emplace_back(start, out.starts[start]);
    while (!stack.empty()) {
      auto &[node, next] = stack.back();
      if (next == out.starts[node + 1]) {
        const std::size_t left = node;
        stack.pop_back();
        leave(left);
        marks[left] = Mark::done;
        continue;
      }
      const std::size_t a = out.arcs[next++];
      const std::size_t to = target(a);
      visit(a, marks[to]);
      if (marks[to] == Mark::unseen) {
        marks[to] = Mark::open;
        stack.emplace_back(to, out.starts[to]);
      }
    }
  }
}

// The strongly connected component of each node of a graph, numbered from
// 0: the nodes that lead to one another, each node alone in its own where
// it is on no circuit. `out` groups the graph's arcs by their source,
// `in` by their target; `source(a)` and `target(a)` are arc a's. Two walks
// (Kosaraju's): of `out`, which leaves the nodes in an order; then of `in`
// from the last node left back, where each walk from a node that no walk
// has reached reaches its component alone.
template <typename Source, typename Target>
std::vector<std::size_t> stronglyConnectedComponents(const Adjacency &out, const Adjacency &in,
                                                     Source source, Target target) {
  const std::size_t nodes = out.size();
  std::vector<std::size_t> order(nodes);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<std::size_t> left;
  left.reserve(nodes);
  std::vector<Mark> marks(nodes, Mark::unseen);
  walkDepthFirst(
      out, order, marks, target, [](std::size_t /*arc*/, Mark /*mark*/) {},
      [&](std::size_t node) { left.push_back(node); });
  constexpr auto none = static_cast<std::size_t>(-1);
  std::vector<std::size_t> component(nodes, none);
  std::size_t components = 0;
  marks.assign(nodes, Mark::unseen);
  // A node that the walk stands at with no component yet is where it
  // started.
  walkDepthFirst(
      in, std::vector<std::size_t>(left.rbegin(), left.rend()), marks, source,
      [&](std::size_t a, Mark mark) {
        const std::size_t at = target(a);
        component[at] = component[at] == none ? components++ : component[at];
        if (mark == Mark::unseen) {
          component[source(a)] = component[at];
        }
      },
      [&](std::size_t node) {
        component[node] = component[node] == none ? components++ : component[node];
      });
  return component;
}

#endif
