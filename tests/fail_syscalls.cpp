// fail_syscalls.cpp: a library that the tests preload into the companion
// programs to make the system fail on purpose at one of the calls that they
// make of it, as a failing drive, a full disk or a signal would. The
// environment says which call fails, and how:
//
//   FAIL_CALL     open, fstat, stat, read, write, pwrite, fsync, fchmod,
//                 close, rename, pipe, waitpid, fputs, fflush, or new (C++'s
//                 operator new, which then throws std::bad_alloc as when
//                 memory runs out)
//   FAIL_AT       which of its calls fails, counted from 1 (1 when unset)
//   FAIL_ERRNO    the errno it fails with; 0 for a short count instead: a
//                 read, write or pwrite that moves half of the bytes asked,
//                 at least one; -1 for one that moves none, and returns 0
//   FAIL_GROW     a number of bytes that the file grows by, zeroes at its
//                 end, just before the read of FAIL_AT, as another program
//                 could make it grow while it is read
//   FAIL_SWAP_IN  a file renamed over the one that the first open names,
//                 just before the open, as another program could between
//                 mend-gmon's look at the name and its open
//
// A failing close still closes, as Linux's does; a failing fputs writes
// nothing and a failing fflush drops what it held, as a device that takes
// nothing would; a failing waitpid leaves the child as it was. Every other
// call goes to the C library as it was made. The plan is read as the library
// loads and taken out of the environment, LD_PRELOAD with it, so that the
// programs that the program starts (Graphviz's dot) run unfailed.
// Preloaded into a sanitized program, it comes before the sanitizers'
// runtime, whose own interceptors it then calls.

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

/* -------------------------------- The plan -------------------------------- */

// The calls that may be made to fail, each counted apart.
enum Call : unsigned {
  Open,
  Fstat,
  Stat,
  Read,
  Write,
  Pwrite,
  Fsync,
  Fchmod,
  Close,
  Rename,
  Pipe,
  Waitpid,
  Fputs,
  Fflush,
  New,
  CallCount
};

constexpr const char *callNames[CallCount] = {"open",   "fstat",   "stat",   "read",   "write",
                                              "pwrite", "fsync",   "fchmod", "close",  "rename",
                                              "pipe",   "waitpid", "fputs",  "fflush", "new"};

// FAIL_ERRNO's word for a count of nothing.
constexpr int movesNothing = -1;

// What the environment asks to fail; a call of CallCount when nothing.
struct Plan {
  unsigned call = CallCount;
  unsigned long at = 1;
  int error = 0;
  off_t grow = 0;
  const char *swapIn = nullptr;
};

// The environment's plan, read once; an unknown call name fails nothing.
// The variables that it is read from are taken out of the environment,
// which the programs started keep: FAIL_SWAP_IN's name is kept apart, with
// malloc, as reading the plan allocates nothing with new, which it counts.
const Plan &plan() {
  static const Plan fromEnvironment = [] {
    Plan plan;
    if (const char *call = std::getenv("FAIL_CALL")) {
      for (unsigned i = 0; i < CallCount; ++i) {
        if (std::strcmp(call, callNames[i]) == 0) {
          plan.call = i;
        }
      }
    }
    if (const char *at = std::getenv("FAIL_AT")) {
      plan.at = std::strtoul(at, nullptr, 10);
    }
    if (const char *error = std::getenv("FAIL_ERRNO")) {
      plan.error = static_cast<int>(std::strtol(error, nullptr, 10));
    }
    if (const char *grow = std::getenv("FAIL_GROW")) {
      plan.grow = static_cast<off_t>(std::strtol(grow, nullptr, 10));
    }
    if (const char *file = std::getenv("FAIL_SWAP_IN")) {
      plan.swapIn = strdup(file);
    }
    for (const char *variable :
         {"LD_PRELOAD", "FAIL_CALL", "FAIL_AT", "FAIL_ERRNO", "FAIL_GROW", "FAIL_SWAP_IN"}) {
      unsetenv(variable);
    }
    return plan;
  }();
  return fromEnvironment;
}

// The plan is read before the program's main.
[[maybe_unused]] const Plan &planAtLoad = plan();

// Counts this call of `call`; true when it is the one that the plan fails.
bool failsNow(Call call) {
  static std::array<unsigned long, CallCount> made = {};
  return ++made.at(call) == plan().at && plan().call == call;
}

// The C library's function `name`, or the next program's that stands in
// front of it, such as a sanitizer's.
template <typename Function>
Function *next(const char *name) {
  // dlsym gives an object's address; POSIX has it hold a function's.
  return reinterpret_cast<Function *>(dlsym(RTLD_NEXT, name));  // NOLINT
}

// Fails with the plan's errno: -1, as each of the calls does.
int failed() {
  errno = plan().error;
  return -1;
}

// The size that a short count moves of `size`: half, at least one byte.
std::size_t shortened(std::size_t size) { return size > 1 ? size / 2 : size; }

// A read, write or pwrite, `move` being the call itself given the size to
// move: failed, cut short or moving nothing, as the plan says, when
// `fails`.
template <typename Move>
ssize_t moved(bool fails, std::size_t size, Move move) {
  if (fails && plan().error == movesNothing) {
    return 0;
  }
  if (fails && plan().error != 0) {
    return failed();
  }
  return move(fails ? shortened(size) : size);
}

/* ------------------------------ Opening files ----------------------------- */

// Puts FAIL_SWAP_IN in place of `path` for the first open, which must then
// ask for no blocking and no controlling terminal: a device or a FIFO in the
// file's place could wait forever for a peer, or become the terminal of a
// program that has none. Lacking either, the run ends at once with status
// 99 and says so.
void swapBeforeFirstOpen(const char *path, int flags) {
  static bool swapped = false;
  if (plan().swapIn == nullptr || swapped) {
    return;
  }
  swapped = true;
  if (next<int(const char *, const char *)>("rename")(plan().swapIn, path) != 0) {
    std::fprintf(stderr, "fail_syscalls: cannot put %s in place of %s: %s\n", plan().swapIn, path,
                 std::strerror(errno));
    std::_Exit(99);
  }
  if ((flags & O_NONBLOCK) == 0 || (flags & O_NOCTTY) == 0) {
    std::fprintf(stderr, "fail_syscalls: %s was opened without O_NONBLOCK and O_NOCTTY\n", path);
    std::_Exit(99);
  }
}

// The open named `name`, failed or swapped as the plan says.
int openAs(const char *name, const char *path, int flags, mode_t mode) {
  swapBeforeFirstOpen(path, flags);
  if (failsNow(Open)) {
    return failed();
  }
  return next<int(const char *, int, ...)>(name)(path, flags, mode);
}

// The mode that an open's third argument holds when its flags make a file;
// `arguments` is started by the open.
mode_t modeOf(int flags, std::va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0
             ? static_cast<mode_t>(va_arg(arguments, int))  // NOLINT(clang-analyzer-valist.*)
             : 0;
}

// Both of fstat's names, whose arguments differ in type only on some
// machines: the call fails before the C library would fill `status`.
template <typename Status>
int fstatAs(const char *name, int descriptor, Status *status) {
  return failsNow(Fstat) ? failed() : next<int(int, Status *)>(name)(descriptor, status);
}

// Both of stat's names, one call of the plan: the C++ library calls stat,
// a program built for large files stat64.
template <typename Status>
int statAs(const char *name, const char *path, Status *status) {
  return failsNow(Stat) ? failed() : next<int(const char *, Status *)>(name)(path, status);
}

/* ---------------------------- Reading, writing ---------------------------- */

// Both of pwrite's names, whose offsets differ in type only on 32-bit
// machines: failed, cut short or moving nothing, as the plan says.
template <typename Offset>
ssize_t pwriteAs(const char *name, int descriptor, const void *from, std::size_t size,
                 Offset offset) {
  return moved(failsNow(Pwrite), size, [&](std::size_t asked) {
    return next<ssize_t(int, const void *, std::size_t, Offset)>(name)(descriptor, from, asked,
                                                                       offset);
  });
}

// Makes the file of `descriptor` grow by the plan's bytes, zeroes at its end.
void grow(int descriptor) {
  struct stat status {};
  if (next<int(int, struct stat *)>("fstat")(descriptor, &status) != 0 ||
      ftruncate(descriptor, status.st_size + plan().grow) != 0) {
    std::fprintf(stderr, "fail_syscalls: cannot make the file grow: %s\n", std::strerror(errno));
    std::_Exit(99);
  }
}

}  // namespace

/* ------------------------- What the program calls ------------------------- */

// The C library's declarations name the parameters its own way.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {

// Open as the C library's, once the plan has had its say; open64 is the
// name that a 32-bit machine's program calls for large files.
// NOLINTBEGIN(cert-dcl50-cpp): open's own signature is variadic.
int open(const char *path, int flags, ...) {
  std::va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return openAs("open", path, flags, mode);
}

int open64(const char *path, int flags, ...) {
  std::va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return openAs("open64", path, flags, mode);
}
// NOLINTEND(cert-dcl50-cpp)

// Look at the open file, unless the plan fails it.
int fstat(int descriptor, struct stat *status) { return fstatAs("fstat", descriptor, status); }
int fstat64(int descriptor, struct stat64 *status) {
  return fstatAs("fstat64", descriptor, status);
}

// Look at a named file, unless the plan fails it.
int stat(const char *path, struct stat *status) { return statAs("stat", path, status); }
int stat64(const char *path, struct stat64 *status) { return statAs("stat64", path, status); }

// Reads, failed, cut short or moving nothing as the plan says, or from a
// file that grew just before.
ssize_t read(int descriptor, void *into, std::size_t size) {
  const bool fails = failsNow(Read);
  if (fails && plan().grow != 0) {
    grow(descriptor);
    return next<ssize_t(int, void *, std::size_t)>("read")(descriptor, into, size);
  }
  return moved(fails, size, [&](std::size_t asked) {
    return next<ssize_t(int, void *, std::size_t)>("read")(descriptor, into, asked);
  });
}

// Writes, failed, cut short or moving nothing as the plan says.
ssize_t write(int descriptor, const void *from, std::size_t size) {
  return moved(failsNow(Write), size, [&](std::size_t asked) {
    return next<ssize_t(int, const void *, std::size_t)>("write")(descriptor, from, asked);
  });
}

// Write at an offset, failed or cut short as the plan says.
ssize_t pwrite(int descriptor, const void *from, std::size_t size, off_t offset) {
  return pwriteAs("pwrite", descriptor, from, size, offset);
}
ssize_t pwrite64(int descriptor, const void *from, std::size_t size, off64_t offset) {
  return pwriteAs("pwrite64", descriptor, from, size, offset);
}

// Saves to the disk, unless the plan fails it.
int fsync(int descriptor) {
  return failsNow(Fsync) ? failed() : next<int(int)>("fsync")(descriptor);
}

// Sets the mode of an open file, unless the plan fails it.
int fchmod(int descriptor, mode_t mode) {
  return failsNow(Fchmod) ? failed() : next<int(int, mode_t)>("fchmod")(descriptor, mode);
}

// Waits for a child, unless the plan fails the wait.
pid_t waitpid(pid_t child, int *status, int options) {
  return failsNow(Waitpid) ? failed()
                           : next<pid_t(pid_t, int *, int)>("waitpid")(child, status, options);
}

// Closes, then fails if the plan says so, as Linux's close does when the
// descriptor's last writes fail.
int close(int descriptor) {
  const int closed = next<int(int)>("close")(descriptor);
  return failsNow(Close) ? failed() : closed;
}

// Renames, unless the plan fails it, which leaves both names as they were.
int rename(const char *from, const char *to) {
  return failsNow(Rename) ? failed() : next<int(const char *, const char *)>("rename")(from, to);
}

// Makes a pipe, unless the plan fails it.
int pipe(int ends[2]) { return failsNow(Pipe) ? failed() : next<int(int *)>("pipe")(ends); }

// Writes nothing when the plan fails it.
int fputs(const char *text, FILE *stream) {
  if (failsNow(Fputs)) {
    failed();
    return EOF;
  }
  return next<int(const char *, FILE *)>("fputs")(text, stream);
}

// Drops what the stream holds when the plan fails it; the flush of every
// stream at once is never failed.
int fflush(FILE *stream) {
  if (stream != nullptr && failsNow(Fflush)) {
    __fpurge(stream);
    failed();
    return EOF;
  }
  return next<int(FILE *)>("fflush")(stream);
}
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)

/* -------------------------------- Memory ---------------------------------- */

// The program's and the C++ library's new, on malloc, and its delete, on
// free: the library's other forms of new (arrays, nothrow) call this one,
// and every form allocates with malloc, so that any new and delete pair up.
// A new that the plan fails finds no memory. Built with AddressSanitizer,
// whose own new and delete must stay, the library leaves them be, and fails
// no new.
#if !defined(__SANITIZE_ADDRESS__)
void *operator new(std::size_t size) {
  if (failsNow(New)) {
    throw std::bad_alloc();
  }
  if (void *memory = std::malloc(size > 0 ? size : 1)) {
    return memory;
  }
  throw std::bad_alloc();
}

void operator delete(void *memory) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t /*size*/) noexcept { std::free(memory); }
#endif
