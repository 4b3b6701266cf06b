// choice.cpp: the choice of what call-graph draws of a profile, and the
// names that it draws.

#include "choice.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <utility>

#include "adjacency.h"
#include "function_names.h"
#include "text_lines.h"
#include "view_defaults.h"

/* ================================= Choice ================================= */

namespace {

// Per function, whether one of the named ones reaches it along the arcs
// (forward from caller to callee, or backward); a named one reaches itself.
std::vector<bool> reached(const Profile &profile, const std::vector<bool> &named, bool forward) {
  const auto anyArc = [](const Arc &) { return true; };
  const Adjacency out = adjacency(profile, named.size(), anyArc, [forward](const Arc &arc) {
    return forward ? arc.caller : arc.callee;
  });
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

// What the profile was read from, as a message names it.
std::string readFrom(const Profile &profile) {
  return profile.format == ProfileFormat::callgrind ? "callgrind's profile" : "gprof's output";
}

// A name as a message shows it, printable, in part when it is long, so
// that a message of four names stays a short line.
std::string shownName(std::string_view name) {
  constexpr std::size_t shownLength = 80;
  return printable(name.substr(0, shownLength)) + (name.size() > shownLength ? "..." : "");
}

// Per function, whether one of `wanted` names it, by gprof's name or a
// picture's. Throws ProfileError for a name that names none.
std::vector<bool> namedBy(const std::vector<std::string> &wanted, const Profile &profile) {
  std::vector<bool> named(profile.functions.size(), false);
  const FunctionsByName byName(profile);
  for (const std::string &name : wanted) {
    const std::vector<std::size_t> found = byName.named(name);
    if (found.empty()) {
      std::string message = readFrom(profile) + " names no function " + shownName(name);
      const std::vector<std::string> nearest = byName.nearest(name, 3);
      for (std::size_t i = 0; i < nearest.size(); ++i) {
        message += (i == 0 ? "; it names " : ", ") + shownName(nearest[i]);
      }
      throw ProfileError(message);
    }
    for (const std::size_t f : found) {
      named[f] = true;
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
    const std::vector<bool> reachable = reached(profile, named, forward);
    for (std::size_t f = 0; f < functions; ++f) {
      scope.inScope[f] = scope.inScope[f] && reachable[f];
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
  // Each function takes the first line of the list that names it.
  const std::size_t unlisted = list.functions.size();
  std::vector<std::size_t> rankOf(profile.functions.size(), unlisted);
  const FunctionsByName byName(profile);
  for (std::size_t rank = 0; rank < list.functions.size(); ++rank) {
    for (const std::size_t f : byName.named(list.functions[rank].name)) {
      if (rankOf[f] == unlisted && scope.inScope[f]) {
        rankOf[f] = rank;
        view.roles[f] = list.functions[rank].role;
      }
    }
  }
  for (std::size_t f = 0; f < profile.functions.size(); ++f) {
    if (rankOf[f] != unlisted) {
      view.functions.push_back(f);
    }
  }
  const bool ownFound =
      std::any_of(view.functions.begin(), view.functions.end(),
                  [&](std::size_t f) { return profile.functions[f].name != "main"; });
  // (A list of no function draws none.)
  if (!ownFound && !list.functions.empty()) {
    const auto mangled = std::find_if(
        profile.functions.begin(), profile.functions.end(), [](const Function &function) {
          return function.name.starts_with("_Z") || function.name.starts_with("__Z");
        });
    const bool callgrind = profile.format == ProfileFormat::callgrind;
    throw ProfileError(
        readFrom(profile) +
        (mangled != profile.functions.end()
             ? " names functions in their mangled form (as " + shownName(mangled->name) +
                   "): run " +
                   (callgrind ? "valgrind without --demangle=no" : "gprof without --no-demangle")
             : " names none of the listed functions but main: it is another program's profile"));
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
// whether it is drawn, and the arc from its heaviest caller, which is drawn
// with it whatever its weight (the number of arcs for none).
struct Drawn {
  std::vector<bool> functions;
  std::vector<std::size_t> heaviest;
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
  Drawn drawn{std::vector<bool>(candidate.size(), false),
              heaviestCallers(profile, weights, scope.inScope)};
  const std::vector<std::size_t> &heaviest = drawn.heaviest;
  const std::size_t noArc = profile.arcs.size();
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
    // Each link's caller is the next link, drawn already, or a link before.
    for (const std::size_t g : chain) {
      drawn.functions[g] = true;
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
  view.nodeThreshold = options.nodeThreshold.value_or(whole ? defaultNodeThreshold : 0);
  view.edgeThreshold = options.edgeThreshold.value_or(whole ? defaultEdgeThreshold : 0);
  view.maxFunctions = options.maxFunctions.value_or(whole ? defaultMaxFunctions : 0);
  const Scope scope = scopeOf(profile, options);
  const std::size_t functions = profile.functions.size();
  std::vector<bool> candidate(functions, false);
  for (std::size_t f = 0; f < functions; ++f) {
    candidate[f] = scope.inScope[f] && (scope.named[f] || weights.total[f] >= view.nodeThreshold);
  }
  // A call that closes a loop, to itself or back into its cycle, carries no
  // share, and is drawn with its functions.
  const auto drawnArc = [&](std::size_t a, const std::vector<bool> &drawn) {
    const Arc &arc = profile.arcs[a];
    return drawn[arc.caller] && drawn[arc.callee] &&
           (weights.loopsBack[a] || weights.arcs[a] >= view.edgeThreshold);
  };
  if (!whole) {
    View listed = listedView(profile, *options.list, scope);
    view.roles = std::move(listed.roles);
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
    const std::size_t callee = profile.arcs[a].callee;
    if (drawnArc(a, drawn.functions) || (drawn.functions[callee] && drawn.heaviest[callee] == a)) {
      view.arcs.push_back(a);
    }
  }
  nameDrawn(profile, view);
  return view;
}

std::optional<std::string> whyNothingIsDrawn(const Profile &profile, const View &view) {
  if (!view.functions.empty()) {
    return std::nullopt;
  }
  if (profile.functions.empty()) {
    return "the profile holds no function";
  }
  if (view.leftOut > 0) {
    return "no function fits within -N " + std::to_string(view.maxFunctions) +
           " with the callers that lead to it";
  }
  char threshold[32];
  std::snprintf(threshold, sizeof threshold, "%g%%", view.nodeThreshold);
  return std::string("no function reaches -n's ") + threshold;
}
