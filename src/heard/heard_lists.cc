#include "heard/heard_lists.h"

#include <algorithm>

#include "builder/builder_tables.h"
#include "builder/read_link_list.h"
#include "builder/read_station_list.h"
#include "builder/reserve_tables.h"
#include "common/find_station.h"
#include "common/memory_budget.h"
#include "common/program_exit.h"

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

// The first 8 bytes of a text as a number, filled with zero bytes: two texts whose numbers
// differ are in the order of their numbers.
uint64_t SortKey(std::string_view text) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i)
    key = key << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  return key;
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

ListedNetwork ReadListedNetwork(const DataFiles& files) {
  MemoryBudget budget = MemoryBudget::FromSystem();
  StringSink messages;  // the readers' dots and warnings
  BuilderTables t(files, budget, messages);
  t.form = BuilderTables::Form::kPacked;  // as a build reads them, and as fast
  ListedNetwork n;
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
  n.entries = t.StationCount;
  n.orderWarnings = CountOf(messages.data, "Warnung: Station ");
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

  SwitchToLinkTable(t);
  ReadLinkList(t);
  // ReadLinkList stores every connection as two adjacent records, the direction written first.
  // Of the lines that name one pair, the last one counts.
  struct Line {
    uint64_t keyA, keyB;  // the first 8 bytes of each call: most comparisons end there
    std::string_view a, b;
    int at;  // the first of its two records
    bool reversed;
    bool operator<(const Line& o) const {
      if (keyA != o.keyA) return keyA < o.keyA;
      if (int c = a.compare(o.a)) return c < 0;
      if (keyB != o.keyB) return keyB < o.keyB;
      if (int c = b.compare(o.b)) return c < 0;
      return at < o.at;
    }
  };
  std::vector<Line> lines;
  lines.reserve(static_cast<size_t>(t.LinkCount / 2));
  for (int i = 1; i + 1 <= t.LinkCount; i += 2) {
    const LinkRecord l = DecodeLinkRecord(RecordBytes(t.packedLinks[static_cast<size_t>(i)]));
    if (l.From == l.To) continue;  // a link to itself is never heard, nor written back
    std::string_view a = Trimmed(StationCall(t, l.From)), b = Trimmed(StationCall(t, l.To));
    bool reversed = b < a;
    if (reversed) std::swap(a, b);
    lines.push_back({SortKey(a), SortKey(b), a, b, i, reversed});
  }
  std::sort(lines.begin(), lines.end());
  n.connections.reserve(lines.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    const Line& line = lines[k];
    if (k + 1 < lines.size() && lines[k + 1].a == line.a && lines[k + 1].b == line.b) continue;
    const LinkRecord l = DecodeLinkRecord(RecordBytes(t.packedLinks[static_cast<size_t>(line.at)]));
    n.connections.push_back(
        {std::string(line.a), std::string(line.b), l.Status, l.Stand, l.Baud, line.reversed});
  }
  return n;
}

}  // namespace hop
