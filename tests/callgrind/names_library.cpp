// names_library.cpp: the shared library of names.cpp (see there how both
// are built and recorded). Its static function twice() has the name of one
// of the program's own.
namespace {
int twice(int n) { return 3 * n; }
}  // namespace

int libraryWork(const char *text) {
  int sum = 0;
  for (; *text != '\0'; ++text) {
    sum += twice(*text);
  }
  return sum;
}
