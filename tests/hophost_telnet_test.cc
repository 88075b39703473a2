// hophost's TCP users speaking telnet, byte by byte over a socket with a scripted extension:
// negotiations answered, commands taken out of the input (also split over reads), character
// mode with the host's echo and line editing, Ctrl-C, the urgent Synch, keep-alives and the
// idle timeout, --telnet and --stdio-telnet; and clients that speak no telnet seeing none.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "host_harness.h"

namespace hop::test {
namespace {

using namespace std::string_literals;

const std::string IAC = "\xff", WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe";
const std::string ECHO = "\x01", SGA = "\x03", TM = "\x06", TTYPE = "\x18", NAWS = "\x1f";
const std::string IP = IAC + "\xf4", NOP = IAC + "\xf1", DM = IAC + "\xf2";

const std::string kAsk = "Bitte Rufzeichen eingeben: ";
const std::string kBadCall = "Ung\xC3\xBCltiges Rufzeichen.\r\n";
const std::string kGreeting = "\r\nHallo\r\n\r\nQQ1ABC de QQ9HH >";
const std::string kPrompt = "QQ1ABC de QQ9HH >";

std::vector<EntryFrame> Lines(const std::vector<std::string>& texts) {
  std::vector<EntryFrame> e{{1, ""}};
  for (const std::string& t : texts) e.push_back({2, t});
  return e;
}

// A client that negotiates before it sends anything (as many do) logs in at the first try,
// and is in character mode: the host echoes, once, and Backspace corrects what was typed.
TEST(HophostTelnet, ClientThatNegotiatesFirstLogsInWithItsCallInCharacterMode) {
  HostFixture h;
  FakeExtension ext(h.socket(), EchoScript);
  TcpUser u(h.port);
  ASSERT_TRUE(u.ReadUntil(kAsk));
  u.Send(IAC + WILL + TTYPE + IAC + WILL + NAWS + IAC + DO + SGA + IAC + DO + ECHO);
  u.Send("qq1abc\r\0"s);
  ASSERT_TRUE(u.ReadUntil(kPrompt));
  u.Send("X\x7fY\r\0"s);
  ASSERT_TRUE(u.ReadUntil("QQ1ABC>"));
  u.Send("Q\r\0"s);
  ASSERT_TRUE(u.ReadToEnd());
  EXPECT_EQ(u.got, kAsk + IAC + DONT + TTYPE + IAC + DONT + NAWS + IAC + WILL + SGA + IAC + WILL +
                       ECHO + "qq1abc\r\n" + kGreeting + "X\b \bY\r\n" + "\r\nEcho Y\r\nQQ1ABC>" +
                       "Q\r\n" + "\r\n73\r\n");
  EXPECT_EQ(ext.entries(), Lines({"Y\r", "Q\r"}));
}

// Every sequence may be split over reads: a negotiation byte by byte, a data byte 255 (IAC
// IAC) in two halves. Once the client speaks telnet, a 255 in the output is doubled.
TEST(HophostTelnet, SequencesSplitOverReadsAreTakenWhole) {
  HostFixture h({"--tcp-charset", "cp437"});
  FakeExtension ext(h.socket(), EchoScript);
  TcpUser u(h.port);
  u.Send("QQ1ABC\r");
  ASSERT_TRUE(u.ReadUntil(kPrompt));
  size_t from = u.got.size();
  for (const std::string& piece : {IAC, DO, ECHO, "a"s, IAC, IAC, "\r"s}) {
    u.Send(piece);
    usleep(30000);  // each piece a read of its own, as far as the network goes
  }
  ASSERT_TRUE(u.ReadUntil("QQ1ABC>", 5000, from));
  EXPECT_EQ(u.got.substr(from),
            IAC + WILL + ECHO + "a\xff\xff\r\n" + "\r\nEcho a\xff\xff\r\nQQ1ABC>");
  EXPECT_EQ(ext.entries(), Lines({"a\xff\r"}));
}

// What a client without telnet (nc, a script) sees: exactly what hophost says, a 255 as it is,
// and no echo; a BS or DEL it sends still erases.
TEST(HophostTelnet, ClientWithoutTelnetSeesNoProtocolByte) {
  HostFixture h({"--tcp-charset", "cp437"});
  FakeExtension ext(h.socket(), [](const EntryFrame& e) -> FakeExtension::Reply {
    if (e.Slot == 1) return {{Text("\r\xff\r"), Text("\r%c de %y >", 1)}, 0};
    return {{Text("\r73\r")}, 1};
  });
  TcpUser raw(h.port);
  raw.Send(
      "QQ1X\x7f"
      "ABC\r");
  ASSERT_TRUE(raw.ReadUntil(kPrompt));
  raw.Send("Q\r");
  ASSERT_TRUE(raw.ReadToEnd());
  EXPECT_EQ(raw.got, kAsk + "\r\n\xff\r\n\r\n" + kPrompt + "\r\n73\r\n");
  // The same with a client that has shown it speaks telnet (a NOP): the 255 doubled.
  TcpUser telnet(h.port);
  telnet.Send(NOP + "QQ1ABC\r");
  ASSERT_TRUE(telnet.ReadUntil(kPrompt));
  EXPECT_EQ(telnet.got, kAsk + "\r\n\xff\xff\r\n\r\n" + kPrompt);
}

// A script sending a file that an editor began with a byte order mark logs in with its call.
TEST(HophostTelnet, ScriptWithAByteOrderMarkLogsIn) {
  HostFixture h;
  FakeExtension ext(h.socket(), EchoScript);
  TcpUser u(h.port);
  u.Send("\xEF\xBB\xBFqq1abc\r\nQ\r\n");
  ASSERT_TRUE(u.ReadToEnd());
  EXPECT_EQ(u.got, kAsk + kGreeting + "\r\n73\r\n");
}

// Ctrl-C in a line-mode client: IAC IP and DO TIMING-MARK. The mark is answered at once (the
// client shows nothing until it comes), what was typed before is dropped, and the session
// goes on with the next line.
TEST(HophostTelnet, InterruptAnswersTheTimingMarkAndTheSessionGoesOn) {
  HostFixture h;
  FakeExtension ext(h.socket(), EchoScript);
  TcpUser u(h.port);
  u.Send("QQ1ABC\r");
  ASSERT_TRUE(u.ReadUntil(kPrompt));
  u.Send("abc" + IP + IAC + DO + TM);
  ASSERT_TRUE(u.ReadUntil(IAC + WILL + TM));
  u.Send("x\r\n");
  ASSERT_TRUE(u.ReadUntil("QQ1ABC>"));
  EXPECT_EQ(u.got, kAsk + kGreeting + IAC + WILL + TM + "\r\nEcho x\r\nQQ1ABC>");
  EXPECT_EQ(ext.entries(), Lines({"x\r"}));
}

// A Synch sends IAC DM with the DM as TCP urgent data. It must stay in the stream: else the
// IAC takes the next byte for a command and the user's line loses its first character.
TEST(HophostTelnet, UrgentSynchIsACommandAndTheNextLineIsWhole) {
  HostFixture h;
  FakeExtension ext(h.socket(), EchoScript);
  TcpUser u(h.port);
  u.Send("QQ1ABC\r");
  ASSERT_TRUE(u.ReadUntil(kPrompt));
  u.SendUrgent(DM);
  u.Send("info\r");
  ASSERT_TRUE(u.ReadUntil("QQ1ABC>"));
  EXPECT_EQ(ext.entries(), Lines({"info\r"}));
}

// A client's keep-alive (IAC NOP, as PuTTY sends) is no input: the idle timeout still ends a
// session in which nothing is typed.
TEST(HophostTelnet, KeepAliveDoesNotHoldAnIdleSession) {
  HostFixture h({"--idle-timeout", "1"});
  FakeExtension ext(h.socket(), EchoScript);
  TcpUser u(h.port);
  u.Send("QQ1ABC\r");
  ASSERT_TRUE(u.ReadUntil(kPrompt));
  int64_t until = NowMs() + 6000;
  bool closed = false;
  while (!closed && NowMs() < until) {
    u.Send(NOP);
    closed = u.ReadToEnd(200);
  }
  ASSERT_TRUE(closed);
  EXPECT_EQ(u.got, kAsk + kGreeting +
                       "\r\nZeit abgelaufen: zu lange keine Eingabe. Die Verbindung wird "
                       "beendet.\r\n");
}

// With --telnet the host speaks first: it offers character mode, and the client's agreement
// gets no second answer.
TEST(HophostTelnet, TelnetOptionOffersCharacterModeAtConnect) {
  HostFixture h({"--telnet"});
  FakeExtension ext(h.socket(), EchoScript);
  TcpUser u(h.port);
  ASSERT_TRUE(u.ReadUntil(kAsk));
  EXPECT_EQ(u.got, IAC + WILL + ECHO + IAC + WILL + SGA + kAsk);
  u.Send(IAC + DO + ECHO + IAC + DO + SGA + "QQ1X\bABC\r\0"s);
  ASSERT_TRUE(u.ReadUntil(kPrompt));
  EXPECT_EQ(u.got, IAC + WILL + ECHO + IAC + WILL + SGA + kAsk + "QQ1X\b \bABC\r\n" + kGreeting);
}

// A menu key typed at the call prompt is no call: "s" and "q" are refused, a call then taken.
TEST(HophostTelnet, CallPromptRefusesWhatIsNoCall) {
  HostFixture h;
  FakeExtension ext(h.socket(), EchoScript);
  TcpUser u(h.port);
  u.Send("s\r");
  u.Send("q\r");
  u.Send("qq1abc\r");
  ASSERT_TRUE(u.ReadUntil(kPrompt));
  EXPECT_EQ(u.got, kAsk + kBadCall + kAsk + kBadCall + kAsk + kGreeting);
}

// The stdio user (ax25d, inetd) is byte for byte as before: telnet bytes are data there. Only
// --stdio-telnet makes it a telnet user, offered character mode as a --telnet TCP user is.
TEST(HophostTelnet, StdioUserSpeaksTelnetOnlyWhenAsked) {
  struct Case {
    std::vector<std::string> extra;
    std::string typed, seen;
    std::vector<EntryFrame> entries;
  } cases[] = {
      {{},
       IAC + DO + ECHO + "x\x7fy\r",
       "Zur Zeit ist kein Programm angemeldet. Bitte warten...\r\rHallo\r\rQQ1ABC de QQ9HH >"
       "\rEcho \xff\xfd\x01x\x7fy\rQQ1ABC>",
       Lines({IAC + DO + ECHO + "x\x7fy\r"})},
      {{"--stdio-telnet"},
       IAC + DO + ECHO + IAC + DO + SGA + "x\x7fy\r\0"s,
       IAC + WILL + ECHO + IAC + WILL + SGA +
           "Zur Zeit ist kein Programm angemeldet. Bitte warten...\r\0\r\0Hallo\r\0\r\0QQ1ABC "
           "de QQ9HH >"s +
           "x\b \by\r\0\r\0Echo y\r\0QQ1ABC>"s,
       Lines({"y\r"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra.empty() ? "raw" : c.extra[0]);
    TempDir dir;
    int user[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, user), 0);
    std::vector<std::string> args = {"--stdio", "QQ1ABC", "--wait", "10", "--call", "QQ9HH"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Process host(Binary("hophost"), args, {{"HOPHOST", dir / "host.sock"}}, dir / "log", user[1],
                 user[1]);
    close(user[1]);
    std::string got;
    ASSERT_TRUE(ReadFdUntil(user[0], got, "Bitte warten...\r"));
    FakeExtension ext(dir / "host.sock", EchoScript);
    ASSERT_TRUE(ReadFdUntil(user[0], got, "QQ1ABC de QQ9HH >"))
        << testing::PrintToString(got) << ReadFile(dir / "log");
    ::send(user[0], c.typed.data(), c.typed.size(), MSG_NOSIGNAL);
    ASSERT_TRUE(ReadFdUntil(user[0], got, "QQ1ABC>"));
    EXPECT_EQ(got, c.seen);
    EXPECT_EQ(ext.entries(), c.entries);
    close(user[0]);
    EXPECT_EQ(host.Wait(), 0);
  }
}

// The negotiations go to the log with -v only.
TEST(HophostTelnet, NegotiationsAreLoggedOnlyInDetail) {
  for (bool verbose : {true, false}) {
    SCOPED_TRACE(verbose ? "-v" : "without -v");
    HostFixture h({}, verbose);
    FakeExtension ext(h.socket(), EchoScript);
    TcpUser u(h.port);
    u.Send(IAC + DO + SGA + IAC + DO + ECHO + "QQ1ABC\r\0"s);
    ASSERT_TRUE(u.ReadUntil(kPrompt));
    u.Send("Q\r\0"s);
    ASSERT_TRUE(u.ReadToEnd());
    ASSERT_TRUE(h.LogSays("user QQ1ABC leaves"));
    std::string line = "hophost: telnet from 127.0.0.1:" + std::to_string(u.localPort()) +
                       ": DO SGA, DO ECHO (character mode)\n";
    EXPECT_EQ(h.log().find(line) != std::string::npos, verbose) << h.log();
    if (!verbose) {
      EXPECT_EQ(h.log().find("telnet"), std::string::npos) << h.log();
    }
  }
}

}  // namespace
}  // namespace hop::test
