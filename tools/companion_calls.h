// companion_calls.h: what both companion programs ask of the system alike:
// the C library's words for an error, writes carried on until done, a file
// saved to the disk itself, and the option that getopt_long refused as the
// user spelled it, with what is wrong with it.

#ifndef RACINE_COMPANION_CALLS_H
#define RACINE_COMPANION_CALLS_H

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

// The C library's words for `cause`, after a colon.
inline std::string because(int cause) { return std::string(": ") + std::strerror(cause); }

// Writes `size` bytes by calls of `writeSome(done)`, which writes some of
// what is left after the first `done` bytes and returns how many, or -1 with
// errno; again after a signal and after a part. Nothing when all was
// written, else why not, in words: the system's for an error, or that it
// wrote none of the bytes asked (a write that moves nothing sets no errno).
// Allocates nothing unless a write fails.
template <class WriteSome>
std::optional<std::string> writeUntilDone(std::size_t size, WriteSome writeSome) {
  std::size_t written = 0;
  while (written < size) {
    const long long count = writeSome(written);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      return std::strerror(errno);
    }
    if (count == 0) {
      return "the system wrote none of the bytes asked";
    }
    written += static_cast<std::size_t>(count);
  }
  return std::nullopt;
}

// Writes all of `text` on the file descriptor `fd`, as writeUntilDone does.
inline std::optional<std::string> writeAll(int fd, std::string_view text) {
  return writeUntilDone(text.size(), [&](std::size_t done) -> long long {
    // (Windows' _write takes an unsigned count: a gigabyte at a time.)
    return ::write(fd, text.data() + done,
                   static_cast<unsigned>(std::min<std::size_t>(text.size() - done, 1U << 30)));
  });
}

// Saves what was written on the descriptor to the disk itself.
inline int syncToDisk(int descriptor) {
#ifdef _WIN32
  return _commit(descriptor);
#else
  return fsync(descriptor);
#endif
}

// The option that getopt_long refused, as the command line spells it: the
// word of a long one, "--zzz" or "--root" (without an "=value"), or the
// letter of a short one, also inside a word of several ("-xy"). `startedAt`
// is optind before the refusing call: getopt_long moves past a word once it
// is done with it, and not while letters of it are left.
inline std::string refusedOption(char **argv, int startedAt) {
  const std::string_view word = argv[optind > startedAt ? optind - 1 : startedAt];
  if (word.starts_with("--")) {
    return std::string(word.substr(0, word.find('=')));
  }
  return {'-', static_cast<char>(optopt)};
}

// What is wrong with the option that getopt_long refused: ':' for one that
// lacks its value (`lacksValue`), '?' for any other. A long option given a
// value that it takes none of ("--help=x") is refused with '?' and the
// option's own value in optopt by glibc, where an unknown long option leaves
// 0; and, where the options begin with ':', with ':' by BSD's getopt_long,
// which MinGW-w64's is.
inline std::string refusal(char **argv, int startedAt, bool lacksValue) {
  const std::string option = refusedOption(argv, startedAt);
  const std::string_view word = argv[optind > startedAt ? optind - 1 : startedAt];
  const bool givenValue = word.starts_with("--") && word.find('=') != std::string_view::npos;
  if (givenValue && (lacksValue || optopt != 0)) {
    return "'" + option + "' takes no value";
  }
  return lacksValue ? "'" + option + "' needs a value" : "unknown option '" + option + "'";
}

#endif
