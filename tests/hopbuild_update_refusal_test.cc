// An update file that is one of the data files would rewrite both lists from themselves and drop
// every comment: hopbuild refuses it before anything is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "util/e2e.h"
#include "util/hopbuild_expect.h"

namespace hop::test {
namespace {

const std::string kStations =
    "; Stationen\r\n"
    "QQ0AA    ,1,OK,2401,DI,FN,RM,  438.300,  1200,QQ1AA ,JO40AA,Aheim,Digi am Berg\r\n";
const std::string kLinks = "; Links\r\n";

std::string Refused(const std::string& name, const std::string& why) {
  return "\n" + BuilderBanner() + "\n\n Update-File " + name + why +
         "\n Programm vorzeitig beendet.\n\n";
}

TEST(UpdateFileThatIsADataFile, IsRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::string arg;  // as typed, in the data directory (or in "alt/")
    std::string why;
  } cases[] = {
      {"Hopwatch.STN", " ist die Stationsliste Hopwatch.STN und kein Update-File."},
      {"./Hopwatch.LNK", " ist die Linkliste Hopwatch.LNK und kein Update-File."},
      {"Hopwatch.FST", " ist die Datentabelle Hopwatch.FST und kein Update-File."},
      {"stationen.txt", " ist die Stationsliste Hopwatch.STN und kein Update-File."},  // link
      {"links.txt", " ist die Linkliste Hopwatch.LNK und kein Update-File."},          // hard link
      {"alt/HOPWATCH.STN",
       " hei\xE1t wie die Stationsliste Hopwatch.STN und ist kein Update-File."},
      {"alt/hopwatch.fst", " hei\xE1t wie die Datentabelle Hopwatch.FST und ist kein Update-File."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    TempDir dir;
    WriteFile(dir / "Hopwatch.STN", kStations);
    WriteFile(dir / "Hopwatch.LNK", kLinks);
    WriteFile(dir / "Hopwatch.FST", std::string(4, '\0'));
    ASSERT_EQ(::symlink("Hopwatch.STN", (dir / "stationen.txt").c_str()), 0);
    ASSERT_EQ(::link((dir / "Hopwatch.LNK").c_str(), (dir / "links.txt").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "alt").c_str(), 0755), 0);
    WriteFile(dir / "alt/HOPWATCH.STN", "DS:QQ0AA\r\n");
    WriteFile(dir / "alt/hopwatch.fst", "DS:QQ0AA\r\n");
    for (const char* name : {"Hopwatch.STN", "Hopwatch.LNK", "Hopwatch.FST"})
      SetMtime(dir / name, 1000000000);
    RunResult r = RunBuilder(dir.path(), "", {c.arg});
    EXPECT_EQ(r.status, 22);  // EINVAL
    EXPECT_EQ(r.out, Refused(c.arg, c.why));
    EXPECT_EQ(ReadFile(dir / "Hopwatch.STN"), kStations);
    EXPECT_EQ(ReadFile(dir / "Hopwatch.LNK"), kLinks);
    for (const char* name : {"Hopwatch.STN", "Hopwatch.LNK", "Hopwatch.FST"}) {
      struct stat st;
      ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << name;
    }
  }
}

// The lists found under another letter case are named as found; an update file that only
// resembles a list name ("Hopwatch.STN.upd") is an update file.
TEST(UpdateFileThatIsADataFile, NamesAsFoundAndOtherNamesStayUpdateFiles) {
  TempDir dir;
  WriteFile(dir / "HOPWATCH.STN", kStations);
  WriteFile(dir / "Hopwatch.LNK", kLinks);
  RunResult r = RunBuilder(dir.path(), "", {"HOPWATCH.STN"});
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.out,
            Refused("HOPWATCH.STN", " ist die Stationsliste HOPWATCH.STN und kein Update-File."));
  WriteFile(dir / "Hopwatch.STN.upd", "DS:QQ0AA\r\n");
  EXPECT_EQ(RunBuilder(dir.path(), "", {"Hopwatch.STN.upd"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "HOPWATCH.STN"), "");
}

}  // namespace
}  // namespace hop::test
