// The commit record of an update run (list_commit.h), its bytes and nothing else.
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

}  // namespace hop
