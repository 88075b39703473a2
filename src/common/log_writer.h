// A program's log for the sysop on standard error: one line an event. Each line gets a time
// stamp in front when standard error is a terminal or a file; not when it is the journal, which
// stamps every line itself, nor a pipe or a socket, whose reader may.
#pragma once
#include <ctime>
#include <string>
#include <string_view>

#include "common/console.h"

namespace hop {

// Whether lines written to `fd` get a time stamp: a terminal or a regular file, unless
// `journalStream` (the value of JOURNAL_STREAM, "DEVICE:INODE", or null) names that file.
bool StampsLogLines(int fd, const char* journalStream);
// The stamp of a line: local time, "2025-01-31 12:34:56".
std::string LogTimeStamp(std::time_t when);

class LogWriter : public OutputSink {
 public:
  // Decides once, from `fd` and the environment, whether lines are stamped.
  explicit LogWriter(ConsoleCharset charset, int fd = 2);
  LogWriter(ConsoleCharset charset, int fd, bool stamps);
  bool stamps() const { return stamps_; }
  // Text in code page 437: every line it completes goes out at once, in one write.
  void Write(std::string_view text) override;
  // One whole line, without its line end.
  void Line(std::string_view text) const;

 private:
  ConsoleCharset charset_;
  int fd_;
  bool stamps_;
  std::string pending_;
};

}  // namespace hop
