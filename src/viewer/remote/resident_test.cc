#include "viewer/remote/resident.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "common/host_socket.h"
#include "common/program_exit.h"
#include "viewer/core/viewer_testing.h"

namespace hop {
namespace {

// Without a host, TryGoResident returns false in the calling process only: the child it forks
// to register must end there and never come back into the caller's code.
TEST(TryGoResident, ChildNeverReturnsIntoTheCaller) {
  test::DataDirFixture d("");
  test::TempDir none;
  setenv("HOPHOST", (none.path() + "/no-host.sock").c_str(), 1);
  int seen[2];
  ASSERT_EQ(pipe(seen), 0);
  pid_t caller = getpid();
  test::TestViewer t(d);
  bool resident = TryGoResident(t.v);
  // Every process that gets here says so.
  pid_t me = getpid();
  ssize_t ignored = write(seen[1], &me, sizeof me);
  (void)ignored;
  if (me != caller) _exit(0);
  unsetenv("HOPHOST");
  close(seen[1]);
  EXPECT_FALSE(resident);
  std::vector<pid_t> pids;
  pid_t p;
  struct pollfd fd = {seen[0], POLLIN, 0};
  while (poll(&fd, 1, 2000) > 0 && read(seen[0], &p, sizeof p) == sizeof p) pids.push_back(p);
  close(seen[0]);
  EXPECT_EQ(pids, std::vector<pid_t>{caller});
}

// Pids written into a pipe by every process that passed a point, read back in the caller.
std::vector<pid_t> PidsFrom(int fd) {
  std::vector<pid_t> pids;
  pid_t p;
  struct pollfd pfd = {fd, POLLIN, 0};
  while (poll(&pfd, 1, 2000) > 0 && read(fd, &p, sizeof p) == sizeof p) pids.push_back(p);
  return pids;
}

// The frames a host receives for one entry call, up to and including its return.
std::vector<HostFrame> FramesOfOneCall(int fd) {
  std::vector<HostFrame> got;
  while (true) {
    ReadResult r = ReadFrame(fd, 5000);
    if (r.status != ReadStatus::kFrame) break;
    got.push_back(r.frame);
    if (std::holds_alternative<ReturnFrame>(r.frame)) break;
  }
  return got;
}

// A Runtime error while serving (here the station list gone when the session began, and a
// report asked for) ends that session, not the resident viewer: the next session is served.
// The viewer never comes back into the caller's code, not even as an exception.
TEST(TryGoResident, RuntimeErrorWhileServingEndsTheSessionOnly) {
  test::DataDirFixture d(test::FastFileBytes({test::Station("QQ0AA")}, {}), "QQ0AA,Ort,Info\r\n");
  test::TempDir sockets;
  std::string path = sockets.path() + "/host.sock";
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  setenv("HOPHOST", path.c_str(), 1);

  // The host: answers the five calls, moves the station list away, starts a session and hands
  // in a line that asks for a station report; then the list comes back and a second session
  // starts; then the host goes and waits for the viewer to go.
  const std::string list = d.dir / "Hopwatch.STN", away = d.dir / "away";
  std::vector<HostFrame> failed, second;
  bool closed = false;
  std::thread host([&] {
    int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    for (int call = 0; call < 5; ++call) {
      if (ReadFrame(fd, 5000).status != ReadStatus::kFrame) return;
      AnswerFrame answer;
      answer.AX = kHostPresent;
      WriteFrame(fd, answer);
    }
    std::rename(list.c_str(), away.c_str());
    WriteFrame(fd, EntryFrame{1, {}});
    FramesOfOneCall(fd);
    WriteFrame(fd, EntryFrame{2, "I C QQ0AA\r"});
    failed = FramesOfOneCall(fd);
    std::rename(away.c_str(), list.c_str());
    WriteFrame(fd, EntryFrame{1, {}});
    second = FramesOfOneCall(fd);
    shutdown(fd, SHUT_WR);
    closed = ReadFrame(fd, 5000).status == ReadStatus::kClosed;
    close(fd);
  });

  int seen[2];
  ASSERT_EQ(pipe(seen), 0);
  pid_t caller = getpid();
  test::TestViewer t(d);
  bool resident = false;
  try {
    resident = TryGoResident(t.v);
  } catch (const ProgramExit&) {
  }
  pid_t me = getpid();
  ssize_t ignored = write(seen[1], &me, sizeof me);
  (void)ignored;
  if (me != caller) _exit(0);
  close(seen[1]);
  unsetenv("HOPHOST");
  EXPECT_TRUE(resident);
  host.join();
  close(listener);
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(std::get<OutputFrame>(failed[0]).Text,
            "\rDie Anfrage kann nicht beantwortet werden: Hopwatch.STN kann nicht ge\x94"
            "ffnet werden (Runtime error 2: Datei nicht vorhanden).\r");
  EXPECT_EQ(std::get<ReturnFrame>(failed[1]).BL, 1);
  ASSERT_EQ(second.size(), 3u);  // greeting, first prompt, return
  EXPECT_EQ(std::get<ReturnFrame>(second[2]).BL, 0);
  EXPECT_TRUE(closed);
  EXPECT_EQ(PidsFrom(seen[0]), std::vector<pid_t>{caller});
  close(seen[0]);
}

// A listener at the host's socket path that runs as another user answers every call as a host
// would; the viewer must not register with it (the host's socket belongs to the viewer's user).
TEST(TryGoResident, HostOfAnotherUserIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  test::DataDirFixture d(test::FastFileBytes({test::Station("QQ0AA")}, {}));
  test::TempDir sockets;
  ASSERT_EQ(chmod(sockets.path().c_str(), 0777), 0);
  std::string path = sockets.path() + "/host.sock";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    close(ready[0]);
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(1);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(1);
    chmod(path.c_str(), 0777);
    if (listen(listener, 1) != 0) _exit(1);
    char one = 1;
    if (write(ready[1], &one, 1) != 1) _exit(1);
    struct pollfd pfd = {listener, POLLIN, 0};
    if (poll(&pfd, 1, 5000) <= 0) _exit(0);
    int fd = accept(listener, nullptr, nullptr);
    while (ReadFrame(fd, 5000).status == ReadStatus::kFrame) {
      AnswerFrame answer;
      answer.AX = kHostPresent;
      WriteFrame(fd, answer);
    }
    _exit(0);
  }
  close(ready[1]);
  char got = 0;
  ASSERT_EQ(read(ready[0], &got, 1), 1);
  close(ready[0]);
  setenv("HOPHOST", path.c_str(), 1);
  test::TestViewer t(d);
  bool resident = TryGoResident(t.v);
  unsetenv("HOPHOST");
  EXPECT_FALSE(resident);
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
}

}  // namespace
}  // namespace hop
