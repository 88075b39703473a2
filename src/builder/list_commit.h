// The update run replaces both lists together. Both new lists are first written completely under
// temporary names; then a small commit record in the data directory names the pair, the two
// renames follow, and the record is removed. The next run that finds a record completes its
// renames (TidyDataDir); temporary files without a record belong to a run that never committed
// and are removed. So after a kill at any moment the next run sees both lists old or both new.
// The record itself: commit_record.h.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/commit_record.h"
#include "common/atomic_file.h"
#include "common/data_dir.h"

namespace hop {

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
