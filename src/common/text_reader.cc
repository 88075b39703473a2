#include "common/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/byte_scan.h"
#include "common/program_exit.h"

namespace hop {
namespace {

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
  crEnded_ = false;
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

void TextFileReader::SkipLineFeedAfterCr() {
  if (!crEnded_) return;
  crEnded_ = false;  // a carriage return as the last byte of the buffer
  Fill();
  if (pos_ < len_ && buffer_[pos_] == '\n') ++pos_;
}

int TextFileReader::Peek() {
  if (pos_ < len_ && !crEnded_) return static_cast<unsigned char>(buffer_[pos_]);
  SkipLineFeedAfterCr();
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

void TextFileReader::ReadLine(std::string& line) { line.assign(ReadLineView()); }

std::string_view TextFileReader::ReadLineView() {
  if (crEnded_) SkipLineFeedAfterCr();
  Fill();
  bool gathered = false;  // the line goes on beyond the buffer and is gathered in line_
  while (pos_ < len_) {
    const char* start = buffer_ + pos_;
    size_t avail = len_ - pos_;
    size_t n = FindLineEnd(start, avail);
    pos_ += n;
    std::string_view part(start, std::min(n, kMaxLineLength));
    if (n == avail) {
      if (!gathered) line_.clear();
      gathered = true;
      if (line_.size() < kMaxLineLength)
        line_.append(part.substr(0, kMaxLineLength - line_.size()));
      Fill();
      continue;
    }
    char end = start[n];
    if (end != 26) ++pos_;  // Ctrl-Z stays, so that AtEnd sees it
    // The line feed after a carriage return, when it is in the buffer already; else when the next
    // byte is needed.
    if (end == '\r') {
      if (pos_ < len_)
        pos_ += buffer_[pos_] == '\n';
      else
        crEnded_ = true;
    }
    if (!gathered) return FinalLine(part);
    if (line_.size() < kMaxLineLength) line_.append(part.substr(0, kMaxLineLength - line_.size()));
    return FinalLine(line_);
  }
  return FinalLine(gathered ? std::string_view(line_) : std::string_view());
}

}  // namespace hop
