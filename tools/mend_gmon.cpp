// mend_gmon.cpp: mend-gmon, which makes the call counts of a 64-bit MinGW-w64
// gmon.out true for binutils' gprof by zeroing the padding after each count.
//
//   mend-gmon [FILE]        FILE defaults to gmon.out in the current folder
//
// The whole file is checked before anything changes. A file that cannot be
// read or is not such a profile gets one line on standard error and status 1,
// and stays exactly as it was; so does one that cannot be replaced. The
// mended copy is written beside the file and takes its place in one rename,
// so no half-mended profile is ever left. A profile with nothing to mend is
// left alone, with status 0. Wrong arguments give the usage and status 2.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "mingw_gmon.h"

namespace {

namespace fs = std::filesystem;

// Says on standard error what went wrong with `file`; returns the status to
// end with.
int failure(const std::string &file, const std::string &what) {
  std::fprintf(stderr, "mend-gmon: %s %s\n", file.c_str(), what.c_str());
  return EXIT_FAILURE;
}

std::string because(int cause) { return std::string(": ") + std::strerror(cause); }

// The whole of `file`, or nothing, with the reason in `fault`.
std::optional<Bytes> readWhole(const std::string &file, std::string &fault) {
  std::FILE *stream = std::fopen(file.c_str(), "rb");
  if (stream == nullptr) {
    fault = "cannot be opened" + because(errno);
    return std::nullopt;
  }
  Bytes bytes;
  unsigned char block[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, stream)) > 0) {
    bytes.insert(bytes.end(), block, block + got);
  }
  const bool failed = std::ferror(stream) != 0;
  const int cause = errno;
  std::fclose(stream);
  if (failed) {
    fault = "cannot be read" + because(cause);
    return std::nullopt;
  }
  return bytes;
}

// Writes `bytes` to `file`, which it creates or truncates; false, with the
// reason in `fault` and no file left, when any of it could not be written.
bool writeWhole(const std::string &file, const Bytes &bytes, std::string &fault) {
  std::FILE *stream = std::fopen(file.c_str(), "wb");
  if (stream == nullptr) {
    fault = because(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() &&
                       std::fflush(stream) == 0;
  const int cause = errno;
  const bool closed = std::fclose(stream) == 0;
  if (!written || !closed) {
    fault = because(written ? errno : cause);
    std::remove(file.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 2) {
    std::fputs("usage: mend-gmon [FILE]\n", stderr);
    return 2;
  }
  const std::string file = argc == 2 ? argv[1] : "gmon.out";

  std::string fault;
  std::optional<Bytes> profile = readWhole(file, fault);
  if (!profile) {
    return failure(file, fault);
  }
  if (const auto wrong = profileFault(*profile)) {
    return failure(file, "is " + *wrong + "; it is left as it was");
  }
  if (!zeroArcPadding(*profile)) {
    return EXIT_SUCCESS;
  }

  const std::string mended = file + ".mending";
  if (!writeWhole(mended, *profile, fault)) {
    return failure(file,
                   "is left as it was: its mended copy " + mended + " cannot be written" + fault);
  }
  // The mended profile keeps the file's permissions where it can.
  std::error_code ignored;
  fs::permissions(mended, fs::status(file, ignored).permissions(), ignored);
  std::error_code error;
  fs::rename(mended, file, error);
  if (error) {
    std::remove(mended.c_str());
    return failure(
        file, "is left as it was: it cannot be replaced by its mended copy: " + error.message());
  }
  return EXIT_SUCCESS;
}
