#include "viewer/remote/remote_dialogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "viewer/core/viewer_testing.h"

namespace hop {
namespace {

using test::DataDirFixture;
using test::FastFileBytes;
using test::HandOver;
using test::Link;
using test::Station;
using test::TestViewer;

// Four stations: QQ0AA, QQ0BB, QQ0CC (a triangle; the direct link A-C is the dear one) and
// QQ9ABCDEF without links. No locators, so every length is "nicht bestimmbar".
std::string Network() {
  StationRecord a = Station("QQ0AA");
  a.UserQrg = "  438.300";
  std::vector<LinkRecord> links = {Link(1, 2), Link(1, 3), Link(2, 1),
                                   Link(2, 3), Link(3, 1), Link(3, 2)};
  links[1].Weight = 20;
  links[4].Weight = 20;
  return FastFileBytes({a, Station("QQ0BB"), Station("QQ0CC"), Station("QQ9ABCDEF")}, links);
}
const char kStationList[] = "QQ9ABCDEF,Berg,Info\r\n";

const HandOver kMain{"\r(I)nfo (R)oute (H)elp (S)tat (Q)uit\r%c de %y >", 1, 1};
const HandOver kInfo{"\r(C)all (F)req (L)oc (P)refix (H)elp (Q)uit (M)ain\r%c de %y >", 1, 1};
const HandOver kRoute{"\r(S)tart (E)nd (N)ot_Via (H)elp (Q)uit (M)ain\r%c de %y >", 1, 1};
const HandOver kInvalid{"\rUng\x81ltiger Befehl oder falsche Eingabe \r", 0, 0};
const HandOver kFarewell{
    "\r73 und bis zum n\x84"
    "chsten mal...\r",
    0, 0};
const HandOver kStatistics{
    "\rAnzahl der Eintr\x84ge: 4 (max: 2500) - Anzahl der Links: 6 (max: "
    "7000) \rFreier Speicher: noch # Bytes \r",
    0, 0};
const HandOver kGreeting{"\rHOPWATCH V" HOP_VERSION
                         " - Auskunft \x81"
                         "ber das Packet-Radio-Netz\r",
                         0, 0};
const HandOver kFirstMain{"\r(I)nfo (R)oute (H)ilfe (S)tat (Q)uit\r%c de %y >", 1, 1};

HandOver Sent(const std::string& text) { return {text, HostLineEndFlag(text), 0}; }
// What an input state sends at the end of its line: the buffer with its prompt.
HandOver Pending(const std::string& text) { return Sent(text); }

const std::vector<HandOver> kReport = {
    Sent("\rInformationen zu QQ9ABCDEF(in Betrieb)  Stand: 10/93\r"
         "Typ: Digipeater ,  Software: Flexnet ,  Hardware: TNC\r"),
    Sent("Locator: unbekannt\r"),
    Sent("QTH: Berg ,  Infos: Info\r"),
    Sent("Benutzer-Frequenzen: \runbekannt\r"),
};

std::vector<HandOver> Route(const std::string& from, const std::string& to,
                            const std::string& notVia, const std::string& path, int quality) {
  std::string head = "\rRoute von " + from + " nach " + to;
  if (!notVia.empty()) head += "\rnicht via " + notVia;
  return {Sent(head + "\r"), Sent("\r" + path + "\r\r"),
          Sent("Qualit\x84t: " + std::to_string(quality) +
               "% - Linkl\x84nge nicht bestimmbar - Entfernung nicht bestimmbar\r"),
          kRoute};
}
const std::string kABC = "QQ0AA <9600> QQ0BB <9600> QQ0CC";
const std::string kAC = "QQ0AA <9600> QQ0CC";

struct Step {
  std::string line;
  std::vector<HandOver> expect;
  uint8_t flag = 0;
};

std::string Show(const std::vector<HandOver>& v) {
  std::ostringstream os;
  for (const HandOver& h : v) test::PrintTo(h, &os), os << "\n";
  return os.str();
}

class Dialogue {
 public:
  explicit Dialogue(const std::string& fast = Network())
      : data(fast, kStationList), t(data, 1 << 30, /*remote=*/true), d(flag) {}
  std::vector<HandOver> Take() {
    std::vector<HandOver> got = t.host.got;
    for (HandOver& h : got) h.text = test::MaskMemory(h.text);
    t.host.got.clear();
    return got;
  }
  void Start() {
    StartRemoteSession(t.v, d);
    ASSERT_EQ(Take(), (std::vector<HandOver>{kGreeting, kFirstMain}));
    ASSERT_EQ(flag, 0);
  }
  void Run(const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& s = steps[i];
      SCOPED_TRACE("step " + std::to_string(i) + " line [" + s.line + "]");
      HandleRemoteLine(t.v, d, s.line);
      std::vector<HandOver> got = Take();
      EXPECT_EQ(got, s.expect) << Show(got) << "\nexpected\n" << Show(s.expect);
      EXPECT_EQ(flag, s.flag);
    }
  }
  DataDirFixture data;
  TestViewer t;
  uint8_t flag = 0;
  RemoteDialogue d;
};

TEST(RemoteDialogue, MainMenu) {
  Dialogue g;
  g.Start();
  g.Run({
      {"H\r",
       {Sent("\rInfo : Menue zur Abfrage von Rufzeichen, Frequenzen etc...\r"
             "Route: Menue zur Pfad-Berechnung von Digi zu Digi\r"
             "Stat : Statistik zur Speicherbelegung\r"
             "Quit : HOP-WATCH beenden\r"),
        kMain}},
      {"s\r", {kStatistics, kMain}},
      {"x\r", {kInvalid, kMain}},
      {"\r", {kInvalid, kMain}},  // CR alone
      {"", {kInvalid, kMain}},
      {"\x84\r", {kInvalid, kMain}},  // only a to z are upper-cased
      {"info\r", {kInfo}},            // only the first character counts
      {"M\r", {kMain}},
      {"r\r", {kRoute}},
      {"m\r", {kMain}},
      // Seven words: the seventh is never handled.
      {"I M I M I M I\r", {kMain}},
      {"I M I M I M\r", {kMain}},
      {"I M I M I\r", {kInfo}},
      {"M\r", {kMain}},
      {"Q S\r", {kStatistics, kFarewell}, 1},
  });
}

TEST(RemoteDialogue, InformationMenu) {
  Dialogue g;
  g.Start();
  g.Run({
      {"I\r", {kInfo}},
      {"H\r",
       {Sent("\rCall  : Alle Informationen zu Call\r"
             "Prefix: Liste von Calls gem\x84\xE1 Prefix\r"
             "Freq  : Liste von Calls auf QRG\r"
             "Loc   : Umrechnung WW-Locator in Grad\r"
             "Main  : R\x81"
             "ckkehr ins Hauptmenu\r"),
        kInfo}},
      {"Z\r", {kInvalid, kInfo}},
      {"C\r", {Pending("\rRufzeichen eingeben >")}},
      {"QQ1XX\r",
       {Pending("\rCall nicht gefunden oder ung\x81ltige Eingabe!\rRufzeichen eingeben >")}},
      // Q and M are looked up as calls here.
      {"Q\r", {Pending("\rCall nicht gefunden oder ung\x81ltige Eingabe!\rRufzeichen eingeben >")}},
      // Eight characters: blank-filled, no call.
      {"QQ9ABCDE\r",
       {Pending("\rCall nicht gefunden oder ung\x81ltige Eingabe!\rRufzeichen eingeben >")}},
  });
  // Eleven characters whose first nine are a call: found.
  std::vector<HandOver> report = kReport;
  report.push_back(kInfo);
  g.Run({
      {"qq9abcdefgh\r", report},
      {"F\r", {Pending("\rFrequenz eingeben >")}},
      {"438.3\r", {Sent("\rSuche nach QRG: 438.3 MHz\rQQ0AA\r"), kInfo}},
      {"F\r", {Pending("\rFrequenz eingeben >")}},
      {"145\r", {Sent("\rSuche nach QRG: 145. MHz\r\rKein Eintrag gefunden\r"), kInfo}},
      {"L\r", {Pending("\rLocator eingeben >")}},
      {"jn48qm\r",
       {Sent("\rLocator JN48QM   =  9\xF8"
             "22' Ost, 48\xF8"
             "31' Nord \r"),
        kInfo}},
      {"P\r", {Pending("\rPrefix eingeben >")}},
      {"qq0\r",
       {Sent("\rSuche nach Pr\x84"
             "fix: QQ0      \r\rQQ0AA, QQ0BB, QQ0CC\r"),
        kInfo}},
      {"P\r", {Pending("\rPrefix eingeben >")}},
      {"ZZ\r",
       {Sent("\rSuche nach Pr\x84"
             "fix: ZZ       \r\rKeine Information gefunden\r"),
        kInfo}},
      {"M\r", {kMain}},
      {"I\r", {kInfo}},
      {"q\r", {kFarewell}, 1},
  });
}

TEST(RemoteDialogue, OneLineRunsThroughSeveralStates) {
  Dialogue g;
  g.Start();
  // The call prompt set on the way is never sent; one prompt at the end.
  std::vector<HandOver> report = kReport;
  report.push_back(kInfo);
  g.Run({{"I C QQ9ABCDEF\r", report}});
  // A nine-character call followed by more words: the next word is a command again.
  g.Run({{"C QQ9ABCDEF M\r", {kReport[0], kReport[1], kReport[2], kReport[3], kMain}}});
  // A shorter call: the input field runs into the following words and finds nothing, and each
  // further word is looked up in its turn, so here only the last one counts.
  g.Run({{"R S QQ0AA E QQ0CC\r", {kRoute}}});
  EXPECT_EQ(g.t.v.route.RouteStart, 3);
  EXPECT_EQ(g.t.v.route.NotVia.EntryCount, 1);
  g.Run({{"E QQ0AA\r", Route("QQ0CC", "QQ0AA", "", "QQ0CC <9600> QQ0BB <9600> QQ0AA", 95)}});
}

TEST(RemoteDialogue, RouteMenuAndNotViaBookkeeping) {
  Dialogue g;
  g.Start();
  g.Run({
      {"R\r", {kRoute}},
      {"E\r", {Sent("\rZuerst Start-Call eingeben!"), kRoute}},
      {"N\r", {Sent("\rZuerst Start- und Ziel-Call eingeben!"), kRoute}},
      {"H\r",
       {Sent("\rStart  : StartCall f\x81r Routenberechnung\r"
             "End    : ZielCall einer Route und Berechnung,\r"),
        Sent("Not_Via: Ausschlie\xE1"
             "en von Digi <Call> oder\r"
             "         Linkstrecke <Call1/Call2> mit Neuberechnung\r"
             "         Bis zu 15 \"Nicht-VIA\"-Angaben sind m\x94glich !\r"
             "         L\x94schen der Not_Via-Liste mit leerer Eingabe.\r"),
        Sent("Main   : R\x81"
             "ckkehr ins Hauptmenu\r"),
        kRoute}},
      {"S\r", {Pending("\rStart-Call eingeben >")}},
      {"QQ1XX\r",
       {Pending("\rCall nicht gefunden oder ung\x81ltige Eingabe!\rStart-Call eingeben >")}},
      {"qq0aa\r", {kRoute}},  // start chosen, no route yet
      {"N\r", {Sent("\rZuerst Start- und Ziel-Call eingeben!"), kRoute}},
      {"E\r", {Pending("\rZiel-Call eingeben >")}},
      {"QQ1XX\r", {Pending("\rZiel-Call eingeben >")}},  // the same prompt, no error text
      {"QQ0CC\r", Route("QQ0AA", "QQ0CC", "", kABC, 95)},
      {"N\r", {Pending("\rNicht routen via >")}},
      {"QQ1XX\r",
       {Pending("\rCall(s) nicht gefunden oder ung\x81ltige Eingabe!\rNicht routen via >")}},
      {"QQ0AA/QQ1XX\r",
       {Pending("\rCall(s) nicht gefunden oder ung\x81ltige Eingabe!\rNicht routen via >")}},
      {"qq0aa/qq0bb\r", Route("QQ0AA", "QQ0CC", "QQ0AA - QQ0BB; ", kAC, 92)},
      {"N\r", {Pending("\rNicht routen via >")}},
      {"QQ0BB\r", Route("QQ0AA", "QQ0CC", "QQ0AA - QQ0BB; QQ0BB; ", kAC, 92)},
      {"N\r", {Pending("\rNicht routen via >")}},
      {"\r", {Sent("\rNot_Via-Liste gel\x94scht!\r"), kRoute}},
      // A new start with both ends known computes at once.
      {"S QQ0BB\r", Route("QQ0BB", "QQ0CC", "", "QQ0BB <9600> QQ0CC", 98)},
      {"E QQ0AA\r", Route("QQ0BB", "QQ0AA", "", "QQ0BB <9600> QQ0AA", 98)},
      // R in the main menu forgets the whole route.
      {"M R E\r", {Sent("\rZuerst Start-Call eingeben!"), kRoute}},
      {"Q\r", {kFarewell}, 1},
  });
  EXPECT_EQ(g.t.v.route.NotVia.EntryCount, 0);
}

TEST(RemoteDialogue, NotViaFileIsLoadedWhenTheRouteFirstGetsBothEnds) {
  Dialogue g;
  test::WriteFile(g.data.dir / "hopwatch.n_v", "QQ0BB\r\n");
  g.Start();
  g.Run({
      {"R S QQ0AA\r", {kRoute}},
      {"E QQ0CC\r", Route("QQ0AA", "QQ0CC", "QQ0BB; ", kAC, 92)},
      // A new destination keeps the exclusions; the file is not read twice.
      {"E QQ0CC\r", Route("QQ0AA", "QQ0CC", "QQ0BB; ", kAC, 92)},
      {"N\r", {Pending("\rNicht routen via >")}},
      {"\r", {Sent("\rNot_Via-Liste gel\x94scht!\r"), kRoute}},
      // A new start with no exclusions left reads the file again.
      {"S QQ0AA\r", Route("QQ0AA", "QQ0CC", "QQ0BB; ", kAC, 92)},
  });
  EXPECT_EQ(g.t.v.route.NotVia.EntryCount, 3);
}

TEST(RemoteDialogue, FullNotViaListRefusesN) {
  Dialogue g;
  g.Start();
  g.Run({{"R S QQ0AA\r", {kRoute}}, {"E QQ0CC\r", Route("QQ0AA", "QQ0CC", "", kABC, 95)}});
  for (int i = 0; i < 48; ++i) {
    HandleRemoteLine(g.t.v, g.d, "N\r");
    HandleRemoteLine(g.t.v, g.d, "QQ0BB\r");
  }
  EXPECT_EQ(g.t.v.route.NotVia.EntryCount, 50);
  g.Take();
  g.Run({{"N\r", {Sent("\rZu viele Not_Via-Angaben!"), kRoute}}});
}

TEST(RemoteDialogue, SecondSessionStartResetsEverything) {
  Dialogue g;
  g.Start();
  g.Run({
      {"R S QQ0AA\r", {kRoute}},
      {"E QQ0CC\r", Route("QQ0AA", "QQ0CC", "", kABC, 95)},
      {"N\r", {Pending("\rNicht routen via >")}},
  });
  g.Start();  // a second user
  EXPECT_EQ(g.t.v.route.NotVia.EntryCount, 0);
  // In the main menu again (in the not-via state this would be an item).
  g.Run({{"I\r", {kInfo}}, {"Q\r", {kFarewell}, 1}});
  g.Start();  // the end flag of the last session is gone as well
  g.Run({{"R E\r", {Sent("\rZuerst Start-Call eingeben!"), kRoute}}});
}

TEST(RemoteDialogue, RefusedFastLoadFileEndsTheSession) {
  Dialogue g;
  test::SetMtime(g.data.dir / "Hopwatch.FST", 500);  // older than the lists
  StartRemoteSession(g.t.v, g.d);
  EXPECT_EQ(g.Take(), (std::vector<HandOver>{
                          kGreeting,
                          Sent("\rHopwatch.FST ist nicht mehr aktuell.\r"
                               "Zuerst mu\xE1 HOPBUILD durchgef\x81hrt werden, um diese Datei zu "
                               "erneuern.\r\rProgramm kann nicht gestartet werden.\r"),
                      }));
  EXPECT_EQ(g.flag, 1);
  // Renewed in the meantime: the next session loads it.
  test::SetMtime(g.data.dir / "Hopwatch.FST", 3000);
  g.Start();
}

const HandOver kTooManyEntries = Sent(
    "\rZu viele Daten-Eintr\x84ge.\rDie STN-Datei mu\xE1 auf 2500 Eintr\x84ge bzw.\r"
    "LNK-Datei auf 3500 Eintr\x84ge verkleinert werden.\r\rProgramm kann nicht gestartet "
    "werden.\r");

// After a refused load the session is over, but a host may still hand in lines: they must find
// an empty network, not the counts of the refused file (which promised records never read).
TEST(RemoteDialogue, LinesAfterARefusedLoadFindNothing) {
  Dialogue g;
  g.Start();
  test::WriteFile(g.data.dir / "Hopwatch.FST", FastFileBytes({}, {}, 3000, 0));
  test::SetMtime(g.data.dir / "Hopwatch.FST", 3000);
  StartRemoteSession(g.t.v, g.d);
  EXPECT_EQ(g.Take(), (std::vector<HandOver>{kGreeting, kTooManyEntries}));
  EXPECT_EQ(g.flag, 1);
  g.Run({
      {"I P QQ\r",
       {Sent("\rSuche nach Pr\x84"
             "fix: QQ       \r\rKeine Information gefunden\r"),
        kInfo}},
      {"C QQ0AA\r",
       {Pending("\rCall nicht gefunden oder ung\x81ltige Eingabe!\rRufzeichen eingeben >")}},
  });
}

// The data directory gone between two sessions: the next session start says so and ends.
TEST(RemoteDialogue, DataDirectoryGoneBetweenSessions) {
  Dialogue g;
  g.Start();
  g.Run({{"Q\r", {kFarewell}, 1}});
  std::filesystem::remove_all(g.data.dir.path());
  StartRemoteSession(g.t.v, g.d);
  EXPECT_EQ(g.Take(), (std::vector<HandOver>{
                          kGreeting,
                          Sent("\rHopwatch.FST nicht gefunden.\rZuerst mu\xE1 HOPBUILD "
                               "durchgef\x81hrt werden, um diese Datei zu erzeugen.\r\r"
                               "Programm kann nicht gestartet werden.\r"),
                      }));
  EXPECT_EQ(g.flag, 1);
  g.Run({{"R S QQ0AA\r",
          {Pending("\rCall nicht gefunden oder ung\x81ltige Eingabe!\rStart-Call eingeben >")}}});
}

// A fast-load file replaced while the viewer is resident: the next session loads the new one.
TEST(RemoteDialogue, FastFileReplacedBetweenSessions) {
  Dialogue g;
  g.Start();
  g.Run({{"S\r", {kStatistics, kMain}}});
  test::WriteFile(g.data.dir / "Hopwatch.FST", FastFileBytes({Station("QQ0XX")}, {}));
  test::SetMtime(g.data.dir / "Hopwatch.FST", 3000);
  g.Start();
  g.Run({{"S\r",
          {Sent("\rAnzahl der Eintr\x84ge: 1 (max: 2500) - Anzahl der Links: 0 (max: "
                "7000) \rFreier Speicher: noch # Bytes \r"),
           kMain}}});
}

// A query that meets an I/O error (here the station list, which could not be opened when the
// session began) ends that user's session with one line saying why; the error goes to the
// viewer's error log; the next session loads afresh and answers.
TEST(RemoteDialogue, RuntimeErrorEndsTheSession) {
  Dialogue g;
  StringSink log;
  g.d.errorLog = &log;
  const std::string list = g.data.dir / "Hopwatch.STN", away = g.data.dir / "away";
  ASSERT_EQ(std::rename(list.c_str(), away.c_str()), 0);
  g.Start();
  g.Run({{"I C QQ9ABCDEF S\r",
          {Sent("\rDie Anfrage kann nicht beantwortet werden: Hopwatch.STN kann nicht ge\x94"
                "ffnet werden (Runtime error 2: Datei nicht vorhanden).\r")},
          1}});
  EXPECT_EQ(log.data, "Runtime error 2: open " + list + ": No such file or directory\n");
  ASSERT_EQ(std::rename(away.c_str(), list.c_str()), 0);
  g.Start();
  std::vector<HandOver> report = kReport;
  report.push_back(kInfo);
  g.Run({{"I C QQ9ABCDEF\r", report}});
}

}  // namespace
}  // namespace hop
