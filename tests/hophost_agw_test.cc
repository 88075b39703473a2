// hophost's radio users, against a fake TNC on the AGW port: registration, a station's link as
// a user, output in frames of at most --paclen bytes and held while the TNC holds frames, the
// end of a link from either side, a lost TNC, and frames that cannot be.
#include <gtest/gtest.h>

#include <sstream>

#include "agw_fake.h"

namespace hop::test {
namespace {

const std::string kStation = "QQ1ABC-7";

// Until the data ends with `tail` and the question that follows it has been answered.
std::function<bool(const std::vector<TncFrame>&)> Settled(const std::string& tail) {
  return [tail](const std::vector<TncFrame>& got) {
    return DataOf(got).ends_with(tail) && !got.empty() && got.back().kind == 'Y';
  };
}
const std::string kHostCall = "QQ9HOP";
// Until hophost has disconnected the link (its last frame is the disconnect).
bool Disconnected(const std::vector<TncFrame>& got) {
  return !got.empty() && got.back().kind == 'd';
}
bool Never(const std::vector<TncFrame>&) { return false; }

// hophost with --agw on a fake TNC, a TCP port too, and an echoing extension.
class RadioHost {
 public:
  explicit RadioHost(std::vector<std::string> extra = {})
      : host(Args(tnc, extra)), ext(host.socket(), EchoScript) {}
  static std::vector<std::string> Args(const FakeTnc& tnc, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--agw", tnc.address(), "--agw-call", "qq9hop"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  // Accepts hophost's connection and registers; the station is then in at the main prompt.
  void Online() {
    ASSERT_TRUE(tnc.Accept());
    ASSERT_EQ(tnc.Register(), kHostCall);
    ASSERT_TRUE(host.LogSays(": QQ9HOP registered"));
  }
  std::vector<TncFrame> StationComesIn(const std::string& station = kStation) {
    tnc.Connect(station, kHostCall);
    return tnc.Serve(0, Settled(" >"));
  }
  FakeTnc tnc;
  HostFixture host;
  FakeExtension ext;
};

TEST(HophostRadio, RegistersAndServesAStationsLinkAsAUser) {
  RadioHost r({"--paclen", "40"});
  ASSERT_TRUE(r.ext.registered());
  r.Online();
  std::string where = "TNC " + r.tnc.address();
  EXPECT_TRUE(r.host.LogSays(where + " connected\n"));
  EXPECT_TRUE(r.host.LogSays(where + " version 2005.127\n"));
  EXPECT_TRUE(r.host.LogSays(where + " ports 2;Port1 fake radio;Port2 other;\n"));

  std::vector<TncFrame> greeting = r.StationComesIn();
  // The call comes from the link; code page 437 and CR; %y is the call on the air by default.
  EXPECT_EQ(DataOf(greeting), "\rHallo\r\rQQ1ABC-7 de QQ9HH >");
  ASSERT_FALSE(greeting.empty());
  for (const TncFrame& f : greeting) {
    EXPECT_EQ(f.port, 0);
    EXPECT_EQ(f.from, kHostCall);
    EXPECT_EQ(f.to, kStation);
    if (f.kind == 'D') {
      EXPECT_EQ(f.pid, 0xF0);
    }
  }
  EXPECT_TRUE(r.host.LogSays("user QQ1ABC-7 comes in"));

  // A line in two pieces, as I frames split it; the answer in frames of 40, 40 and the rest.
  std::string line(100, 'x');
  r.tnc.Data(kStation, kHostCall, "Ech\xE4 " + line.substr(0, 30));
  r.tnc.Data(kStation, kHostCall, line.substr(30) + "\r");
  std::vector<TncFrame> answer = r.tnc.Serve(0, Settled(">"));
  std::string expected = "\rEcho Ech\xE4 " + line + "\rQQ1ABC-7>";
  EXPECT_EQ(DataOf(answer), expected);
  std::vector<size_t> sizes;
  for (const TncFrame& f : answer)
    if (f.kind == 'D') sizes.push_back(f.data.size());
  EXPECT_EQ(sizes, (std::vector<size_t>{40, 40, 40, expected.size() - 120}));
  EXPECT_EQ(r.ext.entries().back(), (EntryFrame{2, "Ech\xE4 " + line + "\r"}));

  // Q: the farewell, and the link is disconnected only once the TNC holds none of its frames.
  r.tnc.Data(kStation, kHostCall, "Q\r");
  std::vector<TncFrame> end = r.tnc.Serve(2, [&](const auto& got) { return got.size() >= 4; });
  EXPECT_EQ(DataOf(end), "\r73\r");
  for (const TncFrame& f : end) EXPECT_NE(f.kind, 'd');
  end = r.tnc.Serve(0, [&](const auto& got) { return !got.empty() && got.back().kind == 'd'; });
  ASSERT_FALSE(end.empty());
  EXPECT_EQ(end.back().kind, 'd');
  EXPECT_EQ(end.back().from, kHostCall);
  EXPECT_EQ(end.back().to, kStation);
  EXPECT_TRUE(r.host.LogSays("user QQ1ABC-7 leaves"));
}

TEST(HophostRadio, CharsetAndLineEndOfRadioUsersAreSettable) {
  RadioHost r({"--agw-charset", "utf-8", "--agw-eol", "crlf"});
  r.Online();
  EXPECT_EQ(DataOf(r.StationComesIn()), "\r\nHallo\r\n\r\nQQ1ABC-7 de QQ9HH >");
  r.tnc.Data(kStation, kHostCall, "\xC3\xA4\r");  // UTF-8 in, code page 437 to the extension
  EXPECT_EQ(DataOf(r.tnc.Serve(0, Settled(">"))), "\r\nEcho \xC3\xA4\r\nQQ1ABC-7>");
  EXPECT_EQ(r.ext.entries().back(), (EntryFrame{2, "\x84\r"}));
}

TEST(HophostRadio, OutputIsHeldWhileTheTncHoldsFourFrames) {
  RadioHost r({"--paclen", "40"});
  r.Online();
  r.StationComesIn();
  std::string line(200, 'y');
  std::string expected = "\rEcho " + line + "\rQQ1ABC-7>";  // 216 bytes: six frames
  r.tnc.Data(kStation, kHostCall, line + "\r");
  // The TNC says four are outstanding: four frames went, then only questions, twice a second.
  std::vector<TncFrame> first =
      r.tnc.Serve(4, [&](const auto& got) { return DataOf(got).size() >= 160; });
  std::vector<TncFrame> held = r.tnc.Serve(
      4, [](const auto&) { return false; }, 1600);
  EXPECT_EQ(DataOf(first), expected.substr(0, 160));
  EXPECT_EQ(DataOf(held), "");
  EXPECT_GE(held.size(), 2u);
  EXPECT_LE(held.size(), 5u);
  for (const TncFrame& f : held) EXPECT_EQ(f.kind, 'Y');
  // Three acknowledged: the rest, 40 and 16 bytes.
  std::vector<TncFrame> rest =
      r.tnc.Serve(1, [&](const auto& got) { return DataOf(got).size() >= 56; });
  EXPECT_EQ(DataOf(rest), expected.substr(160));
}

TEST(HophostRadio, StationDisconnectsAndTheNextUserGetsTheExtension) {
  RadioHost r;
  r.Online();
  r.StationComesIn();
  r.tnc.Data(kStation, kHostCall, "eins\r");
  r.tnc.Serve(0, Settled(">"));
  r.tnc.Disconnected(kStation, kHostCall);
  ASSERT_TRUE(r.host.LogSays("user QQ1ABC-7 leaves"));
  // The same station again: a session of its own, and the link is not disconnected twice.
  std::vector<TncFrame> again = r.StationComesIn();
  EXPECT_EQ(DataOf(again), "\rHallo\r\rQQ1ABC-7 de QQ9HH >");
  for (const TncFrame& f : again) EXPECT_NE(f.kind, 'd');
  std::vector<EntryFrame> seen = r.ext.entries();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2], (EntryFrame{1, ""}));
}

// A station that quits and calls again before its farewell has been acknowledged (its side of
// the link went down and up while the TNC still held the last frames): the old link is given
// up without a disconnect, which would end the new one, and the station gets a session of its
// own with its greeting.
TEST(HophostRadio, AStationThatCallsAgainBeforeItsFarewellIsAcknowledgedIsGreeted) {
  RadioHost r;
  r.Online();
  r.StationComesIn();
  r.tnc.Data(kStation, kHostCall, "Q\r");
  std::vector<TncFrame> held = r.tnc.Serve(2, Settled("\r73\r"));
  EXPECT_EQ(DataOf(held), "\r73\r");
  ASSERT_TRUE(r.host.LogSays("user QQ1ABC-7 leaves (quit, "));
  std::vector<TncFrame> again = r.StationComesIn();
  EXPECT_EQ(DataOf(again), "\rHallo\r\rQQ1ABC-7 de QQ9HH >");
  r.tnc.Data(kStation, kHostCall, "X\r");
  std::vector<TncFrame> answer = r.tnc.Serve(0, Settled(">"));
  EXPECT_EQ(DataOf(answer), "\rEcho X\rQQ1ABC-7>");
  for (const std::vector<TncFrame>* frames : {&held, &again, &answer})
    for (const TncFrame& f : *frames) EXPECT_NE(f.kind, 'd');
  EXPECT_EQ(r.ext.entries(), (std::vector<EntryFrame>{{1, ""}, {2, "Q\r"}, {1, ""}, {2, "X\r"}}));
}

// A TNC may report links to calls that are not ours: another SSID of our call, or a call of
// another program on the same TNC. They are not taken (nothing is sent to them, not even a
// disconnect, which would end the link of whoever it belongs to), and the data and the end of
// such a link do not reach our user with the same call. Our own call counts however the TNC
// writes it: in lower case, or with SSID 0.
TEST(HophostRadio, OnlyALinkToOurCallIsTaken) {
  RadioHost r;
  r.Online();
  for (const char* to : {"QQ9HOP-1", "QQ9HOPX", "QQ9HO", "QQ8ABC", ""}) {
    SCOPED_TRACE(to);
    r.tnc.Connect("QQ2ABC", to);
    r.tnc.Data("QQ2ABC", to, "Q\r");
    EXPECT_TRUE(r.host.LogSays(std::string("link from QQ2ABC to ") + to +
                               " passed over: not "
                               "for QQ9HOP"))
        << r.host.log();
  }
  EXPECT_TRUE(r.tnc.Serve(0, Never, 300).empty());
  EXPECT_EQ(r.host.log().find("user QQ2ABC"), std::string::npos) << r.host.log();
  EXPECT_TRUE(r.ext.entries().empty());

  for (const char* ours : {"qq9hop", "QQ9HOP-0"}) {
    SCOPED_TRACE(ours);
    r.tnc.Connect(kStation, ours);
    EXPECT_EQ(DataOf(r.tnc.Serve(0, Settled(" >"))), "\rHallo\r\rQQ1ABC-7 de QQ9HH >");
    // The same station on a link to another call: its data and its end are not our user's.
    r.tnc.Connect(kStation, "QQ8ABC");
    r.tnc.Data(kStation, "QQ8ABC", "fremd\r");
    r.tnc.Disconnected(kStation, "QQ8ABC");
    r.tnc.Data(kStation, ours, "eigen\r");
    EXPECT_EQ(DataOf(r.tnc.Serve(0, Settled(">"))), "\rEcho eigen\rQQ1ABC-7>");
    r.tnc.Disconnected(kStation, ours);
    ASSERT_TRUE(WaitFor([&] {
      std::string log = r.host.log();
      size_t n = 0;
      for (size_t at = log.find("user QQ1ABC-7 leaves (left"); at != std::string::npos;
           at = log.find("user QQ1ABC-7 leaves (left", at + 1))
        ++n;
      return n == (std::string(ours) == "qq9hop" ? 1u : 2u);
    })) << r.host.log();
  }
  std::vector<EntryFrame> seen = r.ext.entries();
  EXPECT_EQ(seen, (std::vector<EntryFrame>{{1, ""}, {2, "eigen\r"}, {1, ""}, {2, "eigen\r"}}));
}

TEST(HophostRadio, ACallThatFailsTheCheckIsToldAndDisconnected) {
  RadioHost r;
  r.Online();
  std::string bad = "QQ1ABCD-15";  // ten characters fill the field
  r.tnc.Connect(bad, kHostCall);
  std::vector<TncFrame> got =
      r.tnc.Serve(0, [](const auto& got) { return !got.empty() && got.back().kind == 'd'; });
  EXPECT_EQ(DataOf(got), "Ung\x81ltiges Rufzeichen.\r");
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().kind, 'd');
  EXPECT_EQ(got.back().to, bad);
  EXPECT_EQ(r.ext.entries().size(), 0u);
}

TEST(HophostRadio, TncLostAndRegainedWithAGrowingDelayTcpUsersGoOn) {
  RadioHost r;
  r.Online();
  TcpUser tcp(r.host.port);
  ASSERT_TRUE(tcp.ReadUntil("Bitte Rufzeichen eingeben: "));
  r.StationComesIn();
  tcp.Send("QQ2TCP\r");  // waits: the station is inside
  ASSERT_TRUE(tcp.ReadUntil("gerade belegt"));

  r.tnc.CloseClient();
  std::string where = "TNC " + r.tnc.address();
  ASSERT_TRUE(r.host.LogSays(where + ": connection closed, next try in 1 s"));  // all was read
  // The station's session ends; the TCP user gets the extension and is served as before.
  ASSERT_TRUE(tcp.ReadUntil("QQ2TCP de QQ9HH >"));
  tcp.Send("zwei\r");
  ASSERT_TRUE(tcp.ReadUntil("Echo zwei\r\nQQ2TCP>"));
  EXPECT_TRUE(r.host.LogSays("user QQ1ABC-7 leaves"));

  // Connections that end before the registration: the delay doubles each time.
  int64_t t0 = NowMs();
  ASSERT_TRUE(r.tnc.Accept(3000));
  int64_t t1 = NowMs();
  r.tnc.CloseClient();
  ASSERT_TRUE(r.tnc.Accept(5000));
  int64_t t2 = NowMs();
  r.tnc.CloseClient();
  ASSERT_TRUE(r.host.LogSays(", next try in 2 s"));
  ASSERT_TRUE(r.host.LogSays(", next try in 4 s"));
  EXPECT_LT(t1 - t0, 2500);
  EXPECT_GE(t2 - t1, 1500);
  ASSERT_TRUE(r.tnc.Accept(8000));
  EXPECT_GE(NowMs() - t2, 3000);
  // Registered again: a station comes in and waits for the TCP user, who is still served.
  ASSERT_EQ(r.tnc.Register(), kHostCall);
  r.tnc.Connect("QQ3NEW", kHostCall);
  EXPECT_EQ(DataOf(r.tnc.Serve(0, Settled("Reihe.\r"))),
            "Das Programm ist gerade belegt. Bitte warten Sie, Sie kommen gleich an die Reihe.\r");
  tcp.Send("drei\rQ\r");
  EXPECT_TRUE(tcp.ReadToEnd());
  EXPECT_NE(tcp.got.find("Echo drei\r\nQQ2TCP>"), std::string::npos);
  EXPECT_EQ(DataOf(r.tnc.Serve(0, Settled(" >"))), "\rHallo\r\rQQ3NEW de QQ9HH >");
  // After a registration the delay starts small again.
  r.tnc.CloseClient();
  int64_t t3 = NowMs();
  ASSERT_TRUE(r.tnc.Accept(3000));
  EXPECT_LT(NowMs() - t3, 2500);
}

TEST(HophostRadio, ARefusedCallIsTriedAgainLater) {
  RadioHost r;
  ASSERT_TRUE(r.tnc.Accept());
  ASSERT_EQ(r.tnc.Register(/*accept=*/false), kHostCall);
  ASSERT_TRUE(r.tnc.ClosedByHost());
  EXPECT_TRUE(r.host.LogSays(": the call QQ9HOP is refused, next try in 1 s"));
  ASSERT_TRUE(r.tnc.Accept(3000));
  ASSERT_EQ(r.tnc.Register(), kHostCall);
  EXPECT_EQ(DataOf(r.StationComesIn()), "\rHallo\r\rQQ1ABC-7 de QQ9HH >");
}

TEST(HophostRadio, AFrameWithABadLengthIsRefusedAndTheTncReopened) {
  RadioHost r;
  r.Online();
  r.StationComesIn();
  struct Case {
    char kind;
    uint32_t length;
  } cases[] = {{'D', 4097}, {'D', 0xFFFFFFFF}, {'Y', 8}, {'X', 0}, {'R', 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + " " + std::to_string(c.length));
    // A frame that cannot be, then a connect that must not be read.
    r.tnc.SendRaw(TncBytes({0, c.kind, 0, kStation, kHostCall, ""}, c.length) +
                  TncBytes({0, 'C', 0, "QQ2XYZ", kHostCall, "*** CONNECTED\r"}));
    ASSERT_TRUE(r.tnc.ClosedByHost());
    ASSERT_TRUE(r.tnc.Accept(3000));
    ASSERT_EQ(r.tnc.Register(), kHostCall);
  }
  EXPECT_TRUE(r.host.LogSays("malformed frame, next try in 1 s"));
  EXPECT_TRUE(r.host.LogSays("user QQ1ABC-7 leaves"));
  EXPECT_EQ(r.host.log().find("QQ2XYZ"), std::string::npos);
}

TEST(HophostRadio, TheBoundOnUnsentOutputHoldsOnTheAir) {
  // An extension that answers a line with more than a megabyte; the TNC acknowledges nothing.
  FakeTnc tnc;
  HostFixture host(RadioHost::Args(tnc, {}));
  FakeExtension ext(host.socket(), [](const EntryFrame& e) -> FakeExtension::Reply {
    if (e.Slot == 1) return {{Text("%c>", 1)}, 0};
    return {std::vector<OutputFrame>(4300, Text(std::string(254, 'z') + "\r")), 0};
  });
  ASSERT_TRUE(tnc.Accept());
  ASSERT_EQ(tnc.Register(), kHostCall);
  tnc.Connect(kStation, kHostCall);
  tnc.Serve(0, Settled("QQ1ABC-7>"));
  tnc.Data(kStation, kHostCall, "mehr\r");
  std::vector<TncFrame> got = tnc.Serve(
      4, [](const auto& got) { return !got.empty() && got.back().kind == 'd'; }, 20000);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().kind, 'd');
  EXPECT_EQ(DataOf(got).size(), 4u * 128);  // never more than four frames outstanding
  EXPECT_TRUE(host.LogSays("user QQ1ABC-7 leaves"));
}

TEST(HophostRadio, AStationTooFarAheadOfItsAnswersIsDisconnected) {
  // Input from the air cannot be held back at the TNC as a TCP user's is held in the kernel.
  RadioHost r;
  r.Online();
  r.StationComesIn();
  std::string many;
  for (int i = 0; i < 300; ++i) many += "x\r";
  r.tnc.Data(kStation, kHostCall, many);
  std::vector<TncFrame> got =
      r.tnc.Serve(0, [](const auto& got) { return !got.empty() && got.back().kind == 'd'; });
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().kind, 'd');
  EXPECT_TRUE(r.host.LogSays("user QQ1ABC-7 sends more than is handled"));
}

TEST(HophostRadio, AHostThatIsStoppedDisconnectsItsRadioLinks) {
  // Otherwise the TNC drops them without a word and the stations wait until they give up.
  RadioHost r;
  r.Online();
  r.StationComesIn();
  ASSERT_EQ(kill(r.host.host->pid(), SIGTERM), 0);
  std::vector<TncFrame> got =
      r.tnc.Serve(0, [](const auto& got) { return !got.empty() && got.back().kind == 'd'; });
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().kind, 'd');
  EXPECT_EQ(got.back().to, kStation);
  EXPECT_EQ(r.host.host->Wait(), 0);
}

// An idle host sleeps in poll with a radio user inside as with any other user, and so it does
// while it waits for a TNC that does not answer.
TEST(HophostRadio, IdleHostWithARadioUserInsideSleeps) {
  RadioHost r;
  r.Online();
  r.StationComesIn();
  EXPECT_LT(CpuShareOver(r.host.host->pid(), 3000), 0.1);
  r.tnc.Data(kStation, kHostCall, "X\r");
  EXPECT_EQ(DataOf(r.tnc.Serve(0, Settled(">"))), "\rEcho X\rQQ1ABC-7>");
  r.tnc.CloseClient();
  ASSERT_TRUE(r.host.LogSays("user QQ1ABC-7 leaves"));
  EXPECT_LT(CpuShareOver(r.host.host->pid(), 3000), 0.1);
}

// --login-timeout is for users who are asked for their call; a radio user's call comes with the
// link. --idle-timeout holds for radio users as for any other: told, and the link disconnected.
TEST(HophostRadio, IdleTimeoutHoldsForRadioUsersTheLoginTimeoutDoesNot) {
  RadioHost r({"--login-timeout", "1", "--idle-timeout", "3"});
  r.Online();
  r.StationComesIn();
  std::vector<TncFrame> quiet = r.tnc.Serve(0, Never, 1600);
  EXPECT_TRUE(quiet.empty());  // past the login timeout: nothing said, nothing disconnected
  r.tnc.Data(kStation, kHostCall, "X\r");
  ASSERT_EQ(DataOf(r.tnc.Serve(0, Settled(">"))), "\rEcho X\rQQ1ABC-7>");
  int64_t active = NowMs();
  std::vector<TncFrame> end = r.tnc.Serve(0, Disconnected, 8000);
  EXPECT_GE(NowMs() - active, 2500);
  EXPECT_EQ(DataOf(end),
            "\rZeit abgelaufen: zu lange keine Eingabe. Die Verbindung wird beendet.\r");
  ASSERT_TRUE(Disconnected(end));
  EXPECT_EQ(end.back().to, kStation);
  EXPECT_TRUE(r.host.LogSays("user QQ1ABC-7 leaves (idle timeout, "));
}

// Radio users count towards --max-users like the others: a station beyond it is told and
// disconnected, a TCP user beyond it is sent away, and a place that comes free is taken again.
TEST(HophostRadio, RadioUsersCountTowardsMaxUsers) {
  RadioHost r({"--max-users", "2"});
  r.Online();
  r.StationComesIn();
  TcpUser tcp(r.host.port);
  ASSERT_TRUE(tcp.ReadUntil("Bitte Rufzeichen eingeben: "));
  r.tnc.Connect("QQ2TOO", kHostCall);
  std::vector<TncFrame> refused = r.tnc.Serve(0, Disconnected);
  EXPECT_EQ(DataOf(refused), "Zu viele Benutzer. Bitte versuchen Sie es sp\x84ter wieder.\r");
  ASSERT_TRUE(Disconnected(refused));
  EXPECT_EQ(refused.back().to, "QQ2TOO");
  TcpUser extra(r.host.port);
  ASSERT_TRUE(extra.ReadToEnd());
  EXPECT_EQ(extra.got, "Zu viele Benutzer. Bitte versuchen Sie es sp\xC3\xA4ter wieder.\r\n");
  EXPECT_EQ(r.ext.entries().size(), 1u);
  r.tnc.Disconnected(kStation, kHostCall);
  ASSERT_TRUE(r.host.LogSays("user QQ1ABC-7 leaves"));
  EXPECT_EQ(DataOf(r.StationComesIn("QQ2TOO")), "\rHallo\r\rQQ2TOO de QQ9HH >");
}

// Stations that come and go in one burst, more of them than --max-users: one that has gone
// no longer counts, so none is refused while nobody is connected.
TEST(HophostRadio, StationsAlreadyGoneDoNotCountTowardsMaxUsers) {
  RadioHost r({"--max-users", "4"});
  r.Online();
  std::string burst;
  for (int i = 0; i < 40; ++i) {
    std::string station = "QQ" + std::to_string(i) + "AB";
    burst += TncBytes({0, 'C', 0, station, kHostCall, "*** CONNECTED\r"}) +
             TncBytes({0, 'd', 0, station, kHostCall, "*** DISCONNECTED\r"});
  }
  r.tnc.SendRaw(burst);
  ASSERT_TRUE(r.host.LogSays("user QQ39AB leaves (left, ")) << r.host.log();
  std::string log = r.host.log();
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  size_t in = 0;
  for (size_t at = log.find(" comes in from "); at != std::string::npos;
       at = log.find(" comes in from ", at + 1))
    ++in;
  EXPECT_EQ(in, 40u);
  // The places are free: a station that stays is served.
  EXPECT_EQ(DataOf(r.StationComesIn()), "\rHallo\r\rQQ1ABC-7 de QQ9HH >");
}

// With several viewers a radio user is assigned like any other user: to a free viewer, else to
// the next that comes free, first come first served, TCP and radio users alike.
TEST(HophostRadio, RadioUsersGoToFreeViewersAndWaitTheirTurn) {
  FakeTnc tnc;
  HostFixture host(RadioHost::Args(tnc, {}));
  FakeExtension a(host.socket(), NamedEcho("A"));
  FakeExtension b(host.socket(), NamedEcho("B"));
  ASSERT_TRUE(a.registered() && b.registered());
  ASSERT_TRUE(tnc.Accept());
  ASSERT_EQ(tnc.Register(), kHostCall);
  TcpUser first(host.port);
  first.Send("QQ1AAA\r");
  ASSERT_TRUE(first.ReadUntil("\r\nA\r\nQQ1AAA>"));
  tnc.Connect(kStation, kHostCall);
  EXPECT_EQ(DataOf(tnc.Serve(0, Settled("QQ1ABC-7>"))), "\rB\rQQ1ABC-7>");
  // Both busy: a second station waits, then a TCP user after it.
  tnc.Connect("QQ3NEW", kHostCall);
  const std::string busy =
      "Das Programm ist gerade belegt. Bitte warten Sie, Sie kommen gleich an die Reihe.\r";
  EXPECT_EQ(DataOf(tnc.Serve(0, Settled(busy))), busy);
  tnc.Data("QQ3NEW", kHostCall, "vorab\r");
  TcpUser last(host.port);
  last.Send("QQ1CCC\r");
  ASSERT_TRUE(last.ReadUntil("Reihe.\r\n"));
  // A comes free: the station that waited longest goes in, with the line it typed ahead.
  first.Send("Q\r");
  ASSERT_TRUE(first.ReadToEnd());
  EXPECT_EQ(DataOf(tnc.Serve(0, Settled("A vorab\rQQ3NEW>"))), "\rA\rQQ3NEW>\rA vorab\rQQ3NEW>");
  EXPECT_FALSE(last.ReadUntil("QQ1CCC>", 300));
  // The first station disconnects: B takes the TCP user.
  tnc.Disconnected(kStation, kHostCall);
  ASSERT_TRUE(last.ReadUntil("\r\nB\r\nQQ1CCC>"));
  EXPECT_EQ(a.entries(), (std::vector<EntryFrame>{{1, ""}, {2, "Q\r"}, {1, ""}, {2, "vorab\r"}}));
  EXPECT_EQ(b.entries(), (std::vector<EntryFrame>{{1, ""}, {1, ""}}));
}

// How a radio session ended, in the log: Q, the station disconnects, the TNC is lost, the idle
// timeout, the viewer goes; and the links that are refused.
TEST(HophostRadio, TheLogSaysHowEachRadioSessionEnded) {
  struct Case {
    std::string name;
    std::function<void(RadioHost&)> end;
    std::string logged;
  } cases[] = {
      {"quit", [](RadioHost& r) { r.tnc.Data(kStation, kHostCall, "Q\r"); },
       "user QQ1ABC-7 leaves (quit, "},
      {"station disconnects", [](RadioHost& r) { r.tnc.Disconnected(kStation, kHostCall); },
       "user QQ1ABC-7 leaves (left, "},
      {"TNC lost", [](RadioHost& r) { r.tnc.CloseClient(); }, "user QQ1ABC-7 leaves (gone, "},
      {"idle", [](RadioHost&) {}, "user QQ1ABC-7 leaves (idle timeout, "},
      {"viewer gone", [](RadioHost& r) { r.ext.Stop(); }, "user QQ1ABC-7 leaves (extension gone, "},
      {"bad call", [](RadioHost& r) { r.tnc.Connect("QQ1ABCD-15", kHostCall); },
       "user from QQ1ABCD-15 on radio port 1 refused (bad call sign)"},
      {"too many", [](RadioHost& r) { r.tnc.Connect("QQ2TOO", kHostCall); },
       "user from QQ2TOO on radio port 1 refused (too many users)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RadioHost r({"--idle-timeout", "1", "--max-users", "1"});
    r.Online();
    r.StationComesIn();
    c.end(r);
    r.tnc.Serve(0, Never, 300);  // answers what hophost asks meanwhile
    EXPECT_TRUE(r.host.LogSays(c.logged, 3000)) << r.host.log();
  }
}

// A radio user's connection in the log: the peer is the station's call on the radio port.
TEST(HophostRadio, TheLogNamesTheStationAndItsRadioPort) {
  RadioHost r;
  r.Online();
  r.tnc.Connect(kStation, kHostCall, 1);
  r.tnc.Serve(0, Settled(" >"));
  r.tnc.Send({1, 'd', 0, kStation, kHostCall, "*** DISCONNECTED\r"});
  ASSERT_TRUE(r.host.LogSays("user QQ1ABC-7 leaves"));
  std::string lines;
  std::istringstream log(MaskLog(r.host.log()));
  for (std::string line; std::getline(log, line);)
    if (line.find("radio port") != std::string::npos) lines += line + "\n";
  EXPECT_EQ(lines,
            "T hophost: connection from QQ1ABC-7 on radio port 2\n"
            "T hophost: user QQ1ABC-7 comes in from QQ1ABC-7 on radio port 2\n"
            "T hophost: user QQ1ABC-7 leaves (left, # s) from QQ1ABC-7 on radio port 2\n");
}

TEST(HophostRadio, OptionErrors) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--agw", "127.0.0.1:8000"}, "hophost: --agw and --agw-call go together\n"},
      {{"--port", "0", "--agw-call", "QQ9HOP"}, "hophost: --agw and --agw-call go together\n"},
      {{"--agw", "127.0.0.1", "--agw-call", "QQ9HOP"}, "hophost: bad value for --agw: 127.0.0.1\n"},
      {{"--agw", ":8000", "--agw-call", "QQ9HOP"}, "hophost: bad value for --agw: :8000\n"},
      {{"--agw", "h:0", "--agw-call", "QQ9HOP"}, "hophost: bad value for --agw: h:0\n"},
      {{"--agw", "h:1", "--agw-call", "QQ9HOPX"}, "hophost: bad value for --agw-call: QQ9HOPX\n"},
      {{"--agw", "h:1", "--agw-call", "QQ9-16"}, "hophost: bad value for --agw-call: QQ9-16\n"},
      {{"--agw", "h:1", "--agw-call", "QQ9/P"}, "hophost: bad value for --agw-call: QQ9/P\n"},
      {{"--agw", "h:1", "--agw-call", "QQ9", "--paclen", "257"},
       "hophost: bad value for --paclen: 257\n"},
      {{"--agw", "h:1", "--agw-call", "QQ9", "--agw-eol", "x"},
       "hophost: bad value for --agw-eol: x\n"},
  };
  for (const auto& c : cases) {
    RunResult r = test::Run(Binary("hophost"), c.args, dir.path(), {{"HOPHOST", dir / "s"}});
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.err, c.err + "Try hophost --help.\n");
  }
}

}  // namespace
}  // namespace hop::test
