// Fault tests: writes that fail half way, reads that fail after the open, files standing in the
// wrong form in a file's place, fast-load files cut short or too long. Each run must give its
// message and status, and no file may be left shortened or half-written (old bytes compared,
// no temporary file left behind).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "update_fixture.h"

namespace hop::test {
namespace {

const char kPrlimit[] = "/usr/bin/prlimit";
// A regular file whose every read fails with EIO, for whoever opens it.
const char kUnreadable[] = "/proc/self/mem";

// The program runs with its files limited to `bytes` (RLIMIT_FSIZE; the programs ignore
// SIGXFSZ, so the write fails with EFBIG, errno 27).
RunResult RunWithFileLimit(long bytes, const std::string& program,
                           const std::vector<std::string>& args, const std::string& cwd,
                           const Env& env) {
  std::vector<std::string> all = {"--fsize=" + std::to_string(bytes), "--", program};
  all.insert(all.end(), args.begin(), args.end());
  return test::Run(kPrlimit, all, cwd, env);
}

bool HavePrlimit() { return ::access(kPrlimit, X_OK) == 0; }

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

std::string LastLine(const std::string& out) {
  std::string text = out;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  size_t nl = text.find_last_of("\n\r");
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

const Env kHere = {{"DIGIDATA", std::nullopt}};

// A data directory with both lists and the fast-load file built from them.
struct BuiltDir : UpdateDir {
  BuiltDir() : UpdateDir(BaseStations(), BaseLinks()) {
    RunResult r = test::Run(Binary("hopbuild"), {}, dir.path(), kHere);
    if (r.status != 0) ADD_FAILURE() << r.out;
    fast = ReadFile(dir / "Hopwatch.FST");
  }
  std::string fast;
};

// The fast-load file of the base network: 4 + 5 * 48 + 8 * 24 bytes.
TEST(BuildRunFaults, FastFileWriteFailingHalfWayKeepsTheOldFile) {
  if (!HavePrlimit()) GTEST_SKIP() << "no prlimit";
  BuiltDir d;
  ASSERT_EQ(d.fast.size(), 436u);
  // The lists change, so a new file would differ from the old one.
  WriteFile(d.dir / "Hopwatch.STN", DosLines({kStnAA, kStnBB, kStnCC}));
  WriteFile(d.dir / "Hopwatch.LNK", DosLines({kLnkAB, kLnkAC}));
  // The new file has 4 + 3 * 48 + 4 * 24 = 244 bytes.
  for (long limit : {0L, 100L, 200L}) {
    SCOPED_TRACE(limit);
    RunResult r = RunWithFileLimit(limit, Binary("hopbuild"), {}, d.dir.path(), kHere);
    EXPECT_EQ(r.status, 27);
    EXPECT_TRUE(
        r.out.ends_with("\n\rDatentabelle speichern \r\n..."
                        "Runtime error 27: close Hopwatch.FST: File too large\n"))
        << r.out;
    EXPECT_EQ(ReadFile(d.dir / "Hopwatch.FST"), d.fast);
    EXPECT_EQ(Names(d.dir.path()),
              (std::set<std::string>{"Hopwatch.FST", "Hopwatch.LNK", "Hopwatch.STN"}));
  }
}

TEST(BuildRunFaults, DirectoryInTheFastFilesPlace) {
  UpdateDir d(BaseStations(), BaseLinks());
  ASSERT_EQ(::mkdir((d.dir / "Hopwatch.FST").c_str(), 0755), 0);
  RunResult r = test::Run(Binary("hopbuild"), {}, d.dir.path(), kHere);
  EXPECT_EQ(r.status, 21);
  EXPECT_EQ(LastLine(r.out), "Runtime error 21: create Hopwatch.FST: Is a directory");
  EXPECT_TRUE(std::filesystem::is_empty(d.dir / "Hopwatch.FST"));
  EXPECT_EQ(Names(d.dir.path()),
            (std::set<std::string>{"Hopwatch.FST", "Hopwatch.LNK", "Hopwatch.STN"}));
}

// A list whose reads fail after a successful open ends the run with the error number; the old
// fast-load file stays.
TEST(BuildRunFaults, ListUnreadableAfterTheOpen) {
  for (const char* list : {"Hopwatch.STN", "Hopwatch.LNK"}) {
    SCOPED_TRACE(list);
    BuiltDir d;
    std::filesystem::remove(d.dir / list);
    std::filesystem::create_symlink(kUnreadable, d.dir / list);
    RunResult r = test::Run(Binary("hopbuild"), {}, d.dir.path(), kHere);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(LastLine(r.out),
              std::string("Runtime error 5: read ") + list + ": Input/output error");
    EXPECT_EQ(ReadFile(d.dir / "Hopwatch.FST"), d.fast);
  }
}

// A link list that is a pipe or a device counts as missing: "Runtime error 2" naming it, the
// old fast-load file kept (before, the build waited for a writer or read /dev/zero for ever).
TEST(BuildRunFaults, LinkListThatIsNoRegularFile) {
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "device");
    BuiltDir d;
    std::string path = d.dir / "Hopwatch.LNK";
    std::filesystem::remove(path);
    if (fifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink("/dev/zero", path);
    }
    RunResult r = test::Run("/usr/bin/timeout", {"20", Binary("hopbuild")}, d.dir.path(), kHere);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(LastLine(r.out), "Runtime error 2: open Hopwatch.LNK: No such file or directory");
    EXPECT_EQ(ReadFile(d.dir / "Hopwatch.FST"), d.fast);
  }
}

// Update run: a list whose new form cannot be written keeps its old bytes, with the message of
// its kind; the other pass still runs. A limit of 100 bytes stops the new station list (three
// lines) and lets the new link list (two lines of 36 bytes) through.
TEST(UpdateRunFaults, ListWritesFailingHalfWayKeepTheOldLists) {
  if (!HavePrlimit()) GTEST_SKIP() << "no prlimit";
  struct Case {
    long limit;
    bool stationsFail, linksFail;
  } cases[] = {{0, true, true}, {100, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    UpdateDir d(BaseStations(), BaseLinks());
    WriteFile(d.dir / "u.upd", "DS:QQ0DD\r\n");
    RunResult r = RunWithFileLimit(c.limit, Binary("hopbuild"), {"u.upd"}, d.dir.path(), kHere);
    EXPECT_EQ(r.status, 27);  // EFBIG of the first list that could not be written
    std::string expected = UpdateOutput(5, 4);
    if (c.linksFail) expected.insert(expected.rfind("\n\nAnzahl"), "Schreibfehler: DIGILNK.TXT\n");
    if (c.stationsFail)
      expected.insert(expected.find(Stage("Linktabelle aufbauen ")),
                      "Schreibfehler: DIGISTN.TXT\n");
    EXPECT_EQ(MaskMemory(r.out), expected);
    EXPECT_EQ(d.Stations(), BaseStations());
    // The link pass works on this run's station table, whatever became of the station list.
    EXPECT_EQ(d.Links(), c.linksFail ? BaseLinks() : DosLines({kLnkAB, kLnkAC}));
    EXPECT_EQ(Names(d.dir.path()),
              (std::set<std::string>{"Hopwatch.LNK", "Hopwatch.STN", "u.upd"}));
  }
}

// An update file that opens but cannot be read: the run ends in the station pass, before any
// list is written.
TEST(UpdateRunFaults, UpdateFileUnreadableAfterTheOpen) {
  UpdateDir d(BaseStations(), BaseLinks());
  std::filesystem::create_symlink(kUnreadable, d.dir / "mem.upd");
  RunResult r = test::Run(Binary("hopbuild"), {"mem.upd"}, d.dir.path(), kHere);
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(MaskMemory(r.out), BuilderHead() + Stage("Digipeater laden ") +
                                   Stage("Digi-Update bearbeiten ") +
                                   "Runtime error 5: read mem.upd: Input/output error\n");
  EXPECT_EQ(d.Stations(), BaseStations());
  EXPECT_EQ(d.Links(), BaseLinks());
}

// An update file that is a pipe (or a device) could be read by the station pass alone; the link
// updates would be lost while the run reports success. It is refused before anything changes.
TEST(UpdateRunFaults, UpdateFileThatIsNoRegularFile) {
  UpdateDir d(BaseStations(), BaseLinks());
  for (const char* name : {"/dev/stdin", "/dev/null"}) {
    SCOPED_TRACE(name);
    RunResult r = test::Run(Binary("hopbuild"), {name}, d.dir.path(), kHere,
                            "DS:QQ0AA\r\nDL:QQ0BB,QQ0DD\r\n");
    EXPECT_EQ(r.status, 2);  // the reader refuses it as ENOENT; no success for a run not done
    EXPECT_EQ(MaskMemory(r.out), BuilderHead() + "\n Update-File " + name +
                                     " kann nicht bearbeitet werden.\n"
                                     " Programm vorzeitig beendet.\n\n");
    EXPECT_EQ(d.Stations(), BaseStations());
    EXPECT_EQ(d.Links(), BaseLinks());
  }
}

const std::string kViewerHead = "\nHOPWATCH V" HOP_VERSION
                                " - Auskunft \x81"
                                "ber das Packet-Radio-Netz\n";
const std::string kError6 =
    "\nInkonsistente oder gar keine Daten vorhanden.\n"
    "Zuerst mu\xE1 HOPBUILD.EXE neu durchgef\x81hrt werden.\n\n"
    "Programm kann nicht gestartet werden.\n\n";

// Cut short anywhere (in the counts, in a station record, in a link record) the file is refused
// with error 6; bytes beyond what the counts promise are not read.
TEST(ViewerFaults, FastFileCutShortOrTooLong) {
  BuiltDir d;
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"empty", "", false},
      {"half the counts", d.fast.substr(0, 3), false},
      {"counts only", d.fast.substr(0, 4), false},
      {"inside a station record", d.fast.substr(0, 4 + 48 + 20), false},
      {"inside the last link record", d.fast.substr(0, d.fast.size() - 1), false},
      {"whole", d.fast, true},
      {"with bytes after the records", d.fast + std::string(100, '\xFF'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(d.dir / "Hopwatch.FST", c.bytes);
    SetMtime(d.dir / "Hopwatch.STN", 1000);
    SetMtime(d.dir / "Hopwatch.LNK", 1000);
    SetMtime(d.dir / "Hopwatch.FST", 2000);
    RunResult r = test::Run(Binary("hopwatch"), {"/STAT"}, d.dir.path(), kHere);
    EXPECT_EQ(r.status, c.loads ? 0 : 4);
    if (c.loads) {
      EXPECT_TRUE(r.out.starts_with(kViewerHead + "\n")) << r.out;
      EXPECT_EQ(r.out.find("Inkonsistente"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out, kViewerHead + kError6);
    }
  }
}

// A fast-load file that opens but cannot be read is error 6; a station list that cannot be
// read when the report wants its free texts ends the run with the error number.
TEST(ViewerFaults, FilesUnreadableAfterTheOpen) {
  {
    BuiltDir d;
    std::filesystem::remove(d.dir / "Hopwatch.FST");
    std::filesystem::create_symlink(kUnreadable, d.dir / "Hopwatch.FST");
    SetMtime(d.dir / "Hopwatch.STN", 1000);
    SetMtime(d.dir / "Hopwatch.LNK", 1000);
    RunResult r = test::Run(Binary("hopwatch"), {"QQ0AA"}, d.dir.path(), kHere);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, kViewerHead + kError6);
  }
  {
    BuiltDir d;
    std::filesystem::remove(d.dir / "Hopwatch.STN");
    std::filesystem::create_symlink(kUnreadable, d.dir / "Hopwatch.STN");
    // The link to the kernel file carries the current time; the fast-load file must be newer.
    SetMtime(d.dir / "Hopwatch.FST", 4000000000L);
    RunResult r = test::Run(Binary("hopwatch"), {"QQ0AA"}, d.dir.path(), kHere);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, kViewerHead + "\nRuntime error 5: read Hopwatch.STN: Input/output error\n");
  }
}

// A not-via file that is a pipe or a device counts as absent, as every special file in the data
// directory does: the route query answers as without the file (before, it waited for a writer
// or read /dev/zero for ever).
TEST(ViewerFaults, NotViaFileThatIsNoRegularFile) {
  BuiltDir d;
  RunResult plain = test::Run(Binary("hopwatch"), {"QQ0AA", "QQ0DD"}, d.dir.path(), kHere);
  ASSERT_EQ(plain.status, 0);
  ASSERT_NE(plain.out.find("Route von QQ0AA nach QQ0DD"), std::string::npos) << plain.out;
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"device", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = d.dir / "hopwatch.n_v";
    std::filesystem::remove(path);
    c.make(path);
    RunResult r = test::Run("/usr/bin/timeout", {"20", Binary("hopwatch"), "QQ0AA", "QQ0DD"},
                            d.dir.path(), kHere);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, plain.out);
  }
}

// Connect script: a write that fails half way ends with the error number and leaves an older
// script of that name as it was.
TEST(ViewerFaults, ConnectScriptWriteFailingKeepsTheOldScript) {
  if (!HavePrlimit()) GTEST_SKIP() << "no prlimit";
  BuiltDir d;
  TempDir work;
  WriteFile(work / "QQ0DD.C", "alt\r\n");
  Env env = {{"DIGIDATA", d.dir.path()}};
  RunResult r = RunWithFileLimit(5, Binary("hopwatch"), {"QQ0AA", "QQ0DD", "C"}, work.path(), env);
  EXPECT_EQ(r.status, 27);
  EXPECT_EQ(LastLine(r.out), "Runtime error 27: write QQ0DD.C: File too large");
  EXPECT_EQ(ReadFile(work / "QQ0DD.C"), "alt\r\n");
  EXPECT_EQ(Names(work.path()), (std::set<std::string>{"QQ0DD.C"}));
}

// The not-via file opens but cannot be read: the route query ends with the error number.
TEST(ViewerFaults, NotViaFileUnreadableAfterTheOpen) {
  BuiltDir d;
  std::filesystem::create_symlink(kUnreadable, d.dir / "hopwatch.n_v");
  RunResult r = test::Run(Binary("hopwatch"), {"QQ0AA", "QQ0BB"}, d.dir.path(), kHere);
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, kViewerHead + "\nRuntime error 5: read hopwatch.n_v: Input/output error\n");
}

// hopmap: an output whose write fails half way leaves an older file of that name as it was.
TEST(MapFaults, OutputWriteFailingKeepsTheOldFile) {
  if (!HavePrlimit()) GTEST_SKIP() << "no prlimit";
  BuiltDir d;
  TempDir work;
  WriteFile(work / "karte.svg", "<svg/>\n");
  Env env = {{"DIGIDATA", d.dir.path()}};
  RunResult r = RunWithFileLimit(100, Binary("hopmap"), {"--svg", "karte.svg"}, work.path(), env);
  EXPECT_EQ(r.status, 27);
  EXPECT_EQ(LastLine(r.out), "Runtime error 27: write karte.svg: File too large");
  EXPECT_EQ(ReadFile(work / "karte.svg"), "<svg/>\n");
  EXPECT_EQ(Names(work.path()), (std::set<std::string>{"karte.svg"}));
}

}  // namespace
}  // namespace hop::test
