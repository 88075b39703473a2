// hophost's log for the sysop: each connection from its start to its end with the peer, the
// call, how the session ended and how long it lasted; time stamps where standard error is a
// file, none on the journal or a pipe; -v for the details; nothing of it ever reaches the stdio
// user's connection.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host_harness.h"

namespace hop::test {
namespace {

const char kAsk[] = "Bitte Rufzeichen eingeben: ";

std::string Peer(const TcpUser& u) { return "127.0.0.1:" + std::to_string(u.localPort()); }

// The lines the host logs as it starts, with its socket and port.
std::string Started(const HostFixture& h) {
  return "T hophost: extension socket " + h.socket() +
         "\nT hophost: users on 127.0.0.1:" + std::to_string(h.port) +
         "\nT hophost: extension registered, number 1, pid " + std::to_string(getpid()) + "\n";
}

bool LogEndsWith(const HostFixture& h, const std::string& tail) {
  return WaitFor([&] { return MaskLog(h.log()).ends_with(tail); });
}

// One TCP session from connect to Q: what a sysop reads without -v, and the details -v adds.
TEST(HophostLog, TcpSessionFromConnectToQuit) {
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose);
    HostFixture h({}, verbose);
    FakeExtension ext(h.socket(), EchoScript);
    ASSERT_TRUE(h.LogSays("extension registered"));
    TcpUser u(h.port);
    ASSERT_TRUE(u.ReadUntil(kAsk));
    u.Send("QQ1ABC\r");
    ASSERT_TRUE(u.ReadUntil("QQ1ABC de QQ9HH >"));
    u.Send("Q\r");
    ASSERT_TRUE(u.ReadToEnd());
    std::string peer = Peer(u);
    std::string expected =
        verbose ? Started(h) + "T hophost: extension 1 free\n" + "T hophost: connection from " +
                      peer + "\nT hophost: user QQ1ABC comes in from " + peer +
                      "\nT hophost: user QQ1ABC goes into extension 1\n" +
                      "T hophost: extension 1 free\n" +
                      "T hophost: user QQ1ABC leaves (quit, # s) from " + peer + "\n"
                : Started(h) + "T hophost: connection from " + peer +
                      "\nT hophost: user QQ1ABC comes in from " + peer +
                      "\nT hophost: user QQ1ABC leaves (quit, # s) from " + peer + "\n";
    ASSERT_TRUE(LogEndsWith(h, "leaves (quit, # s) from " + peer + "\n")) << h.log();
    EXPECT_EQ(MaskLog(h.log()), expected);
    ASSERT_EQ(kill(h.host->pid(), SIGTERM), 0);
    EXPECT_EQ(h.host->Wait(), 0);
    EXPECT_EQ(MaskLog(h.log()), expected + "T hophost: host ends\n");
  }
}

// Sessions that timed out (no call sign in time, nothing typed inside), a user whose connection
// ended, and one refused: each connection's lines, one after the other.
TEST(HophostLog, SessionsThatTimedOutEndedOrWereRefused) {
  HostFixture h({"--login-timeout", "1", "--idle-timeout", "1", "--max-users", "1"}, false);
  FakeExtension ext(h.socket(), EchoScript);
  ASSERT_TRUE(h.LogSays("extension registered"));
  std::string expected = Started(h);

  TcpUser silent(h.port);
  ASSERT_TRUE(silent.ReadToEnd());
  expected += "T hophost: connection from " + Peer(silent) +
              "\nT hophost: user ? leaves (login timeout, # s) from " + Peer(silent) + "\n";
  ASSERT_TRUE(LogEndsWith(h, "from " + Peer(silent) + "\n"));

  TcpUser idle(h.port);
  idle.Send("QQ1ABC\r");
  ASSERT_TRUE(idle.ReadToEnd());
  expected += "T hophost: connection from " + Peer(idle) +
              "\nT hophost: user QQ1ABC comes in from " + Peer(idle) +
              "\nT hophost: user QQ1ABC leaves (idle timeout, # s) from " + Peer(idle) + "\n";
  ASSERT_TRUE(LogEndsWith(h, "from " + Peer(idle) + "\n"));

  TcpUser gone(h.port);
  gone.Send("QQ2ABC\r");
  ASSERT_TRUE(gone.ReadUntil("QQ2ABC de QQ9HH >"));
  TcpUser refused(h.port);
  ASSERT_TRUE(refused.ReadToEnd());
  std::string goneAt = Peer(gone);
  gone.Close();
  expected += "T hophost: connection from " + goneAt + "\nT hophost: user QQ2ABC comes in from " +
              goneAt + "\nT hophost: connection from " + Peer(refused) + "\nT hophost: user from " +
              Peer(refused) + " refused (too many users)\n" +
              "T hophost: user QQ2ABC leaves (left, # s) from " + goneAt + "\n";
  ASSERT_TRUE(LogEndsWith(h, "from " + goneAt + "\n"));
  EXPECT_EQ(MaskLog(h.log()), expected);
}

// A user whose input ends right after their last line (a script piped into the connection, a
// client that shuts down its side): the lines sent before the end are still answered, and the
// log says how the session really ended: by the Q among them, else by the input's end.
TEST(HophostLog, InputThatEndsAfterItsLastLine) {
  struct Case {
    const char* sent;
    std::string userGets, ended;
  } cases[] = {
      {"QQ1ABC\rQ\r", "\r\nHallo\r\n\r\nQQ1ABC de QQ9HH >\r\n73\r\n", "quit"},
      {"QQ1ABC\rX\rQ\r", "\r\nHallo\r\n\r\nQQ1ABC de QQ9HH >\r\nEcho X\r\nQQ1ABC>\r\n73\r\n",
       "quit"},
      {"QQ1ABC\rX\r", "\r\nHallo\r\n\r\nQQ1ABC de QQ9HH >\r\nEcho X\r\nQQ1ABC>", "left"},
  };
  HostFixture h({}, false);
  FakeExtension ext(h.socket(), EchoScript);
  ASSERT_TRUE(h.LogSays("extension registered"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    TcpUser u(h.port);
    u.Send(c.sent);
    u.ShutdownWrite();
    ASSERT_TRUE(u.ReadToEnd());
    EXPECT_EQ(u.got, kAsk + c.userGets);
    std::string tail = " from " + Peer(u) + "\n";
    ASSERT_TRUE(LogEndsWith(h, tail)) << h.log();
    EXPECT_TRUE(
        MaskLog(h.log()).ends_with("T hophost: user QQ1ABC leaves (" + c.ended + ", # s)" + tail))
        << h.log();
  }
}

// An extension that says why it ends a session (an end frame before its return with BL = 1)
// is logged in its words, printable ASCII only; without one the end is "quit", as an older
// extension's always is. An end frame before a return that goes on, or outside any entry call,
// changes nothing in the session, and out of place ends the connection.
TEST(HophostLog, TheExtensionsOwnReasonForTheEnd) {
  HostFixture h({}, false);
  FakeExtension ext(h.socket(), [](const EntryFrame& e) -> FakeExtension::Reply {
    if (e.Slot == 1) return {{Text("\r%c de %y >", 1)}, 0};
    if (e.Text == "L\r") return {{Text("\rweg\r")}, 1, "load error 1: Hopwatch.FST not found"};
    if (e.Text == "U\r")
      return {{},
              1,
              "R\x81"
              "cksicht\tf\r"};
    if (e.Text == "E\r") return {{}, 1, ""};
    if (e.Text == "G\r") return {{Text("\rweiter\r")}, 0, "ignored"};
    return {{}, 1};
  });
  ASSERT_TRUE(h.LogSays("extension registered"));
  // hophost gives its interface version in the install check: 1.1, which takes end frames.
  EXPECT_EQ(ext.version(), std::make_pair(kInterfaceMajor, kInterfaceMinor));
  EXPECT_EQ(ext.version(), std::make_pair(uint8_t{1}, uint8_t{1}));
  struct Case {
    const char* lines;
    std::string ended;
  } cases[] = {
      {"L\r", "load error 1: Hopwatch.FST not found"},
      {"U\r", "R?cksicht?f"},
      {"E\r", "quit"},  // an empty reason says nothing
      {"Q\r", "quit"},  // no end frame: an extension of before
      {"G\rQ\r", "quit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    TcpUser u(h.port);
    u.Send(std::string("QQ1ABC\r") + c.lines);
    ASSERT_TRUE(u.ReadToEnd());
    std::string tail = " from " + Peer(u) + "\n";
    ASSERT_TRUE(LogEndsWith(h, tail)) << h.log();
    EXPECT_TRUE(MaskLog(h.log()).ends_with("user QQ1ABC leaves (" + c.ended + ", # s)" + tail))
        << h.log();
  }
  ext.Send(EndFrame{"out of place"});
  EXPECT_TRUE(h.LogSays("hophost: extension 1 gone (unexpected frame)\n")) << h.log();
}

// The length of a session is counted from the connection, in whole seconds (a second more
// where the machine is slow).
TEST(HophostLog, SessionLengthIsCountedFromTheConnection) {
  HostFixture h({"--login-timeout", "2"}, false);
  TcpUser silent(h.port);
  ASSERT_TRUE(silent.ReadToEnd(5000));
  const std::string tail = " s) from " + Peer(silent) + "\n";
  ASSERT_TRUE(h.LogSays(tail));
  std::string log = h.log();
  EXPECT_TRUE(log.ends_with("leaves (login timeout, 2" + tail) ||
              log.ends_with("leaves (login timeout, 3" + tail))
      << log;
}

// On the journal (JOURNAL_STREAM names standard error) and on a pipe, lines have no stamp of
// hophost's own.
TEST(HophostLog, NoTimeStampOnTheJournalOrAPipe) {
  TempDir dir;
  WriteFile(dir / "journal", "");
  struct stat st {};
  ASSERT_EQ(stat((dir / "journal").c_str(), &st), 0);
  std::string stream = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  {
    Process host(Binary("hophost"), {"--port", "0", "--port-file", dir / "port"},
                 {{"HOPHOST", dir / "host.sock"}, {"JOURNAL_STREAM", stream}}, dir / "journal");
    ASSERT_TRUE(WaitFor([&] { return FileExists(dir / "port"); }));
    ASSERT_TRUE(
        WaitFor([&] { return ReadFile(dir / "journal").find("users on") != std::string::npos; }));
    EXPECT_TRUE(
        ReadFile(dir / "journal").starts_with("hophost: extension socket " + dir / "host.sock\n"))
        << ReadFile(dir / "journal");
  }
  RunResult piped =
      test::Run("/bin/sh", {"-c", Binary("hophost") + " --port 0 2>&1 & sleep 0.5; kill $!"},
                dir.path(), {{"HOPHOST", dir / "host2.sock"}});
  EXPECT_TRUE(piped.out.starts_with("hophost: extension socket " + dir / "host2.sock\n"))
      << piped.out;
}

// Under inetd or ax25d standard error may be the user's connection itself: the log never goes
// there, -v or not.
TEST(HophostLog, NothingOfTheLogReachesTheStdioUser) {
  TempDir dir;
  for (const char* verbose : {"", " -v"}) {
    SCOPED_TRACE(verbose);
    RunResult r =
        test::Run("/bin/sh", {"-c", Binary("hophost") + " --stdio QQ1ABC" + verbose + " 2>&1"},
                  dir.path(), {{"HOPHOST", dir / "host.sock"}}, "Q\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Zur Zeit ist kein Programm angemeldet. Bitte versuchen Sie es sp\x84ter wieder.\r");
  }
}

}  // namespace
}  // namespace hop::test
