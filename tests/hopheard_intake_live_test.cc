// hopheard's live sources against fake TNCs: AGW raw monitoring (the queries, `k`, the K
// frames), KISS over TCP, a TNC lost and tried again with a growing delay, frames that cannot
// be; SIGTERM with everything heard in the database; no CPU while nothing is heard; memory
// that stays flat while millions of frames are heard.
#include <gtest/gtest.h>

#include "agw_fake.h"
#include "hopheard_intake_harness.h"

#if defined(__has_feature)
#define HOP_HAS_FEATURE(x) __has_feature(x)
#else
#define HOP_HAS_FEATURE(x) 0
#endif

namespace hop::test {
namespace {

const Env kUtc{{"TZ", "UTC"}};

// NODES broadcast of QQ1KN (KNOT) hearing QQ2AB directly at 200, written out byte by byte.
const std::string kNodes =
    Hex("9c 9e 88 8a a6 40 e0  a2 a2 62 96 9c 40 61  03 cf  ff 4b 4e 4f 54 20 20 "
        "a2 a2 64 82 84 40 60  41 42 20 20 20 20  a2 a2 64 82 84 40 60  c8");
// A beacon of QQ5XY-7 to ID.
const std::string kBeacon = Hex("92 88 40 40 40 40 e0  a2 a2 6a b0 b2 40 6f  03 f0  68 69");

// hopheard running in the background, its log in a file of the test's folder.
class Heard {
 public:
  Heard(const TempDir& dir, const std::vector<std::string>& args)
      : db(dir / "heard.db"),
        log_(dir / "heard.log"),
        process_(Binary("hopheard"), With(args), kUtc, log_) {}
  std::vector<std::string> With(std::vector<std::string> args) const {
    args.push_back("--db");
    args.push_back(db);
    return args;
  }
  std::string Log() const { return FileExists(log_) ? ReadFile(log_) : ""; }
  bool LogSays(const std::string& text, int timeoutMs = 5000) const {
    return WaitFor([&] { return Log().find(text) != std::string::npos; }, timeoutMs);
  }
  std::optional<int> Stop(int sig = SIGTERM) {
    kill(process_.pid(), sig);
    return process_.Wait(10000);
  }
  Process& process() { return process_; }
  const std::string db;

 private:
  std::string log_;
  Process process_;
};

// The queries hopheard sends a TNC when it connects, in order: version, ports, the call when
// one is given, raw monitoring.
std::string Queries(FakeTnc& tnc, int count) {
  std::string kinds;
  for (int i = 0; i < count; ++i) {
    std::optional<TncFrame> f = tnc.Read();
    if (!f) break;
    kinds += f->kind;
    if (f->kind == 'X') kinds += "(" + f->from + ")";
    if (!f->data.empty()) kinds += "+data";
  }
  return kinds;
}

void Answer(FakeTnc& tnc) {
  tnc.Send({0, 'R', 0, "", "", Le32(2005) + Le32(127)});
  tnc.Send({0, 'G', 0, "", "", std::string("1;Port1 fake radio;\0", 20)});
}

TEST(HeardLive, AgwMonitorsRawFramesAndSigtermLeavesThemInTheDatabase) {
  TempDir dir;
  FakeTnc tnc;
  Heard heard(dir, {"--agw", tnc.address(), "-v"});
  ASSERT_TRUE(tnc.Accept());
  EXPECT_EQ(Queries(tnc, 3), "RGk");
  Answer(tnc);
  const std::string where = "TNC " + tnc.address();
  EXPECT_TRUE(
      heard.LogSays("hopheard: database " + heard.db + ", hearing AGW " + tnc.address() + "\n"));
  EXPECT_TRUE(heard.LogSays(where + " connected\n"));
  EXPECT_TRUE(heard.LogSays(where + " version 2005.127, monitoring every frame heard\n"));
  EXPECT_TRUE(heard.LogSays(where + " ports 1;Port1 fake radio;\n"));
  // A K frame: the TNC's port and command byte, then the frame; a frame of radio port 1 too.
  tnc.Send({0, 'K', 0, "QQ1KN", "NODES", std::string(1, '\0') + kNodes});
  tnc.Send({1, 'K', 0, "QQ5XY-7", "ID", std::string(1, '\x10') + kBeacon});
  // Within about a second the frames are in, while hopheard still runs.
  EXPECT_TRUE(WaitFor(
      [&] { return Sql(heard.db, "SELECT count FROM tally WHERE kind = 'frames'") == "2\n"; },
      5000));
  EXPECT_TRUE(heard.LogSays("hopheard: NODES from QQ1KN (KNOT): 1 entry\n"));
  tnc.Send({0, 'K', 0, "QQ5XY-7", "ID", std::string(1, '\0') + kBeacon});
  EXPECT_TRUE(WaitFor(
      [&] { return Sql(heard.db, "SELECT count FROM tally WHERE kind = 'frames'") == "3\n"; },
      5000));
  EXPECT_EQ(heard.Stop(), 0);
  EXPECT_EQ(Sql(heard.db, "SELECT call, coalesce(alias, '-'), frames FROM station ORDER BY call"),
            "QQ1KN|KNOT|1\nQQ2AB|AB|0\nQQ5XY-7|-|2\n");
  EXPECT_EQ(Sql(heard.db, "SELECT call_a, call_b, quality, reporter FROM link"),
            "QQ1KN|QQ2AB|200|QQ1KN\n");
  EXPECT_TRUE(heard.LogSays(
      "hopheard: ends (SIGTERM), all written; heard since the start: 3 frames, 1 NODES "
      "broadcast with 1 entry\n"));
}

// The frames heard just before the signal are in: 499 beacons and, last, a NODES broadcast,
// whose line in the log (-v) says that all were heard; the signal follows at once, before the
// batch's second is up.
TEST(HeardLive, EveryFrameHeardBeforeSigtermIsInTheDatabase) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    FakeTnc tnc;
    Heard heard(dir, {"--agw", tnc.address(), "-v"});
    ASSERT_TRUE(tnc.Accept());
    ASSERT_EQ(Queries(tnc, 3), "RGk");
    Answer(tnc);
    ASSERT_TRUE(heard.LogSays("monitoring every frame heard"));
    std::string burst;
    for (int i = 0; i < 499; ++i)
      burst += TncBytes({0, 'K', 0, "QQ5XY-7", "ID", std::string(1, '\0') + kBeacon});
    burst += TncBytes({0, 'K', 0, "QQ1KN", "NODES", std::string(1, '\0') + kNodes});
    tnc.SendRaw(burst);
    ASSERT_TRUE(heard.LogSays("NODES from QQ1KN"));
    EXPECT_EQ(heard.Stop(sig), 0);
    EXPECT_EQ(Sql(heard.db, "SELECT call, frames FROM station ORDER BY call"),
              "QQ1KN|1\nQQ2AB|0\nQQ5XY-7|499\n");
  }
}

TEST(HeardLive, ACallIsRegisteredWhenGivenARefusedOneIsTriedAgain) {
  TempDir dir;
  FakeTnc tnc;
  Heard heard(dir, {"--agw", tnc.address(), "--call", "qq9hrd-3"});
  ASSERT_TRUE(tnc.Accept());
  EXPECT_EQ(Queries(tnc, 4), "RGX(QQ9HRD-3)k");
  Answer(tnc);
  tnc.Send({0, 'X', 0, "QQ9HRD-3", "", std::string(1, '\0')});
  EXPECT_TRUE(heard.LogSays(": the call QQ9HRD-3 is refused, next try in 1 s\n"));
  ASSERT_TRUE(tnc.Accept());
  EXPECT_EQ(Queries(tnc, 4), "RGX(QQ9HRD-3)k");
  Answer(tnc);
  tnc.Send({0, 'X', 0, "QQ9HRD-3", "", std::string(1, '\1')});
  EXPECT_TRUE(heard.LogSays("TNC " + tnc.address() + ": QQ9HRD-3 registered\n"));
}

// Lost TNCs are tried again after 1 s, 2 s, 4 s ...; one that answered starts again at 1 s.
TEST(HeardLive, ALostTncIsTriedAgainWithAGrowingDelay) {
  TempDir dir;
  FakeTnc tnc;
  Heard heard(dir, {"--agw", tnc.address()});
  const std::string where = "TNC " + tnc.address();
  // Closed before any answer (its queries read, so that the close is an orderly one).
  // hopheard sees each close after it happened: the next try comes no sooner than the delay.
  ASSERT_TRUE(tnc.Accept());
  Queries(tnc, 3);
  int64_t closed = NowMs();
  tnc.CloseClient();
  EXPECT_TRUE(heard.LogSays(where + ": connection closed, next try in 1 s\n"));
  ASSERT_TRUE(tnc.Accept(5000));
  EXPECT_GE(NowMs() - closed, 1000);
  Queries(tnc, 3);
  closed = NowMs();
  tnc.CloseClient();
  EXPECT_TRUE(heard.LogSays(where + ": connection closed, next try in 2 s\n"));
  ASSERT_TRUE(tnc.Accept(5000));
  EXPECT_GE(NowMs() - closed, 2000);
  // A frame that cannot be one (a length beyond any frame) loses the TNC too.
  Queries(tnc, 3);
  tnc.SendRaw(TncBytes({0, 'K', 0, "", "", ""}, 1u << 20));
  EXPECT_TRUE(heard.LogSays(where + ": malformed frame, next try in 4 s\n"));
  ASSERT_TRUE(tnc.Accept(8000));
  ASSERT_EQ(Queries(tnc, 3), "RGk");
  Answer(tnc);
  ASSERT_TRUE(heard.LogSays("monitoring every frame heard"));
  tnc.CloseClient();
  EXPECT_TRUE(heard.LogSays(where + ": connection closed, next try in 1 s\n"));
}

TEST(HeardLive, KissOverTcpTakesItsPortsDataFramesSplitAnywhere) {
  TempDir dir;
  FakeTnc kiss;  // any TCP listener will do; it speaks KISS here
  Heard heard(dir, {"--kiss", kiss.address(), "--kiss-port", "2"});
  ASSERT_TRUE(kiss.Accept());
  EXPECT_TRUE(heard.LogSays("KISS TNC " + kiss.address() + " connected\n"));
  std::string stream = Kiss(kNodes, 2) + Kiss(kBeacon, 0) + Kiss(kBeacon, 2, 1) + Kiss(kBeacon, 2);
  for (char c : stream) {
    kiss.SendRaw(std::string(1, c));
    if (c == '\xC0') usleep(2000);
  }
  EXPECT_TRUE(WaitFor(
      [&] { return Sql(heard.db, "SELECT count FROM tally WHERE kind = 'frames'") == "2\n"; }));
  // A frame cut by a lost connection is not joined to what comes after.
  kiss.SendRaw(Kiss(kBeacon, 2).substr(0, 10));
  usleep(100000);
  kiss.CloseClient();
  EXPECT_TRUE(
      heard.LogSays("KISS TNC " + kiss.address() + ": connection closed, next try in 1 s\n"));
  ASSERT_TRUE(kiss.Accept(5000));
  kiss.SendRaw(Kiss(kBeacon, 2).substr(10) + Kiss(kBeacon, 2));
  const std::string want = "frames|3\nkiss_skipped|3\nnodes_entries|1\nnodes_frames|1\n";
  auto tally = [&] { return Sql(heard.db, "SELECT kind, count FROM tally ORDER BY kind"); };
  EXPECT_TRUE(WaitFor([&] { return tally() == want; })) << tally();
  EXPECT_EQ(heard.Stop(), 0);
  EXPECT_EQ(tally(), want);
}

// Connected and hearing nothing, or waiting for a TNC that is gone, it sleeps.
TEST(HeardLive, SleepsWhileNothingIsHeard) {
  TempDir dir;
  FakeTnc tnc;
  Heard heard(dir, {"--agw", tnc.address()});
  ASSERT_TRUE(tnc.Accept());
  Queries(tnc, 3);
  Answer(tnc);
  ASSERT_TRUE(heard.LogSays("monitoring every frame heard"));
  pid_t pid = heard.process().pid();
  long before = ProcCpuMs(pid);
  sleep(3);
  EXPECT_LT(ProcCpuMs(pid) - before, 60);
  TempDir other;
  Heard waiting(other, {"--kiss", "127.0.0.1:1"});
  ASSERT_TRUE(waiting.LogSays("next try in 2 s"));
  before = ProcCpuMs(waiting.process().pid());
  sleep(3);
  EXPECT_LT(ProcCpuMs(waiting.process().pid()) - before, 60);
}

// A million frames over KISS, each from a call not heard before: the memory after them is that
// after the first 100,000 (the calls are in the database, not in hopheard).
TEST(HeardLive, MemoryStaysFlatOverAMillionFramesOfNewCalls) {
#if defined(__SANITIZE_ADDRESS__) || HOP_HAS_FEATURE(address_sanitizer)
  // AddressSanitizer keeps freed memory in quarantine: the resident size grows by design.
  GTEST_SKIP() << "resident size means nothing under AddressSanitizer";
#endif
  const int kFrames = 1000000;
  std::string stream;
  stream.reserve(static_cast<size_t>(kFrames) * 24);
  const std::string digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int i = 0; i < kFrames; ++i) {
    // ID <- QQ plus four characters of the number, SSID its rest: a new call each frame.
    std::string call = "QQ";
    for (int n = i / 16, k = 0; k < 4; ++k, n /= 36) call += digits[static_cast<size_t>(n % 36)];
    std::string frame = Hex("92 88 40 40 40 40 e0");
    for (char c : call) frame += static_cast<char>(c << 1);
    frame += static_cast<char>(0x61 | (i % 16) << 1);
    frame += Hex("03 f0 21");
    stream += Kiss(frame);
  }
  TempDir dir;
  FakeTnc kiss;
  Heard heard(dir, {"--kiss", kiss.address()});
  ASSERT_TRUE(kiss.Accept());
  pid_t pid = heard.process().pid();
  auto frames = [&] {
    return std::atol(Sql(heard.db, "SELECT count FROM tally WHERE kind = 'frames'").c_str());
  };
  size_t tenth = stream.size() / 10;
  kiss.SendRaw(stream.substr(0, tenth));
  ASSERT_TRUE(WaitFor([&] { return frames() >= kFrames / 10 - 1000; }, 30000));
  long early = ProcStatusKb(pid, "VmRSS");
  for (size_t at = tenth; at < stream.size(); at += 1 << 20)
    kiss.SendRaw(stream.substr(at, 1 << 20));
  ASSERT_TRUE(WaitFor([&] { return frames() == kFrames; }, 120000)) << frames();
  long late = ProcStatusKb(pid, "VmRSS");
  EXPECT_LT(late - early, 6 * 1024) << early << " kB after a tenth, " << late << " kB at the end";
  EXPECT_LT(ProcStatusKb(pid, "VmHWM"), 64 * 1024);
  EXPECT_EQ(heard.Stop(), 0);
  EXPECT_EQ(Sql(heard.db, "SELECT count(*) FROM station"), std::to_string(kFrames) + "\n");
}

}  // namespace
}  // namespace hop::test
