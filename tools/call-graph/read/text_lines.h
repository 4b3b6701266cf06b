// text_lines.h: the lines and fields of a profile's text, for call-graph's
// readers: the lines of a stream, read a block of bytes at a time, and the
// blank-separated fields of a line. The fields' functions are inline: the
// readers split every line of files of tens of megabytes, and a call for
// each field costs more than the field. The notes "(saves N)" are those of
// gprof's reader, as gprof_reader.cpp says.
#ifndef TEXT_LINES_H
#define TEXT_LINES_H

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile.h"

// The longest line that the readers take: far beyond any name that a
// profiler prints, and a bound on what a damaged file makes them hold.
constexpr std::size_t maxLineLength = std::size_t{1} << 20;

/* ================================= Lines ================================== */

// Hands out the lines of a stream one at a time, without their line ends,
// reading it a block at a time. A line that fits in the block is a view of
// it; a longer one is gathered, up to maxLineLength.
class LineReader {
 public:
  explicit LineReader(std::istream &in) : in_(in), block_(std::size_t{1} << 16) {}

  // The first bytes of the input, up to a block of them, read but not taken:
  // what tells its format. Empty for an empty input.
  std::string_view head() {
    if (number_ == 0 && begin_ == end_ && !ended_) {
      fill();
    }
    return number_ == 0 ? std::string_view(block_.data() + begin_, end_ - begin_)
                        : std::string_view();
  }

  // The next line, which lasts until the next call, or nothing after the
  // last line (whether or not it ends with '\n'). Throws ProfileError for a
  // line longer than maxLineLength and for a read error.
  std::optional<std::string_view> next() {
    gathered_.clear();
    bool started = false;
    for (;;) {
      if (begin_ == end_ && !fill()) {
        if (!started) {
          return std::nullopt;
        }
        ++number_;
        cutShort_ = true;
        return std::string_view(gathered_);
      }
      started = true;
      const char *start = block_.data() + begin_;
      const std::size_t available = end_ - begin_;
      const void *newline = std::memchr(start, '\n', available);
      const std::size_t length =
          newline != nullptr ? static_cast<std::size_t>(static_cast<const char *>(newline) - start)
                             : available;
      if (gathered_.size() + length > maxLineLength) {
        throw ProfileError("line " + std::to_string(number_ + 1) + " is longer than " +
                           std::to_string(maxLineLength) + " characters, which no profile has");
      }
      begin_ += length + (newline != nullptr ? 1 : 0);
      if (newline != nullptr && gathered_.empty()) {
        ++number_;
        return std::string_view(start, length);
      }
      gathered_.append(start, length);
      if (newline != nullptr) {
        ++number_;
        return std::string_view(gathered_);
      }
    }
  }

  // The number of the line that next() gave last.
  [[nodiscard]] std::size_t number() const { return number_; }

  // Whether the line that next() gave last ended without its '\n': the
  // output stopped in the middle of it.
  [[nodiscard]] bool cutShort() const { return cutShort_; }

 private:
  // Reads the next block; false at the end of the input.
  bool fill() {
    if (ended_) {
      return false;
    }
    errno = 0;
    in_.read(block_.data(), static_cast<std::streamsize>(block_.size()));
    if (in_.bad()) {
      // The system's words for why, where a read of the system failed.
      throw ProfileError(std::string("could not be read to its end") +
                         (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
    }
    begin_ = 0;
    end_ = static_cast<std::size_t>(in_.gcount());
    ended_ = end_ == 0;
    return !ended_;
  }

  std::istream &in_;
  std::vector<char> block_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t number_ = 0;
  bool ended_ = false;
  bool cutShort_ = false;
  std::string gathered_;
};

/* ================================= Fields ================================= */

// Lambdas, which the algorithms that take them inline: a call for each
// character of a file of tens of megabytes costs more than the test.
inline constexpr auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
inline constexpr auto isDigit = [](char c) { return c >= '0' && c <= '9'; };

// The text without its blanks and carriage return at its end (gprof's output
// may come from Windows).
inline std::string_view trimmedEnd(std::string_view text) {
  while (!text.empty() && (isBlank(text.back()) || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The text without its blanks at its start. gprof pads its columns with runs
// of spaces, which are passed over eight at a time: one at a time took a
// twenty-fifth more of the reader's instructions on bench/call_graph.sh's
// graph.
inline std::string_view trimmedStart(std::string_view text) {
  constexpr std::uint64_t eightSpaces = 0x2020202020202020;
  std::uint64_t eight = 0;
  while (text.size() >= 8 && (std::memcpy(&eight, text.data(), 8), eight == eightSpaces)) {
    text.remove_prefix(8);
  }
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  return text;
}

// The first blank-separated field of `rest`, which is left after it; `rest`
// has no blanks at its end. Two plain loops, as every line is split so:
// the algorithms' calls took a twentieth more of the reader's instructions
// on bench/call_graph.sh's graph.
inline std::string_view nextField(std::string_view &rest) {
  const char *at = rest.data();
  const char *const end = at + rest.size();
  while (at != end && isBlank(*at)) {
    ++at;
  }
  const char *const start = at;
  while (at != end && !isBlank(*at)) {
    ++at;
  }
  rest = std::string_view(at, static_cast<std::size_t>(end - at));
  return {start, static_cast<std::size_t>(at - start)};
}

// Whether the text is a run of digits, not empty.
inline bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

// Text of a profile as a message shows it: its control characters as '?',
// so that the message stays one line.
inline std::string printable(std::string_view text) {
  std::string shown(text);
  std::replace_if(
      shown.begin(), shown.end(),
      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; }, '?');
  return shown;
}

// A line of a profile as an error message quotes it, in double quotes,
// printable, in part when it is long.
inline std::string quoted(std::string_view line) {
  constexpr std::size_t shownLength = 80;
  return '"' + printable(line.substr(0, shownLength)) +
         (line.size() > shownLength ? "...\"" : "\"");
}

#endif
