// A program's log for the sysop on standard error: one line an event. Each line gets a time
// stamp in front when standard error is a terminal or a file; not when it is the journal, which
// stamps every line itself, nor a pipe or a socket, whose reader may. The resident viewer may
// log to the system log instead.
#pragma once
#include <ctime>
#include <string>
#include <string_view>

#include "common/console.h"

namespace hop {

// Whether `fd` is the journal's stream: the file that `journalStream` (the value of
// JOURNAL_STREAM, "DEVICE:INODE", or null) names.
bool IsJournalStream(int fd, const char* journalStream);
// Whether lines written to `fd` get a time stamp: a terminal or a regular file, unless it is the
// journal's stream.
bool StampsLogLines(int fd, const char* journalStream);
// Whether standard error is a remote user's connection: a socket that is standard input or
// output as well, as inetd and ax25d hand a service its connection (a job a script starts in
// the background may have /dev/null for its input). Nothing meant for the sysop may go there.
bool StandardErrorIsTheConnection();
// The stamp of a line: local time, "2025-01-31 12:34:56".
std::string LogTimeStamp(std::time_t when);

class LogWriter : public OutputSink {
 public:
  // Decides once, from `fd` and the environment, whether lines are stamped.
  explicit LogWriter(ConsoleCharset charset, int fd = 2);
  LogWriter(ConsoleCharset charset, int fd, bool stamps);
  // The system log in place of a descriptor: syslog, facility daemon, `ident` (which must live
  // as long as the program) and the process id in front of every line, no stamp of our own.
  static LogWriter SystemLog(ConsoleCharset charset, const char* ident);
  bool stamps() const { return stamps_; }
  // Text in code page 437: every line it completes goes out at once, in one write.
  void Write(std::string_view text) override;
  // One whole line, without its line end.
  void Line(std::string_view text) const;

 private:
  ConsoleCharset charset_;
  int fd_;
  bool stamps_;
  const char* ident_ = nullptr;  // the system log's, when it is the target
  std::string pending_;
};

}  // namespace hop
