/*
 * Fills an anonymous memory file, or a temporary file as fallback, and keeps its descriptor open
 * until destruction, since the /proc path works only while it is.
 */
#include "builder/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/program_exit.h"

namespace hop {

MemoryFile::MemoryFile(const std::string& content) {
  fd_ = ::memfd_create("hopbuild-check", MFD_CLOEXEC);
  if (fd_ >= 0) {
    path_ = "/proc/self/fd/" + std::to_string(fd_);
    // Without a usable /proc the descriptor has no path to open, so the fallback below takes over.
    if (::access(path_.c_str(), R_OK) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  if (fd_ < 0) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/hopbuild-check-XXXXXX";
    // Replaces the X's in place, so pattern then holds the real name.
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) ThrowRuntimeError(errno, "create", pattern);
    path_ = pattern;
    temporary_ = true;
  }
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd_, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 sets no errno, hence EIO.
    if (n <= 0) ThrowRuntimeError(n < 0 ? errno : EIO, "write", path_);
    done += static_cast<size_t>(n);
  }
}

MemoryFile::~MemoryFile() {
  if (temporary_) ::unlink(path_.c_str());
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace hop
