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
#include <vector>

#include "gprof_profile.h"

// How much of a demangled name a picture gives, from the least to the most:
// each form tells apart some functions that the one before it names alike.
enum class NameForm {
  // "std::vector<…>::push_back": template arguments as "<…>", no parameter
  // list, no return type. Operators, lambdas ("{lambda(int)#1}"), the
  // anonymous namespace, ABI tags and "[clone .cold]" stay whole.
  plain,
  // "std::vector<…>::push_back(int&&)": with the parameter list and what
  // follows it (const, &).
  withParameters,
  // "std::vector<int>::push_back(int&&)": the whole name but its return type.
  withTemplateArguments,
};

// `demangled` in the given form. A name that is not C++ (a C function's,
// one left mangled) is its own plain form.
std::string nameIn(std::string_view demangled, NameForm form);

// Whether `wanted` names the function: as gprof names it, or in one of the
// forms above.
bool names(std::string_view wanted, const Function &function);

// The names of the given functions of the profile, one each, in their
// order: each in its plain form, unless another of them would then share
// it, and then in the next form that tells them apart, or with " [INDEX]",
// gprof's index, when gprof names them alike.
std::vector<std::string> distinctNames(const Profile &profile,
                                       const std::vector<std::size_t> &functions);

// The lines of `name` as a box shows it: broken after "::" and ", ", each
// at most `width` characters long where the name can be broken so; a
// longer piece stands on a line of its own.
std::vector<std::string_view> wrapped(std::string_view name, std::size_t width);

#endif
