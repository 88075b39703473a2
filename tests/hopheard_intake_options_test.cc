// hopheard's command line: one mode and the settings that belong to it, else a usage error
// with a clear message; --help and --version anywhere; the database's default place in the
// data directory; --decode-only; a capture that cannot be read.
#include <gtest/gtest.h>

#include "hopheard_intake_harness.h"

namespace hop::test {
namespace {

// Runs the real hopheard binary in temporary directories and checks its exit status, both output
// streams and the files it leaves. Usage errors give status 3 with a message and a pointer to the
// help; missing lists give 1; an unreadable capture gives the system's error number. Each test
// makes its own directories, so the tests can run in any order, and they share just this time zone
// setting. Expected texts are code page 437 bytes unless a run sets a UTF-8 locale.
const Env kUtc{{"TZ", "UTC"}};

// The whole error text is compared, so rewording a message in hopheard means changing its row
// here. Number ranges are tried just outside their ends: 0 and 3651 for --days 1 to 3650, -1 and
// 16 for --kiss-port 0 to 15.
TEST(HeardOptions, CommandLinesThatAreNotUnderstood) {
  const std::string help = "Hilfe: hopheard --help\n";
  struct Case {
    std::vector<std::string> args;
    // Holds the message without the "hopheard: " prefix and line end, which the loop adds. Some
    // literals are split after an escape such as \xE1 because a following letter a to f would be
    // read as another hex digit.
    std::string message;
  } cases[] = {
      {{},
       "keine Betriebsart angegeben: --agw, --kiss oder --kiss-file (h\x94ren) oder --report, "
       "--json oder --update (berichten)."},
      {{"-v", "--db", "x.db"},
       "keine Betriebsart angegeben: --agw, --kiss oder --kiss-file (h\x94ren) oder --report, "
       "--json oder --update (berichten)."},
      {{"--kiss-file", "a", "--agw", "127.0.0.1:8000"},
       "--kiss-file und --agw schlie\xE1"
       "en einander aus: nur eine Betriebsart."},
      {{"--report", "--json"},
       "--report und --json schlie\xE1"
       "en einander aus: nur eine Betriebsart."},
      {{"--update", "u.upd", "--kiss", "h:1"},
       "--update und --kiss schlie\xE1"
       "en einander aus: nur eine Betriebsart."},
      {{"--kiss-file", "a", "--kiss-file", "b"}, "--kiss-file ist doppelt angegeben."},
      {{"--report", "-v", "--verbose"}, "--verbose ist doppelt angegeben."},
      {{"--kiss-file"}, "--kiss-file braucht einen Wert."},
      {{"--kiss-file="}, "--kiss-file braucht einen Dateinamen."},
      {{"--agw", "8000"}, "--agw braucht HOST:PORT (Port 1 bis 65535), nicht 8000."},
      {{"--agw", "localhost:0"}, "--agw braucht HOST:PORT (Port 1 bis 65535), nicht localhost:0."},
      {{"--kiss", ":8001"}, "--kiss braucht HOST:PORT (Port 1 bis 65535), nicht :8001."},
      {{"--kiss-file", "a", "--kiss-port", "16"},
       "--kiss-port braucht eine Zahl von 0 bis 15, nicht 16."},
      {{"--kiss-file", "a", "--kiss-port=-1"},
       "--kiss-port braucht eine Zahl von 0 bis 15, nicht -1."},
      {{"--agw", "h:1", "--kiss-port", "1"},
       "--kiss-port gilt nur mit --kiss und --kiss-file, nicht mit --agw."},
      {{"--kiss-file", "a", "--time", "2027-01-02"},
       "--time braucht Datum und Uhrzeit als \"JJJJ-MM-TT HH:MM\" (Ortszeit, ab 1970), nicht "
       "\"2027-01-02\"."},
      {{"--kiss-file", "a", "--time", "2027-02-29 10:00"},
       "--time braucht Datum und Uhrzeit als \"JJJJ-MM-TT HH:MM\" (Ortszeit, ab 1970), nicht "
       "\"2027-02-29 10:00\"."},
      {{"--kiss-file", "a", "--time", "2027-01-02 24:00"},
       "--time braucht Datum und Uhrzeit als \"JJJJ-MM-TT HH:MM\" (Ortszeit, ab 1970), nicht "
       "\"2027-01-02 24:00\"."},
      {{"--kiss", "h:1", "--time", "2027-01-02 10:00"},
       "--time gilt nur mit --kiss-file, nicht mit --kiss."},
      {{"--kiss", "h:1", "--call", "QQ9HRD"}, "--call gilt nur mit --agw, nicht mit --kiss."},
      {{"--agw", "h:1", "--call", "QQ9HRD-16"},
       "--call braucht ein Rufzeichen (1 bis 6 Buchstaben und Ziffern, dazu -SSID bis 15), nicht "
       "QQ9HRD-16."},
      {{"--agw", "h:1", "--decode-only"},
       "--decode-only gilt nur mit --kiss-file, nicht mit --agw."},
      {{"--kiss-file", "a", "--decode-only", "--db", "x.db"},
       "--decode-only schreibt keine Datenbank: --db passt nicht dazu."},
      {{"--kiss-file", "a", "--days", "7"},
       "--days gilt nur mit --report, --json und --update, nicht mit --kiss-file."},
      {{"--agw", "h:1", "--quiet-status", "D"},
       "--quiet-status gilt nur mit --report, --json und --update, nicht mit --agw."},
      {{"--report", "--days", "0"}, "--days braucht eine Zahl von 1 bis 3650, nicht 0."},
      {{"--report", "--days", "3651"}, "--days braucht eine Zahl von 1 bis 3650, nicht 3651."},
      {{"--update", "u.upd", "--quiet-status", "X"},
       "--quiet-status braucht einen Status-Buchstaben der Linkliste: O, P, T, D, W oder I, nicht "
       "X."},
      {{"--report", "--tage", "3"}, "unbekannte Option --tage"},
      {{"--report", "-x"}, "unbekannte Option -x"},
      {{"--report", "--json=1"}, "unbekannte Option --json"},
      {{"--report", "QQ1ABC"}, "unerwartetes Wort QQ1ABC"},
  };
  // One directory serves all cases, so the check after the loop catches a file left by any of
  // them.
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // The test:: prefix is needed: inside a TEST body, plain Run would name the member function of
    // testing::Test.
    RunResult r = test::Run(Binary("hopheard"), c.args, dir.path(), kUtc);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "hopheard: " + c.message + "\n" + help);
  }
  // Nothing was created by any of them.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(HeardOptions, HelpAndVersionAnywhereWithoutAnythingElse) {
  TempDir dir;
  // "x" is no HOST:PORT, so the second command line shows that --help wins over an error standing
  // before it.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"--agw", "x", "--help"}, {"-h"}}) {
    RunResult r = test::Run(Binary("hopheard"), args, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, 11), "hopheard - ");
    // What is taken and what is skipped is said.
    EXPECT_NE(r.out.find("Was genommen wird:"), std::string::npos);
    EXPECT_NE(r.out.find("Was \x81"
                         "bergangen wird:"),
              std::string::npos);
    // The blank searched for after the name keeps "--kiss" from being found in "--kiss-file", so
    // each option must have its own entry.
    for (const char* option :
         {"--agw", "--kiss", "--kiss-file", "--kiss-port", "--time", "--db", "--call", "--report",
          "--json", "--update", "--days", "--quiet-status", "--decode-only", "-v", "--version"})
      EXPECT_NE(r.out.find(std::string("  ") + option + " "), std::string::npos) << option;
  }
  RunResult v = test::Run(Binary("hopheard"), {"--report", "--version"}, dir.path());
  // HOP_VERSION is joined to the literals at compile time, so test and program must be built with
  // the same value.
  EXPECT_EQ(v.out, "hopheard (hopwatch) " HOP_VERSION "\n");
  // Lines of the help fit a terminal of 80 columns.
  RunResult utf8 = test::Run(Binary("hopheard"), {"--help"}, dir.path(), {{"LC_ALL", "C.UTF-8"}});
  std::istringstream lines(utf8.out);
  for (std::string line; std::getline(lines, line);) {
    size_t columns = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes have the top bits 10 and add 0. An
    // umlaut of two bytes thus counts as one column.
    for (char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_LE(columns, 80u) << line;
  }
}

// Without --db the database is hopheard.db in the data directory, found as the other
// programs find it; without a data directory that is the usual message.
TEST(HeardOptions, TheDefaultDatabaseLiesInTheDataDirectory) {
  // Two directories tell the default place apart from the working directory: the lists lie in
  // data, the capture in elsewhere, where the program runs.
  TempDir data, elsewhere;
  WriteFile(data / "Hopwatch.STN",
            "QQ0AA    ,1,OK,9310,DI,FN,RM,         ,  1200,      ,      ,,\r\n");
  WriteFile(data / "Hopwatch.LNK", "");
  WriteFile(elsewhere / "cap.kiss", Kiss(Hex("92 88 40 40 40 40 e0 a2 a2 6a b0 b2 40 6f 03 f0")));
  RunResult r = test::Run(Binary("hopheard"), {"--kiss-file", "cap.kiss"}, elsewhere.path(),
                          {{"DIGIDATA", data.path()}, {"TZ", "UTC"}});
  ASSERT_EQ(r.status, 0) << r.err;
  // The listed QQ0AA is absent from the result: the database holds what was heard, not a copy of
  // the station list.
  EXPECT_EQ(Sql(data / "hopheard.db", "SELECT call FROM station"), "QQ5XY-7\n");
  EXPECT_NE(r.out.find("Datenbank " + data.path() + "/hopheard.db: 1 Stationen, 0 Links\n"),
            std::string::npos)
      << r.out;
  // The same command without DIGIDATA ends with status 1, and the check below shows that it does
  // not fall back to a database in the working directory.
  RunResult none = test::Run(Binary("hopheard"), {"--kiss-file", "cap.kiss"}, elsewhere.path());
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "Hopwatch.STN nicht gefunden! \n");
  EXPECT_FALSE(FileExists(elsewhere / "hopheard.db"));
  // --db needs no data directory.
  EXPECT_EQ(
      test::Run(Binary("hopheard"), {"--kiss-file", "cap.kiss", "--db", "h.db"}, elsewhere.path())
          .status,
      0);
  EXPECT_TRUE(FileExists(elsewhere / "h.db"));
}

TEST(HeardOptions, DecodeOnlyCountsAndWritesNothing) {
  TempDir dir;
  // Three KISS frames, each counted in a different place: one NODES broadcast without entries, one
  // too short for its addresses, and one for another port. The summary's "1 Rahmen" therefore
  // leaves out the two skipped ones.
  WriteFile(dir / "cap.kiss",
            Kiss(Hex("9c 9e 88 8a a6 40 e0 a2 a2 62 96 9c 40 61 03 cf ff 4b 4e 4f 54 20 20")) +
                Kiss(Hex("92 88 40 40 40 40 e0 a2 a2")) + Kiss(Hex("00"), 1));
  RunResult r = test::Run(
      Binary("hopheard"),
      {"--kiss-file", "cap.kiss", "--decode-only", "--time", "2027-01-02 10:00"}, dir.path(), kUtc);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "cap.kiss: 1 Rahmen, geh\x94rt am 02.01.2027 10:00\n"
            "  NODES-Rundspr\x81"
            "che: 1 mit 0 Eintr\x84gen; NODES-Abfragen: 0\n"
            "  \x81"
            "bergangen:\n"
            "    Rahmen ohne g\x81ltiges Adressfeld: 1\n"
            "    KISS-Rahmen anderer Ports oder Befehle: 1\n"
            "nur gelesen (--decode-only), keine Datenbank\n");
  // The single entry is cap.kiss itself, so a database under any name, or a side file of one,
  // would raise the count and fail the test.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(HeardOptions, ACaptureThatCannotBeReadIsARuntimeErrorAndMakesNoDatabase) {
  TempDir dir;
  RunResult missing =
      test::Run(Binary("hopheard"), {"--kiss-file", "none.kiss", "--db", "h.db"}, dir.path());
  // The status repeats the number in the message, here 2 for a missing file and below 21 for a
  // directory, as Linux numbers these errors.
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "Runtime error 2: open none.kiss: No such file or directory\n");
  // A directory can be opened for reading and fails at the first read. This covers the later
  // failure, where a database created right after opening would be left behind.
  RunResult folder =
      test::Run(Binary("hopheard"), {"--kiss-file", dir.path(), "--db", "h.db"}, dir.path());
  EXPECT_EQ(folder.status, 21);
  EXPECT_EQ(folder.err, "Runtime error 21: read " + dir.path() + ": Is a directory\n");
  EXPECT_FALSE(FileExists(dir / "h.db"));
}

}  // namespace
}  // namespace hop::test
