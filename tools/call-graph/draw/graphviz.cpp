// graphviz.cpp: the run of Graphviz's dot program that draws DOT as a
// picture, through pipes, without a shell.

#include "graphviz.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <future>
#include <vector>

#include "companion_calls.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// The arguments as a C program's argv, ended by a null pointer.
std::vector<char *> argumentsOf(std::vector<std::string> &arguments) {
  std::vector<char *> argv(arguments.size() + 1, nullptr);
  std::transform(arguments.begin(), arguments.end(), argv.begin(),
                 [](std::string &argument) { return argument.data(); });
  return argv;
}

// Starts dot with the arguments given, reading `input`, writing `output`
// and its messages on `messages`; returns its process, or -1 with errno.
#ifdef _WIN32
intptr_t startDot(std::vector<std::string> &arguments, int input, int output, int messages) {
  // The child takes this process's standard input, output and error as its
  // own.
  const std::array<int, 3> ends = {input, output, messages};
  std::array<int, 3> saved{};
  for (std::size_t i = 0; i < ends.size(); ++i) {
    const int fd = static_cast<int>(i);
    saved.at(i) = _dup(fd);
    _dup2(ends.at(i), fd);
  }
  const std::vector<char *> argv = argumentsOf(arguments);
  const intptr_t child = _spawnvp(_P_NOWAIT, "dot", argv.data());
  const int cause = errno;
  for (std::size_t i = 0; i < saved.size(); ++i) {
    _dup2(saved.at(i), static_cast<int>(i));
    _close(saved.at(i));
  }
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
pid_t startDot(std::vector<std::string> &arguments, int input, int output, int messages) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  posix_spawn_file_actions_adddup2(&actions, messages, 2);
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

// A pipe of which the child inherits the end `childs` (0 to read, 1 to
// write) alone.
void openPipe(std::array<int, 2> &ends, std::size_t childs) {
#ifdef _WIN32
  const bool opened = _pipe(ends.data(), 1 << 16, _O_BINARY | _O_NOINHERIT) == 0;
  // (_spawnvp hands the child its standard descriptors, inheritable or not.)
  (void)childs;
#else
  const bool opened =
      pipe(ends.data()) == 0 && fcntl(ends.at(1 - childs), F_SETFD, FD_CLOEXEC) == 0;
#endif
  if (!opened) {
    throw DrawError(std::string("cannot start Graphviz's dot: ") + std::strerror(errno));
  }
}

// Hands `take` each block that can be read from the descriptor until its
// other end is closed (or a read fails, which ends it there), again after a
// signal.
template <class Take>
void readBlocks(int fd, Take take) {
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    const auto got = ::read(fd, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return;
    }
    take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
}

// All that can be read from the descriptor until its other end is closed.
std::string readAll(int fd) {
  std::string text;
  readBlocks(fd, [&](std::string_view block) { text.append(block); });
  return text;
}

// Copies what can be read from `from` to `to` until `from`'s other end is
// closed; nothing when all was written, else why not. Reading goes on after
// a failed write, so that the writer is not left waiting.
std::optional<std::string> copyAll(int from, int to) {
  std::optional<std::string> failed;
  readBlocks(from, [&](std::string_view block) {
    if (!failed) {
      failed = writeAll(to, block);
    }
  });
  return failed;
}

// The last line of dot's messages that says something, or "".
std::string lastLineOf(const std::string &messages) {
  const std::size_t end = messages.find_last_not_of("\r\n");
  if (end == std::string::npos) {
    return "";
  }
  const std::size_t start = messages.find_last_of('\n', end);
  return messages.substr(start == std::string::npos ? 0 : start + 1,
                         end + 1 - (start == std::string::npos ? 0 : start + 1));
}

// What a picture in `format` needs, when there is no dot.
std::string needsDot(const std::string &format) {
  return "-T " + format +
         " needs Graphviz's dot program, which is not on the PATH (Debian package graphviz)";
}

}  // namespace

// dot's picture and messages come through pipes that this process reads
// while another thread writes the graph, so that the picture is written by
// this process, whose own failure to write it (a full disk) is named as the
// DOT's is, and dot's failures are told with its own words on one line.
void drawWithGraphviz(const std::string &dot, const std::string &format, int output) {
  std::array<int, 2> graph{};
  std::array<int, 2> picture{};
  std::array<int, 2> messages{};
  openPipe(graph, 0);
  openPipe(picture, 1);
  openPipe(messages, 1);
  std::vector<std::string> arguments = {"dot", "-T" + format};
  const auto child = startDot(arguments, graph[0], picture[1], messages[1]);
  const int cause = errno;
  for (const int childs : {graph[0], picture[1], messages[1]}) {
    ::close(childs);
  }
  if (child == -1) {
    for (const int ours : {graph[1], picture[0], messages[0]}) {
      ::close(ours);
    }
    throw DrawError(cause == ENOENT
                        ? needsDot(format)
                        : "cannot start Graphviz's dot: " + std::string(std::strerror(cause)));
  }
  // dot reads the whole graph before it draws: a write fails only when it
  // ended early, which its status then says.
  std::future<void> written = std::async(std::launch::async, [&] {
    writeAll(graph[1], dot);
    ::close(graph[1]);
  });
  std::future<std::string> said =
      std::async(std::launch::async, [&] { return readAll(messages[0]); });
  const std::optional<std::string> unwritten = copyAll(picture[0], output);
  ::close(picture[0]);
  written.get();
  const std::string words = said.get();
  ::close(messages[0]);
  // A child that cannot run dot may end with 127, as the shell's status for
  // a command not found (qemu-user's posix_spawnp does so).
  const int status = statusOf(child);
  if (status == 127) {
    throw DrawError(needsDot(format));
  }
  if (unwritten) {
    throw DrawError("cannot write the picture: " + *unwritten);
  }
  if (status != 0) {
    const std::string last = lastLineOf(words);
    throw DrawError("Graphviz's dot could not draw the picture (status " + std::to_string(status) +
                    ")" + (last.empty() ? "" : ": " + last));
  }
  // A picture drawn: dot's warnings, if any, are the user's to read.
  if (!words.empty()) {
    writeAll(2, words);
  }
}
