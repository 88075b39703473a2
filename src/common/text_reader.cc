#include "common/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/byte_scan.h"
#include "common/program_exit.h"
#include "common/utf8_line.h"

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

// A line is kept up to this many bytes: 255 characters of UTF-8 take at most four bytes each.
constexpr size_t kMaxLineBytes = 4 * kMaxLineLength;

// Sixteen bytes at a time (a vector of the compiler, whatever the machine), the last piece
// overlapping the one before it; short lines word by word.
bool HasHighByte(std::string_view line) {
  using Bytes16 = uint64_t __attribute__((vector_size(16)));
  const char* p = line.data();
  size_t n = line.size();
  if (n >= 16) {
    Bytes16 bits{}, piece;
    for (size_t i = 0; i + 16 < n; i += 16) {
      std::memcpy(&piece, p + i, 16);
      bits |= piece;
    }
    std::memcpy(&piece, p + n - 16, 16);
    bits |= piece;
    return ((bits[0] | bits[1]) & 0x8080808080808080ull) != 0;
  }
  uint64_t bits = 0, word;
  if (n >= 8) {
    std::memcpy(&word, p, 8);
    bits = word;
    std::memcpy(&word, p + n - 8, 8);
    bits |= word;
  } else {
    for (size_t i = 0; i < n; ++i) bits |= static_cast<unsigned char>(p[i]);
  }
  return (bits & 0x8080808080808080ull) != 0;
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
  markDropped_ = false;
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
  // The mark counts only as the file's first three bytes; anywhere else it is a character.
  if (offset_ == 0 && len_ >= 3 && std::memcmp(buffer_, "\xEF\xBB\xBF", 3) == 0) {
    pos_ = 3;
    markDropped_ = true;
  }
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
  size_t bytes = 0;       // of the whole line
  bool high = false;      // a byte of 0x80 or more was met in it
  while (pos_ < len_) {
    const char* start = buffer_ + pos_;
    size_t avail = len_ - pos_;
    size_t n = FindLineEnd(start, avail, high);
    bytes += n;
    pos_ += n;
    std::string_view part(start, std::min(n, kMaxLineBytes));
    if (n == avail) {
      if (!gathered) line_.clear();
      gathered = true;
      if (line_.size() < kMaxLineBytes) line_.append(part.substr(0, kMaxLineBytes - line_.size()));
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
    if (!gathered) return FinishLine(part, bytes, high);
    if (line_.size() < kMaxLineBytes) line_.append(part.substr(0, kMaxLineBytes - line_.size()));
    return FinishLine(line_, bytes, high);
  }
  return FinishLine(gathered ? std::string_view(line_) : std::string_view(), bytes, high);
}

// The UTF-8 step and the cut to 255 characters. A line without a byte of 0x80 or more (which the
// look for its end tells) costs nothing more and stays where it is.
std::string_view TextFileReader::FinishLine(std::string_view raw, size_t bytes, bool high) {
  facts_ = LineFacts{};
  facts_.byteOrderMark = markDropped_;
  markDropped_ = false;
  bool cut = bytes > raw.size();
  if (high && HasHighByte(raw)) {
    if (raw.data() != line_.data()) line_.assign(raw);
    Utf8LineFacts utf8 = ConvertUtf8Line(line_, cut);
    facts_.utf8 = utf8.utf8;
    facts_.unmapped = utf8.unmapped;
    facts_.mixedUtf8 = utf8.mixed;
    raw = line_;
  }
  if (raw.size() > kMaxLineLength) {
    raw = raw.substr(0, kMaxLineLength);
    cut = true;
  }
  facts_.cut = cut;
  return raw;
}

}  // namespace hop
