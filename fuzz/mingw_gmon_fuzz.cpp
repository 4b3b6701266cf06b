// mingw_gmon_fuzz.cpp: a libFuzzer target for the check of a 64-bit
// MinGW-w64 profile's layout. Any input is checked. A fault must be told on
// one line of printable text, and a 32-bit profile must have one; in a whole
// profile, the bytes to zero must be padding bytes of its arcs that are not
// zero yet, in runs in file order, and zeroing them must leave a whole
// profile whose padding is all zero.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "gmon_layout.h"

namespace {

// Where the arcs of a whole profile start: its header's size field, read
// here byte by byte as the file lays it out.
std::size_t arcsStart(const Bytes &profile) {
  return std::size_t{profile[16]} | std::size_t{profile[17]} << 8U |
         std::size_t{profile[18]} << 16U | std::size_t{profile[19]} << 24U;
}

// Whether the byte at `offset` is in the padding of one of the arcs that
// start at `start`, 24 bytes apart, the padding 20 bytes in.
bool inPadding(std::size_t offset, std::size_t start) {
  return offset >= start && (offset - start) % 24 >= 20;
}

bool isOneLine(const std::string &text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; });
}

// Checks the runs to zero of the whole `profile`; aborts on any wrong one.
void checkRuns(const Bytes &profile) {
  const std::vector<ByteRun> runs = unclearedPadding(profile);
  const std::size_t start = arcsStart(profile);
  Bytes mended = profile;
  std::size_t previousEnd = 0;
  for (const ByteRun &run : runs) {
    if (run.size == 0 || run.offset < previousEnd || run.offset + run.size > profile.size()) {
      std::abort();
    }
    for (std::size_t at = run.offset; at < run.offset + run.size; ++at) {
      if (!inPadding(at, start) || profile[at] == 0) {
        std::abort();
      }
      mended[at] = 0;
    }
    previousEnd = run.offset + run.size;
  }
  for (std::size_t at = start; at < mended.size(); ++at) {
    if (inPadding(at, start) && mended[at] != 0) {
      std::abort();
    }
  }
  if (profileFault(mended) || !unclearedPadding(mended).empty()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // A copy of exactly the input's size, so that a read past its end is caught.
  const Bytes profile(data, data + size);
  const std::optional<std::string> fault = profileFault(profile);
  if (isProfile32(profile) && !fault) {
    std::abort();
  }
  if (fault && (!isOneLine(*fault) || fault->size() > 400)) {
    std::abort();
  }
  if (!fault) {
    checkRuns(profile);
  }
  return 0;
}
