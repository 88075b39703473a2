// The programs as services: hopwatch --resident ends with success only once a host took its
// registration (what a forking service unit relies on), hophost tells a notify service manager
// when its sockets listen, and the inetd/ax25d wrapper serves one stdio user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cstddef>
#include <cstring>
#include <filesystem>

#include "host_harness.h"

namespace hop::test {
namespace {

const std::string kGreeting = "\rHOPWATCH V" HOP_VERSION
                              " - Auskunft \x81"
                              "ber das Packet-Radio-Netz\r";
const std::string kFarewell =
    "\r73 und bis zum n\x84"
    "chsten mal...\r";

TEST(ResidentOption, WithoutAHostStatusThreeAndAMessage) {
  TempDir data;
  BuildTwoStationNetwork(data.path());
  const std::string socket = data / "nobody.sock";
  Env env{{"DIGIDATA", data.path()}, {"HOPHOST", socket}};
  RunResult r = test::Run(Binary("hopwatch"), {"--resident"}, data.path(), env);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "hopwatch: kein Host-Programm hat die Anmeldung angenommen (" + socket + ")\n");
  // Without the option nothing changes: the usage text, and success.
  RunResult plain = test::Run(Binary("hopwatch"), {}, data.path(), env);
  EXPECT_EQ(plain.status, 0);
  EXPECT_NE(plain.out.find("Anleitung: - HOPWATCH <Call>"), std::string::npos);
  // The data is looked for first, as without the option.
  TempDir empty;
  RunResult none =
      test::Run(Binary("hopwatch"), {"--resident"}, empty.path(), {{"HOPHOST", socket}});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "Hopwatch.STN nicht gefunden! \n");
}

// A user who comes in the moment the started viewer has returned finds it registered: the host
// (which lets no one wait) would otherwise send the user away.
TEST(ResidentOption, ReturnsOnlyOnceRegistered) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    HostFixture host({"--tcp-charset", "cp437", "--tcp-eol", "cr"});
    BuildTwoStationNetwork(host.dir.path());
    RunResult r = RunLeavingBackground(Binary("hopwatch"), {"--resident"},
                                       {{"HOPHOST", host.socket()}, {"DIGIDATA", host.dir.path()}},
                                       host.dir.path(), "viewer");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // The process that stays logged its registration before the started one returned.
    EXPECT_TRUE(MaskLog(r.err).starts_with(
        "T hopwatch: registered as extension 1 with the host at " + host.socket() + " (pid "))
        << r.err;
    TcpUser u(host.port);
    u.Send("QQ1ABC\rQ\r");
    ASSERT_TRUE(u.ReadToEnd());
    EXPECT_EQ(u.got, "Bitte Rufzeichen eingeben: " + kGreeting +
                         "\r(I)nfo (R)oute (H)ilfe (S)tat (Q)uit\rQQ1ABC de QQ9HH >" + kFarewell);
  }
}

// The process that stays keeps none of the descriptors its starter left open: a pipe of the
// starting shell gets its end of file once the started process has returned.
TEST(ResidentOption, TheProcessThatStaysKeepsNoInheritedDescriptor) {
  HostFixture host({"--tcp-charset", "cp437", "--tcp-eol", "cr"});
  BuildTwoStationNetwork(host.dir.path());
  const std::string fifo = host.dir / "inherited";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(readEnd, 0);
  RunResult r = RunLeavingBackground(
      "/bin/sh", {"-c", "exec 5>\"$0\" && exec \"$1\" --resident", fifo, Binary("hopwatch")},
      {{"HOPHOST", host.socket()}, {"DIGIDATA", host.dir.path()}}, host.dir.path(), "viewer");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(host.LogSays("extension registered"));
  char byte;
  EXPECT_EQ(read(readEnd, &byte, 1), 0) << "descriptor 5 is still open in the resident viewer";
  close(readEnd);
  TcpUser u(host.port);
  u.Send("QQ1ABC\rQ\r");
  ASSERT_TRUE(u.ReadToEnd());
  EXPECT_TRUE(u.got.ends_with(kFarewell)) << u.got;
}

// A datagram socket standing in for the service manager's.
class NotifyListener {
 public:
  explicit NotifyListener(const std::string& name) : name_(name) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, name.data(), name.size());
    if (name[0] == '@') addr.sun_path[0] = '\0';
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&addr),
                  static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size())) == 0;
  }
  ~NotifyListener() { close(fd_); }
  bool bound() const { return bound_; }
  std::string Receive(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return "";
    char buf[512];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool bound_ = false;
};

TEST(HostReadiness, NotifiesTheServiceManagerOnceItsSocketsListen) {
  TempDir dir;
  for (const std::string& name : {dir / "notify", "@hophost-test-" + std::to_string(getpid())}) {
    SCOPED_TRACE(name);
    NotifyListener listener(name);
    ASSERT_TRUE(listener.bound());
    const std::string socket = dir / "host.sock";
    Process host(Binary("hophost"), {"--port", "0", "--port-file", dir / "port"},
                 {{"HOPHOST", socket}, {"NOTIFY_SOCKET", name}}, dir / "host.log");
    EXPECT_EQ(listener.Receive(5000), "READY=1");
    // Ready means ready: the extension socket and the TCP port answer now, not later.
    int fd = ConnectHostSocket(socket);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    ASSERT_TRUE(FileExists(dir / "port"));
    TcpUser user(std::atoi(ReadFile(dir / "port").c_str()));
    EXPECT_TRUE(user.connected());
    // Exactly one message.
    EXPECT_EQ(listener.Receive(200), "");
    host.Kill();
    std::filesystem::remove(dir / "port");
  }
}

// The wrapper of docs/host.md, as inetd or ax25d runs it: the connection on standard input and
// output, the user's call as its argument.
TEST(SessionWrapper, OneUserOnStandardInputAndOutput) {
  TempDir data, tmp;
  BuildTwoStationNetwork(data.path());
  std::string path = std::string(HOP_BINARY_DIR) + ":/usr/bin:/bin";
  RunResult r =
      test::Run("/bin/sh", {SourcePath("examples/inetd/hopwatch-session"), "QQ1ABC"}, tmp.path(),
                {{"PATH", path}, {"DIGIDATA", data.path()}, {"TMPDIR", tmp.path()}}, "Q\r");
  EXPECT_EQ(r.status, 0) << r.err;
  // The stdio user is in before any viewer can register (the host takes the user as it starts),
  // so the user is asked to wait for the moment the viewer takes.
  EXPECT_EQ(r.out, "Zur Zeit ist kein Programm angemeldet. Bitte warten...\r" + kGreeting +
                       "\r(I)nfo (R)oute (H)ilfe (S)tat (Q)uit\rQQ1ABC de HOPHOST >" + kFarewell);
  // The session's own socket folder is gone with it.
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

// As inetd and ax25d really start it: the connection, a socket, is standard input, output and
// error at once. The user gets the dialogue and nothing else (no line of any log), and the
// connection ends with the session: nothing the wrapper started keeps it open.
TEST(SessionWrapper, TheConnectionOnAllThreeDescriptors) {
  TempDir data, tmp;
  BuildTwoStationNetwork(data.path());
  int connection[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, connection), 0);
  std::vector<std::string> env =
      EnvStrings({{"PATH", std::string(HOP_BINARY_DIR) + ":/usr/bin:/bin"},
                  {"DIGIDATA", data.path()},
                  {"TMPDIR", tmp.path()}});
  pid_t wrapper = fork();
  if (wrapper == 0) {
    for (int fd = 0; fd <= 2; ++fd) dup2(connection[1], fd);
    Exec("/bin/sh", {SourcePath("examples/inetd/hopwatch-session"), "QQ1ABC"}, tmp.path(), env);
  }
  close(connection[1]);
  std::string got;
  bool ended = false, quit = false;
  int64_t end = NowMs() + 10000;
  while (NowMs() < end) {
    pollfd p{connection[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(end - NowMs())) <= 0) break;
    char buf[4096];
    ssize_t n = read(connection[0], buf, sizeof buf);
    if (n <= 0) {
      ended = true;
      break;
    }
    got.append(buf, static_cast<size_t>(n));
    if (!quit && got.ends_with("QQ1ABC de HOPHOST >")) quit = WriteAllBytes(connection[0], "Q\r");
  }
  close(connection[0]);
  int status = -1;
  EXPECT_TRUE(WaitFor([&] { return waitpid(wrapper, &status, WNOHANG) == wrapper; }, 5000));
  EXPECT_TRUE(ended) << "the connection stayed open";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(got, "Zur Zeit ist kein Programm angemeldet. Bitte warten...\r" + kGreeting +
                     "\r(I)nfo (R)oute (H)ilfe (S)tat (Q)uit\rQQ1ABC de HOPHOST >" + kFarewell);
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

}  // namespace
}  // namespace hop::test
