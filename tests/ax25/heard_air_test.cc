// Over the air: NODES broadcasts written as raw KISS frames to the KISS port of one software TNC,
// which sends them as 1200 baud AFSK; hopheard --agw on the other TNC, which hears them through
// software audio (ax25_pair), puts them into its database. Skipped where direwolf is missing.
#include <gtest/gtest.h>

#include <sstream>

#include "hopheard_intake_harness.h"

namespace hop::test {
namespace {

bool HaveDirewolf() {
  RunResult r = test::Run("/bin/sh", {"-c", "command -v direwolf"}, "/");
  return r.status == 0;
}

// Written out byte by byte: QQ1KN (KNOT) hears QQ2AB directly at 200 and reaches QQ3CD
// through it at 150; QQ2AB (AB) hears QQ1KN at 190; and a poll of QQ3CD.
const std::string kFromKn =
    Hex("9c 9e 88 8a a6 40 e0  a2 a2 62 96 9c 40 61  03 cf  ff 4b 4e 4f 54 20 20 "
        "a2 a2 64 82 84 40 60  41 42 20 20 20 20  a2 a2 64 82 84 40 60  c8 "
        "a2 a2 66 86 88 40 60  43 44 20 20 20 20  a2 a2 64 82 84 40 60  96");
const std::string kFromAb =
    Hex("9c 9e 88 8a a6 40 e0  a2 a2 64 82 84 40 61  03 cf  ff 41 42 20 20 20 20 "
        "a2 a2 62 96 9c 40 60  4b 4e 4f 54 20 20  a2 a2 62 96 9c 40 60  be");
const std::string kPollFromCd =
    Hex("9c 9e 88 8a a6 40 e0  a2 a2 66 86 88 40 61  03 cf  fe 43 44 20 20 20 20");

TEST(HeardAir, NodesBroadcastsSentThroughOneTncAreHeardOnTheOther) {
  if (!HaveDirewolf())
    GTEST_SKIP() << "direwolf is not installed: the air test needs two software TNCs "
                    "(scripts/setup.sh installs direwolf)";
  TempDir air;
  Process pair(Binary("ax25_pair"), {air.path()}, {}, air / "pair.log");
  ASSERT_TRUE(WaitFor([&] { return FileExists(air / "agw-ports"); }, 20000))
      << ReadFile(air / "pair.log");
  int agwA = 0, agwB = 0, kissA = 0, kissB = 0;
  std::istringstream(ReadFile(air / "agw-ports")) >> agwA >> agwB;
  std::istringstream(ReadFile(air / "kiss-ports")) >> kissA >> kissB;
  ASSERT_GT(kissB, 0);

  TempDir dir;
  const std::string db = dir / "heard.db";
  Process heard(Binary("hopheard"),
                {"--agw", "127.0.0.1:" + std::to_string(agwA), "--db", db, "-v"}, {{"TZ", "UTC"}},
                dir / "heard.log");
  auto log = [&] { return FileExists(dir / "heard.log") ? ReadFile(dir / "heard.log") : ""; };
  ASSERT_TRUE(WaitFor([&] {
    return log().find("monitoring every frame heard") != std::string::npos;
  })) << log();

  // TNC B's KISS port takes raw frames and sends them on the air.
  int b = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(kissB));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(b, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  std::string frames = Kiss(kFromKn) + Kiss(kFromAb) + Kiss(kPollFromCd);
  ASSERT_EQ(send(b, frames.data(), frames.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(frames.size()));

  // Some three seconds on the air at 1200 baud; a second more until they are written.
  auto count = [&] { return Sql(db, "SELECT count FROM tally WHERE kind = 'frames'"); };
  EXPECT_TRUE(WaitFor([&] { return count() == "3\n"; }, 30000))
      << count() << log() << ReadFile(air / "tnc-a.log");
  close(b);
  kill(heard.pid(), SIGTERM);
  EXPECT_EQ(heard.Wait(10000), 0);
  EXPECT_EQ(Sql(db,
                "SELECT call, coalesce(alias, '-'), frames, last_nodes IS NOT NULL FROM "
                "station ORDER BY call"),
            "QQ1KN|KNOT|1|1\nQQ2AB|AB|1|1\nQQ3CD|CD|1|0\n");
  // Heard both ways: the later report gives the quality.
  EXPECT_EQ(Sql(db, "SELECT call_a, call_b, quality, reporter FROM link"),
            "QQ1KN|QQ2AB|190|QQ2AB\n");
  EXPECT_EQ(Sql(db, "SELECT kind, count FROM tally ORDER BY kind"),
            "frames|3\nnodes_entries|3\nnodes_frames|2\npolls|1\n");
  EXPECT_NE(log().find("hopheard: NODES from QQ1KN (KNOT): 2 entries\n"), std::string::npos);
  EXPECT_NE(log().find("hopheard: nodes poll from QQ3CD\n"), std::string::npos);
}

}  // namespace
}  // namespace hop::test
