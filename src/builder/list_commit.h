// The update run replaces both lists together. Both new lists are first written completely under
// temporary names; then a small commit record in the data directory names the pair, the two
// renames follow, and the record is removed. The next run that finds a record completes its
// renames (TidyDataDir); temporary files without a record belong to a run that never committed
// and are removed. So after a kill at any moment the next run sees both lists old or both new.
//
// The record, "hopbuild.commit", is text:
//
//   HOPBUILD COMMIT 2
//   STN <suffix> <length> <name>        the station list
//   LNK <suffix> <length> <name>        the link list
//   END <check sum>
//
// <name> is the list's name in the data directory as found there (no "/"), so that the record
// stays valid when the directory is moved, restored from a copy or mounted at another path.
// <length> is the name's length in bytes, <suffix> the six characters after ".tmp-hop-" in the
// name of the new list's temporary file, which lies beside the list (beside its target when the
// list is a symbolic link), and the check sum is FNV-1a (64 bits, 16 lower-case hex digits) of
// all bytes before "END". A record that is not exactly of this form, or that names any other
// file than this directory's lists, renames nothing.
//
// Older runs wrote "HOPBUILD COMMIT 1" with each list's absolute path (the target of a linked
// list) in place of its name. Such a record is still completed where the paths are this
// directory's lists as they resolve now; one that names another place is refused like any
// record naming files elsewhere, since it cannot tell a moved directory from a foreign record.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/atomic_file.h"
#include "common/data_dir.h"

namespace hop {

inline constexpr std::string_view kCommitRecordName = "hopbuild.commit";

enum class ListKind { kStations, kLinks };

struct CommitEntry {
  ListKind kind;
  std::string suffix;  // of the temporary file
  std::string name;    // the list's name in the data directory; its absolute path in version 1
};

struct CommitRecord {
  int version = 2;
  std::vector<CommitEntry> entries;
};

// The bytes of a record of the current version.
std::string EncodeCommitRecord(const std::vector<CommitEntry>& entries);
// A well-formed record (one or two entries, the station list first, each list at most once;
// names without "/" in version 2, absolute paths in version 1), else nullopt. Says nothing about
// the files the entries name.
std::optional<CommitRecord> DecodeCommitRecord(std::string_view bytes);

// The name that the record gives the list of that kind: its name in the data directory.
std::string CommitName(const DataFiles& files, ListKind kind);

// When something other than a regular file stands at the record's name (a FIFO, a directory, a
// symbolic link, a device, a socket): what it is, as the messages name it ("eine FIFO"); an
// update run then stops before it writes anything (kCommitRecordInTheWayStatus), since it could
// neither write its record nor should it wait on a FIFO. nullopt when the name is free or a
// regular file. Never opens it.
std::optional<std::string> CommitRecordInTheWay(const DataFiles& files);
inline constexpr int kCommitRecordInTheWayStatus = 17;  // EEXIST

// The commit record of a killed update run, as the next run will complete it: `valid` when it
// is valid for this directory, and then the lists it will put in place (the temporary files
// still there, each to become its list).
struct PendingCommit {
  struct List {
    ListKind kind;
    std::string path;  // the temporary file
  };
  std::string record;  // its path
  bool valid = false;
  std::vector<List> lists;
};
// nullopt when the directory holds no commit record. Reads only.
std::optional<PendingCommit> FindPendingCommit(const DataFiles& files);

// What a run does under the lock before it reads anything: completes the renames of a valid
// commit record left by a killed run and removes the record (a record that is not valid for
// this directory is removed without a rename); then removes the temporary files of the programs'
// own pattern beside the files that hopbuild writes (the two lists, also at the target of a
// list that is a symbolic link, and the fast-load file). Files of any other name stay.
void TidyDataDir(const DataFiles& files);

// The new lists of one update run.
class ListCommit {
 public:
  explicit ListCommit(const DataFiles& files) : files_(files) {}
  // Writes content completely under the list's temporary name, stamped later than the fast-load
  // file of the directory (which is then outdated for the viewer); 0 or the errno value.
  int Stage(ListKind kind, const std::string& content);
  // The lists staged so far replace the old ones: both through the commit record, one alone by
  // its rename. Returns the errno value of a list whose rename failed, per list (0 when renamed
  // or not staged). A record that cannot be written leaves the renames unguarded, not undone.
  struct Result {
    int stations = 0, links = 0;
  };
  Result Commit();

 private:
  const DataFiles& files_;
  AtomicFileWriter stations_, links_;
  bool stationsStaged_ = false, linksStaged_ = false;
};

}  // namespace hop
