#include "common/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/program_exit.h"

namespace hop {
namespace {

// The place of the first CR, LF or Ctrl-Z in the bytes, or size when there is none. Each of the
// three is looked for with memchr only up to the nearest one found so far.
size_t LineEndIn(const char* bytes, size_t size) {
  size_t end = size;
  for (int c : {int{'\r'}, int{'\n'}, 26}) {
    const void* found = std::memchr(bytes, c, end);
    if (found != nullptr) end = static_cast<size_t>(static_cast<const char*>(found) - bytes);
  }
  return end;
}

// The open of a text file: a directory cannot be opened (EISDIR), a pipe, socket or device counts
// as no file (ENOENT), since it may block or never end. Not blocking in the open: a pipe without
// a writer must not stop the program there.
int OpenTextFile(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISDIR(st.st_mode))
    err = EISDIR;
  else if (!S_ISREG(st.st_mode))
    err = ENOENT;
  else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    err = errno;
  if (err != 0) {
    ::close(fd);
    fd = -1;
  }
  return err;
}

}  // namespace

int HeldTextFile::Open(const std::string& path) {
  Close();
  path_ = path;
  error_ = OpenTextFile(path, fd_);
  return error_;
}

HeldTextFile& HeldTextFile::operator=(const HeldTextFile& other) {
  if (this == &other) return *this;
  Close();
  path_ = other.path_;
  error_ = other.error_;
  if (other.fd_ >= 0) {
    fd_ = ::fcntl(other.fd_, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) error_ = errno;
  }
  return *this;
}

void HeldTextFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  error_ = 0;
}

TextFileReader::~TextFileReader() { Close(); }

int TextFileReader::Open(const std::string& path) {
  Close();
  int fd;
  if (int err = OpenTextFile(path, fd); err != 0) return err;
  Start(fd, true, path);
  return 0;
}

int TextFileReader::Open(const HeldTextFile& file) {
  Close();
  if (!file.IsOpen()) return file.error() != 0 ? file.error() : EBADF;
  Start(file.fd(), false, file.path());
  return 0;
}

void TextFileReader::Start(int fd, bool owned, const std::string& path) {
  fd_ = fd;
  owned_ = owned;
  path_ = path;
  offset_ = 0;
  pos_ = len_ = 0;
  eof_ = false;
}

void TextFileReader::Close() {
  if (fd_ >= 0 && owned_) ::close(fd_);
  fd_ = -1;
}

void TextFileReader::Fill() {
  if (pos_ < len_ || eof_ || fd_ < 0) return;
  ssize_t n;
  do {
    n = ::pread(fd_, buffer_, sizeof buffer_, offset_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) ThrowRuntimeError(errno, "read", path_);
  pos_ = 0;
  len_ = static_cast<size_t>(n);
  offset_ += n;
  if (n == 0) eof_ = true;
}

int TextFileReader::Peek() {
  Fill();
  if (pos_ >= len_) return -1;
  return static_cast<unsigned char>(buffer_[pos_]);
}

bool TextFileReader::AtEnd() {
  int c = Peek();
  return c < 0 || c == 26;
}

std::string TextFileReader::ReadLine() {
  std::string line;
  ReadLine(line);
  return line;
}

void TextFileReader::ReadLine(std::string& line) {
  line.clear();
  while (true) {
    Fill();
    if (pos_ >= len_) return;
    const char* start = buffer_ + pos_;
    size_t avail = len_ - pos_;
    size_t n = LineEndIn(start, avail);
    if (line.size() < kMaxLineLength) line.append(start, std::min(n, kMaxLineLength - line.size()));
    pos_ += n;
    if (n == avail) continue;  // the line goes on in the next fill
    char end = start[n];
    if (end == 26) return;  // Ctrl-Z stays, so that AtEnd sees it
    ++pos_;
    if (end == '\r' && Peek() == '\n') ++pos_;
    return;
  }
}

}  // namespace hop
