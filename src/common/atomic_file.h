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

// Temporary files are named after the file they replace: its name, ".tmp-hop-" and six letters
// or digits chosen by mkstemp ("Hopwatch.STN.tmp-hop-a1B2c3").
inline constexpr std::string_view kTemporaryInfix = ".tmp-hop-";
inline constexpr size_t kTemporarySuffixSize = 6;
// True when suffix could be the part after kTemporaryInfix: six ASCII letters or digits.
bool IsTemporarySuffix(std::string_view suffix);
// True when name is a temporary name of the file called base (both names without directory).
bool IsTemporaryNameOf(std::string_view name, std::string_view base);
// The temporary name of path with the given suffix.
std::string TemporaryName(const std::string& path, std::string_view suffix);

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  // Removes the temporary file when it was not renamed into place.
  ~AtomicFileWriter();

  // Creates the temporary file beside path; returns 0 or the errno value. Fails with EISDIR when
  // path names a directory. The new file gets the old file's permission bits without the
  // set-user-id, set-group-id and sticky bits, and, where the process may give it (root), the old
  // file's owner and group; without an old file, 0666 less the umask.
  int Open(const std::string& path);
  // Appends bytes; returns 0 or the errno value of a failed write.
  int Write(std::string_view bytes);
  // After Open: the modification time the file shall appear with (set after the last write,
  // before the rename); without it the file keeps the time of its last write.
  void SetModificationTime(const timespec& time) { mtime_ = time; }
  // Writes what is left, flushes to disk and closes the temporary file, which stays under its
  // temporary name until Install; returns 0 or errno (the temporary file is then gone).
  int Finish();
  // After Finish: renames the temporary file over path; returns 0 or errno (the temporary file is
  // then gone and the old file untouched).
  int Install();
  // Finish and Install: on failure the old file is untouched and the temporary file is gone.
  int Commit();
  void Abandon();

  const std::string& path() const { return path_; }
  // The temporary file's name (empty when there is none).
  const std::string& temporaryName() const { return temp_; }

 private:
  int FlushBuffer();
  int WriteAll(std::string_view bytes);

  int fd_ = -1;
  bool finished_ = false;
  std::string path_;
  std::string temp_;
  std::string buffer_;
  std::optional<timespec> mtime_;
};

}  // namespace hop
