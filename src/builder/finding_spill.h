// Where a collected list of findings (check_findings.h) keeps those beyond its memory, and how
// they come back in order.
#pragma once
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "builder/check_findings.h"

namespace hop {

// The read buffers of the merge share about this much.
inline constexpr size_t kMergeBytes = 1 << 20;
inline constexpr size_t kMinReadBuffer = 4096;

// The spill file of a collected list: runs of findings, each sorted, one after the other in an
// unlinked temporary file; merged with the findings still in memory when they are written.
class FindingSpill {
 public:
  using Held = FindingList::Held;

  // nullptr when no temporary file can be made (the findings then stay in memory).
  static std::unique_ptr<FindingSpill> Make();
  ~FindingSpill();

  // Appends one sorted run.
  void AddRun(const std::vector<Held>& run);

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

    bool Next(Held& h);
    // The next n bytes of the run; false at its end.
    bool Take(void* to, size_t n);
  };

  FindingSpill(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

  static void Encode(const Held& h, std::string& out);
  void WriteAll(const std::string& bytes);
  void ReadAll(std::string& buffer, off_t at);

  int fd_;
  std::string name_;
  off_t end_ = 0;
  std::vector<Run> runs_;
};

}  // namespace hop
