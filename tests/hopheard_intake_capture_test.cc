// hopheard --kiss-file over captures read more than once: the same capture again, grown,
// copied, piped in, ending inside a frame; and killed at random moments while a large capture
// is read, after which reading it again gives what one uninterrupted run gives.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <random>

#include "hopheard_intake_harness.h"

namespace hop::test {
namespace {

const Env kUtc{{"TZ", "UTC"}};
const char kTime[] = "2027-01-02 10:00";

// A broadcast of QQ1KN (alias KNOT) with one entry for each call: each heard directly at q.
std::string Broadcast(const std::vector<std::string>& calls, int q) {
  std::string f = Hex("9c 9e 88 8a a6 40 e0 a2 a2 62 96 9c 40 61 03 cf ff 4b 4e 4f 54 20 20");
  for (const std::string& c : calls) {
    std::string call = c + std::string(6 - c.size(), ' ');
    std::string shifted;
    for (char ch : call) shifted += static_cast<char>(ch << 1);
    shifted += '\x60';
    f += shifted + "ALIAS " + shifted + static_cast<char>(q);
  }
  return Kiss(f);
}

RunResult ReadInto(const std::string& capture, const std::string& db, const std::string& cwd,
                   const std::string& stdinText = "") {
  return test::Run(Binary("hopheard"), {"--kiss-file", capture, "--db", db, "--time", kTime}, cwd,
                   kUtc, stdinText);
}

TEST(HeardCapture, ReadAgainCopiedGrownOrPipedNothingCountsTwice) {
  TempDir dir;
  const std::string partA = Broadcast({"QQ2AB", "QQ3CD"}, 200) + Broadcast({"QQ4EF"}, 100);
  const std::string partB = Broadcast({"QQ2AB"}, 50) + Broadcast({"QQ5GH"}, 60);
  WriteFile(dir / "whole.kiss", partA + partB);
  ASSERT_EQ(ReadInto(dir / "whole.kiss", dir / "once.db", dir.path()).status, 0);
  const std::string once = DumpHeard(dir / "once.db");

  const std::string db = dir / "heard.db";
  WriteFile(dir / "cap.kiss", partA);
  RunResult first = ReadInto(dir / "cap.kiss", db, dir.path());
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, dir / "cap.kiss" +
                           ": 2 Rahmen, geh\x94rt am 02.01.2027 10:00\n"
                           "  NODES-Rundspr\x81"
                           "che: 2 mit 3 Eintr\x84gen; NODES-Abfragen: 0\n"
                           "Datenbank " +
                           db + ": 4 Stationen, 3 Links\n");
  const std::string afterA = DumpHeard(db);
  // The same capture again, under its name, as a copy, and on standard input.
  RunResult again = ReadInto(dir / "cap.kiss", db, dir.path());
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(
      again.out.find(": nichts Neues, bis Byte " + std::to_string(partA.size()) + " schon am "),
      std::string::npos)
      << again.out;
  WriteFile(dir / "copy.kiss", partA);
  EXPECT_EQ(ReadInto(dir / "copy.kiss", db, dir.path()).status, 0);
  EXPECT_EQ(ReadInto("-", db, dir.path(), partA).status, 0);
  EXPECT_EQ(FirstDifference(DumpHeard(db), afterA), "");
  // Grown: only what was added is read; the whole is as one run over the grown file.
  WriteFile(dir / "cap.kiss", partA + partB);
  RunResult grown = ReadInto(dir / "cap.kiss", db, dir.path());
  EXPECT_NE(grown.out.find(": bis Byte " + std::to_string(partA.size()) + " schon am "),
            std::string::npos)
      << grown.out;
  EXPECT_NE(grown.out.find(": 2 Rahmen, "), std::string::npos) << grown.out;
  EXPECT_EQ(FirstDifference(DumpHeard(db), once), "");
  // The shorter copy is still known after the grown one was read.
  EXPECT_EQ(ReadInto(dir / "copy.kiss", db, dir.path()).status, 0);
  EXPECT_EQ(ReadInto("-", db, dir.path(), partA + partB).status, 0);
  EXPECT_EQ(FirstDifference(DumpHeard(db), once), "");
  // Another capture under the old name is read whole.
  WriteFile(dir / "cap.kiss", Broadcast({"QQ6IJ"}, 10));
  ASSERT_EQ(ReadInto(dir / "cap.kiss", db, dir.path()).status, 0);
  EXPECT_EQ(Sql(db, "SELECT count(*) FROM station WHERE call = 'QQ6IJ'"), "1\n");
}

// A capture that is still being written ends inside a frame: that frame is read once, when
// it is whole, also when the capture is longer than the bytes that identify it.
TEST(HeardCapture, AFrameCutAtTheEndIsReadOnceItIsWhole) {
  TempDir dir;
  std::string bulk;
  std::vector<std::string> calls;
  for (int i = 0; bulk.size() < 70000; ++i) {
    std::string call = "QQ" + std::to_string(i % 10) + static_cast<char>('A' + i / 10 % 26) +
                       static_cast<char>('A' + i / 260 % 26);
    bulk += Broadcast({call}, i % 256);
  }
  const std::string last = Broadcast({"QQ9ZZ"}, 77);
  for (size_t cut : {size_t{1000}, bulk.size()}) {
    SCOPED_TRACE(cut);
    std::string whole = bulk.substr(0, cut);
    whole = whole.substr(0, whole.rfind('\xC0') + 1) + last;
    WriteFile(dir / "whole.kiss", whole);
    ASSERT_EQ(ReadInto(dir / "whole.kiss", dir / "once.db", dir.path()).status, 0);
    const std::string db = dir / "parts.db";
    for (size_t at : {whole.size() - 10, whole.size() - 1, whole.size()}) {
      WriteFile(dir / "cap.kiss", whole.substr(0, at));
      ASSERT_EQ(ReadInto(dir / "cap.kiss", db, dir.path()).status, 0);
    }
    EXPECT_EQ(FirstDifference(DumpHeard(db), DumpHeard(dir / "once.db")), "");
    EXPECT_EQ(Sql(db, "SELECT link.quality FROM link WHERE call_b = 'QQ9ZZ'"), "77\n");
    std::filesystem::remove(dir / "once.db");
    std::filesystem::remove(db);
    std::filesystem::remove(db + "-wal");
    std::filesystem::remove(db + "-shm");
  }
}

// A capture piped in from a recorder that pauses: what came is written within a second, and
// SIGTERM ends the run with all of it written; the same bytes piped in again count nothing
// twice.
TEST(HeardCapture, APipeThatPausesIsWrittenAsItComesAndEndsCleanlyOnSigterm) {
  TempDir dir;
  const std::string db = dir / "heard.db";
  const std::string first = Broadcast({"QQ2AB", "QQ3CD"}, 200);
  const std::string second = Broadcast({"QQ4EF"}, 100);
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  Process run(Binary("hopheard"), {"--kiss-file", "-", "--db", db}, kUtc, dir / "run.err", fds[0],
              open((dir / "run.out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  close(fds[0]);
  auto frames = [&] { return Sql(db, "SELECT count FROM tally WHERE kind = 'frames'"); };
  ASSERT_EQ(write(fds[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  EXPECT_TRUE(WaitFor([&] { return frames() == "1\n"; }, 5000)) << ReadFile(dir / "run.err");
  ASSERT_EQ(write(fds[1], second.data(), second.size()), static_cast<ssize_t>(second.size()));
  EXPECT_TRUE(WaitFor([&] { return frames() == "2\n"; }, 5000));
  kill(run.pid(), SIGTERM);
  EXPECT_EQ(run.Wait(5000), 0);
  close(fds[1]);
  std::string out = ReadFile(dir / "run.out");
  EXPECT_NE(out.find("Standardeingabe: 2 Rahmen, geh\x94rt am "), std::string::npos) << out;
  EXPECT_NE(out.find("abgebrochen (SIGTERM): gelesen bis Byte " +
                     std::to_string(first.size() + second.size()) + "\n"),
            std::string::npos)
      << out;
  const std::string dump = DumpHeard(db);
  RunResult again = test::Run(Binary("hopheard"), {"--kiss-file", "-", "--db", db}, dir.path(),
                              kUtc, first + second);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("Standardeingabe: nichts Neues"), std::string::npos) << again.out;
  EXPECT_EQ(FirstDifference(DumpHeard(db), dump), "");
}

// kill -9 at random moments while a large capture is read: each time the database is whole,
// and reading on until the end gives what one run without a kill gives.
TEST(HeardCapture, KilledAtRandomMomentsTheRestReadLaterGivesTheSame) {
  TempDir dir;
  const std::string capture = dir / "big.kiss";
  RunResult made = test::Run(
      "/bin/sh", {"-c", "\"$0\" 400000 7 > \"$1\"", Binary("heard_capture"), capture}, dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(ReadInto(capture, dir / "once.db", dir.path()).status, 0);
  const std::string once = DumpHeard(dir / "once.db");
  ASSERT_NE(once.find("tally|frames|400000\n"), std::string::npos);

  const std::string db = dir / "killed.db";
  std::mt19937 random(std::random_device{}());
  int killed = 0;
  for (int round = 0; round < 40; ++round) {
    Process run(Binary("hopheard"), {"--kiss-file", capture, "--db", db, "--time", kTime}, kUtc,
                dir / "run.err");
    usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(2000, 60000)(random)));
    bool finished = !run.Running();
    run.Kill();
    if (finished) break;
    ++killed;
    ASSERT_EQ(Sql(db, "PRAGMA integrity_check"), "ok\n") << "after kill " << killed;
  }
  RunResult rest = ReadInto(capture, db, dir.path());
  ASSERT_EQ(rest.status, 0) << rest.err;
  EXPECT_GT(killed, 0);
  EXPECT_EQ(Sql(db, "PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(FirstDifference(DumpHeard(db), once), "");
  EXPECT_EQ(Sql(db, "SELECT read_to FROM capture ORDER BY id_bytes DESC LIMIT 1"),
            std::to_string(std::filesystem::file_size(capture)) + "\n");
}

}  // namespace
}  // namespace hop::test
