// Content that opens by a path like a file, though no directory holds it: what a dry run checks
// of the lists it does not write.
#pragma once
#include <string>

namespace hop {

// A file in the process's own memory, opened by a path: the lists as the update run would write
// them, checked without writing anything into a directory. Where the system has no such files,
// an unlinked-on-close temporary file in $TMPDIR (or /tmp) serves.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string& content);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
  bool temporary_ = false;
};

}  // namespace hop
