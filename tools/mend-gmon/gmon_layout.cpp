// gmon_layout.cpp: the layout of a 64-bit MinGW-w64 gmon.out, checked, and the
// padding bytes that its mend zeroes.

#include "gmon_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

// Works on a profile already held in memory: judges its header and size, then lists the nonzero
// padding bytes of its arcs, changing nothing itself. The size field in the header is where both
// halves meet, since it gives the offset of the first arc. unclearedPadding has no bounds checks
// of its own, so profileFault must have returned nothing for the same bytes first.
constexpr std::uint32_t mingwVersion = 0x51879;
constexpr std::size_t headerSize = 40;
constexpr std::size_t sizeFieldOffset = 16;
constexpr std::size_t versionOffset = 20;
constexpr std::size_t arcSize = 24;
constexpr std::size_t paddingOffset = 20;  // within an arc, after the 4-byte count
constexpr std::size_t paddingSize = 4;

// A 32-bit profile has 4-byte pcs, so its version comes 8 bytes earlier.
constexpr std::size_t versionOffset32 = 12;

// glibc's profiles, in the GNU format, start with this.
constexpr std::string_view gnuMagic = "gmon";

// The little-endian 32-bit word at `offset`, which must be inside `bytes`.
std::uint32_t wordAt(const Bytes &bytes, std::size_t offset) {
  std::uint32_t word = 0;
  // Runs from the last byte to the first, so the highest byte is shifted furthest: 79 18 05 00
  // gives 0x51879 on any host.
  for (std::size_t i = 4; i-- > 0;) {
    word = word << 8U | bytes[offset + i];
  }
  return word;
}

std::string hex(std::uint32_t word) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", word);
  return text;
}

}  // namespace

bool isProfile32(const Bytes &profile) {
  const std::size_t size = profile.size();
  // Each size test comes before the read it guards. When the version stands at both offsets, the
  // profile counts as 64-bit.
  return size >= versionOffset32 + 4 && wordAt(profile, versionOffset32) == mingwVersion &&
         (size < versionOffset + 4 || wordAt(profile, versionOffset) != mingwVersion);
}

bool startsAsProfile64(const Bytes &start) {
  return start.size() >= versionOffset + 4 && wordAt(start, versionOffset) == mingwVersion;
}

std::optional<std::string> profileFault(const Bytes &profile) {
  const std::size_t size = profile.size();
  if (size >= gnuMagic.size() && std::equal(gnuMagic.begin(), gnuMagic.end(), profile.begin())) {
    return "a profile in the GNU format (a Linux gmon.out), which has no padding to mend";
  }
  if (isProfile32(profile)) {
    return "a 32-bit profile: only a 64-bit program's profile has padding to mend";
  }
  if (size < headerSize) {
    return "too short for a profile: " + std::to_string(size) +
           " bytes, where the header alone takes " + std::to_string(headerSize);
  }
  const std::uint32_t version = wordAt(profile, versionOffset);
  if (version != mingwVersion) {
    return "not a MinGW-w64 profile: its version is " + hex(version) + ", not " + hex(mingwVersion);
  }
  const std::size_t histogramEnd = wordAt(profile, sizeFieldOffset);
  // The lower bound keeps arcs from overlapping the header; the upper one keeps the subtraction
  // below from wrapping around.
  if (histogramEnd < headerSize || histogramEnd > size) {
    return "not a whole profile: its header and histogram should take " +
           std::to_string(histogramEnd) + " bytes, and the file has " + std::to_string(size);
  }
  // With the histogram ending at 100, a size of 148 leaves 48 bytes, two arcs; 150 leaves 2 over
  // and is refused.
  if ((size - histogramEnd) % arcSize != 0) {
    return "not a whole profile: the " + std::to_string(size - histogramEnd) +
           " bytes after its histogram are not a whole number of " + std::to_string(arcSize) +
           "-byte arcs";
  }
  return std::nullopt;
}

std::vector<ByteRun> unclearedPadding(const Bytes &profile) {
  std::vector<ByteRun> runs;
  for (std::size_t arc = wordAt(profile, sizeFieldOffset); arc < profile.size(); arc += arcSize) {
    for (std::size_t at = arc + paddingOffset; at < arc + paddingOffset + paddingSize; ++at) {
      if (profile[at] == 0) {
        continue;
      }
      // Extends the last run only when this byte directly follows it. Padding 00 07 01 00 in an
      // arc at 40 gives one run, offset 61 and size 2.
      if (!runs.empty() && runs.back().offset + runs.back().size == at) {
        ++runs.back().size;
      } else {
        runs.push_back({at, 1});
      }
    }
  }
  return runs;
}
