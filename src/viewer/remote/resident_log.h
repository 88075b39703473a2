// Where the resident viewer logs once it has left its starter: it keeps no pipe, socket or
// terminal of the shell or script that started it, so that a caller waiting for the end of
// its output (`out=$(hopwatch 2>&1)`, `hopwatch 2>&1 | logger`) goes on at once.
#pragma once

namespace hop {

enum class ResidentLog {
  kJournal,        // standard error is the journal's stream (JOURNAL_STREAM): kept
  kStandardError,  // standard error is a regular file: kept
  kLogFile,        // --log FILE: the file becomes standard error
  kSystemLog,      // standard error is a terminal, a pipe or a socket: syslog, facility daemon
  kNowhere,        // standard error is /dev/null, or closed
};

// The choice for standard error `err`, the value of JOURNAL_STREAM (or null) and whether
// --log named a file.
ResidentLog ChooseResidentLog(int err, const char* journalStream, bool logFileGiven);

// Whether the log is standard error as the starter left it, so that a line written there
// before the start returns needs no second copy in the log.
inline bool LogIsStartersStandardError(ResidentLog log) {
  return log == ResidentLog::kJournal || log == ResidentLog::kStandardError ||
         log == ResidentLog::kNowhere;
}

}  // namespace hop
