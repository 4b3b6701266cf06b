// flame_browser_test.cpp: call-graph's flame graphs opened in headless
// Chromium, as a user opens them, those that the tests draw and those that
// call-graph flame draws of the recordings of tests/stacks/: the script
// runs without a word in the console, the search and the zoom that the
// address gives are what the picture shows (the matched share equal to the
// stacks' own to 0.01 point),
// and a screenshot of a picture of real size is taken, and left in the
// build folder as FLAME_SCREENSHOT for a person to look at. Without
// chromium-headless-shell or chromium on the PATH, the tests are skipped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "flame_graph.h"
#include "function_names.h"
#include "profile_reader.h"

namespace {

namespace fs = std::filesystem;

/* ============================== The recording ============================== */

// The functions of the recording, each with its kind: a parser and an
// evaluator, with a library's and the kernel's frames under them.
struct Named {
  const char *name;
  CodeKind kind;
};
constexpr Named functionsOfTheRun[] = {
    {"main", CodeKind::own},
    {"runRound(int)", CodeKind::own},
    {"parseSum(Parser&)", CodeKind::own},
    {"parseProduct(Parser&)", CodeKind::own},
    {"parseFactor(Parser&)", CodeKind::own},
    {"evaluate(Expression const&)", CodeKind::own},
    {"std::vector<Term, std::allocator<Term> >::push_back(Term&&)", CodeKind::inlined},
    {"malloc", CodeKind::library},
    {"memcpy", CodeKind::library},
    {"asm_exc_page_fault", CodeKind::kernel},
    {"[unknown]", CodeKind::unknown},
    {"mergeSort(std::span<int>)", CodeKind::own},
};

// A recording of some 200 distinct stacks from main, up to 14 frames deep,
// picked by a fixed sequence of numbers, each stack of 20 to 99 samples:
// wide enough that no frame of a picture 1,200 pixels wide is merged, so
// that what the picture shows is the whole of the stacks.
Profile recordingOfARun() {
  Profile profile;
  profile.format = ProfileFormat::stacks;
  profile.unit = "samples";
  profile.exact = true;
  profile.resolution = 1;
  profile.program = "expressions";
  for (const Named &named : functionsOfTheRun) {
    Function &function = profile.functions.emplace_back();
    function.name = profile.kept(named.name);
    function.object = profile.kept(named.kind == CodeKind::library  ? "libc.so.6"
                                   : named.kind == CodeKind::kernel ? "[kernel.kallsyms]"
                                                                    : "expressions");
    function.kind = named.kind;
    function.index = profile.functions.size();
  }
  std::uint64_t state = 12345;
  const auto next = [&state](std::uint64_t below) {
    state = state * 6364136223846793005U + 1442695040888963407U;
    return (state >> 33) % below;
  };
  const std::size_t count = std::size(functionsOfTheRun);
  for (int s = 0; s < 200; ++s) {
    profile.stacks.frames.push_back(0);
    const std::uint64_t depth = 1 + next(13);
    for (std::uint64_t d = 0; d < depth; ++d) {
      profile.stacks.frames.push_back(1 + next(count - 1));
    }
    profile.stacks.starts.push_back(profile.stacks.frames.size());
    const std::uint64_t samples = 20 + next(80);
    profile.stacks.samples.push_back(samples);
    profile.stacks.weights.push_back(static_cast<double>(samples));
    profile.total += static_cast<double>(samples);
  }
  return profile;
}

// The share in per cent of the weight of the recording's stacks that start
// with the functions `path` whose stacks hold a function, beyond `path` or
// in it, whose name, plain or whole, `pattern` matches: each stack once,
// however many such frames it holds.
double matchedShare(const Profile &profile, const std::string &pattern,
                    const std::vector<std::size_t> &path = {}) {
  const std::regex expression(pattern, std::regex::ECMAScript);
  double matched = 0;
  double total = 0;
  const Stacks &stacks = profile.stacks;
  for (std::size_t s = 0; s < stacks.size(); ++s) {
    const auto begin = stacks.frames.begin() + static_cast<std::ptrdiff_t>(stacks.starts[s]);
    const auto end = stacks.frames.begin() + static_cast<std::ptrdiff_t>(stacks.starts[s + 1]);
    if (end - begin < static_cast<std::ptrdiff_t>(path.size()) ||
        !std::equal(path.begin(), path.end(), begin)) {
      continue;
    }
    total += stacks.weights[s];
    const bool holds = std::any_of(begin, end, [&](std::size_t function) {
      const std::string name(profile.functions[function].name);
      return std::regex_search(plainName(name), expression) || std::regex_search(name, expression);
    });
    matched += holds ? stacks.weights[s] : 0;
  }
  return 100 * matched / total;
}

/* =============================== The browser =============================== */

// The first of Debian's headless Chromium and its whole browser that the
// PATH holds, or nothing.
std::optional<fs::path> browser() {
  const char *path = std::getenv("PATH");
  for (const char *name : {"chromium-headless-shell", "chromium"}) {
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
      const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
      if (access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate)) {
        return candidate;
      }
    }
  }
  return std::nullopt;
}

// Runs the program `words` names, found on the PATH, with its standard
// output to `output` and its standard error to `errors`, and returns its
// status as waitpid gives it, or -1 when it cannot be started.
int runToFiles(std::vector<std::string> words, const fs::path &output, const fs::path &errors) {
  std::vector<char *> arguments(words.size() + 1);
  std::transform(words.begin(), words.end(), arguments.begin(),
                 [](std::string &word) { return word.data(); });
  posix_spawn_file_actions_t actions{};
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  const int failed =
      posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = -1;
  if (failed == 0 && waitpid(child, &status, 0) != child) {
    status = -1;
  }
  return status;
}

// `text` as encodeURIComponent writes it.
std::string uriComponent(const std::string &text) {
  std::string out;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0 ||
        std::strchr("-_.!~*'()", c) != nullptr) {
      out += c;
    } else {
      constexpr const char *digits = "0123456789ABCDEF";
      out += '%';
      out += digits[static_cast<unsigned char>(c) >> 4];
      out += digits[static_cast<unsigned char>(c) & 15];
    }
  }
  return out;
}

std::string contentsOf(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A page as the browser left it once its script had run: its document, and
// what it wrote in the console.
struct Page {
  std::string document;
  std::vector<std::string> console;
};

// Each test's folder, with the pictures it draws and the browser's profile,
// and the browser, without which the test is skipped.
class FlameInABrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::optional<fs::path> found = browser();
    if (!found) {
      GTEST_SKIP() << "neither chromium-headless-shell nor chromium is installed";
    }
    browser_ = *found;
    std::string made = (fs::temp_directory_path() / "flame-browser-test.XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(made.data())) << made << ": " << std::strerror(errno);
    folder_ = made;
  }

  void TearDown() override {
    if (!folder_.empty()) {
      std::error_code ignored;
      fs::remove_all(folder_, ignored);
    }
  }

  // Writes the flame graph of `profile` (or its change from `before`) as
  // NAME.svg in the test's folder, and returns its path.
  fs::path draw(const std::string &name, const Profile &profile, const FlameOptions &options,
                const Profile *before = nullptr) {
    fs::path file = folder_ / (name + ".svg");
    std::ofstream out(file, std::ios::binary);
    if (before != nullptr) {
      writeComparedFlameGraph(*before, profile, options, out);
    } else {
      writeFlameGraph(profile, options, out);
    }
    return file;
  }

  // Has call-graph flame draw the recording of tests/stacks/ named
  // `recording` as NAME.svg in the test's folder, and returns its path.
  fs::path drawWithTheProgram(const std::string &recording) {
    fs::path file = folder_ / (recording + ".svg");
    const fs::path said = folder_ / "call-graph.log";
    EXPECT_EQ(0, runToFiles({CALL_GRAPH, "flame", "-o", file.string(),
                             std::string(STACKS_FIXTURES) + "/" + recording},
                            folder_ / "call-graph.out", said))
        << contentsOf(said);
    return file;
  }

  // Runs the browser on `picture` with `fragment` in its address, with the
  // further options given (those that say what to take of the page), and
  // returns the console's lines; its standard output goes to `output`. A
  // browser that hangs is ended after a minute.
  std::vector<std::string> runBrowser(const fs::path &picture, const std::string &fragment,
                                      const std::vector<std::string> &options,
                                      const fs::path &output) {
    const fs::path log = folder_ / "browser.log";
    std::vector<std::string> words{"timeout",
                                   "60",
                                   browser_.string(),
                                   "--headless",
                                   "--no-sandbox",
                                   "--disable-gpu",
                                   "--hide-scrollbars",
                                   "--enable-logging=stderr",
                                   "--v=0",
                                   "--user-data-dir=" + (folder_ / "profile").string()};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back("file://" + picture.string() + (fragment.empty() ? "" : "#" + fragment));
    EXPECT_EQ(0, runToFiles(words, output, log)) << picture << '\n' << contentsOf(log);
    std::vector<std::string> console;
    std::istringstream lines(contentsOf(log));
    for (std::string line; std::getline(lines, line);) {
      if (line.find(":CONSOLE") != std::string::npos) {
        console.push_back(line);
      }
    }
    return console;
  }

  // The page of `picture` opened at `fragment`, once its script ran.
  Page open(const fs::path &picture, const std::string &fragment = "") {
    const fs::path dumped = folder_ / "document.xml";
    Page page;
    page.console = runBrowser(picture, fragment, {"--dump-dom"}, dumped);
    page.document = contentsOf(dumped);
    return page;
  }

  // A screenshot of `picture`, `width` by `height` pixels, as PNG's bytes.
  std::string screenshot(const fs::path &picture, int width, int height) {
    const fs::path shot = folder_ / "screenshot.png";
    const std::vector<std::string> console =
        runBrowser(picture, "",
                   {"--screenshot=" + shot.string(),
                    "--window-size=" + std::to_string(width) + ',' + std::to_string(height)},
                   folder_ / "screenshot.log");
    EXPECT_EQ(std::vector<std::string>{}, console);
    return contentsOf(shot);
  }

 private:
  fs::path browser_;
  fs::path folder_;
};

/* =============================== The document ============================== */

// The frames' boxes of a document, in their order: each one's class and
// width, and all its attributes as written.
struct Box {
  std::string kind;
  double width;
  std::string attributes;
};

std::vector<Box> boxesOf(const std::string &document) {
  static const std::regex rect(R"(<rect ([^>]*?) ?/?>)");
  static const std::regex width(R"re(\bwidth="([0-9.]+)")re");
  static const std::regex kind(R"re(\bclass="(frame[^"]*)")re");
  std::vector<Box> boxes;
  for (auto at = std::sregex_iterator(document.begin(), document.end(), rect);
       at != std::sregex_iterator(); ++at) {
    const std::string attributes = (*at)[1];
    std::smatch found;
    if (!std::regex_search(attributes, found, kind)) {
      continue;
    }
    Box box{found[1], 0, attributes};
    if (std::regex_search(attributes, found, width)) {
      box.width = std::stod(found[1]);
    }
    boxes.push_back(box);
  }
  return boxes;
}

// The attributes of each box, as written.
std::vector<std::string> attributesOf(const std::vector<Box> &boxes) {
  std::vector<std::string> attributes(boxes.size());
  std::transform(boxes.begin(), boxes.end(), attributes.begin(),
                 [](const Box &box) { return box.attributes; });
  return attributes;
}

// The text of the element of that id, or nothing where there is none.
std::optional<std::string> textOf(const std::string &document, const std::string &id) {
  const std::regex element("<text id=\"" + id + "\"[^>]*>([^<]*)</text>");
  std::smatch found;
  if (!std::regex_search(document, found, element)) {
    return std::nullopt;
  }
  return found[1];
}

// The two per cents of "Matched: 41.20% (12.00% of parseSum)": of all, and
// of the frame zoomed into, where there is one.
std::vector<double> matchedPercents(const std::string &document) {
  const std::string text = textOf(document, "matched").value_or("");
  static const std::regex percent(R"(([0-9]+\.[0-9]+)%)");
  std::vector<double> percents;
  for (auto at = std::sregex_iterator(text.begin(), text.end(), percent);
       at != std::sregex_iterator(); ++at) {
    percents.push_back(std::stod((*at)[1]));
  }
  return percents;
}

// The options of a picture 1,200 pixels wide.
FlameOptions pictureOptions(bool inverted = false) {
  FlameOptions options;
  options.inputName = "perf.txt";
  options.inverted = inverted;
  return options;
}

/* ================================ The tests ================================ */

// Tests that the script of each kind of picture runs to its end without a
// word in the console, and draws every frame where the file's own drawing,
// for a viewer that runs no script, has it: a flame graph, an icicle, a
// difference, and one whose frames too narrow to draw were merged.
TEST_F(FlameInABrowser, RunsItsScriptWithoutAnError) {
  const Profile run = recordingOfARun();
  Profile narrow = recordingOfARun();
  narrow.total += 1e6 - narrow.stacks.weights[0];
  narrow.stacks.weights[0] = 1e6;
  struct Case {
    const char *name;
    const Profile &profile;
    bool inverted;
    const Profile *before;
  };
  for (const Case &row :
       {Case{"flame", run, false, nullptr}, Case{"icicle", run, true, nullptr},
        Case{"difference", run, false, &narrow}, Case{"merged", narrow, false, nullptr}}) {
    SCOPED_TRACE(row.name);
    const FlameOptions options = pictureOptions(row.inverted);
    const fs::path picture = draw(row.name, row.profile, options, row.before);
    const Page page = open(picture, "");
    EXPECT_EQ(std::vector<std::string>{}, page.console);
    const std::vector<Box> drawn = boxesOf(page.document);
    const double leastWeight = pixelWeight(row.profile.total, options.width);
    EXPECT_EQ(flameGraph(row.profile, leastWeight, row.inverted, row.before).frames.size(),
              drawn.size());
    EXPECT_EQ(attributesOf(boxesOf(contentsOf(picture))), attributesOf(drawn));
    // Only the script says what a search matched.
    const Page searched = open(picture, "search=main");
    EXPECT_EQ(0U, textOf(searched.document, "matched").value_or("").find("Matched: "));
  }
}

// Tests that #search= in the address lights what it matches and says the
// share of the samples that the stacks give, each sample once, for
// patterns that match one frame's name, several in one stack, the whole
// name alone, or none; and that a pattern that is no regular expression
// is said to be none.
TEST_F(FlameInABrowser, SearchesWhatTheAddressGives) {
  const Profile run = recordingOfARun();
  const fs::path picture = draw("flame", run, pictureOptions());
  for (const std::string pattern : {"parse", "^parseSum", "malloc|memcpy", "allocator<Term>",
                                    "Factor|sort", "nothing at all"}) {
    SCOPED_TRACE(pattern);
    const Page page = open(picture, "search=" + uriComponent(pattern));
    EXPECT_EQ(std::vector<std::string>{}, page.console);
    const std::vector<double> percents = matchedPercents(page.document);
    ASSERT_EQ(1U, percents.size()) << textOf(page.document, "matched").value_or("no text");
    EXPECT_NEAR(matchedShare(run, pattern), percents[0], 0.01);
  }
  const Page page = open(picture, "search=" + uriComponent("parse("));
  EXPECT_EQ("Not a regular expression", textOf(page.document, "matched"));
}

// The widest frame of `graph` at `depth`.
std::size_t widestAt(const FlameGraph &graph, std::size_t depth) {
  std::size_t widest = 0;
  for (std::size_t f = 0; f < graph.frames.size(); ++f) {
    if (graph.frames[f].depth == depth &&
        (widest == 0 || graph.frames[f].weight > graph.frames[widest].weight)) {
      widest = f;
    }
  }
  return widest;
}

// The end of the frames above `frame`, which follow it in the graph's order.
std::size_t endAbove(const FlameGraph &graph, std::size_t frame) {
  std::size_t end = frame + 1;
  while (end < graph.frames.size() && graph.frames[end].depth > graph.frames[frame].depth) {
    ++end;
  }
  return end;
}

// The functions from the root's first callee to `frame`: a frame's caller
// is the nearest before it of a lesser depth.
std::vector<std::size_t> pathTo(const FlameGraph &graph, std::size_t frame) {
  std::vector<std::size_t> path;
  for (std::size_t f = frame, depth = graph.frames[frame].depth; depth > 0; --f) {
    if (graph.frames[f].depth == depth) {
      path.insert(path.begin(), graph.frames[f].function);
      --depth;
    }
  }
  return path;
}

// Each of the first `count` boxes as "caller" (greyed) or "frame", and
// "across" where it is `width` wide.
std::vector<std::string> shapesOf(const std::vector<Box> &boxes, std::size_t count, double width) {
  std::vector<std::string> shapes;
  for (std::size_t b = 0; b < std::min(count, boxes.size()); ++b) {
    shapes.push_back(
        std::string(boxes[b].kind.find("caller") != std::string::npos ? "caller" : "frame") +
        (std::abs(boxes[b].width - width) < 0.01 ? " across" : ""));
  }
  return shapes;
}

// Tests that the pictures that call-graph flame draws of real recordings,
// of a C program with frame pointers and of a C++ program recorded with
// DWARF (inlined frames, a library without symbols), say in the browser
// the share of each search that the recording's own stacks give.
TEST_F(FlameInABrowser, SearchesWhatTheProgramDrew) {
  for (const auto &[recording, pattern] :
       {std::pair("tree.txt", "sum"), std::pair("tree.txt", "^main$|memset"),
        std::pair("shapes.txt", "square|mix"), std::pair("shapes.txt", "libmix|fault"),
        std::pair("shapes.txt", "char_traits|Cloud<")}) {
    SCOPED_TRACE(std::string(recording) + " " + pattern);
    const fs::path picture = drawWithTheProgram(recording);
    std::ifstream in(std::string(STACKS_FIXTURES) + "/" + recording);
    const Profile profile = readProfile(in);
    const Page page = open(picture, "search=" + uriComponent(pattern));
    EXPECT_EQ(std::vector<std::string>{}, page.console);
    const std::vector<double> percents = matchedPercents(page.document);
    ASSERT_EQ(1U, percents.size()) << textOf(page.document, "matched").value_or("no text");
    EXPECT_NEAR(matchedShare(profile, pattern), percents[0], 0.01);
  }
}

// Tests that #zoom= in the address draws that frame across the whole
// width, its callers greyed below it and no frame beside it, and that a
// search with it gives the share of the zoomed frame's samples too; a
// frame that the picture lacks shows the whole.
TEST_F(FlameInABrowser, ZoomsWhereTheAddressSays) {
  const Profile run = recordingOfARun();
  const FlameOptions options = pictureOptions();
  const fs::path picture = draw("flame", run, options);
  const FlameGraph graph = flameGraph(run, 0, false);
  const std::size_t zoomed = widestAt(graph, 3);
  const Page page = open(picture, "zoom=" + std::to_string(zoomed) + "&search=parse");
  EXPECT_EQ(std::vector<std::string>{}, page.console);
  const std::vector<Box> boxes = boxesOf(page.document);
  EXPECT_EQ(3 + (endAbove(graph, zoomed) - zoomed), boxes.size());
  // The root, main and the frame below the zoomed one, then the zoomed one.
  EXPECT_EQ(
      (std::vector<std::string>{"caller across", "caller across", "caller across", "frame across"}),
      shapesOf(boxes, 4, static_cast<double>(options.width) - 20 - 1));
  const std::vector<double> percents = matchedPercents(page.document);
  ASSERT_EQ(2U, percents.size()) << textOf(page.document, "matched").value_or("no text");
  EXPECT_NEAR(matchedShare(run, "parse"), percents[0], 0.01);
  EXPECT_NEAR(matchedShare(run, "parse", pathTo(graph, zoomed)), percents[1], 0.01);
  EXPECT_NE(std::string::npos, page.document.find(R"(id="reset" class="")"));
  const Page unknown = open(picture, "zoom=" + std::to_string(graph.frames.size()));
  EXPECT_EQ(graph.frames.size(), boxesOf(unknown.document).size());
}

// The width and height of a PNG picture, as its header gives them, or
// nothing for bytes that are no PNG.
std::optional<std::pair<std::uint32_t, std::uint32_t>> pngSize(const std::string &png) {
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    return std::nullopt;
  }
  // IHDR's width and height, big-endian, at bytes 16 and 20.
  const auto word = [&png](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t b = at; b < at + 4; ++b) {
      value = value << 8 | static_cast<unsigned char>(png[b]);
    }
    return value;
  };
  return std::pair(word(16), word(20));
}

// The height that an SVG file gives its picture, in whole pixels.
std::uint32_t heightOf(const std::string &svg) {
  std::smatch found;
  return std::regex_search(svg, found, std::regex(R"re(height="([0-9.]+)")re"))
             ? static_cast<std::uint32_t>(std::stod(found[1]))
             : 0;
}

// Tests that a picture of real size, as wide as the options' default, is
// taken whole in a screenshot of its size, with the names of its wide
// frames written in them.
TEST_F(FlameInABrowser, ShowsAPictureOfRealSize) {
  const Profile run = recordingOfARun();
  const fs::path picture = draw("flame", run, pictureOptions());
  const std::uint32_t height = heightOf(contentsOf(picture));
  const std::string png = screenshot(picture, 1200, static_cast<int>(height));
  EXPECT_EQ(std::pair(1200U, height), pngSize(png));
  // A blank picture compresses to a few hundred bytes; text and frames do not.
  EXPECT_GT(png.size(), 20000U);
  std::ofstream(FLAME_SCREENSHOT, std::ios::binary) << png;
  const Page page = open(picture);
  for (const char *label : {">main<", ">runRound<", ">parseSum<", ">evaluate<"}) {
    EXPECT_NE(std::string::npos, page.document.find(label)) << label;
  }
}

}  // namespace
