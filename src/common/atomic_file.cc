/*
 * Puts new content into a temporary file beside the target and renames it over the target, so the
 * path shows either the old file or the complete new one. The order is Open, any number of Write
 * calls, then Commit, which is Finish followed by Install. fd_ is open from Open to Finish and
 * finished_ is set from Finish to Install; a call out of turn returns EBADF. Abandon returns the
 * writer to its empty state, and Open and the destructor run it too.
 */
#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace hop {
namespace {

constexpr size_t kBufferSize = 65536;

// The old file's owner and group for the new one, as far as the process may give them: root
// gives both; another user keeps at least a group he belongs to. Failing that, the file stays
// the writer's own, as any new file would be.
void KeepOwner(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // not ours to give
    }
  }
}

}  // namespace

std::string ReplacementTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  // A link whose target does not exist cannot be resolved, so path itself is returned.
  if (real == nullptr) return path;
  std::string target(real);
  std::free(real);
  return target;
}

bool IsTemporarySuffix(std::string_view suffix) {
  if (suffix.size() != kTemporarySuffixSize) return false;
  for (char c : suffix) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

bool IsTemporaryNameOf(std::string_view name, std::string_view base) {
  // With the exact length settled first, the substr calls below cannot start past the end and
  // throw.
  if (name.size() != base.size() + kTemporaryInfix.size() + kTemporarySuffixSize) return false;
  if (name.substr(0, base.size()) != base) return false;
  if (name.substr(base.size(), kTemporaryInfix.size()) != kTemporaryInfix) return false;
  return IsTemporarySuffix(name.substr(base.size() + kTemporaryInfix.size()));
}

std::string TemporaryName(const std::string& path, std::string_view suffix) {
  return path + std::string(kTemporaryInfix) + std::string(suffix);
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

int AtomicFileWriter::Open(const std::string& path) {
  Abandon();
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return EISDIR;
  std::string pattern = TemporaryName(path, "XXXXXX");
  // mkostemp writes the chosen characters into its argument, so it needs a writable copy with a
  // closing zero.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  mode_t mode;
  if (exists) {
    KeepOwner(fd, st);
    mode = st.st_mode & 0777;  // never the set-id and sticky bits
  } else {
    // The umask can be read only by setting it, so it is put back at once. With 027 a new file
    // gets 0666 & ~027 = 0640.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  fd_ = fd;
  finished_ = false;
  path_ = path;
  temp_ = name.data();
  buffer_.clear();
  return 0;
}

int AtomicFileWriter::WriteAll(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int AtomicFileWriter::FlushBuffer() {
  int err = WriteAll(buffer_);
  buffer_.clear();
  return err;
}

int AtomicFileWriter::Write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  int err = 0;
  // Only an empty buffer may be passed by; otherwise this piece would reach the file ahead of the
  // bytes still waiting.
  if (buffer_.empty() && bytes.size() >= kBufferSize / 2) {
    err = WriteAll(bytes);  // a large piece goes out as it is, without a copy
  } else {
    buffer_ += bytes;
    if (buffer_.size() >= kBufferSize) err = FlushBuffer();
  }
  if (err != 0) Abandon();
  return err;
}

int AtomicFileWriter::Finish() {
  if (fd_ < 0) return EBADF;
  int err = FlushBuffer();
  if (err == 0 && mtime_) {
    const timespec times[2] = {{0, UTIME_OMIT}, *mtime_};
    if (::futimens(fd_, times) != 0) err = errno;
  }
  // The content must be on disk before Install renames it, or a crash could leave the new name on
  // incomplete data.
  if (err == 0 && ::fsync(fd_) != 0) err = errno;
  if (::close(fd_) != 0 && err == 0) err = errno;
  // Cleared before Abandon, which would otherwise close the same descriptor a second time.
  fd_ = -1;
  if (err != 0) {
    Abandon();
    return err;
  }
  finished_ = true;
  return 0;
}

int AtomicFileWriter::Install() {
  if (!finished_) return EBADF;
  int err = ::rename(temp_.c_str(), path_.c_str()) != 0 ? errno : 0;
  if (err != 0) ::unlink(temp_.c_str());
  temp_.clear();
  finished_ = false;
  return err;
}

int AtomicFileWriter::Commit() {
  if (int err = Finish(); err != 0) return err;
  return Install();
}

void AtomicFileWriter::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  finished_ = false;
  buffer_.clear();
  mtime_.reset();
}

}  // namespace hop
