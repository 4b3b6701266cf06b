// output_file.h: the file that call-graph's -o names, written whole or not
// at all.
#ifndef OUTPUT_FILE_H
#define OUTPUT_FILE_H

#include <string>

// The file of -o, written whole or not at all: made beside the file that it
// names (a symbolic link's target, which the link goes on naming) under a
// name that no one can plant, and renamed into place once complete and saved
// to the disk, with the mode of the file that it replaces, or a new file's;
// after a crash the name holds the old file or the whole new one. A FILE
// that is there and is no regular file (a FIFO, a device, /dev/stdout into a
// pipe) is written straight into, as a rename would replace it. Each failure
// throws std::runtime_error, "cannot write FILE: " and the reason, having
// left no temporary file.
class OutputFile {
 public:
  explicit OutputFile(const std::string &path);

  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;
  OutputFile(OutputFile &&) = delete;
  OutputFile &operator=(OutputFile &&) = delete;

  // Leaves no temporary file behind when it was not committed.
  ~OutputFile();

  [[nodiscard]] int descriptor() const { return descriptor_; }

  // Puts the complete file in place, saved to the disk first.
  void commit();

 private:
  void openStraight(const std::string &path);
  void discard() const;
  [[noreturn]] void abandon(int cause);
  [[noreturn]] void refuse(const std::string &why) const;

  std::string shown_;
  std::string path_;
  std::string temporary_;
  int descriptor_ = -1;
  bool committed_ = false;
};

#endif
