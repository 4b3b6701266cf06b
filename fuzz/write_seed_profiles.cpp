// write_seed_profiles.cpp: writes the MinGW-w64 profiles that mend-gmon's
// tests make, whole, broken and 32-bit, into the folder named, one file each
// named for its case, from which the fuzzing of the layout's check starts.
//
//   write_seed_profiles FOLDER

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "crafted_profiles.h"

namespace {

// Writes `bytes` as the file `name` of `folder`; false when it cannot.
bool writeSeed(const std::string &folder, const std::string &name, const Bytes &bytes) {
  std::ofstream file(folder + "/" + name + ".gmon", std::ios::binary);
  file.write(reinterpret_cast<const char *>(bytes.data()),  // NOLINT: bytes are chars to a stream
             static_cast<std::streamsize>(bytes.size()));
  return file.flush().good();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: write_seed_profiles FOLDER\n", stderr);
    return 2;
  }
  bool written = writeSeed(argv[1], "Profile32", profile32());
  for (const std::vector<Layout> *table : {&wholeProfiles, &brokenProfiles}) {
    for (const Layout &layout : *table) {
      written = writeSeed(argv[1], layout.name, layout.bytes) && written;
    }
  }
  if (!written) {
    std::fprintf(stderr, "write_seed_profiles: cannot write the seeds into %s\n", argv[1]);
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
