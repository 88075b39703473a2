/*
 * Checks both list searches against small data directories built in memory, on the console and in
 * remote mode. Each case writes a fast file, loads it into a viewer, sets QueryText and runs one
 * search. The console text, or the list of hand-overs to the host, is then compared as a whole, so
 * separators, line ends and the split into hand-overs count as much as the calls. Several cases
 * also check what the search leaves behind in QueryText or OutputBuffer.
 */
#include "viewer/core/searches.h"

#include <gtest/gtest.h>

#include "viewer/core/fast_file.h"
#include "viewer/core/viewer_testing.h"

namespace hop {
namespace {

using test::DataDirFixture;
using test::FastFileBytes;
using test::HandOver;
using test::Station;
using test::TestViewer;

// The frequency text goes in unchanged, so callers write it with the blanks that the search will
// compare.
StationRecord On(std::string call, std::string qrg) {
  StationRecord s = Station(std::move(call));
  s.UserQrg = std::move(qrg);
  return s;
}

// QQ0AA has two entries on different frequencies, so a query reaches one or the other. "
// 438.200", " 1438.275" and "   38.200" differ in what stands before their shared digits, and the
// last two entries differ in the ninth character alone.
std::vector<StationRecord> Frequencies() {
  return {On("QQ0AA", "  438.200"), On("QQ0AA", "  144.850"),     On("QQ0BB", "  438.225"),
          On("QQ0CC", " 1438.275"), On("QQ0DD", "  438.275"),     On("QQ0EE", "   38.200"),
          On("QQ0FF", "     -1.0"), On("QQ0GGHHII", "  145.000"), On("QQ1AA", "  145.975"),
          On("QQ1BB", "  146.000"), On("QQ1CC", "         "),     On("QQ1DD", "   1.2345"),
          On("QQ1EE", "   1.2349")};
}

struct FrequencyCase {
  std::string query;
  std::string heading;  // F as shown
  std::string calls;    // the console line(s) of calls, "" for none
};

// The blank put before a short number keeps longer ones out: "438.2" is searched as " 438.2",
// which is part of "  438.225" but not of " 1438.275".
TEST(ListByFrequency, WhichFrequenciesMatch) {
  const FrequencyCase cases[] = {
      {"438.2    ", "438.2", "QQ0AA, QQ0BB, QQ0DD"},
      {"438      ", "438.", "QQ0AA, QQ0BB, QQ0DD"},
      {"38.2     ", "38.2", "QQ0EE"},
      {"145      ", "145.", "QQ0GGHHII, QQ1AA"},
      {"1438     ", "1438.", "QQ0CC"},
      {"144.85   ", "144.85", "QQ0AA"},
      {"-1.0     ", "-1.0", "QQ0FF"},
      {"146.0 X  ", "146.0", "QQ1BB"},
      // Aligned to "   1.234567", the text keeps its first nine characters: "   1.2345".
      {"1.234567 ", "1.234567", "QQ1DD"},
      {"1.2349   ", "1.2349", "QQ1EE"},
      {"438.3    ", "438.3", ""},
      {"-        ", "-.", ""},
      // No blank in the query: the search text is empty, a lone point with four blanks in front,
      // which no frequency holds.
      {"123456789", ".", ""},
  };
  DataDirFixture d(FastFileBytes(Frequencies(), {}));
  for (const FrequencyCase& c : cases) {
    SCOPED_TRACE(c.query);
    // A fresh viewer for each query, because the search rewrites QueryText and the console text
    // would pile up.
    TestViewer t(d);
    ASSERT_TRUE(LoadFastFile(t.v));
    t.v.QueryText = c.query;
    ListByFrequency(t.v);
    // The line end after the calls is there even when none were found; the message then follows an
    // empty line.
    std::string expected = "Suche nach QRG: " + c.heading + " MHz\n" + c.calls + "\n";
    if (c.calls.empty()) expected += "Kein Eintrag gefunden\n";
    EXPECT_EQ(t.console.data, expected + "\n");
    EXPECT_EQ(t.v.QueryText, c.heading);
  }
}

// The heading is not sent alone: it shares the first hand-over with the first eight calls, and the
// ninth call gets its own. Without a match, the heading, the empty list line and the message go
// out together.
TEST(ListByFrequency, RemoteHandOvers) {
  std::vector<StationRecord> nine;
  for (char c = 'A'; c <= 'I'; ++c) nine.push_back(On(std::string("QQ0A") + c, "  438.200"));
  DataDirFixture d(FastFileBytes(nine, {}));
  struct Case {
    std::string query;
    std::vector<HandOver> got;
  } cases[] = {
      {"438.2    ",
       {{"\rSuche nach QRG: 438.2 MHz\rQQ0AA, QQ0AB, QQ0AC, QQ0AD, QQ0AE, QQ0AF, QQ0AG, QQ0AH,\r",
         0, 0},
        {"QQ0AI\r", 0, 0}}},
      {"145      ", {{"\rSuche nach QRG: 145. MHz\r\rKein Eintrag gefunden\r", 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    TestViewer t(d, 1 << 30, true);
    ASSERT_TRUE(LoadFastFile(t.v));
    // Must not show up in a hand-over, since the heading replaces what the buffer holds.
    t.v.out.OutputBuffer = "pending";
    t.v.QueryText = c.query;
    ListByFrequency(t.v);
    EXPECT_EQ(t.host.got, c.got);
    EXPECT_EQ(t.v.out.OutputBuffer, "");
    EXPECT_EQ(t.console.data, "");
  }
}

// On the console the line also breaks after the eighth call, with a comma and no blank before the
// line end.
TEST(ListByFrequency, NineMatchesOnTheConsole) {
  std::vector<StationRecord> nine;
  for (char c = 'A'; c <= 'I'; ++c) nine.push_back(On(std::string("QQ0A") + c, "  438.250"));
  DataDirFixture d(FastFileBytes(nine, {}));
  TestViewer t(d);
  ASSERT_TRUE(LoadFastFile(t.v));
  t.v.QueryText = "438.2    ";
  ListByFrequency(t.v);
  EXPECT_EQ(t.console.data,
            "Suche nach QRG: 438.2 MHz\n"
            "QQ0AA, QQ0AB, QQ0AC, QQ0AD, QQ0AE, QQ0AF, QQ0AG, QQ0AH,\n"
            "QQ0AI\n\n");
}

// Keeps the order and the repetitions of the names, on which the result of ListByPrefix depends.
std::vector<StationRecord> Calls(const std::vector<std::string>& calls) {
  std::vector<StationRecord> out;
  for (const std::string& c : calls) out.push_back(Station(c));
  return out;
}

// A miss prints the heading and an empty line and leaves the rest to the caller. "QQ0AABBCC" fills
// all nine places without a blank, so its search text is empty and nothing is found.
TEST(ListByPrefix, Console) {
  struct Case {
    std::vector<std::string> calls;
    std::string query;
    bool listed;
    std::string out;
  } cases[] = {
      {{"QQ0AA", "QQ0AA", "QQ0BB", "QQ1CC"},
       "QQ0      ",
       true,
       "Suche nach Pr\x84"
       "fix: QQ0      \n\nQQ0AA, QQ0BB\n\n"},
      {{"QQ0AA", "QQ0AA", "QQ0BB", "QQ1CC"},
       "QQ1CC    ",
       true,
       "Suche nach Pr\x84"
       "fix: QQ1CC    \n\nQQ1CC\n\n"},
      {{"QQ0AA", "QQ0AA", "QQ0BB", "QQ1CC"},
       "QQ2      ",
       false,
       "Suche nach Pr\x84"
       "fix: QQ2      \n\n"},
      {{"QQ0AA", "QQ0BB"},
       "QQ0AABBCC",
       false,
       "Suche nach Pr\x84"
       "fix: QQ0AABBCC\n\n"},
      // Only the first run of matching calls, as the index stands.
      {{"QQ0AA", "QQ1BB", "QQ0CC"},
       "QQ0      ",
       true,
       "Suche nach Pr\x84"
       "fix: QQ0      \n\nQQ0AA\n\n"},
      // A nine-character call in full; an entry repeated at the eighth call puts no separator.
      {{"QQ0A1", "QQ0A2", "QQ0A3", "QQ0A4", "QQ0A5", "QQ0A6", "QQ0A7", "QQ0A8", "QQ0A8",
        "QQ0A9ABCD"},
       "QQ0A     ",
       true,
       "Suche nach Pr\x84"
       "fix: QQ0A     \n\n"
       "QQ0A1, QQ0A2, QQ0A3, QQ0A4, QQ0A5, QQ0A6, QQ0A7, QQ0A8,\nQQ0A9ABCD\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    DataDirFixture d(FastFileBytes(Calls(c.calls), {}));
    TestViewer t(d);
    ASSERT_TRUE(LoadFastFile(t.v));
    t.v.QueryText = c.query;
    EXPECT_EQ(ListByPrefix(t.v), c.listed);
    EXPECT_EQ(t.console.data, c.out);
    // QueryText is left as the part before the first blank, or empty without one, also when the
    // search found nothing.
    EXPECT_EQ(t.v.QueryText,
              c.query.substr(0, c.query.find(' ') == std::string::npos ? 0 : c.query.find(' ')));
  }
}

// Nine calls share the prefix QQ0A, so the list splits after the eighth. Unlike the console form,
// a miss adds its own message, in the same hand-over as the heading.
TEST(ListByPrefix, Remote) {
  std::vector<std::string> many = {"QQ0A1", "QQ0A2", "QQ0A3", "QQ0A4", "QQ0A5",
                                   "QQ0A6", "QQ0A7", "QQ0A8", "QQ0A9", "QQ1AA"};
  struct Case {
    std::string query;
    bool listed;
    std::vector<HandOver> got;
  } cases[] = {
      {"QQ0A     ",
       true,
       {{"\rSuche nach Pr\x84"
         "fix: QQ0A     \r\rQQ0A1, QQ0A2, QQ0A3, QQ0A4, QQ0A5, QQ0A6, QQ0A7, "
         "QQ0A8,\r",
         0, 0},
        {"QQ0A9\r", 0, 0}}},
      {"QQ1      ",
       true,
       {{"\rSuche nach Pr\x84"
         "fix: QQ1      \r\rQQ1AA\r",
         0, 0}}},
      {"QQ2      ",
       false,
       {{"\rSuche nach Pr\x84"
         "fix: QQ2      \r\rKeine Information gefunden\r",
         0, 0}}},
      {"QQ0A1QQ0A",
       false,
       {{"\rSuche nach Pr\x84"
         "fix: QQ0A1QQ0A\r\rKeine Information gefunden\r",
         0, 0}}},
  };
  DataDirFixture d(FastFileBytes(Calls(many), {}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    TestViewer t(d, 1 << 30, true);
    ASSERT_TRUE(LoadFastFile(t.v));
    t.v.out.OutputBuffer = "pending";
    t.v.QueryText = c.query;
    EXPECT_EQ(ListByPrefix(t.v), c.listed);
    EXPECT_EQ(t.host.got, c.got);
    EXPECT_EQ(t.console.data, "");
  }
}

}  // namespace
}  // namespace hop
