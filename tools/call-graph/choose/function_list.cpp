// function_list.cpp: the reading of the list of a program's own functions.

#include "function_list.h"

// Cuts each line at its first blank into a role and a name, so a name may itself hold blanks;
// functions keep their lines' order, repeats included.
FunctionList readFunctionList(std::istream &in, const std::string &source) {
  FunctionList list;
  std::size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // Left in place, the '\r' of a CRLF line would end up in the name.
    if (line.ends_with('\r')) {
      line.pop_back();
    }
    const std::size_t blank = line.find(' ');
    const std::string role = line.substr(0, blank);
    if (line.empty()) {
      continue;
    }
    if (blank == std::string::npos || blank + 1 == line.size() ||
        (role != "routine" && role != "helper" && role != "program")) {
      throw ListError(source + ", line " + std::to_string(number) +
                      R"(: not "routine NAME", "helper NAME" or "program NAME")");
    }
    if (role == "program") {
      list.program = line.substr(blank + 1);
    } else {
      list.functions.push_back(
          {line.substr(blank + 1), role == "routine" ? Role::routine : Role::helper});
    }
  }
  // getline stops alike at the end and at a read error; untested, a list cut short would pass for
  // whole.
  if (in.bad()) {
    throw ListError(source + " could not be read to its end");
  }
  if (list.functions.empty()) {
    throw ListError(source +
                    R"( names no function: it has no line "routine NAME" or "helper NAME")");
  }
  return list;
}
