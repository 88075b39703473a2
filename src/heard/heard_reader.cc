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

// Of a database that was collected over a year, the mapping may take the whole file: reading it
// then takes no copy of a page (the writer's newest pages are read from its log as before).
constexpr int64_t kMapBytes = int64_t{1} << 30;

class Reader {
 public:
  Reader(const std::string& path, const std::string& name, const HeardKeep& keep)
      : path_(path), name_(name), keep_(keep) {}

  HeardDatabase Read() {
    Open();
    RegisterRows();
    Exec("BEGIN");
    CheckSchema();
    ReadStations();
    ReadLinks();
    ReadTally();
    Exec("COMMIT");
    return std::move(d_);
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
    // One thread uses the connection: SQLite need not lock it for each call.
    int rc =
        sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(db);
    if (rc != SQLITE_OK) FailSqlite();
    sqlite3_busy_timeout(db, kHeardBusyTimeoutMs);
    // The pages are read in place from the mapping; the small page cache holds those of the
    // writer's log, and spares the memory a large one would take page by page.
    sqlite3_exec(db, ("PRAGMA mmap_size = " + std::to_string(kMapBytes)).c_str(), nullptr, nullptr,
                 nullptr);
    sqlite3_exec(db, "PRAGMA cache_size = 64", nullptr, nullptr, nullptr);
  }

  void Exec(const char* sql) {
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) FailSqlite();
  }

  Statement Prepare(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql.c_str(), static_cast<int>(sql.size()), &s, nullptr) !=
        SQLITE_OK) {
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
  // A text of the database shown in a message: control codes as "?", at most 20 characters.
  static std::string Printable(std::string text) {
    if (text.size() > 20) text = text.substr(0, 20) + "...";
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return "\"" + text + "\"";
  }

  Statement Query(const std::string& sql) {
    Statement s = Prepare(sql);
    if (!s) Fail(std::string("hat nicht das Schema von hopheard: ") + sqlite3_errmsg(db_.get()));
    return s;
  }
  // A statement that needs an index of the schema: none where the database lacks it (one of an
  // older writer, or the index dropped by hand).
  Statement QueryByIndex(const std::string& sql) {
    Statement s = Prepare(sql);
    if (!s && sqlite3_errcode(db_.get()) != SQLITE_ERROR) FailSqlite();
    return s;
  }
  // Runs a statement of one row and one number (a count, in the end).
  int64_t Number(sqlite3_stmt* s) {
    int64_t n = Step(s) ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_reset(s);
    return n;
  }

  // The rows come to hop_station and hop_link, functions of this connection in the WHERE clause
  // that take each row's values and give 0: SQLite hands out no row, which costs more than the
  // row itself. No ORDER BY: the rows come in the table's order, which a scan reads fastest;
  // the callers sort what they show.
  static constexpr const char* kStationRows =
      "SELECT count(*) FROM station "
      "WHERE hop_station(call, alias, first_heard, last_heard, frames, last_nodes)";
  static constexpr const char* kLinkRow =
      "hop_link(call_a, call_b, first_heard, last_heard, "
      "quality, reporter)";

  // Room for every row at once (counting the rows of a table takes a look at its pages only):
  // what is not filled is never touched, and nothing is moved as the rows come.
  void ReadStations() {
    d_.stations.reserve(static_cast<size_t>(Number(Query("SELECT count(*) FROM station").get())));
    if (keep_.listed != nullptr)
      d_.listedSentNodes.assign(keep_.listed->network().calls.size(), false);
    Number(Query(kStationRows).get());
  }

  // Row by row, or, where the indexes serve: the rows heard within the period from link_heard,
  // the listed links not among them by their key, and of all others only their number.
  void ReadLinks() {
    linkCount_ = Number(Query("SELECT count(*) FROM link").get());
    d_.links.reserve(static_cast<size_t>(linkCount_));
    if (keep_.listed != nullptr && ReadLinksByIndex()) return;
    Number(Query(std::string("SELECT count(*) FROM link WHERE ") + kLinkRow).get());
  }

  bool ReadLinksByIndex() {
    // A time of the period before 1970 would meet rows whose last_heard is a negative fraction,
    // which SQLite and the row's number compare apart.
    if (keep_.since <= 0) return false;
    Statement odd = QueryByIndex("SELECT EXISTS (SELECT 1 FROM link INDEXED BY link_odd WHERE (" +
                                 std::string(kOddLinkCondition) + ") = 1)");
    Statement recent =
        QueryByIndex(std::string("SELECT count(*) FROM link INDEXED BY link_heard WHERE "
                                 "last_heard >= ?1 AND ") +
                     kLinkRow);
    if (!odd || !recent || Number(odd.get()) != 0) return false;
    // Every row is a link as stored: those not handed to hop_link are counted and left out, as
    // hop_link would do with them (unlisted, and heard before the period).
    seen_.assign(keep_.listed->network().connections.size(), false);
    sqlite3_bind_int64(recent.get(), 1, keep_.since);
    Number(recent.get());
    Statement byKey = Query(
        std::string("SELECT count(*) FROM link WHERE call_a = ?1 AND call_b = ?2 AND ") + kLinkRow);
    const std::vector<ListedConnection>& listed = keep_.listed->network().connections;
    for (size_t i = 0; i < listed.size(); ++i) {
      if (seen_[i]) continue;
      BindText(byKey.get(), 1, listed[i].callA);
      BindText(byKey.get(), 2, listed[i].callB);
      Number(byKey.get());
    }
    int64_t others = linkCount_ - linkRowsSeen_;
    d_.linkRows += others;
    d_.droppedLinks += others;
    d_.countedByIndex = true;
    return true;
  }

  static void BindText(sqlite3_stmt* s, int i, const std::string& text) {
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }

  void CountStation(int64_t first, int64_t last) {
    ++d_.stationRows;
    if (!d_.firstHeard || first < *d_.firstHeard) d_.firstHeard = first;
    if (!d_.lastHeard || last > *d_.lastHeard) d_.lastHeard = last;
  }

  // The bytes of a value as sqlite3_value_text gives them, without the copy with a closing 0
  // that it makes of a text read from a row: the same bytes, for the price of a pointer.
  static std::string_view ValueBytes(sqlite3_value* v) {
    int type = sqlite3_value_type(v);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) return ValueText(v);
    const void* bytes = sqlite3_value_blob(v);
    return bytes == nullptr ? std::string_view()
                            : std::string_view(static_cast<const char*>(bytes),
                                               static_cast<size_t>(sqlite3_value_bytes(v)));
  }
  static std::string_view ValueText(sqlite3_value* v) {
    const unsigned char* text = sqlite3_value_text(v);
    return text == nullptr ? std::string_view()
                           : std::string_view(reinterpret_cast<const char*>(text),
                                              static_cast<size_t>(sqlite3_value_bytes(v)));
  }
  static std::optional<int64_t> ValueNumber(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_NULL) return std::nullopt;
    return sqlite3_value_int64(v);
  }

  // hop_station(call, alias, first_heard, last_heard, frames, last_nodes): a row that is none as
  // stored is skipped; the others are counted, and kept or left out.
  static void StationRow(sqlite3_context* context, int, sqlite3_value** v) {
    Reader& r = *static_cast<Reader*>(sqlite3_user_data(context));
    sqlite3_result_int(context, 0);
    HeardDatabase& d = r.d_;
    std::string_view call = ValueBytes(v[0]);
    if (!IsHeardCall(call)) {
      ++d.skippedRows;
      return;
    }
    int64_t first = sqlite3_value_int64(v[2]), last = sqlite3_value_int64(v[3]);
    r.CountStation(first, last);
    if (const ListedLookup* listed = r.keep_.listed) {
      if (int at = listed->Call(call); at >= 0) {
        if (sqlite3_value_type(v[5]) != SQLITE_NULL)
          d.listedSentNodes[static_cast<size_t>(at)] = true;
        return;
      }
      if (last < r.keep_.since) {
        ++d.droppedStations;
        return;
      }
    }
    HeardStation& h = d.stations.emplace_back();
    h.call = call;
    // As SQLite gives it: no text for NULL, nor for a BLOB of no bytes.
    if (sqlite3_value_text(v[1]) != nullptr) h.alias = std::string(ValueText(v[1]));
    h.firstHeard = first;
    h.lastHeard = last;
    h.frames = sqlite3_value_int64(v[4]);
    h.lastNodes = ValueNumber(v[5]);
  }

  // hop_link(call_a, call_b, first_heard, last_heard, quality, reporter): the same for links.
  static void LinkRow(sqlite3_context* context, int, sqlite3_value** v) {
    Reader& r = *static_cast<Reader*>(sqlite3_user_data(context));
    sqlite3_result_int(context, 0);
    HeardDatabase& d = r.d_;
    ++r.linkRowsSeen_;
    std::string_view a = ValueBytes(v[0]), b = ValueBytes(v[1]);
    if (!IsHeardCall(a) || !IsHeardCall(b) || a >= b) {
      ++d.skippedRows;
      return;
    }
    ++d.linkRows;
    int64_t last = sqlite3_value_int64(v[3]);
    int at = -1;
    if (const ListedLookup* listed = r.keep_.listed) {
      at = listed->Connection(a, b);
      if (at >= 0 && !r.seen_.empty()) r.seen_[static_cast<size_t>(at)] = true;
      if (at < 0 && last < r.keep_.since) {
        ++d.droppedLinks;
        return;
      }
    }
    HeardLink& l = d.links.emplace_back();
    l.listed = at;
    l.callA = a;
    l.callB = b;
    std::string_view reporter = ValueBytes(v[5]);
    if (IsHeardCall(reporter)) l.reporter = reporter;
    l.firstHeard = sqlite3_value_int64(v[2]);
    l.lastHeard = last;
    l.quality = static_cast<int>(sqlite3_value_int64(v[4]));
  }

  void RegisterRows() {
    // Not deterministic: SQLite calls them for every row, never once for several.
    sqlite3_create_function_v2(db_.get(), "hop_station", 6, SQLITE_UTF8 | SQLITE_DIRECTONLY, this,
                               &Reader::StationRow, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db_.get(), "hop_link", 6, SQLITE_UTF8 | SQLITE_DIRECTONLY, this,
                               &Reader::LinkRow, nullptr, nullptr, nullptr);
  }

  void ReadTally() {
    Statement s = Query("SELECT kind, count FROM tally ORDER BY kind");
    while (Step(s.get())) {
      std::string kind = Text(s.get(), 0).value_or("");
      int64_t n =
          sqlite3_column_type(s.get(), 1) == SQLITE_NULL ? 0 : sqlite3_column_int64(s.get(), 1);
      d_.tally.emplace_back(kind, n);
    }
  }

  std::string path_, name_;
  const HeardKeep& keep_;
  HeardDatabase d_;
  int64_t linkCount_ = 0;     // rows of the table link
  int64_t linkRowsSeen_ = 0;  // rows handed to hop_link
  std::vector<bool> seen_;    // the listed connections hop_link has had, when by index
  Db db_;
};

}  // namespace

std::string DefaultHeardDbPath(const DataFiles& files) {
  return files.DataDir + std::string(kHeardDbName);
}

bool IsHeardCall(std::string_view call) {
  // One pass, as it is asked for every row: 1 to 6 capitals or digits, then "-" and 1 to 9 or
  // 10 to 15, or the end.
  size_t n = call.size(), base = 0;
  while (base < n &&
         ((call[base] >= 'A' && call[base] <= 'Z') || (call[base] >= '0' && call[base] <= '9')))
    ++base;
  if (base == 0 || base > 6) return false;
  if (base == n) return true;
  if (call[base] != '-') return false;
  if (n == base + 2) return call[base + 1] >= '1' && call[base + 1] <= '9';
  return n == base + 3 && call[base + 1] == '1' && call[base + 2] >= '0' && call[base + 2] <= '5';
}

HeardDatabase ReadHeardDatabase(const std::string& path, const std::string& displayName,
                                const HeardKeep& keep) {
  return Reader(path, displayName, keep).Read();
}

}  // namespace hop
