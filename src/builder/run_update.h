// RunUpdate: applies an update file to the station list and the link list, in a station pass
// and a link pass over the file, and writes both lists anew.
#pragma once
#include <functional>
#include <string>

#include "builder/builder_tables.h"

namespace hop {

// fileName is the name as typed (used to open the file, relative to the current directory);
// displayName is the same in code page 437, for the messages. An update file that cannot be
// opened at the start ends the run with nothing changed, one that cannot be opened again for the
// link pass after the station list was written; both with the error number of the open as exit
// status.
void RunUpdate(BuilderTables& t, const std::string& fileName, const std::string& displayName);

// Ends the run because the update file cannot be used; `why` completes the first line
// (" kann nicht bearbeitet werden."). The status is err: the run did not do what it was asked.
[[noreturn]] void StopForUpdateFile(OutputSink& out, const std::string& displayName,
                                    std::string_view why, int err);

// An update file that is one of the data files (the station list, the link list or the
// fast-load file: the same file, or a file of the same name in any letter case) would rewrite the
// lists from themselves: it is refused with StopForUpdateFile and EINVAL, before anything is
// written.
void RefuseDataFileAsUpdate(OutputSink& out, const DataFiles& files, const std::string& fileName,
                            const std::string& displayName);

// Something other than a regular file at the commit record's name (a FIFO would hold the run
// in its open for ever): the update run stops with the message and
// kCommitRecordInTheWayStatus before it reads or writes anything.
void RefuseCommitRecordInTheWay(OutputSink& out, const DataFiles& files);

// Watches the update lines of a pass as they are applied (the dry run of hopbuild --check):
// `before` and `after` around each update line of the pass's kind, with the line's number in the
// file and the line without its leading blanks.
struct UpdateLineWatch {
  std::function<void(int, const std::string&)> before, after;
};

// The two passes of RunUpdate without the writing, each with its stage lines: the station pass
// reads the station list and applies the station lines (the table is not yet sorted); the link
// pass, after SwitchToLinkTable, reads the link list against the station table and applies the
// link lines (not yet sorted). lineCounter runs on from the station pass into the link pass.
void RunStationPass(BuilderTables& t, const std::string& fileName, const std::string& displayName,
                    int16_t& lineCounter, const UpdateLineWatch* watch = nullptr);
void RunLinkPass(BuilderTables& t, const std::string& fileName, const std::string& displayName,
                 int16_t& lineCounter, const UpdateLineWatch* watch = nullptr);

}  // namespace hop
