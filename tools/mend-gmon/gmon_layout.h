// gmon_layout.h: checks the gmon.out that MinGW-w64's profiling runtime writes
// for a 64-bit program, and finds the bytes that mending it zeroes.
//
// The file is a 40-byte header (low and high pc, 8 bytes each; the size of the
// header and histogram, 4 bytes; the version 0x51879, 4 bytes; the profiling
// rate, 4 bytes; 12 spare bytes), the histogram up to the offset that the size
// gives, then one 24-byte record per call-graph arc: the caller's and the
// callee's addresses, 8 bytes each, a 4-byte call count and 4 bytes of padding
// that the runtime leaves uncleared. binutils' gprof reads count and padding
// as one 8-byte count, so the padding must be zero for the counts to be true.
// Every field is little-endian, whatever the machine that reads it.
#ifndef GMON_LAYOUT_H
#define GMON_LAYOUT_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// The largest file taken for a profile: its histogram holds one 2-byte count
// per 4 bytes of code, so this covers a program of 128 MiB of code.
constexpr std::size_t largestProfile = std::size_t{64} << 20U;

// Whether `profile` starts as a 32-bit MinGW-w64 program's gmon.out: its
// counts fill their 4-byte fields and gprof reads them true, unmended.
bool isProfile32(const Bytes &profile);

// Whether `start`, a file's first bytes, starts as a 64-bit MinGW-w64
// program's gmon.out (its version where such a profile has it), whole or not.
bool startsAsProfile64(const Bytes &start);

// What keeps `profile` from being a whole 64-bit MinGW-w64 profile, said as
// the end of a sentence about the file ("is ..."), or nothing when it is one.
std::optional<std::string> profileFault(const Bytes &profile);

// A run of `size` bytes of a file, from `offset` on.
struct ByteRun {
  std::size_t offset;
  std::size_t size;
  bool operator==(const ByteRun &) const = default;
};

// The runs of padding bytes that are not zero yet, in file order, in a
// profile that has no fault; none when its counts are already true.
std::vector<ByteRun> unclearedPadding(const Bytes &profile);

#endif
