#include "builder/check_findings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <queue>

#include "common/program_exit.h"

namespace hop {

namespace {

// Collected findings beyond this many bytes go into the spill file.
constexpr size_t kHeldBytesLimit = 1 << 20;
// The read buffers of the merge share about this much.
constexpr size_t kMergeBytes = 1 << 20;
constexpr size_t kMinReadBuffer = 4096;

}  // namespace

// The spill file of a collected list: runs of findings, each sorted, one after the other in an
// unlinked temporary file; merged with the findings still in memory when they are written.
class FindingSpill {
 public:
  using Held = FindingList::Held;

  // nullptr when no temporary file can be made (the findings then stay in memory).
  static std::unique_ptr<FindingSpill> Make() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/hopbuild-check-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return nullptr;
    ::unlink(pattern.c_str());
    return std::unique_ptr<FindingSpill>(new FindingSpill(fd, pattern));
  }
  ~FindingSpill() { ::close(fd_); }

  // Appends one sorted run.
  void AddRun(const std::vector<Held>& run) {
    std::string bytes;
    for (const Held& h : run) Encode(h, bytes);
    WriteAll(bytes);
    runs_.push_back({end_, end_ + static_cast<off_t>(bytes.size())});
    end_ += static_cast<off_t>(bytes.size());
  }

  // Every finding of the runs and of `rest` (sorted), in order.
  template <typename Each>
  void Merge(const std::vector<Held>& rest, Each each) {
    size_t buffer = std::max(kMinReadBuffer, kMergeBytes / (runs_.size() + 1));
    std::vector<Reader> readers;
    readers.reserve(runs_.size());
    for (const Run& r : runs_) readers.push_back(Reader{this, r.begin, r.end, buffer, {}, 0});
    // Heads of the runs; the run's index breaks no tie (every finding has its own `made`).
    auto later = [](const std::pair<Held, size_t>& a, const std::pair<Held, size_t>& b) {
      return FindingList::Before(b.first, a.first);
    };
    std::priority_queue<std::pair<Held, size_t>, std::vector<std::pair<Held, size_t>>,
                        decltype(later)>
        heads(later);
    for (size_t i = 0; i < readers.size(); ++i) {
      Held h;
      if (readers[i].Next(h)) heads.push({std::move(h), i});
    }
    size_t next = 0;  // of rest
    while (!heads.empty() || next < rest.size()) {
      if (heads.empty() ||
          (next < rest.size() && FindingList::Before(rest[next], heads.top().first))) {
        each(rest[next++]);
        continue;
      }
      auto [h, i] = heads.top();
      heads.pop();
      each(h);
      Held following;
      if (readers[i].Next(following)) heads.push({std::move(following), i});
    }
  }

 private:
  struct Run {
    off_t begin, end;
  };
  // Reads the findings of one run through a buffer of its own.
  struct Reader {
    FindingSpill* spill;
    off_t at, end;
    size_t size;
    std::string buffer;
    size_t pos = 0;

    bool Next(Held& h) {
      int32_t file, line, length;
      uint64_t made;
      char later, grade;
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
    // The next n bytes of the run; false at its end.
    bool Take(void* to, size_t n) {
      char* p = static_cast<char*>(to);
      while (n > 0) {
        if (pos == buffer.size()) {
          if (at >= end) return false;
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
  };

  FindingSpill(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

  static void Encode(const Held& h, std::string& out) {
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

  void WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n =
          ::pwrite(fd_, bytes.data() + done, bytes.size() - done, end_ + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ThrowRuntimeError(n < 0 ? errno : EIO, "write", name_);
      done += static_cast<size_t>(n);
    }
  }

  void ReadAll(std::string& buffer, off_t at) {
    size_t done = 0;
    while (done < buffer.size()) {
      ssize_t n =
          ::pread(fd_, buffer.data() + done, buffer.size() - done, at + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ThrowRuntimeError(n < 0 ? errno : EIO, "read", name_);
      done += static_cast<size_t>(n);
    }
  }

  int fd_;
  std::string name_;
  off_t end_ = 0;
  std::vector<Run> runs_;
};

FindingList::FindingList(std::vector<std::string> fileNames) : names_(std::move(fileNames)) {}

FindingList::FindingList(std::vector<std::string> fileNames, OutputSink& out)
    : names_(std::move(fileNames)), mode_(Mode::kWrite), out_(&out) {}

FindingList FindingList::Discarding(std::vector<std::string> fileNames) {
  FindingList list(std::move(fileNames));
  list.mode_ = Mode::kDiscard;
  return list;
}

FindingList FindingList::KeepingUpTo(std::vector<std::string> fileNames, size_t limit) {
  FindingList list(std::move(fileNames));
  list.limit_ = limit;
  return list;
}

void FindingList::PassTo(FindingList& other) {
  if (mode_ != Mode::kCollect || spill_) return;
  for (Held& h : held_) {
    if (h.later)
      other.Later(h.at, h.grade, std::move(h.text));
    else
      other.Add(h.at, h.grade, std::move(h.text));
  }
  held_.clear();
  heldBytes_ = 0;
}

FindingList::~FindingList() = default;
FindingList::FindingList(FindingList&&) noexcept = default;

bool FindingList::Before(const Held& a, const Held& b) {
  if (a.at.file != b.at.file) return a.at.file < b.at.file;
  if (a.at.line != b.at.line) return a.at.line < b.at.line;
  if (a.later != b.later) return b.later;
  return a.made < b.made;
}

void FindingList::Count(Grade grade) {
  (grade == Grade::kError ? errors_ : grade == Grade::kNote ? notes_ : reports_) += 1;
}

void FindingList::Add(Place at, Grade grade, std::string text) {
  Count(grade);
  if (mode_ == Mode::kDiscard) return;
  if (mode_ == Mode::kWrite) {
    WriteWaiting(at, *out_);
    out_->Write(Line({at, grade, std::move(text)}));
    return;
  }
  Hold({at, false, made_++, grade, std::move(text)});
}

void FindingList::Later(Place at, Grade grade, std::string text) {
  Count(grade);
  if (mode_ == Mode::kDiscard) return;
  Held h{at, true, made_++, grade, std::move(text)};
  if (mode_ == Mode::kCollect) return Hold(std::move(h));
  held_.insert(std::upper_bound(held_.begin() + static_cast<long>(next_), held_.end(), h, Before),
               std::move(h));
}

void FindingList::Hold(Held h) {
  heldBytes_ += sizeof h + h.text.size();
  held_.push_back(std::move(h));
  if (limit_ != 0 && heldBytes_ >= limit_) {
    held_.clear();
    held_.shrink_to_fit();
    mode_ = Mode::kDiscard;
    return;
  }
  if (heldBytes_ < kHeldBytesLimit) return;
  if (!spill_) spill_ = FindingSpill::Make();
  if (!spill_) return;  // no temporary file: in memory, as it must
  std::stable_sort(held_.begin(), held_.end(), Before);
  spill_->AddRun(held_);
  held_.clear();
  held_.shrink_to_fit();
  heldBytes_ = 0;
}

void FindingList::WriteWaiting(Place upTo, OutputSink& out) {
  for (; next_ < held_.size(); ++next_) {
    const Held& h = held_[next_];
    if (h.at.file > upTo.file || (h.at.file == upTo.file && h.at.line >= upTo.line)) return;
    out.Write(Line({h.at, h.grade, h.text}));
  }
  held_.clear();
  next_ = 0;
}

void FindingList::WriteTo(OutputSink& out) {
  if (mode_ == Mode::kWrite) {
    WriteWaiting({1 << 30, 0}, out);
    return;
  }
  std::stable_sort(held_.begin(), held_.end(), Before);
  auto write = [&](const Held& h) { out.Write(Line({h.at, h.grade, h.text})); };
  if (spill_)
    spill_->Merge(held_, write);
  else
    for (const Held& h : held_) write(h);
}

void FindingList::Finish() {
  if (mode_ == Mode::kWrite) WriteTo(*out_);
}

std::string FindingList::Ref(Place from, Place to) const {
  if (from.file == to.file) return "Zeile " + std::to_string(to.line);
  return name(to.file) + ":" + std::to_string(to.line);
}

std::string FindingList::Line(const Finding& f) const {
  return name(f.at.file) + ":" + std::to_string(f.at.line) + ": " +
         (f.grade == Grade::kNote ? "Hinweis: " : "") + f.text + "\n";
}

std::string Counted(int n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string CallText(std::string_view call) {
  size_t end = call.find_last_not_of(' ');
  if (end == std::string_view::npos) return "(leer)";
  return std::string(call.substr(0, end + 1));
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string FindingCounts(int errors, int notes) {
  if (errors == 0 && notes == 0) return "keine Befunde";
  std::string text;
  if (errors > 0) text = Counted(errors, "Fehler", "Fehler");
  if (notes > 0) {
    if (!text.empty()) text += ", ";
    text += Counted(notes, "Hinweis", "Hinweise");
  }
  return text;
}

std::string FindingCounts(const FindingList& findings) {
  return FindingCounts(findings.errors(), findings.notes());
}

}  // namespace hop
