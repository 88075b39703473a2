#include "builder/data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "common/program_exit.h"

namespace hop {
namespace {

// 0 when locked, EWOULDBLOCK while another holds the lock, another errno when locks fail.
int TryLock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// The wait line goes out at once, so that the sysop sees why nothing happens. A console that
// cannot take it ends the run as every failed console write does.
void ShowWaiting(OutputSink& out) {
  out.Write(std::string(kLockWaitLine) + "\n");
  out.Flush();
}

}  // namespace

DataDirLock& DataDirLock::operator=(DataDirLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);
}

DataDirLock LockDataDir(const std::string& dataDir, OutputSink& out,
                        std::chrono::milliseconds wait) {
  int fd = ::open(dataDir.empty() ? "." : dataDir.c_str(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return DataDirLock();
  DataDirLock lock(fd);  // closes the directory on every way out
  int err = TryLock(fd);
  if (err == EWOULDBLOCK) {
    ShowWaiting(out);
    auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    while (err == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
      err = TryLock(fd);
    }
    if (err == EWOULDBLOCK) throw ProgramExit{EWOULDBLOCK, std::string(kLockGiveUpLine)};
  }
  if (err != 0) return DataDirLock();
  return lock;
}

}  // namespace hop
