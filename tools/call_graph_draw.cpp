// call_graph_draw.cpp: the DOT text of a view, its list of arcs, and the
// run of Graphviz's dot that draws the DOT as a picture.

#include "call_graph_draw.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

/* ================================== Text ================================== */

namespace {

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

// `value` printed as printf's `format` prints a double.
std::string printed(const char *format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// "24 calls", "1 call", "3+5 calls" (5 from itself), or nothing when gprof
// gives no count.
std::string callsOf(const Function &function) {
  if (!function.calls) {
    return "";
  }
  const std::uint64_t all = *function.calls + function.selfCalls;
  return std::to_string(*function.calls) +
         (function.selfCalls > 0 ? "+" + std::to_string(function.selfCalls) : "") +
         (all == 1 ? " call" : " calls");
}

/* ========================= A program's own functions ====================== */

constexpr std::string_view routineStyle = R"(style="rounded,filled,bold", fillcolor="#dbe8f7")";
constexpr std::string_view helperStyle =
    R"(style="rounded,dashed", color=grey55, fontcolor=grey40)";
constexpr std::string_view quietArcStyle = R"(style=dashed, color=grey55, fontcolor=grey40)";

// The listed functions with their calls, and the arcs between them with
// their counts; the arcs into helpers are quiet.
void writeListedDot(const Picture &picture, std::ostream &out) {
  out << "// " << picture.program
      << "'s call graph, as gprof read it from gmon.out.\n"
         "digraph "
      << quoted(picture.program)
      << " {\n"
         "  node [shape=box, fontname=\"Helvetica\"];\n"
         "  edge [fontname=\"Helvetica\"];\n";
  for (const std::size_t f : picture.view.functions) {
    // Graphviz's \n breaks the label's line.
    const std::string calls = callsOf(picture.profile.functions[f]);
    out << "  " << quoted(picture.names[f]) << " [label=\"" << escaped(picture.names[f])
        << (calls.empty() ? "" : "\\n" + calls) << "\", "
        << (picture.view.roles[f] == Role::routine ? routineStyle : helperStyle) << "];\n";
  }
  for (const std::size_t a : picture.view.arcs) {
    const Arc &arc = picture.profile.arcs[a];
    const bool quiet = picture.view.roles[arc.callee] == Role::helper;
    out << "  " << quoted(picture.names[arc.caller]) << " -> " << quoted(picture.names[arc.callee])
        << " [label=\"" << arc.count << '"' << (quiet ? ", " : "") << (quiet ? quietArcStyle : "")
        << "];\n";
  }
  out << "}\n";
}

/* ============================ A whole program ============================= */

// A cost in per cent of the program's.
double percentOf(const Picture &picture, double cost) {
  return picture.weights.program > 0 ? 100 * cost / picture.weights.program : 0;
}

// The colour of a share of the program's cost, from 0 to 1, on one heat scale
// from a pale blue to a full red, in Graphviz's "hue saturation value".
std::string heat(double share) {
  share = std::clamp(share, 0.0, 1.0);
  return printed("%.3f ", 0.6 * (1 - share)) + printed("%.3f 1.000", 0.15 + 0.85 * share);
}

// The graph's title, which says what its numbers are.
std::string title(const Picture &picture) {
  const bool everything = picture.nodeThreshold == 0 && picture.edgeThreshold == 0;
  const std::string leftOut =
      everything ? "\\nEvery function and arrow is drawn."
                 : "\\nLeft out: functions under " + printed("%g", picture.nodeThreshold) +
                       "% of it, arrows under " + printed("%g", picture.edgeThreshold) + "%.";
  if (picture.weights.byCalls) {
    return "Drawn by calls, as gprof sampled no time: each call costs one, and a function's "
           "callees' cost is its too, as gprof shares time.\\nA box gives its function's total "
           "(with its callees') and self cost in per cent of the program's " +
           printed("%.0f", picture.weights.program) +
           " calls, and its calls; an arrow its calls, and a cycle's box its members." + leftOut;
  }
  return "Drawn by time.\\nA box gives its function's total (with its callees') and self time in "
         "per cent of the program's " +
         printed("%.2f", picture.weights.program) +
         " s, and its calls; an arrow its calls and the per cent of the time that they carry, "
         "and a cycle's box its members." +
         leftOut;
}

void writeNode(const Picture &picture, std::size_t f, std::ostream &out) {
  const double total = percentOf(picture, picture.weights.total[f]);
  const std::string calls = callsOf(picture.profile.functions[f]);
  out << "  " << quoted(picture.names[f]) << " [label=\"" << escaped(picture.names[f]) << "\\n"
      << printed("%.2f%% total", total) << "\\n"
      << printed("%.2f%% self", percentOf(picture, picture.weights.self[f]))
      << (calls.empty() ? "" : "\\n" + calls) << "\", fillcolor=\"" << heat(total / 100)
      << "\"];\n";
}

void writeHeatDot(const Picture &picture, std::ostream &out) {
  // newrank lets dot rank a graph whose clusters would otherwise stop it
  // ("trouble in init_rank").
  out << "digraph \"call graph\" {\n"
         "  newrank=true;\n"
         "  graph [fontname=\"Helvetica\", labelloc=t, label=\""
      << title(picture)
      << "\"];\n"
         "  node [shape=box, style=\"rounded,filled\", fontname=\"Helvetica\"];\n"
         "  edge [fontname=\"Helvetica\"];\n";
  const Profile &profile = picture.profile;
  // The functions of each cycle, drawn in its box.
  std::vector<std::vector<std::size_t>> members(profile.cycles.size());
  for (const std::size_t f : picture.view.functions) {
    if (profile.functions[f].cycle == noCycle) {
      writeNode(picture, f, out);
    } else {
      members[profile.functions[f].cycle].push_back(f);
    }
  }
  for (std::size_t c = 0; c < profile.cycles.size(); ++c) {
    if (members[c].empty()) {
      continue;
    }
    const Cycle &cycle = profile.cycles[c];
    out << "  subgraph \"cluster_cycle " << cycle.number << "\" {\n"
        << "  label=\"cycle " << cycle.number << "\";\n  style=\"dashed,rounded\";\n";
    for (const std::size_t f : members[c]) {
      writeNode(picture, f, out);
    }
    out << "  }\n";
  }
  for (const std::size_t a : picture.view.arcs) {
    const Arc &arc = profile.arcs[a];
    const double share = percentOf(picture, picture.weights.arcs[a]);
    out << "  " << quoted(picture.names[arc.caller]) << " -> " << quoted(picture.names[arc.callee])
        << " [label=\"" << arc.count << (picture.weights.byCalls ? "" : printed("\\n%.2f%%", share))
        << "\", penwidth=" << printed("%.2f", 1 + 4 * share / 100) << ", color=\""
        << heat(share / 100) << "\"];\n";
  }
  out << "}\n";
}

}  // namespace

void writeDot(const Picture &picture, std::ostream &out) {
  if (picture.view.listed) {
    writeListedDot(picture, out);
  } else {
    writeHeatDot(picture, out);
  }
}

// Each line is made whole and written at once: the stream's five writes a
// line took a twentieth of the instructions to list the benchmark's arcs.
void writeArcs(const Picture &picture, std::ostream &out) {
  std::string line;
  for (const std::size_t a : picture.view.arcs) {
    const Arc &arc = picture.profile.arcs[a];
    line.assign(picture.names[arc.caller]).append(" -> ").append(picture.names[arc.callee]);
    line.append(" ").append(std::to_string(arc.count)).append("\n");
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
}

/* ================================ Graphviz ================================ */

std::optional<std::string> writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const auto written =
        ::write(fd, text.data(),
                static_cast<unsigned>(std::min<std::size_t>(text.size(), std::size_t{1} << 30)));
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0) {
      return std::strerror(errno);
    }
    // A write that moves nothing sets no errno.
    if (written == 0) {
      return "the system wrote none of the bytes asked";
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

namespace {

// The arguments as a C program's argv, ended by a null pointer.
std::vector<char *> argumentsOf(std::vector<std::string> &arguments) {
  std::vector<char *> argv(arguments.size() + 1, nullptr);
  std::transform(arguments.begin(), arguments.end(), argv.begin(),
                 [](std::string &argument) { return argument.data(); });
  return argv;
}

// Starts dot with the arguments given, reading `input` and writing `output`;
// returns its process, or -1 with errno.
#ifdef _WIN32
intptr_t startDot(std::vector<std::string> &arguments, int input, int output) {
  // The child takes this process's standard input and output as its own.
  const int savedInput = _dup(0);
  const int savedOutput = _dup(1);
  _dup2(input, 0);
  _dup2(output, 1);
  const std::vector<char *> argv = argumentsOf(arguments);
  const intptr_t child = _spawnvp(_P_NOWAIT, "dot", argv.data());
  const int cause = errno;
  _dup2(savedInput, 0);
  _dup2(savedOutput, 1);
  _close(savedInput);
  _close(savedOutput);
  errno = cause;
  return child;
}

// The status of the child once it ends.
int statusOf(intptr_t child) {
  int status = 0;
  if (_cwait(&status, child, 0) == -1) {
    throw DrawError(std::string("cannot wait for Graphviz's dot: ") + std::strerror(errno));
  }
  return status;
}
#else
pid_t startDot(std::vector<std::string> &arguments, int input, int output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  pid_t child = -1;
  const std::vector<char *> argv = argumentsOf(arguments);
  const int failed = posix_spawnp(&child, "dot", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  errno = failed;
  return failed == 0 ? child : -1;
}

// The status of the child once it ends, as a shell gives it: 128 plus the
// signal's number for a child that a signal ended.
int statusOf(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) == -1) {
    if (errno != EINTR) {
      throw DrawError(std::string("cannot wait for Graphviz's dot: ") + std::strerror(errno));
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

// A pipe whose write end the child does not inherit.
void openPipe(int (&ends)[2]) {
#ifdef _WIN32
  const bool opened = _pipe(ends, 1 << 16, _O_BINARY | _O_NOINHERIT) == 0;
#else
  const bool opened = pipe(ends) == 0 && fcntl(ends[1], F_SETFD, FD_CLOEXEC) == 0;
#endif
  if (!opened) {
    throw DrawError(std::string("cannot start Graphviz's dot: ") + std::strerror(errno));
  }
}

// What a picture in `format` needs, when there is no dot.
std::string needsDot(const std::string &format) {
  return "-T " + format +
         " needs Graphviz's dot program, which is not on the PATH (Debian package graphviz)";
}

}  // namespace

void drawWithGraphviz(const std::string &dot, const std::string &format, int output) {
  int ends[2];
  openPipe(ends);
  std::vector<std::string> arguments = {"dot", "-T" + format};
  const auto child = startDot(arguments, ends[0], output);
  const int cause = errno;
  ::close(ends[0]);
  if (child == -1) {
    ::close(ends[1]);
    throw DrawError(cause == ENOENT
                        ? needsDot(format)
                        : "cannot start Graphviz's dot: " + std::string(std::strerror(cause)));
  }
  // dot reads the whole graph before it draws: a write fails only when it
  // ended early, which its status then says.
  writeAll(ends[1], dot);
  ::close(ends[1]);
  // A child that cannot run dot may end with 127, as the shell's status for
  // a command not found (qemu-user's posix_spawnp does so).
  const int status = statusOf(child);
  if (status == 127) {
    throw DrawError(needsDot(format));
  }
  if (status != 0) {
    throw DrawError("Graphviz's dot could not draw the picture (status " + std::to_string(status) +
                    ")");
  }
}
