// function_names_test.cpp: tests of the names that call-graph's pictures
// give functions: each form of a demangled name, the choice of the form that
// tells drawn functions apart, and the lines of a box's name.

#include "function_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gprof_output.h"

namespace {

/* --------------------------------- Forms --------------------------------- */

struct FormsCase {
  std::string demangled;
  std::string plain;
  std::vector<std::string> fuller;
};

std::ostream &operator<<(std::ostream &out, const FormsCase &c) { return out << c.demangled; }

class NameFormsTest : public testing::TestWithParam<FormsCase> {};

// Tests that the plain form leaves out template arguments, parameters and
// return type, keeping operators, lambdas, the anonymous namespace, ABI tags
// and clones whole, and that the fuller forms add back the parameters, then
// the template arguments a level at a time.
TEST_P(NameFormsTest, LeaveOutWhatTheFormLeavesOut) {
  EXPECT_EQ(GetParam().plain, plainName(GetParam().demangled));
  EXPECT_EQ(GetParam().fuller, fullerNames(GetParam().demangled));
}

INSTANTIATE_TEST_SUITE_P(
    DemangledNames, NameFormsTest,
    testing::ValuesIn(std::vector<FormsCase>{
        // C, and names that are not demangled.
        {"main", "main", {"main"}},
        {"_Z11racineCarrei", "_Z11racineCarrei", {"_Z11racineCarrei"}},
        {"racineCarre(int)", "racineCarre", {"racineCarre(int)"}},
        // Qualifiers after the parameters, classes and namespaces.
        {"S::get() const &", "S::get", {"S::get() const &"}},
        {"app::detail::Registry::runAll() const",
         "app::detail::Registry::runAll",
         {"app::detail::Registry::runAll() const"}},
        {"Foo::~Foo()", "Foo::~Foo", {"Foo::~Foo()"}},
        // Templates of classes and functions, with return types.
        {"std::vector<int, std::allocator<int> >::push_back(int&&)",
         "std::vector<…>::push_back",
         {"std::vector<…>::push_back(int&&)",
          "std::vector<int, std::allocator<…> >::push_back(int&&)",
          "std::vector<int, std::allocator<int> >::push_back(int&&)"}},
        {"int convert<int>(int)", "convert<…>", {"convert<…>(int)", "convert<int>(int)"}},
        {"std::enable_if<is_invocable_r_v<int, F&, int>, int>::type std::__invoke_r<int, F&, "
         "int>(F&, int&&)",
         "std::__invoke_r<…>",
         {"std::__invoke_r<…>(F&, int&&)", "std::__invoke_r<int, F&, int>(F&, int&&)"}},
        {"void f<std::vector<int> >(std::map<int, long>&)",
         "f<…>",
         {"f<…>(std::map<…>&)", "f<std::vector<…> >(std::map<int, long>&)",
          "f<std::vector<int> >(std::map<int, long>&)"}},
        {"std::unique_ptr<Foo, std::default_delete<Foo> >::operator*() const",
         "std::unique_ptr<…>::operator*",
         {"std::unique_ptr<…>::operator*() const",
          "std::unique_ptr<Foo, std::default_delete<…> >::operator*() const",
          "std::unique_ptr<Foo, std::default_delete<Foo> >::operator*() const"}},
        // Operators, whose brackets open nothing.
        {"Printer::operator<<(long)", "Printer::operator<<", {"Printer::operator<<(long)"}},
        {"app::Box<int>::operator<(app::Box<int> const&) const",
         "app::Box<…>::operator<",
         {"app::Box<…>::operator<(app::Box<…> const&) const",
          "app::Box<int>::operator<(app::Box<int> const&) const"}},
        {"Handle::operator->()", "Handle::operator->", {"Handle::operator->()"}},
        {"std::function<int (int)>::operator()(int) const",
         "std::function<…>::operator()",
         {"std::function<…>::operator()(int) const",
          "std::function<int (int)>::operator()(int) const"}},
        {"bool std::operator< <char>(std::string const&, char const*)",
         "std::operator< <…>",
         {"std::operator< <…>(std::string const&, char const*)",
          "std::operator< <char>(std::string const&, char const*)"}},
        {"bool __gnu_cxx::operator!=<int const*>(It const&, It const&)",
         "__gnu_cxx::operator!=<…>",
         {"__gnu_cxx::operator!=<…>(It const&, It const&)",
          "__gnu_cxx::operator!=<int const*>(It const&, It const&)"}},
        {"operator<=>(A const&, A const&)", "operator<=>", {"operator<=>(A const&, A const&)"}},
        {"operator new(unsigned long, void*)",
         "operator new",
         {"operator new(unsigned long, void*)"}},
        {"operator delete[](void*)", "operator delete[]", {"operator delete[](void*)"}},
        {"operator\"\" _km(unsigned long long)",
         "operator\"\" _km",
         {"operator\"\" _km(unsigned long long)"}},
        {"S::operator int() const", "S::operator int", {"S::operator int() const"}},
        {"S::operator void (*)()() const",
         "S::operator void (*)()",
         {"S::operator void (*)()() const"}},
        // Lambdas, the anonymous namespace, ABI tags and clones.
        {"main::{lambda(std::vector<int>)#1}::operator()(int) const",
         "main::{lambda(std::vector<int>)#1}::operator()",
         {"main::{lambda(std::vector<int>)#1}::operator()(int) const"}},
        {"(anonymous namespace)::hidden(int)",
         "(anonymous namespace)::hidden",
         {"(anonymous namespace)::hidden(int)"}},
        {"label[abi:cxx11](int)", "label[abi:cxx11]", {"label[abi:cxx11](int)"}},
        {"f(int) [clone .part.0] [clone .cold]",
         "f [clone .part.0] [clone .cold]",
         {"f(int) [clone .part.0] [clone .cold]"}},
        // Functions that return a pointer to a function.
        {"int (*stepFor<double>(double))(int)",
         "stepFor<…>",
         {"stepFor<…>(double)", "stepFor<double>(double)"}},
        {"void (*signal(int, void (*)(int)))(int)", "signal", {"signal(int, void (*)(int))"}},
        // A pointer to a function, named as a variable: no parameters of its own.
        {"int (*hook)(int)", "hook", {"hook"}},
        // A word that ends in "operator", brackets in template arguments,
        // templates of both a class and its member, an ABI tag before
        // template arguments, a function that returns a reference to a
        // function, an operator among template arguments, a generic
        // lambda's call.
        {"viaoperator<int>()", "viaoperator<…>", {"viaoperator<…>()", "viaoperator<int>()"}},
        {"std::array<int [3], 2>::size() const",
         "std::array<…>::size",
         {"std::array<…>::size() const", "std::array<int [3], 2>::size() const"}},
        {"std::vector<int>::emplace_back<int>(int&&)",
         "std::vector<…>::emplace_back<…>",
         {"std::vector<…>::emplace_back<…>(int&&)", "std::vector<int>::emplace_back<int>(int&&)"}},
        {"g[abi:cxx11]<int>()", "g[abi:cxx11]<…>", {"g[abi:cxx11]<…>()", "g[abi:cxx11]<int>()"}},
        {"int (&pick<int>(int))(int)", "pick<…>", {"pick<…>(int)", "pick<int>(int)"}},
        {"void foo<&operator new, std::vector<int> >()",
         "foo<…>",
         {"foo<…>()", "foo<&operator new, std::vector<…> >()",
          "foo<&operator new, std::vector<int> >()"}},
        {"auto main::{lambda(auto:1)#1}::operator()<int>(int) const",
         "main::{lambda(auto:1)#1}::operator()<…>",
         {"main::{lambda(auto:1)#1}::operator()<…>(int) const",
          "main::{lambda(auto:1)#1}::operator()<int>(int) const"}},
        // A '>' that closes nothing before a template, and gcc's static
        // initialisers, keyed by a file's name or a function's mangled one.
        {"h>g<int>()", "h>g<…>", {"h>g<…>()", "h>g<int>()"}},
        {"_GLOBAL__sub_I_gtest_all.cc",
         "global constructors keyed to gtest_all.cc",
         {"global constructors keyed to gtest_all.cc"}},
        {"_GLOBAL__sub_D__Z4workv",
         "global destructors keyed to work",
         {"global destructors keyed to work()"}},
        // "operator" after the last letters and digit of a word.
        {"fizzoperator<int>()", "fizzoperator<…>", {"fizzoperator<…>()", "fizzoperator<int>()"}},
        {"FIZZoperator<int>()", "FIZZoperator<…>", {"FIZZoperator<…>()", "FIZZoperator<int>()"}},
        {"v9operator<int>()", "v9operator<…>", {"v9operator<…>()", "v9operator<int>()"}},
        // Brackets that do not match, as no demangler writes them, and a
        // pointer that holds no name: taken as they come, never past the
        // name's ends, never empty.
        {"f)", "f)", {"f)"}},
        {"f)(int)", "f)", {"f)(int)"}},
        {"(*)(int)", "(*)", {"(*)(int)"}},
        {"g(int))", "g(int))", {"g(int))"}},
        {"h>(int)", "h>", {"h>(int)"}},
    }));

// Tests that a function is named by gprof's name and by each of its forms,
// and by no other; and that a name shared by several names them all.
TEST(NamesTest, NamesAFunctionByAnyForm) {
  Profile profile;
  for (const char *name : {"int convert<int>(int)", "convert(double)", "other"}) {
    profile.functions.push_back(Function{});
    profile.functions.back().name = name;
    profile.functions.back().index = 12 + profile.functions.size() - 1;
  }
  const FunctionsByName byName(profile);
  for (const char *name : {"int convert<int>(int)", "convert<…>", "convert<…>(int)",
                           "convert<int>(int)", "convert<…> [12]"}) {
    EXPECT_EQ(std::vector<std::size_t>{0}, byName.named(name)) << name;
  }
  EXPECT_EQ(std::vector<std::size_t>{1}, byName.named("convert")) << "convert";
  EXPECT_EQ(std::vector<std::size_t>{1}, byName.named("convert [13]"));
  for (const char *name : {"convert<long>(int)", "int", "convert<…> [13]", "convert [12]", "",
                           " [12]", "other [x]", "other []"}) {
    EXPECT_EQ(std::vector<std::size_t>{}, byName.named(name)) << name;
  }
}

// Expects that each fuller form of function f has its plain form, and that
// f is found by each of its forms.
void expectFoundByEachForm(const Profile &profile, const FunctionsByName &byName, std::size_t f) {
  const Function &function = profile.functions[f];
  const std::string plain = plainName(function.name);
  const std::vector<std::string> fuller = fullerNames(function.name);
  for (const std::string &form : fuller) {
    EXPECT_EQ(plain, plainName(form)) << function.name << " as " << form;
  }
  std::vector<std::string> forms = fuller;
  forms.insert(forms.end(), {std::string(function.name), plain,
                             plain + " [" + std::to_string(function.index) + "]"});
  for (const std::string &form : forms) {
    const std::vector<std::size_t> found = byName.named(form);
    EXPECT_NE(found.end(), std::find(found.begin(), found.end(), f)) << form;
  }
}

// Tests that every fuller form of a real program's names has the name's
// own plain form, and that every function is found by each of its forms,
// which the look-up of a name rests on.
TEST(NamesTest, GivesEveryFormTheNamesPlainForm) {
  for (const char *fixtureName : {"names.txt", "overloads.txt", "engine.txt", "mingw.txt"}) {
    SCOPED_TRACE(fixtureName);
    const Profile profile = read(fixture(fixtureName));
    const FunctionsByName byName(profile);
    for (std::size_t f = 0; f < profile.functions.size(); ++f) {
      expectFoundByEachForm(profile, byName, f);
    }
  }
}

/* ---------------------------- Distinct names ----------------------------- */

// Tests that drawn functions keep their plain names unless two of them would
// share one, and then take what tells them apart: the parameters for
// overloads, the template arguments for instances of one template, gprof's
// index for functions that gprof names alike (a class's two destructors, two
// files' static functions) and for those that only template arguments of
// more than three lines tell apart.
TEST(DistinctNamesTest, AddBackOnlyWhatTellsFunctionsApart) {
  const Profile profile = read(
      callGraph("[1]      0.0    0.00    0.00       1         f(int) [1]\n"
                "-----------------------------------------------\n"
                "[2]      0.0    0.00    0.00       1         f(double) [2]\n"
                "-----------------------------------------------\n"
                "[3]      0.0    0.00    0.00       1         int convert<int>(int) [3]\n"
                "-----------------------------------------------\n"
                "[4]      0.0    0.00    0.00       1         long convert<long>(int) [4]\n"
                "-----------------------------------------------\n"
                "[5]      0.0    0.00    0.00       1         Foo::~Foo() [5]\n"
                "-----------------------------------------------\n"
                "[6]      0.0    0.00    0.00       1         Foo::~Foo() [6]\n"
                "-----------------------------------------------\n"
                "[7]      0.0    0.00    0.00       1         std::vector<int>::size() const [7]\n"
                "-----------------------------------------------\n"
                "[8]      0.0    0.00    0.00       1         main [8]\n"
                "-----------------------------------------------\n"
                "[9]      0.0    0.00    0.00       1         void g<" +
                std::string(120, 'a') +
                ">() [9]\n"
                "-----------------------------------------------\n"
                "[10]     0.0    0.00    0.00       1         void g<" +
                std::string(120, 'b') +
                ">() [10]\n"
                "-----------------------------------------------\n"));
  EXPECT_EQ((std::vector<std::string>{"f(int)", "f(double)", "convert<int>(int)",
                                      "convert<long>(int)", "Foo::~Foo [5]", "Foo::~Foo [6]",
                                      "std::vector<…>::size", "main", "g<…> [9]", "g<…> [10]"}),
            distinctNames(profile, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Drawn alone, each keeps its plain name.
  EXPECT_EQ((std::vector<std::string>{"f", "convert<…>", "Foo::~Foo"}),
            distinctNames(profile, {0, 2, 4}));
}

// Tests that a fuller form of 120 characters, three lines of a box, tells
// functions apart, and one of 121 gives way to gprof's index.
TEST(DistinctNamesTest, TakeFullerFormsOfThreeLinesAtMost) {
  for (const std::size_t length : {115U, 116U}) {
    SCOPED_TRACE(length);
    const std::string a(length, 'a');
    const std::string b(length, 'b');
    std::string blocks = "[1]      0.0    0.00    0.00       1         void k<";
    blocks.append(a).append(">() [1]\n-----------------------------------------------\n");
    blocks.append("[2]      0.0    0.00    0.00       1         void k<").append(b);
    blocks.append(">() [2]\n-----------------------------------------------\n");
    const Profile profile = read(callGraph(blocks));
    const std::vector<std::string> expected =
        length == 115 ? std::vector<std::string>{"k<" + a + ">()", "k<" + b + ">()"}
                      : std::vector<std::string>{"k<…> [1]", "k<…> [2]"};
    EXPECT_EQ(expected, distinctNames(profile, {0, 1}));
  }
}

/* --------------------------------- Lines --------------------------------- */

struct LinesCase {
  std::string name;
  std::vector<std::string> lines;
};

std::ostream &operator<<(std::ostream &out, const LinesCase &c) { return out << c.name; }

class WrappedTest : public testing::TestWithParam<LinesCase> {};

// Tests that a name is broken after "::" and ", " into lines of 40
// characters at most, a longer piece on a line of its own.
TEST_P(WrappedTest, BreaksAfterScopesAndCommas) {
  const std::vector<std::string_view> lines = wrapped(GetParam().name, 40, 48);
  EXPECT_EQ(GetParam().lines, std::vector<std::string>(lines.begin(), lines.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Names, WrappedTest,
    testing::ValuesIn(std::vector<LinesCase>{
        {"main", {"main"}},
        {"app::detail::Registry::runAll", {"app::detail::Registry::runAll"}},
        {"testing::internal::HandleExceptionsInMethodIfSupported<…>",
         {"testing::internal::", "HandleExceptionsInMethodIfSupported<…>"}},
        // A line of exactly 40 characters, and one of 41.
        {"abcdefghij::abcdefghij::abcdefghij::abcd", {"abcdefghij::abcdefghij::abcdefghij::abcd"}},
        {"abcdefghij::abcdefghij::abcdefghij::abcde",
         {"abcdefghij::abcdefghij::abcdefghij::", "abcde"}},
        // Lines of exactly 40 characters that end after "::" and after ", ".
        {"abcdefghij::abcdefghij::abcdefghij::ab::c",
         {"abcdefghij::abcdefghij::abcdefghij::ab::", "c"}},
        {"abcdefghij, abcdefghij, abcdefghij, ab, c",
         {"abcdefghij, abcdefghij, abcdefghij, ab, ", "c"}},
        // A piece longer than 48 characters, with nowhere else to break, is cut.
        {std::string(50, 'x') + "::f", {std::string(48, 'x'), "xx::f"}},
        // One of 49 breaks after "(", after "<…>", or at a blank.
        {"testing::internal::HandleSehExceptionsInMethodIfSupported<…>(testing::Test*, void "
         "(testing::Test::*)(), char const*)",
         {"testing::internal::", "HandleSehExceptionsInMethodIfSupported<…>(",
          "testing::Test*, void (testing::Test::", "*)(), char const*)"}},
        {"Registry::HandleSehExceptionsInMethodIfSupported<…>::run",
         {"Registry::", "HandleSehExceptionsInMethodIfSupported<…>::", "run"}},
        {"f(int, long, std::vector<int, std::allocator<int> > const&)",
         {"f(int, long, std::vector<int, std::", "allocator<int> > const&)"}},
        // A piece of more than 48 characters breaks after "<…>".
        {"HandleSehExceptionsInMethodIfSupported<…>RunTheTestBody",
         {"HandleSehExceptionsInMethodIfSupported<…>", "RunTheTestBody"}},
        // "…" is one character of three bytes.
        {"std::vector<…>::_M_realloc_insert<…>::f", {"std::vector<…>::_M_realloc_insert<…>::f"}},
        {"std::vector<…>::_M_realloc_insert<…>(iterator, std::allocator<int> const&)",
         {"std::vector<…>::", "_M_realloc_insert<…>(iterator, std::", "allocator<int> const&)"}},
    }));

}  // namespace
