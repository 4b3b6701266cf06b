// command_line.cpp: call-graph, which reads the call graph that gprof prints,
// or sampled stacks, and draws it, or lists its arcs.
//
//   call-graph dot  [-n|--node-threshold PCT] [-e|--edge-threshold PCT]
//                   [--root NAME] [--leaf NAME] [-T dot|svg|png|pdf] [-o FILE]
//                   [--functions LIST] [GPROF-OUTPUT]
//   call-graph arcs [--functions LIST] [GPROF-OUTPUT]
//   call-graph flame [--title TEXT] [--width PIXELS] [--inverted] [--base BEFORE]
//                    [-o FILE] [STACKS...]
//   call-graph --help | --version
//
// GPROF-OUTPUT defaults to standard input; options may come before or after
// it. Output that cannot be read or is not a whole call graph, a picture
// that cannot be drawn or written, and memory that runs out end it with one
// line on standard error and status 1; wrong arguments, with its usage and
// status 2. Nothing is written unless the whole graph was read, and a FILE
// is written whole or not at all.

#include <getopt.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "choice.h"
#include "companion_calls.h"
#include "drawing.h"
#include "flame_graph.h"
#include "graphviz.h"
#include "output_file.h"
#include "profile_reader.h"
#include "view_defaults.h"
#include "weights.h"

namespace {

/* =============================== Arguments ================================ */

constexpr std::string_view usage =
    "usage: call-graph dot [-n|--node-threshold PCT] [-e|--edge-threshold PCT]\n"
    "                      [-N|--max-functions N] [--root NAME] [--leaf NAME]\n"
    "                      [--event EVENT] [-T dot|svg|png|pdf] [-o FILE]\n"
    "                      [--functions LIST] [--base BEFORE] [--] [PROFILE...]\n"
    "       call-graph arcs [--event EVENT]\n"
    "                       [--functions LIST | --base BEFORE [--exit-code]]\n"
    "                       [--] [PROFILE...]\n"
    "       call-graph flame [--title TEXT] [--width PIXELS] [--inverted]\n"
    "                        [--event EVENT] [--base BEFORE] [-o FILE] [--] [PROFILE...]\n"
    "       call-graph --help | --version\n";

// The help, with the defaults that the build sets.
std::string help() {
  return std::string(
             "Reads the call graph that gprof prints (with -b or without), valgrind's\n"
             "callgrind profiles of one run, or sampled stacks (perf script's text of a\n"
             "recording of perf record -g, or folded stacks), from PROFILE, or from standard\n"
             "input, and draws it for Graphviz (dot) or lists its arcs, \"caller -> callee\n"
             "count\", one a line (arcs). A function is drawn with its total (with its\n"
             "callees) and self per cent of the program's time or callgrind's event, or of\n"
             "its calls when gprof sampled no time, and its calls (its samples, for stacks);\n"
             "an arc with its calls (its samples).\n"
             "Draws sampled stacks as a flame graph (flame): one SVG file that a browser\n"
             "opens, to zoom into and search.\n"
             "\n"
             "  -n, --node-threshold PCT  draw the functions from PCT per cent (") +
         std::string(defaultNodeThresholdText) +
         ")\n"
         "  -e, --edge-threshold PCT  draw the arcs from PCT per cent (" +
         std::string(defaultEdgeThresholdText) +
         ")\n"
         "  -N, --max-functions N     draw the N heaviest functions at most (" +
         std::string(defaultMaxFunctionsText) +
         "), 0 for all\n"
         "  --root NAME               draw only NAME and what it calls\n"
         "  --leaf NAME               draw only NAME and what calls it\n"
         "  --event EVENT             weigh by EVENT, of a profile that measures several\n"
         "                            (its first when left out)\n"
         "  -T FORMAT                 dot (the default), or svg, png, pdf as Graphviz's\n"
         "                            dot program draws them\n"
         "  -o FILE                   write FILE, whole or not at all, not standard output\n"
         "  --functions LIST          draw only the functions of LIST, lines \"routine NAME\"\n"
         "                            and \"helper NAME\" (and \"program NAME\")\n"
         "  --base BEFORE             draw the change from BEFORE, the profile of an\n"
         "                            earlier run, to PROFILE; with arcs, list the\n"
         "                            arcs whose counts differ, \"caller -> callee BEFORE\n"
         "                            AFTER\"\n"
         "  --exit-code               with arcs --base, exit with 1 when some arc differs,\n"
         "                            0 when none does, and 2 for trouble\n"
         "  --title TEXT              with flame, the picture's title\n"
         "  --width PIXELS            with flame, the picture's width (1200)\n"
         "  --inverted                with flame, an icicle: the leaves at the top, their\n"
         "                            callers below\n"
         "  --help                    print this help and exit\n"
         "  --version                 print the version and exit\n"
         "  --                        end of the options\n";
}

struct Command {
  bool listsArcs = false;
  bool drawsFlames = false;
  FlameOptions flame;
  ViewOptions view;
  std::string format = "dot";
  std::optional<std::string> output;
  // The files of the later run, or none for standard input.
  std::vector<std::string> inputs;
  ReadOptions reading;
  std::optional<std::string> functions;
  std::optional<std::string> base;
  bool exitCode = false;
};

// Says what is wrong with the arguments, and gives the usage; status 2.
int misused(const std::string &complaint) {
  std::cerr << "call-graph: " << complaint << '\n' << usage;
  return 2;
}

// Prints `text` on standard output; returns the status to exit with, having
// said why on standard error when the text could not be written.
int print(std::string_view text) {
  std::cout << text << std::flush;
  if (!std::cout) {
    std::cerr << "call-graph: cannot write to standard output" << because(errno) << '\n';
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

// The number that the whole of `text` spells, or nothing.
template <class Number>
std::optional<Number> numberIn(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? std::optional(value)
                                                                  : std::nullopt;
}

// A per cent from 0 to 100, or nothing.
std::optional<double> percentage(std::string_view text) {
  const std::optional<double> value = numberIn<double>(text);
  return value && *value >= 0 && *value <= 100 ? value : std::nullopt;
}

// What getopt_long gives for the options that have no letter, past every
// letter.
enum : int {
  root = 256,
  leaf,
  event,
  functions,
  base,
  exitCode,
  title,
  width,
  inverted,
  helpWanted,
  versionWanted
};

constexpr std::array<option, 15> longOptions = {{
    {"node-threshold", required_argument, nullptr, 'n'},
    {"edge-threshold", required_argument, nullptr, 'e'},
    {"max-functions", required_argument, nullptr, 'N'},
    {"root", required_argument, nullptr, root},
    {"leaf", required_argument, nullptr, leaf},
    {"event", required_argument, nullptr, event},
    {"functions", required_argument, nullptr, functions},
    {"base", required_argument, nullptr, base},
    {"exit-code", no_argument, nullptr, exitCode},
    {"title", required_argument, nullptr, title},
    {"width", required_argument, nullptr, width},
    {"inverted", no_argument, nullptr, inverted},
    {"help", no_argument, nullptr, helpWanted},
    {"version", no_argument, nullptr, versionWanted},
    {nullptr, 0, nullptr, 0},
}};

// Takes the value of the option `letter`, spelled as `spelled`, into the
// command. Returns what is wrong with it, or nothing.
std::optional<std::string> takeOption(Command &command, int letter, const std::string &value,
                                      const std::string &spelled) {
  switch (letter) {
    case 'n':
    case 'e': {
      std::optional<double> &threshold =
          letter == 'n' ? command.view.nodeThreshold : command.view.edgeThreshold;
      threshold = percentage(value);
      return threshold ? std::nullopt
                       : std::optional("'" + spelled + "' takes a per cent from 0 to 100");
    }
    case 'N':
      command.view.maxFunctions = numberIn<std::size_t>(value);
      return command.view.maxFunctions
                 ? std::nullopt
                 : std::optional("'" + spelled + "' takes a number of functions");
    case 'T':
      command.format = value;
      return value == "dot" || value == "svg" || value == "png" || value == "pdf"
                 ? std::nullopt
                 : std::optional<std::string>("'-T' takes dot, svg, png or pdf");
    case 'o':
      command.output = value;
      break;
    case root:
    case leaf:
      (letter == root ? command.view.roots : command.view.leaves).push_back(value);
      return value.empty() ? std::optional("'" + spelled + "' takes a function's name")
                           : std::nullopt;
    case event:
      command.reading.event = value;
      break;
    case functions:
      command.functions = value;
      break;
    case base:
      command.base = value;
      break;
    case title:
      command.flame.title = value;
      break;
    case width: {
      const std::optional<std::size_t> pixels = numberIn<std::size_t>(value);
      command.flame.width = pixels.value_or(0);
      return pixels && *pixels >= leastFlameWidth && *pixels <= greatestFlameWidth
                 ? std::nullopt
                 : std::optional("'" + spelled + "' takes a number of pixels from " +
                                 std::to_string(leastFlameWidth) + " to " +
                                 std::to_string(greatestFlameWidth));
    }
    case inverted:
      command.flame.inverted = true;
      break;
    case exitCode:
      command.exitCode = true;
      break;
    default:
      // (parse hands on no other option.)
      break;
  }
  return std::nullopt;
}

// Whether options of dot alone (the letters but -o, --root and --leaf), or
// of flame alone, were given.
struct OptionsGiven {
  bool dot = false;
  bool flame = false;

  void note(int letter) {
    switch (letter) {
      case 'n':
      case 'e':
      case 'N':
      case 'T':
      case root:
      case leaf:
        dot = true;
        break;
      case title:
      case width:
      case inverted:
        flame = true;
        break;
      default:
        break;
    }
  }
};

// What is wrong with the command that the options and the words besides
// them make, or nothing; takes its command and file from the words.
std::optional<std::string> complaintAbout(Command &command, const std::vector<std::string> &words,
                                          const OptionsGiven &given) {
  if (words.empty() || (words[0] != "dot" && words[0] != "arcs" && words[0] != "flame")) {
    return words.empty() ? "dot, arcs or flame?"
                         : "no command '" + words[0] + "': dot, arcs or flame";
  }
  command.listsArcs = words[0] == "arcs";
  command.drawsFlames = words[0] == "flame";
  command.inputs.assign(words.begin() + 1, words.end());
  if (command.drawsFlames && (given.dot || command.functions)) {
    return "flame takes no option but -o, --event, --base, --title, --width and --inverted";
  }
  if (!command.drawsFlames && given.flame) {
    return "--title, --width and --inverted are for flame";
  }
  if (command.listsArcs && (given.dot || command.output)) {
    return "arcs takes no option but --functions, --base and --exit-code";
  }
  if (command.base && command.functions) {
    return std::string("--base ") + (command.listsArcs ? "lists" : "draws") +
           " a whole program's changes: it takes no --functions";
  }
  if (command.exitCode && !(command.listsArcs && command.base)) {
    return "--exit-code is for arcs --base";
  }
  return std::nullopt;
}

// Reads the command line into `command`. Returns the status to exit with at
// once (after the help, the version or the usage), or nothing to run the
// command. Options may come before or after the command and its file,
// whatever POSIXLY_CORRECT says: getopt_long hands every word on in order.
std::optional<int> parse(int argc, char **argv, Command &command) {
  std::vector<std::string> words;
  OptionsGiven given;
  opterr = 0;
  int longIndex = -1;
  for (int letter = 0, startedAt = optind;
       argc > 0 &&
       (letter = getopt_long(argc, argv, "-:n:e:N:T:o:", longOptions.data(), &longIndex)) != -1;
       longIndex = -1, startedAt = optind) {
    const std::string value = optarg != nullptr ? optarg : "";
    // The option as given, "--node-threshold" or "-n", for what is wrong with it.
    const std::string spelled =
        longIndex >= 0
            ? std::string("--") + longOptions.at(static_cast<std::size_t>(longIndex)).name
            : std::string{'-', static_cast<char>(letter)};
    if (letter == 1) {
      words.push_back(value);
    } else if (letter == '?' || letter == ':') {
      return misused(refusal(argv, startedAt, letter == ':'));
    } else if (letter == helpWanted || letter == versionWanted) {
      return print(letter == helpWanted ? std::string(usage) + "\n" + help()
                                        : "call-graph (racine) " RACINE_VERSION "\n");
    } else if (const std::optional<std::string> wrong =
                   takeOption(command, letter, value, spelled)) {
      return misused(*wrong);
    } else {
      given.note(letter);
    }
  }
  for (int word = optind; word < argc; ++word) {
    words.emplace_back(argv[word]);
  }
  if (const std::optional<std::string> wrong = complaintAbout(command, words, given)) {
    return misused(*wrong);
  }
  return std::nullopt;
}

/* ================================= Output ================================= */

// Says on standard error why call-graph stops, and gives its status: 2 where
// --exit-code keeps 1 for a change. The line goes on the descriptor itself,
// allocating nothing: memory that runs out while sync_with_stdio(false)
// swaps the standard streams' buffers leaves std::cerr writing nothing.
int failure(std::string_view what, bool exitCode) {
  for (const std::string_view part :
       {std::string_view("call-graph: "), what, std::string_view("\n")}) {
    writeAll(2, part);
  }
  return exitCode ? 2 : EXIT_FAILURE;
}

// Writes the text (DOT or arcs), or has Graphviz draw the DOT, on the given
// descriptor.
void writeOrDraw(const Command &command, const std::string &text, int descriptor) {
  if (command.format != "dot") {
    drawWithGraphviz(text, command.format, descriptor);
  } else if (const std::optional<std::string> cause = writeAll(descriptor, text)) {
    throw std::runtime_error(std::string("cannot write the ") +
                             (command.listsArcs ? "arcs" : "picture") + ": " + *cause);
  }
}

/* ================================ The run ================================= */

// Opens the file, or gives the error that says why not. A directory opens as
// a file on Linux and fails only on reading, and on Windows fails to open as
// if it were forbidden.
void openForReading(std::ifstream &file, const std::string &path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    throw std::runtime_error("cannot read " + path + ": it is a directory");
  }
  file.open(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("cannot read " + path + because(errno));
  }
}

// The profile that the files at `paths` hold together, or standard input
// for none; throws with the source's name for what cannot be read. What the
// reader says of what it read nonetheless goes to standard error.
Profile profileOf(const std::vector<std::string> &paths, const ReadOptions &options) {
  std::vector<std::ifstream> files(paths.size());
  std::vector<ProfileInput> inputs;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    openForReading(files[i], paths[i]);
    inputs.push_back({files[i], paths[i]});
  }
  if (inputs.empty()) {
    inputs.push_back({std::cin, "standard input"});
  }
  Profile profile = readProfile(inputs, options);
  for (const std::string &warning : profile.warnings) {
    std::cerr << "call-graph: " << warning << '\n';
  }
  return profile;
}

// The name of the later run, for messages and titles.
std::string laterRun(const Command &command) {
  return command.inputs.empty() ? "standard input" : command.inputs.front();
}

// A stream for a text made whole in memory before it is written. Memory
// that runs out as the text grows throws std::bad_alloc: a stream would only
// set its badbit, and leave the text cut short.
std::ostringstream textInMemory() {
  std::ostringstream out;
  out.exceptions(std::ios::badbit);
  return out;
}

// The text that the command asks for, of one run: DOT or its arcs.
std::string textOfOneRun(const Command &command) {
  std::optional<FunctionList> list;
  if (command.functions) {
    std::ifstream file;
    openForReading(file, *command.functions);
    list = readFunctionList(file, *command.functions);
  }
  const Profile profile = profileOf(command.inputs, command.reading);
  std::ostringstream out = textInMemory();
  // The list of every arc needs no weights.
  const bool weighed = list || !command.listsArcs;
  const Weights weights = weighed ? weigh(profile) : Weights{};
  ViewOptions options = command.view;
  options.list = list ? &*list : nullptr;
  try {
    const View view = weighed ? chooseView(profile, weights, options) : everyArc(profile);
    if (const std::optional<std::string> why = whyNothingIsDrawn(profile, view); why && weighed) {
      std::cerr << "call-graph: " << laterRun(command)
                << (command.listsArcs ? ": no arc to list: " : ": nothing to draw: ") << *why
                << '\n';
    }
    const Picture picture{profile, weights, view, list ? list->program : ""};
    if (command.listsArcs) {
      writeArcs(picture, out);
    } else {
      writeDot(picture, out);
    }
  } catch (const ProfileError &error) {
    throw std::runtime_error(laterRun(command) + ": " + error.what());
  }
  // (Moved out of the stream, not copied: a large program's arcs are megabytes.)
  return std::move(out).str();
}

// What a profile's costs measure, for the message that two differ: "gprof's
// sampled time", "callgrind's Ir", "sampled stacks".
std::string measureOf(const Profile &profile) {
  switch (profile.format) {
    case ProfileFormat::callgrind:
      return "callgrind's " + profile.unit;
    case ProfileFormat::stacks:
      return "sampled stacks";
    case ProfileFormat::gprof:
      break;
  }
  return "gprof's sampled time";
}

// Throws where callgrind's run is compared with a run that measures another
// thing (gprof's time, sampled stacks, another of callgrind's events), which
// no change between them could mean. (Samples of time, gprof's or stacks',
// compare as shares.)
void refuseToCompareMeasures(const Profile &before, const Profile &after, const Command &command) {
  const std::string measures[] = {measureOf(before), measureOf(after)};
  const bool callgrind =
      before.format == ProfileFormat::callgrind || after.format == ProfileFormat::callgrind;
  if (callgrind && measures[0] != measures[1]) {
    throw std::runtime_error(*command.base + " and " + laterRun(command) +
                             " measure different things, " + measures[0] + " and " + measures[1] +
                             ": call-graph compares two runs of one measure");
  }
}

// The text that the command asks for, of two runs: the picture of the
// change, or the arcs that changed; and how many arcs changed. The earlier
// run is read on a thread of its own while this one reads the later: one
// after the other, comparing two runs of bench/call_graph.sh's graph took
// more than two and a half times as long as reading one.
std::pair<std::string, std::size_t> textOfTwoRuns(const Command &command) {
  std::future<Profile> earlier = std::async(
      std::launch::async, [&command] { return profileOf({*command.base}, command.reading); });
  const Profile after = profileOf(command.inputs, command.reading);
  const Profile before = earlier.get();
  refuseToCompareMeasures(before, after, command);
  const Comparison comparison = compare(before, after);
  if (bySharesOfSamples(comparison) && before.total != after.total) {
    std::cerr << "call-graph: " << *command.base << " and " << laterRun(command)
              << " are recordings of different lengths: they are compared by their shares of "
                 "the samples\n";
  }
  if (runsOfOtherPrograms(comparison)) {
    std::cerr << "call-graph: " << *command.base << " and " << laterRun(command)
              << " share few of their functions: they look like profiles of two programs\n";
  }
  std::ostringstream out = textInMemory();
  std::size_t changed = 0;
  if (command.listsArcs) {
    changed = writeChangedArcs(comparison, out);
  } else {
    const std::string runs = *command.base + " and " + laterRun(command);
    const ComparedWeights weights = weighComparison(comparison);
    View view;
    try {
      view = chooseComparedView(comparison, weights, command.view);
    } catch (const ProfileError &error) {
      throw std::runtime_error(runs + ": " + error.what());
    }
    if (const std::optional<std::string> why = whyNothingIsDrawn(comparison.merged, view)) {
      std::cerr << "call-graph: " << runs << ": nothing to draw: " << *why << '\n';
    }
    writeComparedDot(ComparedPicture{comparison, weights, view, *command.base, laterRun(command)},
                     out);
  }
  return {std::move(out).str(), changed};
}

// Throws when -o names a file that the command reads (the same file, by
// its device and inode, through any name or link): the picture would
// replace it.
void refuseToReplaceAnInput(const Command &command) {
  if (!command.output) {
    return;
  }
  std::vector<std::string> read = command.inputs;
  for (const std::optional<std::string> &other : {command.base, command.functions}) {
    if (other) {
      read.push_back(*other);
    }
  }
  for (const std::string &path : read) {
    std::error_code failed;
    if (std::filesystem::equivalent(*command.output, path, failed)) {
      throw std::runtime_error("cannot write " + *command.output +
                               (path == *command.output
                                    ? ": call-graph reads it"
                                    : ": it is " + path + ", which call-graph reads"));
    }
  }
}

// The profile of `paths` for a flame graph, whose errors name it `name`:
// one of stacks.
Profile stacksOf(const std::vector<std::string> &paths, const std::string &name,
                 const ReadOptions &options) {
  Profile profile = profileOf(paths, options);
  try {
    requireStacks(profile);
  } catch (const ProfileError &error) {
    throw std::runtime_error(name + ": " + error.what());
  }
  return profile;
}

// The flame graph of the stacks, or of their change from --base's.
std::string flameText(const Command &command) {
  FlameOptions options = command.flame;
  options.inputName = laterRun(command);
  const Profile after = stacksOf(command.inputs, options.inputName, command.reading);
  std::ostringstream out;
  if (command.base) {
    options.baseName = *command.base;
    writeComparedFlameGraph(stacksOf({*command.base}, options.baseName, command.reading), after,
                            options, out);
  } else {
    writeFlameGraph(after, options, out);
  }
  return std::move(out).str();
}

// The text that the command asks for, and how many arcs changed.
std::pair<std::string, std::size_t> textOf(const Command &command) {
  if (command.drawsFlames) {
    return {flameText(command), 0};
  }
  return command.base ? textOfTwoRuns(command) : std::pair(textOfOneRun(command), std::size_t{0});
}

// Reads, chooses, draws and writes what the command asks for; returns the
// status to exit with.
int run(const Command &command) {
  refuseToReplaceAnInput(command);
  const auto [text, changed] = textOf(command);
  if (!command.output) {
    writeOrDraw(command, text, 1);
  } else {
    OutputFile output(*command.output);
    writeOrDraw(command, text, output.descriptor());
    output.commit();
  }
  return command.exitCode && changed > 0 ? EXIT_FAILURE : EXIT_SUCCESS;
}

}  // namespace

// Memory that runs out ends it as any other failure does, with nothing
// written: the text is made whole before it is written, and -o's temporary
// file goes with its object.
int main(int argc, char **argv) {
  Command command;
  try {
    if (const std::optional<int> status = parse(argc, argv, command)) {
      return *status;
    }
#ifndef _WIN32
    // A reader that went away is an error to report, not a signal to die of;
    // dot's status is waited for, which an ignored SIGCHLD, inherited from
    // whatever started call-graph, would have the system throw away.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGCHLD, SIG_DFL);
#endif
    // The reader's own buffer does the work; stdio's would only add a copy.
    std::ios::sync_with_stdio(false);
    return run(command);
  } catch (const std::bad_alloc &) {
    return failure("out of memory", command.exitCode);
  } catch (const std::runtime_error &error) {
    return failure(error.what(), command.exitCode);
  }
}
