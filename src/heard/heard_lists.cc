#include "heard/heard_lists.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "builder/builder_tables.h"
#include "builder/read_link_list.h"
#include "builder/read_station_list.h"
#include "builder/reserve_tables.h"
#include "common/find_station.h"
#include "common/memory_budget.h"
#include "common/program_exit.h"
#include "common/records.h"

namespace hop {

namespace {

std::string_view Trimmed(std::string_view call) {
  size_t end = call.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : call.substr(0, end + 1);
}

// FindStation in the station table of either form: the halving search of both programs.
long Find(const BuilderTables& t, std::string_view call) {
  return FindStationIn(t.StationCount, call,
                       [&](long i) { return StationCall(t, static_cast<int>(i)); });
}

// True when the halving search finds every station of the table: the calls ascend strictly
// from the sentinel on, and each is in capitals as the search's key is (it then finds every
// place of a table of any size up to the cap, heard_lists_test).
bool FoundByAnySearch(const BuilderTables& t) {
  for (int i = 1; i <= t.StationCount; ++i) {
    std::string_view call = StationCall(t, i);
    if (CompareText(StationCall(t, i - 1), call) >= 0 || Upcased(call) != call) return false;
  }
  return true;
}

int CountOf(const std::string& text, std::string_view what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// FNV-1a over the bytes of each text and a 0 after each: calls hold no 0.
uint64_t Hash(std::string_view a, std::string_view b = {}) {
  uint64_t h = 14695981039346656037ull;
  for (char c : a) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  h *= 1099511628211ull;
  for (char c : b) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h ^ (h >> 29);
}

// A table of at least twice as many slots as entries, a power of two.
std::vector<int32_t> Slots(size_t entries) {
  size_t size = 16;
  while (size < 2 * entries) size *= 2;
  return std::vector<int32_t>(size, -1);
}

// The slot of the entry whose hash is h and for which same(index) holds, or the free slot where
// it would go.
template <typename Same>
size_t Probe(const std::vector<int32_t>& slots, uint64_t h, Same same) {
  size_t mask = slots.size() - 1;
  size_t at = static_cast<size_t>(h) & mask;
  while (slots[at] >= 0 && !same(slots[at])) at = (at + 1) & mask;
  return at;
}

}  // namespace

ListedLookup::ListedLookup(const ListedNetwork& network)
    : network_(network),
      calls_(Slots(network.calls.size())),
      connections_(Slots(network.connections.size())) {
  for (size_t i = 0; i < network.calls.size(); ++i) {
    const std::string& call = network.calls[i];
    calls_[Probe(calls_, Hash(call), [&](int32_t j) { return network.calls[j] == call; })] =
        static_cast<int32_t>(i);
  }
  for (size_t i = 0; i < network.connections.size(); ++i) {
    const ListedConnection& c = network.connections[i];
    connections_[Probe(connections_, Hash(c.callA, c.callB), [&](int32_t j) {
      return network.connections[j].callA == c.callA && network.connections[j].callB == c.callB;
    })] = static_cast<int32_t>(i);
  }
}

int ListedLookup::Call(std::string_view call) const {
  return calls_[Probe(calls_, Hash(call), [&](int32_t j) { return network_.calls[j] == call; })];
}

int ListedLookup::Connection(std::string_view callA, std::string_view callB) const {
  return connections_[Probe(connections_, Hash(callA, callB), [&](int32_t j) {
    const ListedConnection& c = network_.connections[j];
    return c.callA == callA && c.callB == callB;
  })];
}

std::string BaseCall(const std::string& call) { return call.substr(0, call.find('-')); }

bool ListedNetwork::Lists(std::string_view call) const {
  return std::binary_search(calls.begin(), calls.end(), call,
                            [](std::string_view x, std::string_view y) { return x < y; });
}

std::vector<std::string> ListedNetwork::SameBaseCall(const std::string& call) const {
  std::vector<std::string> found;
  std::string base = BaseCall(call);
  for (auto it = std::lower_bound(calls.begin(), calls.end(), base);
       it != calls.end() && it->compare(0, base.size(), base) == 0; ++it) {
    if (*it != call && BaseCall(*it) == base) found.push_back(*it);
  }
  return found;
}

namespace {

// The calls the build's lookup finds, and the connections, of a build's tables (packed, slot 0
// the sentinel) into n. With lineOrder the records come as ReadLinkList stores them, two
// adjacent ones a line, the direction written first, and of the lines that name one pair the
// last one counts; without it (the records sorted as a build writes them) a line is its record
// from the lesser slot to the greater, and false where lines of one pair differ.
bool TakeNetwork(const BuilderTables& t, bool lineOrder, ListedNetwork& n) {
  n.entries = t.StationCount;
  n.lineOrder = lineOrder;
  n.calls.reserve(static_cast<size_t>(t.StationCount));
  bool found = FoundByAnySearch(t);
  for (int i = 1; i <= t.StationCount; ++i) {
    std::string_view call = StationCall(t, i);
    if (i > 1 && call == StationCall(t, i - 1)) continue;
    if (!found && Find(t, call) == 0) continue;  // the build's lookup misses it
    std::string_view c = Trimmed(call);
    if (!c.empty()) n.calls.emplace_back(c);
  }
  // A list in order gives them in order already.
  if (!std::is_sorted(n.calls.begin(), n.calls.end())) std::sort(n.calls.begin(), n.calls.end());
  n.calls.erase(std::unique(n.calls.begin(), n.calls.end()), n.calls.end());

  // A line by its two stations, the lesser call first; the texts compared only where the
  // first 8 bytes of both calls are the same.
  struct Line {
    uint64_t keyA, keyB;  // SortKey of the calls
    int16_t a, b;         // their station slots
    int32_t at;           // its record
    bool reversed;
  };
  auto call = [&](int16_t slot) { return Trimmed(StationCall(t, slot)); };
  auto before = [&](const Line& x, const Line& y) {
    if (x.keyA != y.keyA) return x.keyA < y.keyA;
    if (int c = call(x.a).compare(call(y.a))) return c < 0;
    if (x.keyB != y.keyB) return x.keyB < y.keyB;
    if (int c = call(x.b).compare(call(y.b))) return c < 0;
    return x.at < y.at;
  };
  auto samePair = [&](const Line& x, const Line& y) {
    return x.keyA == y.keyA && x.keyB == y.keyB && call(x.a) == call(y.a) && call(x.b) == call(y.b);
  };
  std::vector<Line> lines;
  lines.reserve(static_cast<size_t>(t.LinkCount / 2));
  for (int i = 1; i <= t.LinkCount; i += lineOrder ? 2 : 1) {
    if (lineOrder && i + 1 > t.LinkCount) break;
    const PackedLinkRecord& r = t.packedLinks[static_cast<size_t>(i)];
    int16_t from = DecodeInt16(r.From), to = DecodeInt16(r.To);
    if (from == to) continue;               // a link to itself is never heard, nor written back
    if (!lineOrder && from > to) continue;  // the way back
    bool swapped = call(to) < call(from);
    if (swapped) std::swap(from, to);
    lines.push_back({SortKey(call(from)), SortKey(call(to)), from, to, i, lineOrder && swapped});
  }
  std::sort(lines.begin(), lines.end(), before);
  n.connections.reserve(lines.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    const Line& line = lines[k];
    const LinkRecord l = DecodeLinkRecord(RecordBytes(t.packedLinks[static_cast<size_t>(line.at)]));
    if (k + 1 < lines.size() && samePair(lines[k + 1], line)) {
      if (lineOrder) continue;
      const LinkRecord next =
          DecodeLinkRecord(RecordBytes(t.packedLinks[static_cast<size_t>(lines[k + 1].at)]));
      if (next.Status != l.Status || next.Stand != l.Stand || next.Baud != l.Baud) return false;
      continue;
    }
    n.connections.push_back({std::string(call(line.a)), std::string(call(line.b)), l.Status,
                             l.Stand, l.Baud, line.reversed});
  }
  return true;
}

// Reads n bytes at offset into out; false when the file holds fewer.
bool ReadAt(int fd, void* out, size_t n, off_t offset) {
  auto* bytes = static_cast<uint8_t*>(out);
  while (n > 0) {
    ssize_t got = ::pread(fd, bytes, n, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    n -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

bool Newer(const struct stat& a, const struct stat& b) {
  return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                              : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The tables of the fast-load file into t where it is current: strictly newer than both lists
// (which must be there: where one is not, the lists' reader says so), and whole, with counts a
// build can write and links between its stations. False where it is not.
bool TakeCurrentFastFile(BuilderTables& t) {
  const DataFiles& files = t.files;
  struct stat stations, links, fast;
  if (::stat(files.StationFileName.c_str(), &stations) != 0 || !S_ISREG(stations.st_mode) ||
      ::stat(files.LinkFileName.c_str(), &links) != 0 || !S_ISREG(links.st_mode))
    return false;
  Descriptor file(::open(files.FileName(kFastFileName).c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd() < 0 || ::fstat(file.fd(), &fast) != 0 || !S_ISREG(fast.st_mode) ||
      !Newer(fast, stations) || !Newer(fast, links))
    return false;
  uint8_t head[kFastFileHeaderSize];
  if (!ReadAt(file.fd(), head, sizeof head, 0)) return false;
  int16_t stationCount = DecodeInt16(head), linkCount = DecodeInt16(head + 2);
  if (stationCount < 0 || stationCount >= kStationSlotCap || linkCount < 0 ||
      linkCount >= kLinkSlotCap || linkCount % 2 != 0)
    return false;
  t.StationCount = stationCount;
  t.LinkCount = linkCount;
  t.packedStations.reset(new PackedStationRecord[static_cast<size_t>(stationCount) + 1]);
  t.packedLinks.reset(new PackedLinkRecord[static_cast<size_t>(linkCount) + 1]);
  SetSentinel(t);
  size_t stationBytes = static_cast<size_t>(stationCount) * kStationRecordSize;
  if (!ReadAt(file.fd(), &t.packedStations[1], stationBytes, kFastFileHeaderSize) ||
      !ReadAt(file.fd(), &t.packedLinks[1], static_cast<size_t>(linkCount) * kLinkRecordSize,
              static_cast<off_t>(kFastFileHeaderSize + stationBytes)))
    return false;
  for (int i = 1; i <= linkCount; ++i) {
    const PackedLinkRecord& r = t.packedLinks[static_cast<size_t>(i)];
    int16_t from = DecodeInt16(r.From), to = DecodeInt16(r.To);
    if (from < 1 || from > stationCount || to < 1 || to > stationCount) return false;
  }
  return true;
}

// The warnings ReadStationList writes for these entries: a call before the greatest one so far.
int OrderWarnings(const BuilderTables& t) {
  int warnings = 0;
  const char* greatest = nullptr;
  for (int i = 1; i <= t.StationCount; ++i) {
    const char* call = t.packedStations[static_cast<size_t>(i)].Call;
    if (greatest != nullptr && std::memcmp(call, greatest, 9) < 0)
      ++warnings;
    else
      greatest = call;
  }
  return warnings;
}

}  // namespace

ListedNetwork ReadListedNetwork(const DataFiles& files, ListedFrom from) {
  MemoryBudget budget = MemoryBudget::FromSystem();
  StringSink messages;  // the readers' dots and warnings
  if (from == ListedFrom::kCurrentBuild) {
    BuilderTables t(files, budget, messages);
    t.form = BuilderTables::Form::kPacked;
    ListedNetwork n;
    if (TakeCurrentFastFile(t) && TakeNetwork(t, false, n)) {
      n.orderWarnings = OrderWarnings(t);
      return n;
    }
  }
  BuilderTables t(files, budget, messages);
  t.form = BuilderTables::Form::kPacked;  // as a build reads them, and as fast
  try {
    ReserveTables(t);
    SetSentinel(t);
    ReadStationList(t);
  } catch (ProgramExit& e) {
    if (CountOf(messages.data, "Keine Leerzeilen") > 0)
      e.message = files.StationFileName +
                  " hat eine Zeile mit nur einem Komma, an der hopbuild abbricht (hopbuild "
                  "--check zeigt sie)";
    throw;
  }
  SwitchToLinkTable(t);
  ReadLinkList(t);
  ListedNetwork n;
  TakeNetwork(t, true, n);
  n.orderWarnings = CountOf(messages.data, "Warnung: Station ");
  return n;
}

}  // namespace hop
