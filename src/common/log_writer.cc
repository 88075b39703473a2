/*
 * Turns text in code page 437 into whole log lines, on a descriptor or in the system log. Write
 * gathers text until a line end and hands each line to Line, which picks the target by ident_,
 * converts the character set and sends it. Whether a stamp goes in front is settled once, in the
 * constructor.
 */
#include "common/log_writer.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace hop {

bool IsJournalStream(int fd, const char* journalStream) {
  struct stat st {};
  unsigned long long device = 0, inode = 0;
  // Catches anything after the inode: "8:42" converts two fields and can match, "8:42x" converts
  // three and cannot.
  char rest = 0;
  return journalStream != nullptr && fstat(fd, &st) == 0 &&
         std::sscanf(journalStream, "%llu:%llu%c", &device, &inode, &rest) == 2 &&
         device == st.st_dev && inode == st.st_ino;
}

bool StampsLogLines(int fd, const char* journalStream) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || IsJournalStream(fd, journalStream)) return false;
  return S_ISREG(st.st_mode) || isatty(fd) == 1;
}

bool StandardErrorIsTheConnection() {
  struct stat err {};
  if (fstat(2, &err) != 0 || !S_ISSOCK(err.st_mode)) return false;
  for (int fd : {0, 1}) {
    struct stat other {};
    if (fstat(fd, &other) == 0 && other.st_dev == err.st_dev && other.st_ino == err.st_ino)
      return true;
  }
  return false;
}

std::string LogTimeStamp(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, n);
}

LogWriter::LogWriter(ConsoleCharset charset, int fd)
    : LogWriter(std::move(charset), fd, StampsLogLines(fd, std::getenv("JOURNAL_STREAM"))) {}

LogWriter::LogWriter(ConsoleCharset charset, int fd, bool stamps)
    : charset_(std::move(charset)), fd_(fd), stamps_(stamps) {}

LogWriter LogWriter::SystemLog(ConsoleCharset charset, const char* ident) {
  openlog(ident, LOG_PID, LOG_DAEMON);
  // The -1 is never written to: with ident_ set, Line returns before it reaches the descriptor.
  LogWriter log(std::move(charset), -1, false);
  log.ident_ = ident;
  return log;
}

void LogWriter::Write(std::string_view text) {
  pending_ += text;
  for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
    // Line gets a view into pending_, so the erase must come after it. What follows the last line
    // end stays in pending_ for the next call.
    Line(std::string_view(pending_).substr(0, end));
    pending_.erase(0, end + 1);
  }
}

// One write for the whole line, so that lines of processes sharing the file stay whole.
void LogWriter::Line(std::string_view text) const {
  if (ident_ != nullptr) {
    // The system log puts the program's name in front itself.
    std::string own = std::string(ident_) + ": ";
    // Done before the priority is chosen, which looks for "Runtime error" at the very start of the
    // text.
    if (text.starts_with(own)) text.remove_prefix(own.size());
    int priority = text.starts_with("Runtime error")     ? LOG_ERR
                   : text.find("warning: ") != text.npos ? LOG_WARNING
                                                         : LOG_INFO;
    // The text goes in as an argument, since a percent sign in a format string would be
    // interpreted.
    syslog(priority, "%s", charset_.FromCp437(text).c_str());
    return;
  }
  std::string bytes = stamps_ ? LogTimeStamp(std::time(nullptr)) + " " : std::string();
  bytes += charset_.FromCp437(text);
  bytes += '\n';
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to report it
    done += static_cast<size_t>(n);
  }
}

}  // namespace hop
