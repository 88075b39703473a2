// --help and --version of the four programs: answered before anything else (no data directory
// needed, nothing read or written), with status 0; the answers to every other parameter stay as
// they were.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "util/e2e.h"

namespace hop::test {
namespace {

struct Program {
  const char* name;
  const char* firstLine;              // of the help text, code page 437
  std::vector<std::string> mentions;  // environment variables and exit statuses it must name
};

const Program kPrograms[] = {
    {"hopbuild",
     "hopbuild - \x81"
     "bersetzt Stations- und Linkliste f\x81r HOPWATCH\n",
     {"Aufruf:", "hopbuild UPDATEDATEI", "DIGIDATA", "SPDIR", "LC_ALL",
      "Exit-Status:", "--version"}},
    {"hopwatch",
     "hopwatch - Auskunft \x81"
     "ber das Packet-Radio-Netz\n",
     {"Aufruf:", "hopwatch START ZIEL", "/STAT", "--resident", "DIGIDATA", "SPDIR", "OWNQTH",
      "HOPHOST", "LC_ALL", "Exit-Status:", "--version"}},
    {"hopmap",
     "hopmap - Karte des Packet-Radio-Netzes\n",
     {"Aufruf:", "--route", "DIGIDATA", "SPDIR", "LC_ALL", "Exit-Status:", "--version"}},
    {"hophost",
     "Usage: hophost [options] (--port PORT | --stdio CALL)\n",
     {"--stdio", "HOPHOST", "XDG_RUNTIME_DIR", "NOTIFY_SOCKET", "Exit status:", "--version"}},
};

TEST(ProgramStart, HelpAndVersionFromAnEmptyFolder) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    TempDir empty;
    RunResult version = test::Run(Binary(p.name), {"--version"}, empty.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string(p.name) + " (hopwatch) " HOP_VERSION "\n");
    EXPECT_EQ(version.err, "");

    RunResult help = test::Run(Binary(p.name), {"--help"}, empty.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, std::string(p.firstLine).size()), p.firstLine);
    for (const std::string& word : p.mentions)
      EXPECT_NE(help.out.find(word), std::string::npos) << word;
    EXPECT_EQ(help.err, "");
    // Nothing is left behind: no list, no fast-load file, no map.
    EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
  }
}

TEST(ProgramStart, HelpInTheCharsetOfTheLocale) {
  TempDir empty;
  RunResult help =
      test::Run(Binary("hopwatch"), {"--help"}, empty.path(), {{"LC_ALL", "de_DE.UTF-8"}});
  EXPECT_EQ(help.out.substr(0, 48),
            "hopwatch - Auskunft \xC3\xBC"
            "ber das Packet-Radio-Netz\n");
  EXPECT_NE(help.out.find("zu gro\xC3\x9F oder besch\xC3\xA4"
                          "digt"),
            std::string::npos);
}

// Inside a data directory, hopbuild --help used to run an update file called "--help", and
// hopwatch --help looked for a station "--HELP".
TEST(ProgramStart, HelpInsideADataDirectoryTouchesNothing) {
  TempDir data;
  const std::string stations = "QQ0AA    ,1,OK,9310,DI,FN,RM,         ,  1200,      ,      ,,\r\n";
  const std::string links = "";
  WriteFile(data / "Hopwatch.STN", stations);
  WriteFile(data / "Hopwatch.LNK", links);
  TempDir empty;
  for (const char* name : {"hopbuild", "hopwatch", "hopmap"}) {
    SCOPED_TRACE(name);
    for (const char* option : {"--help", "--version"}) {
      RunResult r = test::Run(Binary(name), {option}, data.path(), {{"DIGIDATA", data.path()}});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, test::Run(Binary(name), {option}, empty.path()).out);
    }
  }
  EXPECT_EQ(ReadFile(data / "Hopwatch.STN"), stations);
  EXPECT_EQ(ReadFile(data / "Hopwatch.LNK"), links);
  EXPECT_FALSE(FileExists(data / "Hopwatch.FST"));
  EXPECT_FALSE(FileExists(data / "hopwatch-karte.html"));
}

// hopbuild and hopwatch take calls and file names: only a first argument is an option. hopmap
// and hophost take options: --help and --version count wherever they stand. "-h" stays what it
// was: a prefix search in hopwatch, the help in hopmap and hophost.
TEST(ProgramStart, WhereTheOptionsCount) {
  TempDir empty;
  const std::string notFound = "Hopwatch.STN nicht gefunden! \n";
  RunResult prefix = test::Run(Binary("hopwatch"), {"-h"}, empty.path());
  EXPECT_EQ(prefix.status, 1);
  EXPECT_EQ(prefix.out, notFound);
  RunResult route = test::Run(Binary("hopwatch"), {"QQ0AA", "--version"}, empty.path());
  EXPECT_EQ(route.status, 1);
  EXPECT_EQ(route.out, notFound);
  RunResult update = test::Run(Binary("hopbuild"), {"neu.upd", "--help"}, empty.path());
  EXPECT_EQ(update.status, 1);
  EXPECT_EQ(update.out, notFound);

  for (const char* name : {"hopmap", "hophost"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> before = name == std::string("hopmap")
                                          ? std::vector<std::string>{"--svg", "k.svg"}
                                          : std::vector<std::string>{"--port", "0"};
    std::vector<std::string> withVersion = before;
    withVersion.push_back("--version");
    RunResult version = test::Run(Binary(name), withVersion, empty.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string(name) + " (hopwatch) " HOP_VERSION "\n");
    RunResult help = test::Run(Binary(name), {"--help"}, empty.path());
    RunResult shortHelp = test::Run(Binary(name), {"-h"}, empty.path());
    EXPECT_EQ(shortHelp.status, 0);
    EXPECT_EQ(shortHelp.out, help.out);
  }
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

// A help text that cannot be written ends with the error number, as every other output.
TEST(ProgramStart, HelpIntoAClosedPipe) {
  TempDir empty;
  for (const char* name : {"hopbuild", "hopwatch", "hopmap", "hophost"}) {
    SCOPED_TRACE(name);
    int status = RunIntoClosedOutput(Binary(name), {"--help"}, empty.path());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), EPIPE);
  }
}

}  // namespace
}  // namespace hop::test
