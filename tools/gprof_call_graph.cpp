// gprof_call_graph.cpp: the reader of gprof's call graph and racine's picture
// of it.

#include "gprof_call_graph.h"

#include <algorithm>
#include <iterator>
#include <regex>
#include <string_view>

namespace {

/* ================================ Reading ================================= */

// The lines of a call-graph block, as `gprof -b` prints them:
//   a caller or a callee:  "      0.00    0.00       2/24          main [6]"
//   the block's function:  "[8]   0.0    0.00    0.00      24         racineCarre(int) [8]"
//                          (with no count when gprof knows none)
//   a caller gprof cannot name, whose line takes the place of the callers':
//                          "                                  <spontaneous>"
//   the end of a block:    "-----------------------------------------------"
const std::regex arcLine(R"(\s+[0-9.]+\s+[0-9.]+\s+([0-9]+)/[0-9]+\s+(\S.*) \[[0-9]+\])");
const std::regex functionLine(
    R"(\[[0-9]+\]\s+[0-9.]+\s+[0-9.]+\s+[0-9.]+\s+(?:([0-9]+)\s+)?(\S.*) \[[0-9]+\])");
const std::regex spontaneousLine(R"(\s+<spontaneous>)");
const std::regex blockEnd(R"(-+)");

// "racineCarre(int)" gives racineCarre: the name without its parameter list.
std::string withoutParameters(const std::string &name) {
  if (name.empty() || name.back() != ')') {
    return name;
  }
  int depth = 0;
  for (std::size_t i = name.size(); i-- > 0;) {
    depth += name[i] == ')' ? 1 : name[i] == '(' ? -1 : 0;
    if (depth == 0) {
      return name.substr(0, i);
    }
  }
  return name;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The line without its trailing blanks and carriage return (gprof's output may
// come from Windows).
std::string_view trimmedEnd(std::string_view line) {
  const auto end = line.find_last_not_of(" \t\r");
  return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

// Throws the error for the given line of gprof's output, which `what`.
[[noreturn]] void failAt(int lineNumber, std::string_view line, std::string_view what) {
  throw CallGraphError("line " + std::to_string(lineNumber) + " of gprof's output " +
                       std::string(what) + ": \"" + std::string(line) + "\"");
}

// The count that `digits` of the given line spell.
std::uint64_t countAt(int lineNumber, const std::string &line, const std::string &digits) {
  try {
    return std::stoull(digits);
  } catch (const std::out_of_range &) {
    failAt(lineNumber, line, "has a count too large for 64 bits");
  }
}

// Gathers one block at a time: its callers' arcs wait for the block's own
// function line, which names their callee.
class BlockReader {
 public:
  explicit BlockReader(CallGraph &graph) : graph_(graph) {}

  void read(int lineNumber, const std::string &line) {
    std::smatch match;
    if (std::regex_match(line, blockEnd)) {
      end(lineNumber, line);
    } else if (std::regex_match(line, match, functionLine)) {
      if (function_) {
        failAt(lineNumber, line, "is a second function line in one block");
      }
      function_ = withoutParameters(match[2]);
      graph_.functions[*function_] =
          match[1].matched ? std::optional(countAt(lineNumber, line, match[1])) : std::nullopt;
      for (Arc &arc : callers_) {
        arc.callee = *function_;
        graph_.arcs.push_back(std::move(arc));
      }
      callers_.clear();
    } else if (std::regex_match(line, match, arcLine)) {
      // A callee's line repeats an arc that its own block gives as a caller's.
      if (!function_) {
        const std::string caller = withoutParameters(match[2]);
        graph_.functions.try_emplace(caller);
        callers_.push_back({caller, "", countAt(lineNumber, line, match[1])});
      }
    } else if (std::regex_match(line, spontaneousLine) && !function_) {
      spontaneous_ = true;
    } else {
      failAt(lineNumber, line, "is not a line of a call graph as gprof -b prints it");
    }
  }

  // The block that the given line closes (the end of the table, when it is
  // not a block's end) must have had its function line.
  void end(int lineNumber, const std::string &line) {
    if (!function_ && (spontaneous_ || !callers_.empty())) {
      failAt(lineNumber, line, "ends a block that has no function line");
    }
    function_.reset();
    callers_.clear();
    spontaneous_ = false;
  }

 private:
  CallGraph &graph_;
  std::optional<std::string> function_;
  std::vector<Arc> callers_;
  bool spontaneous_ = false;
};

/* ================================ Drawing ================================= */

enum class Role { routine, helper };

struct OwnFunction {
  std::string_view name;
  Role role;
};

// racine's functions, in the order the picture lists them. A helper added to
// the program belongs here too, or the picture leaves it out.
constexpr OwnFunction racineFunctions[] = {
    {"main", Role::routine},
    {"racineCarre", Role::routine},
    {"racineCarreTab", Role::routine},
    {"TriSpecial", Role::routine},
    {"allocateIntegers", Role::helper},
    {"printValueList", Role::helper},
    {"reportWritten", Role::helper},
};

// The entry of racineFunctions for a function, or null when it is not racine's.
const OwnFunction *ownFunction(const std::string &name) {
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

}  // namespace

CallGraph readCallGraph(std::istream &gprofOutput) {
  CallGraph graph;
  BlockReader blocks(graph);
  enum class Part { flatProfile, callGraphHeading, table, index } part = Part::flatProfile;
  std::string line;
  for (int lineNumber = 1; part != Part::index && std::getline(gprofOutput, line); ++lineNumber) {
    line = std::string(trimmedEnd(line));
    // Below its heading and the granularity note, the table starts with its
    // column titles and ends at the form feed before the index.
    const std::string_view body =
        std::string_view(line).substr(std::min(line.find_first_not_of("\t "), line.size()));
    switch (part) {
      case Part::flatProfile:
        part = body == "Call graph" ? Part::callGraphHeading : part;
        break;
      case Part::callGraphHeading:
        part = startsWith(body, "index % time") ? Part::table : part;
        break;
      case Part::table:
        if (body.empty() || body == "\f" || body == "Index by function name") {
          blocks.end(lineNumber, line);
          part = body.empty() ? part : Part::index;
        } else {
          blocks.read(lineNumber, line);
        }
        break;
      case Part::index:
        break;
    }
  }
  if (part == Part::flatProfile || part == Part::callGraphHeading) {
    throw CallGraphError("gprof's output holds no call graph (no \"Call graph\" table)");
  }
  return graph;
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
    const auto function = graph.functions.find(std::string(own.name));
    if (function == graph.functions.end()) {
      continue;
    }
    // Graphviz's \\n breaks the label's line.
    std::string label = escaped(own.name);
    if (const auto &calls = function->second) {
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
