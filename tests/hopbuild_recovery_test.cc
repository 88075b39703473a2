// What a run of hopbuild finds left by a run that was killed: the commit record of an update run
// that had written both lists (the renames are completed, also after the data directory was
// moved), a record that is damaged or names files that are not the lists (nothing is renamed),
// something else than a file at the record's name (an update run stops), and temporary files of
// its own pattern (removed; files of any other name stay).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>

#include "update_fixture.h"
#include "util/strace.h"

namespace hop::test {
namespace {

const std::string kNewStations = DosLines({kStnAA, kStnBB, kStnDD1});
const std::string kNewLinks = DosLines({kLnkAB, kLnkBD});

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string result = real != nullptr ? real : path;
  free(real);
  return result;
}

// FNV-1a, 64 bits, as 16 lower-case hex digits: the check sum of a commit record.
std::string Fnv1a64(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// One line of a record: the list, the six characters after ".tmp-hop-" in the name of its
// temporary file, the length and the bytes of the list's full path.
std::string Entry(const std::string& kind, const std::string& suffix, const std::string& target) {
  return kind + " " + suffix + " " + std::to_string(target.size()) + " " + target + "\n";
}

// A record as runs of this version write it (the lists by their names in the data directory),
// or, with version 1, as older runs wrote it (absolute paths).
std::string Record(const std::string& entries, int version = 1) {
  std::string body = "HOPBUILD COMMIT " + std::to_string(version) + "\n" + entries;
  return body + "END " + Fnv1a64(body) + "\n";
}

std::string NamedRecord(const std::string& entries) { return Record(entries, 2); }

// A data directory with the old lists, and the new ones under temporary names as an update run
// leaves them when it is killed between writing its commit record and renaming.
struct KilledUpdate {
  UpdateDir d{BaseStations(), BaseLinks()};
  std::string dir = RealPath(d.dir.path());
  std::string stationTemp = dir + "/Hopwatch.STN.tmp-hop-Ab3dE9";
  std::string linkTemp = dir + "/Hopwatch.LNK.tmp-hop-x0Y1z2";
  KilledUpdate() {
    WriteFile(stationTemp, kNewStations);
    WriteFile(linkTemp, kNewLinks);
  }
  std::string ValidEntries() const {
    return Entry("STN", "Ab3dE9", dir + "/Hopwatch.STN") +
           Entry("LNK", "x0Y1z2", dir + "/Hopwatch.LNK");
  }
  RunResult Build() { return RunBuilder(d.dir.path(), "", {}, {{"DIGIDATA", std::nullopt}}); }
};

const std::vector<std::string> kDataFiles = {"Hopwatch.FST", "Hopwatch.LNK", "Hopwatch.STN"};

TEST(CommitRecord, NextRunCompletesTheRenamesFirst) {
  KilledUpdate k;
  WriteFile(k.d.dir / "hopbuild.commit", Record(k.ValidEntries()));
  RunResult r = k.Build();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BuildOutput("", "", ".", 3, 4));  // the new lists, and not a word about it
  EXPECT_EQ(k.d.Stations(), kNewStations);
  EXPECT_EQ(k.d.Links(), kNewLinks);
  EXPECT_EQ(FilesIn(k.d.dir.path()), kDataFiles);
}

TEST(CommitRecord, RenameAlreadyDoneBeforeTheKillIsNotRepeated) {
  KilledUpdate k;
  ASSERT_EQ(rename(k.stationTemp.c_str(), (k.dir + "/Hopwatch.STN").c_str()), 0);
  WriteFile(k.d.dir / "hopbuild.commit", Record(k.ValidEntries()));
  RunResult r = k.Build();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(k.d.Stations(), kNewStations);
  EXPECT_EQ(k.d.Links(), kNewLinks);
  EXPECT_EQ(FilesIn(k.d.dir.path()), kDataFiles);
}

TEST(CommitRecord, UpdateRunCompletesTheRecordAndThenUpdates) {
  KilledUpdate k;
  WriteFile(k.d.dir / "hopbuild.commit", Record(k.ValidEntries()));
  RunResult r = k.d.Update("DS:QQ0BB\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(MaskMemory(r.out), UpdateOutput(3, 0));  // the links of QQ0BB drop as they are read
  EXPECT_EQ(k.d.Stations(), DosLines({kStnAA, kStnDD1}));
  EXPECT_EQ(k.d.Links(), "");
  EXPECT_EQ(FilesIn(k.d.dir.path()),
            (std::vector<std::string>{"Hopwatch.LNK", "Hopwatch.STN", "u.upd"}));
}

// A record that is half written, damaged, or names anything but the data directory's own lists
// and their temporary files renames nothing: the run before it never committed. Its temporary
// files go, the record goes, the lists stay old.
TEST(CommitRecord, DamagedOrForeignRecordRenamesNothing) {
  KilledUpdate probe;
  const std::string valid = Record(probe.ValidEntries());
  auto records = [&](const KilledUpdate& k) {
    const std::string stn = k.dir + "/Hopwatch.STN", lnk = k.dir + "/Hopwatch.LNK";
    const std::string good = k.ValidEntries();
    std::string wrongSum = Record(good);
    wrongSum[wrongSum.size() - 2] = wrongSum[wrongSum.size() - 2] == '0' ? '1' : '0';
    return std::vector<std::pair<const char*, std::string>>{
        {"empty", ""},
        {"cut before its end line", Record(good).substr(0, Record(good).rfind("END"))},
        {"cut in its end line", Record(good).substr(0, Record(good).size() - 5)},
        {"wrong check sum", wrongSum},
        {"zero bytes", std::string(valid.size(), '\0')},
        {"another version",
         "HOPBUILD COMMIT 2\n" + good + "END " + Fnv1a64("HOPBUILD COMMIT 2\n" + good) + "\n"},
        {"target outside",
         Record(Entry("STN", "Ab3dE9", "/tmp/Hopwatch.STN") + Entry("LNK", "x0Y1z2", lnk))},
        {"other file of the directory",
         Record(Entry("STN", "Ab3dE9", k.dir + "/u.upd") + Entry("LNK", "x0Y1z2", lnk))},
        {"lists swapped", Record(Entry("STN", "x0Y1z2", lnk) + Entry("LNK", "Ab3dE9", stn))},
        {"unknown kind", Record(Entry("FST", "Ab3dE9", stn) + Entry("LNK", "x0Y1z2", lnk))},
        {"suffix with a slash", Record(Entry("STN", "../../", stn) + Entry("LNK", "x0Y1z2", lnk))},
        {"suffix too long", Record(Entry("STN", "Ab3dE9x", stn) + Entry("LNK", "x0Y1z2", lnk))},
        {"length not the path's",
         Record("STN Ab3dE9 3 " + stn + "\n" + Entry("LNK", "x0Y1z2", lnk))},
        {"one list twice", Record(Entry("STN", "Ab3dE9", stn) + Entry("STN", "Ab3dE9", stn))},
        {"bytes after the end", Record(good) + "x"},
        // Records of this version, by name.
        {"name with a path", NamedRecord(Entry("STN", "Ab3dE9", "../Hopwatch.STN") +
                                         Entry("LNK", "x0Y1z2", "Hopwatch.LNK"))},
        {"absolute path by name",
         NamedRecord(Entry("STN", "Ab3dE9", stn) + Entry("LNK", "x0Y1z2", "Hopwatch.LNK"))},
        {"another file by name",
         NamedRecord(Entry("STN", "Ab3dE9", "u.upd") + Entry("LNK", "x0Y1z2", "Hopwatch.LNK"))},
        {"name in another letter case", NamedRecord(Entry("STN", "Ab3dE9", "HOPWATCH.STN") +
                                                    Entry("LNK", "x0Y1z2", "Hopwatch.LNK"))},
        {"names swapped", NamedRecord(Entry("STN", "Ab3dE9", "Hopwatch.LNK") +
                                      Entry("LNK", "x0Y1z2", "Hopwatch.STN"))},
        {"the directory itself",
         NamedRecord(Entry("STN", "Ab3dE9", ".") + Entry("LNK", "x0Y1z2", "Hopwatch.LNK"))},
    };
  };
  for (size_t i = 0; i < records(probe).size(); ++i) {
    KilledUpdate k;
    auto [what, record] = records(k)[i];
    SCOPED_TRACE(what);
    WriteFile(k.d.dir / "hopbuild.commit", record);
    RunResult r = k.Build();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, BuildOutput("", "", ".", 5, 8));
    EXPECT_EQ(k.d.Stations(), BaseStations());
    EXPECT_EQ(k.d.Links(), BaseLinks());
    EXPECT_EQ(FilesIn(k.d.dir.path()), kDataFiles);
  }
}

// Killed between its two renames: the new station list is in place, the new link list still
// under its temporary name. Then the directory is moved, or restored from a copy at another
// place, or reached by another path: the record names the lists by their names in the
// directory, so the next run still completes the pair and keeps every link.
TEST(CommitRecord, ADirectoryMovedAfterTheKillKeepsTheNewPair) {
  struct Way {
    const char* name;
    // Makes the data directory of `from` appear at `to`.
    std::function<void(const std::string& from, const std::string& to)> move;
  } ways[] = {
      {"moved", [](const std::string& from,
                   const std::string& to) { ASSERT_EQ(rename(from.c_str(), to.c_str()), 0); }},
      {"restored from a copy",
       [](const std::string& from, const std::string& to) {
         std::filesystem::copy(from, to);
         std::filesystem::remove_all(from);
       }},
      {"through another path",
       [](const std::string& from, const std::string& to) {
         ASSERT_EQ(symlink(from.c_str(), to.c_str()), 0);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    TempDir parent;
    const std::string before = parent / "daten", after = parent / "anderswo";
    ASSERT_EQ(mkdir(before.c_str(), 0755), 0);
    WriteFile(before + "/Hopwatch.STN", kNewStations);
    WriteFile(before + "/Hopwatch.LNK", BaseLinks());
    WriteFile(before + "/Hopwatch.LNK.tmp-hop-x0Y1z2", kNewLinks);
    WriteFile(before + "/hopbuild.commit", NamedRecord(Entry("STN", "Ab3dE9", "Hopwatch.STN") +
                                                       Entry("LNK", "x0Y1z2", "Hopwatch.LNK")));
    way.move(before, after);
    RunResult r = RunBuilder(parent.path(), after);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, BuildOutput("", "", ".", 3, 4));  // both links of the new pair
    EXPECT_EQ(ReadFile(after + "/Hopwatch.STN"), kNewStations);
    EXPECT_EQ(ReadFile(after + "/Hopwatch.LNK"), kNewLinks);
    EXPECT_EQ(FilesIn(after), kDataFiles);
  }
}

// The same with a real update run, killed by the tracer exactly at its second rename (the link
// list's): the record it wrote names the lists so that the moved directory gets the new pair.
TEST(CommitRecord, AnUpdateRunKilledAtItsSecondRenameThenMoved) {
  std::string why;
  if (!CanTrace(why)) GTEST_SKIP() << why;
  TempDir parent;
  const std::string before = parent / "daten", after = parent / "verschoben";
  ASSERT_EQ(mkdir(before.c_str(), 0755), 0);
  WriteFile(before + "/Hopwatch.STN", BaseStations());
  WriteFile(before + "/Hopwatch.LNK", BaseLinks());
  WriteFile(before + "/u.upd", "DS:QQ0CC\r\n");
  TracedRun killed =
      Traced(before, {"-e", "inject=rename,renameat,renameat2:signal=SIGKILL:error=EIO:when=2"},
             Binary("hopbuild"), {"u.upd"}, {{"DIGIDATA", std::nullopt}});
  EXPECT_EQ(killed.run.status, 128 + SIGKILL) << killed.trace;
  const std::string newStations = DosLines({kStnAA, kStnBB, kStnDD1, kStnDD2});
  const std::string newLinks = DosLines({kLnkAB, kLnkBD});
  ASSERT_EQ(ReadFile(before + "/Hopwatch.STN"), newStations);  // the kill point: a mixed pair
  ASSERT_EQ(ReadFile(before + "/Hopwatch.LNK"), BaseLinks());
  ASSERT_TRUE(FileExists(before + "/hopbuild.commit"));
  ASSERT_EQ(rename(before.c_str(), after.c_str()), 0);
  RunResult r = RunBuilder(parent.path(), after);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BuildOutput("", "", ".", 4, 4));
  EXPECT_EQ(ReadFile(after + "/Hopwatch.STN"), newStations);
  EXPECT_EQ(ReadFile(after + "/Hopwatch.LNK"), newLinks);
  EXPECT_EQ(FilesIn(after),
            (std::vector<std::string>{"Hopwatch.FST", "Hopwatch.LNK", "Hopwatch.STN", "u.upd"}));
}

// The system calls of an update run, in order: each new list written to its temporary file and
// flushed, the directory flushed; then the record opened, written, flushed and its name made
// durable, all before the first rename (a power cut must not find a torn record or none with
// one list already renamed); the renames of the station list and then the link list; then the
// record removed. The record's bytes are those its format gives, naming the lists by name.
TEST(CommitRecord, IsOnDiskBeforeTheFirstRename) {
  std::string why;
  if (!CanTrace(why)) GTEST_SKIP() << why;
  UpdateDir d(BaseStations(), BaseLinks());
  WriteFile(d.dir / "u.upd", "DS:QQ0CC\r\n");
  TracedRun t = Traced(d.dir.path(),
                       {"-s", "4096", "-e",
                        "trace=open,openat,creat,write,fsync,fdatasync,close,rename,renameat,"
                        "renameat2,unlink,unlinkat"},
                       Binary("hopbuild"), {"u.upd"}, {{"DIGIDATA", std::nullopt}});
  ASSERT_EQ(t.run.status, 0) << t.trace;
  struct Call {
    std::string name, args;
    long result;
  };
  std::vector<Call> calls;
  std::regex line(R"(^(\w+)\((.*)\)\s+= (-?\d+).*$)");
  size_t start = 0;
  while (start < t.trace.size()) {
    size_t end = t.trace.find('\n', start);
    std::smatch m;
    std::string text = t.trace.substr(start, end - start);
    if (std::regex_match(text, m, line)) calls.push_back({m[1], m[2], std::stol(m[3])});
    start = end + 1;
  }
  // The first call at or after `from` that matches, or calls.size().
  auto find = [&](size_t from, const std::function<bool(const Call&)>& is) {
    for (size_t i = from; i < calls.size(); ++i)
      if (is(calls[i])) return i;
    return calls.size();
  };
  auto opens = [](const std::string& name) {
    return [name](const Call& c) {
      return (c.name == "openat" || c.name == "open") &&
             c.args.find("\"" + name + "\"") != std::string::npos && c.result >= 0;
    };
  };
  auto onFd = [](const char* call, long fd) {
    return [call, fd](const Call& c) {
      return c.name == call && c.args.rfind(std::to_string(fd), 0) == 0 &&
             (c.args.size() == std::to_string(fd).size() ||
              c.args[std::to_string(fd).size()] == ',');
    };
  };
  // The first flush of the directory after `from`: "." opened and flushed before it is closed.
  auto directoryFlushed = [&](size_t from) {
    for (size_t open = find(from, opens(".")); open < calls.size();
         open = find(open + 1, opens("."))) {
      size_t flush = find(open, onFd("fsync", calls[open].result));
      if (flush < find(open, onFd("close", calls[open].result))) return flush;
    }
    return calls.size();
  };
  size_t firstRename = find(0, [](const Call& c) { return c.name.rfind("rename", 0) == 0; });
  ASSERT_LT(firstRename, calls.size()) << t.trace;
  std::smatch m;
  std::regex renameArgs(R"re(^"Hopwatch\.(STN|LNK)\.tmp-hop-(\w{6})", "Hopwatch\.(STN|LNK)"$)re");
  ASSERT_TRUE(std::regex_match(calls[firstRename].args, m, renameArgs)) << t.trace;
  EXPECT_EQ(m[1], "STN");
  const std::string stationSuffix = m[2];
  size_t secondRename = firstRename + 1;
  ASSERT_LT(secondRename, calls.size());
  ASSERT_TRUE(std::regex_match(calls[secondRename].args, m, renameArgs)) << t.trace;
  EXPECT_EQ(m[1], "LNK");
  const std::string linkSuffix = m[2];

  size_t record = find(0, opens("hopbuild.commit"));
  ASSERT_LT(record, firstRename) << t.trace;
  for (const std::string& temp :
       {"Hopwatch.STN.tmp-hop-" + stationSuffix, "Hopwatch.LNK.tmp-hop-" + linkSuffix}) {
    SCOPED_TRACE(temp);
    size_t open = find(0, opens(temp));
    EXPECT_LT(find(open, onFd("fsync", calls[open].result)), record) << t.trace;
  }
  EXPECT_LT(directoryFlushed(find(0, opens("Hopwatch.LNK.tmp-hop-" + linkSuffix))), record);
  const long fd = calls[record].result;
  size_t write = find(record, onFd("write", fd));
  size_t flush = find(record, onFd("fsync", fd));
  size_t close = find(record, onFd("close", fd));
  EXPECT_LT(write, flush) << t.trace;
  EXPECT_LT(flush, close) << t.trace;
  EXPECT_LT(close, firstRename) << t.trace;
  EXPECT_LT(directoryFlushed(close), firstRename) << t.trace;
  // The bytes written, as strace shows them (a line end as "\n").
  ASSERT_LT(write, calls.size());
  std::string shown = NamedRecord(Entry("STN", stationSuffix, "Hopwatch.STN") +
                                  Entry("LNK", linkSuffix, "Hopwatch.LNK"));
  for (size_t at = 0; (at = shown.find('\n', at)) != std::string::npos; at += 2)
    shown.replace(at, 1, "\\n");
  EXPECT_EQ(calls[write].args,
            std::to_string(fd) + ", \"" + shown + "\", " + std::to_string(shown.size() - 4));
  EXPECT_GT(find(secondRename,
                 [](const Call& c) {
                   return c.name.rfind("unlink", 0) == 0 &&
                          c.args.find("\"hopbuild.commit\"") != std::string::npos;
                 }),
            secondRename);
  EXPECT_LT(find(secondRename,
                 [](const Call& c) {
                   return c.name.rfind("unlink", 0) == 0 &&
                          c.args.find("\"hopbuild.commit\"") != std::string::npos;
                 }),
            calls.size());
}

// Something else than a regular file at the record's name. A FIFO held every update run in its
// open for ever (and the runs waiting for the lock gave up after 60 s): the update run now stops
// before it reads anything, says what stands there, and changes nothing; the build does not
// need the record and is not hindered; the check notes it, the dry run says where the update
// run stops. Whatever stands there stays.
TEST(CommitRecordInTheWay, StopsTheUpdateRunAtOnce) {
  struct Kind {
    const char* what;  // as the message names it
    std::function<void(const std::string&)> make;
  } kinds[] = {
      {"eine FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"ein Verzeichnis", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }},
      {"eine symbolische Verkn\x81pfung",
       [](const std::string& p) { ASSERT_EQ(symlink("Hopwatch.STN", p.c_str()), 0); }},
      {"ein Socket",
       [](const std::string& p) {
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_GE(fd, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         ASSERT_LT(p.size(), sizeof addr.sun_path);
         std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", p.c_str());
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         close(fd);
       }},
  };
  // Every run with a deadline: a run that blocks fails here at once.
  auto run = [](const UpdateDir& d, const std::vector<std::string>& args) {
    return test::Run(Binary("hopbuild"), args, d.dir.path(), {{"DIGIDATA", std::nullopt}}, "",
                     std::chrono::seconds(30));
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    UpdateDir d(BaseStations(), BaseLinks());
    kind.make(d.dir / "hopbuild.commit");
    WriteFile(d.dir / "u.upd", "DS:QQ0CC\r\n");
    RunResult update = run(d, {"u.upd"});
    EXPECT_FALSE(update.timedOut);
    EXPECT_EQ(update.status, 17);  // EEXIST
    EXPECT_EQ(update.out, "\n" + BuilderBanner() + "\n\n hopbuild.commit ist " + kind.what +
                              " und keine gew\x94hnliche Datei: dort schreibt HOPBUILD den "
                              "Commit-Eintrag des Update-Laufs.\n Programm vorzeitig beendet.\n\n");
    EXPECT_EQ(d.Stations(), BaseStations());
    EXPECT_EQ(d.Links(), BaseLinks());
    EXPECT_EQ(FilesIn(d.dir.path()), (std::vector<std::string>{"Hopwatch.LNK", "Hopwatch.STN",
                                                               "hopbuild.commit", "u.upd"}));

    const std::string note = std::string("hopbuild.commit:1: ") + "Hinweis: " + kind.what +
                             " und keine gew\x94hnliche Datei: ein Update-Lauf bricht ab, bevor er "
                             "etwas liest\n";
    RunResult check = run(d, {"--check"});
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, note +
                             "Gepr\x81"
                             "ft: Hopwatch.STN mit 5 Eintr\x84gen, Hopwatch.LNK mit 4 Links: "
                             "1 Hinweis.\n");
    RunResult dry = run(d, {"--check", "u.upd"});
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(dry.out, std::string("hopbuild.commit:1: ") + kind.what +
                           " und keine gew\x94hnliche Datei: der Update-Lauf bricht ab, bevor er "
                           "etwas liest (Exit-Status 17)\n"
                           "Update-File u.upd: 0 Zeilen mit Wirkung, 0 ohne; der Update-Lauf "
                           "bricht vor der ersten Zeile ab, keine Liste wird geschrieben: 1 "
                           "Fehler.\n");

    RunResult build = run(d, {});
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(MaskMemory(build.out), BuildOutput("", "", ".", 5, 8));
    EXPECT_EQ(FilesIn(d.dir.path()),
              (std::vector<std::string>{"Hopwatch.FST", "Hopwatch.LNK", "Hopwatch.STN",
                                        "hopbuild.commit", "u.upd"}));
  }
}

// Temporary files of the programs' own pattern beside the files hopbuild writes are removed
// under the lock; a name of any other shape, or beside any other file, is another program's.
TEST(NothingLeftBehind, StaleTemporaryFilesOfTheOwnPatternAreRemoved) {
  const std::vector<std::string> stale = {
      "Hopwatch.STN.tmp-hop-a1B2c3",
      "Hopwatch.LNK.tmp-hop-ZZZZZZ",
      "Hopwatch.FST.tmp-hop-000000",
  };
  const std::vector<std::string> foreign = {
      "Hopwatch.STN.tmp-hop-a1B2c",    // five characters
      "Hopwatch.STN.tmp-hop-a1B2c3d",  // seven
      "Hopwatch.STN.tmp-hop-a1B2c!",
      "Hopwatch.STN.tmpa1B2c3",  // another program's mkstemp
      "Hopwatch.STN.bak",
      "hopwatch.n_v.tmp-hop-a1B2c3",  // kept by hand, never written by hopbuild
      "QQ4MBX.C.tmp-hop-a1B2c3",      // a connect script being written
      "karte.svg.tmp-hop-a1B2c3",     // a map being written
      "xHopwatch.STN.tmp-hop-a1B2c3",
  };
  UpdateDir d(BaseStations(), BaseLinks());
  for (const std::string& name : stale) WriteFile(d.dir / name, "stale");
  for (const std::string& name : foreign) WriteFile(d.dir / name, "keep");
  ASSERT_EQ(mkdir((d.dir / "Hopwatch.LNK.tmp-hop-dir123").c_str(), 0755), 0);
  ASSERT_EQ(symlink("Hopwatch.STN", (d.dir / "Hopwatch.FST.tmp-hop-link12").c_str()), 0);
  RunResult r = RunBuilder(d.dir.path(), "", {}, {{"DIGIDATA", std::nullopt}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BuildOutput("", "", ".", 5, 8));
  std::vector<std::string> expected = kDataFiles;
  expected.insert(expected.end(), foreign.begin(), foreign.end());
  expected.push_back("Hopwatch.LNK.tmp-hop-dir123");
  expected.push_back("Hopwatch.FST.tmp-hop-link12");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(d.dir.path()), expected);
}

// Lists found under another letter case have their temporary files under that name.
TEST(NothingLeftBehind, TemporaryFilesOfListsInOtherLetterCase) {
  TempDir dir;
  WriteFile(dir / "HOPWATCH.STN", BaseStations());
  WriteFile(dir / "HOPWATCH.LNK", BaseLinks());
  WriteFile(dir / "HOPWATCH.STN.tmp-hop-a1B2c3", "stale");
  WriteFile(dir / "Hopwatch.STN.tmp-hop-a1B2c3", "stale too: the name hopbuild would write");
  RunResult r = RunBuilder(dir.path(), "", {}, {{"DIGIDATA", std::nullopt}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(FilesIn(dir.path()),
            (std::vector<std::string>{"HOPWATCH.LNK", "HOPWATCH.STN", "Hopwatch.FST"}));
}

// A list kept elsewhere through a symbolic link has its temporary file beside its target; a
// stale one is removed there too, and nothing else of that directory.
TEST(NothingLeftBehind, TemporaryFileBesideTheTargetOfALinkedList) {
  TempDir data, elsewhere;
  WriteFile(elsewhere / "stations.txt", BaseStations());
  WriteFile(elsewhere / "stations.txt.tmp-hop-a1B2c3", "stale");
  WriteFile(elsewhere / "other.txt.tmp-hop-a1B2c3", "keep");
  ASSERT_EQ(symlink((elsewhere / "stations.txt").c_str(), (data / "Hopwatch.STN").c_str()), 0);
  WriteFile(data / "Hopwatch.LNK", BaseLinks());
  RunResult r = RunBuilder(data.path(), "", {}, {{"DIGIDATA", std::nullopt}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(FilesIn(elsewhere.path()),
            (std::vector<std::string>{"other.txt.tmp-hop-a1B2c3", "stations.txt"}));
}

}  // namespace
}  // namespace hop::test
