#include "heard/heard_reader.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "common/program_exit.h"
#include "heard/heard_schema.h"

namespace hop {

namespace {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinishStatement {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Statement = std::unique_ptr<sqlite3_stmt, FinishStatement>;

class Reader {
 public:
  Reader(const std::string& path, const std::string& name, const HeardKeep& keep)
      : path_(path), name_(name), keep_(keep) {}

  HeardDatabase Read() {
    Open();
    RegisterKeep();
    Exec("BEGIN");
    CheckSchema();
    HeardDatabase d;
    ReadStations(d);
    ReadLinks(d);
    ReadTally(d);
    Exec("COMMIT");
    return d;
  }

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    throw ProgramExit{kHeardDatabaseStatus, "Datenbank " + name_ + " " + why};
  }
  [[noreturn]] void FailSqlite() const {
    int code = sqlite3_errcode(db_.get());
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
      Fail("ist belegt: der schreibende hopheard lie\xE1 den Bericht " +
           std::to_string(kHeardBusyTimeoutMs / 1000) + " Sekunden nicht lesen");
    Fail(std::string("kann nicht gelesen werden: ") + sqlite3_errmsg(db_.get()));
  }

  void Open() {
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0) {
      if (errno == ENOENT) Fail("fehlt: hopheard --agw, --kiss oder --kiss-file legt sie an");
      Fail(std::string("kann nicht gelesen werden: ") + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) Fail("ist keine Datei");
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    db_.reset(db);
    if (rc != SQLITE_OK) FailSqlite();
    sqlite3_busy_timeout(db, kHeardBusyTimeoutMs);
    // One pass over each table: a small page cache does, and spares the memory a large one
    // would take page by page.
    sqlite3_exec(db, "PRAGMA cache_size = 64", nullptr, nullptr, nullptr);
  }

  void Exec(const char* sql) {
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) FailSqlite();
  }

  Statement Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql, -1, &s, nullptr) != SQLITE_OK) {
      sqlite3_finalize(s);
      return nullptr;
    }
    return Statement(s);
  }

  // Steps to the next row: true for a row, false at the end; an error ends the run.
  bool Step(sqlite3_stmt* s) {
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    FailSqlite();
  }

  void CheckSchema() {
    std::string wanted = "das Schema " + std::to_string(kHeardSchemaVersion) + " von hopheard";
    Statement s = Prepare("SELECT value FROM meta WHERE key = 'schema'");
    if (!s) {
      if (sqlite3_errcode(db_.get()) == SQLITE_ERROR)
        Fail("hat nicht " + wanted + " (keine Tabelle meta)");
      FailSqlite();
    }
    if (!Step(s.get())) Fail("hat nicht " + wanted + " (kein Eintrag schema in meta)");
    std::string version = Text(s.get(), 0).value_or("");
    if (version != std::to_string(kHeardSchemaVersion))
      Fail("hat nicht " + wanted + " (sondern " + Printable(version) + ")");
  }

  static std::optional<std::string> Text(sqlite3_stmt* s, int column) {
    const unsigned char* text = sqlite3_column_text(s, column);
    if (text == nullptr) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(s, column)));
  }
  static std::string_view View(sqlite3_stmt* s, int column) {
    const unsigned char* text = sqlite3_column_text(s, column);
    if (text == nullptr) return {};
    return std::string_view(reinterpret_cast<const char*>(text),
                            static_cast<size_t>(sqlite3_column_bytes(s, column)));
  }
  static std::optional<int64_t> Number(sqlite3_stmt* s, int column) {
    if (sqlite3_column_type(s, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(s, column);
  }
  // A text of the database shown in a message: control codes as "?", at most 20 characters.
  static std::string Printable(std::string text) {
    if (text.size() > 20) text = text.substr(0, 20) + "...";
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return "\"" + text + "\"";
  }

  Statement Query(const char* sql) {
    Statement s = Prepare(sql);
    if (!s) Fail(std::string("hat nicht das Schema von hopheard: ") + sqlite3_errmsg(db_.get()));
    return s;
  }

  // Where the caller keeps only some rows, SQLite asks it for each row (a function of this
  // connection in the WHERE clause), so that the others are counted without being handed out.
  // No ORDER BY: the rows come in the table's order, which a scan reads fastest; the callers
  // sort what they show.
  void ReadStations(HeardDatabase& d) {
    d_ = &d;
    Statement s =
        Query(keep_.station ? "SELECT call, alias, first_heard, last_heard, frames, last_nodes "
                              "FROM station WHERE hop_keep_station(call, first_heard, last_heard)"
                            : "SELECT call, alias, first_heard, last_heard, frames, last_nodes "
                              "FROM station");
    while (Step(s.get())) {
      std::string_view call = View(s.get(), 0);
      if (!IsHeardCall(call)) {
        ++d.skippedRows;
        continue;
      }
      int64_t first = Number(s.get(), 2).value_or(0), last = Number(s.get(), 3).value_or(0);
      CountStation(d, first, last);
      HeardStation& h = d.stations.emplace_back();
      h.call = call;
      h.alias = Text(s.get(), 1);
      h.firstHeard = first;
      h.lastHeard = last;
      h.frames = Number(s.get(), 4).value_or(0);
      h.lastNodes = Number(s.get(), 5);
    }
  }

  void ReadLinks(HeardDatabase& d) {
    d_ = &d;
    Statement s =
        Query(keep_.link ? "SELECT call_a, call_b, first_heard, last_heard, quality, reporter "
                           "FROM link WHERE hop_keep_link(call_a, call_b, last_heard)"
                         : "SELECT call_a, call_b, first_heard, last_heard, quality, reporter "
                           "FROM link");
    while (Step(s.get())) {
      std::string_view a = View(s.get(), 0), b = View(s.get(), 1);
      if (!IsHeardCall(a) || !IsHeardCall(b) || a >= b) {
        ++d.skippedRows;
        continue;
      }
      ++d.linkRows;
      HeardLink& l = d.links.emplace_back();
      l.callA = a;
      l.callB = b;
      std::string_view reporter = View(s.get(), 5);
      if (IsHeardCall(reporter)) l.reporter = reporter;
      l.firstHeard = Number(s.get(), 2).value_or(0);
      l.lastHeard = Number(s.get(), 3).value_or(0);
      l.quality = static_cast<int>(Number(s.get(), 4).value_or(0));
    }
  }

  static void CountStation(HeardDatabase& d, int64_t first, int64_t last) {
    ++d.stationRows;
    if (!d.firstHeard || first < *d.firstHeard) d.firstHeard = first;
    if (!d.lastHeard || last > *d.lastHeard) d.lastHeard = last;
  }

  static std::string_view ValueText(sqlite3_value* v) {
    const unsigned char* text = sqlite3_value_text(v);
    return text == nullptr ? std::string_view()
                           : std::string_view(reinterpret_cast<const char*>(text),
                                              static_cast<size_t>(sqlite3_value_bytes(v)));
  }
  // hop_keep_station(call, first_heard, last_heard) and hop_keep_link(call_a, call_b,
  // last_heard): 1 for a row the caller keeps, or one that is no row as stored (the reader
  // counts it as skipped); else the row is counted here and 0 leaves it out.
  static void KeepStation(sqlite3_context* context, int, sqlite3_value** v) {
    Reader& r = *static_cast<Reader*>(sqlite3_user_data(context));
    std::string_view call = ValueText(v[0]);
    int64_t first = sqlite3_value_int64(v[1]), last = sqlite3_value_int64(v[2]);
    bool keep = !IsHeardCall(call) || r.keep_.station(call, last);
    if (!keep) {
      CountStation(*r.d_, first, last);
      ++r.d_->droppedStations;
    }
    sqlite3_result_int(context, keep ? 1 : 0);
  }
  static void KeepLink(sqlite3_context* context, int, sqlite3_value** v) {
    Reader& r = *static_cast<Reader*>(sqlite3_user_data(context));
    std::string_view a = ValueText(v[0]), b = ValueText(v[1]);
    bool valid = IsHeardCall(a) && IsHeardCall(b) && a < b;
    bool keep = !valid || r.keep_.link(a, b, sqlite3_value_int64(v[2]));
    if (!keep) {
      ++r.d_->linkRows;
      ++r.d_->droppedLinks;
    }
    sqlite3_result_int(context, keep ? 1 : 0);
  }
  void RegisterKeep() {
    if (keep_.station)
      sqlite3_create_function_v2(db_.get(), "hop_keep_station", 3, SQLITE_UTF8, this,
                                 &Reader::KeepStation, nullptr, nullptr, nullptr);
    if (keep_.link)
      sqlite3_create_function_v2(db_.get(), "hop_keep_link", 3, SQLITE_UTF8, this,
                                 &Reader::KeepLink, nullptr, nullptr, nullptr);
  }

  void ReadTally(HeardDatabase& d) {
    Statement s = Query("SELECT kind, count FROM tally ORDER BY kind");
    while (Step(s.get())) {
      std::string kind = Text(s.get(), 0).value_or("");
      d.tally.emplace_back(kind, Number(s.get(), 1).value_or(0));
    }
  }

  std::string path_, name_;
  const HeardKeep& keep_;
  HeardDatabase* d_ = nullptr;  // the rows' counts, for the functions of the WHERE clauses
  Db db_;
};

}  // namespace

std::string DefaultHeardDbPath(const DataFiles& files) {
  return files.DataDir + std::string(kHeardDbName);
}

bool IsHeardCall(std::string_view call) {
  size_t dash = call.find('-');
  std::string_view base = call.substr(0, dash);
  if (base.empty() || base.size() > 6) return false;
  for (char c : base)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  if (dash == std::string_view::npos) return true;
  std::string_view ssid = call.substr(dash + 1);
  if (ssid == "10" || ssid == "11" || ssid == "12" || ssid == "13" || ssid == "14" || ssid == "15")
    return true;
  return ssid.size() == 1 && ssid[0] >= '1' && ssid[0] <= '9';
}

HeardDatabase ReadHeardDatabase(const std::string& path, const std::string& displayName,
                                const HeardKeep& keep) {
  return Reader(path, displayName, keep).Read();
}

}  // namespace hop
