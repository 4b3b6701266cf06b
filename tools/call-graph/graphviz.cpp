// graphviz.cpp: the run of Graphviz's dot program that draws DOT as a
// picture, through a pipe, without a shell; and the writing of a whole text
// on a file descriptor.

#include "graphviz.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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
