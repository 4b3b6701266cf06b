// output_file.cpp: the file that call-graph's -o names, written whole or
// not at all, through a temporary file beside it.

#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "companion_calls.h"

namespace {

// How -o opens a file that it writes straight into: in binary on Windows
// too, as a picture is bytes.
#ifdef _WIN32
constexpr int writing = O_WRONLY | _O_BINARY;
#else
constexpr int writing = O_WRONLY;
#endif

}  // namespace

OutputFile::OutputFile(const std::string &path) : shown_(path) {
  // What the system finds at the name, following its links: a pipe behind
  // /dev/stdout is no file that a link leads to by name (/proc's links
  // read "pipe:[N]"), and is opened by the name given.
  std::error_code failed;
  const std::filesystem::file_status found = std::filesystem::status(path, failed);
  if (std::filesystem::exists(found) && !std::filesystem::is_regular_file(found)) {
    openStraight(path);
    return;
  }
  // (40 links in a row, as Linux, end the way: that is a loop.)
  std::filesystem::path target = path;
  for (int links = 0; links < 40 && std::filesystem::is_symlink(target, failed); ++links) {
    const std::filesystem::path link = std::filesystem::read_symlink(target, failed);
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  if (std::filesystem::is_symlink(target, failed)) {
    refuse(because(ELOOP));
  }
  path_ = target.string();
  temporary_ = path_ + ".XXXXXX";
  descriptor_ = mkstemp(temporary_.data());
  if (descriptor_ < 0) {
    refuse(because(errno));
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

// Opens a file that is no regular file to write straight into.
void OutputFile::openStraight(const std::string &path) {
  path_ = path;
  descriptor_ = ::open(path.c_str(), writing);
  if (descriptor_ < 0) {
    refuse(because(errno));
  }
}

OutputFile::~OutputFile() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
  if (!committed_) {
    discard();
  }
}

// A failure, memory that runs out included, leaves the temporary file to
// the destructor to take away.
void OutputFile::commit() {
  const int written = std::exchange(descriptor_, -1);
  int cause = 0;
  if (!temporary_.empty() && syncToDisk(written) != 0) {
    cause = errno;
  }
  if (::close(written) != 0 && cause == 0) {
    cause = errno;
  }
  if (cause != 0) {
    refuse(because(cause));
  }
  std::error_code renamed;
  if (!temporary_.empty()) {
    std::filesystem::rename(temporary_, path_, renamed);
  }
  if (renamed) {
    refuse(": " + renamed.message());
  }
  committed_ = true;
}

// Removes the temporary file, if there is one.
void OutputFile::discard() const {
  if (!temporary_.empty()) {
    std::remove(temporary_.c_str());
  }
}

// Gives up the temporary file, which the constructor made, for `cause`.
void OutputFile::abandon(int cause) {
  ::close(descriptor_);
  descriptor_ = -1;
  discard();
  refuse(because(cause));
}

// Says that the file cannot be written, and why (": " and the words).
void OutputFile::refuse(const std::string &why) const {
  throw std::runtime_error("cannot write " + shown_ + why);
}
