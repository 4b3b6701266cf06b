// function_list.h: a program's own functions, which alone call-graph's
// --functions draws, read from the file that lists them.
#ifndef FUNCTION_LIST_H
#define FUNCTION_LIST_H

#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

// A program's own functions, which alone are drawn, and how: the routines
// stand out, the helpers stay quiet. Read from lines "routine NAME" and
// "helper NAME", in the order the picture lists them, and a line "program
// NAME" that names the program.
enum class Role { routine, helper };

struct ListedFunction {
  std::string name;
  Role role;
};

struct FunctionList {
  std::string program;
  std::vector<ListedFunction> functions;
};

// A list that cannot be read, or is none. The message is one line.
class ListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws ListError, naming `source` and the line, for a line that is
// neither, a read error, or a list that names no function.
FunctionList readFunctionList(std::istream &in, const std::string &source);

#endif
