// command_line.cpp: mend-gmon, which makes the call counts of a 64-bit MinGW-w64
// gmon.out true for binutils' gprof by zeroing the padding after each count.
//
//   mend-gmon [--] [FILE]     FILE defaults to gmon.out in the current folder
//   mend-gmon --help | --version
//
// The profile is mended in place: the file named is opened once, never
// created, and only the padding bytes that are not zero yet are written, so
// its owner, mode, links and identity stay as they were, and no other file is
// ever made. Anything that is not a writable regular file of a sane size, or
// not a whole profile, gets one line on standard error and status 1, and is
// left exactly as it was. A profile with nothing to mend is not written at
// all. The mend is made durable before success is reported; since it only
// zeroes bytes, an interrupted one is finished by running mend-gmon again.
// Memory that runs out ends it with one line and status 1 too.

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "companion_calls.h"
#include "gmon_layout.h"

namespace {

/* ------------------------------- The system ------------------------------ */

// The few calls on files that differ between POSIX and Windows. Each fails
// as its POSIX namesake does: -1, with the cause in errno.

#if defined(_WIN32)
using FileStatus = struct _stat64;  // with sizes of 64 bits

// What the name `file` leads to, and what the open `descriptor` is.
int statPath(const std::string &file, FileStatus &status) { return _stat64(file.c_str(), &status); }
int statOpen(int descriptor, FileStatus &status) { return _fstat64(descriptor, &status); }

// Binary, or the C library would turn the profile's bytes into text.
int openForMending(const std::string &file) {
  return _open(file.c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT);
}

// Reads at most `size` bytes at the descriptor's position; the count, 0 at
// the end, or -1.
long long readSome(int descriptor, unsigned char *into, std::size_t size) {
  return _read(descriptor, into, static_cast<unsigned>(size));
}

// Writes at most `size` bytes at `offset`; the count written, or -1.
long long writeSomeAt(int descriptor, std::size_t offset, const unsigned char *from,
                      std::size_t size) {
  const auto at = static_cast<long long>(offset);
  return _lseeki64(descriptor, at, SEEK_SET) == at
             ? _write(descriptor, from, static_cast<unsigned>(size))
             : -1;
}

// Closes the descriptor.
int closeFile(int descriptor) { return _close(descriptor); }
#else
using FileStatus = struct stat;

// What the name `file` leads to, and what the open `descriptor` is.
int statPath(const std::string &file, FileStatus &status) { return stat(file.c_str(), &status); }
int statOpen(int descriptor, FileStatus &status) { return fstat(descriptor, &status); }

// Without blocking, should a FIFO or a device take the file's place after it
// was looked at: what the descriptor then is decides.
int openForMending(const std::string &file) {
  return open(file.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Reads at most `size` bytes at the descriptor's position; the count, 0 at
// the end, or -1.
long long readSome(int descriptor, unsigned char *into, std::size_t size) {
  return read(descriptor, into, size);
}

// Writes at most `size` bytes at `offset`; the count written, or -1.
long long writeSomeAt(int descriptor, std::size_t offset, const unsigned char *from,
                      std::size_t size) {
  return pwrite(descriptor, from, size, static_cast<off_t>(offset));
}

// Closes the descriptor.
int closeFile(int descriptor) { return close(descriptor); }
#endif

/* ------------------------------- The mend -------------------------------- */

// Says on standard error what went wrong with `file`; returns the status to
// end with.
int failure(const std::string &file, const std::string &what) {
  std::fprintf(stderr, "mend-gmon: %s %s\n", file.c_str(), what.c_str());
  return EXIT_FAILURE;
}

// How a refusal ends, and how a mend cut short does.
constexpr const char *leftAsItWas = "; it is left as it was";
constexpr const char *unfinished = "; its mend may be unfinished: run mend-gmon again to finish it";

// What a file of `mode` is, as "a FIFO", or nothing for a regular file.
const char *specialKind(decltype(FileStatus::st_mode) mode) {
  if (S_ISREG(mode)) {
    return nullptr;
  }
  if (S_ISDIR(mode)) {
    return "a directory";
  }
  if (S_ISFIFO(mode)) {
    return "a FIFO";
  }
  if (S_ISCHR(mode)) {
    return "a character device";
  }
  if (S_ISBLK(mode)) {
    return "a block device";
  }
#if defined(S_ISSOCK)
  if (S_ISSOCK(mode)) {
    return "a socket";
  }
#endif
  return "a special file";
}

// What keeps a file of `status` from being mended, said after "FILE is", or
// nothing when it is a regular file that may be written and is small enough
// to be a profile. A file without any write permission is read-only, for
// the superuser too, who could write it anyway.
std::optional<std::string> fileFault(const FileStatus &status) {
  if (const char *kind = specialKind(status.st_mode)) {
    return std::string(kind) + ", not a profile";
  }
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return "read-only";
  }
  if (static_cast<unsigned long long>(status.st_size) > largestProfile) {
    return "too large for a profile: " + std::to_string(status.st_size) +
           " bytes, where a MinGW-w64 profile takes at most " + std::to_string(largestProfile);
  }
  return std::nullopt;
}

// The whole of the open file, which has `size` bytes, or nothing, with the
// reason in `fault`, when it cannot be read or its size changes meanwhile.
std::optional<Bytes> readWhole(int descriptor, std::size_t size, std::string &fault) {
  Bytes bytes(size + 1);  // the byte too many that shows a file grown since
  std::size_t got = 0;
  while (got < bytes.size()) {
    const long long count = readSome(descriptor, bytes.data() + got, bytes.size() - got);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      fault = "cannot be read" + because(errno);
      return std::nullopt;
    }
    if (count == 0) {
      break;
    }
    got += static_cast<std::size_t>(count);
  }
  if (got != size) {
    fault = "changed size while it was read";
    return std::nullopt;
  }
  bytes.pop_back();
  return bytes;
}

// Zeroes the bytes of `run`, again after a signal and after a part, without
// allocating; nothing when it did, else why not, after a colon: the system's
// words for an error, or that it wrote none of the bytes asked.
std::optional<std::string> writeZeroes(int descriptor, const ByteRun &run) {
  static constexpr unsigned char zeroes[64] = {};
  const std::optional<std::string> failed = writeUntilDone(run.size, [&](std::size_t done) {
    return writeSomeAt(descriptor, run.offset + done, zeroes,
                       std::min(run.size - done, sizeof zeroes));
  });
  return failed ? std::optional(": " + *failed) : std::nullopt;
}

// Writes `text` to standard output; returns the status to end with, having
// said why on standard error when the text could not be written.
int print(const std::string &text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "mend-gmon: cannot write to standard output%s\n", because(errno).c_str());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

// A 32-bit profile, which needs no mending.
struct Profile32 {};

// The runs of bytes that mending the profile `file`, open as `descriptor`,
// zeroes; that it is a 32-bit profile; or the status to end with, having
// said why on standard error. Nothing is written yet.
std::variant<std::vector<ByteRun>, Profile32, int> runsToZero(const std::string &file,
                                                              int descriptor) {
  FileStatus status{};
  if (statOpen(descriptor, status) != 0) {
    return failure(file, "cannot be read" + because(errno) + leftAsItWas);
  }
  if (const auto wrong = fileFault(status)) {
    return failure(file, "is " + *wrong + leftAsItWas);
  }
  std::string fault;
  const std::optional<Bytes> profile =
      readWhole(descriptor, static_cast<std::size_t>(status.st_size), fault);
  if (!profile) {
    return failure(file, fault + leftAsItWas);
  }
  if (isProfile32(*profile)) {
    return Profile32{};
  }
  if (const auto wrong = profileFault(*profile)) {
    return failure(file, "is " + *wrong + leftAsItWas);
  }
  return unclearedPadding(*profile);
}

// Mends the profile `file`, open as `descriptor`; returns the status to end
// with, having said why on standard error when it is not 0. Memory that runs
// out while the profile is read and checked leaves it as it was; the writes
// that mend it allocate nothing.
int mendOpen(const std::string &file, int descriptor) {
  std::variant<std::vector<ByteRun>, Profile32, int> planned;
  try {
    planned = runsToZero(file, descriptor);
  } catch (const std::bad_alloc &) {
    return failure(file, std::string("cannot be mended: out of memory") + leftAsItWas);
  }
  if (const int *status = std::get_if<int>(&planned)) {
    return *status;
  }
  if (std::holds_alternative<Profile32>(planned)) {
    // Nothing is wrong: the user mends every MinGW-w64 profile alike.
    return print("mend-gmon: " + file + " is a 32-bit profile, whose counts need no mending" +
                 leftAsItWas + "\n");
  }
  // (std::get would bring in a throw that no caller catches.)
  const std::vector<ByteRun> &runs = *std::get_if<std::vector<ByteRun>>(&planned);
  for (const ByteRun &run : runs) {
    // (The failure's own words are wanted, which std::any_of would drop.)
    // cppcheck-suppress useStlAlgorithm
    if (const std::optional<std::string> cause = writeZeroes(descriptor, run)) {
      return failure(file, "cannot be written" + *cause + unfinished);
    }
  }
  if (!runs.empty() && syncToDisk(descriptor) != 0) {
    return failure(file, "cannot be saved to disk" + because(errno) + unfinished);
  }
  return EXIT_SUCCESS;
}

// Mends the profile `file` in place; returns the status to end with. What
// the name leads to is looked at first, so that a directory, a FIFO or a
// device is not even opened.
int mend(const std::string &file) {
  FileStatus named{};
  if (statPath(file, named) != 0) {
    return failure(file, "cannot be opened" + because(errno));
  }
  if (const auto wrong = fileFault(named)) {
    return failure(file, "is " + *wrong + leftAsItWas);
  }
  const int descriptor = openForMending(file);
  if (descriptor < 0) {
    return failure(file, "cannot be opened for writing" + because(errno) + leftAsItWas);
  }
  const int status = mendOpen(file, descriptor);
  if (closeFile(descriptor) != 0 && status == EXIT_SUCCESS) {
    return failure(file, "cannot be saved to disk" + because(errno) + unfinished);
  }
  return status;
}

/* ------------------------------ The command ------------------------------ */

constexpr std::string_view usage =
    "usage: mend-gmon [--] [FILE]\n"
    "       mend-gmon --help | --version\n";

constexpr std::string_view help =
    "Zeroes, in place, the padding after each call count of a 64-bit MinGW-w64\n"
    "gmon.out, so that gprof prints the exact counts. FILE is gmon.out in the\n"
    "current folder when left out.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "  --         end of the options: FILE may then start with '-'\n";

// Gives the usage on standard error after `complaint`; returns status 2.
int misused(const std::string &complaint) {
  std::fprintf(stderr, "mend-gmon: %s\n%.*s", complaint.c_str(), static_cast<int>(usage.size()),
               usage.data());
  return 2;
}

// Mends the file that the command line names, or says why not, or gives
// the help, the version or the usage; returns the status to end with.
// getopt_long hands every word on in order, whatever POSIXLY_CORRECT says.
int runCommand(int argc, char **argv) {
  enum : int { helpWanted = 256, versionWanted };
  constexpr std::array<option, 3> longOptions = {{
      {"help", no_argument, nullptr, helpWanted},
      {"version", no_argument, nullptr, versionWanted},
      {nullptr, 0, nullptr, 0},
  }};
  std::vector<std::string> files;
  opterr = 0;
  for (int letter = 0, startedAt = optind;
       argc > 0 && (letter = getopt_long(argc, argv, "-", longOptions.data(), nullptr)) != -1;
       startedAt = optind) {
    if (letter == 1) {
      files.emplace_back(optarg);
    } else if (letter == helpWanted) {
      return print(std::string(usage) + "\n" + std::string(help));
    } else if (letter == versionWanted) {
      return print("mend-gmon (racine) " RACINE_VERSION "\n");
    } else {
      return misused(refusal(argv, startedAt, false));
    }
  }
  for (int word = optind; word < argc; ++word) {
    files.emplace_back(argv[word]);
  }
  if (files.size() > 1) {
    return misused("one FILE at most");
  }
  return mend(files.empty() ? "gmon.out" : files.front());
}

}  // namespace

// Memory that runs out anywhere but in the mend's own reading of the
// profile, where the line says more, ends it with one line too.
int main(int argc, char **argv) {
  try {
    return runCommand(argc, argv);
  } catch (const std::bad_alloc &) {
    std::fputs("mend-gmon: out of memory\n", stderr);
    return EXIT_FAILURE;
  }
}
