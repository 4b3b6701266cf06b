// mend_gmon_test.cpp: tests of mend-gmon, on MinGW-w64 profiles and on bad
// files that the tests make themselves: the checks and the bytes to mend,
// then the real program on files, started as a user starts it, without a
// shell, through the emulator of a cross build when there is one.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "mingw_gmon.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#endif

std::ostream &operator<<(std::ostream &out, const ByteRun &run) {
  return out << run.size << " bytes at " << run.offset;
}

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
// Padding already zero in some arcs, and not wholly cleared in others.
const std::vector<ArcRecord> mixedArcs = {
    {2, 2}, {6, 0}, {16, 0x01000000}, {1, 0x00010100}, {4, 0}};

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

// Tests that a 32-bit profile is told apart, and is no 64-bit one.
TEST(ProfileFaultTest, TellsA32BitProfileApart) {
  EXPECT_TRUE(isProfile32(profile32()));
  EXPECT_FALSE(isProfile32(racineProfile));
  EXPECT_EQ("a 32-bit profile: only a 64-bit program's profile has padding to mend",
            profileFault(profile32()));
}

// Tests that whole profiles, with or without arcs or histogram, have no fault.
TEST(ProfileFaultTest, FindsNoneInAWholeProfile) {
  EXPECT_EQ(std::nullopt, profileFault(racineProfile));
  EXPECT_EQ(std::nullopt, profileFault(profileOf(64, mendedArcs)));
  EXPECT_EQ(std::nullopt, profileFault(profileOf(64, {})));
  EXPECT_EQ(std::nullopt, profileFault(profileOf(0, {{1, 7}})));
}

// Tests that the bytes to mend are exactly the padding bytes that are not
// zero yet: none of a count, of an address, or of padding already clear.
TEST(UnclearedPaddingTest, FindsTheNonZeroPaddingBytesOnly) {
  // Arcs start after the 104 bytes of header and histogram, 24 bytes apart,
  // with their padding 20 bytes in.
  const std::vector<ByteRun> mixed = {{124, 1}, {175, 1}, {197, 2}};
  EXPECT_EQ(mixed, unclearedPadding(profileOf(64, mixedArcs)));
  EXPECT_EQ((std::vector<ByteRun>{{60, 4}}), unclearedPadding(profileOf(0, {{7, 0xffffffff}})));
  EXPECT_EQ(std::vector<ByteRun>{}, unclearedPadding(profileOf(64, mendedArcs)));
  EXPECT_EQ(std::vector<ByteRun>{}, unclearedPadding(profileOf(64, {})));
}

// Tests that zeroing the runs found mends each profile whole.
TEST(UnclearedPaddingTest, MendsTheProfileWhenZeroed) {
  for (const auto &[name, arcs] :
       {std::pair{"racine.exe's", unmendedArcs}, std::pair{"mixed", mixedArcs},
        std::pair{"mended", mendedArcs}}) {
    SCOPED_TRACE(name);
    Bytes profile = profileOf(64, arcs);
    for (const ByteRun &run : unclearedPadding(profile)) {
      std::fill_n(profile.begin() + static_cast<std::ptrdiff_t>(run.offset), run.size, 0);
    }
    EXPECT_EQ(profileOf(64, mendedArcs), profile);
  }
}

/* ---------------------------- The program -------------------------------- */

// mend-gmon as this build runs its programs: after the emulator that runs a
// cross build's programs, if there is one.
const std::vector<std::string> mendGmon = {MEND_GMON_COMMAND};

// A run longer than this has hung, on a FIFO say: it is ended and fails.
constexpr std::chrono::seconds hangLimit{60};

#if defined(_WIN32)
// `argument` quoted as Windows' C runtime splits a command line.
std::string quoted(const std::string &argument) {
  std::string text = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    text += c;
  }
  text.append(2 * backslashes, '\\');
  return text + "\"";
}

// Runs `command` in `folder`, its standard output and error sent to the
// files named; its exit status, or -1 when it could not start or hung.
int spawn(const std::vector<std::string> &command, const fs::path &folder, const fs::path &output,
          const fs::path &errors) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto create = [&](const fs::path &file) {
    return CreateFileA(file.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = create(output);
  startup.hStdError = create(errors);
  std::string line;
  for (const std::string &word : command) {
    line += (line.empty() ? "" : " ") + quoted(word);
  }
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      folder.string().c_str(), &startup, &process) != 0;
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  if (!started) {
    ADD_FAILURE() << "cannot start " << line << ": error " << GetLastError();
    return -1;
  }
  const auto limit = static_cast<DWORD>(std::chrono::milliseconds(hangLimit).count());
  const bool hung = WaitForSingleObject(process.hProcess, limit) == WAIT_TIMEOUT;
  if (hung) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    ADD_FAILURE() << line << " hung, and was ended";
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return hung ? -1 : static_cast<int>(status);
}
#else
// Runs `command` in `folder`, its standard output and error sent to the
// files named; its exit status, or -1 when it could not start, was killed or
// hung.
int spawn(std::vector<std::string> command, const fs::path &folder, const fs::path &output,
          const fs::path &errors) {
  std::vector<char *> argv(command.size());
  std::transform(command.begin(), command.end(), argv.begin(),
                 [](std::string &word) { return word.data(); });
  argv.push_back(nullptr);
  const std::string folderName = folder.string();
  const std::string outputName = output.string();
  const std::string errorsName = errors.string();
  const pid_t child = fork();
  if (child == 0) {
    // Only what is safe between fork and exec.
    const int out = open(outputName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errorsName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0 && err >= 0 && dup2(out, STDOUT_FILENO) >= 0 && dup2(err, STDERR_FILENO) >= 0 &&
        chdir(folderName.c_str()) == 0) {
      execvp(argv[0], argv.data());
    }
    _exit(127);
  }
  if (child < 0) {
    ADD_FAILURE() << "cannot start " << command[0] << ": " << std::strerror(errno);
    return -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + hangLimit;
  int wait = 0;
  while (waitpid(child, &wait, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &wait, 0);
      ADD_FAILURE() << command[0] << " hung, and was killed";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
}
#endif

// What a run of mend-gmon did: its status, and what it wrote on standard
// output and on standard error, without the CRs of a Windows console's line
// ends.
struct Outcome {
  int status;
  std::string output;
  std::string errors;
  bool operator==(const Outcome &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Outcome &outcome) {
  return out << "status " << outcome.status << ", output \"" << outcome.output << "\", errors \""
             << outcome.errors << "\"";
}

// A run that mends, or finds nothing to mend, silently.
const Outcome mended{0, "", ""};

// A refusal: status 1 and one line on standard error.
Outcome refused(const std::string &line) { return {1, "", "mend-gmon: " + line + "\n"}; }

// Runs the real mend-gmon on files in a scratch folder of each test's own.
class MendGmonProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto *test = testing::UnitTest::GetInstance()->current_test_info();
    scratch_ =
        fs::current_path() / "scratch" / "mend-gmon" / test->test_suite_name() / test->name();
    fs::remove_all(scratch_);
    fs::create_directories(folder());
  }

  // The folder that mend-gmon runs in, which holds the test's files and no
  // others.
  [[nodiscard]] fs::path folder() const { return scratch_ / "files"; }
  [[nodiscard]] fs::path path(const std::string &name) const { return folder() / name; }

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

  // Runs mend-gmon with `arguments` in folder().
  [[nodiscard]] Outcome run(const std::vector<std::string> &arguments) const {
    std::vector<std::string> command = mendGmon;
    command.insert(command.end(), arguments.begin(), arguments.end());
    const int status = spawn(command, folder(), scratch_ / "stdout.txt", scratch_ / "stderr.txt");
    return {status, textOf(scratch_ / "stdout.txt"), textOf(scratch_ / "stderr.txt")};
  }

  // folder() holds exactly these files.
  void expectFiles(std::vector<std::string> expected) const {
    std::vector<std::string> names;
    std::transform(
        fs::directory_iterator(folder()), fs::directory_iterator(), std::back_inserter(names),
        [](const fs::directory_entry &entry) { return entry.path().filename().string(); });
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, names);
  }

 private:
  // The text of `file`, without the CRs of a Windows console's line ends.
  static std::string textOf(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::string text;
    std::copy_if(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(),
                 std::back_inserter(text), [](char c) { return c != '\r'; });
    return text;
  }

  fs::path scratch_;
};

const std::string usage =
    "usage: mend-gmon [--] [FILE]\n"
    "       mend-gmon --help | --version\n";

// Tests that the named profile is mended in place, silently, where some of
// its padding was already zero, and that no other file is made.
TEST_F(MendGmonProgramTest, MendsTheNamedProfile) {
  write("racine.gmon", profileOf(64, mixedArcs));
  EXPECT_EQ(mended, run({"racine.gmon"}));
  EXPECT_EQ(profileOf(64, mendedArcs), contents("racine.gmon"));
  expectFiles({"racine.gmon"});
}

// Tests that with no file named, or only `--`, it mends gmon.out in the
// current folder.
TEST_F(MendGmonProgramTest, MendsGmonOutByDefault) {
  for (const std::vector<std::string> &arguments : {std::vector<std::string>{}, {"--"}}) {
    SCOPED_TRACE(arguments.size());
    write("gmon.out", racineProfile);
    EXPECT_EQ(mended, run(arguments));
    EXPECT_EQ(profileOf(64, mendedArcs), contents("gmon.out"));
    expectFiles({"gmon.out"});
  }
}

// Tests that a profile with nothing to mend is not even written: its time
// stays.
TEST_F(MendGmonProgramTest, LeavesAMendedProfileUntouched) {
  write("gmon.out", profileOf(64, mendedArcs));
  const auto written = fs::last_write_time(path("gmon.out"));
  EXPECT_EQ(mended, run({"gmon.out"}));
  EXPECT_EQ(profileOf(64, mendedArcs), contents("gmon.out"));
  EXPECT_EQ(written, fs::last_write_time(path("gmon.out")));
}

// Tests that a 32-bit profile, whose counts are true as they are, is left
// untouched with a word that there is nothing to mend, and status 0.
TEST_F(MendGmonProgramTest, SaysA32BitProfileNeedsNoMending) {
  write("gmon.out", profile32());
  const auto written = fs::last_write_time(path("gmon.out"));
  EXPECT_EQ((Outcome{0,
                     "mend-gmon: gmon.out is a 32-bit profile, whose counts need no mending; it "
                     "is left as it was\n",
                     ""}),
            run({"gmon.out"}));
  EXPECT_EQ(profile32(), contents("gmon.out"));
  EXPECT_EQ(written, fs::last_write_time(path("gmon.out")));
}

// Tests that a missing file is an error that says why, and is not created.
TEST_F(MendGmonProgramTest, RejectsAMissingFile) {
  const Outcome outcome = run({"missing.out"});
  EXPECT_EQ(1, outcome.status);
  EXPECT_EQ(0U, outcome.errors.find("mend-gmon: missing.out cannot be opened: ")) << outcome;
  expectFiles({});
}

// Tests that a directory is refused with a line that says what it is.
TEST_F(MendGmonProgramTest, RefusesADirectory) {
  fs::create_directory(path("folder"));
  EXPECT_EQ(refused("folder is a directory, not a profile; it is left as it was"), run({"folder"}));
  expectFiles({"folder"});
}

// Tests that a read-only profile is left as it was, even by the superuser,
// who could write it.
TEST_F(MendGmonProgramTest, LeavesAReadOnlyProfileAsItWas) {
  write("gmon.out", racineProfile);
  const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(path("gmon.out"), readOnly);
  const auto written = fs::last_write_time(path("gmon.out"));
  EXPECT_EQ(refused("gmon.out is read-only; it is left as it was"), run({"gmon.out"}));
  EXPECT_EQ(racineProfile, contents("gmon.out"));
  EXPECT_EQ(written, fs::last_write_time(path("gmon.out")));
  EXPECT_EQ(readOnly, fs::status(path("gmon.out")).permissions() & fs::perms::all);
  fs::permissions(path("gmon.out"), fs::perms::owner_write, fs::perm_options::add);
}

// Tests that a file larger than any profile is refused unread, and that one
// just small enough is read and checked.
TEST_F(MendGmonProgramTest, RefusesAFileTooLargeForAProfile) {
  const std::pair<std::size_t, std::string> cases[] = {
      {largestProfile, "is not a MinGW-w64 profile: its version is 0x0, not 0x51879"},
      {largestProfile + 1, "is too large for a profile: " + std::to_string(largestProfile + 1) +
                               " bytes, where a MinGW-w64 profile takes at most " +
                               std::to_string(largestProfile)}};
  for (const auto &[size, fault] : cases) {
    SCOPED_TRACE(size);
    write("gmon.out", {});
    fs::resize_file(path("gmon.out"), size);
    EXPECT_EQ(refused("gmon.out " + fault + "; it is left as it was"), run({"gmon.out"}));
    EXPECT_EQ(size, fs::file_size(path("gmon.out")));
  }
}

// Tests `--help` and `--version`: each says its part on standard output,
// with status 0, and mends nothing.
TEST_F(MendGmonProgramTest, GivesHelpAndVersion) {
  write("gmon.out", racineProfile);
  const std::string helpStart = usage + "\nZeroes, in place, the padding after each call count";
  Outcome help = run({"--help"});
  help.output.resize(std::min(help.output.size(), helpStart.size()));
  EXPECT_EQ((Outcome{0, helpStart, ""}), help);
  EXPECT_EQ((Outcome{0, "mend-gmon (racine) " RACINE_VERSION "\n", ""}), run({"--version"}));
  EXPECT_EQ(racineProfile, contents("gmon.out"));
}

// Tests that after `--` a file may be named like an option.
TEST_F(MendGmonProgramTest, TakesAFileNamedLikeAnOptionAfterDoubleDash) {
  for (const char *name : {"-x", "--help", "--"}) {
    SCOPED_TRACE(name);
    write(name, racineProfile);
    EXPECT_EQ(mended, run({"--", name}));
    EXPECT_EQ(profileOf(64, mendedArcs), contents(name));
  }
}

// Tests that wrong arguments give the usage on standard error, status 2, and
// leave gmon.out as it was.
TEST_F(MendGmonProgramTest, GivesTheUsageForWrongArguments) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-x"}, "mend-gmon: unknown option '-x'\n"},
      {{"--bogus", "gmon.out"}, "mend-gmon: unknown option '--bogus'\n"},
      {{"gmon.out", "--verbose"}, "mend-gmon: unknown option '--verbose'\n"},
      {{"a", "b"}, "mend-gmon: one FILE at most\n"},
      {{"gmon.out", "--", "gmon.out"}, "mend-gmon: one FILE at most\n"}};
  write("gmon.out", racineProfile);
  for (const auto &[arguments, complaint] : cases) {
    SCOPED_TRACE(complaint);
    EXPECT_EQ((Outcome{2, "", complaint + usage}), run(arguments));
    EXPECT_EQ(racineProfile, contents("gmon.out"));
  }
}

class MendGmonBadFileTest : public MendGmonProgramTest,
                            public testing::WithParamInterface<BadFile> {};

// Tests that each bad file gets one line naming it and what is wrong, status
// 1, and is left exactly as it was.
TEST_P(MendGmonBadFileTest, RejectsItAndLeavesItAsItWas) {
  write("gmon.out", GetParam().bytes);
  const auto written = fs::last_write_time(path("gmon.out"));
  const Outcome outcome = run({"gmon.out"});
  EXPECT_EQ(1, outcome.status);
  EXPECT_EQ(0U, outcome.errors.find("mend-gmon: gmon.out is " + GetParam().fault)) << outcome;
  EXPECT_EQ(outcome.errors.size() - 1, outcome.errors.find('\n')) << "not one line: " << outcome;
  EXPECT_EQ(GetParam().bytes, contents("gmon.out"));
  EXPECT_EQ(written, fs::last_write_time(path("gmon.out")));
  expectFiles({"gmon.out"});
}

INSTANTIATE_TEST_SUITE_P(BadFiles, MendGmonBadFileTest, testing::ValuesIn(badFiles),
                         testing::PrintToStringParamName());

/* -------------------- Files that only POSIX systems have ------------------ */

#if !defined(_WIN32)
// What stays of a file's identity through its mend.
struct Identity {
  dev_t device;
  ino_t inode;
  nlink_t links;
  uid_t owner;
  gid_t group;
  mode_t mode;
  bool operator==(const Identity &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Identity &file) {
  return out << "inode " << file.inode << ", " << file.links << " links, owner " << file.owner
             << ":" << file.group << ", mode " << std::oct << file.mode << std::dec;
}

Identity identityOf(const fs::path &file) {
  struct stat status {};
  EXPECT_EQ(0, stat(file.c_str(), &status)) << file << ": " << std::strerror(errno);
  return {status.st_dev, status.st_ino, status.st_nlink,
          status.st_uid, status.st_gid, status.st_mode};
}
#endif

// Tests that the mended profile keeps its inode, its hard links, its mode and
// its owner, another user when the tests run as root.
TEST_F(MendGmonProgramTest, KeepsTheProfilesIdentity) {
#if defined(_WIN32)
  GTEST_SKIP() << "owners, modes and hard links are POSIX's, left out on Windows";
#else
  write("gmon.out", racineProfile);
  ASSERT_EQ(0, chmod(path("gmon.out").c_str(), 0604));
  if (geteuid() == 0) {
    ASSERT_EQ(0, chown(path("gmon.out").c_str(), 4242, 4343)) << std::strerror(errno);
  }
  fs::create_hard_link(path("gmon.out"), path("other-name"));
  const Identity before = identityOf(path("gmon.out"));
  EXPECT_EQ(mended, run({"gmon.out"}));
  EXPECT_EQ(before, identityOf(path("gmon.out")));
  EXPECT_EQ(profileOf(64, mendedArcs), contents("other-name"));
  expectFiles({"gmon.out", "other-name"});
#endif
}

// Tests that a profile named through a symbolic link is mended where the
// link leads, and the link stays.
TEST_F(MendGmonProgramTest, MendsTheTargetOfASymbolicLink) {
#if defined(_WIN32)
  GTEST_SKIP() << "symbolic links are left out on Windows";
#else
  fs::create_directory(path("runs"));
  write("runs/racine.gmon", racineProfile);
  fs::create_symlink("runs/racine.gmon", path("gmon.out"));
  EXPECT_EQ(mended, run({}));
  EXPECT_TRUE(fs::is_symlink(path("gmon.out")));
  EXPECT_EQ(fs::path("runs/racine.gmon"), fs::read_symlink(path("gmon.out")));
  EXPECT_EQ(profileOf(64, mendedArcs), contents("runs/racine.gmon"));
  expectFiles({"gmon.out", "runs"});
#endif
}

// Tests that a symbolic link planted where a temporary copy could be made is
// never followed nor replaced: the mend makes no file at all.
TEST_F(MendGmonProgramTest, LeavesAPlantedLinkAlone) {
#if defined(_WIN32)
  GTEST_SKIP() << "symbolic links are left out on Windows";
#else
  const Bytes precious = textFile();
  write("gmon.out", racineProfile);
  write("precious", precious);
  const auto written = fs::last_write_time(path("precious"));
  fs::create_symlink("precious", path("gmon.out.mending"));
  EXPECT_EQ(mended, run({}));
  EXPECT_EQ(profileOf(64, mendedArcs), contents("gmon.out"));
  EXPECT_FALSE(fs::is_symlink(path("gmon.out")));
  EXPECT_EQ(precious, contents("precious"));
  EXPECT_EQ(written, fs::last_write_time(path("precious")));
  EXPECT_EQ(fs::path("precious"), fs::read_symlink(path("gmon.out.mending")));
  expectFiles({"gmon.out", "gmon.out.mending", "precious"});
#endif
}

// Tests that a FIFO and a device are refused at once, with a line that says
// what each is, and that the FIFO stays a FIFO.
TEST_F(MendGmonProgramTest, RefusesAFifoAndADevice) {
#if defined(_WIN32)
  GTEST_SKIP() << "FIFOs and /dev/zero are left out on Windows";
#else
  ASSERT_EQ(0, mkfifo(path("fifo").c_str(), 0644)) << std::strerror(errno);
  const std::pair<const char *, const char *> cases[] = {{"fifo", "a FIFO"},
                                                         {"/dev/zero", "a character device"}};
  for (const auto &[name, kind] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(refused(std::string(name) + " is " + kind + ", not a profile; it is left as it was"),
              run({name}));
  }
  EXPECT_EQ(fs::file_type::fifo, fs::status(path("fifo")).type());
  expectFiles({"fifo"});
#endif
}

// Tests that a file that its user may not write is left as it was, with the
// reason. Root may write any file, so it needs another user.
TEST_F(MendGmonProgramTest, LeavesAnotherUsersFileAsItWas) {
#if defined(_WIN32)
  GTEST_SKIP() << "owners are left out on Windows";
#else
  if (geteuid() == 0) {
    GTEST_SKIP() << "root may write any file: this needs a user other than root";
  }
  // Any file of root's that others may read: none of it is a profile, and
  // this user cannot write it anyway.
  EXPECT_EQ(refused("/etc/passwd cannot be opened for writing: Permission denied; it is left as "
                    "it was"),
            run({"/etc/passwd"}));
#endif
}

}  // namespace
