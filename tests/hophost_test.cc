// hophost with scripted extensions: what TCP and stdio users receive, one user at a time in each
// of several extensions, timeouts, bounded lines, broken or hostile peers, and the extension
// socket's safety.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <cstring>
#include <set>
#include <sstream>

#include "host_harness.h"
#include "util/strace.h"

namespace hop::test {
namespace {

const char kAsk[] = "Bitte Rufzeichen eingeben: ";
const char kGreeting[] = "\r\nHallo\r\n\r\nQQ1ABC de QQ9HH >";
const char kBusy[] =
    "Das Programm ist gerade belegt. Bitte warten Sie, Sie kommen gleich an die Reihe.\r\n";

TEST(HophostUsers, TcpUserRunsAWholeSessionWithConvertedText) {
  HostFixture h;
  ASSERT_GT(h.port, 0);
  FakeExtension ext(h.socket(), [](const EntryFrame& e) -> FakeExtension::Reply {
    if (e.Slot == 1) return {{Text("\r%c de %y >", 1)}, 0};
    if (e.Text == "Q\r")
      return {{Text("\r73 und bis zum n\x84"
                    "chsten mal...\r")},
              1};
    // Placeholders only count in prompts; code page 437 becomes UTF-8.
    return {{Text("\r%c \x8E\x99\x9A\xE1\xF8\r"), Text("\r%c de %y >", 1)}, 0};
  });
  ASSERT_TRUE(ext.registered());
  TcpUser u(h.port);
  ASSERT_TRUE(u.ReadUntil(kAsk));
  u.Send("qq1abc\r\n");
  ASSERT_TRUE(u.ReadUntil("QQ1ABC de QQ9HH >"));
  u.Send("i\n");
  ASSERT_TRUE(u.ReadUntil(">", 5000, u.got.size()));
  u.Send("q\r\n");
  // The extension sees the line as typed with one CR; Q is the extension's business.
  u.Send("Q\r");
  ASSERT_TRUE(u.ReadToEnd());
  EXPECT_EQ(u.got, std::string(kAsk) +
                       "\r\nQQ1ABC de QQ9HH >"
                       "\r\n%c \xC3\x84\xC3\x96\xC3\x9C\xC3\x9F\xC2\xB0\r\n\r\nQQ1ABC de QQ9HH >"
                       "\r\n%c \xC3\x84\xC3\x96\xC3\x9C\xC3\x9F\xC2\xB0\r\n\r\nQQ1ABC de QQ9HH >"
                       "\r\n73 und bis zum n\xC3\xA4"
                       "chsten mal...\r\n");
  std::vector<EntryFrame> seen = ext.entries();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (EntryFrame{1, ""}));
  EXPECT_EQ(seen[1], (EntryFrame{2, "i\r"}));
  EXPECT_EQ(seen[2], (EntryFrame{2, "q\r"}));
  EXPECT_EQ(seen[3], (EntryFrame{2, "Q\r"}));
}

TEST(HophostUsers, CallSignIsCheckedBeforeTheUserComesIn) {
  HostFixture h;
  FakeExtension ext(h.socket(), EchoScript);
  TcpUser u(h.port);
  ASSERT_TRUE(u.ReadUntil(kAsk));
  u.Send("QQ1 ABC\r");
  u.Send("%c\r");
  u.Send("QQ1ABCDEFG\r");
  ASSERT_TRUE(u.ReadToEnd());
  std::string bad = "Ung\xC3\xBCltiges Rufzeichen.\r\n";
  EXPECT_EQ(u.got, std::string(kAsk) + bad + kAsk + bad + kAsk + bad);
  EXPECT_TRUE(ext.entries().empty());
}

TEST(HophostUsers, OneUserAtATimeOthersWaitTheirTurn) {
  HostFixture h;
  FakeExtension ext(h.socket(), EchoScript);
  TcpUser first(h.port), second(h.port);
  ASSERT_TRUE(first.ReadUntil(kAsk));
  first.Send("QQ1ABC\r");
  ASSERT_TRUE(first.ReadUntil("QQ1ABC de QQ9HH >"));
  ASSERT_TRUE(second.ReadUntil(kAsk));
  second.Send("QQ2XYZ\r");
  const std::string busy =
      "Das Programm ist gerade belegt. Bitte warten Sie, Sie kommen gleich an die Reihe.\r\n";
  ASSERT_TRUE(second.ReadUntil(busy));
  second.Send("typed ahead\r");
  first.Send("Q\r");
  ASSERT_TRUE(first.ReadToEnd());
  EXPECT_EQ(first.got, std::string(kAsk) + kGreeting + "\r\n73\r\n");
  ASSERT_TRUE(second.ReadUntil("QQ2XYZ>"));
  EXPECT_EQ(second.got, std::string(kAsk) + busy +
                            "\r\nHallo\r\n\r\nQQ2XYZ de QQ9HH >\r\nEcho typed ahead\r\nQQ2XYZ>");
  std::vector<EntryFrame> seen = ext.entries();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2], (EntryFrame{1, ""}));  // the second user's own session start
}

TEST(HophostUsers, NoExtensionIsToldPlainly) {
  HostFixture h;
  TcpUser u(h.port);
  ASSERT_TRUE(u.ReadUntil(kAsk));
  u.Send("QQ1ABC\r");
  ASSERT_TRUE(u.ReadToEnd());
  EXPECT_EQ(u.got, std::string(kAsk) +
                       "Zur Zeit ist kein Programm angemeldet. Bitte versuchen Sie es sp\xC3\xA4"
                       "ter wieder.\r\n");
}

TEST(HophostUsers, UserWaitsForAnExtensionWithinTheWaitTime) {
  HostFixture h({"--wait", "10"});
  TcpUser u(h.port);
  ASSERT_TRUE(u.ReadUntil(kAsk));
  u.Send("QQ1ABC\r");
  ASSERT_TRUE(u.ReadUntil("Bitte warten...\r\n"));
  FakeExtension ext(h.socket(), EchoScript);
  ASSERT_TRUE(u.ReadUntil("QQ1ABC de QQ9HH >"));
}

TEST(HophostUsers, LongLineCountsWithItsFirst255Characters) {
  HostFixture h;
  FakeExtension ext(h.socket(), EchoScript);
  TcpUser u(h.port);
  u.Send("QQ1ABC\r");
  ASSERT_TRUE(u.ReadUntil("QQ1ABC de QQ9HH >"));
  std::string longLine;
  for (int i = 0; i < 10000; ++i) longLine += static_cast<char>('a' + i % 26);
  u.Send(longLine + "\r\nshort\r\n");
  ASSERT_TRUE(u.ReadUntil("Echo short"));
  std::vector<EntryFrame> seen = ext.entries();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].Text, longLine.substr(0, 255));  // no room for the CR
  EXPECT_EQ(seen[2].Text, "short\r");
  // 254 characters still get their CR.
  u.Send(longLine.substr(0, 254) + "\n");
  ASSERT_TRUE(WaitFor([&] { return ext.entries().size() == 4; }));
  EXPECT_EQ(ext.entries()[3].Text, longLine.substr(0, 254) + "\r");
}

TEST(HophostUsers, UserWhoLeavesMidSessionMakesRoomForAFreshSession) {
  HostFixture h;
  FakeExtension ext(h.socket(), EchoScript);
  {
    TcpUser u(h.port);
    u.Send("QQ1ABC\rI\r");
    ASSERT_TRUE(u.ReadUntil("Echo I"));
  }
  TcpUser next(h.port);
  next.Send("QQ2XYZ\r");
  ASSERT_TRUE(next.ReadUntil("QQ2XYZ de QQ9HH >"));
  EXPECT_EQ(ext.entries().back(), (EntryFrame{1, ""}));
}

TEST(HophostUsers, ScriptedUserWhoHalfClosesStillGetsEveryAnswer) {
  HostFixture h;
  FakeExtension ext(h.socket(), EchoScript);
  TcpUser u(h.port);
  u.Send("QQ1ABC\rA\rB\r");
  u.ShutdownWrite();
  ASSERT_TRUE(u.ReadToEnd());
  EXPECT_EQ(u.got, std::string(kAsk) + kGreeting + "\r\nEcho A\r\nQQ1ABC>\r\nEcho B\r\nQQ1ABC>");
}

TEST(HophostUsers, StdioUserGetsCp437AndCr) {
  TempDir dir;
  std::string sock = dir / "host.sock";
  // The extension stays until the host has ended: one that went as soon as it had seen the
  // last line could go before its answer was out.
  std::atomic<bool> hostEnded{false};
  std::thread extension([&] {
    auto ext = RegisteredExtension(sock, [](const EntryFrame& e) -> FakeExtension::Reply {
      if (e.Slot == 1) return {{Text("\r\x84\r"), Text("%c de %y >", 1)}, 0};
      return {{Text("\r73\r")}, 1};
    });
    WaitFor([&] { return hostEnded.load(); }, 20000);
  });
  RunResult r = test::Run(Binary("hophost"), {"--stdio", "qq1abc", "--wait", "10"}, dir.path(),
                          {{"HOPHOST", sock}}, "Q\r", std::chrono::seconds(15));
  hostEnded = true;
  extension.join();
  EXPECT_EQ(r.status, 0);
  // The user's first line was read before the extension registered: it waits its turn.
  EXPECT_EQ(
      r.out,
      "Zur Zeit ist kein Programm angemeldet. Bitte warten...\r\r\x84\rQQ1ABC de HOPHOST >\r73\r");
}

// A peer that is not a well-behaved extension loses its connection; the host goes on serving.
TEST(HophostRobustness, GarbageFramesEndOnlyThatConnection) {
  HostFixture h;
  FakeExtension ext(h.socket(), EchoScript);
  const std::vector<std::string> garbage = {
      std::string("\xFF\xFF\xFF\xFF", 4),      // unknown type
      std::string("\x04\xFF\xFF", 3),          // longer than any frame
      std::string("\x01\x02\x00\x00\xDF", 5),  // registration without its record
      std::string("\x05\x01\x00\x00", 4),      // a return with no call in progress
      std::string("\x03\x01\x00\x01", 4),      // an entry call, host to viewer only
      std::string(100000, 'x'),
  };
  std::vector<uint16_t> answers;
  for (const std::string& g : garbage) {
    int fd = ConnectHostSocket(h.socket());
    ASSERT_GE(fd, 0);
    WriteAllBytes(fd, g);
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    char c;
    EXPECT_LE(read(fd, &c, 1), 0);  // closed by the host (a reset when input was left unread)
    close(fd);
  }
  // A connection registers once: a second DF00h on it is refused; the install check still
  // answers.
  int fd = ConnectHostSocket(h.socket());
  for (uint16_t ax : {kInstallCheck, kRegister, kRegister, kInstallCheck}) {
    CallFrame call{ax, std::nullopt};
    if (ax == kRegister) call.Record = RegistrationRecord{};
    WriteFrame(fd, call);
    ReadResult r = ReadFrame(fd, 5000);
    ASSERT_EQ(r.status, ReadStatus::kFrame);
    answers.push_back(std::get<AnswerFrame>(r.frame).AX);
  }
  EXPECT_EQ(answers, (std::vector<uint16_t>{kHostPresent, kHostPresent, 0, kHostPresent}));
  close(fd);

  TcpUser u(h.port);
  u.Send("QQ1ABC\rX\r");
  ASSERT_TRUE(u.ReadUntil("Echo X"));
  EXPECT_TRUE(h.host->Running());
}

// The calls after DF00h belong to the connection whose record the host took: from a connection
// that has not registered, DF01h and DF05h are refused, and it never becomes a place for users.
TEST(HophostRobustness, CallsOfAConnectionWithoutARegistrationAreRefused) {
  HostFixture h;
  FakeExtension ext(h.socket(), EchoScript);
  ASSERT_TRUE(ext.registered());
  int fd = ConnectHostSocket(h.socket());
  std::vector<uint16_t> answers;
  for (uint16_t ax : {kHostCallDF05, kHostCallDF01, kInstallCheck, kHostCallDF02, kHostCallDF05}) {
    WriteFrame(fd, CallFrame{ax, std::nullopt});
    ReadResult r = ReadFrame(fd, 5000);
    ASSERT_EQ(r.status, ReadStatus::kFrame);
    answers.push_back(std::get<AnswerFrame>(r.frame).AX);
  }
  EXPECT_EQ(answers, (std::vector<uint16_t>{0, 0, kHostPresent, kHostPresent, 0}));
  // Users still reach the registered viewer, and only it: a second user waits for it.
  TcpUser u(h.port), second(h.port);
  u.Send("QQ1ABC\rX\r");
  ASSERT_TRUE(u.ReadUntil("Echo X"));
  second.Send("QQ2XYZ\r");
  ASSERT_TRUE(second.ReadUntil(kBusy));
  pollfd p{fd, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 200), 0);  // no entry call reached the other connection
  close(fd);
  EXPECT_EQ(ext.entries().size(), 2u);
}

TEST(HophostRobustness, RegistrationAbandonedHalfWayFreesTheHost) {
  HostFixture h;
  // An extension that stops after the registration call (as one whose DF01h or DF05h failed)
  // and goes away: users are not sent to it, and the next extension can register.
  int fd = ConnectHostSocket(h.socket());
  for (uint16_t ax : {kInstallCheck, kHostCallDF02, kRegister}) {
    CallFrame call{ax, std::nullopt};
    if (ax == kRegister) call.Record = RegistrationRecord{1, {FarAddress(1, 0x10), 0, 0, 0}};
    WriteFrame(fd, call);
    ASSERT_EQ(ReadFrame(fd, 5000).status, ReadStatus::kFrame);
  }
  TcpUser early(h.port);
  early.Send("QQ1ABC\r");
  ASSERT_TRUE(early.ReadToEnd());
  EXPECT_NE(early.got.find("kein Programm angemeldet"), std::string::npos);
  close(fd);
  // The next extension registers beside the abandoned one (gone once the host notices).
  auto ext = RegisteredExtension(h.socket(), EchoScript);
  ASSERT_TRUE(ext->registered());
  TcpUser u(h.port);
  u.Send("QQ1ABC\r");
  ASSERT_TRUE(u.ReadUntil(kGreeting));
}

TEST(HophostRobustness, ExtensionThatDiesTellsTheUserAndTheHostGoesOn) {
  HostFixture h;
  auto ext = std::make_unique<FakeExtension>(h.socket(), EchoScript);
  TcpUser u(h.port), waiting(h.port);
  u.Send("QQ1ABC\r");
  ASSERT_TRUE(u.ReadUntil("QQ1ABC de QQ9HH >"));
  waiting.Send("QQ2XYZ\r");
  ASSERT_TRUE(waiting.ReadUntil("belegt"));
  ext->Stop();
  const std::string gone =
      "\r\nDas Programm ist nicht mehr erreichbar. Die Verbindung wird beendet.\r\n";
  ASSERT_TRUE(u.ReadToEnd());
  EXPECT_EQ(u.got, std::string(kAsk) + kGreeting + gone);
  ASSERT_TRUE(waiting.ReadToEnd());
  EXPECT_NE(waiting.got.find(gone), std::string::npos);
  EXPECT_TRUE(h.host->Running());
  // A new extension can register and serve.
  ext = std::make_unique<FakeExtension>(h.socket(), EchoScript);
  ASSERT_TRUE(ext->registered());
  TcpUser again(h.port);
  again.Send("QQ3AAA\r");
  ASSERT_TRUE(again.ReadUntil("QQ3AAA de QQ9HH >"));
}

TEST(HophostRobustness, UsersWhoReadNothingDoNotStallOthers) {
  HostFixture h;
  FakeExtension ext(h.socket(), [](const EntryFrame& e) -> FakeExtension::Reply {
    if (e.Slot == 1) return {{Text("%c>", 1)}, 0};
    return {{Text(std::string(255, 'x')), Text(std::string(255, 'y')), Text("%c>", 1)}, 0};
  });
  TcpUser silent(h.port);
  silent.Send("QQ1ABC\r");
  for (int i = 0; i < 3000; ++i) silent.Send("A\r");  // never reads what comes back
  TcpUser other(h.port);
  ASSERT_TRUE(other.ReadUntil(kAsk));
  EXPECT_TRUE(h.host->Running());
}

// An extension that takes longer than --entry-timeout over one entry call counts as gone: the
// user inside is told so, and the host goes on.
TEST(HophostRobustness, ExtensionThatHangsCountsAsGoneAfterTheEntryTimeout) {
  HostFixture h({"--entry-timeout", "1"});
  FakeExtension ext(h.socket(), [](const EntryFrame& e) -> FakeExtension::Reply {
    if (e.Slot == 2 && e.Text == "HANG\r") std::this_thread::sleep_for(std::chrono::seconds(3));
    return EchoScript(e);
  });
  TcpUser u(h.port);
  u.Send("QQ1ABC\r");
  ASSERT_TRUE(u.ReadUntil(kGreeting));
  int64_t sent = NowMs();
  u.Send("HANG\r");
  ASSERT_TRUE(u.ReadToEnd());
  EXPECT_LT(NowMs() - sent, 2900);  // the host did not wait for the extension
  EXPECT_EQ(u.got,
            std::string(kAsk) + kGreeting +
                "\r\nDas Programm ist nicht mehr erreichbar. Die Verbindung wird beendet.\r\n");
  EXPECT_TRUE(h.host->Running());
}

// Two viewers that hang one after the other: each one counts as gone at its own deadline, so the
// first one's user is told while the second still has its time.
TEST(HophostRobustness, EachHungViewerCountsAsGoneAtItsOwnDeadline) {
  HostFixture h({"--entry-timeout", "2"});
  auto hanging = [](const std::string& name) {
    return [name](const EntryFrame& e) -> FakeExtension::Reply {
      if (e.Slot == 2 && e.Text == "HANG\r") std::this_thread::sleep_for(std::chrono::seconds(3));
      return NamedEcho(name)(e);
    };
  };
  FakeExtension a(h.socket(), hanging("A")), b(h.socket(), hanging("B"));
  TcpUser first(h.port), second(h.port);
  first.Send("QQ1AAA\r");
  ASSERT_TRUE(first.ReadUntil("QQ1AAA>"));
  second.Send("QQ1BBB\r");
  ASSERT_TRUE(second.ReadUntil("QQ1BBB>"));
  const std::string gone =
      "\r\nDas Programm ist nicht mehr erreichbar. Die Verbindung wird beendet.\r\n";
  int64_t hung = NowMs();
  first.Send("HANG\r");
  usleep(1800000);
  second.Send("HANG\r");  // its deadline comes 1.8 s after the first one's
  ASSERT_TRUE(first.ReadToEnd(5000));
  int64_t told = NowMs() - hung;
  EXPECT_GE(told, 2000);
  EXPECT_LT(told, 3000) << "told at the second viewer's deadline";
  EXPECT_FALSE(second.ReadUntil(gone, 300)) << "the second user is told with the first";
  ASSERT_TRUE(second.ReadToEnd(5000));
  EXPECT_GE(NowMs() - hung, 3800);
  EXPECT_TRUE(first.got.ends_with(gone)) << first.got;
  EXPECT_TRUE(second.got.ends_with(gone)) << second.got;
}

// At most 16 users at once; the 17th is told and sent away, and a place that comes free is
// taken again.
TEST(HophostUsers, SeventeenthUserIsSentAway) {
  HostFixture h;
  FakeExtension ext(h.socket(), EchoScript);
  std::vector<std::unique_ptr<TcpUser>> users;
  for (int i = 0; i < 16; ++i) {
    users.push_back(std::make_unique<TcpUser>(h.port));
    ASSERT_TRUE(users.back()->ReadUntil(kAsk)) << i;
  }
  TcpUser extra(h.port);
  ASSERT_TRUE(extra.ReadToEnd());
  EXPECT_EQ(extra.got, "Zu viele Benutzer. Bitte versuchen Sie es sp\xC3\xA4ter wieder.\r\n");
  users.front()->Close();
  ASSERT_TRUE(WaitFor([&] {
    TcpUser again(h.port);
    return again.ReadUntil(kAsk, 500);
  }));
}

const char kLoginTimeout[] =
    "\r\nZeit abgelaufen: kein g\xC3\xBCltiges Rufzeichen erhalten. Die Verbindung wird "
    "beendet.\r\n";
const char kIdleTimeout[] =
    "\r\nZeit abgelaufen: zu lange keine Eingabe. Die Verbindung wird beendet.\r\n";

// An idle host sleeps in poll: a user inside who types nothing costs no CPU time, over TCP and
// on standard input and output.
TEST(HophostTimeouts, IdleHostWithAUserInsideSleeps) {
  auto idleShare = [](pid_t pid) { return CpuShareOver(pid, 3000); };
  {
    HostFixture h;
    FakeExtension ext(h.socket(), EchoScript);
    TcpUser u(h.port);
    u.Send("QQ1ABC\r");
    ASSERT_TRUE(u.ReadUntil(kGreeting));
    EXPECT_LT(idleShare(h.host->pid()), 0.1);
    u.Send("X\r");
    ASSERT_TRUE(u.ReadUntil("Echo X"));
  }
  TempDir dir;
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  Process host(Binary("hophost"), {"--stdio", "QQ1ABC", "--wait", "10"},
               {{"HOPHOST", dir / "host.sock"}}, dir / "log", in[0], out[1]);
  close(in[0]);
  close(out[1]);
  auto ext = RegisteredExtension(dir / "host.sock", EchoScript);
  ASSERT_TRUE(ext->registered());
  ASSERT_TRUE(WaitFor([&] { return ext->entries().size() == 1; }));
  EXPECT_LT(idleShare(host.pid()), 0.1);
  close(in[1]);  // the user leaves; the host ends with them
  EXPECT_EQ(host.Wait(), 0);
  close(out[0]);
}

// A TCP user who gives no valid call sign within --login-timeout is told and closed, also one
// who keeps typing wrong ones; their places in the user table come free.
TEST(HophostTimeouts, UserWithoutACallSignIsToldAndClosed) {
  HostFixture h({"--login-timeout", "1", "--max-users", "2"});
  FakeExtension ext(h.socket(), EchoScript);
  TcpUser silent(h.port), wrong(h.port);
  ASSERT_TRUE(silent.ReadUntil(kAsk));
  ASSERT_TRUE(wrong.ReadUntil(kAsk));
  wrong.Send("bad call\r");
  TcpUser third(h.port);
  ASSERT_TRUE(third.ReadToEnd());
  EXPECT_EQ(third.got, "Zu viele Benutzer. Bitte versuchen Sie es sp\xC3\xA4ter wieder.\r\n");
  int64_t start = NowMs();
  ASSERT_TRUE(silent.ReadToEnd(5000));
  ASSERT_TRUE(wrong.ReadToEnd(5000));
  EXPECT_GE(NowMs() - start, 500);
  EXPECT_EQ(silent.got, std::string(kAsk) + kLoginTimeout);
  EXPECT_EQ(wrong.got,
            std::string(kAsk) + "Ung\xC3\xBCltiges Rufzeichen.\r\n" + kAsk + kLoginTimeout);
  // A user who gave a call sign in time stays past the login timeout.
  TcpUser in(h.port);
  in.Send("QQ1ABC\r");
  ASSERT_TRUE(in.ReadUntil(kGreeting));
  usleep(1500000);
  in.Send("X\r");
  ASSERT_TRUE(in.ReadUntil("Echo X"));
  EXPECT_EQ(ext.entries().size(), 2u);
}

// The user inside who types nothing for --idle-timeout is told and leaves as if they had gone:
// the extension is told nothing (its session simply ends), and the next waiting user comes in
// with a fresh session. Waiting is not being idle: the clock of a user runs only inside.
TEST(HophostTimeouts, IdleUserInsideMakesRoomForTheNextWaitingUser) {
  HostFixture h({"--idle-timeout", "2"});
  FakeExtension ext(h.socket(), EchoScript);
  TcpUser a(h.port), b(h.port);
  a.Send("QQ1ABC\r");
  ASSERT_TRUE(a.ReadUntil(kGreeting));
  b.Send("QQ2XYZ\r");
  ASSERT_TRUE(b.ReadUntil(kBusy));
  b.Send("ahead\r");
  // A keeps typing for 3 seconds: not idle, and B waits all that time. The times are measured
  // from the last line A sent, which comes before the answer that starts A's idle clock, so
  // that a slow machine can only make them longer.
  int64_t lastSent = 0;
  for (int i = 0; i < 6; ++i) {
    usleep(500000);
    lastSent = NowMs();
    a.Send("X\r");
  }
  ASSERT_TRUE(a.ReadToEnd(5000));
  EXPECT_GE(NowMs() - lastSent, 2000);
  std::string echoes;
  for (int i = 0; i < 6; ++i) echoes += "\r\nEcho X\r\nQQ1ABC>";
  EXPECT_EQ(a.got, std::string(kAsk) + kGreeting + echoes + kIdleTimeout);
  ASSERT_TRUE(b.ReadUntil("Echo ahead\r\nQQ2XYZ>"));
  EXPECT_EQ(b.got, std::string(kAsk) + kBusy +
                       "\r\nHallo\r\n\r\nQQ2XYZ de QQ9HH >\r\nEcho ahead\r\nQQ2XYZ>");
  ASSERT_TRUE(b.ReadToEnd(5000));
  // B came in once A was told, and is told 2 seconds after its answer: its clock did not run
  // while it waited.
  EXPECT_GE(NowMs() - lastSent, 4000);
  std::vector<EntryFrame> seen = ext.entries();
  ASSERT_EQ(seen.size(), 9u);
  EXPECT_EQ(seen[7], (EntryFrame{1, ""}));  // nothing on A's behalf: B's session start
  EXPECT_EQ(seen[8], (EntryFrame{2, "ahead\r"}));
}

// An answer that takes longer than --idle-timeout: the user is not idle while it is being
// made, and their idle clock starts once it is out, not at the line they sent.
TEST(HophostTimeouts, IdleClockStartsWhenTheAnswerIsOut) {
  HostFixture h({"--idle-timeout", "1"});
  FakeExtension ext(h.socket(), [](const EntryFrame& e) -> FakeExtension::Reply {
    if (e.Slot == 2 && e.Text == "SLOW\r")
      std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    return EchoScript(e);
  });
  TcpUser u(h.port);
  u.Send("QQ1ABC\r");
  ASSERT_TRUE(u.ReadUntil(kGreeting));
  // Measured from the line, 1.6 s before the answer is out at the earliest, so that a slow
  // machine can only make the time longer.
  int64_t sent = NowMs();
  u.Send("SLOW\r");
  ASSERT_TRUE(u.ReadUntil("Echo SLOW\r\nQQ1ABC>"));
  ASSERT_TRUE(u.ReadToEnd(5000));
  EXPECT_GE(NowMs() - sent, 2600);
  EXPECT_EQ(u.got, std::string(kAsk) + kGreeting + "\r\nEcho SLOW\r\nQQ1ABC>" + kIdleTimeout);
}

// --idle-timeout 0 sets no limit: a user inside who stays quiet is still served afterwards, and
// the host sleeps in poll meanwhile (no deadline of zero that it would keep waking for).
TEST(HophostTimeouts, IdleTimeoutZeroSetsNoLimit) {
  HostFixture h({"--idle-timeout", "0"});
  FakeExtension ext(h.socket(), EchoScript);
  TcpUser u(h.port);
  u.Send("QQ1ABC\r");
  ASSERT_TRUE(u.ReadUntil(kGreeting));
  long cpu = ProcCpuMs(h.host->pid());
  int64_t start = NowMs();
  usleep(1500000);
  EXPECT_LT(double(ProcCpuMs(h.host->pid()) - cpu) / double(NowMs() - start), 0.1);
  u.Send("X\r");
  // The answer may come in more than one read: compared once the whole of it can be there.
  const std::string expected = std::string(kAsk) + kGreeting + "\r\nEcho X\r\nQQ1ABC>";
  EXPECT_EQ(u.ReadAsMuchAs(expected), expected);
}
// Bytes the kernel holds in the send queue of the TCP connection from local port `from` to
// local port `to` (both on 127.0.0.1), from /proc/net/tcp; -1 when there is no such connection.
long TcpSendQueue(int from, int to) {
  char want[32];
  std::snprintf(want, sizeof want, "0100007F:%04X 0100007F:%04X", from, to);
  std::string table = ReadFile("/proc/net/tcp");
  size_t at = table.find(want);
  if (at == std::string::npos) return -1;
  // "local rem st tx_queue:rx_queue": tx_queue stands after the state's two hex digits.
  return std::strtol(table.c_str() + at + std::strlen(want) + 4, nullptr, 16);
}

// Several extensions register at once, each with a number of its own. Each user goes into a free
// one (the one free longest first) and gets only that one's answers; when all are busy users
// wait, first come first served, for the next that comes free.
TEST(HophostManyViewers, UsersGoToFreeViewersAndWaitInTurnWhenAllAreBusy) {
  HostFixture h;
  FakeExtension a(h.socket(), NamedEcho("A"));
  FakeExtension b(h.socket(), NamedEcho("B"));
  FakeExtension c(h.socket(), NamedEcho("C"));
  ASSERT_TRUE(a.registered() && b.registered() && c.registered());
  std::set<int> numbers = {a.number(), b.number(), c.number()};
  EXPECT_EQ(numbers.size(), 3u);
  std::vector<std::unique_ptr<TcpUser>> u;
  const char* calls[] = {"QQ1AAA", "QQ1BBB", "QQ1CCC", "QQ1DDD", "QQ1EEE"};
  for (int i = 0; i < 3; ++i) {
    u.push_back(std::make_unique<TcpUser>(h.port));
    u[i]->Send(std::string(calls[i]) + "\r");
    ASSERT_TRUE(u[i]->ReadUntil(std::string(calls[i]) + ">"));
  }
  EXPECT_EQ(u[0]->got, std::string(kAsk) + "\r\nA\r\nQQ1AAA>");
  EXPECT_EQ(u[1]->got, std::string(kAsk) + "\r\nB\r\nQQ1BBB>");
  EXPECT_EQ(u[2]->got, std::string(kAsk) + "\r\nC\r\nQQ1CCC>");
  for (int i = 3; i < 5; ++i) {
    u.push_back(std::make_unique<TcpUser>(h.port));
    u[i]->Send(std::string(calls[i]) + "\r");
    ASSERT_TRUE(u[i]->ReadUntil(kBusy));
  }
  u[4]->Send("late\r");
  u[3]->Send("early\r");
  // Lines go to each user's own extension.
  for (int i = 0; i < 3; ++i) u[i]->Send("x\r");
  ASSERT_TRUE(u[0]->ReadUntil("A x\r\nQQ1AAA>"));
  ASSERT_TRUE(u[2]->ReadUntil("C x\r\nQQ1CCC>"));
  ASSERT_TRUE(u[1]->ReadUntil("B x\r\nQQ1BBB>"));
  // B comes free: the user who waited longest goes into it; the other goes on waiting.
  u[1]->Send("Q\r");
  ASSERT_TRUE(u[1]->ReadToEnd());
  ASSERT_TRUE(u[3]->ReadUntil("B early\r\nQQ1DDD>"));
  EXPECT_EQ(u[3]->got, std::string(kAsk) + kBusy + "\r\nB\r\nQQ1DDD>\r\nB early\r\nQQ1DDD>");
  EXPECT_EQ(u[4]->got, std::string(kAsk) + kBusy);
  // A user who just goes away frees their extension as well, with nothing else happening.
  u[2]->Close();
  ASSERT_TRUE(u[4]->ReadUntil("C late\r\nQQ1EEE>"));
  EXPECT_EQ(u[4]->got, std::string(kAsk) + kBusy + "\r\nC\r\nQQ1EEE>\r\nC late\r\nQQ1EEE>");
  // Each extension saw whole sessions of its own users only.
  EXPECT_EQ(b.entries(),
            (std::vector<EntryFrame>{{1, ""}, {2, "x\r"}, {2, "Q\r"}, {1, ""}, {2, "early\r"}}));
  EXPECT_EQ(c.entries(), (std::vector<EntryFrame>{{1, ""}, {2, "x\r"}, {1, ""}, {2, "late\r"}}));
}

// One extension that goes away takes only its own user with it: the other users go on, and
// those waiting go to the extensions that are left.
TEST(HophostManyViewers, AViewerThatGoesAffectsOnlyItsOwnUser) {
  HostFixture h;
  auto a = std::make_unique<FakeExtension>(h.socket(), NamedEcho("A"));
  FakeExtension b(h.socket(), NamedEcho("B"));
  TcpUser first(h.port), second(h.port), third(h.port);
  first.Send("QQ1AAA\r");
  ASSERT_TRUE(first.ReadUntil("QQ1AAA>"));
  second.Send("QQ1BBB\r");
  ASSERT_TRUE(second.ReadUntil("QQ1BBB>"));
  third.Send("QQ1CCC\r");
  ASSERT_TRUE(third.ReadUntil(kBusy));
  a->Stop();
  ASSERT_TRUE(first.ReadToEnd());
  EXPECT_EQ(first.got, std::string(kAsk) + "\r\nA\r\nQQ1AAA>" +
                           "\r\nDas Programm ist nicht mehr erreichbar. Die Verbindung wird "
                           "beendet.\r\n");
  second.Send("y\r");
  ASSERT_TRUE(second.ReadUntil("B y\r\nQQ1BBB>"));
  EXPECT_EQ(third.got, std::string(kAsk) + kBusy);  // still waiting, not sent away
  second.Send("Q\r");
  ASSERT_TRUE(third.ReadUntil("\r\nB\r\nQQ1CCC>"));
  EXPECT_TRUE(h.host->Running());
}

// A user whose session is over but who reads nothing any more does not keep a place in the user
// table for ever: what the connection cannot take within a few seconds is dropped with it.
TEST(HophostTimeouts, LeavingUserWhoReadsNothingIsDroppedInTime) {
  HostFixture h({"--max-users", "1"});
  FakeExtension ext(h.socket(), [](const EntryFrame& e) -> FakeExtension::Reply {
    if (e.Text == "Q\r") return {{Text("\r73\r")}, 1};
    FakeExtension::Reply r;  // 255 kB for every other line
    for (int i = 0; i < 1000; ++i) r.outputs.push_back(Text(std::string(254, 'x') + "\r"));
    return r;
  });
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(h.port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  int mine = ntohs(a.sin_port);
  ASSERT_EQ(send(fd, "QQ1ABC\r", 7, MSG_NOSIGNAL), 7);
  // Lines until the connection takes no more: the rest of the last answer waits in the host.
  long queued = -1;
  for (size_t lines = 1; lines < 40; ++lines) {
    ASSERT_EQ(send(fd, "X\r", 2, MSG_NOSIGNAL), 2);
    ASSERT_TRUE(WaitFor([&] { return ext.entries().size() == lines + 1; }));
    usleep(100000);
    long now = TcpSendQueue(h.port, mine);
    if (now == queued) break;
    queued = now;
  }
  ASSERT_GT(queued, 0);
  ASSERT_EQ(send(fd, "Q\r", 2, MSG_NOSIGNAL), 2);
  ASSERT_TRUE(h.LogSays("user QQ1ABC leaves (quit", 15000));
  close(fd);
  TcpUser next(h.port);
  ASSERT_TRUE(next.ReadUntil(kAsk));
}

// The stdio user's session ends the host; so does its idle timeout, with status 0.
TEST(HophostTimeouts, IdleStdioUserEndsTheHost) {
  TempDir dir;
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  Process host(Binary("hophost"), {"--stdio", "QQ1ABC", "--wait", "10", "--idle-timeout", "1"},
               {{"HOPHOST", dir / "host.sock"}}, dir / "log", in[0], out[1]);
  close(in[0]);
  close(out[1]);
  auto ext = RegisteredExtension(dir / "host.sock", EchoScript);
  ASSERT_TRUE(ext->registered());
  EXPECT_EQ(host.Wait(5000), 0);
  std::string got;
  EXPECT_TRUE(ReadToEndWithin(out[0], got, 5000));
  EXPECT_EQ(got,
            "Zur Zeit ist kein Programm angemeldet. Bitte warten...\r\rHallo\r\rQQ1ABC de "
            "HOPHOST >\rZeit abgelaufen: zu lange keine Eingabe. Die Verbindung wird beendet.\r");
  close(in[1]);
  close(out[0]);
}

TEST(HophostSocket, IsPrivateAndReplacesOnlyAStaleSocket) {
  TempDir dir;
  std::string sock = dir / "s.sock";
  {
    HostFixture h;
    struct stat st {};
    ASSERT_EQ(stat(h.socket().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600);
    // A second host on the same socket refuses to start and leaves the first one alone.
    RunResult second =
        test::Run(Binary("hophost"), {"--port", "0"}, dir.path(), {{"HOPHOST", h.socket()}});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("another host already answers"), std::string::npos);
    FakeExtension ext(h.socket(), EchoScript);
    EXPECT_TRUE(ext.registered());
  }
  // A socket file that nobody answers on is replaced.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", sock.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  close(fd);
  {
    Process host(Binary("hophost"), {"--port", "0", "--port-file", dir / "port"},
                 {{"HOPHOST", sock}}, dir / "log");
    ASSERT_TRUE(WaitFor([&] { return FileExists(dir / "port"); }));
    FakeExtension ext(sock, EchoScript);
    EXPECT_TRUE(ext.registered());
  }
  // Anything else is never replaced.
  std::string plain = dir / "plain";
  WriteFile(plain, "keep me");
  RunResult r = test::Run(Binary("hophost"), {"--port", "0"}, dir.path(), {{"HOPHOST", plain}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hophost: " + plain + " exists and is not a socket; not replacing it\n");
  EXPECT_EQ(ReadFile(plain), "keep me");
}

// Arguments for /usr/bin/unshare that run the program `name` with /tmp replaced by `fakeTmp` (a
// bind mount in a mount namespace of its own), so that a test can prepare /tmp/hophost-<uid>.
// The program runs as the copy in fakeTmp/bin that FakeTmp made: a build folder under /tmp is
// out of sight once /tmp is replaced.
std::vector<std::string> UnderFakeTmp(const std::string& fakeTmp, const std::string& name,
                                      const std::vector<std::string>& args) {
  std::vector<std::string> all = {
      "-m", "sh", "-c", "mount --bind \"$0\" /tmp && exec \"$@\"", fakeTmp, "/tmp/bin/" + name};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}
const char kUnshare[] = "/usr/bin/unshare";

// A /tmp of the test's own with a data directory /tmp/data in it that hopwatch finds.
struct FakeTmp {
  FakeTmp() {
    mkdir(tmp.c_str(), 0700);
    chmod(tmp.c_str(), 01777);
    mkdir((tmp + "/bin").c_str(), 0755);
    for (const char* name : {"hophost", "hopwatch"}) {
      WriteFile(tmp + "/bin/" + name, ReadFile(Binary(name)));
      chmod((tmp + "/bin/" + name).c_str(), 0755);
    }
    mkdir((tmp + "/data").c_str(), 0700);
    WriteFile(tmp + "/data/Hopwatch.STN", "QQ0AA    ,1,OK,9310,DI,FN,RM,,1200,,,,\r\n");
    WriteFile(tmp + "/data/Hopwatch.LNK", "");
    test::Run(Binary("hopbuild"), {}, tmp + "/data");
  }
  std::string own() const { return tmp + "/hophost-" + std::to_string(getuid()); }
  // hopwatch without parameters, as seen from inside.
  RunResult Viewer() const {
    return RunLeavingBackground(kUnshare, UnderFakeTmp(tmp, "hopwatch", {}),
                                {{"DIGIDATA", "/tmp/data"}}, dir.path(), "viewer");
  }
  TempDir dir;
  std::string tmp = dir / "tmp";
};

// Without HOPHOST and XDG_RUNTIME_DIR the socket lives in /tmp/hophost-<uid>/, a directory that
// hophost makes with mode 0700; the viewer finds the host there.
// The socket file appears only once the host listens on it: a viewer that finds the file can
// register at once. (It was bound under its name, and a viewer that came between the bind and
// the listen was refused: a start script's viewer, or a test's extension, found no host.) The
// host's listen is held up under strace to widen that moment.
TEST(HophostSocket, TheSocketFileIsThereOnlyOnceTheHostListens) {
  std::string why;
  if (!CanTrace(why)) GTEST_SKIP() << why;
  TempDir dir;
  const std::string sock = dir / "host.sock";
  Process host(StracePath(),
               {"-f", "-o", "/dev/null", "-e", "trace=listen", "-e",
                "inject=listen:delay_enter=400000:when=1", Binary("hophost"), "--socket", sock,
                "--port", "0"},
               {}, dir / "host.log");
  ASSERT_TRUE(WaitFor([&] { return access(sock.c_str(), F_OK) == 0; }, 10000))
      << ReadFile(dir / "host.log");
  int fd = ConnectHostSocket(sock);
  EXPECT_GE(fd, 0) << std::strerror(errno);
  if (fd >= 0) close(fd);
  // strace leaves its tracee running when it is killed: the host first.
  std::istringstream children(ReadFile("/proc/" + std::to_string(host.pid()) + "/task/" +
                                       std::to_string(host.pid()) + "/children"));
  for (pid_t child; children >> child;) kill(child, SIGKILL);
}

TEST(HophostSocket, DefaultSocketLivesInAPrivateDirectory) {
  if (geteuid() != 0 || !FileExists(kUnshare)) GTEST_SKIP() << "needs root for a /tmp of its own";
  FakeTmp t;
  Process host(kUnshare,
               UnderFakeTmp(t.tmp, "hophost", {"--port", "0", "--port-file", "/tmp/port", "-v"}),
               {}, t.dir / "log");
  ASSERT_TRUE(WaitFor([&] { return FileExists(t.tmp + "/port"); }));
  struct stat st {};
  ASSERT_EQ(lstat(t.own().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(lstat((t.own() + "/hophost.sock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  RunResult viewer = t.Viewer();
  EXPECT_EQ(viewer.status, 0);
  EXPECT_EQ(viewer.out, "");  // registered and resident
  EXPECT_TRUE(WaitFor(
      [&] { return ReadFile(t.dir / "log").find("extension registered") != std::string::npos; }));
}

// Anything another user could have put at /tmp/hophost-<uid> first: hophost refuses to start
// with a clear message and leaves it alone; the viewer never connects to a socket in it and runs
// as a command-line program.
TEST(HophostSocket, SquattedSocketDirectoryIsRefusedByBothPrograms) {
  if (geteuid() != 0 || !FileExists(kUnshare)) GTEST_SKIP() << "needs root for a /tmp of its own";
  const std::string tail =
      "; not using it for the socket (remove it, or name another socket with HOPHOST or "
      "--socket)\n";
  const std::string inside = "/tmp/hophost-" + std::to_string(getuid());
  struct Case {
    std::string name;
    std::function<void(const std::string& place, const std::string& tmp)> squat;
    std::string why;
  } cases[] = {
      {"a file", [](const std::string& p, const std::string&) { WriteFile(p, "squat"); },
       " is not a directory"},
      {"another user's directory",
       [](const std::string& p, const std::string&) {
         mkdir(p.c_str(), 0700);
         ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
       },
       " belongs to user 65534, not to user 0"},
      {"a directory everybody may write to",
       [](const std::string& p, const std::string&) {
         mkdir(p.c_str(), 0700);
         chmod(p.c_str(), 0777);
       },
       " may be written by other users (mode 0777)"},
      {"a symbolic link to a private directory",
       [](const std::string& p, const std::string& tmp) {
         mkdir((tmp + "/elsewhere").c_str(), 0700);
         ASSERT_EQ(symlink((tmp + "/elsewhere").c_str(), p.c_str()), 0);
       },
       " is not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTmp t;
    c.squat(t.own(), t.tmp);
    struct stat before {};
    ASSERT_EQ(lstat(t.own().c_str(), &before), 0);
    Process host(kUnshare, UnderFakeTmp(t.tmp, "hophost", {"--port", "0"}), {}, t.dir / "log");
    EXPECT_EQ(host.Wait(5000), 1);
    EXPECT_EQ(ReadFile(t.dir / "log"), "hophost: " + inside + c.why + tail);
    struct stat after {};
    ASSERT_EQ(lstat(t.own().c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    if (S_ISREG(after.st_mode)) {
      EXPECT_EQ(ReadFile(t.own()), "squat");
    }
    // A listener planted in the place: the viewer must not speak to it.
    int planted = -1;
    struct stat dir {};
    if (stat(t.own().c_str(), &dir) == 0 && S_ISDIR(dir.st_mode)) {
      planted = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::snprintf(a.sun_path, sizeof a.sun_path, "%s/hophost.sock", t.own().c_str());
      ASSERT_EQ(bind(planted, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
      ASSERT_EQ(listen(planted, 4), 0);
    }
    RunResult viewer = t.Viewer();
    EXPECT_EQ(viewer.status, 0);
    EXPECT_NE(viewer.out.find("Anleitung:"), std::string::npos);
    if (planted >= 0) {
      EXPECT_LT(accept(planted, nullptr, nullptr), 0);  // nobody connected
      close(planted);
    }
  }
}

// The socket's mode keeps other users out; a peer of another user that gets through all the
// same (here the socket is opened to everybody) is closed before it is answered.
TEST(HophostSocket, PeerOfAnotherUserIsNotAnswered) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  HostFixture h;
  ASSERT_EQ(chmod(h.dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(h.socket().c_str(), 0666), 0);
  pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    signal(SIGPIPE, SIG_IGN);
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(3);
    int fd = ConnectHostSocket(h.socket());
    if (fd < 0) _exit(2);
    WriteFrame(fd, CallFrame{kInstallCheck, std::nullopt});
    _exit(ReadFrame(fd, 5000).status == ReadStatus::kFrame ? 1 : 0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: could not connect, 3: no setuid";
  EXPECT_TRUE(h.LogSays(" of user 65534, not the host's)\n")) << h.log();
  // The host's own user still registers and serves.
  FakeExtension ext(h.socket(), EchoScript);
  ASSERT_TRUE(ext.registered());
  TcpUser u(h.port);
  u.Send("QQ1ABC\r");
  ASSERT_TRUE(u.ReadUntil(kGreeting));
}

// The host takes 64 extension connections; one more is closed at once and logged, and the
// connections it has go on being served.
TEST(HophostSocket, ExtensionConnectionBeyondTheLimitIsClosedAndLogged) {
  HostFixture h;
  FakeExtension ext(h.socket(), EchoScript);
  ASSERT_TRUE(ext.registered());
  std::vector<int> idle;
  for (int i = 1; i < 64; ++i) {
    int fd = ConnectHostSocket(h.socket());
    ASSERT_GE(fd, 0) << i;
    idle.push_back(fd);
  }
  int extra = ConnectHostSocket(h.socket());
  ASSERT_GE(extra, 0);
  EXPECT_TRUE(ClosedWithin(extra)) << "the 65th connection stays open";
  close(extra);
  EXPECT_TRUE(h.LogSays(": already 64 connections)\n")) << h.log();
  TcpUser u(h.port);
  u.Send("QQ1ABC\r");
  EXPECT_TRUE(u.ReadUntil(kGreeting));
  for (int fd : idle) close(fd);
}

// How many of the connections the other side has closed by now.
size_t ClosedAmong(const std::vector<int>& fds) {
  size_t closed = 0;
  for (int fd : fds) {
    char buf[256];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) {
    }
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) ++closed;
  }
  return closed;
}

// A connection that stops part-way through its registration (before the first call, after the
// install check, after the record, in the middle of a frame) is closed and logged once
// --register-timeout has passed since it connected: 63 of them beside a registered viewer fill
// the 64 places only until then, and a new viewer can register while they still hang on.
TEST(HophostSocket, HalfRegisteredConnectionsAreClosedWhenTheirTimeIsUp) {
  HostFixture h({"--register-timeout", "3"});
  FakeExtension first(h.socket(), EchoScript);
  ASSERT_TRUE(first.registered());
  int64_t start = NowMs();
  std::vector<int> half;
  for (int i = 1; i < 64; ++i) {
    int fd = ConnectHostSocket(h.socket());
    ASSERT_GE(fd, 0) << i;
    half.push_back(fd);
    std::vector<uint16_t> calls;
    if (i % 4 == 1) calls = {kInstallCheck};
    if (i % 4 == 2) calls = {kInstallCheck, kHostCallDF02, kRegister};
    for (uint16_t ax : calls) {
      CallFrame call{ax, std::nullopt};
      if (ax == kRegister) call.Record = RegistrationRecord{1, {FarAddress(1, 0x10), 0, 0, 0}};
      WriteFrame(fd, call);
      ASSERT_EQ(ReadFrame(fd, 5000).status, ReadStatus::kFrame);
    }
    if (i % 4 == 3) WriteAllBytes(fd, std::string("\x01\x02", 2));
  }
  int extra = ConnectHostSocket(h.socket());
  ASSERT_GE(extra, 0);
  EXPECT_TRUE(ClosedWithin(extra)) << "the 65th connection stays open";
  close(extra);
  EXPECT_EQ(ClosedAmong(half), 0u);  // not before their time
  ASSERT_TRUE(WaitFor([&] { return ClosedAmong(half) == half.size(); }, 8000))
      << ClosedAmong(half) << " closed\n"
      << h.log();
  EXPECT_GE(NowMs() - start, 3000);
  std::string log = h.log();
  const std::string closed =
      "hophost: extension connection closed (registration not complete "
      "within 3 s, pid " +
      std::to_string(getpid()) + ")\n";
  size_t logged = 0;
  for (size_t at = log.find(closed); at != std::string::npos; at = log.find(closed, at + 1))
    ++logged;
  EXPECT_EQ(logged, half.size()) << log;
  // The half-done ones still hold their end: the host has closed them, and a viewer registers.
  FakeExtension second(h.socket(), NamedEcho("B"));
  EXPECT_TRUE(second.registered());
  // The viewer that registered in time goes on serving; so does the new one.
  TcpUser a(h.port), b(h.port);
  a.Send("QQ1ABC\r");
  EXPECT_TRUE(a.ReadUntil(kGreeting));
  b.Send("QQ2XYZ\r");
  EXPECT_TRUE(b.ReadUntil("\r\nB\r\nQQ2XYZ>"));
  for (int fd : half) close(fd);
}

TEST(HophostSocket, ListensOnLoopbackUnlessTold) {
  HostFixture h;
  std::string tcp = ReadFile("/proc/net/tcp");
  char port[8];
  std::snprintf(port, sizeof port, ":%04X ", h.port);
  size_t at = tcp.find(port);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(tcp.substr(at - 8, 8), "0100007F");  // 127.0.0.1, little-endian hex
}

TEST(HophostOptions, UsageErrorsAndHelp) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{}, 2, "hophost: give --port PORT or --stdio CALL\nTry hophost --help.\n"},
      {{"--port", "70000"}, 2, "hophost: bad value for --port: 70000\nTry hophost --help.\n"},
      {{"--port"}, 2, "hophost: --port needs a value\nTry hophost --help.\n"},
      {{"--stdio", "bad call"},
       2,
       "hophost: bad value for --stdio: bad call\nTry hophost --help.\n"},
      {{"--port", "0", "--tcp-eol", "crcr"},
       2,
       "hophost: bad value for --tcp-eol: crcr\nTry hophost --help.\n"},
      {{"--bogus"}, 2, "hophost: unknown option: --bogus\nTry hophost --help.\n"},
      {{"--port", "0", "--listen", "localhost"}, 1, "hophost: not an IPv4 address: localhost\n"},
      {{"--port", "0", "--max-users", "0"},
       2,
       "hophost: bad value for --max-users: 0\nTry hophost --help.\n"},
      {{"--port", "0", "--login-timeout", "0"},
       2,
       "hophost: bad value for --login-timeout: 0\nTry hophost --help.\n"},
      {{"--port", "0", "--idle-timeout", "-1"},
       2,
       "hophost: bad value for --idle-timeout: -1\nTry hophost --help.\n"},
      {{"--port", "0", "--register-timeout", "0"},
       2,
       "hophost: bad value for --register-timeout: 0\nTry hophost --help.\n"},
  };
  for (const auto& c : cases) {
    RunResult r = test::Run(Binary("hophost"), c.args, dir.path(), {{"HOPHOST", dir / "s"}});
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  RunResult help = test::Run(Binary("hophost"), {"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--stdio CALL"), std::string::npos);
}

}  // namespace
}  // namespace hop::test
