/*
 * Keeps what was heard in SQLite, with one writing process at a time. Open locks the file, checks
 * the schema before changing anything, switches to WAL and prepares four upserts. Write binds a
 * batch to those statements and commits it together with the capture's read point, so that the
 * rows and the read position cannot drift apart. FindCapture uses a hashed prefix to find where an
 * earlier reading ended. SQLite errors are turned into a StoreFault by Fail.
 */
#include "heard/heard_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "heard/heard_schema.h"

namespace hop {
namespace {

// hopheard's own table beside the schema's: where each capture file was read up to.
constexpr const char* kCaptureSql = R"sql(
CREATE TABLE IF NOT EXISTS capture (
  id_bytes INTEGER NOT NULL,
  id_hash  TEXT NOT NULL,
  read_to  INTEGER NOT NULL,
  name     TEXT NOT NULL,
  read_at  INTEGER NOT NULL,
  PRIMARY KEY (id_bytes, id_hash)
);
)sql";

// The latest alias wins (of two at the same second the later one), and an alias is taken by a
// station that has none; first and last heard widen, frames add up.
constexpr const char* kStationSql = R"sql(
INSERT INTO station (call, alias, first_heard, last_heard, frames, last_nodes)
VALUES (?1, ?2, ?3, ?4, ?5, ?6)
ON CONFLICT (call) DO UPDATE SET
  alias = CASE WHEN ?2 IS NOT NULL AND (station.alias IS NULL OR ?7 >= station.last_heard)
               THEN ?2 ELSE station.alias END,
  first_heard = min(station.first_heard, ?3),
  last_heard = max(station.last_heard, ?4),
  frames = station.frames + ?5,
  last_nodes = CASE WHEN ?6 IS NULL THEN station.last_nodes
                    ELSE max(coalesce(station.last_nodes, ?6), ?6) END
)sql";

// The latest report gives the quality and the reporter.
constexpr const char* kLinkSql = R"sql(
INSERT INTO link (call_a, call_b, first_heard, last_heard, quality, reporter)
VALUES (?1, ?2, ?3, ?4, ?5, ?6)
ON CONFLICT (call_a, call_b) DO UPDATE SET
  first_heard = min(link.first_heard, ?3),
  quality = CASE WHEN ?4 >= link.last_heard THEN ?5 ELSE link.quality END,
  reporter = CASE WHEN ?4 >= link.last_heard THEN ?6 ELSE link.reporter END,
  last_heard = max(link.last_heard, ?4)
)sql";

// Counts add up: a stored 5 and a batch with 3 give 8, so a batch must be applied only once.
constexpr const char* kTallySql = R"sql(
INSERT INTO tally (kind, count) VALUES (?1, ?2)
ON CONFLICT (kind) DO UPDATE SET count = tally.count + ?2
)sql";

// Here the new row replaces the old one outright: read_to is not the larger of the two but the
// latest given.
constexpr const char* kCaptureUpsertSql = R"sql(
INSERT INTO capture (id_bytes, id_hash, read_to, name, read_at) VALUES (?1, ?2, ?3, ?4, ?5)
ON CONFLICT (id_bytes, id_hash) DO UPDATE SET
  read_to = excluded.read_to, name = excluded.name, read_at = excluded.read_at
)sql";

// SQLite creates its -wal and -shm files beside the database, so the folder matters as well as the
// file. "x.db" is looked up in ".", "/x.db" in "/" and "/a/b/x.db" in "/a/b".
bool FolderWritable(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return access(folder.c_str(), W_OK) == 0;
}

StoreFault FaultOfErrno(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
      return StoreFault::kReadOnly;
    case ENOSPC:
    case EDQUOT:
      return StoreFault::kFull;
    default:
      return StoreFault::kOther;
  }
}

// SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must stay alive and
// unchanged until the statement has been stepped and reset or bound anew.
void BindText(sqlite3_stmt* s, int i, std::string_view text) {
  sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

}  // namespace

CaptureId CaptureIdOf(std::string_view start) {
  start = start.substr(0, kCaptureIdBytes);
  uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
  for (char c : start) {
    // Without the cast a signed char above 0x7F would be sign-extended and change the upper bits,
    // giving another hash than on a platform with unsigned char.
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001b3ULL;
  }
  char hex[17];
  // Leading zeros are kept, so the hash always has 16 digits and can be compared as text; the 17th
  // byte is the terminator.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return CaptureId{static_cast<int64_t>(start.size()), hex};
}

// Always returns false, so callers can return its result directly. It must run before any other
// call on db_, because the message and the system errno belong to the latest one. The low byte of
// an extended code is its primary code: 517 & 0xFF is 5, SQLITE_BUSY. A full disk is tested first,
// since it can also arrive as a general I/O error with ENOSPC.
bool HeardStore::Fail(StoreError& error, int rc) {
  int primary = rc & 0xFF;
  int err = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
  error.detail = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  if (primary == SQLITE_FULL || err == ENOSPC || err == EDQUOT)
    error.fault = StoreFault::kFull;
  else if (primary == SQLITE_READONLY || (primary == SQLITE_CANTOPEN && !FolderWritable(path_)))
    error.fault = StoreFault::kReadOnly;
  else if (primary == SQLITE_NOTADB)
    error.fault = StoreFault::kNotHeard;
  else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    error.fault = StoreFault::kLocked;
  else
    error.fault = StoreFault::kOther;
  return false;
}

// Each early return destroys the half-built store, whose destructor releases whatever was opened
// so far, the lock included.
std::unique_ptr<HeardStore> HeardStore::Open(const std::string& path, StoreError& error) {
  std::unique_ptr<HeardStore> s(new HeardStore());
  s->path_ = path;
  // One writer: the lock is held on the database file itself for the whole run (flock, apart
  // from SQLite's own locks), and goes with the process, however it ends.
  s->lockFd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (s->lockFd_ < 0) {
    error = {FaultOfErrno(errno), std::strerror(errno)};
    return nullptr;
  }
  if (flock(s->lockFd_, LOCK_EX | LOCK_NB) != 0) {
    error = {errno == EWOULDBLOCK ? StoreFault::kLocked : StoreFault::kOther, std::strerror(errno)};
    return nullptr;
  }
  // No SQLITE_OPEN_CREATE is needed: the open above has created a missing file, and SQLite takes
  // an empty file as an empty database.
  int rc = sqlite3_open_v2(path.c_str(), &s->db_, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    s->Fail(error, rc);
    return nullptr;
  }
  sqlite3_extended_result_codes(s->db_, 1);
  sqlite3_busy_timeout(s->db_, kStoreBusyMs);
  // Nothing is changed in a file that is not a heard database.
  if (!s->CheckSchema(error)) return nullptr;
  // WAL: readers never wait for the writer nor see a batch half written. NORMAL: a batch is
  // synced at checkpoints, not at each commit; a crash of the program loses nothing committed,
  // a power failure at most the last batches, and never the database.
  sqlite3_stmt* mode = nullptr;
  rc = sqlite3_prepare_v2(s->db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(mode);
  bool wal = rc == SQLITE_ROW &&
             std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") == 0;
  sqlite3_finalize(mode);
  if (rc != SQLITE_ROW) {
    s->Fail(error, rc);
    return nullptr;
  }
  if (!wal) {
    error = {FolderWritable(path) ? StoreFault::kOther : StoreFault::kReadOnly,
             "cannot switch to WAL mode"};
    return nullptr;
  }
  if ((rc = sqlite3_exec(s->db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) != 0) {
    s->Fail(error, rc);
    return nullptr;
  }
  if (!s->Prepare(error)) return nullptr;
  return s;
}

// An empty database, or one with the schema of this version or an older one.
bool HeardStore::CheckSchema(StoreError& error) {
  sqlite3_stmt* q = nullptr;
  // Opening does not yet read the content; this first query does, so a file that is no database
  // shows up here as SQLITE_NOTADB.
  int rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master", -1, &q, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(q);
  int64_t objects = rc == SQLITE_ROW ? sqlite3_column_int64(q, 0) : 0;
  sqlite3_finalize(q);
  if (rc != SQLITE_ROW) return Fail(error, rc);
  if (objects > 0) {
    rc = sqlite3_prepare_v2(db_, "SELECT value FROM meta WHERE key = 'schema'", -1, &q, nullptr);
    if (rc == SQLITE_ERROR) {
      error = {StoreFault::kNotHeard, "no table meta"};
      return false;
    }
    if (rc != SQLITE_OK) return Fail(error, rc);
    rc = sqlite3_step(q);
    // Both a missing row and a value that is not a number give 0, which is refused below as no
    // heard database.
    int version = rc == SQLITE_ROW ? sqlite3_column_int(q, 0) : 0;
    sqlite3_finalize(q);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Fail(error, rc);
    if (version == 0) {
      error = {StoreFault::kNotHeard, "no schema version in the table meta"};
      return false;
    }
    if (version > kHeardSchemaVersion) {
      error = {StoreFault::kNewer, "schema version " + std::to_string(version)};
      return false;
    }
  }
  return true;
}

// The schema where it is missing, and the statements of the writer.
bool HeardStore::Prepare(StoreError& error) {
  // IF NOT EXISTS and OR IGNORE let this run on every open and leave existing tables and the
  // stored version alone. The single transaction keeps an interrupted creation from leaving half a
  // schema.
  std::string create = "BEGIN IMMEDIATE;" + std::string(kHeardSchemaSql) + kCaptureSql +
                       "INSERT OR IGNORE INTO meta (key, value) VALUES ('schema', '" +
                       std::to_string(kHeardSchemaVersion) + "'); COMMIT;";
  int rc = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    Fail(error, rc);
    // Some errors make SQLite roll back by itself; autocommit is off only while the transaction is
    // still open.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  for (auto [sql, stmt] :
       {std::pair{kStationSql, &station_}, std::pair{kLinkSql, &link_},
        std::pair{kTallySql, &tally_}, std::pair{kCaptureUpsertSql, &capture_}}) {
    // The tables must exist by now, as preparing a statement resolves their names.
    rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    if (rc != SQLITE_OK) return Fail(error, rc);
  }
  return true;
}

HeardStore::~HeardStore() {
  // Statements go first, because sqlite3_close refuses a connection that still has some;
  // finalizing a null one does nothing.
  for (sqlite3_stmt* s : {station_, link_, tally_, capture_}) sqlite3_finalize(s);
  if (db_ != nullptr) sqlite3_close(db_);
  // Only now: closing another descriptor of the file would drop SQLite's own locks on it.
  if (lockFd_ >= 0) close(lockFd_);
}

// rc holds the first error, and everything after it is skipped up to the rollback. The batch is
// cleared only after COMMIT, so after a failure the caller still has it whole.
bool HeardStore::Write(HeardBatch& batch, const CapturePoint* point, StoreError& error) {
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  auto step = [&](sqlite3_stmt* s) {
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(s);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    // Reset also after an error, to leave the statement usable for the next batch. Clearing the
    // bindings makes an alias or last_nodes that is not bound NULL instead of the previous
    // station's value.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  };
  for (const auto& [call, c] : batch.stations()) {
    if (rc != SQLITE_OK) break;
    BindText(station_, 1, call);
    if (c.alias) BindText(station_, 2, *c.alias);
    sqlite3_bind_int64(station_, 3, c.firstHeard);
    sqlite3_bind_int64(station_, 4, c.lastHeard);
    sqlite3_bind_int64(station_, 5, c.frames);
    if (c.lastNodes) sqlite3_bind_int64(station_, 6, *c.lastNodes);
    // Decides whether the alias replaces a stored one: with last_heard 1000 in the database, an
    // alias of time 900 only fills a NULL, while one of time 1000 wins.
    sqlite3_bind_int64(station_, 7, c.aliasTime);
    step(station_);
  }
  for (const auto& [key, l] : batch.links()) {
    if (rc != SQLITE_OK) break;
    BindText(link_, 1, key.a);
    BindText(link_, 2, key.b);
    sqlite3_bind_int64(link_, 3, l.firstHeard);
    sqlite3_bind_int64(link_, 4, l.lastHeard);
    sqlite3_bind_int(link_, 5, l.quality);
    BindText(link_, 6, l.reporter);
    step(link_);
  }
  for (size_t k = 0; k < kTallyKinds && rc == SQLITE_OK; ++k) {
    if (batch.tally()[k] == 0) continue;
    BindText(tally_, 1, TallyName(static_cast<Tally>(k)));
    sqlite3_bind_int64(tally_, 2, batch.tally()[k]);
    step(tally_);
  }
  // A capture with no identifying bytes gets no row, as an empty prefix would match every capture.
  if (point != nullptr && point->id.bytes > 0 && rc == SQLITE_OK) {
    sqlite3_bind_int64(capture_, 1, point->id.bytes);
    BindText(capture_, 2, point->id.hash);
    sqlite3_bind_int64(capture_, 3, point->offset);
    BindText(capture_, 4, point->name);
    sqlite3_bind_int64(capture_, 5, point->readAt);
    step(capture_);
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    Fail(error, rc);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  batch.Clear();
  return true;
}

// Tries the stored prefix lengths from the longest down. With 65536, 300 and 100 stored and a
// start of 500 bytes, 65536 is left out, then the first 300 bytes are hashed and looked up, then
// the first 100 if that fails.
std::optional<CaptureRecord> HeardStore::FindCapture(std::string_view start, StoreError& error) {
  start = start.substr(0, kCaptureIdBytes);
  sqlite3_stmt* lengths = nullptr;
  sqlite3_stmt* row = nullptr;
  int rc = sqlite3_prepare_v2(db_,
                              "SELECT DISTINCT id_bytes FROM capture WHERE id_bytes <= ?1 "
                              "ORDER BY id_bytes DESC",
                              -1, &lengths, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db_,
                            "SELECT read_to, read_at FROM capture WHERE id_bytes = ?1 AND "
                            "id_hash = ?2",
                            -1, &row, nullptr);
  std::optional<CaptureRecord> found;
  if (rc == SQLITE_OK) sqlite3_bind_int64(lengths, 1, static_cast<int64_t>(start.size()));
  while (rc == SQLITE_OK && !found) {
    rc = sqlite3_step(lengths);
    if (rc != SQLITE_ROW) break;
    // Back to OK, or the loop would end after the first length.
    rc = SQLITE_OK;
    int64_t bytes = sqlite3_column_int64(lengths, 0);
    CaptureId id = CaptureIdOf(start.substr(0, static_cast<size_t>(bytes)));
    sqlite3_bind_int64(row, 1, id.bytes);
    BindText(row, 2, id.hash);
    int r = sqlite3_step(row);
    if (r == SQLITE_ROW)
      found = CaptureRecord{id, sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1)};
    else if (r != SQLITE_DONE)
      rc = r;
    sqlite3_reset(row);
  }
  sqlite3_finalize(lengths);
  sqlite3_finalize(row);
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    Fail(error, rc);
    return std::nullopt;
  }
  // An empty result with kNone means the capture is unknown; with another fault the lookup itself
  // failed.
  error = {};
  return found;
}

// A table name cannot be a bound parameter, so it goes into the SQL as it is: pass only fixed
// names. A failure gives -1, an empty table 0.
int64_t HeardStore::Count(const char* table) {
  sqlite3_stmt* q = nullptr;
  std::string sql = std::string("SELECT count(*) FROM ") + table;
  int64_t n = -1;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &q, nullptr) == SQLITE_OK &&
      sqlite3_step(q) == SQLITE_ROW)
    n = sqlite3_column_int64(q, 0);
  sqlite3_finalize(q);
  return n;
}

}  // namespace hop
