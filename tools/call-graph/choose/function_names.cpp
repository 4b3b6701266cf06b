// function_names.cpp: the parts of a demangled name, the forms that a
// picture gives it, the choice of the form that tells drawn functions
// apart, and the lines of a box's name.
//
// A demangled function name is, from its start: a return type (for a
// function template's instance), the qualified name with its template
// arguments, the parameter list with its qualifiers, and clone suffixes:
//   int std::__invoke_impl<int, F&>(std::__invoke_other, F&) const [clone .cold]
// A function that returns a pointer to a function holds its name inside the
// return type: "int (*stepFor<double>(double))(int)". Operators hold
// brackets that open nothing ("operator<", "operator()"), and are read as
// one token.

#include "function_names.h"

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <unordered_map>

/* ================================= Parts ================================== */

namespace {

// A demangled name cut into the parts that the forms take or leave.
struct NameParts {
  // "std::vector<int>::push_back", template arguments included.
  std::string_view qualified;
  // "(int&&) const", or empty for a name without a parameter list.
  std::string_view parameters;
  // " [clone .part.0]", or empty.
  std::string_view clones;
};

bool isIdentifierCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The operators that a demangled name spells with punctuation, the longer
// before those that begin them.
constexpr std::array<std::string_view, 38> operatorSymbols = {
    "()", "[]", "->*", "->", "<=>", "<<=", ">>=", "<<", ">>", "<=", ">=", "==", "!=",
    "&&", "||", "++",  "--", "+=",  "-=",  "*=",  "/=", "%=", "&=", "|=", "^=", "<",
    ">",  "+",  "-",   "*",  "/",   "%",   "^",   "&",  "|",  "~",  "!",  "="};

// Where the operator that starts at `at` ("operator<<", "operator new[]",
// "operator\"\" _km", "operator int") ends, with the blank before template
// arguments that follow it ("operator<< <char>"); `at` itself when no
// operator starts there. A conversion's type runs to the end of `text`,
// which is where the parameter list began.
std::size_t endOfOperator(std::string_view text, std::size_t at) {
  constexpr std::string_view keyword = "operator";
  if (text.compare(at, keyword.size(), keyword) != 0 ||
      (at > 0 && isIdentifierCharacter(text[at - 1]))) {
    return at;
  }
  std::size_t end = at + keyword.size();
  if (end < text.size() && isIdentifierCharacter(text[end])) {
    return at;
  }
  const std::string_view rest = text.substr(end);
  if (rest.starts_with("\"\"")) {
    end += 2;
    while (end < text.size() && (text[end] == ' ' || isIdentifierCharacter(text[end]))) {
      ++end;
    }
  } else if (rest.starts_with(' ')) {
    bool word = false;
    for (const std::string_view name : {" new[]", " delete[]", " new", " delete", " co_await"}) {
      if (!word && rest.starts_with(name)) {
        end += name.size();
        word = true;
      }
    }
    if (!word) {
      return text.size();
    }
  } else {
    const auto *symbol = std::find_if(operatorSymbols.begin(), operatorSymbols.end(),
                                      [&](std::string_view s) { return rest.starts_with(s); });
    end += symbol != operatorSymbols.end() ? symbol->size() : 0;
  }
  return text.compare(end, 2, " <") == 0 ? end + 1 : end;
}

// Calls `visit(position, depth)` for each character of `text` but those of
// operators, with the depth of the brackets around it: <>, (), [] and {}.
// The visit returns false to stop.
template <typename Visit>
void scanBrackets(std::string_view text, Visit visit) {
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (const std::size_t end = endOfOperator(text, i); end != i) {
      i = end - 1;
      continue;
    }
    const char c = text[i];
    const bool closes = c == '>' || c == ')' || c == ']' || c == '}';
    depth -= closes && depth > 0 ? 1 : 0;
    if (!visit(i, depth)) {
      return;
    }
    depth += c == '<' || c == '(' || c == '[' || c == '{' ? 1 : 0;
  }
}

// The position of the '(' that the ')' at the end of `text` closes, or npos.
std::size_t openingOfLastGroup(std::string_view text) {
  int depth = 0;
  for (std::size_t i = text.size(); i-- > 0;) {
    depth += text[i] == ')' ? 1 : text[i] == '(' ? -1 : 0;
    if (depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// `text` without the qualifiers that may follow a parameter list.
std::string_view withoutQualifiers(std::string_view text) {
  for (std::string_view before; before != text;) {
    before = text;
    for (const std::string_view qualifier : {"const", "volatile", "noexcept", "&"}) {
      if (text.ends_with(qualifier)) {
        text.remove_suffix(qualifier.size());
      }
    }
    while (text.ends_with(' ')) {
      text.remove_suffix(1);
    }
  }
  return text;
}

// Where the name of a function that returns a pointer to a function lies in
// `head`, what is left of its demangled name without its last parameter
// list, "int (*stepFor<double>(double))": the part in "(*...)"; nothing for
// another head, nor for "(*)", which holds no name.
std::optional<std::string_view> returnedPointersName(std::string_view head) {
  if (!head.ends_with(')')) {
    return std::nullopt;
  }
  const std::size_t inner = openingOfLastGroup(head);
  if (inner == std::string_view::npos || inner + 3 >= head.size() ||
      (head[inner + 1] != '*' && head[inner + 1] != '&')) {
    return std::nullopt;
  }
  return head.substr(inner + 2, head.size() - inner - 3);
}

NameParts partsOf(std::string_view name) {
  NameParts parts;
  if (const std::size_t clone = name.find(" [clone ");
      clone != std::string_view::npos && name.ends_with(']')) {
    parts.clones = name.substr(clone);
    name = name.substr(0, clone);
  }
  std::string_view head = name;
  for (bool unwrapped = false; !unwrapped;) {
    const std::string_view unqualified = withoutQualifiers(name);
    head = name;
    parts.parameters = {};
    unwrapped = true;
    if (unqualified.ends_with(')')) {
      const std::size_t opening = openingOfLastGroup(unqualified);
      if (opening == std::string_view::npos || opening == 0) {
        parts.qualified = name;
        return parts;
      }
      head = name.substr(0, opening);
      parts.parameters = name.substr(opening);
      if (const std::optional<std::string_view> inner = returnedPointersName(head)) {
        name = *inner;
        unwrapped = false;
      }
    }
  }
  // The qualified name follows the last blank outside brackets, which ends
  // the return type.
  std::size_t start = 0;
  scanBrackets(head, [&](std::size_t i, int depth) {
    start = head[i] == ' ' && depth == 0 ? i + 1 : start;
    return true;
  });
  parts.qualified = head.substr(start);
  return parts;
}

// `text` with its template argument lists nested `depth` deep or deeper
// as "<…>" ("std::map<int, long>::find" gives "std::map<…>::find" at depth 0):
// those in lambdas' and ABI tags' brackets stay whole.
std::string withTemplatesTo(std::string_view text, int depth) {
  std::string shown;
  int templates = 0;
  int others = 0;
  std::size_t copied = 0;
  scanBrackets(text, [&](std::size_t i, int /*brackets*/) {
    const char c = text[i];
    if (c == '{' || c == '[') {
      ++others;
    } else if ((c == '}' || c == ']') && others > 0) {
      --others;
    } else if (c == '<' && others == 0 && templates++ == depth) {
      shown.append(text.substr(copied, i - copied)).append("<…>");
    } else if (c == '>' && others == 0 && templates > 0 && --templates == depth) {
      copied = i + 1;
    }
    return true;
  });
  return templates > depth ? shown : shown.append(text.substr(copied));
}

// How deep the template argument lists of `text` nest.
int templateDepthOf(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  scanBrackets(text, [&](std::size_t i, int /*brackets*/) {
    depth += text[i] == '<' ? 1 : text[i] == '>' && depth > 0 ? -1 : 0;
    deepest = std::max(deepest, depth);
    return true;
  });
  return deepest;
}

}  // namespace

/* ========================== Static initialisers ============================ */

namespace {

// What runs a file's static constructors or destructors, as gcc names it:
// "_GLOBAL__sub_I_" and the name of the file ("gtest_all.cc"), or the
// mangled name of its first function, which keys it; and the words that
// people read it as, "global constructors keyed to ".
struct StaticInitialiser {
  std::string_view prefix;
  std::string_view words;
};
constexpr std::array<StaticInitialiser, 2> staticInitialisers = {{
    {"_GLOBAL__sub_I_", "global constructors keyed to "},
    {"_GLOBAL__sub_D_", "global destructors keyed to "},
}};

// For a static initialiser's name, its words, and what keys it, demangled;
// nothing for another name.
std::optional<std::pair<std::string_view, std::string>> staticInitialiserOf(std::string_view name) {
  for (const StaticInitialiser &initialiser : staticInitialisers) {
    if (name.starts_with(initialiser.prefix) && name.size() > initialiser.prefix.size()) {
      const std::string key(name.substr(initialiser.prefix.size()));
      int status = 0;
      char *const demangled = abi::__cxa_demangle(key.c_str(), nullptr, nullptr, &status);
      std::string keyed = status == 0 && demangled != nullptr ? demangled : key;
      std::free(demangled);
      return std::pair(initialiser.words, std::move(keyed));
    }
  }
  return std::nullopt;
}

}  // namespace

/* ================================= Forms ================================== */

namespace {

// The plain form of a name that is no static initialiser's.
std::string plainFormOf(std::string_view demangled) {
  const NameParts parts = partsOf(demangled);
  return withTemplatesTo(parts.qualified, 0).append(parts.clones);
}

// The fuller forms of a name that is no static initialiser's.
std::vector<std::string> fullerFormsOf(std::string_view demangled) {
  const NameParts parts = partsOf(demangled);
  std::vector<std::string> fuller;
  const int deepest = std::max(templateDepthOf(parts.qualified), templateDepthOf(parts.parameters));
  for (int depth = 0; depth <= deepest; ++depth) {
    std::string name = withTemplatesTo(parts.qualified, depth)
                           .append(withTemplatesTo(parts.parameters, depth))
                           .append(parts.clones);
    if (fuller.empty() || fuller.back() != name) {
      fuller.push_back(std::move(name));
    }
  }
  return fuller;
}

}  // namespace

std::string plainName(std::string_view demangled) {
  if (const auto initialiser = staticInitialiserOf(demangled)) {
    return std::string(initialiser->first) + plainFormOf(initialiser->second);
  }
  return plainFormOf(demangled);
}

std::vector<std::string> fullerNames(std::string_view demangled) {
  if (const auto initialiser = staticInitialiserOf(demangled)) {
    std::vector<std::string> fuller = fullerFormsOf(initialiser->second);
    for (std::string &name : fuller) {
      name.insert(0, initialiser->first);
    }
    return fuller;
  }
  return fullerFormsOf(demangled);
}

namespace {

// PLAIN [INDEX], the form that gprof's index tells apart.
std::string indexedName(const std::string &plain, const Function &function) {
  return plain + " [" + std::to_string(function.index) + "]";
}

// Whether `wanted` names the function, whose plain name is `plain`.
bool isNameOf(std::string_view wanted, const Function &function, const std::string &plain) {
  if (wanted == function.name || wanted == plain || wanted == indexedName(plain, function)) {
    return true;
  }
  const std::vector<std::string> fuller = fullerNames(function.name);
  return std::find(fuller.begin(), fuller.end(), wanted) != fuller.end();
}

// `name` without the " [INDEX]" that ends it, if one does.
std::string_view withoutIndex(std::string_view name) {
  if (!name.ends_with(']')) {
    return name;
  }
  const std::size_t open = name.rfind(" [");
  if (open == std::string_view::npos || open + 3 > name.size() - 1) {
    return name;
  }
  const std::string_view digits = name.substr(open + 2, name.size() - open - 3);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })
             ? name.substr(0, open)
             : name;
}

}  // namespace

FunctionsByName::FunctionsByName(const Profile &profile) : profile_(profile) {
  byPlainName_.reserve(profile.functions.size());
  for (std::size_t f = 0; f < profile.functions.size(); ++f) {
    byPlainName_[plainName(profile.functions[f].name)].push_back(f);
  }
}

// The plain form, which plainName would take for a whole name and cut
// further ("X::operator()" has no parameter list to leave out), is looked
// up as it stands too.
std::vector<std::size_t> FunctionsByName::named(std::string_view wanted) const {
  const std::string name(withoutIndex(wanted));
  std::vector<std::string> keys = {plainName(name)};
  if (keys.front() != name) {
    keys.push_back(name);
  }
  std::vector<std::size_t> found;
  for (const std::string &key : keys) {
    const auto sharing = byPlainName_.find(key);
    if (sharing == byPlainName_.end()) {
      continue;
    }
    std::copy_if(sharing->second.begin(), sharing->second.end(), std::back_inserter(found),
                 [&](std::size_t f) { return isNameOf(wanted, profile_.functions[f], key); });
  }
  // (A function is kept under one plain name: the keys find it once.)
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> FunctionsByName::nearest(std::string_view wanted,
                                                  std::size_t count) const {
  const auto lower = [](std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
  };
  const std::string asked = lower(withoutIndex(wanted));
  std::vector<std::string> holding;
  for (const auto &[plain, functions] : byPlainName_) {
    if (!asked.empty() && lower(plain).find(asked) != std::string::npos) {
      holding.push_back(plain);
    }
  }
  std::sort(holding.begin(), holding.end(), [](const std::string &x, const std::string &y) {
    return std::pair(x.size(), std::string_view(x)) < std::pair(y.size(), std::string_view(y));
  });
  holding.resize(std::min(holding.size(), count));
  return holding;
}

/* ============================= Distinct names ============================= */

std::vector<std::string> distinctNames(const Profile &profile,
                                       const std::vector<std::size_t> &functions) {
  // The longest name that a fuller form may give: three lines of a box.
  constexpr std::size_t longest = 120;
  std::vector<std::string> shown(functions.size());
  std::transform(functions.begin(), functions.end(), shown.begin(),
                 [&](std::size_t f) { return plainName(profile.functions[f].name); });
  // Each round gives the functions that still share a name their next fuller
  // form, made only for those that need it, or, past the fuller forms that
  // fit, their index.
  std::vector<std::vector<std::string>> forms(functions.size());
  std::vector<std::size_t> nextForm(functions.size(), 0);
  for (bool changed = true; changed;) {
    std::unordered_map<std::string_view, std::size_t> sharing;
    for (const std::string &name : shown) {
      ++sharing[name];
    }
    std::vector<std::size_t> sharers;
    for (std::size_t i = 0; i < functions.size(); ++i) {
      if (sharing[shown[i]] > 1) {
        sharers.push_back(i);
      }
    }
    changed = false;
    for (const std::size_t i : sharers) {
      const Function &function = profile.functions[functions[i]];
      if (nextForm[i] == 0) {
        forms[i] = fullerNames(function.name);
      }
      if (nextForm[i] < forms[i].size() && forms[i][nextForm[i]].size() <= longest) {
        shown[i] = forms[i][nextForm[i]++];
        changed = true;
      } else if (std::string indexed = indexedName(plainName(function.name), function);
                 shown[i] != indexed) {
        shown[i] = std::move(indexed);
        nextForm[i] = forms[i].size();
        changed = true;
      }
    }
  }
  return shown;
}

/* ================================= Lines ================================== */

namespace {

// The characters of UTF-8 `text`: its bytes but those that continue one.
std::size_t charactersOf(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xc0U) != 0x80U;
  }));
}

// Where a line of `text` may end at best, after "::" or ", ", and else,
// after "(", ",", "<…>" or a blank: the position after each, in order.
struct Breaks {
  std::vector<std::size_t> best;
  std::vector<std::size_t> others;
};

Breaks breaksOf(std::string_view text) {
  constexpr std::string_view ellipsis = "<…>";
  Breaks breaks;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "::") == 0 || text.compare(i, 2, ", ") == 0) {
      breaks.best.push_back(i + 2);
      ++i;
    } else if (text.compare(i, ellipsis.size(), ellipsis) == 0) {
      i += ellipsis.size() - 1;
      breaks.others.push_back(i + 1);
    } else if (text[i] == '(' || text[i] == ',' || text[i] == ' ') {
      breaks.others.push_back(i + 1);
    }
  }
  return breaks;
}

// The position in `text` after its first `characters` UTF-8 characters, or
// its size.
std::size_t afterCharacters(std::string_view text, std::size_t characters) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xc0U) != 0x80U && seen++ == characters) {
      break;
    }
  }
  return at;
}

}  // namespace

std::vector<std::string_view> wrapped(std::string_view name, std::size_t width,
                                      std::size_t longest) {
  const Breaks breaks = breaksOf(name);
  std::vector<std::string_view> lines;
  // The last break of `at`, from `start` on, whose line holds `most`
  // characters at most; `start` for none.
  const auto lastFitting = [&](const std::vector<std::size_t> &at, std::size_t start,
                               std::size_t most) {
    std::size_t end = start;
    for (const std::size_t position : at) {
      if (position > start && position < name.size() &&
          charactersOf(name.substr(start, position - start)) <= most) {
        end = position;
      }
    }
    return end;
  };
  for (std::size_t start = 0; start < name.size();) {
    std::size_t end = name.size();
    if (charactersOf(name.substr(start)) > width) {
      end = lastFitting(breaks.best, start, width);
      const auto next = std::find_if(breaks.best.begin(), breaks.best.end(),
                                     [&](std::size_t position) { return position > start; });
      // A piece between two best breaks that is too long for a line of
      // `width`, but fits in one of `longest`, stands on a line of its own.
      if (end == start && next != breaks.best.end() &&
          charactersOf(name.substr(start, *next - start)) <= longest) {
        end = *next;
      }
      if (end == start && charactersOf(name.substr(start)) > longest) {
        end = lastFitting(breaks.others, start, longest);
      }
      if (end == start) {
        end = std::min(name.size(), start + afterCharacters(name.substr(start), longest));
      }
    }
    lines.push_back(name.substr(start, end - start));
    start = end;
  }
  return lines;
}
