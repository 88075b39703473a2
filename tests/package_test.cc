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

#include "host_harness.h"
#include "util/e2e.h"

namespace hop::test {
namespace {

// Checks the build tree's finished output by running real tools on it through one shell helper and
// reading back exit statuses, output text and files. The man page tests read pages straight from
// the build or source tree, while the install and unit tests run `cmake --install` into temporary
// prefixes. The tests on the `Package` fixture get a .deb built in `SetUp`, then list, unpack, run
// or lint it. A test whose tool is absent ends as skipped, not as failed. Programs under test run
// with explicit working folders, so that results do not hang on where the test was started.
const std::string kBinaryDir = HOP_BINARY_DIR;

// The script goes to `/bin/sh -c` as one string, so quoting is up to the caller: paths are put in
// single quotes and must not contain one themselves. The default folder is "/", so relative names
// need an explicit `cwd`.
RunResult Shell(const std::string& script, const std::string& cwd = "/", const Env& env = {}) {
  return test::Run("/bin/sh", {"-c", script}, cwd, env);
}

// Relies on `command -v` exiting with a nonzero status when the shell finds no such command. The
// name is pasted in unquoted, so pass a plain word.
bool Have(const std::string& tool) { return Shell("command -v " + tool).status == 0; }

// `getline` drops the line ends, and a final line end does not add an empty line: "a\n\nb\n" gives
// "a", "" and "b", and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The names of the files in the source tree's docs/: the reference that the README points to,
// installed whole beside it.
std::vector<std::string> DocsFiles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(SourcePath("docs")))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  return names;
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
  // Remembered instead of skipping at once, so that groff still checks the pages on a machine
  // without man.
  bool man = Have("man");
  for (const ManPage& page : kManPages) {
    SCOPED_TRACE(page.file);
    std::string path = kBinaryDir + "/man/" + page.file;
    ASSERT_TRUE(FileExists(path));
    // `-z` suppresses the formatted page and `-ww` turns on all warnings, so whatever arrives on
    // standard error is a complaint about the source.
    RunResult groff = Shell("groff -ww -z -man -Tutf8 '" + path + "'");
    EXPECT_EQ(groff.status, 0);
    EXPECT_EQ(groff.err, "");
    if (man) {
      // `-l` reads the given file instead of searching the installed pages. The fixed width and
      // locale keep the output the same on each machine, and `cat` as pager keeps man from waiting
      // for a key.
      RunResult shown = Shell("man --warnings -l '" + path + "'", "/",
                              {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}, {"MANPAGER", "cat"}});
      EXPECT_EQ(shown.status, 0);
      EXPECT_EQ(shown.err, "");
      // Cuts the section off at the last dot: "hopwatch-data.5" becomes "hopwatch-data", which
      // must then open the NAME section, followed by a dash.
      std::string name = std::string(page.file).substr(0, std::string(page.file).rfind('.'));
      EXPECT_TRUE(std::regex_search(shown.out, std::regex("NAME\n +" + name + " +- ")))
          << shown.out;
    }
  }
  // Comes after the loop because GTEST_SKIP returns from the test. A groff failure recorded before
  // it still makes the test fail.
  if (!man) GTEST_SKIP() << "man is missing (Debian package man-db): only groff checked the pages";
}

// Every long option that a program's --help names is in its man page too.
TEST(ManPages, NameEveryOptionOfTheHelp) {
  for (const ManPage& page : kManPages) {
    if (page.program == nullptr) continue;
    SCOPED_TRACE(page.file);
    // Reads the roff template and not the rendered page, where line breaking or hyphenation could
    // split an option.
    std::string source = ReadFile(SourcePath(std::string("man/") + page.file + ".in"));
    // `test::` is needed in a test body: the class behind TEST inherits a private member `Run`
    // from `testing::Test`, which an unqualified call would find first.
    RunResult help = test::Run(Binary(page.program), {"--help"}, "/");
    ASSERT_EQ(help.status, 0);
    std::set<std::string> options;
    // The match must end in a letter, so punctuation after an option stays out: "--port-file,"
    // yields "--port-file". The set then folds repeated mentions into one.
    std::regex option("--[a-z][a-z-]*[a-z]");
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option);
         it != std::sregex_iterator(); ++it)
      options.insert(it->str());
    // Without this, a help text in which the pattern matched nothing would pass, as the loop below
    // would have nothing to check.
    EXPECT_FALSE(options.empty());
    for (const std::string& o : options) {
      // Roff sources write a literal dash as `\-`, so "--port-file" is looked for as
      // `\-\-port\-file`. The backslash in the replacement is taken literally; only `$` is special
      // there.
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
                           "lib/systemd/system/hophost@.service",
                           "lib/systemd/system/hopheard.service",
                           "lib/sysusers.d/hopwatch.conf",
                           "etc/default/hopwatch"})
    EXPECT_TRUE(FileExists(prefix + "/" + file)) << file;
  EXPECT_TRUE(std::filesystem::is_directory(prefix + "/var/lib/hopwatch"));
  EXPECT_FALSE(std::filesystem::exists(prefix + "/share/hopwatch"));
  // Every page of the reference, byte for byte, where the README's links lead.
  std::vector<std::string> docs = DocsFiles();
  EXPECT_GE(docs.size(), 10u);
  for (const std::string& name : docs)
    EXPECT_EQ(ReadFile(prefix + "/share/doc/hopwatch/docs/" + name),
              ReadFile(SourcePath("docs/" + name)))
        << name;
  // The units name the programs and the settings where this installation put them.
  std::string host = ReadFile(prefix + "/lib/systemd/system/hophost.service");
  EXPECT_NE(host.find("\nExecStart=" + prefix + "/bin/hophost $HOPHOST_OPTIONS\n"),
            std::string::npos);
  EXPECT_NE(host.find("\nEnvironmentFile=-" + prefix + "/etc/default/hopwatch\n"),
            std::string::npos);
  // The viewers' data directory is the one this installation made, in the units and in the
  // settings.
  EXPECT_NE(ReadFile(prefix + "/lib/systemd/system/hopwatch.service")
                .find("\nEnvironment=DIGIDATA=" + prefix + "/var/lib/hopwatch\n"),
            std::string::npos);
  EXPECT_NE(ReadFile(prefix + "/lib/systemd/system/hopwatch@.service")
                .find("\nEnvironment=DIGIDATA=" + prefix + "/var/lib/hopwatch/%i\n"),
            std::string::npos);
  EXPECT_NE(ReadFile(prefix + "/lib/systemd/system/hopheard.service")
                .find("\nEnvironment=DIGIDATA=" + prefix + "/var/lib/hopwatch\n"),
            std::string::npos);
  EXPECT_NE(ReadFile(prefix + "/etc/default/hopwatch")
                .find("\nDIGIDATA=\"" + prefix + "/var/lib/hopwatch\"\n"),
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
      "systemd-analyze verify ./hophost.service ./hopwatch.service ./hophost@.service "
      "./hopwatch@.service ./hophost@nord.service ./hopwatch@nord.service ./hopheard.service",
      units, {{"MANPATH", prefix + "/share/man"}});
  EXPECT_EQ(verify.status, 0);
  EXPECT_EQ(verify.err + verify.out, "");
}

// The settings file is read by systemd (EnvironmentFile=) and may be sourced by sh: both must
// read the same values, and so must they once an example in a comment is taken in.
TEST(Settings, ShAndSystemdReadTheSameValues) {
  TempDir root;
  const std::string prefix = root / "usr";
  ASSERT_EQ(Shell("cmake --install '" + kBinaryDir + "' --prefix '" + prefix + "'").status, 0);
  const std::string file = prefix + "/etc/default/hopwatch";
  EXPECT_EQ(Shell("sh -n '" + file + "'").status, 0);
  RunResult sourced = Shell("set -a; . '" + file +
                            "' && printf '%s|%s|%s|%s\\n' \"$DIGIDATA\" \"$HOPHOST_OPTIONS\" "
                            "\"$VIEWERS\" \"${HOPHOST-unset}\"");
  EXPECT_EQ(sourced.status, 0) << sourced.err;
  EXPECT_EQ(sourced.err, "");
  EXPECT_EQ(sourced.out, prefix + "/var/lib/hopwatch|--port 6300 --call HOPHOST -v|1|unset\n");
  // What systemd takes as sh does: a name, "=", the value in double quotes with nothing in it
  // that either would read as more than itself.
  std::regex setting("[A-Z_][A-Z0-9_]*=\"[^\"$`\\\\]*\"");
  std::regex example("#[ ]*([A-Z_][A-Z0-9_]*=.*)");
  int settings = 0, examples = 0;
  for (const std::string& line : Lines(ReadFile(file))) {
    std::smatch m;
    if (std::regex_match(line, m, example)) {
      ++examples;
      EXPECT_TRUE(std::regex_match(m[1].str(), setting)) << line;
    } else if (!line.empty() && line[0] != '#') {
      ++settings;
      EXPECT_TRUE(std::regex_match(line, setting)) << line;
    }
  }
  EXPECT_EQ(settings, 4);
  EXPECT_GE(examples, 4);
}

// The viewers' units start VIEWERS viewers, one after the other, each only once the last was
// registered; a VIEWERS that is no number above 0 fails the start. The start command is run as
// systemd would run it (its "$$" is one "$"), against a real host.
TEST(ServiceUnits, TheViewersStartStartsVIEWERSOfThem) {
  TempDir root;
  const std::string prefix = root / "usr";
  ASSERT_EQ(Shell("cmake --install '" + kBinaryDir + "' --prefix '" + prefix + "'").status, 0);
  std::string script;
  for (const char* unit : {"hopwatch.service", "hopwatch@.service"}) {
    std::string text = ReadFile(prefix + "/lib/systemd/system/" + unit);
    const std::string start = "\nExecStart=/bin/sh -c '";
    size_t at = text.find(start);
    ASSERT_NE(at, std::string::npos) << unit;
    at += start.size();
    std::string command = text.substr(at, text.find("'\n", at) - at);
    EXPECT_TRUE(script.empty() || command == script) << unit;
    script = command;
  }
  for (size_t at; (at = script.find("$$")) != std::string::npos;) script.erase(at, 1);
  HostFixture host;
  WriteFile(host.dir / "Hopwatch.STN", "QQ0AA    ,1,OK,9310,DI,FN,RM,         ,  1200,,,,\r\n");
  WriteFile(host.dir / "Hopwatch.LNK", "");
  SetMtime(host.dir / "Hopwatch.STN", 1000000);
  SetMtime(host.dir / "Hopwatch.LNK", 1000000);
  ASSERT_EQ(test::Run(Binary("hopbuild"), {}, host.dir.path()).status, 0);
  struct Case {
    const char* viewers;
    bool started;
    size_t registered;  // in all, after this case
  } cases[] = {{"2", true, 2}, {"1", true, 3}, {"0", false, 3}, {"x", false, 3}, {"", false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewers);
    RunResult r = RunLeavingBackground(
        "/bin/sh", {"-c", script},
        {{"HOPHOST", host.socket()}, {"DIGIDATA", host.dir.path()}, {"VIEWERS", c.viewers}},
        host.dir.path(), "start");
    EXPECT_EQ(r.status == 0, c.started) << r.status << r.err;
    std::string log;
    EXPECT_TRUE(WaitFor([&] {
      log = host.log();
      size_t n = 0;
      for (size_t at = log.find("extension registered"); at != std::string::npos;
           at = log.find("extension registered", at + 1))
        ++n;
      return n == c.registered;
    })) << log;
  }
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
  // Runs anew for each TEST_F, so each test packs its own .deb. A skip or a failed ASSERT in here
  // also keeps the test body from running, so the bodies can rely on `deb` naming an existing
  // file.
  void SetUp() override {
    if (!Have("dpkg-deb"))
      GTEST_SKIP() << "dpkg-deb is missing: the Debian package is not built or checked";
    if (!Have("dpkg-shlibdeps"))
      GTEST_SKIP() << "dpkg-shlibdeps is missing (Debian package dpkg-dev): the package's "
                      "dependencies cannot be computed, so it is not built or checked";
    RunResult pack = Shell("cpack -G DEB -B '" + out.path() + "' --config '" + kBinaryDir +
                           "/CPackConfig.cmake'");
    ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
    // Rebuilds the file name that CPack is expected to choose: name, version and architecture
    // joined by "_". On amd64 the text ends in "_amd64\n" until the next two lines turn that into
    // "_amd64.deb".
    deb = out / ("hopwatch_" HOP_VERSION "_" + Shell("dpkg --print-architecture").out);
    deb.pop_back();  // the line end
    deb += ".deb";
    ASSERT_TRUE(FileExists(deb)) << deb;
  }
  // Returns the value without its final line end, or an empty string when dpkg-deb prints nothing
  // for the field.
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
                           "/usr/lib/systemd/system/hophost@.service",
                           "/usr/lib/systemd/system/hopheard.service",
                           "/usr/lib/sysusers.d/hopwatch.conf",
                           "/etc/default/hopwatch"})
    EXPECT_EQ(paths.count(file), 1u) << file;
  for (const std::string& name : DocsFiles())
    EXPECT_EQ(paths.count("/usr/share/doc/hopwatch/docs/" + name), 1u) << name;
  for (const std::string& p : paths) {
    EXPECT_EQ(p.find("/usr/local"), std::string::npos) << p;
    EXPECT_EQ(p.find("/share/hopwatch"), std::string::npos) << p;
    // The data directory is made by the postinst: dpkg would try to remove it with the package.
    EXPECT_FALSE(p.starts_with("/var")) << p;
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
  // Each network's viewers are bound to its host: the main one, and one of a name of its own.
  for (const auto& [unit, host, data] :
       {std::tuple{"hopwatch.service", "hophost.service", "/var/lib/hopwatch"},
        std::tuple{"hopwatch@.service", "hophost@%i.service", "/var/lib/hopwatch/%i"}}) {
    std::string viewer = ReadFile(root / "usr/lib/systemd/system/" + unit);
    EXPECT_NE(viewer.find("/usr/bin/hopwatch --resident "), std::string::npos) << unit;
    EXPECT_NE(viewer.find("\nType=forking\n"), std::string::npos) << unit;
    EXPECT_NE(viewer.find(std::string("\nRequires=") + host + "\n"), std::string::npos) << unit;
    EXPECT_NE(viewer.find(std::string("\nEnvironment=DIGIDATA=") + data + "\n"), std::string::npos)
        << unit;
  }
  EXPECT_NE(ReadFile(root / "etc/default/hopwatch").find("\nDIGIDATA=\"/var/lib/hopwatch\"\n"),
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
  // `--fail-on error` lets warnings pass, and `--no-cfg` ignores lintian configuration files, so
  // the verdict does not depend on the user's settings.
  RunResult lintian = Shell("lintian --fail-on error --no-cfg '" + deb + "'");
  EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
  // Repeats the verdict line by line, so that a failure shows each error tag by itself.
  for (const std::string& line : Lines(lintian.out)) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
}

// dpkg in a root of the test's own (the maintainer scripts run outside it, with DPKG_ROOT):
// the package makes the data directory; removing the package keeps what the sysop put there,
// without a warning from dpkg; purging removes what the package made and says what it keeps.
TEST_F(Package, RemoveKeepsTheSysopsDataAndPurgeSaysWhatItKeeps) {
  if (geteuid() != 0) GTEST_SKIP() << "dpkg --root needs root here";
  TempDir root, base;
  // The directories that other packages own on a real system, owned here by one package, so
  // that dpkg leaves them as it would there.
  std::string dirs;
  for (const char* d : {"etc/default", "usr/bin", "usr/lib/systemd/system", "usr/lib/sysusers.d",
                        "usr/share/doc", "usr/share/man/man1", "usr/share/man/man5", "var/lib"})
    dirs += " '" + base / "pkg/" + d + "'";
  WriteFile(base / "control",
            "Package: test-base-dirs\nVersion: 1\nArchitecture: all\n"
            "Maintainer: test <test@example.org>\nDescription: directories\n");
  ASSERT_EQ(Shell("mkdir -p" + dirs + " '" + base / "pkg/DEBIAN" + "' && cp '" + base / "control" +
                  "' '" + base / "pkg/DEBIAN/control" + "' && dpkg-deb -b '" + base / "pkg" +
                  "' '" + base / "base.deb" + "' >/dev/null")
                .status,
            0);
  ASSERT_EQ(
      Shell("mkdir -p '" + root / "var/lib/dpkg/info" + "' '" + root / "var/lib/dpkg/updates" +
            "' && touch '" + root / "var/lib/dpkg/status" + "'")
          .status,
      0);
  const std::string dpkg = "dpkg --root='" + root.path() +
                           "' --force-script-chrootless --force-depends --log=/dev/null ";
  ASSERT_EQ(Shell(dpkg + "-i '" + base / "base.deb" + "'").status, 0);
  RunResult install = Shell(dpkg + "-i '" + deb + "' 2>&1");
  ASSERT_EQ(install.status, 0) << install.out;
  const std::string data = root / "var/lib/hopwatch";
  EXPECT_TRUE(std::filesystem::is_directory(data));
  // The user of the services, where systemd-sysusers is there to make it.
  bool user = Have("systemd-sysusers");
  if (user) {
    std::string passwd = ReadFile(root / "etc/passwd");
    EXPECT_TRUE(passwd.starts_with("hopwatch:") || passwd.find("\nhopwatch:") != passwd.npos)
        << passwd;
  }
  // The purge of a package whose data directory stayed empty takes it along.
  RunResult emptyPurge = Shell(dpkg + "-P hopwatch 2>&1");
  EXPECT_EQ(emptyPurge.status, 0);
  EXPECT_EQ(emptyPurge.out.find("warning"), std::string::npos) << emptyPurge.out;
  EXPECT_EQ(emptyPurge.out.find("kept " + data), std::string::npos) << emptyPurge.out;
  EXPECT_FALSE(std::filesystem::exists(data));

  ASSERT_EQ(Shell(dpkg + "-i '" + deb + "' >/dev/null 2>&1").status, 0);
  WriteFile(data + "/Hopwatch.STN", "QQ0AA    ,1,OK,9310,DI,FN,RM,,,,,,\r\n");
  ASSERT_EQ(mkdir((data + "/nord").c_str(), 0755), 0);
  WriteFile(root / "etc/default/hopwatch-nord", "HOPHOST_OPTIONS=\"--port 6301\"\n");
  RunResult remove = Shell(dpkg + "-r hopwatch 2>&1");
  EXPECT_EQ(remove.status, 0);
  EXPECT_EQ(remove.out.find("warning"), std::string::npos) << remove.out;
  EXPECT_TRUE(FileExists(data + "/Hopwatch.STN"));
  EXPECT_TRUE(FileExists(root / "etc/default/hopwatch"));  // a conffile stays until the purge
  RunResult purge = Shell(dpkg + "-P hopwatch 2>&1");
  EXPECT_EQ(purge.status, 0);
  EXPECT_EQ(purge.out.find("warning"), std::string::npos) << purge.out;
  EXPECT_FALSE(FileExists(root / "etc/default/hopwatch"));
  EXPECT_TRUE(FileExists(data + "/Hopwatch.STN"));
  EXPECT_TRUE(FileExists(root / "etc/default/hopwatch-nord"));
  std::string kept =
      "hopwatch: kept " + data + ": the network data in it are the sysop's\n" + "hopwatch: kept " +
      root / "etc/default/hopwatch-nord" + ": the settings of a further network are the sysop's\n" +
      (user ? "hopwatch: kept the user hopwatch: files may still belong to it\n" : "");
  EXPECT_NE(purge.out.find(kept), std::string::npos) << purge.out;
}

}  // namespace
}  // namespace hop::test
