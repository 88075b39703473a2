// The check of both lists as one object, ListCheck, for the files that make it: the walk over the
// lists (check_lists.cc) and the kinds of finding, of a line's text (check_line_text.cc), of a
// station line (check_station_line.cc), of a link line (check_link_line.cc) and of the station
// list as a whole (check_station_order.cc). Nothing else includes it.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "builder/check_lists.h"

namespace hop {

// A call of 9 characters, as the lookups take it, in a table of its own.
using CallKey = std::array<char, 9>;
inline CallKey KeyOf(std::string_view call) {
  CallKey key{};
  std::copy_n(call.begin(), std::min(call.size(), key.size()), key.begin());
  return key;
}

struct CallKeyHash {
  size_t operator()(const CallKey& k) const {
    return std::hash<std::string_view>()(std::string_view(k.data(), k.size()));
  }
};

// A connection of two calls not both in the table, told apart by its calls in either order.
struct CallPair {
  CallKey low, high;
  bool operator==(const CallPair&) const = default;
};
struct CallPairHash {
  size_t operator()(const CallPair& p) const {
    std::string_view both(p.low.data(), 2 * p.low.size());  // low and high lie side by side
    return std::hash<std::string_view>()(both);
  }
};
static_assert(sizeof(CallPair) == 18);

// The fields of a link line as the link reader takes them (upper case, no blanks), the calls of
// `link` fitted to 9 characters as the lookups take them; `rest` is what stands after field 4.
struct LinkFields {
  std::string_view callA, callB, status, stand;
};
LinkFields SplitLinkLine(std::string_view line, std::string& cleaned, std::string_view& rest,
                         CheckedLink& link);

// FindStation over station slots 0..n of the table; `key` is upper case and 9 characters long.
int16_t LookUp(const BuilderTables& t, int n, std::string_view key);

// Blanks only, or nothing.
bool IsBlankOnly(std::string_view line);
// One field more than commas.
int FieldCount(std::string_view line);
// YYMM with a month of 01 to 12.
bool IsDate(std::string_view f);
// A line that would be a comment but for the blanks in front of it.
bool IsCommentAfterBlanks(std::string_view line);
// The finding of such a line; `read`: it holds a comma, and is read as data.
std::string CommentAfterBlanksText(std::string_view line, bool read);
inline constexpr std::string_view kNoCommaText =
    "Zeile ohne Komma wird \x81"
    "bersprungen (Kommentare beginnen mit # oder ;)";

// The reading of a list ended: a Ctrl-Z before the file's end with data behind it is a finding
// (true when it is there).
bool CheckEnd(TextFileReader& reader, const std::string& path, Place at, FindingList& findings);

// The state of one check of both lists. Its findings come in the order of the lines: the
// findings that need the whole of both lists are worked out first, from a reading whose own
// findings are not kept, and given to the list before the lines are read again.
class ListCheck {
 public:
  ListCheck(BuilderTables& t, FindingList& findings, const LinkLineVisitor& eachLink)
      : t_(t),
        findings_(findings),
        quiet_(FindingList::Discarding(findings.names())),
        eachLink_(eachLink) {}

  void Run(const ListSource& stations, const ListSource& links);
  ListsModel& model() { return m_; }

 private:
  void ReadStations(const ListSource& src);
  void ReadLinks(const ListSource& src);
  void CheckBeyond();
  void CheckStationOrder();
  void CheckEntries();
  template <typename Data>
  void ReadList(const ListSource& src, int& dropped, int& firstDropped, int& skipped, Data data);
  void StationLine(const std::string& line, int lineNo, Place at);
  void StationFields(std::string_view rest, const StationRecord& r, std::string_view qth,
                     std::string_view infos, Place at);
  void LinkLine(const std::string& line, int lineNo, Place at);
  void LinkCall(const CheckedLink& link, std::string_view field, char which, Place at);
  void CheckTwice(const CheckedLink& link, Place at);
  void Forget(Place at);
  Place StationAt(int slot) const {
    return stations_->At(m_.stationLine[static_cast<size_t>(slot)]);
  }
  bool Taken(std::string_view call) const;
  int16_t Find(std::string_view call) const;
  bool Beyond(std::string_view call) const;

  BuilderTables& t_;
  FindingList& findings_;
  FindingList quiet_;         // the first reading's findings: not kept
  FindingList* f_ = &quiet_;  // where the findings of the reading go
  const LinkLineVisitor& eachLink_;
  ListsModel m_;
  const ListSource* stations_ = nullptr;
  const ListSource* links_ = nullptr;
  std::string cleaned_;         // used again for every line
  StationRecord beyondRecord_;  // a station line beyond the table is read into this
  // The calls of the station lines beyond the table: at most kRememberedCalls of them, and
  // whether there were more.
  std::unordered_set<CallKey, CallKeyHash> beyondCalls_;
  bool beyondForgotten_ = false;
  std::vector<int> byCall_;                         // slots 1..n by call, equal calls in slot order
  std::unordered_map<std::string, int> linksLost_;  // by a call the lookup misses
  int stationSkipped_ = 0, linkSkipped_ = 0;
  // The first line of each connection, by station numbers or, not bound, by its calls; at most
  // kRememberedConnections of them together.
  std::unordered_map<uint32_t, int> boundAt_;
  std::unordered_map<CallPair, int, CallPairHash> namedAt_;
  bool connectionsForgotten_ = false;
  CheckedLink link_;  // the link line being read
  // In a table in order the halving gives the first place of every call above the sentinel: that
  // place, looked up by hashing (as the link reader does).
  bool inOrder_ = false;
  std::unordered_map<std::string_view, int16_t> firstPlace_;
  int firstBeyondLine_ = 0;
};

}  // namespace hop
