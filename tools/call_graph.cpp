// call_graph.cpp: call-graph, which reads the call graph that gprof prints
// and draws it, or lists its arcs.
//
//   call-graph dot  [-n|--node-threshold PCT] [-e|--edge-threshold PCT]
//                   [--root NAME] [--leaf NAME] [-T dot|svg|png|pdf] [-o FILE]
//                   [--functions LIST] [GPROF-OUTPUT]
//   call-graph arcs [--functions LIST] [GPROF-OUTPUT]
//   call-graph --help | --version
//
// GPROF-OUTPUT defaults to standard input; options may come before or after
// it. Output that cannot be read or is not a whole call graph, a picture
// that cannot be drawn or written, and memory that runs out end it with one
// line on standard error and status 1; wrong arguments, with its usage and
// status 2. Nothing is written unless the whole graph was read, and a FILE
// is written whole or not at all.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "call_graph_draw.h"
#include "call_graph_view.h"
#include "gprof_profile.h"
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

/* =============================== Arguments ================================ */

constexpr std::string_view usage =
    "usage: call-graph dot [-n|--node-threshold PCT] [-e|--edge-threshold PCT]\n"
    "                      [--root NAME] [--leaf NAME] [-T dot|svg|png|pdf] [-o FILE]\n"
    "                      [--functions LIST] [GPROF-OUTPUT]\n"
    "       call-graph arcs [--functions LIST] [GPROF-OUTPUT]\n"
    "       call-graph --help | --version\n";

constexpr std::string_view help =
    "Reads the call graph that gprof prints (with -b or without) from GPROF-OUTPUT,\n"
    "or from standard input, and draws it for Graphviz (dot) or lists its arcs,\n"
    "\"caller -> callee count\", one a line (arcs). A function is drawn with its\n"
    "total (with its callees) and self per cent of the program's time, or of its\n"
    "calls when gprof sampled no time, and its calls; an arc with its calls.\n"
    "\n"
    "  -n, --node-threshold PCT  draw the functions from PCT per cent (0.5)\n"
    "  -e, --edge-threshold PCT  draw the arcs from PCT per cent (0.1)\n"
    "  --root NAME               draw only NAME and what it calls\n"
    "  --leaf NAME               draw only NAME and what calls it\n"
    "  -T FORMAT                 dot (the default), or svg, png, pdf as Graphviz's\n"
    "                            dot program draws them\n"
    "  -o FILE                   write FILE, whole or not at all, not standard output\n"
    "  --functions LIST          draw only the functions of LIST, lines \"routine NAME\"\n"
    "                            and \"helper NAME\" (and \"program NAME\")\n"
    "  --help                    print this help and exit\n"
    "  --version                 print the version and exit\n"
    "  --                        end of the options\n";

struct Command {
  bool listsArcs = false;
  ViewOptions view;
  std::string format = "dot";
  std::optional<std::string> output;
  std::optional<std::string> input;
  std::optional<std::string> functions;
};

// Says what is wrong with the arguments, and gives the usage; status 2.
int misused(const std::string &complaint) {
  std::cerr << "call-graph: " << complaint << '\n' << usage;
  return 2;
}

// A per cent from 0 to 100, or nothing.
std::optional<double> percentage(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !(value >= 0 && value <= 100)) {
    return std::nullopt;
  }
  return value;
}

// Takes the value of `option`, one of the options that take one, into the
// command; false when it is not one that the option takes.
bool takeValue(Command &command, std::string_view option, const std::string &value) {
  if (option == "-n" || option == "--node-threshold" || option == "-e" ||
      option == "--edge-threshold") {
    const std::optional<double> percent = percentage(value);
    const bool node = option == "-n" || option == "--node-threshold";
    (node ? command.view.nodeThreshold : command.view.edgeThreshold) = percent.value_or(0);
    return percent.has_value();
  }
  if (option == "-T") {
    command.format = value;
    return value == "dot" || value == "svg" || value == "png" || value == "pdf";
  }
  if (option == "--root" || option == "--leaf") {
    (option == "--root" ? command.view.roots : command.view.leaves).push_back(value);
  } else if (option == "-o") {
    command.output = value;
  } else {
    command.functions = value;
  }
  return true;
}

// Whether `option` is one of those of `dot` alone, which all take a value.
bool isDotOption(std::string_view option) {
  return option == "-n" || option == "--node-threshold" || option == "-e" ||
         option == "--edge-threshold" || option == "--root" || option == "--leaf" ||
         option == "-T" || option == "-o";
}

// Takes the option at arguments[at], and its value, which may follow it or
// be given as "--OPTION=VALUE", into the command; moves `at` to the value.
// Returns what is wrong with them, or nothing.
std::optional<std::string> takeOption(Command &command, const std::vector<std::string> &arguments,
                                      std::size_t &at) {
  std::string option = arguments[at];
  std::optional<std::string> value;
  if (const std::size_t equals = option.find('=');
      option.starts_with("--") && equals != std::string::npos) {
    value = option.substr(equals + 1);
    option.resize(equals);
  }
  if (!isDotOption(option) && option != "--functions") {
    return "unknown option '" + option + "'";
  }
  if (!value && at + 1 == arguments.size()) {
    return "'" + option + "' needs a value";
  }
  if (!takeValue(command, option, value ? *value : arguments[++at])) {
    return "'" + option + "' takes " +
           (option == "-T" ? "dot, svg, png or pdf" : "a per cent from 0 to 100");
  }
  return std::nullopt;
}

// Prints `text` on standard output; returns the status to exit with.
int printed(std::string_view text) {
  std::cout << text << std::flush;
  return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
}

// The command of the arguments, which name `what` it is and give options of
// dot's or not; or the status of its usage.
std::variant<Command, int> finished(Command command, const std::optional<std::string> &what,
                                    bool dotOptions) {
  if (what != "dot" && what != "arcs") {
    return misused(what ? "no command '" + *what + "': dot or arcs" : "dot or arcs?");
  }
  if (what == "arcs" && dotOptions) {
    return misused("arcs takes no option but --functions");
  }
  command.listsArcs = what == "arcs";
  return command;
}

// The command that the arguments ask for, or the status to exit with (after
// the help, the version, or the usage).
std::variant<Command, int> parse(const std::vector<std::string> &arguments) {
  Command command;
  bool options = true;
  bool dotOptions = false;
  std::optional<std::string> what;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string &argument = arguments[i];
    const bool option = options && argument.size() > 1 && argument[0] == '-';
    if (option && argument == "--") {
      options = false;
    } else if (option && argument == "--help") {
      return printed(std::string(usage) + "\n" + std::string(help));
    } else if (option && argument == "--version") {
      return printed("call-graph (racine) " RACINE_VERSION "\n");
    } else if (option) {
      dotOptions = dotOptions || isDotOption(argument.substr(0, argument.find('=')));
      if (const std::optional<std::string> wrong = takeOption(command, arguments, i)) {
        return misused(*wrong);
      }
    } else if (!what || !command.input) {
      (what ? command.input : what) = argument;
    } else {
      return misused("one GPROF-OUTPUT at most");
    }
  }
  return finished(std::move(command), what, dotOptions);
}

/* ================================= Output ================================= */

// Says on standard error why call-graph stops, and gives its status.
int failure(const std::string &what) {
  std::cerr << "call-graph: " << what << '\n';
  return EXIT_FAILURE;
}

std::string because(int cause) { return std::string(": ") + std::strerror(cause); }

// Saves what was written on the descriptor to the disk itself.
#ifdef _WIN32
int syncToDisk(int descriptor) { return _commit(descriptor); }
#else
int syncToDisk(int descriptor) { return fsync(descriptor); }
#endif

// How -o opens a file that it writes straight into: in binary on Windows
// too, as a picture is bytes.
#ifdef _WIN32
constexpr int writing = O_WRONLY | _O_BINARY;
#else
constexpr int writing = O_WRONLY;
#endif

// The file of -o, written whole or not at all: made beside the file that it
// names (a symbolic link's target, which the link goes on naming) under a
// name that no one can plant, and renamed into place once complete and saved
// to the disk, with the mode of the file that it replaces, or a new file's;
// after a crash the name holds the old file or the whole new one. A FILE
// that is there and is no regular file (a FIFO, a device, /dev/stdout) is
// written straight into, as a rename would replace it.
class OutputFile {
 public:
  explicit OutputFile(const std::string &path) : shown_(path) {
    // (40 links in a row, as Linux, end the way: that is a loop.)
    std::filesystem::path target = path;
    std::error_code failed;
    for (int links = 0; links < 40 && std::filesystem::is_symlink(target, failed); ++links) {
      const std::filesystem::path link = std::filesystem::read_symlink(target, failed);
      target = link.is_absolute() ? link : target.parent_path() / link;
    }
    if (std::filesystem::is_symlink(target, failed)) {
      throw std::runtime_error("cannot write " + shown_ + because(ELOOP));
    }
    path_ = target.string();
    const std::filesystem::file_status status = std::filesystem::status(target, failed);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
      descriptor_ = ::open(path_.c_str(), writing);
      if (descriptor_ < 0) {
        throw std::runtime_error("cannot write " + shown_ + because(errno));
      }
      return;
    }
    temporary_ = path_ + ".XXXXXX";
    descriptor_ = mkstemp(temporary_.data());
    if (descriptor_ < 0) {
      throw std::runtime_error("cannot write " + shown_ + because(errno));
    }
#ifndef _WIN32
    struct stat replaced {};
    mode_t mode = 0;
    if (stat(path_.c_str(), &replaced) == 0) {
      mode = replaced.st_mode & 07777;
    } else if (errno == ENOENT) {
      const mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    } else {
      abandon(errno);
    }
    if (fchmod(descriptor_, mode) != 0) {
      abandon(errno);
    }
#endif
  }

  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;
  OutputFile(OutputFile &&) = delete;
  OutputFile &operator=(OutputFile &&) = delete;

  // Leaves no file behind when it was not committed.
  ~OutputFile() {
    if (descriptor_ >= 0) {
      ::close(descriptor_);
      discard();
    }
  }

  [[nodiscard]] int descriptor() const { return descriptor_; }

  // Puts the complete file in place, saved to the disk first.
  void commit() {
    const int written = descriptor_;
    descriptor_ = -1;
    int cause = 0;
    if (!temporary_.empty() && syncToDisk(written) != 0) {
      cause = errno;
    }
    if (::close(written) != 0 && cause == 0) {
      cause = errno;
    }
    if (cause != 0) {
      discard();
      throw std::runtime_error("cannot write " + shown_ + because(cause));
    }
    std::error_code renamed;
    if (!temporary_.empty()) {
      std::filesystem::rename(temporary_, path_, renamed);
    }
    if (renamed) {
      discard();
      throw std::runtime_error("cannot write " + shown_ + ": " + renamed.message());
    }
  }

 private:
  // Removes the temporary file, if there is one.
  void discard() const {
    if (!temporary_.empty()) {
      std::remove(temporary_.c_str());
    }
  }

  // Gives up the temporary file, which the constructor made, for `cause`.
  [[noreturn]] void abandon(int cause) {
    ::close(descriptor_);
    descriptor_ = -1;
    discard();
    throw std::runtime_error("cannot write " + shown_ + because(cause));
  }

  std::string shown_;
  std::string path_;
  std::string temporary_;
  int descriptor_ = -1;
};

// Writes the text (DOT or arcs), or has Graphviz draw the DOT, on the given
// descriptor.
void emit(const Command &command, const std::string &text, int descriptor) {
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
void open(std::ifstream &file, const std::string &path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    throw std::runtime_error("cannot read " + path + ": it is a directory");
  }
  file.open(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("cannot read " + path + because(errno));
  }
}

// Reads, chooses, draws and writes what the command asks for.
void run(const Command &command) {
  std::optional<FunctionList> list;
  if (command.functions) {
    std::ifstream file;
    open(file, *command.functions);
    list = readFunctionList(file, *command.functions);
  }
  std::ifstream file;
  if (command.input) {
    open(file, *command.input);
  }
  const std::string source = command.input.value_or("standard input");
  std::ostringstream out;
  try {
    const Profile profile = readProfile(command.input ? file : std::cin);
    const PictureNames names(profile);
    // The list of every arc needs no weights.
    const bool weighed = !list && !command.listsArcs;
    const Weights weights = weighed ? weigh(profile) : Weights{};
    ViewOptions options = command.view;
    options.listed = list ? &*list : nullptr;
    const View view =
        weighed || list ? chooseView(profile, weights, names, options) : everyArc(profile);
    const Picture picture{profile,
                          weights,
                          names,
                          view,
                          options.nodeThreshold,
                          options.edgeThreshold,
                          list ? list->program : ""};
    if (command.listsArcs) {
      writeArcs(picture, out);
    } else {
      writeDot(picture, out);
    }
  } catch (const ProfileError &error) {
    throw std::runtime_error(source + ": " + error.what());
  }
  // (Moved out of the stream, not copied: a large program's arcs are megabytes.)
  const std::string text = std::move(out).str();
  if (!command.output) {
    emit(command, text, 1);
    return;
  }
  OutputFile output(*command.output);
  emit(command, text, output.descriptor());
  output.commit();
}

}  // namespace

// Memory that runs out ends it as any other failure does, with nothing
// written: the text is made whole before it is written, and -o's temporary
// file goes with its object.
int main(int argc, char **argv) {
  try {
    const auto parsed = parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (const int *status = std::get_if<int>(&parsed)) {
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
    run(std::get<Command>(parsed));
  } catch (const std::bad_alloc &) {
    return failure("out of memory");
  } catch (const std::runtime_error &error) {
    return failure(error.what());
  }
  return EXIT_SUCCESS;
}
