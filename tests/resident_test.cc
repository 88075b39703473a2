// hopwatch resident behind hophost, with real processes: registration and going resident,
// whole remote sessions over TCP, one user at a time in each viewer, several viewers at once,
// memory over many sessions, and a viewer that is killed while a user is inside. Also: a host
// refusing one of the five calls.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "host_harness.h"

#if defined(__has_feature)
#define HOP_HAS_FEATURE(x) __has_feature(x)
#else
#define HOP_HAS_FEATURE(x) 0
#endif

namespace hop::test {
namespace {

// Four stations; A-B and B-C at 9600 baud (weight 6 each), A-C direct at 1200 (weight 26), and
// QQ9ZZ without links. No locators.
const char kStations[] =
    "QQ0AA    ,1,OK,9310,DI,FN,RM,         ,  1200,      ,      ,,\r\n"
    "QQ0BB    ,1,OK,9310,DI,FN,RM,         ,  1200,      ,      ,,\r\n"
    "QQ0CC    ,1,OK,9310,DI,FN,RM,         ,  1200,      ,      ,,\r\n"
    "QQ9ZZ    ,1,OK,9310,DI,FN,RM,  438.300,  1200,      ,      ,Berg,Info\r\n";
const char kLinks[] =
    "QQ0AA    ,QQ0BB    ,OK,9402,  9600\r\n"
    "QQ0BB    ,QQ0CC    ,OK,9402,  9600\r\n"
    "QQ0AA    ,QQ0CC    ,OK,9402,  1200\r\n";

const std::string kBanner = "HOPWATCH V" HOP_VERSION
                            " - Auskunft \x81"
                            "ber das Packet-Radio-Netz";
const std::string kAsk = "Bitte Rufzeichen eingeben: ";
const std::string kFirstMain = "\r(I)nfo (R)oute (H)ilfe (S)tat (Q)uit\rQQ1ABC de QQ9HH >";
const std::string kMain = "\r(I)nfo (R)oute (H)elp (S)tat (Q)uit\rQQ1ABC de QQ9HH >";
const std::string kInfo = "\r(C)all (F)req (L)oc (P)refix (H)elp (Q)uit (M)ain\rQQ1ABC de QQ9HH >";
const std::string kRoute = "\r(S)tart (E)nd (N)ot_Via (H)elp (Q)uit (M)ain\rQQ1ABC de QQ9HH >";
const std::string kFarewell =
    "\r73 und bis zum n\x84"
    "chsten mal...\r";
const std::string kGreeting = "\r" + kBanner + "\r";

// True while the process runs (a zombie waiting for its reaper no longer does).
bool Alive(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("State:", 0) == 0) return line.find('Z') == std::string::npos;
  return false;
}

// Lists compiled by hopbuild, hophost (code page 437 and CR to its TCP users, so what they get
// is the dialogue's own bytes) and, once started, the resident viewer.
class Resident {
 public:
  explicit Resident(std::vector<std::string> hostArgs = {"--tcp-charset", "cp437", "--tcp-eol",
                                                         "cr"})
      : host(hostArgs) {
    WriteFile(host.dir / "Hopwatch.STN", kStations);
    WriteFile(host.dir / "Hopwatch.LNK", kLinks);
    SetMtime(host.dir / "Hopwatch.STN", 1000000);
    SetMtime(host.dir / "Hopwatch.LNK", 1000000);
    RunResult build = test::Run(Binary("hopbuild"), {}, host.dir.path());
    EXPECT_EQ(build.status, 0) << build.out;
  }
  ~Resident() {
    host.host->Kill();
    // The viewers end once the host's socket closes; wait for that, bounded.
    for (pid_t pid : viewerPids) EXPECT_TRUE(WaitFor([&] { return !Alive(pid); }));
  }
  // Starts hopwatch without parameters: it must go resident at once, printing nothing. The
  // resident viewer keeps its standard error (viewerErr()) for the reports of failed queries.
  void GoResident() {
    // Under the address sanitizer freed memory waits in a quarantine; without one the resident
    // process's size shows what it really keeps (other builds ignore the variable).
    RunResult r = RunLeavingBackground(Binary("hopwatch"), {},
                                       {{"HOPHOST", host.socket()},
                                        {"DIGIDATA", host.dir.path()},
                                        {"ASAN_OPTIONS", "quarantine_size_mb=0"}},
                                       host.dir.path(), "viewer");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    std::string log;
    ASSERT_TRUE(WaitFor([&] {
      log = host.log();
      return Count(log, "extension registered") == viewerPids.size() + 1;
    }));
    size_t at = log.rfind(", pid ");
    viewerPid = std::atoi(log.c_str() + at + 6);
    ASSERT_GT(viewerPid, 0);
    viewerPids.push_back(viewerPid);
    size_t number = log.rfind("number ", at) + 7;
    viewerNumber = log.substr(number, at - number);
    // By the time the started process returns, the one that stays has logged its registration.
    EXPECT_EQ(MaskLog(r.err), "T hopwatch: registered as extension " + viewerNumber +
                                  " with the host at " + host.socket() + " (pid " +
                                  std::to_string(viewerPid) + ", data " + host.dir.path() + "/)\n");
  }
  // The viewer's log as written, time stamps masked.
  std::string ViewerLog() const { return MaskLog(ReadFile(viewerErr())); }
  // Its errors: the lines that are not the viewer's own events (registration, session starts).
  std::string ViewerErrors() const {
    std::string errors;
    std::istringstream lines(ViewerLog());
    for (std::string line; std::getline(lines, line);)
      if (!line.starts_with("T hopwatch: "))
        errors += line.substr(line.starts_with("T ") ? 2 : 0) + "\n";
    return errors;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  std::string viewerErr() const { return host.dir / "viewer.err"; }
  long RssKb() const {
    std::ifstream f("/proc/" + std::to_string(viewerPid) + "/status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
  }
  HostFixture host;
  pid_t viewerPid = 0;  // the last one started
  std::vector<pid_t> viewerPids;
  std::string viewerNumber;  // the last one's registration number
};

TEST(Resident, WholeSessionOverTcp) {
  Resident r;
  r.GoResident();
  TcpUser u(r.host.port);
  u.Send("qq1abc\rI\rC\rqq9zz\rM\rR\rS\rQQ0AA\rE\rQQ0CC\rN\rQQ0BB\rN\rqq0aa/qq0cc\rQ\r");
  ASSERT_TRUE(u.ReadToEnd());
  const std::string route = "\rRoute von QQ0AA nach QQ0CC";
  const std::string summary = " - Linkl\x84nge nicht bestimmbar - Entfernung nicht bestimmbar\r";
  EXPECT_EQ(u.got,
            kAsk + kGreeting + kFirstMain + kInfo + "\rRufzeichen eingeben >" +
                "\rInformationen zu QQ9ZZ    (in Betrieb)  Stand: 10/93\r"
                "Typ: Digipeater ,  Software: Flexnet ,  Hardware: RMNC\r"
                "Locator: unbekannt\r"
                "QTH: Berg ,  Infos: Info\r"
                "Benutzer-Frequenzen: \r  438.300 duplex    1200 Baud\r" +
                kInfo + kMain + kRoute + "\rStart-Call eingeben >" + kRoute +
                "\rZiel-Call eingeben >" +  //
                route + "\r" + "\rQQ0AA <9600> QQ0BB <9600> QQ0CC\r\r" + "Qualit\x84t: 95%" +
                summary + kRoute +        //
                "\rNicht routen via >" +  //
                route + "\rnicht via QQ0BB; \r" + "\rQQ0AA <1200> QQ0CC\r\r" + "Qualit\x84t: 90%" +
                summary + kRoute +        //
                "\rNicht routen via >" +  // a link item, and no way is left
                route + "\r" + "\rnicht via QQ0BB; QQ0AA - QQ0CC; \r" +
                "\rKein Connect m\x94glich" + kRoute + kFarewell);
}

TEST(Resident, EachUserGetsAFreshSessionAndOnlyOneIsInside) {
  Resident r;
  r.GoResident();
  TcpUser first(r.host.port);
  first.Send("QQ1ABC\rR\rS\r");
  ASSERT_TRUE(first.ReadUntil("\rStart-Call eingeben >"));
  TcpUser third(r.host.port);
  third.Send("QQ3CCC\r");
  ASSERT_TRUE(third.ReadUntil(
      "Das Programm ist gerade belegt. Bitte warten Sie, Sie kommen gleich an die Reihe.\r"));
  first.Close();  // leaves in the middle of the start-call input
  // The waiting user comes in with a session of its own: main menu, first prompt, no route.
  ASSERT_TRUE(third.ReadUntil("QQ3CCC de QQ9HH >"));
  third.Send("R\rE\rQ\r");
  ASSERT_TRUE(third.ReadToEnd());
  EXPECT_EQ(third.got,
            kAsk +
                "Das Programm ist gerade belegt. Bitte warten Sie, Sie kommen gleich an die "
                "Reihe.\r" +
                kGreeting + "\r(I)nfo (R)oute (H)ilfe (S)tat (Q)uit\rQQ3CCC de QQ9HH >" +
                "\r(S)tart (E)nd (N)ot_Via (H)elp (Q)uit (M)ain\rQQ3CCC de QQ9HH >" +
                "\rZuerst Start-Call eingeben!" +
                "\r(S)tart (E)nd (N)ot_Via (H)elp (Q)uit (M)ain\rQQ3CCC de QQ9HH >" + kFarewell);
  TcpUser second(r.host.port);
  second.Send("QQ1ABC\rQ\r");
  ASSERT_TRUE(second.ReadToEnd());
  EXPECT_EQ(second.got, kAsk + kGreeting + kFirstMain + kFarewell);
}

// A user timed out in the middle of a route input leaves the viewer as one who went away does:
// the next user's session starts afresh (main menu, first prompt, no route kept).
TEST(Resident, IdleUserIsToldAndTheNextSessionStartsAfresh) {
  Resident r({"--tcp-charset", "cp437", "--tcp-eol", "cr", "--idle-timeout", "1"});
  r.GoResident();
  TcpUser first(r.host.port);
  first.Send("QQ1ABC\rR\rS\rQQ0AA\rS\r");
  ASSERT_TRUE(first.ReadToEnd(5000));
  EXPECT_EQ(first.got, kAsk + kGreeting + kFirstMain + kRoute + "\rStart-Call eingeben >" + kRoute +
                           "\rStart-Call eingeben >" +
                           "\rZeit abgelaufen: zu lange keine Eingabe. Die Verbindung wird "
                           "beendet.\r");
  TcpUser next(r.host.port);
  next.Send("QQ1ABC\rR\rE\rQ\r");
  ASSERT_TRUE(next.ReadToEnd());
  EXPECT_EQ(next.got, kAsk + kGreeting + kFirstMain + kRoute + "\rZuerst Start-Call eingeben!" +
                          kRoute + kFarewell);
}

// ---- Several viewers ----

// A whole dialogue: a station report, a prefix search, a route with a not-via item, the
// statistics, and quit. Each step is a line and the answer to it, written out by hand.
struct DialogueStep {
  std::string line;
  std::string answer;
};
std::vector<DialogueStep> WholeDialogue(const std::string& call) {
  std::string me = "\r" + call + " de QQ9HH >";
  std::string info = "\r(C)all (F)req (L)oc (P)refix (H)elp (Q)uit (M)ain" + me;
  std::string main = "\r(I)nfo (R)oute (H)elp (S)tat (Q)uit" + me;
  std::string route = "\r(S)tart (E)nd (N)ot_Via (H)elp (Q)uit (M)ain" + me;
  std::string summary = " - Linkl\x84nge nicht bestimmbar - Entfernung nicht bestimmbar\r";
  return {
      {call, kGreeting + "\r(I)nfo (R)oute (H)ilfe (S)tat (Q)uit" + me},
      {"I", info},
      {"C", "\rRufzeichen eingeben >"},
      {"qq9zz",
       "\rInformationen zu QQ9ZZ    (in Betrieb)  Stand: 10/93\r"
       "Typ: Digipeater ,  Software: Flexnet ,  Hardware: RMNC\r"
       "Locator: unbekannt\r"
       "QTH: Berg ,  Infos: Info\r"
       "Benutzer-Frequenzen: \r  438.300 duplex    1200 Baud\r" +
           info},
      {"P", "\rPrefix eingeben >"},
      {"qq0",
       "\rSuche nach Pr\x84"
       "fix: QQ0      \r\rQQ0AA, QQ0BB, QQ0CC\r" +
           info},
      {"M", main},
      {"R", route},
      {"S", "\rStart-Call eingeben >"},
      {"QQ0AA", route},
      {"E", "\rZiel-Call eingeben >"},
      {"QQ0CC",
       "\rRoute von QQ0AA nach QQ0CC\r\rQQ0AA <9600> QQ0BB <9600> QQ0CC\r\r"
       "Qualit\x84t: 95%" +
           summary + route},
      {"N", "\rNicht routen via >"},
      {"QQ0BB",
       "\rRoute von QQ0AA nach QQ0CC\rnicht via QQ0BB; \r\rQQ0AA <1200> QQ0CC\r\r"
       "Qualit\x84t: 90%" +
           summary + route},
      {"M", main},
      {"S",
       "\rAnzahl der Eintr\x84ge: 4 (max: 2500) - Anzahl der Links: 6 (max: 7000) \r"
       "Freier Speicher: noch # Bytes \r" +
           main},
      {"Q", kFarewell},
  };
}
const std::string kBusyNotice =
    "Das Programm ist gerade belegt. Bitte warten Sie, Sie kommen gleich an die Reihe.\r";

// The transcript of `steps` as a user sees it, the free memory masked.
std::string Transcript(const std::vector<DialogueStep>& steps, size_t from = 0) {
  std::string t = from == 0 ? kAsk : "";
  for (size_t i = from; i < steps.size(); ++i) t += steps[i].answer;
  return t;
}

// Reads until the answer to step `i` has come (to the end of the connection for the last step).
bool AwaitAnswer(TcpUser& u, const std::vector<DialogueStep>& steps, size_t i, int timeoutMs) {
  if (i + 1 == steps.size()) return u.ReadToEnd(timeoutMs);
  const std::string& answer = steps[i].answer;
  std::string end = answer.substr(answer.size() - std::min<size_t>(answer.size(), 24));
  auto done = [&] {
    return u.got.size() >= end.size() &&
           u.got.compare(u.got.size() - end.size(), end.size(), end) == 0;
  };
  int64_t until = NowMs() + timeoutMs;
  while (!done())
    if (NowMs() >= until || !u.ReadUntil(end, static_cast<int>(until - NowMs()), u.got.size()))
      return done();
  return true;
}

// Runs steps [from, to) of a dialogue: line by line, each sent once the answer to the one
// before has come, or all at once (typed ahead). False when an answer did not come in time.
bool RunSteps(TcpUser& u, const std::vector<DialogueStep>& steps, size_t from, size_t to,
              bool typedAhead, int timeoutMs = 20000) {
  if (typedAhead) {
    std::string all;
    for (size_t i = from; i < to; ++i) all += steps[i].line + "\r";
    u.Send(all);
    return AwaitAnswer(u, steps, to - 1, timeoutMs);
  }
  for (size_t i = from; i < to; ++i) {
    u.Send(steps[i].line + "\r");
    if (!AwaitAnswer(u, steps, i, timeoutMs)) return false;
  }
  return true;
}

// From the host's log: nobody waited while a viewer was free. A user told to wait found every
// free viewer taken by users ahead of them, and after a round of the server loop that let users
// in ("goes into", "leaves"), no viewer stayed free while somebody waited when the next user
// came in ("comes in", "waits": what the loop read).
std::string WaitedWhileAViewerWasFree(const std::string& log) {
  std::set<std::string> free;
  std::vector<std::string> waiting;  // came in, not yet inside
  auto word = [](const std::string& l, size_t n) {
    std::istringstream w(l);
    std::string s;
    for (size_t i = 0; i <= n; ++i) w >> s;
    return s;
  };
  bool afterRound = false;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    line.erase(0, line.find("hophost: "));  // the time stamp
    if (line.find(" comes in ") != std::string::npos) {
      if (afterRound && !free.empty() && !waiting.empty())
        return "a viewer stayed free while users waited, before: " + line;
      waiting.push_back(word(line, 2));
      afterRound = false;
    } else if (line.ends_with(" waits")) {
      if (free.size() > waiting.size() - 1) return "waits while a viewer is free: " + line;
    } else if (line.ends_with(" free")) {
      free.insert(word(line, 2));  // taken in the next round at the latest
      afterRound = false;
    } else if (line.find(" goes into extension ") != std::string::npos) {
      free.erase(word(line, 6));
      std::erase(waiting, word(line, 2));
      afterRound = true;
    } else if (line.find(" leaves (") != std::string::npos) {
      std::erase(waiting, word(line, 2));
      afterRound = true;
    } else if (line.find(" gone (") != std::string::npos) {
      free.erase(word(line, 2));
    }
  }
  return "";
}

// hopwatch started four times in the data directory gives four registrations; 32 users at once,
// each running a whole dialogue, are all served, each with the transcript of the same dialogue
// run alone.
TEST(Resident, ThirtyTwoUsersAtOnceThroughFourViewers) {
  Resident r({"--tcp-charset", "cp437", "--tcp-eol", "cr", "--max-users", "32"});
  for (int i = 0; i < 4; ++i) r.GoResident();
  std::set<std::string> numbers;
  std::istringstream log(r.host.log());
  for (std::string line; std::getline(log, line);)
    if (line.find("extension registered, number ") != std::string::npos)
      numbers.insert(line.substr(line.find("number ")));
  EXPECT_EQ(numbers.size(), 4u);
  auto call = [](int i) { return "QQ7U" + std::to_string(10 + i); };
  // Alone first.
  for (int i = 0; i < 32; ++i) {
    TcpUser u(r.host.port);
    std::vector<DialogueStep> steps = WholeDialogue(call(i));
    ASSERT_TRUE(RunSteps(u, steps, 0, steps.size(), false)) << MaskMemory(u.got);
    ASSERT_EQ(MaskMemory(u.got), Transcript(steps)) << i;
  }
  // Then all at once: half line by line, half typed ahead.
  std::vector<std::string> got(32);
  std::vector<std::thread> users;
  for (int i = 0; i < 32; ++i)
    users.emplace_back([&, i] {
      TcpUser u(r.host.port);
      std::vector<DialogueStep> steps = WholeDialogue(call(i));
      RunSteps(u, steps, 0, steps.size(), i % 2 == 1);
      got[i] = MaskMemory(u.got);
    });
  for (auto& t : users) t.join();
  int waited = 0;
  for (int i = 0; i < 32; ++i) {
    std::string alone = Transcript(WholeDialogue(call(i)));
    // A user who found all four busy was told so once, right after the call-sign prompt.
    if (got[i].compare(kAsk.size(), kBusyNotice.size(), kBusyNotice) == 0) {
      ++waited;
      got[i].erase(kAsk.size(), kBusyNotice.size());
    }
    EXPECT_EQ(got[i], alone) << i;
  }
  EXPECT_GE(waited, 1);
  EXPECT_EQ(r.host.log().find("refused"), std::string::npos);
  EXPECT_EQ(WaitedWhileAViewerWasFree(r.host.log()), "");
}

// A viewer killed while its user is inside: that user is told, the other user's session goes on
// unharmed, and the user waiting goes into the viewer that is left.
TEST(Resident, ViewerKilledWhileOthersServe) {
  Resident r({"--tcp-charset", "cp437", "--tcp-eol", "cr"});
  r.GoResident();
  r.GoResident();
  std::vector<DialogueStep> a = WholeDialogue("QQ7AAA"), b = WholeDialogue("QQ7BBB"),
                            c = WholeDialogue("QQ7CCC");
  TcpUser ua(r.host.port), ub(r.host.port), uc(r.host.port);
  ASSERT_TRUE(RunSteps(ua, a, 0, 4, false));
  ASSERT_TRUE(RunSteps(ub, b, 0, 4, false));
  uc.Send("QQ7CCC\r");
  ASSERT_TRUE(uc.ReadUntil(kBusyNotice));
  // The viewer of QQ7AAA, from the log.
  std::string log = r.host.log();
  size_t at = log.find("user QQ7AAA goes into extension ");
  ASSERT_NE(at, std::string::npos);
  std::string number = log.substr(at + 32, log.find('\n', at) - at - 32);
  size_t reg = log.find("extension registered, number " + number + ", pid ");
  ASSERT_NE(reg, std::string::npos);
  pid_t pid = std::atoi(log.c_str() + log.find(", pid ", reg) + 6);
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  ASSERT_TRUE(ua.ReadToEnd());
  EXPECT_EQ(MaskMemory(ua.got),
            Transcript({a.begin(), a.begin() + 4}) +
                "\rDas Programm ist nicht mehr erreichbar. Die Verbindung wird beendet.\r");
  EXPECT_EQ(uc.got, kAsk + kBusyNotice);  // still waiting: the other viewer is busy
  ASSERT_TRUE(RunSteps(ub, b, 4, b.size(), false));
  EXPECT_EQ(MaskMemory(ub.got), Transcript(b));
  ASSERT_TRUE(RunSteps(uc, c, 1, c.size(), true));
  EXPECT_EQ(MaskMemory(uc.got), kAsk + kBusyNotice + Transcript(c, 0).substr(kAsk.size()));
  EXPECT_TRUE(r.host.host->Running());
}

// hophost's memory and descriptors stay flat over 2000 sessions spread over four viewers.
TEST(Resident, HostStaysFlatOver2000SessionsOnFourViewers) {
  Resident r({"--tcp-charset", "cp437", "--tcp-eol", "cr"});
  for (int i = 0; i < 4; ++i) r.GoResident();
  pid_t host = r.host.host->pid();
  auto sessions = [&](int count) {
    std::vector<std::thread> users;
    std::atomic<int> failed{0};
    for (int t = 0; t < 4; ++t)
      users.emplace_back([&] {
        for (int i = 0; i < count / 4; ++i) {
          TcpUser u(r.host.port);
          u.Send("QQ1ABC\rI\rC\rQQ9ZZ\rQ\r");
          if (!u.ReadToEnd(10000) || u.got.find(kFarewell) == std::string::npos) ++failed;
        }
      });
    for (auto& t : users) t.join();
    return failed.load();
  };
  ASSERT_EQ(sessions(200), 0);
  [[maybe_unused]] long rss = ProcStatusKb(host, "VmRSS");
  int fds = ProcFdCount(host);
  ASSERT_EQ(sessions(1800), 0);
  EXPECT_TRUE(WaitFor([&] { return ProcFdCount(host) == fds; }))
      << fds << " -> " << ProcFdCount(host);
#if !(defined(__SANITIZE_ADDRESS__) || HOP_HAS_FEATURE(address_sanitizer))
  EXPECT_LT(ProcStatusKb(host, "VmRSS") - rss, 256) << rss << " kB before";
#endif
  // Spread over all four.
  std::string log = r.host.log();
  for (int n = 1; n <= 4; ++n)
    EXPECT_GE(Resident::Count(log, "goes into extension " + std::to_string(n) + "\n"), 200u) << n;
}

TEST(Resident, UtfEightAndCrLfByDefault) {
  Resident r(std::vector<std::string>{});
  r.GoResident();
  TcpUser u(r.host.port);
  u.Send("QQ1ABC\r\nQ\r\n");
  ASSERT_TRUE(u.ReadToEnd());
  EXPECT_EQ(u.got, kAsk + "\r\nHOPWATCH V" HOP_VERSION
                          " - Auskunft \xC3\xBC"
                          "ber das Packet-Radio-Netz\r\n"
                          "\r\n(I)nfo (R)oute (H)ilfe (S)tat (Q)uit\r\nQQ1ABC de QQ9HH >"
                          "\r\n73 und bis zum n\xC3\xA4"
                          "chsten mal...\r\n");
}

TEST(Resident, MemoryStaysFlatOver200Sessions) {
#if defined(__SANITIZE_ADDRESS__) || HOP_HAS_FEATURE(address_sanitizer)
  // AddressSanitizer keeps freed memory in quarantine: the resident size grows by design.
  GTEST_SKIP() << "resident size means nothing under AddressSanitizer";
#endif
  Resident r;
  r.GoResident();
  auto session = [&] {
    TcpUser u(r.host.port);
    u.Send("QQ1ABC\rS\rI C QQ9ZZ\rM R S QQ0AA\rE\rQQ0CC\rQ\r");
    return u.ReadToEnd() && u.got.find(kFarewell) != std::string::npos;
  };
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(session());
  long before = r.RssKb();
  for (int i = 0; i < 180; ++i) ASSERT_TRUE(session()) << i;
  long after = r.RssKb();
  ASSERT_GT(before, 0);
  // Flat: allocator noise only, far below what keeping one session's tables would cost.
  EXPECT_LT(after - before, 256) << before << " kB -> " << after << " kB";
}

TEST(Resident, ViewerKilledWhileAUserIsInside) {
  Resident r;
  r.GoResident();
  TcpUser u(r.host.port);
  u.Send("QQ1ABC\rI\r");
  ASSERT_TRUE(u.ReadUntil(kInfo));
  ASSERT_EQ(kill(r.viewerPid, SIGKILL), 0);
  ASSERT_TRUE(u.ReadToEnd());
  EXPECT_EQ(u.got, kAsk + kGreeting + kFirstMain + kInfo +
                       "\rDas Programm ist nicht mehr erreichbar. Die Verbindung wird beendet.\r");
  EXPECT_TRUE(r.host.host->Running());
  TcpUser later(r.host.port);
  later.Send("QQ1ABC\r");
  ASSERT_TRUE(later.ReadToEnd());
  EXPECT_EQ(later.got, kAsk +
                           "Zur Zeit ist kein Programm angemeldet. Bitte versuchen Sie es sp\x84"
                           "ter wieder.\r");
  // A new viewer can go resident again.
  r.GoResident();
  TcpUser again(r.host.port);
  again.Send("QQ1ABC\rQ\r");
  ASSERT_TRUE(again.ReadToEnd());
  EXPECT_EQ(again.got, kAsk + kGreeting + kFirstMain + kFarewell);
}

// What a user gets from `lines` in a session of their own, up to the host's end of it.
std::string Session(Resident& r, const std::string& lines) {
  TcpUser u(r.host.port);
  u.Send(lines);
  EXPECT_TRUE(u.ReadToEnd());
  return u.got;
}

// A session answers from the data of its start: asked twice for one call while the lists are
// changed and rebuilt in between (a station added before it, its free texts new), and while the
// station list is then moved away and a directory takes its name, it gets the same report every
// time. The next session answers from the new data.
TEST(Resident, ASessionAnswersFromTheDataOfItsStart) {
  Resident r;
  r.GoResident();
  TcpUser u(r.host.port);
  auto report = [&](const std::string& lines) {
    size_t from = u.got.size();
    u.Send(lines);
    EXPECT_TRUE(u.ReadUntil("\rRufzeichen eingeben >", 5000, from));
    size_t start = u.got.find("\rRufzeichen eingeben >", from) + 22;
    EXPECT_TRUE(u.ReadUntil(kInfo, 5000, start));
    return u.got.substr(start, u.got.find(kInfo, start) - start);
  };
  std::string first = report("QQ1ABC\rI\rC\rQQ0BB\r");
  EXPECT_TRUE(first.starts_with("\rInformationen zu QQ0BB    (in Betrieb)")) << first;
  EXPECT_EQ(first.find("QTH"), std::string::npos) << first;

  std::string stations = kStations;
  stations.insert(stations.find("QQ0BB"),
                  "QQ0AB    ,1,DE,9911,MB,FN,RM,  144.800,  1200,      ,      ,Neu,Neu\r\n");
  stations.replace(stations.find(",,", stations.find("QQ0BB")), 2, ",Tal,Neu");
  WriteFile(r.host.dir / "new.STN", stations);
  ASSERT_EQ(rename((r.host.dir / "new.STN").c_str(), (r.host.dir / "Hopwatch.STN").c_str()), 0);
  ASSERT_EQ(test::Run(Binary("hopbuild"), {}, r.host.dir.path()).status, 0);
  EXPECT_EQ(report("C\rQQ0BB\r"), first);

  ASSERT_EQ(rename((r.host.dir / "Hopwatch.STN").c_str(), (r.host.dir / "away.STN").c_str()), 0);
  ASSERT_EQ(mkdir((r.host.dir / "Hopwatch.STN").c_str(), 0700), 0);
  EXPECT_EQ(report("C\rQQ0BB\r"), first);
  u.Send("Q\r");
  ASSERT_TRUE(u.ReadToEnd());
  ASSERT_EQ(rmdir((r.host.dir / "Hopwatch.STN").c_str()), 0);
  ASSERT_EQ(rename((r.host.dir / "away.STN").c_str(), (r.host.dir / "Hopwatch.STN").c_str()), 0);

  std::string next = Session(r, "QQ1ABC\rI\rC\rQQ0BB\rQ\r");
  EXPECT_NE(next.find("QTH: Tal ,  Infos: Neu\r"), std::string::npos) << next;
  EXPECT_EQ(r.ViewerErrors(), "");
}

// The resident viewer's log: its registration, each session start with the load's result (the
// counts and a station list that cannot be opened, or which load error), and its end when the
// host goes.
TEST(Resident, ViewerLogsItsRegistrationAndEachSessionStart) {
  Resident r;
  const std::string dir = r.host.dir.path();
  r.GoResident();
  std::string logged = "T hopwatch: registered as extension 1 with the host at " + r.host.socket() +
                       " (pid " + std::to_string(r.viewerPid) + ", data " + dir + "/)\n";
  EXPECT_EQ(r.ViewerLog(), logged);
  const std::string start = "T hopwatch: extension 1: session start: ";
  EXPECT_TRUE(Session(r, "QQ1ABC\rQ\r").ends_with(kFarewell));
  logged += start + "OK, 4 stations, 6 links\n";
  EXPECT_EQ(r.ViewerLog(), logged);
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string result;
  } cases[] = {
      {"station list gone",
       [&] { ASSERT_EQ(rename((dir + "/Hopwatch.STN").c_str(), (dir + "/away").c_str()), 0); },
       "OK, 4 stations, 6 links; " + dir +
           "/Hopwatch.STN cannot be opened: No such file or "
           "directory"},
      {"lists newer",
       [&] {
         ASSERT_EQ(rename((dir + "/away").c_str(), (dir + "/Hopwatch.STN").c_str()), 0);
         SetMtime(dir + "/Hopwatch.STN", 4000000000L);
       },
       "load error 2: Hopwatch.FST is not newer than the lists: " + dir +
           "/Hopwatch.FST is not newer than " + dir + "/Hopwatch.STN"},
      {"damaged",
       [&] {
         WriteFile(dir + "/Hopwatch.FST", "xx");
         SetMtime(dir + "/Hopwatch.FST", 4100000000L);
       },
       "load error 6: inconsistent data, or none: " + dir +
           "/Hopwatch.FST: shorter than the counts at its head"},
      {"missing", [&] { ASSERT_EQ(unlink((dir + "/Hopwatch.FST").c_str()), 0); },
       "load error 1: Hopwatch.FST not found: " + dir + "/Hopwatch.FST: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    if (c.result.starts_with("OK"))
      EXPECT_TRUE(Session(r, "QQ1ABC\rQ\r").ends_with(kFarewell));
    else
      EXPECT_NE(Session(r, "QQ1ABC\r").find("Programm kann nicht gestartet werden."),
                std::string::npos);
    logged += start + c.result + "\n";
    EXPECT_EQ(r.ViewerLog(), logged);
  }
  r.host.host->Kill();
  ASSERT_TRUE(WaitFor([&] { return !Alive(r.viewerPid); }));
  EXPECT_EQ(r.ViewerLog(),
            logged + "T hopwatch: extension 1: ends: the host closed the connection\n");
}

// A query that meets an I/O error ends that user's session with one line that says why, in
// German; the error goes to the viewer's standard error; the viewer stays registered and the
// next user is served. Errors of the station list as the session found it (gone, a directory,
// a file that opens but cannot be read) and of the not-via file.
TEST(Resident, RuntimeErrorEndsTheSessionNotTheViewer) {
  Resident r;
  const std::string dir = r.host.dir.path();
  const std::string list = dir + "/Hopwatch.STN", away = dir + "/away.STN";
  // The kernel file carries the current time: the fast-load file must be newer than it.
  SetMtime(dir + "/Hopwatch.FST", 4000000000L);
  r.GoResident();
  const std::string cannot = "\rDie Anfrage kann nicht beantwortet werden: ";
  const std::string askCall = "QQ1ABC\rI\rC\rQQ9ZZ\r";
  const std::string untilCall = kAsk + kGreeting + kFirstMain + kInfo + "\rRufzeichen eingeben >";
  const std::string askRoute = "QQ1ABC\rR\rS\rQQ0AA\rE\rQQ0CC\r";
  const std::string untilRoute = kAsk + kGreeting + kFirstMain + kRoute +
                                 "\rStart-Call eingeben >" + kRoute + "\rZiel-Call eingeben >";
  struct Case {
    const char* what;
    std::function<void()> make, undo;
    std::string lines, before, toUser, logged;
  } cases[] = {
      {"station list gone", [&] { ASSERT_EQ(rename(list.c_str(), away.c_str()), 0); },
       [&] { ASSERT_EQ(rename(away.c_str(), list.c_str()), 0); }, askCall, untilCall,
       "Hopwatch.STN kann nicht ge\x94"
       "ffnet werden (Runtime error 2: Datei nicht vorhanden).\r",
       "Runtime error 2: open " + list + ": No such file or directory\n"},
      {"station list a directory",
       [&] {
         ASSERT_EQ(rename(list.c_str(), away.c_str()), 0);
         ASSERT_EQ(mkdir(list.c_str(), 0700), 0);
       },
       [&] {
         ASSERT_EQ(rmdir(list.c_str()), 0);
         ASSERT_EQ(rename(away.c_str(), list.c_str()), 0);
       },
       askCall, untilCall,
       "Hopwatch.STN kann nicht ge\x94"
       "ffnet werden (Runtime error 21: ist ein Verzeichnis).\r",
       "Runtime error 21: open " + list + ": Is a directory\n"},
      {"station list unreadable",
       [&] {
         ASSERT_EQ(rename(list.c_str(), away.c_str()), 0);
         ASSERT_EQ(symlink("/proc/self/mem", list.c_str()), 0);
       },
       [&] {
         ASSERT_EQ(unlink(list.c_str()), 0);
         ASSERT_EQ(rename(away.c_str(), list.c_str()), 0);
       },
       askCall, untilCall,
       "Hopwatch.STN kann nicht gelesen werden (Runtime error 5: Ein-/Ausgabefehler).\r",
       "Runtime error 5: read " + list + ": Input/output error\n"},
      {"not-via file unreadable",
       [&] { ASSERT_EQ(symlink("/proc/self/mem", (dir + "/hopwatch.n_v").c_str()), 0); },
       [&] { ASSERT_EQ(unlink((dir + "/hopwatch.n_v").c_str()), 0); }, askRoute, untilRoute,
       "hopwatch.n_v kann nicht gelesen werden (Runtime error 5: Ein-/Ausgabefehler).\r",
       "Runtime error 5: read " + dir + "/hopwatch.n_v: Input/output error\n"},
  };
  std::string logged;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_EQ(Session(r, c.lines + "S\rQ\r"), c.before + cannot + c.toUser);
    logged += c.logged;
    EXPECT_EQ(r.ViewerErrors(), logged);
    EXPECT_TRUE(Alive(r.viewerPid));
    c.undo();
    std::string again = Session(r, c.lines + "Q\r");
    EXPECT_TRUE(again.starts_with(c.before)) << again;
    EXPECT_EQ(again.find(cannot), std::string::npos) << again;
    EXPECT_TRUE(again.ends_with(kFarewell)) << again;
  }
}

// hophost logs how each session really ended, in the viewer's words when it was not the user
// who ended it: a failed load or a "Runtime error" is not "quit".
TEST(Resident, TheHostLogsWhyTheViewerEndedEachSession) {
  Resident r;
  const std::string dir = r.host.dir.path();
  const std::string list = dir + "/Hopwatch.STN", away = dir + "/away.STN";
  r.GoResident();
  struct Case {
    const char* what;
    std::function<void()> make, undo;
    std::string lines, ended;
  } cases[] = {
      {"quit", [] {}, [] {}, "QQ1ABC\rQ\r", "quit"},
      {"station list gone", [&] { ASSERT_EQ(rename(list.c_str(), away.c_str()), 0); },
       [&] { ASSERT_EQ(rename(away.c_str(), list.c_str()), 0); }, "QQ1ABC\rI\rC\rQQ9ZZ\r",
       "Runtime error 2: open " + list + ": No such file or directory"},
      {"fast-load file outdated", [&] { SetMtime(dir + "/Hopwatch.FST", 10); }, [] {}, "QQ1ABC\r",
       "load error 2: Hopwatch.FST is not newer than the lists: " + dir +
           "/Hopwatch.FST is not newer than " + list},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    TcpUser u(r.host.port);
    u.Send(c.lines);
    ASSERT_TRUE(u.ReadToEnd());
    c.undo();
    std::string tail = " from 127.0.0.1:" + std::to_string(u.localPort()) + "\n";
    ASSERT_TRUE(r.host.LogSays(tail)) << r.host.log();
    EXPECT_TRUE(MaskLog(r.host.log()).ends_with("user QQ1ABC leaves (" + c.ended + ", # s)" + tail))
        << r.host.log();
  }
}

TEST(Resident, RefusedFastLoadFileEndsTheSession) {
  Resident r;
  r.GoResident();
  SetMtime(r.host.dir / "Hopwatch.FST", 10);  // not newer than the lists any more
  TcpUser u(r.host.port);
  u.Send("QQ1ABC\r");
  ASSERT_TRUE(u.ReadToEnd());
  EXPECT_EQ(u.got, kAsk + kGreeting +
                       "\rHopwatch.FST ist nicht mehr aktuell.\r"
                       "Zuerst mu\xE1 HOPBUILD durchgef\x81hrt werden, um diese Datei zu "
                       "erneuern.\r\rProgramm kann nicht gestartet werden.\r");
}

// A host on the socket that answers the five registration calls, refusing the n-th (0: none),
// and counts the connections it sees.
class RefusingHost {
 public:
  RefusingHost(const std::string& path, int refuse) : refuse_(refuse) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 4);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RefusingHost() {
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
  }
  std::atomic<int> connections{0};
  std::vector<uint16_t> calls() {
    std::lock_guard<std::mutex> lock(mu_);
    return calls_;
  }
  std::optional<RegistrationRecord> record() {
    std::lock_guard<std::mutex> lock(mu_);
    return record_;
  }

 private:
  void Serve() {
    while (true) {
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      ++connections;
      for (int n = 1;; ++n) {
        ReadResult r = ReadFrame(c, 5000);
        if (r.status != ReadStatus::kFrame) break;
        const CallFrame& call = std::get<CallFrame>(r.frame);
        {
          std::lock_guard<std::mutex> lock(mu_);
          calls_.push_back(call.AX);
          if (call.Record) record_ = call.Record;
        }
        WriteFrame(
            c, AnswerFrame{static_cast<uint16_t>(n == refuse_ ? 0 : kHostPresent), 1, 2, 3, 0, 0});
        if (n == 5) break;  // registered: this host then goes away
      }
      close(c);
    }
  }
  int refuse_;
  int fd_;
  std::thread thread_;
  std::mutex mu_;
  std::vector<uint16_t> calls_;
  std::optional<RegistrationRecord> record_;
};

TEST(Resident, RefusedRegistrationRunsAsCommandLineProgram) {
  const std::string usageHead = "Anleitung: - HOPWATCH <Call>        : Infos zu <Call>\n";
  const std::vector<uint16_t> order = {0xDFFF, 0xDF02, 0xDF00, 0xDF01, 0xDF05};
  for (int refuse = 1; refuse <= 5; ++refuse) {
    SCOPED_TRACE(refuse);
    Resident r;
    std::string sock = r.host.dir / "other.sock";
    RefusingHost fake(sock, refuse);
    RunResult run = test::Run(Binary("hopwatch"), {}, r.host.dir.path(), {{"HOPHOST", sock}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, kBanner.size() + 3 + usageHead.size()),
              "\n" + kBanner + "\n\n" + usageHead);
    EXPECT_EQ(fake.calls(), std::vector<uint16_t>(order.begin(), order.begin() + refuse));
    if (refuse >= 3) {
      ASSERT_TRUE(fake.record());
      EXPECT_EQ(fake.record()->Entry[2], 0u);  // slots 3 and 4 stay 0:0
      EXPECT_EQ(fake.record()->Entry[3], 0u);
      EXPECT_NE(fake.record()->Entry[0], 0u);
      EXPECT_NE(fake.record()->Entry[1], 0u);
    }
  }
}

TEST(Resident, WithAParameterTheHostIsNeverAsked) {
  Resident r;
  std::string sock = r.host.dir / "other.sock";
  RefusingHost fake(sock, 0);  // would accept
  RunResult run = test::Run(Binary("hopwatch"), {"/x"}, r.host.dir.path(), {{"HOPHOST", sock}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "\n" + kBanner + "\n\n");
  EXPECT_EQ(fake.connections, 0);
  // Without a parameter, the same host takes it resident.
  RunResult resident = test::Run(Binary("hopwatch"), {}, r.host.dir.path(), {{"HOPHOST", sock}});
  EXPECT_EQ(resident.out, "");
  EXPECT_EQ(fake.calls().size(), 5u);
}

TEST(Resident, NoHostAtAllRunsAsCommandLineProgram) {
  Resident r;
  RunResult run = test::Run(Binary("hopwatch"), {}, r.host.dir.path(),
                            {{"HOPHOST", r.host.dir / "nobody.sock"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.substr(0, kBanner.size() + 3), "\n" + kBanner + "\n\n");
  EXPECT_NE(run.out.find("Anleitung:"), std::string::npos);
}

// How the host of WithRegisteredViewer answers the install check (its interface version in
// BH.BL), and the viewer's arguments.
struct RawHost {
  uint8_t bh = 0, bl = 0;
  std::vector<std::string> args;
};

// A host that takes one registration and then hands the connection to `script`; what the
// viewer wrote.
RunResult WithRegisteredViewer(Resident& r, const std::function<void(int fd)>& script,
                               const RawHost& host = {}) {
  RunResult run;
  std::string sock = r.host.dir / "raw.sock";
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", sock.c_str());
  EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  listen(listener, 1);
  std::thread registrar([&] {
    int c = AcceptWithin(listener, 10000);
    if (c < 0) return;
    for (int n = 0; n < 5; ++n) {
      if (ReadFrame(c, 5000).status != ReadStatus::kFrame) break;
      WriteFrame(c, AnswerFrame{kHostPresent, 0, 0, 1, n == 0 ? host.bh : uint8_t{0},
                                n == 0 ? host.bl : uint8_t{0}});
    }
    script(c);
    close(c);
  });
  run = test::Run(Binary("hopwatch"), host.args, r.host.dir.path(), {{"HOPHOST", sock}});
  registrar.join();
  close(listener);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  return run;
}

TEST(Resident, MalformedFramesFromTheHostEndTheResidentViewer) {
  const std::string malformed = "a malformed frame from the host";
  const std::pair<std::string, std::string> garbage[] = {
      {std::string("\x03\x01\x00\x09", 4), malformed},  // slot 9
      {std::string("\x03\xFF\xFF", 3), malformed},      // announces more than any frame holds
      {std::string("\x02\x09\x00", 3) + std::string(9, '\0'),
       "a frame from the host out of place"},                // an answer nobody asked for
      {std::string("\x03\x03\x00\x02\x05X", 6), malformed},  // a text shorter than its length byte
      {std::string("\x07\x00\x00", 3), malformed},           // unknown type
      {std::string("\x06\x01\x00\x00", 4), "a frame from the host out of place"},  // an end
  };
  for (const auto& [bytes, why] : garbage) {
    const std::string& g = bytes;  // a lambda takes no structured binding in every compiler
    Resident r;
    bool closed = false;
    const std::string log = r.host.dir / "viewer.log";
    WithRegisteredViewer(r,
                         [&](int fd) {
                           WriteAllBytes(fd, g);
                           closed = ClosedWithin(fd);
                         },
                         {0, 0, {"--log", log}});
    EXPECT_TRUE(closed) << testing::PrintToString(g);
    // The viewer logs its end before it closes the connection: the error is its last line.
    std::string logged = MaskLog(ReadFile(log));
    EXPECT_TRUE(logged.ends_with("\nT hopwatch: extension 1: ends: " + why + "\n")) << logged;
  }
}

TEST(Resident, LongestLineFromTheHostIsServedWithinBounds) {
  Resident r;
  WithRegisteredViewer(r, [&](int fd) {
    ASSERT_TRUE(WriteFrame(fd, EntryFrame{1, ""}));
    // Session start: the greeting, the first prompt, the return.
    std::vector<HostFrame> got;
    for (int i = 0; i < 3; ++i) got.push_back(ReadFrame(fd, 5000).frame);
    EXPECT_EQ(std::get<OutputFrame>(got[0]), (OutputFrame{0, 1, 0, kGreeting}));
    EXPECT_EQ(std::get<OutputFrame>(got[1]).CL, 1);
    EXPECT_EQ(std::get<ReturnFrame>(got[2]).BL, 0);
    // 255 characters of seven-word nonsense in the main menu: six invalid commands at most.
    std::string line;
    while (line.size() < 255) line += "xx ";
    line.resize(255);
    ASSERT_TRUE(WriteFrame(fd, EntryFrame{2, line}));
    int invalid = 0;
    while (true) {
      ReadResult f = ReadFrame(fd, 5000);
      ASSERT_EQ(f.status, ReadStatus::kFrame);
      if (std::holds_alternative<ReturnFrame>(f.frame)) break;
      if (std::get<OutputFrame>(f.frame).CL == 0) ++invalid;
    }
    EXPECT_EQ(invalid, 6);
    // Q ends the session; the host then closes, and the viewer ends with it.
    ASSERT_TRUE(WriteFrame(fd, EntryFrame{2, "Q\r"}));
    std::get<OutputFrame>(ReadFrame(fd, 5000).frame);
    EXPECT_EQ(std::get<ReturnFrame>(ReadFrame(fd, 5000).frame).BL, 1);
  });
}

// The viewer tells a host why it ends a session only when the host's install check gave an
// interface version of 1.1 or more: an older host, which would take the end frame for a
// malformed one, never gets it.
TEST(Resident, AnEndFrameOnlyForAHostThatTakesIt) {
  struct Case {
    uint8_t bh, bl;
    bool end;
  } cases[] = {{0, 0, false}, {1, 0, false}, {1, 1, true}, {2, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bh) + "." + std::to_string(c.bl));
    Resident r;
    const std::string fst = r.host.dir / "Hopwatch.FST";
    ASSERT_EQ(unlink(fst.c_str()), 0);
    std::vector<HostFrame> got;
    WithRegisteredViewer(r,
                         [&](int fd) {
                           ASSERT_TRUE(WriteFrame(fd, EntryFrame{1, ""}));
                           while (true) {
                             ReadResult f = ReadFrame(fd, 5000);
                             ASSERT_EQ(f.status, ReadStatus::kFrame);
                             got.push_back(f.frame);
                             if (std::holds_alternative<ReturnFrame>(f.frame)) break;
                           }
                         },
                         {c.bh, c.bl, {}});
    std::vector<HostFrame> expected = {
        OutputFrame{0, 1, 0, kGreeting},
        OutputFrame{
            0, 1, 0,
            "\rHopwatch.FST nicht gefunden.\rZuerst mu\xE1 HOPBUILD durchgef\x81hrt werden, "
            "um diese Datei zu erzeugen.\r\rProgramm kann nicht gestartet werden.\r"}};
    // The file as the viewer opened it: in the current directory, the data directory here.
    if (c.end)
      expected.push_back(EndFrame{
          "load error 1: Hopwatch.FST not found: Hopwatch.FST: No such file or directory"});
    expected.push_back(ReturnFrame{1});
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace hop::test
