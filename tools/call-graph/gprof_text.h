// gprof_text.h: the lines and fields of gprof's text, for its reader: the
// lines of a stream, read a block of bytes at a time, and the fields of a
// line, blanks, counts and decimals, as gprof prints them. The fields'
// functions are inline: the reader splits every line of tens of megabytes,
// and a call for each field costs more than the field. The notes "(saves
// N)" are the reader's, as gprof_reader.cpp says.
#ifndef GPROF_TEXT_H
#define GPROF_TEXT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gprof_reader.h"

/* ================================= Lines ================================== */

// Hands out the lines of a stream one at a time, without their line ends,
// reading it a block at a time. A line that fits in the block is a view of
// it; a longer one is gathered, up to maxLineLength.
class LineReader {
 public:
  explicit LineReader(std::istream &in) : in_(in), block_(std::size_t{1} << 16) {}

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
        throw ProfileError("line " + std::to_string(number_ + 1) +
                           " of gprof's output is longer than " + std::to_string(maxLineLength) +
                           " characters, which no call graph has");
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
    in_.read(block_.data(), static_cast<std::streamsize>(block_.size()));
    if (in_.bad()) {
      throw ProfileError("gprof's output could not be read to its end");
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
// of spaces, which are passed over eight at a time (saves a twenty-fifth).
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
// has no blanks at its end. Two plain loops, not the algorithms' calls
// (saves a twentieth).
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

// A count, "N", or one with the calls of a function to itself, "N+M".
inline bool isCallsField(std::string_view text) {
  const std::size_t plus = text.find('+');
  return plus == std::string_view::npos
             ? allDigits(text)
             : allDigits(text.substr(0, plus)) && allDigits(text.substr(plus + 1));
}

// The value of one of gprof's times and percentages, "0.00" or "100.0",
// with digits on both sides of the point; nothing for any other text. It is
// its digits as a whole number over the power of ten of its fraction, read
// as they are checked, not checked first and then read (saves a twentieth).
inline std::optional<double> decimal(std::string_view text) {
  double digits = 0;
  double scale = 1;
  std::size_t point = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (isDigit(c)) {
      digits = 10 * digits + (c - '0');
      scale *= point != std::string_view::npos ? 10 : 1;
    } else if (c == '.' && point == std::string_view::npos) {
      point = i;
    } else {
      return std::nullopt;
    }
  }
  if (point == std::string_view::npos || point == 0 || point + 1 == text.size()) {
    return std::nullopt;
  }
  return digits / scale;
}

#endif
