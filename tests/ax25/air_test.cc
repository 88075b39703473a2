// Over the air: hophost --agw on one software TNC with the resident viewer, and a user station
// on a second TNC that hears the first through software audio (ax25_pair). The station connects
// to the host's call over 1200 baud AFSK and runs a short dialogue; its transcript is the same
// dialogue's over TCP, line ends aside. Skipped where direwolf is not installed.
#include <gtest/gtest.h>

#include <sstream>

#include "host_harness.h"

namespace hop::test {
namespace {

bool HaveDirewolf() {
  RunResult r = test::Run("/bin/sh", {"-c", "command -v direwolf"}, "/");
  return r.status == 0;
}

const char kStations[] =
    "QQ0AA    ,1,OK,9310,DI,FN,RM,         ,  1200,      ,      ,,\r\n"
    "QQ9ZZ    ,1,OK,9310,DI,FN,RM,  438.300,  1200,      ,JO62QM,Berg,Info\r\n";
const char kLinks[] = "QQ0AA    ,QQ9ZZ    ,OK,9402,  9600\r\n";

const std::string kFarewell =
    "\r73 und bis zum n\x84"
    "chsten mal...\r";

TEST(Air, AStationOnTheAirRunsTheSameDialogueAsATcpUser) {
  if (!HaveDirewolf())
    GTEST_SKIP() << "direwolf is not installed: the air test needs two software TNCs "
                    "(scripts/setup.sh installs direwolf)";
  TempDir dir;
  WriteFile(dir / "Hopwatch.STN", kStations);
  WriteFile(dir / "Hopwatch.LNK", kLinks);
  SetMtime(dir / "Hopwatch.STN", 1000000);
  SetMtime(dir / "Hopwatch.LNK", 1000000);
  ASSERT_EQ(test::Run(Binary("hopbuild"), {}, dir.path()).status, 0);

  TempDir air;
  Process pair(Binary("ax25_pair"), {air.path()}, {}, air / "pair.log");
  ASSERT_TRUE(WaitFor([&] { return FileExists(air / "agw-ports"); }, 20000))
      << ReadFile(air / "pair.log");
  std::istringstream ports(ReadFile(air / "agw-ports"));
  int hostTnc = 0, userTnc = 0;
  ports >> hostTnc >> userTnc;

  // TCP users get code page 437 too, so that only the line ends differ.
  Process host(Binary("hophost"),
               {"--agw", "127.0.0.1:" + std::to_string(hostTnc), "--agw-call", "QQ9HOP", "--port",
                "0", "--port-file", dir / "port", "--tcp-charset", "cp437", "-v"},
               {{"HOPHOST", dir / "host.sock"}}, dir / "host.log");
  auto log = [&] { return FileExists(dir / "host.log") ? ReadFile(dir / "host.log") : ""; };
  ASSERT_TRUE(WaitFor([&] { return log().find("QQ9HOP registered") != std::string::npos; }))
      << log();
  // The viewer goes resident: what it leaves behind keeps the standard error it was given.
  RunResult viewer = RunLeavingBackground(
      Binary("hopwatch"), {}, {{"HOPHOST", dir / "host.sock"}, {"DIGIDATA", dir.path()}},
      dir.path(), "viewer");
  ASSERT_EQ(viewer.status, 0) << viewer.err;
  ASSERT_TRUE(WaitFor([&] { return log().find("extension registered") != std::string::npos; }));

  RunResult station = test::Run(
      Binary("agw_user"),
      {"--agw", std::to_string(userTnc), "--call", "QQ1ABC", "--to", "QQ9HOP", "--prompt",
       "QQ1ABC de QQ9HOP >", "--transcript", dir / "air.txt", "--timeout", "90", "I C QQ9ZZ", "Q"},
      dir.path());
  ASSERT_EQ(station.status, 0) << station.err << "\n" << log() << ReadFile(air / "tnc-a.log");
  std::string overAir = ReadFile(dir / "air.txt");
  EXPECT_NE(station.out.find("connect_ms "), std::string::npos);

  TcpUser tcp(std::atoi(ReadFile(dir / "port").c_str()));
  tcp.Send("QQ1ABC\r\nI C QQ9ZZ\r\nQ\r\n");
  ASSERT_TRUE(tcp.ReadToEnd());
  std::string overTcp = tcp.got;
  const std::string ask = "Bitte Rufzeichen eingeben: ";
  ASSERT_EQ(overTcp.substr(0, ask.size()), ask);
  overTcp.erase(0, ask.size());
  for (size_t at; (at = overTcp.find("\r\n")) != std::string::npos;) overTcp.replace(at, 2, "\r");
  EXPECT_EQ(overAir, overTcp);
  EXPECT_EQ(overAir.substr(0, 11), "\rHOPWATCH V");
  EXPECT_NE(overAir.find("\rInformationen zu QQ9ZZ    (in Betrieb)"), std::string::npos);
  EXPECT_TRUE(overAir.ends_with(kFarewell));
  EXPECT_NE(log().find("user QQ1ABC comes in"), std::string::npos);
}

}  // namespace
}  // namespace hop::test
