// The findings of a check in their order: written as they come with the later ones merged in, or
// collected and sorted (in memory or, past a megabyte, through a temporary file), the same lines.
#include "builder/check_findings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "util/e2e.h"

namespace hop {
namespace {

const std::vector<std::string> kNames = {"c", "S", "L", "U"};

struct Made {
  Place at;
  bool later;
  Grade grade;
  std::string text;
};

// The lines the findings must give, worked out here: by file and line, of one line first the
// findings made by Add, then those made by Later, each in the order made.
std::string Expected(const std::vector<Made>& made) {
  std::vector<size_t> order(made.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const Made &x = made[a], &y = made[b];
    if (x.at.file != y.at.file) return x.at.file < y.at.file;
    if (x.at.line != y.at.line) return x.at.line < y.at.line;
    return !x.later && y.later;
  });
  std::string text;
  for (size_t i : order) {
    const Made& m = made[i];
    text += kNames[static_cast<size_t>(m.at.file)] + ":" + std::to_string(m.at.line) + ": " +
            (m.grade == Grade::kNote ? "Hinweis: " : "") + m.text + "\n";
  }
  return text;
}

// Where two long texts part, for a message that stays short (a diff of megabytes would not).
std::string Parting(const std::string& got, const std::string& want) {
  if (got == want) return "";
  size_t at = std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
  size_t from = got.rfind('\n', at);
  from = from == std::string::npos ? 0 : from + 1;
  return "parting at byte " + std::to_string(at) + ": got \"" + got.substr(from, 80) +
         "\", want \"" + want.substr(from, 80) + "\"";
}

void Give(FindingList& list, const Made& m) {
  if (m.later)
    list.Later(m.at, m.grade, m.text);
  else
    list.Add(m.at, m.grade, m.text);
}

// Findings of two files; `later` of them made first (at random lines), then the others in
// order of their lines, several to a line, as a reading of the lists makes them.
std::vector<Made> AsAReadingMakesThem(int lines, int later, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Made> made;
  auto text = [&](int n) { return "Befund " + std::to_string(n) + std::string(rng() % 40, 'x'); };
  for (int i = 0; i < later; ++i)
    made.push_back({{1 + static_cast<int>(rng() % 2), 1 + static_cast<int>(rng() % lines)},
                    true,
                    Grade::kError,
                    text(i)});
  for (int file = 1; file <= 2; ++file)
    for (int line = 1; line <= lines; ++line)
      for (unsigned k = rng() % 3; k > 0; --k)
        made.push_back(
            {{file, line}, false, rng() % 4 == 0 ? Grade::kNote : Grade::kError, text(line)});
  return made;
}

TEST(FindingListTest, WrittenAsMadeWithTheLaterOnesMergedIn) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::vector<Made> made = AsAReadingMakesThem(50, 30, seed);
    StringSink out;
    FindingList list(kNames, out);
    for (const Made& m : made) Give(list, m);
    list.Finish();
    EXPECT_EQ(out.data, Expected(made)) << seed;
    int errors = 0, notes = 0;
    for (const Made& m : made) (m.grade == Grade::kNote ? notes : errors) += 1;
    EXPECT_EQ(list.errors(), errors);
    EXPECT_EQ(list.notes(), notes);
  }
}

// Collected in any order, sorted at the end; past a megabyte the sorted runs wait in a temporary
// file and are merged, also where no temporary file can be made (then all stays in memory).
TEST(FindingListTest, CollectedInAnyOrderAndSorted) {
  for (int lines : {40, 40000}) {
    for (bool tmpdir : {true, false}) {
      SCOPED_TRACE(testing::Message() << lines << " lines, temporary files " << tmpdir);
      std::vector<Made> made = AsAReadingMakesThem(lines, lines / 4, 7);
      std::shuffle(made.begin(), made.end(), std::mt19937(11));
      const char* saved = getenv("TMPDIR");
      std::string keep = saved ? saved : "";
      test::TempDir dir;
      setenv("TMPDIR", tmpdir ? dir.path().c_str() : "/nonexistent/hop", 1);
      FindingList list(kNames);
      for (const Made& m : made) Give(list, m);
      StringSink out;
      list.WriteTo(out);
      if (saved)
        setenv("TMPDIR", keep.c_str(), 1);
      else
        unsetenv("TMPDIR");
      EXPECT_EQ(Parting(out.data, Expected(made)), "");
      EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // the spill file has no name
    }
  }
}

// A first reading keeps its findings while they are few and gives them on as made; past its
// limit it keeps none.
TEST(FindingListTest, KeptWhileFewAndPassedOn) {
  std::vector<Made> made = AsAReadingMakesThem(30, 0, 3);
  FindingList first = FindingList::KeepingUpTo(kNames, 1 << 20);
  for (const Made& m : made) Give(first, m);
  ASSERT_TRUE(first.kept());
  StringSink out;
  FindingList written(kNames, out);
  written.Later({1, 5}, Grade::kError, "danach");
  first.PassTo(written);
  written.Finish();
  made.push_back({{1, 5}, true, Grade::kError, "danach"});
  EXPECT_EQ(out.data, Expected(made));

  FindingList small = FindingList::KeepingUpTo(kNames, 500);
  for (const Made& m : AsAReadingMakesThem(30, 0, 3)) Give(small, m);
  EXPECT_FALSE(small.kept());
}

}  // namespace
}  // namespace hop
