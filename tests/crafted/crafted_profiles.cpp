// crafted_profiles.cpp: the tests' MinGW-w64 profiles, built field by field
// as the runtime writes them, then broken one field at a time.

#include "crafted_profiles.h"

#include <cstddef>

namespace {

// Appends the `size` low bytes of `value`, little-endian.
void appendWord(Bytes &bytes, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
  }
}

// The start of a glibc profile: the magic "gmon", version 1, and a histogram record.
Bytes linuxProfile() {
  Bytes bytes = {'g', 'm', 'o', 'n', 1, 0, 0, 0};
  bytes.resize(20, 0);
  bytes.push_back(0);  // GMON_TAG_TIME_HIST
  bytes.resize(60, 0);
  return bytes;
}

// 24 bytes with the MinGW-w64 version both where a 32-bit header has it and
// where a 64-bit one does: the start of a 64-bit header, cut short.
Bytes versionAtBothPlaces() {
  Bytes bytes(24, 0);
  return withWord(withWord(bytes, 12, 0x51879), 20, 0x51879);
}

}  // namespace

Bytes firstBytes(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

Bytes withWord(Bytes bytes, std::size_t offset, std::uint32_t word) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<unsigned char>(word >> (8 * i));
  }
  return bytes;
}

Bytes profileOf(std::size_t histogramBytes, const std::vector<ArcRecord> &arcs) {
  Bytes bytes;
  appendWord(bytes, 0x140001510, 8);  // low pc
  appendWord(bytes, 0x140008d20, 8);  // high pc
  appendWord(bytes, 40 + histogramBytes, 4);
  appendWord(bytes, 0x51879, 4);
  appendWord(bytes, 100, 4);  // profiling rate
  bytes.resize(40 + histogramBytes, 0);
  std::uint64_t address = 0x140001a78;
  for (const ArcRecord &arc : arcs) {
    appendWord(bytes, address, 8);
    appendWord(bytes, address - 0x200, 8);
    appendWord(bytes, arc.count, 4);
    appendWord(bytes, arc.padding, 4);
    address += 0x20;
  }
  return bytes;
}

const std::vector<ArcRecord> unmendedArcs = {{2, 2}, {6, 2}, {16, 2}, {1, 2}, {4, 2}};
const std::vector<ArcRecord> mendedArcs = {{2, 0}, {6, 0}, {16, 0}, {1, 0}, {4, 0}};
const std::vector<ArcRecord> mixedArcs = {
    {2, 2}, {6, 0}, {16, 0x01000000}, {1, 0x00010100}, {4, 0}};

const Bytes racineProfile = profileOf(64, unmendedArcs);

Bytes profile32() {
  Bytes bytes;
  appendWord(bytes, 0x401000, 4);
  appendWord(bytes, 0x408000, 4);
  appendWord(bytes, 32 + 8, 4);
  appendWord(bytes, 0x51879, 4);
  appendWord(bytes, 100, 4);
  bytes.resize(40, 0);
  appendWord(bytes, 0x401100, 4);
  appendWord(bytes, 0x401000, 4);
  appendWord(bytes, 24, 4);
  return bytes;
}

Bytes textFile() {
  const std::string text = "racineCarre(9) = 3\nracineCarre(10) = -1\n\nThis is no profile.\n";
  return {text.begin(), text.end()};
}

// Arcs start after the header and histogram, 24 bytes apart, with their
// padding 20 bytes in: racine's first padding is at 40 + 64 + 20 = 124.
const std::vector<Layout> wholeProfiles = {
    {"RacineExes", racineProfile, "", {{124, 1}, {148, 1}, {172, 1}, {196, 1}, {220, 1}}},
    {"PartlyMended", profileOf(64, mixedArcs), "", {{124, 1}, {175, 1}, {197, 2}}},
    {"WithoutHistogram", profileOf(0, {{7, 0xffffffff}}), "", {{60, 4}}},
    // Bytes 12 to 15, where a 32-bit profile has its version, are the upper
    // half of the high pc: here they read as the version, as they would for
    // a program loaded at 0x5187900000000.
    {"HighPcsUpperHalfLikeTheVersion",
     withWord(racineProfile, 12, 0x51879),
     "",
     {{124, 1}, {148, 1}, {172, 1}, {196, 1}, {220, 1}}},
    {"Mended", profileOf(64, mendedArcs), "", {}},
    {"WithoutArcs", profileOf(64, {}), "", {}},
    {"HeaderAlone", profileOf(0, {}), "", {}},
};

const std::vector<Layout> brokenProfiles = {
    {"Empty", {}, "too short for a profile: 0 bytes, where the header alone takes 40", {}},
    {"TruncatedHeader", firstBytes(racineProfile, 24), "too short for a profile: 24 bytes", {}},
    {"VersionAtBothPlaces",
     versionAtBothPlaces(),
     "too short for a profile: 24 bytes, where the header alone takes 40",
     {}},
    {"TruncatedHistogram",
     firstBytes(racineProfile, 60),
     "not a whole profile: its header and histogram should take 104 bytes, and the file has 60",
     {}},
    {"TruncatedArc",
     firstBytes(racineProfile, racineProfile.size() - 5),
     "not a whole profile: the 115 bytes after its histogram are not a whole number of 24-byte "
     "arcs",
     {}},
    {"SizeInsideTheHeader",
     withWord(racineProfile, 16, 8),
     "not a whole profile: its header and histogram should take 8 bytes",
     {}},
    {"SizesTopByte",
     withWord(profileOf(0, unmendedArcs), 16, 0x01000028),
     "not a whole profile: its header and histogram should take 16777256 bytes, and the file has "
     "160",
     {}},
    {"VersionsTopByte",
     withWord(racineProfile, 20, 0x01051879),
     "not a MinGW-w64 profile: its version is 0x1051879, not 0x51879",
     {}},
    {"Version32sTopByte",
     withWord(profile32(), 12, 0x01051879),
     "not a MinGW-w64 profile: its version is 0x0, not 0x51879",
     {}},
    {"LinuxProfile",
     linuxProfile(),
     "a profile in the GNU format (a Linux gmon.out), which has no padding to mend",
     {}},
    {"GnuMagicAlone",
     {'g', 'm', 'o', 'n'},
     "a profile in the GNU format (a Linux gmon.out), which has no padding to mend",
     {}},
    {"OtherFile", textFile(), "not a MinGW-w64 profile: its version is 0x", {}},
};
