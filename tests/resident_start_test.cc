// How the resident viewer leaves whoever started it, with a real hophost: scripts that capture
// its output go on at once while it stays registered; its log goes to the journal, a file, the
// --log file, or the system log, with its registration (and a warning when no session can
// start) before the start returns and its end when it is stopped; a host of another user is
// named; the inetd wrapper needs no redirection.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include "host_harness.h"

namespace hop::test {
namespace {

const std::string kFarewell =
    "\r73 und bis zum n\x84"
    "chsten mal...\r";

// hophost (code page 437 and CR to its TCP users) and the lists built in its folder.
struct Node {
  Node() : host({"--tcp-charset", "cp437", "--tcp-eol", "cr"}) {
    BuildTwoStationNetwork(host.dir.path());
  }
  Env env() const { return {{"HOPHOST", host.socket()}, {"DIGIDATA", host.dir.path()}}; }
  std::string dir() const { return host.dir.path(); }
  // The registration line as the viewer writes it, for the pid it names.
  std::string Registered(int number, pid_t pid) const {
    return "hopwatch: registered as extension " + std::to_string(number) + " with the host at " +
           host.socket() + " (pid " + std::to_string(pid) + ", data " + dir() + "/)";
  }
  // A whole session of one user; what they got.
  std::string Session(const std::string& lines = "QQ1ABC\rQ\r") const {
    TcpUser u(host.port);
    u.Send(lines);
    EXPECT_TRUE(u.ReadToEnd());
    return u.got;
  }
  HostFixture host;
};

// The pid in a "registered as extension" line, 0 when there is none.
pid_t PidIn(const std::string& log) {
  size_t at = log.find("registered as extension");
  if (at == std::string::npos) return 0;
  at = log.find("(pid ", at);
  return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + 5);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool Gone(pid_t pid) {
  return WaitFor([&] {
    std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    return status.empty() || status.find("State:\tZ") != std::string::npos;
  });
}

// What the descriptors of a process are (the targets of /proc/PID/fd/N).
std::map<int, std::string> Descriptors(pid_t pid) {
  std::map<int, std::string> fds;
  std::error_code ec;
  std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    fds[std::atoi(it->path().filename().c_str())] = std::filesystem::read_symlink(it->path(), ec);
  return fds;
}

// A script that captures the viewer's output returns at once, with the registration line in
// what it captured (no stamp: a pipe), while the viewer stays registered and serves; the viewer
// keeps no pipe and has /dev/null for its standard descriptors.
TEST(ResidentStart, ScriptsThatCaptureItsOutputGoOnAtOnce) {
  Node node;
  const std::string viewer = Binary("hopwatch");
  const std::string captured = node.host.dir / "captured";
  const char* scripts[] = {
      "out=$(\"$0\" 2>&1); printf '%s\\n' \"$out\" > \"$1\"",
      "\"$0\" 2>&1 | cat > \"$1\"",
      "\"$0\" --resident 2>&1 | cat > \"$1\"",
      "out=$(\"$0\" --resident 2>&1 </dev/null); printf '%s\\n' \"$out\" > \"$1\"",
  };
  int number = 0;
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    ++number;
    RunResult r = RunLeavingBackground("/bin/sh", {"-c", script, viewer, captured}, node.env(),
                                       node.dir(), "script");
    ASSERT_EQ(r.status, 0) << "the script did not end within 10 s: " << r.err;
    std::string got = ReadFile(captured);
    pid_t pid = PidIn(got);
    ASSERT_GT(pid, 0) << got;
    EXPECT_EQ(got, node.Registered(number, pid) + "\n");
    std::map<int, std::string> fds = Descriptors(pid);
    for (int fd : {0, 1, 2}) EXPECT_EQ(fds[fd], "/dev/null") << fd;
    for (const auto& [fd, target] : fds) EXPECT_FALSE(target.starts_with("pipe:")) << fd;
  }
  std::string log = node.host.log();
  EXPECT_EQ(Count(log, "extension registered"), 4u) << log;
  EXPECT_EQ(log.find(" gone ("), std::string::npos) << log;
  EXPECT_TRUE(node.Session().ends_with(kFarewell));
}

// --log FILE: the registration line goes to the starter (here a pipe) and into the file, with
// its stamp; the file then takes the sessions and the end, also an end by SIGTERM (what
// `systemctl stop` sends), after which the viewer is gone and the host knows it. A second
// viewer appends to the same file.
TEST(ResidentStart, TheLogFileOfTheOptionTakesWhatFollows) {
  Node node;
  const std::string viewer = Binary("hopwatch"), captured = node.host.dir / "captured";
  const std::string log = node.host.dir / "viewer.log";
  RunResult r = RunLeavingBackground(
      "/bin/sh",
      {"-c", "\"$0\" --log \"$1\" --resident 2>&1 | cat > \"$2\"", viewer, log, captured},
      node.env(), node.dir(), "script");
  ASSERT_EQ(r.status, 0) << r.err;
  pid_t pid = PidIn(ReadFile(captured));
  ASSERT_GT(pid, 0);
  EXPECT_EQ(ReadFile(captured), node.Registered(1, pid) + "\n");
  std::string expected = "T " + node.Registered(1, pid) + "\n";
  EXPECT_EQ(MaskLog(ReadFile(log)), expected);
  EXPECT_TRUE(node.Session().ends_with(kFarewell));
  expected += "T hopwatch: extension 1: session start: OK, 2 stations, 2 links\n";
  EXPECT_TRUE(WaitFor([&] { return MaskLog(ReadFile(log)) == expected; })) << ReadFile(log);
  EXPECT_EQ(Descriptors(pid)[2], log);

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(Gone(pid));
  expected += "T hopwatch: extension 1: ends: stopped by SIGTERM\n";
  EXPECT_EQ(MaskLog(ReadFile(log)), expected);
  EXPECT_TRUE(node.host.LogSays("hophost: extension 1 gone (closed)\n"));

  RunResult again = RunLeavingBackground(viewer, {"--log", log}, node.env(), node.dir(), "again");
  ASSERT_EQ(again.status, 0);
  pid_t second = PidIn(again.err);
  ASSERT_GT(second, 0);
  EXPECT_EQ(MaskLog(ReadFile(log)), expected + "T " + node.Registered(2, second) + "\n");
  ASSERT_EQ(kill(second, SIGINT), 0);
  ASSERT_TRUE(Gone(second));
  EXPECT_TRUE(
      MaskLog(ReadFile(log)).ends_with("T hopwatch: extension 2: ends: stopped by SIGINT\n"));
}

// A log file that cannot be opened is said at once, as the failed open of any file is, and
// nothing registers.
TEST(ResidentStart, ALogFileThatCannotBeOpened) {
  Node node;
  RunResult r =
      test::Run(Binary("hopwatch"), {"--resident", "--log", node.dir()}, node.dir(), node.env());
  EXPECT_EQ(r.status, 21);
  EXPECT_EQ(r.out, "Runtime error 21: open " + node.dir() + ": Is a directory\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(node.host.log().find("extension registered"), std::string::npos);
  // A forgotten name, or more than the options, is refused before anything else is done.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--log"}, {"--log", "--resident"}, {"--resident", "QQ0AA"}}) {
    RunResult bad = test::Run(Binary("hopwatch"), args, node.dir(), node.env());
    EXPECT_EQ(bad.status, 5) << args.size();
    EXPECT_EQ(bad.out, "");
    EXPECT_TRUE(bad.err.starts_with("hopwatch: ")) << bad.err;
    EXPECT_TRUE(bad.err.ends_with(" (hopwatch --help)\n")) << bad.err;
  }
  EXPECT_EQ(node.host.log().find("extension registered"), std::string::npos);
}

// Started by a service manager, standard error is the journal's stream (JOURNAL_STREAM names
// it): the viewer keeps it, and every line goes there without a stamp of its own.
TEST(ResidentStart, OnTheJournalItKeepsTheStream) {
  Node node;
  int journal[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, journal), 0);
  Env env = node.env();
  env["JOURNAL_STREAM"] = JournalStreamOf(journal[1]);
  std::vector<std::string> envStrings = EnvStrings(env);
  pid_t started = fork();
  if (started == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(journal[1], 2);
    Exec(Binary("hopwatch"), {"--resident"}, node.dir(), envStrings);
  }
  close(journal[1]);
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return waitpid(started, &status, WNOHANG) == started; }, 10000));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string got;
  auto readUntil = [&](const std::string& line) {
    int64_t end = NowMs() + 5000;
    while (got.find(line) == std::string::npos && NowMs() < end) {
      pollfd p{journal[0], POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(end - NowMs())) <= 0) break;
      char buf[4096];
      ssize_t n = read(journal[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got.find(line) != std::string::npos;
  };
  ASSERT_TRUE(readUntil("\n")) << got;
  pid_t pid = PidIn(got);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(got, node.Registered(1, pid) + "\n");
  EXPECT_TRUE(node.Session().ends_with(kFarewell));
  ASSERT_TRUE(readUntil("session start"));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(readUntil("ends: "));
  EXPECT_EQ(got, node.Registered(1, pid) +
                     "\nhopwatch: extension 1: session start: OK, 2 stations, 2 links\n"
                     "hopwatch: extension 1: ends: stopped by SIGTERM\n");
  EXPECT_TRUE(Gone(pid));
  close(journal[0]);
}

// A viewer that registers while its fast-load file cannot be loaded says so before the start
// returns (a service shows as active while every user is turned away); it stays registered,
// each session ends with the German message, and the host logs why. Once the file is built,
// the next session is served.
TEST(ResidentStart, WarnsWhenNoSessionCanStart) {
  Node node;
  const std::string fst = node.host.dir / "Hopwatch.FST";
  ASSERT_EQ(unlink(fst.c_str()), 0);
  RunResult r = RunLeavingBackground(Binary("hopwatch"), {}, node.env(), node.dir(), "viewer");
  ASSERT_EQ(r.status, 0);
  pid_t pid = PidIn(r.err);
  ASSERT_GT(pid, 0);
  const std::string why =
      "load error 1: Hopwatch.FST not found: " + fst + ": No such file or directory";
  EXPECT_EQ(MaskLog(r.err),
            "T " + node.Registered(1, pid) +
                "\nT hopwatch: extension 1: warning: sessions cannot start now: " + why + "\n");
  TcpUser u(node.host.port);
  u.Send("QQ1ABC\r");
  ASSERT_TRUE(u.ReadToEnd());
  EXPECT_EQ(u.got,
            "Bitte Rufzeichen eingeben: \rHOPWATCH V" HOP_VERSION
            " - Auskunft \x81"
            "ber das Packet-Radio-Netz\r\rHopwatch.FST nicht gefunden.\rZuerst mu\xE1 HOPBUILD "
            "durchgef\x81hrt werden, um diese Datei zu erzeugen.\r\rProgramm kann nicht gestartet "
            "werden.\r");
  std::string peer = "127.0.0.1:" + std::to_string(u.localPort());
  EXPECT_TRUE(node.host.LogSays("user QQ1ABC leaves (" + why)) << node.host.log();
  EXPECT_TRUE(MaskLog(node.host.log()).ends_with(why + ", # s) from " + peer + "\n"))
      << node.host.log();
  ASSERT_EQ(test::Run(Binary("hopbuild"), {}, node.dir()).status, 0);
  EXPECT_TRUE(node.Session().ends_with(kFarewell));
}

// A station list that the viewer may not read at registration: every station report would end
// its session with an error, and the viewer says so before the start returns.
TEST(ResidentStart, WarnsWhenTheStationListCannotBeOpened) {
  if (geteuid() == 0 && !FileExists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is missing";
  Node node;
  const std::string list = node.host.dir / "Hopwatch.STN";
  ASSERT_EQ(chmod(list.c_str(), 0), 0);
  // Root keeps its user (the host's) but loses the capabilities that override file modes.
  std::vector<std::string> args = {"--inh-caps=-all", "--bounding-set=-all", "--",
                                   Binary("hopwatch")};
  RunResult r =
      geteuid() == 0
          ? RunLeavingBackground("/usr/bin/setpriv", args, node.env(), node.dir(), "viewer")
          : RunLeavingBackground(Binary("hopwatch"), {}, node.env(), node.dir(), "viewer");
  ASSERT_EQ(r.status, 0);
  pid_t pid = PidIn(r.err);
  ASSERT_GT(pid, 0) << r.err;
  EXPECT_EQ(MaskLog(r.err), "T " + node.Registered(1, pid) +
                                "\nT hopwatch: extension 1: warning: station reports will fail "
                                "now: " +
                                list + " cannot be opened: Permission denied\n");
}

// Runs `args` as the user nobody, without the capabilities that override file modes.
std::vector<std::string> AsNobody(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--reuid=65534",   "--regid=65534",       "--clear-groups",
                                  "--inh-caps=-all", "--bounding-set=-all", "--"};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// A host of another user takes no registration; the viewer says why and names that user: as
// root with the host's socket open to it (the host's peer is another user), and as another
// user whom the socket's mode keeps out.
TEST(ResidentStart, AHostOfAnotherUserIsNamed) {
  if (geteuid() != 0 || !FileExists("/usr/bin/setpriv"))
    GTEST_SKIP() << "needs root and setpriv to run a host and a viewer as two users";
  const std::string own = ", und nimmt nur Anmeldungen seines eigenen Benutzers an\n";
  {
    TempDir shared;
    ASSERT_EQ(chmod(shared.path().c_str(), 0777), 0);
    const std::string socket = shared / "host.sock";
    Process host("/usr/bin/setpriv",
                 AsNobody({Binary("hophost"), "--port", "0", "--port-file", shared / "port"}),
                 {{"HOPHOST", socket}}, shared / "host.log");
    ASSERT_TRUE(WaitFor([&] { return FileExists(shared / "port"); }));
    BuildTwoStationNetwork(shared.path());
    Env env{{"HOPHOST", socket}, {"DIGIDATA", shared.path()}};
    const std::string refused = "hopwatch: das Host-Programm an " + socket +
                                " l\x84uft als Benutzer nobody, nicht als root" + own;
    RunResult resident = test::Run(Binary("hopwatch"), {"--resident"}, shared.path(), env);
    EXPECT_EQ(resident.status, 3);
    EXPECT_EQ(resident.out, "");
    EXPECT_EQ(
        resident.err,
        refused + "hopwatch: kein Host-Programm hat die Anmeldung angenommen (" + socket + ")\n");
    RunResult plain = test::Run(Binary("hopwatch"), {}, shared.path(), env);
    EXPECT_EQ(plain.status, 0);
    EXPECT_NE(plain.out.find("Anleitung: - HOPWATCH <Call>"), std::string::npos);
    EXPECT_EQ(plain.err, refused);
    EXPECT_TRUE(WaitFor([&] {
      return ReadFile(shared / "host.log").find("extension connection refused (pid ") !=
             std::string::npos;
    }));
  }
  {
    Node node;
    ASSERT_EQ(chmod(node.dir().c_str(), 0755), 0);  // the socket itself (mode 0600) can be seen
    RunResult r = test::Run("/usr/bin/setpriv", AsNobody({Binary("hopwatch"), "--resident"}),
                            node.dir(), node.env());
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "hopwatch: kein Zugriff auf den Socket " + node.host.socket() +
                         " (Permission denied): der Socket geh\x94rt dem Benutzer root, und das "
                         "Host-Programm nimmt nur Anmeldungen seines eigenen Benutzers an\n"
                         "hopwatch: kein Host-Programm hat die Anmeldung angenommen (" +
                         node.host.socket() + ")\n");
  }
}

}  // namespace
}  // namespace hop::test
