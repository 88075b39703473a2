/*
 * Findings go to disk as fixed-width fields followed by their text, and are read back run by run
 * through separate buffers. AddRun appends at end_ and notes the run's bounds; each Reader later
 * walks one such range, refilling through ReadAll. Next must take the fields in the order and
 * widths Encode puts them.
 */
#include "builder/finding_spill.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/program_exit.h"

namespace hop {

std::unique_ptr<FindingSpill> FindingSpill::Make() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/hopbuild-check-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  ::unlink(pattern.c_str());
  return std::unique_ptr<FindingSpill>(new FindingSpill(fd, pattern));
}

FindingSpill::~FindingSpill() { ::close(fd_); }

void FindingSpill::AddRun(const std::vector<Held>& run) {
  std::string bytes;
  for (const Held& h : run) Encode(h, bytes);
  WriteAll(bytes);
  // WriteAll places its bytes from end_ on, so end_ moves only after the write; if that throws, no
  // run is recorded.
  runs_.push_back({end_, end_ + static_cast<off_t>(bytes.size())});
  end_ += static_cast<off_t>(bytes.size());
}

bool FindingSpill::Reader::Next(Held& h) {
  int32_t file, line, length;
  uint64_t made;
  char later, grade;
  // Runs hold whole findings, so only the first field can meet the end of the run.
  if (!Take(&file, 4)) return false;
  Take(&line, 4);
  Take(&later, 1);
  Take(&made, 8);
  Take(&grade, 1);
  Take(&length, 4);
  h.at = {file, line};
  h.later = later != 0;
  h.made = made;
  h.grade = static_cast<Grade>(grade);
  h.text.resize(static_cast<size_t>(length));
  Take(h.text.data(), h.text.size());
  return true;
}

bool FindingSpill::Reader::Take(void* to, size_t n) {
  char* p = static_cast<char*>(to);
  while (n > 0) {
    if (pos == buffer.size()) {
      if (at >= end) return false;
      // Cut to the run's end, so the next run's bytes are not taken: 10000 bytes through a
      // 4096-byte buffer come as 4096, 4096 and 1808.
      buffer.resize(std::min<size_t>(size, static_cast<size_t>(end - at)));
      spill->ReadAll(buffer, at);
      at += static_cast<off_t>(buffer.size());
      pos = 0;
    }
    size_t k = std::min(n, buffer.size() - pos);
    std::memcpy(p, buffer.data() + pos, k);
    p += k;
    pos += k;
    n -= k;
  }
  return true;
}

// The head is 22 bytes; its length field tells Next where the text stops.
void FindingSpill::Encode(const Held& h, std::string& out) {
  auto put = [&out](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
  int32_t file = h.at.file, line = h.at.line, length = static_cast<int32_t>(h.text.size());
  char later = h.later ? 1 : 0, grade = static_cast<char>(h.grade);
  put(&file, 4);
  put(&line, 4);
  put(&later, 1);
  put(&h.made, 8);
  put(&grade, 1);
  put(&length, 4);
  out += h.text;
}

void FindingSpill::WriteAll(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, end_ + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ThrowRuntimeError(n < 0 ? errno : EIO, "write", name_);
    done += static_cast<size_t>(n);
  }
}

// Reading at explicit offsets lets all readers share one descriptor. A read of 0 bytes before the
// buffer is full is reported as EIO.
void FindingSpill::ReadAll(std::string& buffer, off_t at) {
  size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n =
        ::pread(fd_, buffer.data() + done, buffer.size() - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ThrowRuntimeError(n < 0 ? errno : EIO, "read", name_);
    done += static_cast<size_t>(n);
  }
}

}  // namespace hop
