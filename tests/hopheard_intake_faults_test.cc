// hopheard when the database fails it: a full disk, a read-only file or folder, a second
// writer, a file that is no heard database. Each time a clear message and status 4, and the
// database as it was (or as far as whole batches went), never damaged.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "hopheard_intake_harness.h"

namespace hop::test {
namespace {

const Env kUtc{{"TZ", "UTC"}};
const char kTime[] = "2027-01-02 10:00";

// A mount that is undone when the object goes; mounted() false where the system refuses it.
class Mount {
 public:
  Mount(const char* source, const std::string& target, const char* type, unsigned long flags,
        const char* data)
      : target_(target) {
    mounted_ = mount(source, target.c_str(), type, flags, data) == 0;
  }
  ~Mount() {
    if (mounted_) umount2(target_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool Remount(unsigned long flags, const char* data) {
    return mount(nullptr, target_.c_str(), nullptr, MS_REMOUNT | flags, data) == 0;
  }

 private:
  std::string target_;
  bool mounted_ = false;
};

// hopheard reading the capture into db; `as` is a command that runs it (as another user),
// ending with hopheard itself.
RunResult Hear(const std::string& capture, const std::string& db, const std::string& cwd,
               const std::vector<std::string>& as = {}) {
  std::vector<std::string> args(as.empty() ? as.begin() : as.begin() + 1, as.end());
  for (const std::string& a : {std::string("--kiss-file"), capture, std::string("--db"), db,
                               std::string("--time"), std::string(kTime)})
    args.push_back(a);
  return test::Run(as.empty() ? Binary("hopheard") : as[0], args, cwd, kUtc);
}

std::string MakeCapture(const TempDir& dir, const std::string& name, long frames, int nodes) {
  std::string path = dir / name;
  RunResult made = test::Run("/bin/sh",
                             {"-c", "\"$0\" \"$1\" 11 \"$2\" > \"$3\"", Binary("heard_capture"),
                              std::to_string(frames), std::to_string(nodes), path},
                             dir.path());
  EXPECT_EQ(made.status, 0) << made.err;
  return path;
}

// The disk fills up while a capture is read: the run stops with its message, the batches
// before are whole and the place reached is theirs; with room again the rest is read and the
// whole is that of a run on a disk with room.
TEST(HeardFaults, AFullDiskStopsTheRunTheDatabaseStaysWhole) {
  TempDir dir;
  const std::string capture = MakeCapture(dir, "big.kiss", 200000, 6000);
  ASSERT_EQ(Hear(capture, dir / "roomy.db", dir.path()).status, 0);
  const std::string small = dir / "small";
  ASSERT_EQ(mkdir(small.c_str(), 0700), 0);
  // Room for the first batch of frames with the indexes of its rows, not for the whole capture.
  Mount disk("tmpfs", small, "tmpfs", 0, "size=2m");
  if (!disk.mounted())
    GTEST_SKIP() << "mounting a small tmpfs is not allowed here: the full disk is not tested";
  const std::string db = small + "/heard.db";
  RunResult full = Hear(capture, db, dir.path());
  EXPECT_EQ(full.status, 4);
  EXPECT_EQ(full.out, "");
  EXPECT_EQ(full.err, "hopheard: kein Platz mehr f\x81r die Datenbank " + db +
                          " (database or disk is full); was bis dahin gespeichert war, bleibt.\n");
  EXPECT_EQ(Sql(db, "PRAGMA integrity_check"), "ok\n");
  // What is in is exactly what the capture holds up to the place recorded.
  std::string readTo = Sql(db, "SELECT read_to FROM capture");
  ASSERT_FALSE(readTo.empty());
  long upTo = std::atol(readTo.c_str());
  EXPECT_GT(upTo, 0);
  WriteFile(dir / "part.kiss", ReadFile(capture).substr(0, static_cast<size_t>(upTo)));
  ASSERT_EQ(Hear(dir / "part.kiss", dir / "part.db", dir.path()).status, 0);
  EXPECT_EQ(FirstDifference(DumpHeard(db), DumpHeard(dir / "part.db")), "");
  ASSERT_TRUE(disk.Remount(0, "size=64m"));
  RunResult rest = Hear(capture, db, dir.path());
  EXPECT_EQ(rest.status, 0) << rest.err;
  EXPECT_EQ(FirstDifference(DumpHeard(db), DumpHeard(dir / "roomy.db")), "");
}

// A database that may not be written, as a file or as its folder (where the WAL files would
// go). Root may write where the permissions say no: then a read-only mount stands in, and the
// permissions are tried as the user nobody.
TEST(HeardFaults, AReadOnlyDatabaseIsRefusedAndLeftAsItWas) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string capture = MakeCapture(dir, "cap.kiss", 2000, 50);
  ASSERT_EQ(chmod(capture.c_str(), 0644), 0);
  const std::string data = dir / "data";
  ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  const std::string db = data + "/heard.db";
  WriteFile(dir / "first.kiss", ReadFile(capture).substr(0, 3000));
  ASSERT_EQ(Hear(dir / "first.kiss", db, dir.path()).status, 0);
  // A database closed by its writer keeps no WAL files beside it.
  EXPECT_FALSE(FileExists(db + "-wal"));
  const std::string before = ReadFile(db);
  auto refused = [&](const RunResult& r, const std::string& path) {
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "");
    std::string want = "hopheard: die Datenbank " + path +
                       " kann nicht geschrieben werden: Datei oder Verzeichnis nur lesbar (";
    EXPECT_EQ(r.err.substr(0, want.size()), want) << r.err;
  };
  if (geteuid() == 0) {
    const std::string ro = dir / "ro";
    ASSERT_EQ(mkdir(ro.c_str(), 0755), 0);
    Mount bind(data.c_str(), ro, nullptr, MS_BIND, nullptr);
    if (!bind.mounted() || !bind.Remount(MS_BIND | MS_RDONLY, nullptr)) {
      GTEST_SKIP() << "a read-only bind mount is not allowed here, and root may write any file";
    }
    refused(Hear(capture, ro + "/heard.db", dir.path()), ro + "/heard.db");
  }
  const bool asNobody = geteuid() == 0;
  if (asNobody && !FileExists("/usr/bin/setpriv")) {
    EXPECT_EQ(ReadFile(db), before);
    GTEST_SKIP() << "setpriv is missing: the permissions are not tried as another user";
  }
  std::vector<std::string> nobody;
  if (asNobody)
    nobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
              Binary("hopheard")};
  if (asNobody) {
    ASSERT_EQ(chown(db.c_str(), 65534, 65534), 0);
  }
  // The file read-only.
  ASSERT_EQ(chmod(db.c_str(), 0444), 0);
  refused(Hear(capture, db, dir.path(), nobody), db);
  // The file writable, its folder not: no WAL file can be made beside it.
  ASSERT_EQ(chmod(db.c_str(), 0644), 0);
  ASSERT_EQ(chmod(data.c_str(), 0555), 0);
  refused(Hear(capture, db, dir.path(), nobody), db);
  // No database where the folder is read-only.
  refused(Hear(capture, data + "/new.db", dir.path(), nobody), data + "/new.db");
  ASSERT_EQ(chmod(data.c_str(), 0755), 0);
  EXPECT_EQ(ReadFile(db), before);
  EXPECT_FALSE(FileExists(data + "/new.db"));
  EXPECT_EQ(Sql(db, "PRAGMA integrity_check"), "ok\n");
}

// One writer: a second hopheard on the same database is refused while the first runs, and
// the first goes on.
TEST(HeardFaults, ASecondWriterIsRefused) {
  TempDir dir;
  const std::string capture = MakeCapture(dir, "cap.kiss", 1000, 30);
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  Process first(Binary("hopheard"), {"--kiss-file", "-", "--db", dir / "heard.db"}, kUtc,
                dir / "first.err", pipeFds[0]);
  close(pipeFds[0]);
  ASSERT_TRUE(WaitFor([&] { return FileExists(dir / "heard.db-wal"); }));
  RunResult second = Hear(capture, dir / "heard.db", dir.path());
  EXPECT_EQ(second.status, 4);
  EXPECT_EQ(second.err, "hopheard: in die Datenbank " + dir / "heard.db" +
                            " schreibt schon ein anderes hopheard (Resource temporarily "
                            "unavailable).\n");
  std::string bytes = ReadFile(capture);
  ASSERT_EQ(write(pipeFds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(pipeFds[1]);
  EXPECT_EQ(first.Wait(10000), 0) << ReadFile(dir / "first.err");
  EXPECT_EQ(Sql(dir / "heard.db", "SELECT count FROM tally WHERE kind = 'frames'"), "1000\n");
  // Now that it is gone, the next writer may.
  EXPECT_EQ(Hear(capture, dir / "heard.db", dir.path()).status, 0);
}

TEST(HeardFaults, AFileThatIsNoHeardDatabaseIsLeftAlone) {
  TempDir dir;
  const std::string capture = MakeCapture(dir, "cap.kiss", 100, 10);
  // A text file, a database of another program, one of a newer hopheard.
  WriteFile(dir / "text.db", "Hopwatch.STN\r\nnicht hier\r\n");
  struct Case {
    std::string file;
    std::string setup;  // SQL run on a new database first
    std::string message;
  } cases[] = {
      {"text.db", "", " ist keine Datenbank von hopheard (file is not a database).\n"},
      {"other.db", "CREATE TABLE links (a TEXT);",
       " ist keine Datenbank von hopheard (no table meta).\n"},
      {"newer.db",
       "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
       "INSERT INTO meta VALUES ('schema', '2');",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir / c.file;
    if (!c.setup.empty()) {
      sqlite3* h = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &h), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(h, c.setup.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(h);
    }
    const std::string before = ReadFile(path);
    RunResult r = Hear(capture, path, dir.path());
    EXPECT_EQ(r.status, 4);
    std::string want = c.message.empty()
                           ? "hopheard: die Datenbank " + path +
                                 " ist von einem neueren hopheard (schema version 2); dieses "
                                 "kennt Version 1.\n"
                           : "hopheard: " + path + c.message;
    EXPECT_EQ(r.err, want);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(FileExists(path + "-wal"));
  }
  RunResult nowhere = Hear(capture, dir / "no/such/folder.db", dir.path());
  EXPECT_EQ(nowhere.status, 4);
  EXPECT_EQ(nowhere.err,
            "hopheard: Datenbank " + dir / "no/such/folder.db" + ": No such file or directory.\n");
}

}  // namespace
}  // namespace hop::test
