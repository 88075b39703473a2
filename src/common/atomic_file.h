// Replacing a file so that it is never seen shortened: the new content goes to a temporary file
// in the same directory, which is renamed over the old one only after it was written, flushed
// and closed without error.
#pragma once
#include <time.h>

#include <optional>
#include <string>
#include <string_view>

namespace hop {

// The file that replacing path should write: the target when path is a symbolic link (so that a
// data file kept elsewhere through a link stays linked), else path itself.
std::string ReplacementTarget(const std::string& path);

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  // Removes the temporary file when Commit was not reached.
  ~AtomicFileWriter();

  // Creates the temporary file beside path; returns 0 or the errno value. Fails with EISDIR when
  // path names a directory. The new file gets the old file's permissions, else 0666 less umask.
  int Open(const std::string& path);
  // Appends bytes; returns 0 or the errno value of a failed write.
  int Write(std::string_view bytes);
  // After Open: the modification time the file shall appear with (set after the last write,
  // before the rename); without it the file keeps the time of its last write.
  void SetModificationTime(const timespec& time) { mtime_ = time; }
  // Writes what is left, flushes to disk, closes and renames over path; returns 0 or errno.
  // On failure the old file is untouched and the temporary file is gone.
  int Commit();
  void Abandon();

 private:
  int FlushBuffer();

  int fd_ = -1;
  std::string path_;
  std::string temp_;
  std::string buffer_;
  std::optional<timespec> mtime_;
};

}  // namespace hop
