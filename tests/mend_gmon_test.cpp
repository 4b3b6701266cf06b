// mend_gmon_test.cpp: tests of mend-gmon, on MinGW-w64 profiles and on bad
// files that the tests make themselves: the checks and the mending on bytes,
// then the real program on files.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "mingw_gmon.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace {

namespace fs = std::filesystem;

/* ------------------------------- Profiles -------------------------------- */

void appendWord(Bytes &bytes, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
  }
}

struct ArcRecord {
  std::uint32_t count;
  std::uint32_t padding;
};

// A 64-bit MinGW-w64 profile, laid out as racine.exe's: the header, a
// histogram of `histogramBytes` and the arcs.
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

// racine.exe's arcs as its runtime writes them: each true count with 2 in the
// padding above it, which gprof reads as 2^33 more calls.
const std::vector<ArcRecord> unmendedArcs = {{2, 2}, {6, 2}, {16, 2}, {1, 2}, {4, 2}};
const std::vector<ArcRecord> mendedArcs = {{2, 0}, {6, 0}, {16, 0}, {1, 0}, {4, 0}};

Bytes withoutTail(Bytes bytes, std::size_t dropped) {
  bytes.resize(bytes.size() - dropped);
  return bytes;
}

// A 32-bit MinGW profile: 4-byte pcs and 12-byte arcs.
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

// The start of a glibc profile: the magic "gmon", version 1, and a histogram record.
Bytes linuxProfile() {
  Bytes bytes = {'g', 'm', 'o', 'n', 1, 0, 0, 0};
  bytes.resize(20, 0);
  bytes.push_back(0);  // GMON_TAG_TIME_HIST
  bytes.resize(60, 0);
  return bytes;
}

Bytes textFile() {
  const std::string text = "racineCarre(9) = 3\nracineCarre(10) = -1\n\nThis is no profile.\n";
  return {text.begin(), text.end()};
}

Bytes withSizeField(Bytes bytes, std::uint32_t size) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[16 + i] = static_cast<unsigned char>(size >> (8 * i));
  }
  return bytes;
}

struct BadFile {
  const char *name;
  Bytes bytes;
  // What mend-gmon says is wrong with it, after "FILE is ".
  std::string fault;
};

std::ostream &operator<<(std::ostream &out, const BadFile &c) { return out << c.name; }

const Bytes racineProfile = profileOf(64, unmendedArcs);

const std::vector<BadFile> badFiles = {
    {"Empty", {}, "too short for a profile: 0 bytes, where the header alone takes 40"},
    {"TruncatedHeader", withoutTail(racineProfile, racineProfile.size() - 24),
     "too short for a profile: 24 bytes"},
    {"TruncatedHistogram", withoutTail(racineProfile, racineProfile.size() - 60),
     "not a whole profile: its header and histogram should take 104 bytes, and the file has 60"},
    {"TruncatedArc", withoutTail(racineProfile, 5),
     "not a whole profile: the 115 bytes after its histogram are not a whole number of 24-byte "
     "arcs"},
    {"SizeInsideTheHeader", withSizeField(racineProfile, 8),
     "not a whole profile: its header and histogram should take 8 bytes"},
    {"LinuxProfile", linuxProfile(),
     "a profile in the GNU format (a Linux gmon.out), which has no padding to mend"},
    {"Profile32Bit", profile32(),
     "a 32-bit profile: only a 64-bit program's profile has padding to mend"},
    {"OtherFile", textFile(), "not a MinGW-w64 profile: its version is 0x"},
};

/* --------------------------- Checks on bytes ----------------------------- */

class ProfileFaultTest : public testing::TestWithParam<BadFile> {};

// Tests that each kind of bad file is told apart and said what is wrong with.
TEST_P(ProfileFaultTest, SaysWhatIsWrong) {
  const std::optional<std::string> fault = profileFault(GetParam().bytes);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(0U, fault->find(GetParam().fault)) << *fault;
}

INSTANTIATE_TEST_SUITE_P(BadFiles, ProfileFaultTest, testing::ValuesIn(badFiles),
                         testing::PrintToStringParamName());

// Tests that whole profiles, with or without arcs or histogram, have no fault.
TEST(ProfileFaultTest, FindsNoneInAWholeProfile) {
  EXPECT_EQ(std::nullopt, profileFault(racineProfile));
  EXPECT_EQ(std::nullopt, profileFault(profileOf(64, mendedArcs)));
  EXPECT_EQ(std::nullopt, profileFault(profileOf(64, {})));
  EXPECT_EQ(std::nullopt, profileFault(profileOf(0, {{1, 7}})));
}

// Tests that mending zeroes each arc's padding and touches no other byte.
TEST(ZeroArcPaddingTest, ZeroesThePaddingOnly) {
  Bytes profile = racineProfile;
  EXPECT_TRUE(zeroArcPadding(profile));
  EXPECT_EQ(profileOf(64, mendedArcs), profile);
}

// Tests that a profile whose padding is already zero is not changed.
TEST(ZeroArcPaddingTest, LeavesAMendedProfileAlone) {
  for (Bytes profile : {profileOf(64, mendedArcs), profileOf(64, {})}) {
    const Bytes before = profile;
    EXPECT_FALSE(zeroArcPadding(profile));
    EXPECT_EQ(before, profile);
  }
}

/* ---------------------------- The program -------------------------------- */

// Runs the real mend-gmon on files in a scratch folder of each test's own.
class MendGmonProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto *test = testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::current_path() / "scratch" / "mend-gmon" / test->test_suite_name() / test->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }

  [[nodiscard]] fs::path path(const std::string &name) const { return folder_ / name; }
  [[nodiscard]] int status() const { return status_; }
  [[nodiscard]] const std::string &errors() const { return errors_; }

  // Writes `bytes` to the scratch file `name`, dated well in the past so that
  // a file rewritten since shows a newer time.
  void write(const std::string &name, const Bytes &bytes) const {
    std::ofstream(path(name), std::ios::binary) << std::string(bytes.begin(), bytes.end());
    fs::last_write_time(path(name), fs::file_time_type::clock::now() - std::chrono::hours(24));
  }

  [[nodiscard]] Bytes contents(const std::string &name) const {
    std::ifstream file(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  // Runs mend-gmon with `arguments` in the scratch folder, through the shell
  // as a user would; sets status() and errors().
  void run(const std::string &arguments) {
    const fs::path errorFile = path("stderr.txt");
#if defined(_WIN32)
    const std::string command = "cd /d \"" + folder_.string() + "\" && \"" MEND_GMON "\" " +
                                arguments + " 2>\"" + errorFile.string() + "\"";
    status_ = std::system(command.c_str());  // NOLINT(cert-env33-c): the user's way
#else
    const std::string command = "cd '" + folder_.string() + "' && '" MEND_GMON "' " + arguments +
                                " 2>'" + errorFile.string() + "'";
    const int wait = std::system(command.c_str());  // NOLINT(cert-env33-c): the user's way
    status_ = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
#endif
    const Bytes text = contents("stderr.txt");
    errors_.clear();
    std::copy_if(text.begin(), text.end(), std::back_inserter(errors_),
                 [](unsigned char c) { return c != '\r'; });  // a Windows console's line ends
    fs::remove(errorFile);
  }

  // The scratch folder holds exactly these files.
  void expectFiles(std::vector<std::string> expected) const {
    std::vector<std::string> names;
    std::transform(
        fs::directory_iterator(folder_), fs::directory_iterator(), std::back_inserter(names),
        [](const fs::directory_entry &entry) { return entry.path().filename().string(); });
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, names);
  }

 private:
  fs::path folder_;
  int status_ = -1;
  std::string errors_;
};

// Tests that the named profile is mended in place, silently.
TEST_F(MendGmonProgramTest, MendsTheNamedProfile) {
  write("racine.gmon", racineProfile);
  run("racine.gmon");
  EXPECT_EQ(0, status());
  EXPECT_EQ("", errors());
  EXPECT_EQ(profileOf(64, mendedArcs), contents("racine.gmon"));
  expectFiles({"racine.gmon"});
}

// Tests that with no argument it mends gmon.out in the current folder.
TEST_F(MendGmonProgramTest, MendsGmonOutByDefault) {
  write("gmon.out", racineProfile);
  run("");
  EXPECT_EQ(0, status());
  EXPECT_EQ(profileOf(64, mendedArcs), contents("gmon.out"));
  expectFiles({"gmon.out"});
}

// Tests that a profile with nothing to mend is not even rewritten.
TEST_F(MendGmonProgramTest, LeavesAMendedProfileUntouched) {
  write("gmon.out", profileOf(64, mendedArcs));
  const auto written = fs::last_write_time(path("gmon.out"));
  run("gmon.out");
  EXPECT_EQ(0, status());
  EXPECT_EQ("", errors());
  EXPECT_EQ(profileOf(64, mendedArcs), contents("gmon.out"));
  EXPECT_EQ(written, fs::last_write_time(path("gmon.out")));
}

// Tests that a file that cannot be read is an error that says why.
TEST_F(MendGmonProgramTest, RejectsAMissingOrUnreadableFile) {
  run("missing.out");
  EXPECT_EQ(1, status());
  EXPECT_EQ(0U, errors().find("mend-gmon: missing.out cannot be opened: ")) << errors();
  fs::create_directory(path("folder"));
  run("folder");
  EXPECT_EQ(1, status());
  EXPECT_EQ(0U, errors().find("mend-gmon: folder cannot be ")) << errors();
  expectFiles({"folder"});
}

// Tests that when the mended copy cannot be written, the profile stays as it
// was and nothing is left beside it.
TEST_F(MendGmonProgramTest, LeavesTheProfileWhenItsCopyCannotBeWritten) {
  write("gmon.out", racineProfile);
  fs::create_directories(path("gmon.out.mending") / "taken");
  run("gmon.out");
  EXPECT_EQ(1, status());
  EXPECT_EQ(0U, errors().find("mend-gmon: gmon.out is left as it was: its mended copy "
                              "gmon.out.mending cannot be written: "))
      << errors();
  EXPECT_EQ(racineProfile, contents("gmon.out"));
  EXPECT_TRUE(fs::is_directory(path("gmon.out.mending") / "taken"));
}

// Tests that more than one argument gives the usage.
TEST_F(MendGmonProgramTest, TakesOneArgumentAtMost) {
  run("a b");
  EXPECT_EQ(2, status());
  EXPECT_EQ("usage: mend-gmon [FILE]\n", errors());
}

class MendGmonBadFileTest : public MendGmonProgramTest,
                            public testing::WithParamInterface<BadFile> {};

// Tests that each bad file gets one line naming it and what is wrong, status
// 1, and is left exactly as it was.
TEST_P(MendGmonBadFileTest, RejectsItAndLeavesItAsItWas) {
  write("gmon.out", GetParam().bytes);
  const auto written = fs::last_write_time(path("gmon.out"));
  run("gmon.out");
  EXPECT_EQ(1, status());
  EXPECT_EQ(0U, errors().find("mend-gmon: gmon.out is " + GetParam().fault)) << errors();
  EXPECT_EQ(errors().size() - 1, errors().find('\n')) << "not one line: " << errors();
  EXPECT_EQ(GetParam().bytes, contents("gmon.out"));
  EXPECT_EQ(written, fs::last_write_time(path("gmon.out")));
  expectFiles({"gmon.out"});
}

INSTANTIATE_TEST_SUITE_P(BadFiles, MendGmonBadFileTest, testing::ValuesIn(badFiles),
                         testing::PrintToStringParamName());

}  // namespace
