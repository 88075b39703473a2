// The heard database: what hopheard learned on the air, kept in SQLite (WAL mode, one writer,
// any number of readers). The tables below are an interface: the report, the map and the sysop's
// own queries read them, so a change is a new schema version, never a silent one.
#pragma once
#include <string_view>

namespace hop {

// The default file name of the database, in the data directory.
inline constexpr std::string_view kHeardDbName = "hopheard.db";

// meta.value of the key 'schema'.
inline constexpr int kHeardSchemaVersion = 1;

// Calls are stored as heard: upper case, no blanks, the SSID after "-" unless it is 0
// ("QQ1ABC", "QQ1ABC-7"). Times are Unix seconds (UTC).
//
// station: every call on the air (the source of a frame) and every call a NODES broadcast names.
//   frames      frames it sent itself (0: only named by others)
//   alias       the alias a NODES broadcast last gave it (its own, or an entry's), NULL: none
//   first_heard, last_heard  the first and last time it sent a frame or was named
//   last_nodes  the last time it sent a NODES broadcast itself, NULL: never
// link: one row per pair of calls, whichever way it was heard (call_a < call_b in byte order).
//   A NODES broadcast of S with an entry (D, alias, N = D, q) is a hearing of the link S-D.
//   quality     the last quality reported, 0 to 255
//   reporter    the call whose broadcast reported it last (call_a or call_b)
// tally: counters of the whole database (frames, nodes_frames, nodes_entries, damaged_frames,
//   damaged_entries, polls, ...), kind -> count.
// The indexes serve the readers, which need only what was heard lately and the listed links:
// link_heard holds the rows by last_heard with every column (a reader takes them from it alone),
// and link_odd every row by whether its calls are not calls as stored (see IsHeardCall) or not
// in order. The writer never stores such a row, a hand edit may; while there is none, the rows
// a reader does not take need not be looked at one by one, only counted, which link_odd, the
// smallest index, serves too. The writer adds the indexes to a database of an older one; a
// reader does without them, row by row.
inline constexpr std::string_view kHeardSchemaSql = R"sql(
CREATE TABLE IF NOT EXISTS meta (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS station (
  call        TEXT PRIMARY KEY,
  alias       TEXT,
  first_heard INTEGER NOT NULL,
  last_heard  INTEGER NOT NULL,
  frames      INTEGER NOT NULL DEFAULT 0,
  last_nodes  INTEGER
);
CREATE TABLE IF NOT EXISTS link (
  call_a      TEXT NOT NULL,
  call_b      TEXT NOT NULL,
  first_heard INTEGER NOT NULL,
  last_heard  INTEGER NOT NULL,
  quality     INTEGER NOT NULL,
  reporter    TEXT NOT NULL,
  PRIMARY KEY (call_a, call_b),
  CHECK (call_a < call_b)
);
CREATE TABLE IF NOT EXISTS tally (
  kind  TEXT PRIMARY KEY,
  count INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS link_heard
  ON link (last_heard, call_a, call_b, first_heard, quality, reporter);
CREATE INDEX IF NOT EXISTS link_odd ON link (
  NOT ((typeof(call_a) = 'text' AND length(CAST(call_a AS BLOB)) = length(call_a)
       AND call_a NOT GLOB '*[^0-9A-Z-]*'
       AND (instr(call_a, '-') = 0 AND length(call_a) BETWEEN 1 AND 6
            OR instr(call_a, '-') BETWEEN 2 AND 7 AND substr(call_a, instr(call_a, '-') + 1)
               IN ('1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '11', '12', '13', '14', '15')))
       AND (typeof(call_b) = 'text' AND length(CAST(call_b AS BLOB)) = length(call_b)
       AND call_b NOT GLOB '*[^0-9A-Z-]*'
       AND (instr(call_b, '-') = 0 AND length(call_b) BETWEEN 1 AND 6
            OR instr(call_b, '-') BETWEEN 2 AND 7 AND substr(call_b, instr(call_b, '-') + 1)
               IN ('1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '11', '12', '13', '14', '15')))
       AND call_a < call_b));
)sql";

// The expression of link_odd (1 for a row to look at, else 0; never NULL, as the calls are
// not), for a reader to ask for it in the same words: SQLite takes an index of an expression
// only for that expression.
inline constexpr std::string_view kOddLinkCondition = [] {
  constexpr std::string_view head = "link_odd ON link (";
  size_t begin = kHeardSchemaSql.find(head) + head.size();
  return kHeardSchemaSql.substr(begin, kHeardSchemaSql.find(";", begin) - 1 - begin);
}();

}  // namespace hop
