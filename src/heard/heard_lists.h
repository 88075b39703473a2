// The two lists as a build takes them, for the comparison with what was heard: read by the
// builder's own readers (the same fields, codes and lookups), or taken from the fast-load file
// that a build of them wrote, reduced to the calls that a build's lookup finds and to one record
// per connection.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/data_dir.h"

namespace hop {

// A connection of the link list: its calls without the filling blanks, callA < callB in byte
// order, with the status, Stand and baud rate of the last line that names the pair (the one an
// "ML:" line changes).
struct ListedConnection {
  std::string callA, callB;
  uint8_t status = 0;  // StatusCode
  std::string stand;   // 4 characters as stored
  int32_t baud = 0;
  bool writtenBA = false;  // that line names callB first (an update run names the link so)
};

struct ListedNetwork {
  std::vector<std::string> calls;             // every call the lookup finds, without blanks, sorted
  std::vector<ListedConnection> connections;  // sorted by callA, callB
  int entries = 0;                            // station entries read
  int orderWarnings = 0;  // calls out of order (the reader's warning; the lookups suffer)
  // Whether writtenBA is known: the lists were read. The fast-load file does not tell which
  // call a line names first.
  bool lineOrder = true;

  bool Lists(std::string_view call) const;
  // The listed calls other than `call` with its base call (the call without its SSID).
  std::vector<std::string> SameBaseCall(const std::string& call) const;
};

// The calls and connections of a network found at once (hashed), for what is looked up once per
// row of a large database. The network must outlive it.
class ListedLookup {
 public:
  explicit ListedLookup(const ListedNetwork& network);
  const ListedNetwork& network() const { return network_; }
  // The index in network().calls, or -1 when the call is not listed.
  int Call(std::string_view call) const;
  // The index in network().connections of the connection callA - callB (in byte order), or -1.
  int Connection(std::string_view callA, std::string_view callB) const;

 private:
  const ListedNetwork& network_;
  std::vector<int32_t> calls_, connections_;  // open addressing: indexes, -1 for a free slot
};

// Where the network may come from.
enum class ListedFrom {
  kLists,  // the lists themselves
  // The fast-load file where it is current as hopwatch takes it (newer than both lists, whole)
  // and tells the same as the lists but for lineOrder (it holds the stations and the links of a
  // build of them); the lists where it is not, or where lines of one pair of calls differ (the
  // file does not keep which came last).
  kCurrentBuild,
};

// Reads files.StationFileName and files.LinkFileName. A list that cannot be read throws the
// builder's ProgramExit ("Runtime error N ..."); a station line with a single comma, which stops
// a build, throws ProgramExit with the build's status and a message ("NAME hat eine Zeile ...").
ListedNetwork ReadListedNetwork(const DataFiles& files, ListedFrom from = ListedFrom::kLists);

// The call without its SSID ("QQ1ABC-7" -> "QQ1ABC").
std::string BaseCall(const std::string& call);

// The first 8 bytes of a text as a number, filled with zero bytes: two texts whose numbers
// differ are in the order of their numbers, and most calls are told apart by them alone.
inline uint64_t SortKey(std::string_view text) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i)
    key = key << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  return key;
}

}  // namespace hop
