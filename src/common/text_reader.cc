#include "common/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/program_exit.h"

namespace hop {

TextFileReader::~TextFileReader() { Close(); }

int TextFileReader::Open(const std::string& path) {
  Close();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISDIR(st.st_mode))
    err = EISDIR;
  if (err != 0) {
    ::close(fd);
    return err;
  }
  fd_ = fd;
  path_ = path;
  pos_ = len_ = 0;
  eof_ = false;
  return 0;
}

void TextFileReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TextFileReader::Fill() {
  if (pos_ < len_ || eof_ || fd_ < 0) return;
  ssize_t n;
  do {
    n = ::read(fd_, buffer_, sizeof buffer_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) ThrowRuntimeError(errno, "read", path_);
  pos_ = 0;
  len_ = static_cast<size_t>(n);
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
  while (true) {
    Fill();
    if (pos_ >= len_) return line;
    const char* start = buffer_ + pos_;
    size_t avail = len_ - pos_;
    size_t n = 0;
    while (n < avail && start[n] != '\r' && start[n] != '\n' && start[n] != 26) ++n;
    if (line.size() < kMaxLineLength) line.append(start, std::min(n, kMaxLineLength - line.size()));
    pos_ += n;
    if (n == avail) continue;  // the line goes on in the next fill
    char end = start[n];
    if (end == 26) return line;  // Ctrl-Z stays, so that AtEnd sees it
    ++pos_;
    if (end == '\r' && Peek() == '\n') ++pos_;
    return line;
  }
}

}  // namespace hop
