// What was heard set against the lists: which listed links are confirmed, which have gone quiet,
// which cannot be judged, and which heard links, nodes and other calls the lists lack. The one
// comparison behind the report, the JSON, the update proposal and the map.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "heard/heard_lists.h"
#include "heard/heard_reader.h"

namespace hop {

// The findings name the rows of the lists and of the database that the comparison holds (in
// `lists` and `heard`), not copies of them.
struct ConfirmedLink {
  const ListedConnection& listed;
  const HeardLink& heard;
};

struct QuietLink {
  const ListedConnection& listed;
  std::optional<int64_t> lastHeard;  // nullopt: never heard
};

struct NewLink {
  const HeardLink& heard;
  bool aListed = false, bListed = false;  // whether each end is in the station list
};

// A heard call the station list lacks: a node (it sent NODES, was named in a broadcast or is the
// end of a heard link) or another call (only a source of frames).
struct UnlistedCall {
  const HeardStation& heard;
  bool node = false;
  std::vector<std::string> sameBaseCall;  // listed calls that differ from it only in the SSID
};

// Where the comparison's data came from, for the headings.
struct TellSources {
  std::string database;  // code page 437, as named
  std::string stationList, linkList;
  int entries = 0, connections = 0, orderWarnings = 0;
  int64_t heardStations = 0, heardLinks = 0, skippedRows = 0;
  std::optional<int64_t> firstHeard, lastHeard;  // over all stations
  std::vector<std::pair<std::string, int64_t>> tally;
};

struct HeardComparison {
  HeardComparison() = default;
  // Moved, never copied: a copy's findings would name the rows of the original.
  HeardComparison(HeardComparison&&) = default;
  HeardComparison& operator=(HeardComparison&&) = default;
  HeardComparison(const HeardComparison&) = delete;
  HeardComparison& operator=(const HeardComparison&) = delete;

  ListedNetwork lists;
  HeardDatabase heard;  // the rows the reader kept
  int64_t now = 0;
  int days = 30;
  int64_t since = 0;  // now - days * 86400: heard at or after this counts
  TellSources sources;
  std::vector<ConfirmedLink> confirmed;
  std::vector<QuietLink> quiet;
  // Not confirmed, an end never sent NODES.
  std::vector<std::reference_wrapper<const ListedConnection>> unjudged;
  std::vector<NewLink> newLinks;
  std::vector<UnlistedCall> newCalls;  // in the order of their calls
  // Heard links and calls that the lists lack, heard last before `since`: counted only.
  int olderLinks = 0, olderCalls = 0;

  int NewNodes() const;
  int OtherCalls() const { return static_cast<int>(newCalls.size()) - NewNodes(); }
};

// Compares; everything sorted by calls. A heard call matches a listed call only when the two are
// equal (an SSID is part of the call: "QQ1ABC-1" is not "QQ1ABC").
HeardComparison CompareHeard(ListedNetwork lists, HeardDatabase heard, int64_t now, int days);

// Reads the database at dbPath and the lists of the data directory (as `from` allows) and
// compares them, with the names of the sources set for the headings (in code page 437). A
// database or list that cannot be used throws ProgramExit; its message begins with `program`
// ("hopheard", "hopmap").
HeardComparison CompareWithLists(const DataFiles& files, const std::string& dbPath, int64_t now,
                                 int days, std::string_view program,
                                 ListedFrom from = ListedFrom::kLists);

}  // namespace hop
