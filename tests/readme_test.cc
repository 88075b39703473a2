// The front page holds true: README.md begins with the two commands, every example of its tour
// is what the built programs print on the sample network, and every link of the README and of
// the reference in docs/ leads to a file, and to a heading, that exist.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host_harness.h"
#include "util/e2e.h"

namespace hop::test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct TourCommand {
  std::string line;      // as typed after "$ "
  std::string expected;  // what the README shows it printing
};

// The tour: every fenced block of the README whose first line is a command ("$ "); each command
// is followed by what it prints, up to the next command or the end of the block.
std::vector<TourCommand> TourCommands(const std::string& readme) {
  std::vector<TourCommand> commands;
  bool inBlock = false, tour = false;
  for (const std::string& line : Lines(readme)) {
    if (line.starts_with("```")) {
      inBlock = !inBlock;
      tour = false;
      continue;
    }
    if (!inBlock) continue;
    if (line.starts_with("$ ")) {
      tour = true;
      commands.push_back({line.substr(2), ""});
    } else if (tour) {
      commands.back().expected += line + "\n";
    }
  }
  return commands;
}

// What may differ between the README and a run: carriage returns (the host's line ends, the
// progress lines of hopbuild), which a terminal shows as nothing; blanks at the end of a line
// (the README keeps none); the machine's free memory; the time a capture was heard (the time of
// the copy).
std::string Comparable(const std::string& text) {
  std::string out;
  for (std::string line : Lines(MaskMemory(text))) {
    std::erase(line, '\r');
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  static const std::regex kTime("[0-9]{2}\\.[0-9]{2}\\.[0-9]{4} [0-9]{2}:[0-9]{2}");
  return std::regex_replace(out, kTime, "TT.MM.JJJJ hh:mm");
}

// A file's bytes, or nothing while it is not there.
std::string ReadIfThere(const std::string& path) { return FileExists(path) ? ReadFile(path) : ""; }

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST(Readme, BeginsWithTheTwoCommandsAndItsTourIsWhatTheProgramsPrint) {
  const std::string readme = ReadFile(SourcePath("README.md"));
  EXPECT_TRUE(readme.starts_with("make demo\nmake test\n\n")) << readme.substr(0, 200);
  if (!FileExists(Binary("hopheard"))) GTEST_SKIP() << "hopheard is not built (no SQLite)";
  if (test::Run("/bin/sh", {"-c", "command -v nc"}, "/").status != 0)
    GTEST_SKIP() << "nc is missing (Debian package netcat-openbsd): the tour's remote user";

  // The tour's set-up: a copy of the sample network with the capture, the programs on the PATH.
  TempDir data, host;
  for (const char* file : {"examples/network/Hopwatch.STN", "examples/network/Hopwatch.LNK",
                           "examples/heard/nodes.kiss"})
    std::filesystem::copy(SourcePath(file), data.path());
  const std::string bin = std::filesystem::path(Binary("hopbuild")).parent_path().string();
  // The host's socket in a folder of the test's own: other hosts may run on this machine.
  const Env env{
      {"PATH", bin + ":/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}, {"HOPHOST", host / "hophost.sock"}};

  const std::vector<TourCommand> commands = TourCommands(readme);
  ASSERT_GE(commands.size(), 5u);
  std::set<std::string> programs;
  std::optional<Process> background;
  std::string port;
  for (const TourCommand& c : commands) {
    SCOPED_TRACE(c.line);
    programs.insert(c.line.substr(0, c.line.find(' ')));
    if (c.line.ends_with(" &")) {
      // The host, started in the background: on a free port instead of the README's, which the
      // commands after it then use. It is there once it has written the port.
      ASSERT_EQ(c.line.find("hophost "), 0u);
      ASSERT_NE(c.line.find(" --port 6300 "), std::string::npos);
      EXPECT_EQ(c.expected, "");
      ASSERT_FALSE(background);
      std::string line = ReplaceAll(c.line.substr(0, c.line.size() - 2), " --port 6300 ",
                                    " --port 0 --port-file '" + host / "port" + "' ");
      background.emplace("/bin/sh",
                         std::vector<std::string>{"-c", "cd '" + data.path() + "' && exec " + line},
                         env, host / "background.err");
      ASSERT_TRUE(WaitFor([&] { return ReadIfThere(host / "port").ends_with("\n"); }, 10000))
          << ReadIfThere(host / "background.err") << ReadIfThere(data / "hophost.log");
      port = ReadFile(host / "port");
      port.pop_back();
      continue;
    }
    std::string line = c.line;
    if (line.find("6300") != std::string::npos) {
      ASSERT_FALSE(port.empty()) << "no host started before";
      line = ReplaceAll(line, "6300", port);
    }
    RunResult r =
        test::Run("/bin/sh", {"-c", line}, data.path(), env, "", std::chrono::milliseconds(30000));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Comparable(r.out), Comparable(c.expected));
  }
  // One example at least of each of the five programs.
  for (const char* p : {"hopbuild", "hopwatch", "hophost", "hopmap", "hopheard"})
    EXPECT_EQ(programs.count(p), 1u) << p;

  // Ending the host (as `kill %1` does) ends the resident viewer too.
  ASSERT_TRUE(background);
  kill(background->pid(), SIGTERM);
  EXPECT_EQ(background->Wait(10000), 0);
  EXPECT_TRUE(WaitFor(
      [&] {
        return ReadIfThere(data / "hopwatch.log").find("ends: the host closed the connection") !=
               std::string::npos;
      },
      10000))
      << ReadIfThere(data / "hopwatch.log");
}

// GitHub's anchor of a heading: lower case, punctuation dropped, blanks as hyphens; a heading
// that came before gets "-1", "-2", ... appended.
std::set<std::string> Anchors(const std::string& markdown) {
  std::set<std::string> anchors;
  std::map<std::string, int> seen;
  bool inBlock = false;
  for (const std::string& line : Lines(markdown)) {
    if (line.starts_with("```")) inBlock = !inBlock;
    if (inBlock || !line.starts_with("#")) continue;
    size_t text = line.find_first_not_of('#');
    if (text == std::string::npos || line[text] != ' ') continue;
    std::string anchor;
    for (char ch : line.substr(text + 1)) {
      unsigned char u = static_cast<unsigned char>(ch);
      if (u >= 0x80 || std::isalnum(u) || ch == '-' || ch == '_')
        anchor += static_cast<char>(std::tolower(u));
      else if (ch == ' ')
        anchor += '-';
    }
    int n = seen[anchor]++;
    anchors.insert(n == 0 ? anchor : anchor + "-" + std::to_string(n));
  }
  return anchors;
}

struct Link {
  int line;
  std::string target;
};

// The links and pictures of a page, outside code.
std::vector<Link> Links(const std::string& markdown) {
  static const std::regex kLink("\\]\\(([^)\\s]+)\\)");
  std::vector<Link> links;
  bool inBlock = false;
  int number = 0;
  for (const std::string& line : Lines(markdown)) {
    ++number;
    if (line.starts_with("```")) inBlock = !inBlock;
    if (inBlock || line.starts_with("    ")) continue;
    std::string prose = std::regex_replace(line, std::regex("`[^`]*`"), "``");
    for (auto it = std::sregex_iterator(prose.begin(), prose.end(), kLink);
         it != std::sregex_iterator(); ++it)
      links.push_back({number, (*it)[1].str()});
  }
  return links;
}

TEST(Readme, EveryLinkOfTheFrontPageAndTheReferenceLeadsToAFileAndHeading) {
  namespace fs = std::filesystem;
  const fs::path index = SourcePath("docs/README.md");
  std::vector<fs::path> pages{SourcePath("README.md")}, reference;
  for (const auto& entry : fs::directory_iterator(SourcePath("docs")))
    if (entry.path().extension() == ".md") reference.push_back(entry.path());
  pages.insert(pages.end(), reference.begin(), reference.end());
  std::set<std::string> indexed;
  for (const fs::path& page : pages) {
    const std::string text = ReadFile(page.string());
    for (const Link& link : Links(text)) {
      if (link.target.starts_with("https://") || link.target.starts_with("http://")) continue;
      const std::string where = fs::relative(page, SourcePath("")).string() + ":" +
                                std::to_string(link.line) + ": " + link.target;
      size_t hash = link.target.find('#');
      std::string file = link.target.substr(0, hash);
      fs::path target = file.empty() ? page : page.parent_path() / file;
      EXPECT_TRUE(fs::exists(target)) << where;
      if (page == index) indexed.insert(target.filename().string());
      if (hash != std::string::npos && fs::exists(target)) {
        EXPECT_EQ(Anchors(ReadFile(target.string())).count(link.target.substr(hash + 1)), 1u)
            << where;
      }
    }
  }
  // The index names every page of the reference.
  for (const fs::path& page : reference) {
    if (page != index) {
      EXPECT_EQ(indexed.count(page.filename().string()), 1u) << page.filename();
    }
  }
}

}  // namespace
}  // namespace hop::test
