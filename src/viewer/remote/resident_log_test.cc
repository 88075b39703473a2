// Where the resident viewer's log goes, by what its standard error is.
#include "viewer/remote/resident_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "util/e2e.h"

namespace hop {
namespace {

TEST(ChooseResidentLog, ByWhatStandardErrorIs) {
  test::TempDir dir;
  int file = open((dir / "log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int pipeFds[2], socketFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socketFds), 0);
  int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  int tty = -1;
  if (terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0)
    tty = open(ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::string journal = test::JournalStreamOf(socketFds[0]);
  struct Case {
    const char* what;
    int fd;
    const char* journalStream;
    bool logFile;
    ResidentLog expected;
  } cases[] = {
      {"a file", file, nullptr, false, ResidentLog::kStandardError},
      {"the journal", socketFds[0], journal.c_str(), false, ResidentLog::kJournal},
      {"a socket that is not the journal", socketFds[1], journal.c_str(), false,
       ResidentLog::kSystemLog},
      {"a pipe", pipeFds[1], nullptr, false, ResidentLog::kSystemLog},
      {"a terminal", tty, nullptr, false, ResidentLog::kSystemLog},
      {"/dev/null", null, nullptr, false, ResidentLog::kNowhere},
      {"closed", -1, nullptr, false, ResidentLog::kNowhere},
      {"--log on a pipe", pipeFds[1], nullptr, true, ResidentLog::kLogFile},
      {"--log on the journal", socketFds[0], journal.c_str(), true, ResidentLog::kLogFile},
  };
  for (const Case& c : cases) {
    if (c.fd == tty && tty < 0) continue;  // no pseudo-terminal here
    EXPECT_EQ(ChooseResidentLog(c.fd, c.journalStream, c.logFile), c.expected) << c.what;
  }
  // What was on standard error already, and so gets no second copy of the early lines.
  EXPECT_TRUE(LogIsStartersStandardError(ResidentLog::kJournal));
  EXPECT_TRUE(LogIsStartersStandardError(ResidentLog::kStandardError));
  EXPECT_FALSE(LogIsStartersStandardError(ResidentLog::kLogFile));
  EXPECT_FALSE(LogIsStartersStandardError(ResidentLog::kSystemLog));
  for (int fd : {file, null, pipeFds[0], pipeFds[1], socketFds[0], socketFds[1], tty, terminal})
    if (fd >= 0) close(fd);
}

}  // namespace
}  // namespace hop
