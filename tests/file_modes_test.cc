// Files the programs replace keep the old file's permission bits, but never its set-user-id,
// set-group-id and sticky bits; when the run may (root), they keep its owner and group too. This
// holds for the lists, the fast-load file, connect scripts and hopmap's outputs alike.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hopmap_fixture.h"
#include "update_fixture.h"

namespace hop::test {
namespace {

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
};

Owner OwnerOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

void SetOwner(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
  ASSERT_EQ(chown(path.c_str(), uid, gid), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;  // after chown, which may clear set-id bits
}

// A data directory with two linked stations, built, and a separate working folder.
struct RouteDirs {
  TempDir data, work;
  RouteDirs() {
    WriteFile(data / "Hopwatch.STN",
              DosLines({"QQ0AA,1,OK,9901,DI,FN,TN,438.200,1200,QQ0XY,JN48QM,Ort,Info",
                        "QQ0BB,1,OK,9901,DI,FN,TN,438.200,1200,QQ0XY,JN48QN,Ort,Info"}));
    WriteFile(data / "Hopwatch.LNK", DosLines({"QQ0AA,QQ0BB,OK,9902,9600"}));
    EXPECT_EQ(test::Run(Binary("hopbuild"), {}, data.path(), {{"DIGIDATA", data.path()}}).status,
              0);
  }
  RunResult Script() {
    return test::Run(Binary("hopwatch"), {"QQ0AA", "QQ0BB", "C"}, work.path(),
                     {{"DIGIDATA", data.path()}});
  }
};

TEST(FileModes, ConnectScriptOverASetUserIdFileLosesTheBit) {
  struct Case {
    mode_t old, expected;
  } cases[] = {{04755, 0755}, {06770, 0770}, {01777, 0777}, {02711, 0711}, {0640, 0640}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old);
    RouteDirs dirs;
    WriteFile(dirs.work / "QQ0BB.C", "old script");
    ASSERT_EQ(chmod((dirs.work / "QQ0BB.C").c_str(), c.old), 0);
    ASSERT_EQ(dirs.Script().status, 0);
    EXPECT_EQ(ReadFile(dirs.work / "QQ0BB.C"), "\xFE C QQ0AA\r\nC QQ0BB\r\n");
    EXPECT_EQ(OwnerOf(dirs.work / "QQ0BB.C").mode, c.expected);
  }
}

TEST(FileModes, MapOutputOverASetUserIdFileLosesTheBit) {
  MapNetworkDir net;
  ASSERT_EQ(net.built.status, 0);
  WriteFile(net.work / "karte.svg", "old map");
  ASSERT_EQ(chmod((net.work / "karte.svg").c_str(), 04755), 0);
  ASSERT_EQ(net.Map({"--svg", "karte.svg"}).status, 0);
  EXPECT_NE(ReadFile(net.work / "karte.svg"), "old map");
  EXPECT_EQ(OwnerOf(net.work / "karte.svg").mode, 0755u);
}

TEST(FileModes, NewFilesGetTheModeOfTheUmask) {
  RouteDirs dirs;
  RunResult r =
      test::Run("/bin/sh", {"-c", "umask 027 && exec " + Binary("hopwatch") + " QQ0AA QQ0BB C"},
                dirs.work.path(), {{"DIGIDATA", dirs.data.path()}});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(OwnerOf(dirs.work / "QQ0BB.C").mode, 0640u);
}

// Root keeps the owner and group of every file it replaces, so that the sysop who owns the
// lists can still edit them after an update run from root's crontab.
TEST(FileModes, RootKeepsOwnerAndGroupOfReplacedFiles) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: only root may give a file to another user";
  const uid_t uid = 4242;
  const gid_t gid = 4343;
  {
    UpdateDir d(BaseStations(), BaseLinks());
    SetOwner(d.dir / "Hopwatch.STN", uid, gid, 0664);
    SetOwner(d.dir / "Hopwatch.LNK", uid + 1, gid + 1, 0660);
    ASSERT_EQ(d.Update("MS:QQ0BB,0,OK,2612,,DB,PC,,,,,,\r\n").status, 0);
    Owner stations = OwnerOf(d.dir / "Hopwatch.STN"), links = OwnerOf(d.dir / "Hopwatch.LNK");
    EXPECT_EQ(stations.uid, uid);
    EXPECT_EQ(stations.gid, gid);
    EXPECT_EQ(stations.mode, 0664u);
    EXPECT_EQ(links.uid, uid + 1);
    EXPECT_EQ(links.gid, gid + 1);
    EXPECT_EQ(links.mode, 0660u);
    EXPECT_NE(d.Stations(), BaseStations());

    WriteFile(d.dir / "Hopwatch.FST", "old");
    SetOwner(d.dir / "Hopwatch.FST", uid, gid, 06644);
    ASSERT_EQ(test::Run(Binary("hopbuild"), {}, d.dir.path(), {{"DIGIDATA", std::nullopt}}).status,
              0);
    Owner fst = OwnerOf(d.dir / "Hopwatch.FST");
    EXPECT_EQ(fst.uid, uid);
    EXPECT_EQ(fst.gid, gid);
    EXPECT_EQ(fst.mode, 0644u);
  }
  {
    RouteDirs dirs;
    WriteFile(dirs.work / "QQ0BB.C", "old script");
    SetOwner(dirs.work / "QQ0BB.C", uid, gid, 04750);
    ASSERT_EQ(dirs.Script().status, 0);
    Owner script = OwnerOf(dirs.work / "QQ0BB.C");
    EXPECT_EQ(script.uid, uid);
    EXPECT_EQ(script.gid, gid);
    EXPECT_EQ(script.mode, 0750u);
  }
}

}  // namespace
}  // namespace hop::test
