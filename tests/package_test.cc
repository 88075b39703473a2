// The installed form of the programs: the man pages render without a warning and name every
// option of the programs' help, `make install` lays the files out under the standard
// directories, the Debian package holds what it must and its programs run from an unpacked
// root, lintian finds no error in it, and systemd accepts the service units. The checks that need
// a tool the machine lacks are skipped with a message saying which.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "util/e2e.h"

namespace hop::test {
namespace {

const std::string kBinaryDir = HOP_BINARY_DIR;

RunResult Shell(const std::string& script, const std::string& cwd = "/", const Env& env = {}) {
  return test::Run("/bin/sh", {"-c", script}, cwd, env);
}

bool Have(const std::string& tool) { return Shell("command -v " + tool).status == 0; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct ManPage {
  const char* file;
  const char* program;  // whose --help it documents, or nullptr
};
const ManPage kManPages[] = {{"hopbuild.1", "hopbuild"},
                             {"hopwatch.1", "hopwatch"},
                             {"hopmap.1", "hopmap"},
                             {"hophost.1", "hophost"},
                             {"hopheard.1", "hopheard"},
                             {"hopwatch-data.5", nullptr}};

TEST(ManPages, RenderWithoutAWarning) {
  if (!Have("groff"))
    GTEST_SKIP() << "groff is missing (Debian package groff-base): the man pages are not checked";
  bool man = Have("man");
  for (const ManPage& page : kManPages) {
    SCOPED_TRACE(page.file);
    std::string path = kBinaryDir + "/man/" + page.file;
    ASSERT_TRUE(FileExists(path));
    RunResult groff = Shell("groff -ww -z -man -Tutf8 '" + path + "'");
    EXPECT_EQ(groff.status, 0);
    EXPECT_EQ(groff.err, "");
    if (man) {
      RunResult shown = Shell("man --warnings -l '" + path + "'", "/",
                              {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}, {"MANPAGER", "cat"}});
      EXPECT_EQ(shown.status, 0);
      EXPECT_EQ(shown.err, "");
      std::string name = std::string(page.file).substr(0, std::string(page.file).rfind('.'));
      EXPECT_TRUE(std::regex_search(shown.out, std::regex("NAME\n +" + name + " +- ")))
          << shown.out;
    }
  }
  if (!man) GTEST_SKIP() << "man is missing (Debian package man-db): only groff checked the pages";
}

// Every long option that a program's --help names is in its man page too.
TEST(ManPages, NameEveryOptionOfTheHelp) {
  for (const ManPage& page : kManPages) {
    if (page.program == nullptr) continue;
    SCOPED_TRACE(page.file);
    std::string source = ReadFile(SourcePath(std::string("man/") + page.file + ".in"));
    RunResult help = test::Run(Binary(page.program), {"--help"}, "/");
    ASSERT_EQ(help.status, 0);
    std::set<std::string> options;
    std::regex option("--[a-z][a-z-]*[a-z]");
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option);
         it != std::sregex_iterator(); ++it)
      options.insert(it->str());
    EXPECT_FALSE(options.empty());
    for (const std::string& o : options) {
      std::string roff = std::regex_replace(o, std::regex("-"), "\\-");
      EXPECT_NE(source.find(roff), std::string::npos) << o;
    }
  }
}

// `cmake --install` under a prefix, as `make install PREFIX=...` runs it.
TEST(Install, StandardDirectoriesAndNothingWhereNoProgramLooks) {
  TempDir root;
  const std::string prefix = root / "usr/local";
  RunResult install = Shell("cmake --install '" + kBinaryDir + "' --prefix '" + prefix + "'");
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  for (const char* file : {"bin/hopbuild",
                           "bin/hopwatch",
                           "bin/hopmap",
                           "bin/hophost",
                           "bin/hopheard",
                           "share/man/man1/hopbuild.1.gz",
                           "share/man/man1/hopwatch.1.gz",
                           "share/man/man1/hopmap.1.gz",
                           "share/man/man1/hophost.1.gz",
                           "share/man/man1/hopheard.1.gz",
                           "share/man/man5/hopwatch-data.5.gz",
                           "share/doc/hopwatch/README.md",
                           "share/doc/hopwatch/copyright",
                           "share/doc/hopwatch/docs/host-protocol.md",
                           "share/doc/hopwatch/examples/network/Hopwatch.STN",
                           "share/doc/hopwatch/examples/network/Hopwatch.LNK",
                           "share/doc/hopwatch/examples/update/beispiel.upd",
                           "share/doc/hopwatch/examples/inetd/hopwatch-session",
                           "lib/systemd/system/hophost.service",
                           "lib/systemd/system/hopwatch.service",
                           "lib/systemd/system/hopwatch@.service",
                           "lib/systemd/system/hopheard.service",
                           "lib/sysusers.d/hopwatch.conf",
                           "etc/default/hopwatch"})
    EXPECT_TRUE(FileExists(prefix + "/" + file)) << file;
  EXPECT_TRUE(std::filesystem::is_directory(prefix + "/var/lib/hopwatch"));
  EXPECT_FALSE(std::filesystem::exists(prefix + "/share/hopwatch"));
  // The units name the programs and the settings where this installation put them.
  std::string host = ReadFile(prefix + "/lib/systemd/system/hophost.service");
  EXPECT_NE(host.find("\nExecStart=" + prefix + "/bin/hophost $HOPHOST_OPTIONS\n"),
            std::string::npos);
  EXPECT_NE(host.find("\nEnvironmentFile=-" + prefix + "/etc/default/hopwatch\n"),
            std::string::npos);
  // The viewers' data directory is the one this installation made, in the units and in the
  // settings.
  for (const char* unit : {"hopwatch.service", "hopwatch@.service", "hopheard.service"})
    EXPECT_NE(ReadFile(prefix + "/lib/systemd/system/" + unit)
                  .find("\nEnvironment=DIGIDATA=" + prefix + "/var/lib/hopwatch\n"),
              std::string::npos)
        << unit;
  EXPECT_NE(ReadFile(prefix + "/etc/default/hopwatch")
                .find("\nDIGIDATA=" + prefix + "/var/lib/hopwatch\n"),
            std::string::npos);
  // A sysop's settings survive the next installation.
  WriteFile(prefix + "/etc/default/hopwatch", "DIGIDATA=/srv/netz\n");
  ASSERT_EQ(Shell("cmake --install '" + kBinaryDir + "' --prefix '" + prefix + "'").status, 0);
  EXPECT_EQ(ReadFile(prefix + "/etc/default/hopwatch"), "DIGIDATA=/srv/netz\n");
}

TEST(ServiceUnits, SystemdAcceptsThem) {
  if (!Have("systemd-analyze"))
    GTEST_SKIP()
        << "systemd-analyze is missing (Debian package systemd): the units are not checked";
  TempDir root;
  const std::string prefix = root / "usr";
  ASSERT_EQ(Shell("cmake --install '" + kBinaryDir + "' --prefix '" + prefix + "'").status, 0);
  const std::string units = prefix + "/lib/systemd/system";
  // The template is checked as it is and as an instance; Documentation= finds the man pages.
  RunResult verify = Shell(
      "systemd-analyze verify ./hophost.service ./hopwatch.service ./hopwatch@.service "
      "./hopwatch@2.service ./hopheard.service",
      units, {{"MANPATH", prefix + "/share/man"}});
  EXPECT_EQ(verify.status, 0);
  EXPECT_EQ(verify.err + verify.out, "");
}

// hopheard's unit: hardened as the host's (which also needs the network), its options from the
// settings, the database in the data directory, the only place it may write.
TEST(ServiceUnits, HopheardIsHardenedAsTheHostAndWritesOnlyTheDataDirectory) {
  TempDir root;
  const std::string prefix = root / "usr/local";
  ASSERT_EQ(Shell("cmake --install '" + kBinaryDir + "' --prefix '" + prefix + "'").status, 0);
  const std::string units = prefix + "/lib/systemd/system/";
  std::string heard = ReadFile(units + "hopheard.service");
  std::set<std::string> lines;
  for (const std::string& line : Lines(heard)) lines.insert(line);
  bool hardening = false;
  for (const std::string& line : Lines(ReadFile(units + "hophost.service"))) {
    if (line.rfind("UMask=", 0) == 0) hardening = true;  // from here on, the hardening
    if (line == "[Install]") break;
    if (hardening && line.rfind("UMask=", 0) != 0) {
      EXPECT_EQ(lines.count(line), 1u) << line;
    }
  }
  EXPECT_TRUE(hardening);
  EXPECT_EQ(lines.count("User=hopwatch"), 1u);
  EXPECT_EQ(lines.count("ExecStart=" + prefix + "/bin/hopheard $HOPHEARD_OPTIONS"), 1u);
  EXPECT_EQ(lines.count("EnvironmentFile=-" + prefix + "/etc/default/hopwatch"), 1u);
  EXPECT_EQ(lines.count("ReadWritePaths=" + prefix + "/var/lib/hopwatch"), 1u);
  // The settings file, read by sh as by systemd, gives hopheard its options.
  RunResult options = Shell(". '" + prefix + "/etc/default/hopwatch' 2>/dev/null; "
                            "printf '%s' \"$HOPHEARD_OPTIONS\"");
  EXPECT_EQ(options.out, "--agw 127.0.0.1:8000");
}

// The package, made by CPack from this build into a folder of the test's own.
class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("dpkg-deb"))
      GTEST_SKIP() << "dpkg-deb is missing: the Debian package is not built or checked";
    if (!Have("dpkg-shlibdeps"))
      GTEST_SKIP() << "dpkg-shlibdeps is missing (Debian package dpkg-dev): the package's "
                      "dependencies cannot be computed, so it is not built or checked";
    RunResult pack = Shell("cpack -G DEB -B '" + out.path() + "' --config '" + kBinaryDir +
                           "/CPackConfig.cmake'");
    ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
    deb = out / ("hopwatch_" HOP_VERSION "_" + Shell("dpkg --print-architecture").out);
    deb.pop_back();  // the line end
    deb += ".deb";
    ASSERT_TRUE(FileExists(deb)) << deb;
  }
  std::string Field(const std::string& name) {
    std::string value = Shell("dpkg-deb -f '" + deb + "' " + name).out;
    return value.empty() ? value : value.substr(0, value.size() - 1);
  }
  TempDir out;
  std::string deb;
};

TEST_F(Package, HoldsWhatItMustAndItsProgramsRunFromAnUnpackedRoot) {
  std::set<std::string> paths;
  for (const std::string& line : Lines(Shell("dpkg-deb -c '" + deb + "'").out))
    paths.insert(line.substr(line.find(" ./") + 2));
  for (const char* file : {"/usr/bin/hopbuild",
                           "/usr/bin/hopwatch",
                           "/usr/bin/hopmap",
                           "/usr/bin/hophost",
                           "/usr/bin/hopheard",
                           "/usr/share/man/man1/hopbuild.1.gz",
                           "/usr/share/man/man1/hopwatch.1.gz",
                           "/usr/share/man/man1/hopmap.1.gz",
                           "/usr/share/man/man1/hophost.1.gz",
                           "/usr/share/man/man1/hopheard.1.gz",
                           "/usr/share/man/man5/hopwatch-data.5.gz",
                           "/usr/share/doc/hopwatch/README.md",
                           "/usr/share/doc/hopwatch/copyright",
                           "/usr/share/doc/hopwatch/changelog.gz",
                           "/usr/share/doc/hopwatch/docs/host-protocol.md",
                           "/usr/share/doc/hopwatch/examples/network/Hopwatch.STN",
                           "/usr/share/doc/hopwatch/examples/inetd/hopwatch-session",
                           "/usr/lib/systemd/system/hophost.service",
                           "/usr/lib/systemd/system/hopwatch.service",
                           "/usr/lib/systemd/system/hopwatch@.service",
                           "/usr/lib/systemd/system/hopheard.service",
                           "/usr/lib/sysusers.d/hopwatch.conf",
                           "/etc/default/hopwatch",
                           "/var/lib/hopwatch/"})
    EXPECT_EQ(paths.count(file), 1u) << file;
  for (const std::string& p : paths) {
    EXPECT_EQ(p.find("/usr/local"), std::string::npos) << p;
    EXPECT_EQ(p.find("/share/hopwatch"), std::string::npos) << p;
  }
  // Dependencies computed from the binaries; the settings kept as a conffile.
  EXPECT_NE(Field("Depends").find("libc6 (>= "), std::string::npos) << Field("Depends");
  EXPECT_EQ(Field("Package"), "hopwatch");
  EXPECT_EQ(Field("Version"), HOP_VERSION);
  TempDir control;
  ASSERT_EQ(Shell("dpkg-deb -e '" + deb + "' '" + control.path() + "/DEBIAN'").status, 0);
  EXPECT_EQ(ReadFile(control / "DEBIAN/conffiles"), "/etc/default/hopwatch\n");

  TempDir root;
  ASSERT_EQ(Shell("dpkg-deb -x '" + deb + "' '" + root.path() + "'").status, 0);
  std::string copyright = ReadFile(root / "usr/share/doc/hopwatch/copyright");
  EXPECT_EQ(copyright.rfind("Format: ", 0), 0u);
  EXPECT_NE(copyright.find("\nUpstream-Name: hopwatch\n"), std::string::npos);
  EXPECT_NE(copyright.find("No licence has been chosen"), std::string::npos);
  std::string host = ReadFile(root / "usr/lib/systemd/system/hophost.service");
  EXPECT_NE(host.find("\nExecStart=/usr/bin/hophost $HOPHOST_OPTIONS\n"), std::string::npos);
  EXPECT_NE(host.find("\nEnvironmentFile=-/etc/default/hopwatch\n"), std::string::npos);
  EXPECT_NE(host.find("\nType=notify\n"), std::string::npos);
  for (const char* unit : {"hopwatch.service", "hopwatch@.service"}) {
    std::string viewer = ReadFile(root / "usr/lib/systemd/system/" + unit);
    EXPECT_NE(viewer.find("\nExecStart=/usr/bin/hopwatch --resident\n"), std::string::npos);
    EXPECT_NE(viewer.find("\nType=forking\n"), std::string::npos);
    EXPECT_NE(viewer.find("\nRequires=hophost.service\n"), std::string::npos);
    EXPECT_NE(viewer.find("\nEnvironment=DIGIDATA=/var/lib/hopwatch\n"), std::string::npos);
  }
  EXPECT_NE(ReadFile(root / "etc/default/hopwatch").find("\nDIGIDATA=/var/lib/hopwatch\n"),
            std::string::npos);

  for (const char* program : {"hopbuild", "hopwatch", "hopmap", "hophost", "hopheard"}) {
    RunResult version = test::Run(root / "usr/bin/" + program, {"--version"}, root.path());
    EXPECT_EQ(version.status, 0) << program;
    EXPECT_EQ(version.out, std::string(program) + " (hopwatch) " HOP_VERSION "\n");
  }
  // The sample network of the documentation, built and asked by the packaged programs.
  TempDir data;
  std::filesystem::copy(root / "usr/share/doc/hopwatch/examples/network", data.path());
  Env env{{"DIGIDATA", data.path()}};
  RunResult build = test::Run(root / "usr/bin/hopbuild", {}, data.path(), env);
  EXPECT_EQ(build.status, 0) << build.out;
  RunResult report = test::Run(root / "usr/bin/hopwatch", {"qq0abc"}, data.path(), env);
  EXPECT_EQ(report.status, 0);
  EXPECT_NE(report.out.find("Informationen zu QQ0ABC"), std::string::npos) << report.out;
  RunResult map = test::Run(root / "usr/bin/hopmap", {"--svg", data / "netz.svg"}, "/", env);
  EXPECT_EQ(map.status, 0) << map.out;
  EXPECT_TRUE(FileExists(data / "netz.svg"));
#ifdef HOP_HAVE_BASE_MAP
  // The installed hopmap carries its base map: no data file to find.
  EXPECT_NE(ReadFile(data / "netz.svg").find("<g class=\"basis\" data-massstab=\"1:50m\""),
            std::string::npos);
#endif
}

TEST_F(Package, LintianFindsNoError) {
  if (!Have("lintian"))
    GTEST_SKIP() << "lintian is missing (Debian package lintian): the package is not checked";
  RunResult lintian = Shell("lintian --fail-on error --no-cfg '" + deb + "'");
  EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
  for (const std::string& line : Lines(lintian.out)) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
}

}  // namespace
}  // namespace hop::test
