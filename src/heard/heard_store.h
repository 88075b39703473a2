// The writer of the heard database: opens (or creates) it in WAL mode with the schema, holds
// the one writer's lock for as long as it is open, and writes each batch of frames in one
// transaction, together with how far a capture file was read when that capture is the source.
// Readers (the report, the map, the sqlite3 shell) read beside it at any time.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "heard/heard_batch.h"

struct sqlite3;
struct sqlite3_stmt;

namespace hop {

// How far into a capture it was read, kept in the table `capture` (hopheard's own, beside
// the schema's): a capture is known by its first bytes, at most kCaptureIdBytes of them. A
// capture that begins with the bytes of one read before goes on from where that one ended:
// the same file grown, the same recording copied or piped in.
inline constexpr size_t kCaptureIdBytes = 65536;
inline constexpr int kStoreBusyMs = 10000;

struct CaptureId {
  int64_t bytes = 0;  // how many of its first bytes identify it
  std::string hash;   // their hash, 16 hexadecimal digits
  bool operator==(const CaptureId&) const = default;
};
// The identity of a capture that begins with `start` (its first min(size, kCaptureIdBytes)
// bytes).
CaptureId CaptureIdOf(std::string_view start);

struct CapturePoint {
  CaptureId id;
  int64_t offset = 0;  // bytes read, up to the FEND that ended the last frame taken
  std::string name;    // the file as given, for the sysop
  int64_t readAt = 0;  // Unix seconds
};

struct CaptureRecord {
  CaptureId id;
  int64_t offset = 0;
  int64_t readAt = 0;
};

enum class StoreFault {
  kNone,
  kFull,      // no room left on the disk (or beyond the database's page limit)
  kReadOnly,  // the file or its folder cannot be written
  kLocked,    // another hopheard writes into it
  kNotHeard,  // not a database, or not one of hopheard's
  kNewer,     // a newer schema than this program knows
  kOther,     // anything else; see detail
};

struct StoreError {
  StoreFault fault = StoreFault::kNone;
  std::string detail;  // SQLite's or the system's words, English
};

class HeardStore {
 public:
  // The database at `path`, created with the schema when it does not exist (or is empty).
  static std::unique_ptr<HeardStore> Open(const std::string& path, StoreError& error);
  ~HeardStore();
  HeardStore(const HeardStore&) = delete;
  HeardStore& operator=(const HeardStore&) = delete;

  // The batch (and the capture's new read point) in one transaction; the batch is cleared.
  // On an error nothing of it is in the database.
  bool Write(HeardBatch& batch, const CapturePoint* point, StoreError& error);

  // The capture that begins with `start` (all of it when shorter than kCaptureIdBytes), as
  // far as the database knows it: of the captures read before whose identifying bytes `start`
  // begins with, the one known by the most bytes. Each run that reads more keeps a row of its
  // own, so an earlier, shorter copy is still known.
  std::optional<CaptureRecord> FindCapture(std::string_view start, StoreError& error);

  // Rows of a table (station, link), for what a run tells.
  int64_t Count(const char* table);

  sqlite3* db() const { return db_; }  // for tests

 private:
  HeardStore() = default;
  bool CheckSchema(StoreError& error);
  bool Prepare(StoreError& error);
  bool Fail(StoreError& error, int rc);

  sqlite3* db_ = nullptr;
  int lockFd_ = -1;
  std::string path_;
  sqlite3_stmt* station_ = nullptr;
  sqlite3_stmt* link_ = nullptr;
  sqlite3_stmt* tally_ = nullptr;
  sqlite3_stmt* capture_ = nullptr;
};

}  // namespace hop
