// What hopheard takes from each kind of frame: a table of frames written out byte by byte
// from the AX.25 and NODES layouts, each read from a capture into a fresh database, and the
// database's rows compared with what the frame must give.
#include <gtest/gtest.h>

#include "heard/heard_schema.h"
#include "hopheard_intake_harness.h"

namespace hop::test {
namespace {

// Calls as the address field carries them: each character shifted left by one bit, then the
// SSID byte 0x60 | SSID << 1, bit 7 the C (or H) bit, bit 0 set on the last address.
const std::string kToNodes = "9c 9e 88 8a a6 40 e0 ";   // NODES, C bit
const std::string kFromKn = "a2 a2 62 96 9c 40 61 ";    // QQ1KN, last address
const std::string kFromKn15 = "a2 a2 62 96 9c 40 7f ";  // QQ1KN-15, last address
const std::string kToId = "92 88 40 40 40 40 e0 ";      // ID
const std::string kUiNodes = "03 cf ";                  // UI, PID CF
const std::string kKn = "a2 a2 62 96 9c 40 60 ";        // QQ1KN in an entry
const std::string kAb = "a2 a2 64 82 84 40 60 ";        // QQ2AB
const std::string kAb15 = "a2 a2 64 82 84 40 7e ";      // QQ2AB-15
const std::string kCd = "a2 a2 66 86 88 40 60 ";        // QQ3CD
const std::string kAliasKnot = "4b 4e 4f 54 20 20 ";    // "KNOT  "
const std::string kAliasAb = "41 42 20 20 20 20 ";      // "AB    "
const std::string kAliasCd = "43 44 20 20 20 20 ";      // "CD    "
const std::string kBroadcast = kToNodes + kFromKn + kUiNodes + "ff " + kAliasKnot;
// QQ1KN hears QQ2AB directly at 200; QQ3CD is reached through QQ2AB at 150.
const std::string kEntryAb = kAb + kAliasAb + kAb + "c8 ";
const std::string kEntryCdViaAb = kCd + kAliasCd + kAb + "96 ";

const char kTime[] = "2027-01-02 10:00";  // TZ=UTC: 1798884000
const Env kUtc{{"TZ", "UTC"}};

struct FrameCase {
  const char* name;
  std::string kiss;      // the whole capture
  const char* stations;  // call|alias|frames|last_nodes set
  const char* links;     // call_a|call_b|quality|reporter
  const char* tally;     // kind|count
};

std::string Stations(const std::string& db) {
  return Sql(db,
             "SELECT call, coalesce(alias, '-'), frames, last_nodes IS NOT NULL FROM station "
             "ORDER BY call");
}
std::string Links(const std::string& db) {
  return Sql(db, "SELECT call_a, call_b, quality, reporter FROM link ORDER BY call_a, call_b");
}
std::string Tallies(const std::string& db) {
  return Sql(db, "SELECT kind, count FROM tally ORDER BY kind");
}

TEST(HeardFrames, EachKindOfFrameGivesItsRows) {
  const FrameCase cases[] = {
      {"a broadcast with entries", Kiss(Hex(kBroadcast + kEntryAb + kEntryCdViaAb)),
       "QQ1KN|KNOT|1|1\nQQ2AB|AB|0|0\nQQ3CD|CD|0|0\n", "QQ1KN|QQ2AB|200|QQ1KN\n",
       "frames|1\nnodes_entries|2\nnodes_frames|1\n"},
      {"a broadcast without entries", Kiss(Hex(kBroadcast)), "QQ1KN|KNOT|1|1\n", "",
       "frames|1\nnodes_frames|1\n"},
      {"a nodes poll", Kiss(Hex(kToNodes + kFromKn + kUiNodes + "fe " + kAliasKnot)),
       "QQ1KN|-|1|0\n", "", "frames|1\npolls|1\n"},
      // A beacon from QQ5XY-7 through WIDE1-1 (repeated) and QQ6DG: only the source is on
      // the air.
      {"a frame with digipeaters",
       Kiss(Hex(kToId + "a2 a2 6a b0 b2 40 6e ae 92 88 8a 62 40 e2 a2 a2 6c 88 8e 40 61 03 f0 "
                        "68 69")),
       "QQ5XY-7|-|1|0\n", "", "frames|1\n"},
      // I and S frames of a connected-mode link count for their source as well.
      {"connected-mode frames",
       Kiss(Hex(kToId + "a2 a2 6a b0 b2 40 6f 22 f0 41")) +
           Kiss(Hex(kToId + "a2 a2 6a b0 b2 40 6f 41")),
       "QQ5XY-7|-|2|0\n", "", "frames|2\n"},
      {"SSIDs 15 and 0",
       Kiss(Hex(kToNodes + kFromKn15 + kUiNodes + "ff " + kAliasKnot + kAb15 + kAliasAb + kAb15 +
                "10 " + kCd + kAliasCd + kCd + "20 ")),
       "QQ1KN-15|KNOT|1|1\nQQ2AB-15|AB|0|0\nQQ3CD|CD|0|0\n",
       "QQ1KN-15|QQ2AB-15|16|QQ1KN-15\nQQ1KN-15|QQ3CD|32|QQ1KN-15\n",
       "frames|1\nnodes_entries|2\nnodes_frames|1\n"},
      // " K N  " keeps its blank in front and inside; "AB CD " loses the one at the end.
      {"aliases with blanks",
       Kiss(Hex(kToNodes + kFromKn + kUiNodes + "ff 20 4b 20 4e 20 20 " + kAb +
                "41 42 20 43 44 20 " + kAb + "c8 ")),
       "QQ1KN| K N|1|1\nQQ2AB|AB CD|0|0\n", "QQ1KN|QQ2AB|200|QQ1KN\n",
       "frames|1\nnodes_entries|1\nnodes_frames|1\n"},
      // An alias with a byte that is not printable ASCII is not taken; its entry is.
      {"an alias with a control character",
       Kiss(Hex(kToNodes + kFromKn + kUiNodes + "ff 4b 4e 01 20 20 20 " + kEntryAb)),
       "QQ1KN|-|1|1\nQQ2AB|AB|0|0\n", "QQ1KN|QQ2AB|200|QQ1KN\n",
       "bad_aliases|1\nframes|1\nnodes_entries|1\nnodes_frames|1\n"},
      // Damage: the entries before the fault count, the rest is damaged.
      {"a call with a character other than A-Z and 0-9",
       Kiss(Hex(kBroadcast + kEntryAb + "a2 a2 66 5a 88 40 60 " + kAliasCd + kAb + "96 " +
                kEntryAb)),
       "QQ1KN|KNOT|1|1\nQQ2AB|AB|0|0\n", "QQ1KN|QQ2AB|200|QQ1KN\n",
       "damaged_entries|2\ndamaged_frames|1\nframes|1\nnodes_entries|1\nnodes_frames|1\n"},
      {"a call with a blank inside",
       Kiss(Hex(kBroadcast + kCd + kAliasCd + "a2 a2 40 82 84 40 60 96 " + kEntryAb)),
       "QQ1KN|KNOT|1|1\n", "", "damaged_entries|2\ndamaged_frames|1\nframes|1\nnodes_frames|1\n"},
      {"an SSID beyond 15 (bit 7 of the SSID byte)",
       Kiss(Hex(kBroadcast + kEntryAb + "a2 a2 66 86 88 40 e2 " + kAliasCd + kAb + "96 ")),
       "QQ1KN|KNOT|1|1\nQQ2AB|AB|0|0\n", "QQ1KN|QQ2AB|200|QQ1KN\n",
       "damaged_entries|1\ndamaged_frames|1\nframes|1\nnodes_entries|1\nnodes_frames|1\n"},
      {"the field cut inside an entry", Kiss(Hex(kBroadcast + kEntryAb + kCd + kAliasCd + "a2 a2")),
       "QQ1KN|KNOT|1|1\nQQ2AB|AB|0|0\n", "QQ1KN|QQ2AB|200|QQ1KN\n",
       "damaged_entries|1\ndamaged_frames|1\nframes|1\nnodes_entries|1\nnodes_frames|1\n"},
      {"a wrong length: the alias cut", Kiss(Hex(kToNodes + kFromKn + kUiNodes + "ff 4b 4e")),
       "QQ1KN|-|1|0\n", "", "damaged_frames|1\nframes|1\n"},
      {"no signature", Kiss(Hex(kToNodes + kFromKn + kUiNodes + "01 " + kAliasKnot + kEntryAb)),
       "QQ1KN|-|1|0\n", "", "damaged_frames|1\nframes|1\n"},
      // Not a NODES broadcast at all: an I frame to NODES, and UI with another PID.
      {"to NODES but no UI frame with PID CF",
       Kiss(Hex(kToNodes + kFromKn + "00 cf ff " + kAliasKnot + kEntryAb)) +
           Kiss(Hex(kToNodes + kFromKn + "03 f0 ff " + kAliasKnot + kEntryAb)),
       "QQ1KN|-|2|0\n", "", "frames|2\n"},
      // The node names itself as heard directly: it is named, but that is no link.
      {"a node naming itself", Kiss(Hex(kBroadcast + kKn + kAliasKnot + kKn + "ff ")),
       "QQ1KN|KNOT|1|1\n", "", "frames|1\nnodes_entries|1\nnodes_frames|1\n"},
      {"an address field that is not one",
       Kiss(Hex("92 88 40 41 40 40 e0 " + kFromKn + "03 f0")) + Kiss(Hex(kToId + "a2 a2")), "", "",
       "bad_frames|2\n"},
      // KISS: port 1, a command that is no data, a bad escape, and empty frames between.
      {"KISS frames skipped",
       Kiss(Hex(kBroadcast), 1) + Kiss(Hex("20"), 0, 1) + "\xC0\xC0\xC0" + "\xC0" + Hex("00 ") +
           Hex(kToId) + "\xDB\x41" + Hex("61 03 f0") + "\xC0",
       "", "", "kiss_bad|1\nkiss_skipped|2\n"},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "capture.kiss", c.kiss);
    RunResult r =
        test::Run(Binary("hopheard"),
                  {"--kiss-file", dir / "capture.kiss", "--db", dir / "heard.db", "--time", kTime},
                  dir.path(), kUtc);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Stations(dir / "heard.db"), c.stations);
    EXPECT_EQ(Links(dir / "heard.db"), c.links);
    EXPECT_EQ(Tallies(dir / "heard.db"), c.tally);
    // Every row is heard at the time asked for.
    EXPECT_EQ(Sql(dir / "heard.db",
                  "SELECT count(*) FROM station WHERE first_heard != 1798884000 OR last_heard != "
                  "1798884000 OR coalesce(last_nodes, 1798884000) != 1798884000;"
                  "SELECT count(*) FROM link WHERE first_heard != 1798884000 OR last_heard != "
                  "1798884000"),
              "0\n0\n");
  }
}

TEST(HeardFrames, AnotherKissPortIsTakenWhenAskedFor) {
  TempDir dir;
  WriteFile(dir / "capture.kiss", Kiss(Hex(kBroadcast), 1) + Kiss(Hex(kToId + kFromKn + "03 f0")));
  RunResult r = test::Run(Binary("hopheard"),
                          {"--kiss-file", dir / "capture.kiss", "--db", dir / "heard.db",
                           "--kiss-port", "1", "--time", kTime},
                          dir.path(), kUtc);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Stations(dir / "heard.db"), "QQ1KN|KNOT|1|1\n");
  EXPECT_EQ(Tallies(dir / "heard.db"), "frames|1\nkiss_skipped|1\nnodes_frames|1\n");
}

// A later hearing moves last_heard and gives the link its quality and reporter; an earlier
// one (an older capture read afterwards) moves only first_heard.
TEST(HeardFrames, LaterHearingsWinEarlierOnesWidenTheTimes) {
  TempDir dir;
  const std::string db = dir / "heard.db";
  auto hear = [&](const std::string& name, const std::string& kiss, const char* time) {
    WriteFile(dir / name, kiss);
    RunResult r =
        test::Run(Binary("hopheard"), {"--kiss-file", dir / name, "--db", db, "--time", time},
                  dir.path(), kUtc);
    ASSERT_EQ(r.status, 0) << r.err;
  };
  // QQ2AB reports the link at 100, then QQ1KN at 200 an hour later; QQ2AB's alias changes.
  hear("b.kiss",
       Kiss(Hex(kToNodes + "a2 a2 64 82 84 40 61 " + kUiNodes + "ff " + kAliasAb + kKn +
                kAliasKnot + kKn + "64 ")),
       "2027-01-02 10:00");
  hear("a.kiss", Kiss(Hex(kBroadcast + kAb + kAliasCd + kAb + "c8 ")), "2027-01-02 11:00");
  EXPECT_EQ(Sql(db, "SELECT * FROM link"), "QQ1KN|QQ2AB|1798884000|1798887600|200|QQ1KN\n");
  EXPECT_EQ(Sql(db,
                "SELECT call, alias, first_heard, last_heard, frames, last_nodes FROM "
                "station ORDER BY call"),
            "QQ1KN|KNOT|1798884000|1798887600|1|1798887600\n"
            "QQ2AB|CD|1798884000|1798887600|1|1798884000\n");
  // An older capture: QQ2AB's report of the day before changes neither quality nor alias.
  hear("old.kiss",
       Kiss(Hex(kToNodes + "a2 a2 64 82 84 40 61 " + kUiNodes + "ff " + kAliasAb + kKn +
                kAliasKnot + kKn + "0a ")),
       "2027-01-01 10:00");
  EXPECT_EQ(Sql(db, "SELECT * FROM link"), "QQ1KN|QQ2AB|1798797600|1798887600|200|QQ1KN\n");
  EXPECT_EQ(Sql(db,
                "SELECT call, alias, first_heard, last_heard, frames, last_nodes FROM "
                "station ORDER BY call"),
            "QQ1KN|KNOT|1798797600|1798887600|1|1798887600\n"
            "QQ2AB|CD|1798797600|1798887600|2|1798884000\n");
}

// A database of a writer without the readers' indexes (its tables and rows only) gains them
// when hopheard opens it, over its old rows too; the rows stay as they were.
TEST(HeardFrames, ADatabaseOfAnOlderWriterGainsTheIndexes) {
  TempDir dir;
  const std::string db = dir / "heard.db";
  {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    std::string schema(kHeardSchemaSql);
    schema = schema.substr(0, schema.find("CREATE INDEX")) +
             "INSERT INTO meta VALUES ('schema', '1');"
             "INSERT INTO station VALUES ('QQ9OLD', 'ALT', 5, 6, 7, 6);"
             "INSERT INTO link VALUES ('QQ2AB', 'QQ9OLD', 5, 6, 99, 'QQ9OLD');";
    EXPECT_EQ(sqlite3_exec(h, schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
  }
  const std::string indexes =
      "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'link' ORDER BY name";
  ASSERT_EQ(Sql(db, indexes), "sqlite_autoindex_link_1\n");
  WriteFile(dir / "a.kiss", Kiss(Hex(kBroadcast + kEntryAb)));
  RunResult r =
      test::Run(Binary("hopheard"), {"--kiss-file", dir / "a.kiss", "--db", db, "--time", kTime},
                dir.path(), kUtc);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Sql(db, indexes), "link_heard\nlink_odd\nsqlite_autoindex_link_1\n");
  EXPECT_EQ(Sql(db, "PRAGMA integrity_check"), "ok\n");  // the indexes hold every row
  EXPECT_EQ(Sql(db,
                "SELECT call_a, call_b, last_heard FROM link INDEXED BY link_heard "
                "ORDER BY last_heard"),
            "QQ2AB|QQ9OLD|6\nQQ1KN|QQ2AB|1798884000\n");
}

}  // namespace
}  // namespace hop::test
