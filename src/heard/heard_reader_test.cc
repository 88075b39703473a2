// The reader of the heard database: what it refuses, with which message; the rows it leaves out;
// and the one state it sees while the writer works.
#include "heard/heard_reader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <set>
#include <thread>

#include "common/program_exit.h"
#include "heard/heard_compare.h"
#include "heard/heard_json.h"
#include "heard/heard_report.h"
#include "hopheard_tell_fixture.h"
#include "util/e2e.h"

namespace hop {
namespace {

using test::HeardDbWriter;
using test::TempDir;

// The message of the ProgramExit that reading path throws, with its status checked.
std::string Refusal(const std::string& path) {
  try {
    ReadHeardDatabase(path, path);
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, kHeardDatabaseStatus);
    return e.message;
  }
  ADD_FAILURE() << "read " << path;
  return "";
}

TEST(HeardReader, RefusesWhatIsNoDatabaseOfThisSchema) {
  TempDir dir;
  const std::string db = dir / "hopheard.db";
  EXPECT_EQ(Refusal(db),
            "Datenbank " + db + " fehlt: hopheard --agw, --kiss oder --kiss-file legt sie an");
  EXPECT_FALSE(test::FileExists(db));  // a reader never creates it

  EXPECT_EQ(Refusal(dir.path()), "Datenbank " + dir.path() + " ist keine Datei");

  test::WriteFile(db, "QQ0AA    ,1,OK,2612,DI,TH,TN,,,,,,\r\n");
  EXPECT_EQ(Refusal(db), "Datenbank " + db + " kann nicht gelesen werden: file is not a database");

  std::remove(db.c_str());
  {
    HeardDbWriter w(db);
    w.Exec("DROP TABLE meta");
  }
  EXPECT_EQ(Refusal(db),
            "Datenbank " + db + " hat nicht das Schema 1 von hopheard (keine Tabelle meta)");
  {
    HeardDbWriter w(db);
    w.Exec("DELETE FROM meta");
  }
  EXPECT_EQ(Refusal(db), "Datenbank " + db +
                             " hat nicht das Schema 1 von hopheard (kein Eintrag schema in meta)");
  {
    HeardDbWriter w(db);
    w.Exec("UPDATE meta SET value = '2' WHERE key = 'schema'");
  }
  EXPECT_EQ(Refusal(db),
            "Datenbank " + db + " hat nicht das Schema 1 von hopheard (sondern \"2\")");
}

TEST(HeardReader, TableOfAnotherShapeIsRefusedNotMisread) {
  TempDir dir;
  const std::string db = dir / "hopheard.db";
  {
    HeardDbWriter w(db);
    w.Exec("DROP TABLE link");
    w.Exec("CREATE TABLE link (a TEXT, b TEXT)");
  }
  std::string message = Refusal(db);
  EXPECT_EQ(message.rfind("Datenbank " + db + " hat nicht das Schema von hopheard: ", 0), 0u)
      << message;
}

TEST(HeardReader, TakesOnlyCallsAsStored) {
  struct Case {
    const char* call;
    bool taken;
  } cases[] = {
      {"QQ1ABC", true},
      {"Q", true},
      {"QQ1ABC-7", true},
      {"QQ1ABC-15", true},
      {"QQ1ABC-10", true},
      {"QQ1ABC-0", false},
      {"QQ1ABC-16", false},
      {"QQ1ABC-07", false},
      {"QQ1ABC-", false},
      {"", false},
      {"qq1abc", false},
      {"QQ1ABCD", false},
      {"QQ1 AB", false},
      {"QQ1,AB", false},
      {"-1", false},
      {"QQ1ABC-1-2", false},
      {"QQ1\xC4"
       "B",
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHeardCall(c.call), c.taken) << c.call;

  TempDir dir;
  const std::string db = dir / "hopheard.db";
  {
    HeardDbWriter w(db);
    w.Station({"QQ1ABC", "ABC", 1, 2, 3, std::nullopt});
    w.Station({"QQ1ABC,1,OK", "X", 1, 2, 3, 2});
    w.Station({"qq1abc", "X", 1, 2, 3, 2});
    w.Link({"QQ1ABC", "QQ2ABC", 1, 2, 100, "QQ2ABC"});
    w.Link({"QQ1ABC", "QQ2ABC\r\nAL:QQ1ABC", 1, 2, 100, "QQ1ABC"});
    w.Link({"QQ1ABC", "QQ3ABC", 1, 2, 100, "nobody,"});
  }
  HeardDatabase d = ReadHeardDatabase(db, db);
  ASSERT_EQ(d.stations.size(), 1u);
  EXPECT_EQ(d.stations[0].call, "QQ1ABC");
  ASSERT_EQ(d.links.size(), 2u);
  EXPECT_EQ(d.links[1].callB, "QQ3ABC");
  EXPECT_EQ(d.links[1].reporter, "");  // a reporter that is no call is not named
  EXPECT_EQ(d.skippedRows, 3);
}

// The writer's open transaction is not seen, and does not keep the reader waiting; what it
// committed is.
TEST(HeardReader, SeesTheLastCommittedStateWhileTheWriterWorks) {
  TempDir dir;
  const std::string db = dir / "hopheard.db";
  HeardDbWriter w(db);
  w.Station({"QQ1ABC", "ABC", 1, 2, 3, std::nullopt});
  w.Exec("BEGIN IMMEDIATE");
  w.Station({"QQ2ABC", "ABC", 1, 2, 3, std::nullopt});
  w.Link({"QQ1ABC", "QQ2ABC", 1, 2, 100, "QQ2ABC"});
  HeardDatabase during = ReadHeardDatabase(db, db);
  EXPECT_EQ(during.stations.size(), 1u);
  EXPECT_EQ(during.links.size(), 0u);
  w.Exec("COMMIT");
  HeardDatabase after = ReadHeardDatabase(db, db);
  EXPECT_EQ(after.stations.size(), 2u);
  EXPECT_EQ(after.links.size(), 1u);
}

// A writer commits, in one transaction each, a new station and its link to the one before, as
// fast as it can; every read meanwhile succeeds (no "database is locked") and sees each link
// with both of its stations, which a read of the two tables in two transactions would miss.
TEST(HeardReader, ReadsOneStateWhileTheWriterCommits) {
  TempDir dir;
  const std::string db = dir / "hopheard.db";
  {
    HeardDbWriter w(db);
    w.Station({"QQ0", std::nullopt, 1, 1, 1, 1});
  }
  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::string failed;
  std::thread writer([&] {
    try {
      HeardDbWriter w(db);
      for (int i = 1; !stop && i < 100000; ++i) {
        w.Exec("BEGIN IMMEDIATE");
        std::string call = "QQ" + std::to_string(i), before = "QQ" + std::to_string(i - 1);
        w.Station({call, std::nullopt, i, i, 1, i});
        w.Link({std::min(call, before), std::max(call, before), i, i, 100, call});
        w.Exec("COMMIT");
        written = i;
      }
    } catch (const std::exception& e) {
      failed = e.what();
    }
  });
  struct Join {  // also when an assertion below ends the test early
    std::atomic<bool>& stop;
    std::thread& thread;
    ~Join() {
      stop = true;
      if (thread.joinable()) thread.join();
    }
  } join{stop, writer};
  int reads = 0, largest = 0;
  while (reads < 200 || written < 50) {
    HeardDatabase d = ReadHeardDatabase(db, db);
    std::set<std::string> calls;
    for (const HeardStation& s : d.stations) calls.insert(s.call);
    for (const HeardLink& l : d.links)
      ASSERT_TRUE(calls.count(l.callA) && calls.count(l.callB)) << l.callA << " " << l.callB;
    ASSERT_EQ(d.links.size() + 1, d.stations.size());
    largest = std::max(largest, static_cast<int>(d.links.size()));
    if (++reads > 5000) break;  // the writer did not get going: fail below, never hang
  }
  stop = true;
  writer.join();
  EXPECT_EQ(failed, "");
  EXPECT_GE(written, 50);
  EXPECT_GT(largest, 0);
}

// The small network's lists and a database of rows of every kind the writer makes, and of those
// a hand edit can make where SQLite and the reader see a time apart (text, a fraction, far
// away): the report and the JSON read through the indexes, and row by row from the same rows
// without them (a database of an older writer) or beside a row that link_odd holds.
TEST(HeardReader, ReadsTheSameThroughTheIndexesAsRowByRow) {
  setenv("TZ", "UTC", 1);
  tzset();
  test::TempDir dir;
  test::WriteFile(dir / "Hopwatch.STN", test::kTellStations);
  test::WriteFile(dir / "Hopwatch.LNK", test::kTellLinks);
  const std::string db = dir / "hopheard.db";
  test::WriteTellDb(db);
  {
    HeardDbWriter w(db);
    w.Exec("BEGIN");
    for (const char* row : {
             // unlisted: heard within the period, before it, long ago, with no reporter
             "('QQ0EE', 'QQ9NEU', 1, 1798800000, 5, 'QQ9NEU')",
             "('QQ1AA', 'QQ1BB', 1, 1790000000, 5, 'QQ1AA')",
             "('QQ1AA', 'QQ1CC', 1, 5, 5, 'nobody')",
             // a time as text, which SQLite puts after every number
             "('QQ1AA', 'QQ1DD', 1, 'gestern', 5, 'QQ1AA')",
             "('QQ0AA', 'QQ0EE', 1, '17988', 5, 'QQ0AA')",
             // fractions about the start of the period, 04.12.2026 12:00 = 1796385600
             "('QQ1AA', 'QQ1EE', 1, 1796385599.5, 5, 'QQ1AA')",
             "('QQ1AA', 'QQ1FF', 1, 1796385600.5, 5, 'QQ1AA')",
             "('QQ1AA', 'QQ1GG', 1, -1.5, 5, 'QQ1AA')",
             "('QQ1AA', 'QQ1HH', 1, 9.5e18, 5, 'QQ1AA')",
             // the listed ones that were quiet, at both ends of the number line
             "('QQ0CC', 'QQ0DD-2', 1, -9223372036854775808, 7, 'QQ0CC')",
         })
      w.Exec(std::string("INSERT INTO link VALUES ") + row);
    w.Exec("INSERT INTO station VALUES ('QQ1AA', NULL, 1, 'heute', 3, NULL)");
    w.Exec("INSERT INTO station VALUES ('QQ1BB', x'', 1, 1798800000.25, 3, 1)");
    w.Exec("COMMIT");
  }
  DataFiles files = FindDataFiles({dir.path(), std::nullopt, ""});
  struct Told {
    std::string report, json;
    bool byIndex;
  };
  // What it tells, with the database's name as DB.
  auto tell = [&](const std::string& path) {
    HeardComparison c = CompareWithLists(files, path, test::kTellNow, 30, "hopheard");
    Told told{ReportText(c), ReportJson(c), c.heard.countedByIndex};
    for (std::string* text : {&told.report, &told.json})
      for (size_t at; (at = text->find(path)) != std::string::npos;)
        text->replace(at, path.size(), "DB");
    return told;
  };
  const std::string older = dir / "older.db";
  test::WriteFile(older, test::ReadFile(db));
  {
    HeardDbWriter w(older);
    w.Exec("DROP INDEX link_heard; DROP INDEX link_odd");
  }
  Told byIndex = tell(db), byRow = tell(older);
  EXPECT_TRUE(byIndex.byIndex);
  EXPECT_FALSE(byRow.byIndex);
  EXPECT_EQ(byIndex.report, byRow.report);
  EXPECT_EQ(byIndex.json, byRow.json);

  // One row that is no link as stored: every row is read one by one, with the same outcome as
  // without the indexes.
  for (const std::string& path : {db, older}) {
    HeardDbWriter w(path);
    w.Exec("INSERT INTO link VALUES ('QQ1AA', 'qq1zz', 1, 5, 5, 'QQ1AA')");
  }
  Told oddByIndex = tell(db), oddByRow = tell(older);
  EXPECT_FALSE(oddByIndex.byIndex);
  EXPECT_EQ(oddByIndex.report, oddByRow.report);
  EXPECT_EQ(oddByIndex.json, oddByRow.json);
  EXPECT_NE(oddByIndex.report, byIndex.report);  // the row is counted as one that is none
}

TEST(HeardReader, LeavesTheDatabaseAsItWas) {
  TempDir dir;
  const std::string db = dir / "hopheard.db";
  test::WriteTellDb(db);
  std::string before = test::ReadFile(db);
  struct stat st;
  ASSERT_EQ(stat(db.c_str(), &st), 0);
  ASSERT_EQ(chmod(db.c_str(), 0444), 0);
  HeardDatabase d = ReadHeardDatabase(db, db);
  EXPECT_EQ(d.stations.size(), test::kTellHeardStations.size());
  EXPECT_EQ(test::ReadFile(db), before);
  struct stat after;
  ASSERT_EQ(stat(db.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, st.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
}

}  // namespace
}  // namespace hop
