// mend_gmon_test.cpp: tests of mend-gmon, on MinGW-w64 profiles and on bad
// files that the tests make themselves: the checks and the bytes to mend,
// then the real program on files, started as a user starts it, without a
// shell, through the emulator of a cross build when there is one, and on
// Linux with the system made to fail under it on purpose.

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
#include <string_view>
#include <utility>
#include <vector>

#include "crafted_profiles.h"
#include "gmon_layout.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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

std::ostream &operator<<(std::ostream &out, const Layout &layout) { return out << layout.name; }

namespace {

namespace fs = std::filesystem;

// `profile` with the bytes of `runs` zeroed, as its mend leaves it.
Bytes zeroed(Bytes profile, const std::vector<ByteRun> &runs) {
  for (const ByteRun &run : runs) {
    std::fill_n(profile.begin() + static_cast<std::ptrdiff_t>(run.offset), run.size, 0);
  }
  return profile;
}

/* --------------------------- Checks on bytes ----------------------------- */

class ProfileFaultTest : public testing::TestWithParam<Layout> {};

// Tests that each kind of broken file is told apart and said what is wrong
// with, and is no 32-bit profile.
TEST_P(ProfileFaultTest, SaysWhatIsWrong) {
  const std::optional<std::string> fault = profileFault(GetParam().bytes);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(0U, fault->find(GetParam().fault)) << *fault;
  EXPECT_FALSE(isProfile32(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(BrokenProfiles, ProfileFaultTest, testing::ValuesIn(brokenProfiles),
                         testing::PrintToStringParamName());

// Tests that a 32-bit profile is told apart, and is no 64-bit one, from the
// first 16 bytes that hold its version on, whatever its spare word after the
// rate holds, and even when a 64-bit version would start where the file
// ends: shorter, it is too short for any.
TEST(ProfileFaultTest, TellsA32BitProfileApart) {
  EXPECT_FALSE(isProfile32(racineProfile));
  const Bytes whole = profile32();
  const std::pair<const char *, Bytes> starts[] = {
      {"16 bytes", firstBytes(whole, 16)},
      {"20 bytes", firstBytes(whole, 20)},
      {"23 bytes", firstBytes(whole, 23)},
      {"24 bytes", firstBytes(whole, 24)},
      {"whole", whole},
      {"23 bytes, the version at 12 and at 20", firstBytes(withWord(whole, 20, 0x51879), 23)},
      {"its spare word above the version", withWord(whole, 20, 0x51879 + 1)},
  };
  for (const auto &[name, start] : starts) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(isProfile32(start));
    EXPECT_EQ("a 32-bit profile: only a 64-bit program's profile has padding to mend",
              profileFault(start));
  }
  EXPECT_FALSE(isProfile32(firstBytes(whole, 15)));
}

// Tests that a 64-bit profile is told from its first 24 bytes, which end
// with its version, and not from fewer, nor from a 32-bit one's.
TEST(ProfileFaultTest, TellsA64BitProfileFromItsVersion) {
  EXPECT_TRUE(startsAsProfile64(racineProfile));
  EXPECT_TRUE(startsAsProfile64(firstBytes(racineProfile, 24)));
  EXPECT_FALSE(startsAsProfile64(firstBytes(racineProfile, 23)));
  EXPECT_FALSE(startsAsProfile64(profile32()));
}

class WholeProfileTest : public testing::TestWithParam<Layout> {};

// Tests that a whole profile, with or without arcs or histogram, has no
// fault, that the bytes to mend are exactly its padding bytes that are not
// zero yet, none of a count, of an address or of padding already clear, and
// that zeroing them leaves nothing to mend.
TEST_P(WholeProfileTest, FindsThePaddingToZero) {
  EXPECT_EQ(std::nullopt, profileFault(GetParam().bytes));
  EXPECT_FALSE(isProfile32(GetParam().bytes));
  EXPECT_EQ(GetParam().runs, unclearedPadding(GetParam().bytes));
  const Bytes zeroedProfile = zeroed(GetParam().bytes, GetParam().runs);
  EXPECT_EQ(std::nullopt, profileFault(zeroedProfile));
  EXPECT_EQ(std::vector<ByteRun>{}, unclearedPadding(zeroedProfile));
}

INSTANTIATE_TEST_SUITE_P(WholeProfiles, WholeProfileTest, testing::ValuesIn(wholeProfiles),
                         testing::PrintToStringParamName());

// Tests that zeroing racine.exe's runs gives its arcs with the true counts.
TEST(WholeProfileTest, MendsRacinesCounts) {
  EXPECT_EQ(profileOf(64, mendedArcs), zeroed(racineProfile, unclearedPadding(racineProfile)));
}

/* ---------------------------- The program -------------------------------- */

// mend-gmon as this build runs its programs: after the emulator that runs a
// cross build's programs, if there is one.
const std::vector<std::string> mendGmon = {MEND_GMON_COMMAND};

// A run longer than this has hung, on a FIFO say: it is ended and fails.
constexpr std::chrono::seconds hangLimit{60};

// What a run may be given beyond its arguments, as a user's shell or the
// system could give it. A Windows run takes none of it, and is given no
// standard input at all.
struct Conditions {
  // NAME=value, set in the run's environment over the tests' own.
  std::vector<std::string> environment = {};
  // Standard output on /dev/full, whose writes fail for want of space.
  bool fullOutput = false;
  // Standard input closed, as `<&-` leaves it.
  bool closedInput = false;
  // A limit on the size of the files that it writes, with SIGXFSZ ignored,
  // so that a write beyond it fails instead.
  std::optional<std::uint64_t> fileSizeLimit = std::nullopt;
  // A limit on the size of its address space, which the next allocation
  // beyond it fails, as when memory runs out.
  std::optional<std::uint64_t> addressSpaceLimit = std::nullopt;
  // Run as user nobody, when the tests run as root, from copies of what
  // nobody cannot reach.
  bool asNobody = false;
  // Started with an empty argument vector, without even the program's name
  // (to which Linux 5.18 and later add an empty one), as a program may
  // start another; only where the program is started itself, with no
  // emulator.
  bool noArgumentVector = false;
};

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
          const fs::path &errors, const Conditions & /*conditions*/) {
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
// Makes this process `user`, with that user's group and no other; false
// when it cannot. Safe between fork and exec.
bool become(const passwd &user) {
  return setgroups(0, nullptr) == 0 && setgid(user.pw_gid) == 0 && setuid(user.pw_uid) == 0;
}

// Whether `user` may reach `path`: enter every folder on its way, and read
// it, enter it too when it is a folder, and run it when `run`. A child that
// becomes the user tries.
bool reachableBy(const passwd &user, const fs::path &path, bool run) {
  const int mode = R_OK | (run || fs::is_directory(path) ? X_OK : 0);
  const pid_t child = fork();
  if (child == 0) {
    _exit(become(user) && access(path.c_str(), mode) == 0 ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Lets everyone read `path`, enter it and what it holds when it is a folder,
// and run it when its owner may.
void openToAll(const fs::path &path) {
  const auto readable = fs::perms::group_read | fs::perms::others_read;
  const auto runnable = fs::perms::group_exec | fs::perms::others_exec;
  const auto open = [&](const fs::path &file) {
    const bool runs = fs::is_directory(file) ||
                      (fs::status(file).permissions() & fs::perms::owner_exec) != fs::perms::none;
    fs::permissions(file, readable | (runs ? runnable : fs::perms::none), fs::perm_options::add);
  };
  open(path);
  if (fs::is_directory(path)) {
    std::for_each(fs::recursive_directory_iterator(path), fs::recursive_directory_iterator(),
                  [&](const fs::directory_entry &entry) { open(entry.path()); });
  }
}

// A command that `user` may run: the programs and folders that it names and
// that the user cannot reach where they are (a build tree in root's home,
// which only root may enter, or in a folder of mktemp -d), copied into a
// folder of the system's temporary one, which everyone may enter; qemu's
// loader and the target's libraries too, when they are out of reach. The
// copies go with the object.
class CommandForUser {
 public:
  CommandForUser(std::vector<std::string> command, const passwd &user)
      : command_(std::move(command)) {
    for (std::size_t i = 0; i < command_.size(); ++i) {
      const fs::path named = command_[i];
      if (!named.is_absolute() || !fs::exists(named) || reachableBy(user, named, i == 0)) {
        continue;
      }
      // A folder for each, as two of them may share a name.
      const fs::path copy = folder() / std::to_string(i) / named.filename();
      fs::create_directory(copy.parent_path());
      fs::copy(named, copy, fs::copy_options::recursive);
      openToAll(copy.parent_path());
      command_[i] = copy.string();
    }
  }

  CommandForUser(const CommandForUser &) = delete;
  CommandForUser &operator=(const CommandForUser &) = delete;
  CommandForUser(CommandForUser &&) = delete;
  CommandForUser &operator=(CommandForUser &&) = delete;
  ~CommandForUser() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  [[nodiscard]] const std::vector<std::string> &command() const { return command_; }

 private:
  // The folder of the copies, made at the first.
  const fs::path &folder() {
    if (folder_.empty()) {
      std::string made = (fs::temp_directory_path() / "mend-gmon-test.XXXXXX").string();
      EXPECT_NE(nullptr, mkdtemp(made.data())) << made << ": " << std::strerror(errno);
      folder_ = made;
      openToAll(folder_);
    }
    return folder_;
  }

  std::vector<std::string> command_;
  fs::path folder_;
};

// Sets up the child of a fork for `conditions`, with only what is safe
// between fork and exec; false when it cannot.
bool setUp(const Conditions &conditions, const passwd *nobody) {
  // Limits `resource` to `size`, where one is given.
  const auto limited = [](auto resource, std::optional<std::uint64_t> size) {
    const rlimit limit{static_cast<rlim_t>(size.value_or(0)),
                       static_cast<rlim_t>(size.value_or(0))};
    return !size || setrlimit(resource, &limit) == 0;
  };
  if (conditions.closedInput && close(STDIN_FILENO) != 0) {
    return false;
  }
  // A file past its limit fails to grow, rather than end mend-gmon.
  if (conditions.fileSizeLimit && signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
    return false;
  }
  if (!limited(RLIMIT_FSIZE, conditions.fileSizeLimit) ||
      !limited(RLIMIT_AS, conditions.addressSpaceLimit)) {
    return false;
  }
  return !conditions.asNobody || (nobody != nullptr && become(*nobody));
}

// Runs `command` in `folder` under `conditions`, its standard output and
// error sent to the files named; its exit status, or -1 when it could not
// start, was killed or hung. Run as nobody, it runs copies of what nobody
// cannot reach; a child that cannot become that user exits with 127.
int spawn(std::vector<std::string> command, const fs::path &folder, const fs::path &output,
          const fs::path &errors, const Conditions &conditions) {
  const passwd *nobody = conditions.asNobody ? getpwnam("nobody") : nullptr;
  std::optional<CommandForUser> forNobody;
  if (nobody != nullptr) {
    command = forNobody.emplace(std::move(command), *nobody).command();
  }
  std::vector<char *> argv(conditions.noArgumentVector ? 0 : command.size());
  std::transform(command.begin(), command.begin() + static_cast<std::ptrdiff_t>(argv.size()),
                 argv.begin(), [](std::string &word) { return word.data(); });
  argv.push_back(nullptr);
  std::vector<std::string> environment = conditions.environment;
  for (char **variable = environ; *variable != nullptr; ++variable) {
    const std::string_view name(*variable, std::strcspn(*variable, "="));
    if (std::none_of(conditions.environment.begin(), conditions.environment.end(),
                     [name](const std::string &set) {
                       return set.starts_with(name) && set[name.size()] == '=';
                     })) {
      environment.emplace_back(*variable);
    }
  }
  std::vector<char *> envp(environment.size());
  std::transform(environment.begin(), environment.end(), envp.begin(),
                 [](std::string &variable) { return variable.data(); });
  envp.push_back(nullptr);
  const std::string folderName = folder.string();
  const std::string outputName = conditions.fullOutput ? "/dev/full" : output.string();
  // Standard error is a pipe, which no limit on a file's size cuts short.
  int errorsPipe[2];
  if (pipe2(errorsPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot make a pipe: " << std::strerror(errno);
    return -1;
  }
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outputName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0 && dup2(out, STDOUT_FILENO) >= 0 && dup2(errorsPipe[1], STDERR_FILENO) >= 0 &&
        chdir(folderName.c_str()) == 0 && setUp(conditions, nobody)) {
      execvpe(command[0].c_str(), argv.data(), envp.data());
    }
    _exit(127);
  }
  close(errorsPipe[1]);
  if (child < 0) {
    close(errorsPipe[0]);
    ADD_FAILURE() << "cannot start " << command[0] << ": " << std::strerror(errno);
    return -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + hangLimit;
  int wait = 0;
  while (waitpid(child, &wait, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &wait, 0);
      close(errorsPipe[0]);
      ADD_FAILURE() << command[0] << " hung, and was killed";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The few lines that it wrote wait in the pipe.
  std::ofstream errorsFile(errors, std::ios::binary);
  char buffer[4096];
  for (ssize_t got = 0; (got = read(errorsPipe[0], buffer, sizeof buffer)) > 0;) {
    errorsFile.write(buffer, got);
  }
  close(errorsPipe[0]);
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

  // Writes `bytes` to the scratch file `name`, dated well in the past.
  void write(const std::string &name, const Bytes &bytes) const {
    std::ofstream(path(name), std::ios::binary) << std::string(bytes.begin(), bytes.end());
    backdate(name);
  }

  // Dates the scratch file `name` a day back, so that a file rewritten since
  // shows a newer time.
  void backdate(const std::string &name) const {
    fs::last_write_time(path(name), fs::file_time_type::clock::now() - std::chrono::hours(24));
  }

  // The bytes of the file `name`, read a block at a time: a byte at a time
  // took a second for a profile of 32 MiB.
  [[nodiscard]] Bytes contents(const std::string &name) const {
    std::ifstream file(path(name), std::ios::binary);
    Bytes bytes;
    char block[1 << 16];
    while (file.read(block, sizeof block) || file.gcount() > 0) {
      bytes.insert(bytes.end(), block, block + file.gcount());
    }
    return bytes;
  }

  // Runs mend-gmon with `arguments` in folder(), under `conditions`.
  [[nodiscard]] Outcome run(const std::vector<std::string> &arguments,
                            const Conditions &conditions = {}) const {
    std::vector<std::string> command = mendGmon;
    command.insert(command.end(), arguments.begin(), arguments.end());
    fs::remove(scratch_ / "stdout.txt");
    const int status =
        spawn(command, folder(), scratch_ / "stdout.txt", scratch_ / "stderr.txt", conditions);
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

// Tests that with no file named, or only `--`, or started with no argument
// vector at all, it mends gmon.out in the current folder.
TEST_F(MendGmonProgramTest, MendsGmonOutByDefault) {
  struct Start {
    const char *how;
    std::vector<std::string> arguments;
    Conditions conditions;
  };
  const Start starts[] = {{"with no argument", {}, {}},
                          {"with --", {"--"}, {}},
                          {"with no argument vector", {}, {.noArgumentVector = true}}};
#if defined(_WIN32)
  // A Windows program is given a command line, which names it.
  const bool startsBare = false;
#else
  // Not where an emulator is started, rather than mend-gmon.
  const bool startsBare = mendGmon.size() == 1;
#endif
  for (const Start &start : starts) {
    SCOPED_TRACE(start.how);
    if (start.conditions.noArgumentVector && !startsBare) {
      continue;
    }
    write("gmon.out", racineProfile);
    EXPECT_EQ(mended, run(start.arguments, start.conditions));
    EXPECT_EQ(profileOf(64, mendedArcs), contents("gmon.out"));
    expectFiles({"gmon.out"});
  }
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

// Tests that a file named `-`, or starting with `+`, is a file, not an
// option.
TEST_F(MendGmonProgramTest, TakesADashOrAPlusForAFileName) {
  for (const char *name : {"-", "+gmon.out", "+"}) {
    SCOPED_TRACE(name);
    write(name, racineProfile);
    EXPECT_EQ(mended, run({name}));
    EXPECT_EQ(profileOf(64, mendedArcs), contents(name));
  }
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
      {{"-xy"}, "mend-gmon: unknown option '-x'\n"},
      {{"--bogus", "gmon.out"}, "mend-gmon: unknown option '--bogus'\n"},
      {{"gmon.out", "--verbose"}, "mend-gmon: unknown option '--verbose'\n"},
      {{"--version=1"}, "mend-gmon: '--version' takes no value\n"},
      {{"--help=x", "gmon.out"}, "mend-gmon: '--help' takes no value\n"},
      {{"a", "b"}, "mend-gmon: one FILE at most\n"},
      {{"gmon.out", "--", "gmon.out"}, "mend-gmon: one FILE at most\n"}};
  write("gmon.out", racineProfile);
  for (const auto &[arguments, complaint] : cases) {
    SCOPED_TRACE(complaint);
    EXPECT_EQ((Outcome{2, "", complaint + usage}), run(arguments));
    EXPECT_EQ(racineProfile, contents("gmon.out"));
  }
}

class MendGmonWholeProfileTest : public MendGmonProgramTest,
                                 public testing::WithParamInterface<Layout> {};

// Tests that each whole profile is mended in place, silently, where some of
// its padding may be zero already, that one with nothing to mend is not even
// written, its time staying, and that no other file is made.
TEST_P(MendGmonWholeProfileTest, MendsItInPlace) {
  write("racine.gmon", GetParam().bytes);
  const auto written = fs::last_write_time(path("racine.gmon"));
  EXPECT_EQ(mended, run({"racine.gmon"}));
  EXPECT_EQ(zeroed(GetParam().bytes, GetParam().runs), contents("racine.gmon"));
  if (GetParam().runs.empty()) {
    EXPECT_EQ(written, fs::last_write_time(path("racine.gmon")));
  }
  expectFiles({"racine.gmon"});
}

INSTANTIATE_TEST_SUITE_P(WholeProfiles, MendGmonWholeProfileTest, testing::ValuesIn(wholeProfiles),
                         testing::PrintToStringParamName());

class MendGmonBadFileTest : public MendGmonProgramTest,
                            public testing::WithParamInterface<Layout> {};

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

INSTANTIATE_TEST_SUITE_P(BrokenProfiles, MendGmonBadFileTest, testing::ValuesIn(brokenProfiles),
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

/* ---------------------- Files of POSIX systems' own ---------------------- */

#if !defined(_WIN32)
// How a file that is not a profile comes to be where mend-gmon looks.
enum class Made { AlreadyThere, Fifo, Socket, BlockDevice };

struct SpecialFile {
  // As mend-gmon is given it.
  const char *name;
  Made made;
  // What mend-gmon says of it, after its name.
  const char *words;
};

std::ostream &operator<<(std::ostream &out, const SpecialFile &file) { return out << file.name; }

const SpecialFile specialFiles[] = {
    {"fifo", Made::Fifo, "is a FIFO, not a profile; it is left as it was"},
    {"/dev/zero", Made::AlreadyThere, "is a character device, not a profile; it is left as it was"},
    {"socket", Made::Socket, "is a socket, not a profile; it is left as it was"},
    {"block-device", Made::BlockDevice, "is a block device, not a profile; it is left as it was"},
    // A regular file of size 0 that reads as mend-gmon's own memory, from
    // its first page, which is never mapped.
    {"/proc/self/mem", Made::AlreadyThere,
     "cannot be read: Input/output error; it is left as it was"},
    // A regular file of size 0 that holds the program's name.
    {"/proc/self/comm", Made::AlreadyThere, "changed size while it was read; it is left as it was"},
};

// Binds a UNIX socket at `file`, named from inside its folder: a socket's
// path takes at most 107 bytes, fewer than a build folder's may.
void makeSocket(const fs::path &file) {
  const fs::path here = fs::current_path();
  fs::current_path(file.parent_path());
  const std::string name = file.filename().string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(name.size(), sizeof address.sun_path);
  std::copy(name.begin(), name.end(), std::begin(address.sun_path));
  const int socketDescriptor = socket(AF_UNIX, SOCK_STREAM, 0);
  // The C library's sockaddr_un is one of the forms that bind takes.
  const auto *bound = reinterpret_cast<const sockaddr *>(&address);  // NOLINT
  EXPECT_EQ(0, bind(socketDescriptor, bound, sizeof address)) << std::strerror(errno);
  close(socketDescriptor);
  fs::current_path(here);
}

class MendGmonSpecialFileTest : public MendGmonProgramTest,
                                public testing::WithParamInterface<SpecialFile> {
 protected:
  // Makes the FIFO or the socket `file` at `made`.
  static void make(const SpecialFile &file, const std::string &made) {
    if (file.made == Made::Fifo) {
      ASSERT_EQ(0, mkfifo(made.c_str(), 0644)) << std::strerror(errno);
    }
    if (file.made == Made::Socket) {
      ASSERT_NO_FATAL_FAILURE(makeSocket(made));
    }
  }
};

// Tests that each file that is not a regular one, or not one that reads as
// its size says, is refused with a line that names it and says what it is
// or what went wrong, and that a file made here stays what it was.
TEST_P(MendGmonSpecialFileTest, RefusesItSayingWhatItIs) {
  const SpecialFile &file = GetParam();
  const std::string made = path(file.name).string();
  if (file.made == Made::BlockDevice && mknod(made.c_str(), S_IFBLK | 0644, makedev(7, 0)) != 0) {
    GTEST_SKIP() << "this user may not make a device (mknod: " << std::strerror(errno)
                 << "): that takes root, outside a container that forbids it";
  }
  ASSERT_NO_FATAL_FAILURE(make(file, made));
  const auto kind = fs::symlink_status(made).type();
  EXPECT_EQ(refused(std::string(file.name) + " " + file.words), run({file.name}));
  if (file.made != Made::AlreadyThere) {
    EXPECT_EQ(kind, fs::symlink_status(made).type());
    expectFiles({file.name});
  }
}

INSTANTIATE_TEST_SUITE_P(SpecialFiles, MendGmonSpecialFileTest, testing::ValuesIn(specialFiles),
                         [](const testing::TestParamInfo<SpecialFile> &info) {
                           std::string name = fs::path(info.param.name).filename().string();
                           std::erase(name, '-');
                           return name;
                         });
#endif

// Tests that the program that runs mend-gmon, running, cannot be opened for
// writing, and is left as it was with the system's words for why.
TEST_F(MendGmonProgramTest, RefusesARunningProgram) {
  const std::string &running = mendGmon.front();
#if defined(_WIN32)
  const std::string why = "Permission denied";
#else
  const std::string why = "Text file busy";
  // Checked for writing, a running program gives ETXTBSY; another user's,
  // EACCES.
  if (access(running.c_str(), W_OK) != 0 && errno == EACCES) {
    GTEST_SKIP() << running << " is another user's: this user may not write it anyway";
  }
#endif
  const Bytes program = contents(running);
  EXPECT_EQ(refused(running + " cannot be opened for writing: " + why + "; it is left as it was"),
            run({running}));
  EXPECT_EQ(program, contents(running));
}

// Tests that a file that its user may not write is left as it was, with the
// reason. Root may write any file, so root runs mend-gmon as user nobody,
// from a copy when the build tree lies out of nobody's reach.
TEST_F(MendGmonProgramTest, LeavesAnotherUsersFileAsItWas) {
#if defined(_WIN32)
  GTEST_SKIP() << "owners are left out on Windows";
#else
  Conditions conditions;
  if (geteuid() == 0) {
    if (getpwnam("nobody") == nullptr) {
      GTEST_SKIP() << "root may write any file, and there is no user nobody to run mend-gmon as";
    }
    conditions.asNobody = true;
  }
  // Any file of root's that others may read: none of it is a profile, and
  // no other user may write it.
  const Bytes before = contents("/etc/passwd");
  EXPECT_EQ(refused("/etc/passwd cannot be opened for writing: Permission denied; it is left as "
                    "it was"),
            run({"/etc/passwd"}, conditions))
      << "(status 127: nobody could not start the copy of mend-gmon made for it in the system's "
         "temporary folder)";
  EXPECT_EQ(before, contents("/etc/passwd"));
#endif
}

// Tests that a profile that only its group may write is mended by root, who
// may write it, and refused to its owner, who may not.
TEST_F(MendGmonProgramTest, TakesAGroupsWritePermissionForOne) {
#if defined(_WIN32)
  GTEST_SKIP() << "modes are left out on Windows";
#else
  write("gmon.out", racineProfile);
  fs::permissions(path("gmon.out"), fs::perms::group_read | fs::perms::group_write);
  const Outcome outcome = run({"gmon.out"});
  fs::permissions(path("gmon.out"), fs::perms::owner_read | fs::perms::owner_write);
  const bool root = geteuid() == 0;
  EXPECT_EQ(root ? mended
                 : refused("gmon.out cannot be opened for writing: Permission denied; it is left "
                           "as it was"),
            outcome);
  EXPECT_EQ(root ? profileOf(64, mendedArcs) : racineProfile, contents("gmon.out"));
#endif
}

/* ------------------------ The system, made to fail ----------------------- */

// A call that mend-gmon makes of the system, made to fail by the tests'
// preloaded library.
struct Injected {
  // As the library names it: open, fstat, read, pwrite, fsync, close, fputs
  // or fflush.
  const char *call;
  // The errno it fails with; 0 for a short count instead, movesNothing for
  // a count of 0.
  int error;
  // Which of its calls fails, counted from 1.
  int at = 1;
  // For a read: the bytes that the file grows by just before it, instead.
  std::size_t grow = 0;
};

// The library's errno for a read or write that moves nothing and returns 0.
constexpr int movesNothing = -1;

// What is put in the file's place between mend-gmon's look at its name and
// its open.
enum class SwapIn { Nothing, Fifo, LinkToDevice };

// What a run leaves of gmon.out.
enum class Left {
  AsItWas,     // the same bytes, the same time
  Mended,      // its padding zeroed
  Unfinished,  // a profile that running mend-gmon again mends
  Swapped,     // what was put in its place, unread
  Grown,       // the same bytes, then the zeroes that it grew by
};

// Two arcs whose padding is four bytes to zero each, the last ones of the
// file: a short write moves part of a run.
const Bytes paddedProfile = profileOf(0, {{2, 0xffffffff}, {6, 0x01010101}});
const Bytes paddedProfileMended = profileOf(0, {{2, 0}, {6, 0}});

struct SystemCase {
  const char *name;
  // Written as gmon.out, and then made this long, when it is not 0, by
  // zeroes at its end that take no room on the disk.
  Bytes profile = paddedProfile;
  std::size_t sizedTo = 0;
  std::vector<std::string> arguments = {"gmon.out"};
  std::optional<Injected> injected = std::nullopt;
  Conditions conditions = {};
  SwapIn swapIn = SwapIn::Nothing;
  Left left = Left::Mended;
  Outcome expected = mended;
};

std::ostream &operator<<(std::ostream &out, const SystemCase &c) { return out << c.name; }

// The line of a refusal of gmon.out for `what`, which leaves it as it was.
Outcome leftAsItWas(const std::string &what) {
  return refused("gmon.out " + what + "; it is left as it was");
}

// The line of a mend of gmon.out cut short by `what`.
Outcome unfinished(const std::string &what) {
  return refused("gmon.out " + what +
                 "; its mend may be unfinished: run mend-gmon again to finish it");
}

// The line of an output that could not be written, for `cause`.
Outcome unwritten(const std::string &cause) {
  return refused("cannot write to standard output: " + cause);
}

const SystemCase systemCases[] = {
    {.name = "OpenFails",
     .injected = Injected{"open", EROFS},
     .left = Left::AsItWas,
     .expected = leftAsItWas("cannot be opened for writing: Read-only file system")},
    {.name = "FstatFails",
     .injected = Injected{"fstat", EIO},
     .left = Left::AsItWas,
     .expected = leftAsItWas("cannot be read: Input/output error")},
    {.name = "ReadInterrupted",
     .injected = Injected{"read", EINTR},
     .left = Left::Mended,
     .expected = mended},
    {.name = "ReadShort",
     .injected = Injected{"read", 0},
     .left = Left::Mended,
     .expected = mended},
    {.name = "ReadFails",
     .injected = Injected{"read", EIO},
     .left = Left::AsItWas,
     .expected = leftAsItWas("cannot be read: Input/output error")},
    {.name = "ReadFailsAtTheEnd",
     .injected = Injected{"read", EIO, 2},
     .left = Left::AsItWas,
     .expected = leftAsItWas("cannot be read: Input/output error")},
    {.name = "GrowsBetweenTwoReads",
     .injected = Injected{.call = "read", .error = 0, .at = 2, .grow = 8},
     .left = Left::Grown,
     .expected = leftAsItWas("changed size while it was read")},
    {.name = "MemoryRunsOut",
     .sizedTo = std::size_t{32} << 20U,
     .conditions = {.addressSpaceLimit = std::uint64_t{16} << 20U},
     .left = Left::AsItWas,
     .expected = leftAsItWas("cannot be mended: out of memory")},
    {.name = "PwriteInterrupted",
     .injected = Injected{"pwrite", EINTR},
     .left = Left::Mended,
     .expected = mended},
    {.name = "PwriteShort",
     .injected = Injected{"pwrite", 0, 2},
     .left = Left::Mended,
     .expected = mended},
    {.name = "PwriteFails",
     .injected = Injected{"pwrite", EIO},
     .left = Left::Unfinished,
     .expected = unfinished("cannot be written: Input/output error")},
    {.name = "PwriteMovesNothing",
     .injected = Injected{"pwrite", movesNothing, 2},
     .left = Left::Unfinished,
     .expected = unfinished("cannot be written: the system wrote none of the bytes asked")},
    {.name = "DiskFillsDuringTheMend",
     .injected = Injected{"pwrite", ENOSPC, 2},
     .left = Left::Unfinished,
     .expected = unfinished("cannot be written: No space left on device")},
    {.name = "FileSizeLimitOfZero",
     .conditions = {.fileSizeLimit = 0},
     .left = Left::Unfinished,
     .expected = unfinished("cannot be written: File too large")},
    {.name = "FileSizeLimitInsideTheLastRun",
     .conditions = {.fileSizeLimit = paddedProfile.size() - 2},
     .left = Left::Unfinished,
     .expected = unfinished("cannot be written: File too large")},
    {.name = "FsyncFails",
     .injected = Injected{"fsync", EIO},
     .left = Left::Unfinished,
     .expected = unfinished("cannot be saved to disk: Input/output error")},
    {.name = "CloseFails",
     .injected = Injected{"close", EIO},
     .left = Left::Unfinished,
     .expected = unfinished("cannot be saved to disk: Input/output error")},
    {.name = "CloseFailsAfterARefusal",
     .profile = Bytes(10, 0),
     .injected = Injected{"close", EIO},
     .left = Left::AsItWas,
     .expected =
         leftAsItWas("is too short for a profile: 10 bytes, where the header alone takes 40")},
    {.name = "FifoSwappedIn",
     .swapIn = SwapIn::Fifo,
     .left = Left::Swapped,
     .expected = leftAsItWas("is a FIFO, not a profile")},
    {.name = "DeviceSwappedIn",
     .swapIn = SwapIn::LinkToDevice,
     .left = Left::Swapped,
     .expected = leftAsItWas("is a character device, not a profile")},
    {.name = "ClosedInput",
     .conditions = {.closedInput = true},
     .left = Left::Mended,
     .expected = mended},
    {.name = "VersionToAFullDevice",
     .arguments = {"--version"},
     .conditions = {.fullOutput = true},
     .left = Left::AsItWas,
     .expected = unwritten("No space left on device")},
    {.name = "NoticeToAFullDevice",
     .profile = profile32(),
     .conditions = {.fullOutput = true},
     .left = Left::AsItWas,
     .expected = unwritten("No space left on device")},
    {.name = "VersionUnwritten",
     .arguments = {"--version"},
     .injected = Injected{"fputs", EIO},
     .left = Left::AsItWas,
     .expected = unwritten("Input/output error")},
    {.name = "NoticeUnflushed",
     .profile = profile32(),
     .injected = Injected{"fflush", EIO},
     .left = Left::AsItWas,
     .expected = unwritten("Input/output error")},
};

class MendGmonSystemTest : public MendGmonProgramTest,
                           public testing::WithParamInterface<SystemCase> {
 protected:
#if !defined(_WIN32)
  // The environment that has the tests' library preloaded into mend-gmon,
  // to fail as `c` says. The loader splits LD_PRELOAD at blanks, which the
  // build folder's path may hold, so the library is named from mend-gmon's
  // folder by a link beside it. qemu's own loader would try to preload the
  // target's library into qemu itself, so there it is set for the target's
  // alone.
  [[nodiscard]] std::vector<std::string> failingEnvironment(const SystemCase &c) const {
    const fs::path preloaded = folder().parent_path() / "fail_syscalls.so";
    fs::remove(preloaded);
    fs::create_symlink(FAIL_SYSCALLS, preloaded);
#if defined(RACINE_UNDER_QEMU)
    std::vector<std::string> environment = {"QEMU_SET_ENV=LD_PRELOAD=../fail_syscalls.so"};
#else
    std::vector<std::string> environment = {"LD_PRELOAD=../fail_syscalls.so"};
#endif
    if (c.injected) {
      environment.push_back(std::string("FAIL_CALL=") + c.injected->call);
      environment.push_back("FAIL_ERRNO=" + std::to_string(c.injected->error));
      environment.push_back("FAIL_AT=" + std::to_string(c.injected->at));
      environment.push_back("FAIL_GROW=" + std::to_string(c.injected->grow));
    }
    if (c.swapIn == SwapIn::Fifo) {
      EXPECT_EQ(0, mkfifo(path("swap-in").c_str(), 0644)) << std::strerror(errno);
    } else if (c.swapIn == SwapIn::LinkToDevice) {
      fs::create_symlink("/dev/null", path("swap-in"));
    }
    if (c.swapIn != SwapIn::Nothing) {
      environment.push_back("FAIL_SWAP_IN=" + path("swap-in").string());
    }
    return environment;
  }
#endif

  // Writes gmon.out as `c` says; returns its time.
  [[nodiscard]] fs::file_time_type writeProfile(const SystemCase &c) const {
    write("gmon.out", c.profile);
    if (c.sizedTo != 0) {
      fs::resize_file(path("gmon.out"), c.sizedTo);
      backdate("gmon.out");
    }
    return fs::last_write_time(path("gmon.out"));
  }

  // gmon.out is as `c` leaves it, a profile written at `written`, or what
  // was put in its place, of kind `swappedKind`.
  void expectLeft(const SystemCase &c, fs::file_time_type written,
                  fs::file_type swappedKind) const {
    if (c.left == Left::Swapped) {
      EXPECT_EQ(swappedKind, fs::symlink_status(path("gmon.out")).type());
      return;
    }
    if (c.left == Left::Unfinished) {
      EXPECT_EQ(mended, run(c.arguments)) << "run again";
    }
    Bytes expected =
        c.left == Left::Mended || c.left == Left::Unfinished ? paddedProfileMended : c.profile;
    expected.resize(
        std::max(c.sizedTo, expected.size()) + (c.left == Left::Grown ? c.injected->grow : 0), 0);
    EXPECT_EQ(expected, contents("gmon.out"));
    EXPECT_EQ(c.left == Left::AsItWas, written == fs::last_write_time(path("gmon.out")))
        << "whether gmon.out kept its time";
  }
};

// Tests that each failure of the system gives status 1 and one line that
// names its cause, and leaves the file as the line says: as it was, or with
// a mend that running mend-gmon again finishes; that an interrupted call or
// a short count is made again, and mends; and that what takes the file's
// place after the look at its name is found out on the open file.
TEST_P(MendGmonSystemTest, SaysWhatFailedAndLeavesTheFileAsItSays) {
  const SystemCase &c = GetParam();
  const bool failing = c.injected || c.swapIn != SwapIn::Nothing;
#if defined(_WIN32)
  if (failing) {
    GTEST_SKIP() << "Windows has no LD_PRELOAD: nothing can make the C runtime's calls of a "
                    "program fail from outside it";
  }
  if (c.conditions.fullOutput || c.conditions.fileSizeLimit || c.conditions.addressSpaceLimit) {
    GTEST_SKIP() << "/dev/full and limits on a file's size and on the address space are POSIX's";
  }
#endif
#if defined(RACINE_UNDER_QEMU) || defined(RACINE_SANITIZED)
  if (c.conditions.addressSpaceLimit) {
    GTEST_SKIP() << "qemu-user does not enforce a limit on the address space, and the "
                    "sanitizers' allocator takes more than any such limit allows";
  }
#endif
  const auto written = writeProfile(c);
  Conditions conditions = c.conditions;
#if !defined(_WIN32)
  if (failing) {
    conditions.environment = failingEnvironment(c);
  }
#endif
  const auto swappedKind = fs::symlink_status(path("swap-in")).type();
  EXPECT_EQ(c.expected, run(c.arguments, conditions));
  expectLeft(c, written, swappedKind);
  expectFiles({"gmon.out"});
}

INSTANTIATE_TEST_SUITE_P(SystemCases, MendGmonSystemTest, testing::ValuesIn(systemCases),
                         testing::PrintToStringParamName());

}  // namespace
