// crafted_profiles.h: the MinGW-w64 profiles, whole and broken, that the
// tests of mend-gmon make, each with what mend-gmon finds in it. The fuzz
// target of the layout's check starts from the same files.
#ifndef CRAFTED_PROFILES_H
#define CRAFTED_PROFILES_H

#include <cstdint>
#include <string>
#include <vector>

#include "gmon_layout.h"

// One arc's call count and the padding that the runtime left above it.
struct ArcRecord {
  std::uint32_t count;
  std::uint32_t padding;
};

// `bytes` with the little-endian 32-bit `word` at `offset`, which the bytes
// must hold.
Bytes withWord(Bytes bytes, std::size_t offset, std::uint32_t word);

// The first `size` bytes of `bytes`, which holds at least as many.
Bytes firstBytes(Bytes bytes, std::size_t size);

// A 64-bit MinGW-w64 profile, laid out as racine.exe's: the header, a
// histogram of `histogramBytes` and the arcs.
Bytes profileOf(std::size_t histogramBytes, const std::vector<ArcRecord> &arcs);

// racine.exe's arcs as its runtime writes them: each true count with 2 in the
// padding above it, which gprof reads as 2^33 more calls.
extern const std::vector<ArcRecord> unmendedArcs;
// The same arcs mended.
extern const std::vector<ArcRecord> mendedArcs;
// Padding already zero in some arcs, and not wholly cleared in others.
extern const std::vector<ArcRecord> mixedArcs;

// racine.exe's profile, unmended: a 64-byte histogram and unmendedArcs.
extern const Bytes racineProfile;

// A 32-bit MinGW-w64 profile: 4-byte pcs and 12-byte arcs.
Bytes profile32();

// A file that is no profile at all.
Bytes textFile();

// A crafted file and what the layout's check finds in it.
struct Layout {
  const char *name;
  Bytes bytes;
  // For a file that is not a whole 64-bit profile, how mend-gmon's line
  // about it starts after "FILE is "; empty for a whole profile.
  std::string fault;
  // For a whole profile, the runs of padding bytes to zero, in file order.
  std::vector<ByteRun> runs;
};

// Whole profiles, each with its runs to zero.
extern const std::vector<Layout> wholeProfiles;

// Files that are not a whole 64-bit profile, each with its fault.
extern const std::vector<Layout> brokenProfiles;

#endif
