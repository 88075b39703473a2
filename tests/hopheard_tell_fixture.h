// The small network of the telling tests, worked out by hand: five listed stations (one with an
// SSID), six listed links and a heard database made here from the schema, so that every kind of
// finding shows once: two confirmed links (one with an older Stand, one written B before A),
// three quiet ones (heard long ago, never heard, planned, defective), one that cannot be judged,
// three new links, two new nodes (one differing from a listed call only in its SSID), another
// call, and a link and a node heard before the period. Times are UTC (the tests set TZ=UTC).
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "heard/heard_schema.h"
#include "util/e2e.h"

namespace hop::test {

// 03.01.2027 12:00 UTC, the report's "now"; 30 days before it: 04.12.2026 12:00.
inline constexpr int64_t kTellNow = 1798977600;

inline const char kTellStations[] =
    "QQ0AA    ,1,OK,2612,DI,TH,TN,  438.300,  9600,QQ1XY ,JN48QM,Aheim,Knoten am Berg\r\n"
    "QQ0BB    ,1,OK,2601,DI,TH,TN,  438.325,  9600,QQ2XY ,JN49QM,Bdorf,Knoten im Tal\r\n"
    "QQ0CC    ,1,OK,2605,DI,TO,PC,  438.350,  1200,QQ3XY ,JN58TD,Cstadt,Knoten\r\n"
    "QQ0DD-2  ,1,OK,2606,DI,TH,TN,  438.375,  9600,QQ4XY ,JO40HC,Dweiler,Knoten mit SSID\r\n"
    "QQ0EE    ,1,OK,2607,MB,FB,PC,     -1.0,  1200,QQ5XY ,JO31MT,Eberg,Mailbox ohne NODES\r\n";

inline const char kTellLinks[] =
    "QQ0BB    ,QQ0AA    ,OK,2601,  9600\r\n"
    "QQ0AA    ,QQ0CC    ,TE,2701, 19200\r\n"
    "QQ0AA    ,QQ0DD-2  ,PL,2612,  9600\r\n"
    "QQ0AA    ,QQ0EE    ,OK,2607,  1200\r\n"
    "QQ0BB    ,QQ0CC    ,OK,2611,  9600\r\n"
    "QQ0CC    ,QQ0DD-2  ,DF,2606,  1200\r\n";

struct HeardRow {
  std::string call;
  std::optional<std::string> alias;
  int64_t firstHeard, lastHeard, frames;
  std::optional<int64_t> lastNodes;
};
struct HeardLinkRow {
  std::string callA, callB;
  int64_t firstHeard, lastHeard;
  int quality;
  std::string reporter;
};

// 01.11.2026 08:00, 20.12.2026 16:10, 01.10.2026 07:00
inline constexpr int64_t kNov01 = 1793520000, kDec20 = 1797783000, kOct01 = 1790838000;
// 02.01.2027 10:00, 11:00, 12:00; 01.01.2027 09:30 and 18:45; 15.11.2026 08:00
inline constexpr int64_t kJan02At10 = 1798884000, kJan02At11 = 1798887600, kJan02At12 = 1798891200,
                         kJan01At0930 = 1798795800, kJan01At1845 = 1798829100, kNov15 = 1794729600;

inline const std::vector<HeardRow> kTellHeardStations = {
    {"QQ0AA", "AHEIM", kNov01, kJan02At10, 40, kJan02At10},
    {"QQ0BB", "BDORF", kNov01, kJan02At11, 30, kJan02At11},
    {"QQ0CC", "CSTADT", kNov01, kJan01At0930, 25, kJan01At0930},
    {"QQ0CC-1", "CC1", kDec20, kJan01At0930, 0, std::nullopt},
    {"QQ0DD-2", "DWEIL", kNov01, kJan02At11, 20, kJan02At11},
    {"QQ0EE", std::nullopt, kNov01, kJan01At1845, 12, std::nullopt},
    {"QQ5USR", std::nullopt, kDec20, kJan01At1845, 3, std::nullopt},
    {"QQ8ALT", "ALT", kOct01, kOct01, 0, std::nullopt},
    {"QQ9NEU", "NEU DI", kDec20, kJan02At12, 5, kJan02At12},
};

inline const std::vector<HeardLinkRow> kTellHeardLinks = {
    {"QQ0AA", "QQ0BB", kNov01, kJan02At10, 200, "QQ0BB"},
    {"QQ0AA", "QQ0CC", kNov01, kJan01At0930, 150, "QQ0AA"},
    {"QQ0AA", "QQ9NEU", kDec20, kJan02At12, 180, "QQ9NEU"},
    {"QQ0BB", "QQ0CC", kNov01, kNov15, 100, "QQ0CC"},
    {"QQ0BB", "QQ0DD-2", kDec20, kJan02At11, 120, "QQ0BB"},
    {"QQ0CC", "QQ0CC-1", kDec20, kJan01At0930, 90, "QQ0CC"},
    {"QQ0DD-2", "QQ8ALT", kOct01, kOct01, 60, "QQ0DD-2"},
};

// A database with the schema's tables, filled with plain SQL; the test's own writer.
class HeardDbWriter {
 public:
  explicit HeardDbWriter(const std::string& path, bool wal = true) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open " + path);
    sqlite3_busy_timeout(db_, 10000);  // as a writer beside readers waits
    if (wal) Exec("PRAGMA journal_mode=WAL");
    Exec(std::string(kHeardSchemaSql));
    Exec("INSERT OR REPLACE INTO meta VALUES ('schema', '" + std::to_string(kHeardSchemaVersion) +
         "')");
  }
  ~HeardDbWriter() { sqlite3_close(db_); }
  HeardDbWriter(const HeardDbWriter&) = delete;
  HeardDbWriter& operator=(const HeardDbWriter&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string what = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(sql + ": " + what);
    }
  }
  void Station(const HeardRow& r) {
    Bind("INSERT INTO station VALUES (?, ?, ?, ?, ?, ?)", [&](sqlite3_stmt* s) {
      sqlite3_bind_text(s, 1, r.call.c_str(), -1, SQLITE_TRANSIENT);
      if (r.alias) sqlite3_bind_text(s, 2, r.alias->c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(s, 3, r.firstHeard);
      sqlite3_bind_int64(s, 4, r.lastHeard);
      sqlite3_bind_int64(s, 5, r.frames);
      if (r.lastNodes) sqlite3_bind_int64(s, 6, *r.lastNodes);
    });
  }
  void Link(const HeardLinkRow& r) {
    Bind("INSERT INTO link VALUES (?, ?, ?, ?, ?, ?)", [&](sqlite3_stmt* s) {
      sqlite3_bind_text(s, 1, r.callA.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 2, r.callB.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(s, 3, r.firstHeard);
      sqlite3_bind_int64(s, 4, r.lastHeard);
      sqlite3_bind_int(s, 5, r.quality);
      sqlite3_bind_text(s, 6, r.reporter.c_str(), -1, SQLITE_TRANSIENT);
    });
  }
  void Tally(const std::string& kind, int64_t count) {
    Exec("INSERT OR REPLACE INTO tally VALUES ('" + kind + "', " + std::to_string(count) + ")");
  }

 private:
  template <typename F>
  void Bind(const char* sql, F bind) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_));
    bind(s);
    int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db_));
  }
  sqlite3* db_ = nullptr;
};

// The small network's heard database at path.
inline void WriteTellDb(const std::string& path) {
  HeardDbWriter w(path);
  w.Exec("BEGIN");
  for (const HeardRow& r : kTellHeardStations) w.Station(r);
  for (const HeardLinkRow& r : kTellHeardLinks) w.Link(r);
  w.Tally("frames", 135);
  w.Tally("nodes_frames", 42);
  w.Tally("nodes_entries", 97);
  w.Tally("damaged_frames", 1);
  w.Tally("damaged_entries", 2);
  w.Tally("polls", 1);
  w.Exec("COMMIT");
}

// A data directory with the small network's lists (for hopbuild, also a fast-load file when
// built) and its database hopheard.db beside them.
struct TellNetworkDir {
  TellNetworkDir() {
    WriteFile(data / "Hopwatch.STN", kTellStations);
    WriteFile(data / "Hopwatch.LNK", kTellLinks);
    WriteTellDb(db());
  }
  std::string db() const { return data / "hopheard.db"; }
  TempDir data;
};

// The report of the small network, code page 437; dir is the data directory as named.
inline std::string TellReportText(const std::string& dir) {
  return "Bericht von hopheard vom 03.01.2027 12:00, Zeitraum 30 Tage (seit 04.12.2026 12:00)\n"
         "Datenbank: " +
         dir +
         "/hopheard.db, 9 Rufzeichen und 7 Links, geh\x94rt vom 01.10.2026 07:00 bis 02.01.2027 "
         "12:00\n"
         "Gez\x84hlt: 135 Rahmen, 42 NODES-Rahmen, 1 besch\x84"
         "digter Rahmen, 2 besch\x84"
         "digte Eintr\x84ge\n"
         "Listen: " +
         dir + "/Hopwatch.STN mit 5 Eintr\x84gen, " + dir +
         "/Hopwatch.LNK mit 6 Links\n"
         "\n"
         "Best\x84tigte Links (geh\x94rt seit 04.12.2026 12:00): 2\n"
         "best\x84tigt  QQ0AA     QQ0BB     OK 2601  zuletzt 02.01.2027 10:00  Qualit\x84t 200 von "
         "QQ0BB\n"
         "best\x84tigt  QQ0AA     QQ0CC     TE 2701  zuletzt 01.01.2027 09:30  Qualit\x84t 150 von "
         "QQ0AA\n"
         "\n"
         "Still gewordene Links (nicht geh\x94rt seit 04.12.2026 12:00, beide Enden senden NODES): "
         "3\n"
         "still      QQ0AA     QQ0DD-2   PL 2612  nie geh\x94rt\n"
         "still      QQ0BB     QQ0CC     OK 2611  zuletzt 15.11.2026\n"
         "still      QQ0CC     QQ0DD-2   DF 2606  nie geh\x94rt\n"
         "\n"
         "Nicht beurteilbare Links (ein Ende hat nie NODES gesendet): 1\n"
         "\n"
         "Geh\x94rte Links, die in der Linkliste fehlen: 3\n"
         "neu-Link   QQ0AA     QQ9NEU    zuletzt 02.01.2027 12:00  Qualit\x84t 180 von QQ9NEU  "
         "(QQ9NEU nicht in der Stationsliste)\n"
         "neu-Link   QQ0BB     QQ0DD-2   zuletzt 02.01.2027 11:00  Qualit\x84t 120 von QQ0BB\n"
         "neu-Link   QQ0CC     QQ0CC-1   zuletzt 01.01.2027 09:30  Qualit\x84t 90 von QQ0CC  "
         "(QQ0CC-1 nicht in der Stationsliste)\n"
         "\n"
         "Geh\x94rte Knoten, die in der Stationsliste fehlen: 2\n"
         "neu-Knoten QQ0CC-1   Alias CC1     zuletzt 01.01.2027 09:30  in NODES genannt  (Liste: "
         "QQ0CC)\n"
         "neu-Knoten QQ9NEU    Alias NEU DI  zuletzt 02.01.2027 12:00  sendet NODES, 5 Rahmen\n"
         "\n"
         "Andere geh\x94rte Rufzeichen, die in der Stationsliste fehlen: 1\n"
         "geh\x94rt     QQ5USR              zuletzt 01.01.2027 18:45  3 Rahmen\n"
         "\n"
         "Vor dem 04.12.2026 12:00 zuletzt geh\x94rt und nicht in den Listen: 1 Link, 1 "
         "Rufzeichen\n"
         "\n"
         "Zusammenfassung: 2 best\x84tigt, 3 still, 1 nicht beurteilbar, 3 neue Links, 2 neue "
         "Knoten, 1 anderes Rufzeichen\n";
}

// The first lines of the proposal, up to its update lines; name is the update file as named.
inline std::string TellProposalHead(const std::string& dir, const std::string& name) {
  return "; Update-Vorschlag von hopheard, 03.01.2027 12:00\r\n"
         "; aus der Datenbank " +
         dir +
         "/hopheard.db (geh\x94rt vom 01.10.2026 07:00 bis 02.01.2027 12:00)\r\n"
         "; gegen " +
         dir + "/Hopwatch.STN (5 Eintr\x84ge) und " + dir +
         "/Hopwatch.LNK (6 Links)\r\n"
         "; Zeitraum: 30 Tage, seit 04.12.2026 12:00\r\n"
         "; Vorschau: hopbuild --check " +
         name + " - anwenden: hopbuild " + name +
         ", danach hopbuild\r\n"
         "; 1 Link der Liste nicht beurteilbar (ein Ende hat nie NODES gesendet)\r\n";
}

// The update lines of the proposal with their comments, up to the links gone quiet.
inline const char kTellProposalBody[] =
    ";\r\n"
    "; Achtung: die Stationsliste f\x81hrt QQ0CC, ein anderes Rufzeichen\r\n"
    "; neue Station QQ0CC-1 (Eintragsnummer 1): Alias CC1, zuletzt geh\x94rt 01.01.2027 09:30\r\n"
    "AS:QQ0CC-1,1,OK,2701,,,,,,,,,Alias CC1 - geh\x94rt 01/27\r\n"
    "; neue Station QQ9NEU (Eintragsnummer 1): Alias NEU DI, zuletzt geh\x94rt 02.01.2027 12:00\r\n"
    "AS:QQ9NEU,1,OK,2701,,,,,,,,,Alias NEU DI - geh\x94rt 01/27\r\n"
    ";\r\n"
    "; neuer Link QQ0AA - QQ9NEU: zuletzt geh\x94rt 02.01.2027 12:00, Qualit\x84t 180 von "
    "QQ9NEU\r\n"
    "AL:QQ0AA,QQ9NEU,OK,2701,\r\n"
    "; neuer Link QQ0BB - QQ0DD-2: zuletzt geh\x94rt 02.01.2027 11:00, Qualit\x84t 120 von "
    "QQ0BB\r\n"
    "AL:QQ0BB,QQ0DD-2,OK,2701,\r\n"
    "; neuer Link QQ0CC - QQ0CC-1: zuletzt geh\x94rt 01.01.2027 09:30, Qualit\x84t 90 von QQ0CC\r\n"
    "AL:QQ0CC,QQ0CC-1,OK,2701,\r\n"
    ";\r\n"
    "; \x84ndert den Link QQ0BB - QQ0AA: Stand 2601 -> 2701 (best\x84tigt, zuletzt geh\x94rt "
    "02.01.2027 10:00)\r\n"
    "ML:QQ0BB,QQ0AA,,2701,\r\n"
    ";\r\n";

// The links gone quiet, as comments only, and with --quiet-status D.
inline const char kTellProposalQuiet[] =
    "; still gewordener Link QQ0AA - QQ0DD-2 (PL, Stand 2612): nie geh\x94rt\r\n"
    "; still gewordener Link QQ0BB - QQ0CC (OK, Stand 2611): zuletzt geh\x94rt 15.11.2026\r\n"
    "; still gewordener Link QQ0CC - QQ0DD-2 (DF, Stand 2606): nie geh\x94rt\r\n";
inline const char kTellProposalQuietD[] =
    "; still gewordener Link QQ0AA - QQ0DD-2 (PL, Stand 2612): nie geh\x94rt; geplant, bleibt "
    "PL\r\n"
    "; \x84ndert den Link QQ0BB - QQ0CC: Status OK -> DF (still, zuletzt geh\x94rt 15.11.2026)\r\n"
    "ML:QQ0BB,QQ0CC,D,,\r\n"
    "; still gewordener Link QQ0CC - QQ0DD-2 (DF, Stand 2606): nie geh\x94rt; steht schon als "
    "DF\r\n";

// The station list after the proposal with --quiet-status D was applied: the two new nodes in
// their places, each with the blank that an update run adds after QTH and Infos.
inline const char kTellStationsAfter[] =
    "QQ0AA    ,1,OK,2612,DI,TH,TN,  438.300,  9600,QQ1XY ,JN48QM,Aheim,Knoten am Berg\r\n"
    "QQ0BB    ,1,OK,2601,DI,TH,TN,  438.325,  9600,QQ2XY ,JN49QM,Bdorf,Knoten im Tal\r\n"
    "QQ0CC    ,1,OK,2605,DI,TO,PC,  438.350,  1200,QQ3XY ,JN58TD,Cstadt,Knoten\r\n"
    "QQ0CC-1  ,1,OK,2701,  ,  ,  ,         ,  1200,      ,      , ,Alias CC1 - geh\x94rt 01/27 \r\n"
    "QQ0DD-2  ,1,OK,2606,DI,TH,TN,  438.375,  9600,QQ4XY ,JO40HC,Dweiler,Knoten mit SSID\r\n"
    "QQ0EE    ,1,OK,2607,MB,FB,PC,     -1.0,  1200,QQ5XY ,JO31MT,Eberg,Mailbox ohne NODES\r\n"
    "QQ9NEU   ,1,OK,2701,  ,  ,  ,         ,  1200,      ,      , ,Alias NEU DI - geh\x94rt 01/27 "
    "\r\n";

// The link list afterwards, as a set of lines (its order among links of one station is the
// link sort's).
inline const std::vector<std::string> kTellLinksAfter = {
    "QQ0AA    ,QQ0BB    ,OK,2701,  9600", "QQ0AA    ,QQ0CC    ,TE,2701, 19200",
    "QQ0AA    ,QQ0DD-2  ,PL,2612,  9600", "QQ0AA    ,QQ0EE    ,OK,2607,  1200",
    "QQ0AA    ,QQ9NEU   ,OK,2701,  1200", "QQ0BB    ,QQ0CC    ,DF,2611,  9600",
    "QQ0BB    ,QQ0DD-2  ,OK,2701,  1200", "QQ0CC    ,QQ0CC-1  ,OK,2701,  1200",
    "QQ0CC    ,QQ0DD-2  ,DF,2606,  1200",
};

}  // namespace hop::test
