// End-to-end tests of the lists an update run writes: capacity exits that leave the lists alone,
// the canonical form as a fixed point of the builder, lists kept whole when the run is killed or
// a write fails.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/records.h"
#include "update_fixture.h"

namespace hop::test {
namespace {

std::string Repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

TEST(UpdateCapacity, AdditionToAFullStationTableEndsTheRunWithoutWriting) {
  const std::string stations = GeneratedStations(3799);
  UpdateDir d(stations, BaseLinks());
  RunResult r =
      d.Update("DS:QQAAAA\r\nAS:QQ0ZZ,0,OK,9312,DI,FN,RM,438.200,1200,QQ1ZZ,JO40AA,Z,Z\r\n");
  EXPECT_EQ(r.status, 216);  // slot 3800, low 8 bits
  EXPECT_EQ(MaskMemory(r.out), BuilderHead() + Stage("Digipeater laden ") + std::string(37, '.') +
                                   "\n\rZu viele Digis !\n." + Stage("Digi-Update bearbeiten ") +
                                   "\n\rZu viele Digis!\nUpdate abgebrochen!\n");
  EXPECT_EQ(d.Stations(), stations);
  EXPECT_EQ(d.Links(), BaseLinks());
}

// The reader stops at a full table; writing the list back would lose the stations after it.
TEST(UpdateCapacity, StationListLongerThanTheTableIsNotRewritten) {
  const std::string stations = GeneratedStations(3801);
  UpdateDir d(stations, BaseLinks());
  RunResult r = d.Update("MS:QQAAAB,0,PL,,,,,,,,,,\r\n");
  EXPECT_EQ(r.status, 216);
  EXPECT_EQ(MaskMemory(r.out),
            BuilderHead() + Stage("Digipeater laden ") + std::string(37, '.') +
                "\n\rZu viele Digis !\n.\n\rZu viele Digis!\nUpdate abgebrochen!\n");
  EXPECT_EQ(d.Stations(), stations);
  EXPECT_EQ(d.Links(), BaseLinks());
}

TEST(UpdateCapacity, ChangesStillWorkOnAFullStationTable) {
  // Comments behind the last station, even with commas, are no stations that would be lost.
  UpdateDir d(GeneratedStations(3799) + "# Ende, mit Komma\r\n; noch, einer", "");
  RunResult r = d.Update("MS:QQAAAB,0,PL,,,,,,,,,,\r\n");
  EXPECT_EQ(r.status, 0);
  std::string expected = GeneratedStations(3799);
  std::string oldLine = GeneratedStationLine(1);
  expected.replace(
      expected.find(oldLine), oldLine.size(),
      "QQAAAB   ,0,PL,9301,DI,  ,  ,  438.200,  1200,QQ1AA ,JO40AA,Ort 1,Station Nummer 1");
  EXPECT_EQ(d.Stations(), expected);
  EXPECT_EQ(d.Links(), "");
}

TEST(UpdateCapacity, AdditionToAFullLinkTableEndsTheRunWithTheStationListWritten) {
  const std::string links = Repeated("QQ0AA,QQ0BB,OK,9301,9600\r\n", 4649);  // 9298 records
  UpdateDir d(BaseStations(), links);
  RunResult r = d.Update(
      "AS:QQ0EE,0,OK,9312,DX,DC,ST,50.600,1200,QQ1EE,JO44EE,Ehausen,Cluster\r\n"
      "AL:QQ0CC,QQ0EE,OK,9312,9600\r\n");
  EXPECT_EQ(r.status, 84);  // slot 9300, low 8 bits
  EXPECT_EQ(MaskMemory(r.out),
            BuilderHead() + Stage("Digipeater laden ") + Stage("Digi-Update bearbeiten ") +
                Stage("Digidaten sortieren und speichern") + Stage("Linktabelle aufbauen ") +
                std::string(92, '.') + Stage("Link-Update bearbeiten ") +
                "\n\r Zu viele Links!\nUpdate abgeprochen - Prg braucht mehr Speicher!\n");
  EXPECT_EQ(
      d.Stations(),
      BaseStations() +
          "QQ0EE    ,0,OK,9312,DX,DC,ST,   50.600,  1200,QQ1EE ,JO44EE,Ehausen ,Cluster \r\n");
  EXPECT_EQ(d.Links(), links);
}

// More than 201 removed link records (From 0) are sorted in front and the sort ends.
TEST(UpdateCapacity, ManyRemovedLinksAreSortedAway) {
  UpdateDir d(BaseStations(), Repeated("QQ0AA,QQ0BB,OK,9301,9600\r\n", 150) + BaseLinks());
  std::string update;
  for (int i = 0; i < 151; ++i) update += "DL:QQ0AA,QQ0BB\r\n";
  RunResult r = d.Update(update);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(d.Stations(), BaseStations());
  EXPECT_EQ(d.Links(), DosLines({kLnkAC, kLnkBD, kLnkCD}));
}

// --- canonical form as a fixed point -------------------------------------------------------

struct FastFile {
  std::vector<StationRecord> stations;
  std::vector<std::string> links;  // encoded records, sorted: the order within one From differs
};

FastFile ReadFastFile(const std::string& path) {
  std::string bytes = ReadFile(path);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  FastFile f;
  int s = DecodeInt16(p), l = DecodeInt16(p + 2);
  EXPECT_EQ(bytes.size(), kFastFileHeaderSize + kStationRecordSize * s + kLinkRecordSize * l);
  for (int i = 0; i < s; ++i) f.stations.push_back(DecodeStationRecord(p + 4 + 48 * i));
  for (int i = 0; i < l; ++i) f.links.push_back(bytes.substr(4 + 48 * s + 24 * i, 24));
  std::sort(f.links.begin(), f.links.end());
  return f;
}

RunResult Build(const std::string& dir) {
  return test::Run(Binary("hopbuild"), {}, dir, {{"DIGIDATA", std::nullopt}});
}

// Every code letter, odd numbers and free texts, in hand-kept form (in order of the calls).
const std::string kMixedStations =
    "# Stationen mit allen Codes\r\n"
    "qq0aa,300,o,9301,di,fn,t,438.200,$2580,qq1aa,jo40aa, Aheim , Digi am Berg \r\n"
    "qq0ab,-1,p,93,m,th,r,1296.123456,-5,qq1abcdef,jo40aax,Abach,\r\n"
    "qq0ac,2,t,9303,l,to,f,144.800,2147483647,,jo40,,Knoten\r\n"
    "qq0ad,,d,9304,g,tn,se,,x,qq1ad,jo40ad,Adorf,Info\r\n"
    "qq0ae,0,w,9305,dx,k,p,430.000,9600,qq1ae,jo40ae,Aeck,W ist kein Status\r\n"
    "qq0af,0,i,9306,w,wa,st,-1.0,1200,qq1af,jo40af,Afeld,Instabil\r\n"
    "qq0ag,0,x,9307,t,o,a,439.000,1200,qq1ag,jo40ag,Agau,\x84\x94\x81\xe1\r\n"
    "qq0ah,0,,9308,u,bc,u,439.000,1200,qq1ah,jo40ah,Ahof,\r\n"
    "qq0ai,0,o,9309,dq,dw,sq,439.000,1200,qq1ai,jo40ai,Aital,\r\n"
    "qq0aj,0,o,9310,q,s,x,439.000,1200,qq1aj,jo40aj,Ajoch,\r\n"
    "qq0ak,0,o,9311,d,g,s,439.000,1200,qq1ak,jo40ak,Akamp,\r\n"
    "qq0ak,1,o,9311,di,db,,439.000,1200,qq1ak,jo40ak,Akamp,\r\n"
    "qq0al,0,o,9312,di,dp,t,439.000,1200,qq1al,jo40al,Alach,\r\n"
    "qq0am,0,o,9312,di,fb,t,439.000,1200,qq1am,jo40am,Amark,\r\n"
    "qq0an,0,o,9312,di,bm,t,439.000,1200,qq1an,jo40an,Anried,\r\n"
    "qq0ao,0,o,9312,di,i,t,439.000,1200,qq1ao,jo40ao,Aort,\r\n"
    "qq0ap,0,o,9312,di,dc,t,439.000,1200,qq1ap,jo40ap,Apfad,\r\n"
    "qq0aq,0,o,9312,di,f,t,439.000,1200,qq1aq,jo40aq,Aquell,\r\n"
    "qq0ar,0,o,9312,di,b,t,439.000,1200,qq1ar,jo40ar,Arain,\r\n";
const std::string kMixedLinks =
    "qq0aa,qq0ab,o,9301,9600\r\n"
    "qq0ab,qq0ac,p,9302,1200.9\r\n"
    "qq0ac, qq0ad, t, 9303, 19200\r\n"
    "qq0ad,qq0ae,d,9304\r\n"
    "qq0ae,qq0af,w,9305,300\r\n"
    "qq0af,qq0ag,i,9306,-5\r\n"
    "qq0ag,qq0ah,o,9307,999999\r\n"
    "qq0ah,qq0ai,x,9308,abc\r\n"
    "qq0ak,qq0aj,o,9309,2.4E3\r\n"
    "qq0ak,qq0aj,o,9309,2400\r\n"
    "qq0al,qq0ar,o,9310,\r\n";

TEST(UpdateRoundTrip, RewrittenListsBuildTheSameRecordsAndAreAFixedPoint) {
  TempDir original;
  WriteFile(original / "Hopwatch.STN", kMixedStations);
  WriteFile(original / "Hopwatch.LNK", kMixedLinks);
  ASSERT_EQ(Build(original.path()).status, 0);
  FastFile fromHand = ReadFastFile(original / "Hopwatch.FST");
  ASSERT_EQ(fromHand.stations.size(), 19u);
  ASSERT_EQ(fromHand.links.size(), 22u);

  UpdateDir d(kMixedStations, kMixedLinks);
  ASSERT_EQ(d.Update("").status, 0);
  std::string stations = d.Stations(), links = d.Links();
  ASSERT_EQ(Build(d.dir.path()).status, 0);
  FastFile fromRewritten = ReadFastFile(d.dir / "Hopwatch.FST");
  EXPECT_EQ(fromRewritten.stations, fromHand.stations);
  EXPECT_EQ(fromRewritten.links, fromHand.links);

  ASSERT_EQ(d.Update("").status, 0);
  EXPECT_EQ(d.Stations(), stations);
  EXPECT_EQ(d.Links(), links);
}

// --- the old list stays whole -----------------------------------------------------------------

RunResult RunWithFileSizeLimit(const std::string& dir, long limit) {
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  pid_t pid = StartUpdate(dir, pipeFds[1], limit);
  close(pipeFds[1]);
  RunResult r;
  if (!ReadToEndWithin(pipeFds[0], r.out, kRunTimeoutMs)) {
    ADD_FAILURE() << "hopbuild did not end in time";
    kill(pid, SIGKILL);
  }
  close(pipeFds[0]);
  r.status = WaitFor(pid);
  return r;
}

const std::string kWriteFailureUpdate =
    "AS:QQ0EE,0,OK,9312,DX,DC,ST,50.600,1200,QQ1EE,JO44EE,Ehausen,Cluster\r\n"
    "DL:QQ0AA,QQ0BB\r\nAL:QQ0EE,QQ0AA,OK,9312,1200\r\n";

// A list whose new form cannot be written completely keeps its old form; the run goes on, and
// the link list is based on this run's station table.
TEST(UpdateWriteFailure, ListThatCannotBeWrittenStaysAsItWas) {
  const std::string newLinks =
      DosLines({kLnkAC, "QQ0AA    ,QQ0EE    ,OK,9312,  1200", kLnkBD, kLnkCD});
  struct Case {
    long limit;
    std::string messagesAfterStations, messagesAfterLinks, links;
  } cases[] = {
      {300, "Schreibfehler: DIGISTN.TXT\n", "", newLinks},  // 148 bytes of links fit, stations not
      {0, "Schreibfehler: DIGISTN.TXT\n", "Schreibfehler: DIGILNK.TXT\n", BaseLinks()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    UpdateDir d(BaseStations(), BaseLinks());
    WriteFile(d.dir / "u.upd", kWriteFailureUpdate);
    RunResult r = RunWithFileSizeLimit(d.dir.path(), c.limit);
    // The run goes on to its statistics, but a list left unwritten is no success: the status is
    // the error number of the failed write (EFBIG).
    EXPECT_EQ(r.status, 27);
    std::string expected = UpdateOutput(6, 10);
    std::string stationsStage = Stage("Digidaten sortieren und speichern");
    expected.insert(expected.find(stationsStage) + stationsStage.size(), c.messagesAfterStations);
    std::string linksStage = Stage("Linkdaten sortieren und speichern") + ".";
    expected.insert(expected.find(linksStage) + linksStage.size(), c.messagesAfterLinks);
    EXPECT_EQ(MaskMemory(r.out), expected);
    EXPECT_EQ(d.Stations(), BaseStations());
    EXPECT_EQ(d.Links(), c.links);
    EXPECT_EQ(FilesIn(d.dir.path()),
              (std::vector<std::string>{"Hopwatch.LNK", "Hopwatch.STN", "u.upd"}));
  }
}

// Killed at any moment, the run leaves each list either old or new and complete; the link list is
// never newer than the station list.
TEST(UpdateWriteFailure, KilledRunLeavesOldOrNewListsComplete) {
  const int count = 3000;
  const std::string oldStations = GeneratedStations(count);
  const std::string oldLinks = DosLines({"QQAAAA   ,QQAAAB   ,OK,9301,  9600"});
  std::string newStations = oldStations;
  std::string oldLine = GeneratedStationLine(1500);
  newStations.replace(newStations.find(oldLine), oldLine.size(),
                      GeneratedCall(1500) +
                          "   ,0,DF,9312,DI,FN,RM,  438.200,  1200,QQ1AA ,JO40AA,Ort 1500,Kaputt");
  const std::string newLinks = DosLines({"QQAAAA   ,QQAAAB   ,TE,9312,  9600"});
  const std::string update =
      "MS:" + GeneratedCall(1500) + ",0,D,9312,,FN,RM,,,,,,Kaputt\r\nML:QQAAAA,QQAAAB,T,9312,\r\n";

  int devNull = open("/dev/null", O_WRONLY);
  ASSERT_GE(devNull, 0);
  auto prepare = [&](const TempDir& dir) {
    WriteFile(dir / "Hopwatch.STN", oldStations);
    WriteFile(dir / "Hopwatch.LNK", oldLinks);
    WriteFile(dir / "u.upd", update);
  };
  {  // the whole run, once, for its duration and its result
    TempDir dir;
    prepare(dir);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(WaitFor(StartUpdate(dir.path(), devNull)), 0);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(ReadFile(dir / "Hopwatch.STN"), newStations);
    ASSERT_EQ(ReadFile(dir / "Hopwatch.LNK"), newLinks);
    for (int step = 0; step <= 40; ++step) {
      TempDir killed;
      prepare(killed);
      pid_t pid = StartUpdate(killed.path(), devNull);
      std::this_thread::sleep_for(took * step / 32);
      kill(pid, SIGKILL);
      WaitFor(pid);
      std::string stations = ReadFile(killed / "Hopwatch.STN");
      std::string links = ReadFile(killed / "Hopwatch.LNK");
      SCOPED_TRACE(step);
      EXPECT_TRUE(stations == oldStations || stations == newStations);
      EXPECT_TRUE(links == oldLinks || links == newLinks);
      if (links == newLinks) {
        EXPECT_EQ(stations, newStations);
      }
    }
  }
  close(devNull);
}

}  // namespace
}  // namespace hop::test
