// Reading the heard database for the report, the JSON, the proposal and the map: opened
// read-only, with a busy timeout, all of it in one read transaction so that it is one state of
// the database however much the writer adds meanwhile.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/data_dir.h"
#include "heard/heard_lists.h"

namespace hop {

// The exit status of a database that is missing, unreadable or of another schema.
inline constexpr int kHeardDatabaseStatus = 4;
// How long a reader waits for the writer to let it in.
inline constexpr int kHeardBusyTimeoutMs = 10000;

struct HeardStation {
  std::string call;                  // "QQ1ABC" or "QQ1ABC-7"
  std::optional<std::string> alias;  // as stored; nullopt: none
  int64_t firstHeard = 0;
  int64_t lastHeard = 0;
  int64_t frames = 0;
  std::optional<int64_t> lastNodes;  // its last NODES broadcast; nullopt: never
};

struct HeardLink {
  std::string callA, callB;  // callA < callB
  int64_t firstHeard = 0;
  int64_t lastHeard = 0;
  int quality = 0;
  int listed = -1;  // read with a lookup: the listed connection's index in its network, or -1
  std::string reporter;
};

struct HeardDatabase {
  std::vector<HeardStation> stations;  // in no particular order
  std::vector<HeardLink> links;        // in no particular order
  // Read with a lookup, the listed calls' rows are not kept: of each (by its index in the
  // lookup's network) only whether it sent NODES itself.
  std::vector<bool> listedSentNodes;
  std::vector<std::pair<std::string, int64_t>> tally;
  // Rows left out because a call in them is not a call as stored (see IsHeardCall).
  int64_t skippedRows = 0;
  // Of all the other rows, kept or not: their numbers, and the first and last time heard.
  int64_t stationRows = 0, linkRows = 0;
  std::optional<int64_t> firstHeard, lastHeard;
  // Rows that HeardKeep left out: only counted.
  int64_t droppedStations = 0, droppedLinks = 0;
  // Whether the links that were left out were counted through the indexes (else row by row:
  // a database without them, or with a row that link_odd holds).
  bool countedByIndex = false;
};

// Which rows a reader needs: the listed connections whenever they were heard, the unlisted ones
// and the unlisted calls when heard at or after `since`, and of the listed calls whether they
// sent NODES; the rest are counted and not copied (a database collected over months holds many
// more than a report names). Without a lookup every row is kept.
struct HeardKeep {
  const ListedLookup* listed = nullptr;
  int64_t since = 0;
};

// The database's place when --db does not name one: hopheard.db in the data directory.
std::string DefaultHeardDbPath(const DataFiles& files);

// A call as the database stores it: 1 to 6 capitals or digits, then "-1" to "-15" or nothing.
// Only such calls are taken from the database, so that nothing else reaches an update line.
bool IsHeardCall(std::string_view call);

// Reads the whole database at `path` (a file name as given). `displayName` is the same in code
// page 437 for the messages. A database that is missing, cannot be read, or holds another
// schema than kHeardSchemaVersion throws ProgramExit kHeardDatabaseStatus with a message
// ("Datenbank NAME fehlt: ..."), to which the caller puts its name in front.
HeardDatabase ReadHeardDatabase(const std::string& path, const std::string& displayName,
                                const HeardKeep& keep = {});

}  // namespace hop
