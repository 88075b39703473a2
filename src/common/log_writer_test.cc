// The sysop's log on standard error: which kinds of file get time stamps (a terminal, a file;
// not the journal, a pipe or a socket), the stamp's form, and whole lines in one write each.
#include "common/log_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "util/e2e.h"

namespace hop {
namespace {

TEST(LogWriter, StampsOnATerminalOrAFileNotOnTheJournalAPipeOrASocket) {
  test::TempDir dir;
  int file = open((dir / "log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  int other = open((dir / "other").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  int pipeFds[2], socketFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socketFds), 0);
  std::string journalIsFile = test::JournalStreamOf(file);
  std::string journalIsSocket = test::JournalStreamOf(socketFds[0]);
  std::string journalElsewhere = test::JournalStreamOf(other);
  EXPECT_TRUE(StampsLogLines(file, nullptr));
  // A well-formed value that names another file must not suppress the stamp, nor may one that
  // cannot be parsed.
  EXPECT_TRUE(StampsLogLines(file, journalElsewhere.c_str()));
  EXPECT_TRUE(StampsLogLines(file, "garbage"));
  EXPECT_FALSE(StampsLogLines(file, journalIsFile.c_str()));
  EXPECT_FALSE(StampsLogLines(pipeFds[1], nullptr));
  EXPECT_FALSE(StampsLogLines(socketFds[0], nullptr));
  EXPECT_FALSE(StampsLogLines(socketFds[0], journalIsSocket.c_str()));
  EXPECT_FALSE(StampsLogLines(-1, nullptr));
  int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Where no pseudo-terminal can be had, this part is skipped, not failed.
  if (terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0) {
    int side = open(ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(side, 0);
    EXPECT_TRUE(StampsLogLines(side, nullptr));
    close(side);
  }
  if (terminal >= 0) close(terminal);
  for (int fd : {file, other, pipeFds[0], pipeFds[1], socketFds[0], socketFds[1]}) close(fd);
}

TEST(LogWriter, TimeStampIsLocalTime) {
  const char* old = std::getenv("TZ");
  // Copied, because setenv may overwrite or free the string that getenv returned.
  std::string saved = old != nullptr ? old : "";
  setenv("TZ", "UTC", 1);
  // localtime_r need not look at TZ again by itself, so each change is followed by tzset.
  tzset();
  EXPECT_EQ(LogTimeStamp(0), "1970-01-01 00:00:00");
  EXPECT_EQ(LogTimeStamp(1735689599), "2024-12-31 23:59:59");
  // The sign in TZ counts westward: CET-1 is one hour ahead of UTC, which moves the last second of
  // 2024 into 2025.
  setenv("TZ", "CET-1", 1);
  tzset();
  EXPECT_EQ(LogTimeStamp(1735689599), "2025-01-01 00:59:59");
  // An unset TZ is not the same as an empty one, so it is removed again rather than set to "".
  if (old != nullptr)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// Lines written in pieces go out whole, each with its stamp; code page 437 is converted.
TEST(LogWriter, WritesWholeLinesWithTheirStamps) {
  test::TempDir dir;
  for (bool stamps : {true, false}) {
    SCOPED_TRACE(stamps);
    int fd = open((dir / "log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    LogWriter log(ConsoleCharset::Named("UTF-8"), fd, stamps);
    log.Write("hopwatch: eins, ");
    // No line end yet, so the text is still in pending_ and the file is empty.
    EXPECT_EQ(test::ReadFile(dir / "log"), "");
    // Completes two lines and leaves the start of a third waiting; 0x84 is ä in code page 437.
    log.Write("zwei\nhopwatch: dr\x84i\nhopwatch: ");
    // Line bypasses the waiting text, so "hophost: vier" comes out ahead of the line that Write
    // has begun.
    log.Line("hophost: vier");
    log.Write("f\x81nf\n");
    close(fd);
    std::string got = test::ReadFile(dir / "log");
    if (stamps) {
      std::string masked;
      for (size_t at = 0; at < got.size();) {
        size_t end = got.find('\n', at);
        std::string line = got.substr(at, end + 1 - at);
        EXPECT_EQ(line[4], '-') << line;
        // The stamp takes characters 0 to 18, the blank is at 19 and the text starts at 20. The
        // time differs from run to run, so a fixed "T" replaces it below.
        EXPECT_EQ(line.substr(19, 1), " ") << line;
        masked += "T " + line.substr(20);
        at = end + 1;
      }
      got = masked;
    }
    std::string stamp = stamps ? "T " : "";
    EXPECT_EQ(got, stamp + "hopwatch: eins, zwei\n" + stamp + "hopwatch: dr\xC3\xA4i\n" + stamp +
                       "hophost: vier\n" + stamp + "hopwatch: f\xC3\xBCnf\n");
  }
}

}  // namespace
}  // namespace hop
