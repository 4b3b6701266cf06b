// gprof_text.h: the fields of gprof's text, for its reader: counts and
// decimals as gprof prints them, inline as text_lines.h's are.
#ifndef GPROF_TEXT_H
#define GPROF_TEXT_H

#include <cstddef>
#include <optional>
#include <string_view>

#include "text_lines.h"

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
// as they are checked, not checked first and then read: every line holds
// several, and the two passes took a twentieth more of the reader's
// instructions on bench/call_graph.sh's graph.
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
