// The real telnet client (Debian package telnet) on a pseudo-terminal, against hophost with a
// resident viewer: what a user at a terminal types and sees, byte for byte, in line mode with
// Ctrl-C, in character mode switched on through the client's escape, and with --telnet.
// Skipped where the client is not installed.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>

#include "host_harness.h"

namespace hop::test {
namespace {

// Three stations; QQ9ZZ has a frequency and free texts. No locators.
const char kStations[] =
    "QQ0AA    ,1,OK,9310,DI,FN,RM,         ,  1200,      ,      ,,\r\n"
    "QQ0BB    ,1,OK,9310,DI,FN,RM,         ,  1200,      ,      ,,\r\n"
    "QQ9ZZ    ,1,OK,9310,DI,FN,RM,  438.300,  1200,      ,      ,Berg,Info\r\n";
const char kLinks[] = "QQ0AA    ,QQ0BB    ,OK,9402,  9600\r\n";

// What a TCP user gets: UTF-8 and CR LF.
const std::string kAsk = "Bitte Rufzeichen eingeben: ";
const std::string kGreeting = "\r\nHOPWATCH V" HOP_VERSION
                              " - Auskunft \xC3\xBC"
                              "ber das Packet-Radio-Netz\r\n"
                              "\r\n(I)nfo (R)oute (H)ilfe (S)tat (Q)uit\r\nQQ1ABC de QQ9HH >";
const std::string kInfo =
    "\r\n(C)all (F)req (L)oc (P)refix (H)elp (Q)uit (M)ain\r\nQQ1ABC de QQ9HH >";
const std::string kAskStation = "\r\nRufzeichen eingeben >";
const std::string kReport =
    "\r\nInformationen zu QQ9ZZ    (in Betrieb)  Stand: 10/93\r\n"
    "Typ: Digipeater ,  Software: Flexnet ,  Hardware: RMNC\r\n"
    "Locator: unbekannt\r\n"
    "QTH: Berg ,  Infos: Info\r\n"
    "Benutzer-Frequenzen: \r\n  438.300 duplex    1200 Baud\r\n" +
    kInfo;
const std::string kFarewell =
    "\r\n73 und bis zum n\xC3\xA4"
    "chsten mal...\r\n";
const std::string kClosed = "Connection closed by foreign host.\r\n";

std::string TelnetProgram() {
  RunResult r = Run("/bin/sh", {"-c", "command -v telnet"}, "/");
  std::string path = r.out.substr(0, r.out.find('\n'));
  return r.status == 0 && !path.empty() ? path : "";
}

// hophost on a free port with one resident hopwatch behind it, on a small network.
class ResidentHost {
 public:
  explicit ResidentHost(std::vector<std::string> hostArgs = {}) : host(std::move(hostArgs)) {
    WriteFile(host.dir / "Hopwatch.STN", kStations);
    WriteFile(host.dir / "Hopwatch.LNK", kLinks);
    SetMtime(host.dir / "Hopwatch.STN", 1000000);
    SetMtime(host.dir / "Hopwatch.LNK", 1000000);
    EXPECT_EQ(Run(Binary("hopbuild"), {}, host.dir.path()).status, 0);
    RunResult r = RunLeavingBackground(Binary("hopwatch"), {},
                                       {{"HOPHOST", host.socket()}, {"DIGIDATA", host.dir.path()}},
                                       host.dir.path(), "viewer");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(host.LogSays("extension registered"));
  }
  ~ResidentHost() { host.host->Kill(); }  // the viewer ends once the host's socket closes
  HostFixture host;
};

// The telnet client on a pseudo-terminal, as a user runs it; killed when the object goes.
class TelnetClient {
 public:
  TelnetClient(const std::string& program, int port, const std::string& home) {
    std::vector<std::string> env = EnvStrings({{"TERM", "dumb"}, {"HOME", home}});
    pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) Exec(program, {"127.0.0.1", std::to_string(port)}, home, env);
  }
  ~TelnetClient() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  // Keys as the terminal sends them.
  void Type(const std::string& keys) {
    ssize_t n = write(fd_, keys.data(), keys.size());
    (void)n;
  }
  // Reads the screen until `needle` has come after position `from`, or the time is up.
  bool ReadUntil(const std::string& needle, size_t from = 0) {
    return ReadFdUntil(fd_, got, needle, from);
  }
  // Waits until the client has put the terminal into character mode (no line editing, no
  // local echo): it does so only once the host's answer has come, and keys typed before that
  // are echoed by the terminal itself.
  bool AwaitCharacterMode(int timeoutMs = 5000) {
    return WaitFor(
        [&] {
          termios t{};
          return tcgetattr(fd_, &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == 0;
        },
        timeoutMs);
  }
  // Types `keys` and reads until `needle` comes after what was there.
  bool Step(const std::string& keys, const std::string& needle) {
    size_t from = got.size();
    Type(keys);
    return ReadUntil(needle, from);
  }
  // The screen from the host's first word on: the client's own lines before it left out.
  std::string Session() const {
    size_t at = got.find(kAsk);
    return at == std::string::npos ? got : got.substr(at);
  }
  std::string got;

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

#define REQUIRE_TELNET(program)                                                   \
  std::string program = TelnetProgram();                                          \
  if (program.empty())                                                            \
    GTEST_SKIP() << "the telnet client is not installed (Debian package telnet; " \
                    "scripts/setup.sh installs it)";

// Line mode, as the client starts on a port of its choice. Ctrl-C sends IAC IP and DO
// TIMING-MARK, and the client shows nothing until the mark is answered: the next answer must
// still come in full.
TEST(TelnetClient, LineModeCtrlCThenTheNextAnswerShowsInFull) {
  REQUIRE_TELNET(telnet);
  ResidentHost r;
  TelnetClient c(telnet, r.host.port, r.host.dir.path());
  ASSERT_TRUE(c.ReadUntil(kAsk)) << c.got;
  ASSERT_TRUE(c.Step("qq1abc\r", kGreeting)) << c.got;
  ASSERT_TRUE(c.Step("i\r", kInfo)) << c.got;
  ASSERT_TRUE(c.Step("\x03", "^C")) << c.got;
  ASSERT_TRUE(c.Step("c\r", kAskStation)) << c.got;
  ASSERT_TRUE(c.Step("qq9zz\r", kReport)) << c.got;
  ASSERT_TRUE(c.Step("q\r", kClosed)) << c.got;
  // The client echoes what is typed itself; the host adds nothing to it.
  EXPECT_EQ(c.Session(), kAsk + "qq1abc\r\n" + kGreeting + "i\r\n" + kInfo + "^C" + "c\r\n" +
                             kAskStation + "qq9zz\r\n" + kReport + "q\r\n" + kFarewell + kClosed);
}

// "mode character" through the client's escape asks for DO SGA and DO ECHO: the host agrees,
// echoes every key once, and Backspace corrects the call.
TEST(TelnetClient, CharacterModeThroughTheEscapeEchoesOnceAndErases) {
  REQUIRE_TELNET(telnet);
  ResidentHost r;
  TelnetClient c(telnet, r.host.port, r.host.dir.path());
  ASSERT_TRUE(c.ReadUntil(kAsk)) << c.got;
  ASSERT_TRUE(c.Step("\x1d", "telnet> ")) << c.got;
  ASSERT_TRUE(c.Step("mode character\r", "mode character\r\n")) << c.got;
  ASSERT_TRUE(c.AwaitCharacterMode());
  ASSERT_TRUE(c.Step("QQ1X\bABC\r", kGreeting)) << c.got;
  ASSERT_TRUE(c.Step("q\r", kClosed)) << c.got;
  EXPECT_EQ(c.Session(), kAsk + "^]\r\ntelnet> mode character\r\n" + "QQ1X\b \bABC\r\n" +
                             kGreeting + "q\r\n" + kFarewell + kClosed);
  EXPECT_TRUE(r.host.LogSays("user QQ1ABC comes in")) << r.host.log();
}

// With --telnet the client starts in character mode: DEL erases, and Ctrl-C, a raw byte now,
// drops the line being typed; the answers go on in full.
TEST(TelnetClient, TelnetOptionStartsTheClientInCharacterMode) {
  REQUIRE_TELNET(telnet);
  ResidentHost r({"--telnet"});
  TelnetClient c(telnet, r.host.port, r.host.dir.path());
  ASSERT_TRUE(c.ReadUntil(kAsk)) << c.got;
  ASSERT_TRUE(c.AwaitCharacterMode());
  ASSERT_TRUE(
      c.Step("QQ1X\x7f"
             "ABC\r",
             kGreeting))
      << c.got;
  ASSERT_TRUE(c.Step("i\r", kInfo)) << c.got;
  ASSERT_TRUE(c.Step("xyz\x03", "^C\r\n")) << c.got;
  ASSERT_TRUE(c.Step("c\r", kAskStation)) << c.got;
  ASSERT_TRUE(c.Step("qq9zz\r", kReport)) << c.got;
  ASSERT_TRUE(c.Step("q\r", kClosed)) << c.got;
  EXPECT_EQ(c.Session(), kAsk + "QQ1X\b \bABC\r\n" + kGreeting + "i\r\n" + kInfo + "xyz^C\r\n" +
                             "c\r\n" + kAskStation + "qq9zz\r\n" + kReport + "q\r\n" + kFarewell +
                             kClosed);
}

}  // namespace
}  // namespace hop::test
