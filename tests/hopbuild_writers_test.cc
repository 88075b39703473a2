// Many runs on one data directory: hopbuild runs one at a time (a second run waits for the first
// and says so), an update run replaces both lists together, a killed run is completed or undone
// by the next run, and no temporary file is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "update_fixture.h"

namespace hop::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const std::string kWaitLine =
    "Datenverzeichnis belegt: ein anderer HOPBUILD-Lauf arbeitet, warte ...\n";

// The data directory locked the way hopbuild locks it (and a sysop's script may: flock(1) on
// the directory), for as long as the object lives.
class HeldLock {
 public:
  explicit HeldLock(const std::string& dir)
      : fd_(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(flock(fd_, LOCK_EX), 0);
  }
  ~HeldLock() { close(fd_); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_;
};

// The output with the wait line where a waiting run prints it: right after the banner.
std::string WithWaitLine(std::string out) {
  std::string head = "\n" + BuilderBanner() + "\n";
  EXPECT_EQ(out.substr(0, head.size()), head);
  out.insert(head.size(), kWaitLine);
  return out;
}

// Copies the two lists into a fresh directory and builds them there: the fast-load file that
// belongs to the lists on disk.
std::string FastFileOfTheLists(const std::string& dir) {
  TempDir fresh;
  for (const char* name : {"Hopwatch.STN", "Hopwatch.LNK"})
    WriteFile(fresh / name, ReadFile(dir + "/" + name));
  RunResult r = test::Run(Binary("hopbuild"), {}, fresh.path(), {{"DIGIDATA", std::nullopt}});
  EXPECT_EQ(r.status, 0) << r.out;
  return ReadFile(fresh / "Hopwatch.FST");
}

// A network of `count` generated stations with a link from every station to its successor.
std::string ChainLinks(int count) {
  std::string text;
  for (int i = 0; i + 1 < count; ++i)
    text += GeneratedCall(i) + "   ," + GeneratedCall(i + 1) + "   ,OK,9301,  9600\r\n";
  return text;
}

TEST(OneWriterAtATime, RunWaitsForTheLockAndSaysSoOnce) {
  struct Case {
    std::vector<std::string> args;
    std::string plainOutput;
  } cases[] = {
      {{}, BuildOutput("", "", ".", 5, 8)},
      {{"u.upd"}, UpdateOutput(5, 8)},
  };
  for (const Case& c : cases) {
    UpdateDir d(BaseStations(), BaseLinks());
    WriteFile(d.dir / "u.upd", "MS:QQ0BB,0,OK,2612,,DB,PC,,,,,,\r\n");
    std::optional<HeldLock> lock(std::in_place, d.dir.path());
    Clock::time_point start = Clock::now();
    std::thread release([&] {
      std::this_thread::sleep_for(milliseconds(400));
      lock.reset();
    });
    RunResult r = RunBuilder(d.dir.path(), "", c.args, {{"DIGIDATA", std::nullopt}});
    release.join();
    EXPECT_GE(Clock::now() - start, milliseconds(400));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, WithWaitLine(c.plainOutput));
  }
}

// The wait line into a closed pipe is a failed console write like any other: the run ends with
// EPIPE at once instead of waiting and then ending as if all was well.
TEST(OneWriterAtATime, WaitLineIntoAClosedOutputIsAFailedWrite) {
  UpdateDir d(BaseStations(), BaseLinks());
  std::optional<HeldLock> lock(std::in_place, d.dir.path());
  std::thread release([&] {
    std::this_thread::sleep_for(milliseconds(300));
    lock.reset();
  });
  int status =
      RunIntoClosedOutput(Binary("hopbuild"), {}, d.dir.path(), {{"DIGIDATA", std::nullopt}});
  release.join();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), EPIPE);
  EXPECT_FALSE(FileExists(d.dir / "Hopwatch.FST"));
}

// Ten update runs at once, each adding a station of its own and a link from it: every addition
// survives, the link list names only stations of the station list, nothing is left behind.
TEST(OneWriterAtATime, ParallelUpdatesAllSurvive) {
  const int runs = 10, base = 1500;
  UpdateDir d(GeneratedStations(base), ChainLinks(base));
  std::vector<std::string> added;
  for (int i = 0; i < runs; ++i) {
    std::string call = "QQZZZ" + std::string(1, static_cast<char>('A' + i));
    added.push_back(call);
    WriteFile(d.dir / ("u" + std::to_string(i) + ".upd"),
              "AS:" + call + ",0,OK,2612,DI,FN,RM,438.200,1200,QQ1AA,JO40AA,Neu,Station\r\n" +
                  "AL:" + call + ",QQAAAA,OK,2612,9600\r\n");
  }
  std::vector<RunResult> results(runs);
  std::vector<std::thread> threads;
  for (int i = 0; i < runs; ++i)
    threads.emplace_back([&, i] {
      results[i] = RunBuilder(d.dir.path(), "", {"u" + std::to_string(i) + ".upd"},
                              {{"DIGIDATA", std::nullopt}});
    });
  for (std::thread& t : threads) t.join();
  for (const RunResult& r : results) {
    EXPECT_EQ(r.status, 0) << r.out;
    size_t wait = r.out.find(kWaitLine);
    if (wait != std::string::npos) {
      EXPECT_EQ(wait, ("\n" + BuilderBanner() + "\n").size()) << r.out;
      EXPECT_EQ(r.out.find(kWaitLine, wait + 1), std::string::npos) << r.out;
    }
  }
  std::string stations = d.Stations(), links = d.Links();
  for (const std::string& call : added) {
    std::string padded = call + std::string(9 - call.size(), ' ');
    EXPECT_NE(stations.find("\n" + padded + ",0,OK,2612,DI,FN,RM,"), std::string::npos) << call;
    EXPECT_NE(links.find("QQAAAA   ," + padded + ",OK,2612,  9600\r\n"), std::string::npos) << call;
  }
  // The lists agree: a build keeps every link (two records each).
  RunResult build = RunBuilder(d.dir.path(), "", {}, {{"DIGIDATA", std::nullopt}});
  EXPECT_NE(
      build.out.find("Anzahl der Eintr\x84ge: " + std::to_string(base + runs) +
                     " (max: 3800) - Anzahl der Links: " + std::to_string(2 * (base - 1 + runs))),
      std::string::npos)
      << build.out;
  std::vector<std::string> expected = {"Hopwatch.FST", "Hopwatch.LNK", "Hopwatch.STN"};
  for (int i = 0; i < runs; ++i) expected.push_back("u" + std::to_string(i) + ".upd");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(d.dir.path()), expected);
}

// A build and an update run started together: whichever comes first, a fast-load file that the
// viewer accepts afterwards is the one of the lists on disk.
TEST(OneWriterAtATime, BuildAndUpdateTogetherNeverLeaveAStaleFastFileAccepted) {
  const int count = 1200;
  const std::string stations = GeneratedStations(count), links = ChainLinks(count);
  int accepted = 0;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    UpdateDir d(stations, links);
    WriteFile(d.dir / "u.upd", "MS:" + GeneratedCall(round * 40) + ",0,D,2612,,FN,RM,,,,,,\r\n" +
                                   "ML:" + GeneratedCall(7) + "," + GeneratedCall(8) +
                                   ",T,2612,1200\r\n");
    RunResult build, update;
    milliseconds offset(round % 4);
    std::thread builder([&] {
      if (round % 2 == 0) std::this_thread::sleep_for(offset);
      build = test::Run(Binary("hopbuild"), {}, d.dir.path(), {{"DIGIDATA", std::nullopt}});
    });
    std::thread updater([&] {
      if (round % 2 == 1) std::this_thread::sleep_for(offset);
      update = test::Run(Binary("hopbuild"), {"u.upd"}, d.dir.path(), {{"DIGIDATA", std::nullopt}});
    });
    builder.join();
    updater.join();
    ASSERT_EQ(build.status, 0) << build.out;
    ASSERT_EQ(update.status, 0) << update.out;
    RunResult view = test::Run(Binary("hopwatch"), {"/stat"}, d.dir.path(), {{"DIGIDATA", ""}});
    if (view.status == 0) {
      ++accepted;
      EXPECT_TRUE(ReadFile(d.dir / "Hopwatch.FST") == FastFileOfTheLists(d.dir.path()));
    } else {
      EXPECT_EQ(view.status, 4) << view.out;
    }
  }
  std::printf("fast-load file accepted after %d of 24 rounds\n", accepted);
}

// An update run right after a build makes the fast-load file outdated for the viewer, also when
// both fall into one tick of the file system's clock.
TEST(OneWriterAtATime, UpdateRightAfterABuildOutdatesTheFastFile) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    UpdateDir d(BaseStations(), BaseLinks());
    RunResult build = test::Run(Binary("hopbuild"), {}, d.dir.path(), {{"DIGIDATA", std::nullopt}});
    ASSERT_EQ(build.status, 0);
    ASSERT_EQ(d.Update("MS:QQ0BB,0,OK,2612,,DB,PC,,,,,,\r\n").status, 0);
    RunResult view = test::Run(Binary("hopwatch"), {"/stat"}, d.dir.path(), {{"DIGIDATA", ""}});
    EXPECT_EQ(view.status, 4) << view.out;
  }
}

// The lock is taken on the directory itself, so a data directory that may not be written still
// works as before: the build ends with the report of the fast-load file it cannot create, the
// update run with both "Schreibfehler" lines, and nothing waits.
TEST(OneWriterAtATime, ReadOnlyDataDirectoryNeedsNoLockFile) {
  if (geteuid() == 0 && !FileExists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is missing";
  UpdateDir d(BaseStations(), BaseLinks());
  WriteFile(d.dir / "u.upd", "MS:QQ0BB,0,OK,2612,,DB,PC,,,,,,\r\n");
  ASSERT_EQ(chmod(d.dir.path().c_str(), 0555), 0);
  // Root passes every permission; without its capabilities it meets them as any user does.
  auto run = [&](std::vector<std::string> args) {
    std::vector<std::string> all = {"--bounding-set=-all", "--inh-caps=-all", "--",
                                    Binary("hopbuild")};
    all.insert(all.end(), args.begin(), args.end());
    RunResult r =
        geteuid() == 0
            ? test::Run("/usr/bin/setpriv", all, d.dir.path(), {{"DIGIDATA", std::nullopt}})
            : test::Run(Binary("hopbuild"), args, d.dir.path(), {{"DIGIDATA", std::nullopt}});
    r.out = MaskMemory(r.out);
    return r;
  };
  RunResult build = run({});
  EXPECT_EQ(build.status, 13);  // EACCES
  const std::string start = BuildStart() +
                            "\n\rDigipeater laden \r\n\n\rLinktabelle aufbauen \r\n" +
                            "\n\rLinktabelle sortieren\r\n.\n\rDatentabelle speichern \r\n";
  EXPECT_EQ(build.out.substr(0, start.size()), start);
  EXPECT_EQ(build.out.substr(start.size()).rfind("Runtime error 13", 0), 0u) << build.out;
  RunResult update = run({"u.upd"});
  EXPECT_EQ(update.status, 13);
  std::string expected = UpdateOutput(5, 8);
  std::string stationsStage = Stage("Digidaten sortieren und speichern");
  expected.insert(expected.find(stationsStage) + stationsStage.size(),
                  "Schreibfehler: DIGISTN.TXT\n");
  std::string linksStage = Stage("Linkdaten sortieren und speichern") + ".";
  expected.insert(expected.find(linksStage) + linksStage.size(), "Schreibfehler: DIGILNK.TXT\n");
  EXPECT_EQ(update.out, expected);
  ASSERT_EQ(chmod(d.dir.path().c_str(), 0755), 0);
  EXPECT_EQ(d.Stations(), BaseStations());
  EXPECT_EQ(FilesIn(d.dir.path()),
            (std::vector<std::string>{"Hopwatch.LNK", "Hopwatch.STN", "u.upd"}));
}

// Update runs killed at moments spread over the whole run: after the next run of hopbuild both
// lists are the old pair or the new pair, byte for byte, and nothing else is left.
TEST(BothListsTogether, KilledUpdateRunsLeaveTheOldOrTheNewPair) {
  const int count = 3000;
  const std::string oldStations = GeneratedStations(count), oldLinks = ChainLinks(count);
  const std::string update = "MS:" + GeneratedCall(1500) + ",0,D,9312,,FN,RM,,,,,,Kaputt\r\n" +
                             "ML:" + GeneratedCall(10) + "," + GeneratedCall(11) + ",T,9312,\r\n";
  auto prepare = [&](const TempDir& dir) {
    WriteFile(dir / "Hopwatch.STN", oldStations);
    WriteFile(dir / "Hopwatch.LNK", oldLinks);
    WriteFile(dir / "u.upd", update);
  };
  int devNull = open("/dev/null", O_WRONLY);
  ASSERT_GE(devNull, 0);
  std::string newStations, newLinks;
  Clock::duration took;
  {  // the whole run, once, for its duration and its result
    TempDir dir;
    prepare(dir);
    Clock::time_point start = Clock::now();
    ASSERT_EQ(WaitFor(StartUpdate(dir.path(), devNull)), 0);
    took = Clock::now() - start;
    newStations = ReadFile(dir / "Hopwatch.STN");
    newLinks = ReadFile(dir / "Hopwatch.LNK");
    ASSERT_NE(newStations, oldStations);
    ASSERT_NE(newLinks, oldLinks);
  }
  std::mt19937 random(4711);
  std::uniform_int_distribution<long> moment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(took).count() * 11 / 10);
  int oldPairs = 0, newPairs = 0;
  for (int kill = 0; kill < 60; ++kill) {
    TempDir dir;
    prepare(dir);
    pid_t pid = StartUpdate(dir.path(), devNull);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(pid, SIGKILL);
    WaitFor(pid);
    RunResult next = test::Run(Binary("hopbuild"), {}, dir.path(), {{"DIGIDATA", std::nullopt}});
    SCOPED_TRACE(kill);
    EXPECT_EQ(next.status, 0) << next.out;
    std::string stations = ReadFile(dir / "Hopwatch.STN"), links = ReadFile(dir / "Hopwatch.LNK");
    bool oldPair = stations == oldStations && links == oldLinks;
    bool newPair = stations == newStations && links == newLinks;
    EXPECT_TRUE(oldPair || newPair) << "stations " << (stations == oldStations ? "old" : "new")
                                    << ", links " << (links == oldLinks ? "old" : "new");
    oldPairs += oldPair;
    newPairs += newPair;
    EXPECT_EQ(FilesIn(dir.path()),
              (std::vector<std::string>{"Hopwatch.FST", "Hopwatch.LNK", "Hopwatch.STN", "u.upd"}));
  }
  close(devNull);
  std::printf("after 60 kills: %d old pairs, %d new pairs\n", oldPairs, newPairs);
}

}  // namespace
}  // namespace hop::test
