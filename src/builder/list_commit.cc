#include "builder/list_commit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "builder/stamp_time.h"

namespace hop {
namespace {

constexpr size_t kMaxRecordSize = 65536;

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InDirectory(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// The path with its directory made absolute and free of links; the path itself when the
// directory cannot be resolved.
std::string AbsolutePath(const std::string& path) {
  // Only the directory is resolved, so the file itself need not exist yet. realpath allocates the
  // result, which is freed here.
  char* real = ::realpath(DirectoryOf(path).c_str(), nullptr);
  if (real == nullptr) return path;
  std::string dir(real);
  std::free(real);
  return InDirectory(dir, BaseName(path));
}

// Makes the names in dir durable: its renames, new and removed files.
void SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void SyncDirectories(const std::vector<std::string>& paths) {
  std::set<std::string> dirs;
  for (const std::string& p : paths) dirs.insert(DirectoryOf(p));
  for (const std::string& d : dirs) SyncDirectory(d);
}

// lstat does not follow a symbolic link, so a link is never taken for a file to rename or delete.
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The whole of a small regular file; nullopt when it cannot be read or is larger than limit.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || bytes.size() + static_cast<size_t>(n) > limit) {
      ::close(fd);
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// Writes the record and flushes it to disk; false (and no record) when any step fails. Whatever
// else stands at its name is left alone, and the open does not wait: a FIFO without a reader
// fails (ENXIO), one with a reader is refused after the open.
bool WriteRecord(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                  0666);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

std::string RecordPath(const DataFiles& files) {
  // No slash is added: a DataDir that is not empty has to end in one.
  return files.DataDir + std::string(kCommitRecordName);
}

std::string DataDirName(const DataFiles& files) {
  return files.DataDir.empty() ? "." : files.DataDir;
}

// The list of that kind as the data directory names it now.
const std::string& ListPath(const DataFiles& files, ListKind kind) {
  return kind == ListKind::kStations ? files.StationFileName : files.LinkFileName;
}

// The absolute path of a list's target, as records of version 1 name it.
std::string OldCommitTarget(const DataFiles& files, ListKind kind) {
  return AbsolutePath(ReplacementTarget(ListPath(files, kind)));
}

bool ValidFor(const DataFiles& files, const CommitRecord& record) {
  for (const CommitEntry& e : record.entries) {
    const std::string expected =
        record.version == 1 ? OldCommitTarget(files, e.kind) : CommitName(files, e.kind);
    if (e.name != expected) return false;
  }
  return true;
}

// One list of a valid record: its new content's temporary file and the file it replaces.
struct PendingRename {
  ListKind kind;
  std::string temp, target;
};

std::vector<PendingRename> Renames(const DataFiles& files, const CommitRecord& record) {
  std::vector<PendingRename> renames;
  for (const CommitEntry& e : record.entries) {
    std::string target = record.version == 1 ? e.name : ReplacementTarget(files.DataDir + e.name);
    renames.push_back({e.kind, TemporaryName(target, e.suffix), target});
  }
  return renames;
}

// The directory's record when it is valid for the directory; `present` tells whether there is a
// record at all (a regular file of that name).
std::optional<CommitRecord> ReadRecord(const DataFiles& files, bool& present) {
  const std::string record = RecordPath(files);
  struct stat st;
  present = ::lstat(record.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (!present) return std::nullopt;
  std::optional<std::string> bytes = ReadSmallFile(record, kMaxRecordSize);
  std::optional<CommitRecord> decoded;
  if (bytes) decoded = DecodeCommitRecord(*bytes);
  if (decoded && !ValidFor(files, *decoded)) decoded.reset();
  return decoded;
}

// The renames of a valid record; a rename done before the kill is not done again.
void CompleteCommit(const DataFiles& files) {
  const std::string record = RecordPath(files);
  bool present;
  std::optional<CommitRecord> decoded = ReadRecord(files, present);
  if (!present) return;
  if (decoded) {
    std::vector<std::string> targets;
    for (const PendingRename& r : Renames(files, *decoded)) {
      if (IsRegularFile(r.temp)) ::rename(r.temp.c_str(), r.target.c_str());
      targets.push_back(r.target);
    }
    SyncDirectories(targets);
  }
  ::unlink(record.c_str());
  SyncDirectory(DataDirName(files));
}

void RemoveStaleTemporaryFiles(const DataFiles& files) {
  std::vector<std::string> written = {
      files.StationFileName,
      files.LinkFileName,
      files.FileName(kFastFileName),
      files.DataDir + std::string(kStationListName),
      files.DataDir + std::string(kLinkListName),
      files.DataDir + std::string(kFastFileName),
  };
  // Stage writes for the replacement target, which may lie in another directory than the name
  // itself.
  for (size_t i = 0; i < 3; ++i) written.push_back(ReplacementTarget(written[i]));
  std::map<std::string, std::set<std::string>> basesByDir;
  for (const std::string& path : written) basesByDir[DirectoryOf(path)].insert(BaseName(path));
  for (const auto& [dir, bases] : basesByDir) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) continue;
    // Names are gathered first and deleted after closedir, so the directory does not change while
    // it is being read.
    std::vector<std::string> stale;
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      for (const std::string& base : bases)
        if (IsTemporaryNameOf(name, base)) stale.push_back(InDirectory(dir, name));
    }
    ::closedir(d);
    for (const std::string& path : stale)
      if (IsRegularFile(path)) ::unlink(path.c_str());
  }
}

// Needs a writer that has its temporary name; TemporaryName rebuilds that name from the target and
// this suffix.
std::string SuffixOf(const AtomicFileWriter& file) {
  const std::string& temp = file.temporaryName();
  return temp.substr(temp.size() - kTemporarySuffixSize);
}

}  // namespace

std::string CommitName(const DataFiles& files, ListKind kind) {
  return BaseName(ListPath(files, kind));
}

std::optional<std::string> CommitRecordInTheWay(const DataFiles& files) {
  struct stat st;
  if (::lstat(RecordPath(files).c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::nullopt;
  if (S_ISFIFO(st.st_mode)) return "eine FIFO";
  if (S_ISDIR(st.st_mode)) return "ein Verzeichnis";
  if (S_ISLNK(st.st_mode)) return "eine symbolische Verkn\x81pfung";
  if (S_ISSOCK(st.st_mode)) return "ein Socket";
  return "ein Ger\x84t";
}

std::optional<PendingCommit> FindPendingCommit(const DataFiles& files) {
  bool present;
  std::optional<CommitRecord> decoded = ReadRecord(files, present);
  if (!present) return std::nullopt;
  PendingCommit pending;
  pending.record = RecordPath(files);
  pending.valid = decoded.has_value();
  if (decoded) {
    for (const PendingRename& r : Renames(files, *decoded))
      if (IsRegularFile(r.temp)) pending.lists.push_back({r.kind, r.temp});
  }
  return pending;
}

void TidyDataDir(const DataFiles& files) {
  // The renames come first, since the second step would delete the temporary files a record still
  // needs.
  CompleteCommit(files);
  RemoveStaleTemporaryFiles(files);
}

int ListCommit::Stage(ListKind kind, const std::string& content) {
  bool stations = kind == ListKind::kStations;
  AtomicFileWriter& file = stations ? stations_ : links_;
  const std::string& path = stations ? files_.StationFileName : files_.LinkFileName;
  if (int err = file.Open(ReplacementTarget(path)); err != 0) return err;
  file.SetModificationTime(StampPast({files_.FileName(kFastFileName)}));
  if (int err = file.Write(content); err != 0) return err;
  // Only a list that got through Finish is marked as staged, so Commit installs none that failed
  // halfway.
  if (int err = file.Finish(); err != 0) return err;
  (stations ? stationsStaged_ : linksStaged_) = true;
  return 0;
}

ListCommit::Result ListCommit::Commit() {
  Result result;
  if (stationsStaged_ && linksStaged_) {
    const std::vector<CommitEntry> entries = {
        {ListKind::kStations, SuffixOf(stations_), CommitName(files_, ListKind::kStations)},
        {ListKind::kLinks, SuffixOf(links_), CommitName(files_, ListKind::kLinks)},
    };
    // Both new lists are on disk under their names before the record that names them.
    SyncDirectories({stations_.path(), links_.path()});
    const std::string record = RecordPath(files_);
    bool guarded = WriteRecord(record, EncodeCommitRecord(entries));
    if (guarded) SyncDirectory(DataDirName(files_));
    result.stations = stations_.Install();
    result.links = links_.Install();
    if (guarded) {
      SyncDirectories({stations_.path(), links_.path()});
      ::unlink(record.c_str());
      SyncDirectory(DataDirName(files_));
    }
  } else if (stationsStaged_) {
    result.stations = stations_.Install();
  } else if (linksStaged_) {
    result.links = links_.Install();
  }
  stationsStaged_ = linksStaged_ = false;
  return result;
}

}  // namespace hop
