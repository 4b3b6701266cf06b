// function_names.h: the names that call-graph's pictures give functions, as
// people write them: a demangled C++ name without its template arguments,
// its parameter list and its return type ("std::vector<…>::push_back"), with
// only as much of the rest added back as tells two drawn functions apart,
// and wrapped into lines that a box holds.
#ifndef FUNCTION_NAMES_H
#define FUNCTION_NAMES_H

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "profile.h"

// The plain form of a demangled name: "std::vector<…>::push_back", its
// template arguments as "<…>", without its parameter list and return type.
// Operators, lambdas ("{lambda(int)#1}"), the anonymous namespace, ABI tags
// and "[clone .cold]" stay whole; a name that is not C++ (a C function's,
// one left mangled) is its own plain form.
std::string plainName(std::string_view demangled);

// The fuller forms of a demangled name, each adding back more of it: its
// parameter list, "std::vector<…>::push_back(int&&)", then its template
// arguments one level deeper at a time, up to the whole name but its return
// type, "std::vector<int, std::allocator<int> >::push_back(int&&)".
std::vector<std::string> fullerNames(std::string_view demangled);

// The functions of a profile by the names that a user may give them: as
// gprof names them, in their plain or a fuller form, or as "PLAIN [INDEX]"
// with gprof's index. Every fuller form of a name has the name's plain
// form, by which they are kept: a name asked for is a look-up, however many
// are (three --root took three times as long as one, each a pass over every
// function's forms, on bench/call_graph.sh's graph).
class FunctionsByName {
 public:
  explicit FunctionsByName(const Profile &profile);

  // The positions of the functions that `wanted` names, in the profile's
  // order; none for a name of none.
  [[nodiscard]] std::vector<std::size_t> named(std::string_view wanted) const;

  // Up to `count` plain names that hold `wanted`, whatever their case: the
  // shortest first, then in alphabetical order; none where none does.
  [[nodiscard]] std::vector<std::string> nearest(std::string_view wanted, std::size_t count) const;

 private:
  const Profile &profile_;
  std::unordered_map<std::string, std::vector<std::size_t>> byPlainName_;
};

// The names of the given functions of the profile, one each, in their
// order: each in its plain form, unless another of them would then share
// it, and then in the first fuller form that tells them apart; where none
// does within three lines of a box (gprof names them alike, or only long
// template arguments tell them apart), "PLAIN [INDEX]".
std::vector<std::string> distinctNames(const Profile &profile,
                                       const std::vector<std::size_t> &functions);

// The lines of `name` as a box shows it: broken after "::" and ", ", each
// at most `width` characters long where the name can be broken so; a
// longer piece stands on a line of its own, broken after "(", ",", "<…>" or
// a blank, or else anywhere, where it is longer than `longest`.
std::vector<std::string_view> wrapped(std::string_view name, std::size_t width,
                                      std::size_t longest);

#endif
