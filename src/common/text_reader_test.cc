// The DOS text file reader: line ends (CR, CR LF, lone LF), Ctrl-Z, the 255-character cut, a
// last line without a line end, and lines that cross the reader's buffer.
#include "common/text_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "util/e2e.h"

namespace hop {
namespace {

std::vector<std::string> ReadAll(const std::string& bytes) {
  test::TempDir dir;
  test::WriteFile(dir / "list.txt", bytes);
  TextFileReader reader;
  EXPECT_EQ(reader.Open(dir / "list.txt"), 0);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  EXPECT_EQ(reader.ReadLine(), "");  // at the end nothing more comes
  return lines;
}

using Lines = std::vector<std::string>;

TEST(TextFileReaderTest, LineEnds) {
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\nB\n", {"A", "B"}},
      {"A\r\nB", {"A", "B"}},  // last line without line end
      {"A", {"A"}},
      {"A\r\n\r\nB", {"A", "", "B"}},
      {"A\r\r\nB", {"A", "", "B"}},
      {"A\n\rB", {"A", "", "B"}},    // LF ends A, CR ends an empty line
      {"A\r\n\nB", {"A", "", "B"}},  // the second LF follows no CR
      {"\r\n", {""}},
      {"\n", {""}},
      {"A,\x84\x94\x81,\xE1\r\n", {"A,\x84\x94\x81,\xE1"}},
      {std::string("A\0B\r\n", 5), {std::string("A\0B", 3)}},
      {"A \t B \r\n", {"A \t B "}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.bytes), c.lines) << '"' << c.bytes << '"';
}

TEST(TextFileReaderTest, CtrlZEndsTheFile) {
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"\x1A", {}},
      {"A\r\n\x1A", {"A"}},
      {"A\r\n\x1A"
       "B\r\n",
       {"A"}},
      {"A\x1A"
       "B\r\nC\r\n",
       {"A"}},
      {"A\r\nB\x1A\r\n", {"A", "B"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.bytes), c.lines) << '"' << c.bytes << '"';
}

TEST(TextFileReaderTest, LongLinesAreCutAt255) {
  std::string line300(300, 'x');
  for (int i = 0; i < 300; i += 10) line300[static_cast<size_t>(i)] = ',';
  Lines lines =
      ReadAll(line300 + "\r\nB\r\n" + std::string(255, 'y') + "\r\n" + std::string(256, 'z'));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], line300.substr(0, 255));
  EXPECT_EQ(lines[1], "B");
  EXPECT_EQ(lines[2], std::string(255, 'y'));
  EXPECT_EQ(lines[3], std::string(255, 'z'));
}

// Exactly 255 characters are a whole line, 256 are cut, also as the last line of the file and
// as a line that crosses the reader's buffer; the reader says so with the line.
TEST(TextFileReaderTest, TheCutAtExactly255) {
  for (size_t before : {0u, 65536u - 100u}) {
    std::string lead(before, '\n');
    for (bool last : {false, true}) {
      for (size_t length : {254u, 255u, 256u}) {
        SCOPED_TRACE(testing::Message() << before << " " << last << " " << length);
        test::TempDir dir;
        test::WriteFile(dir / "list.txt",
                        lead + std::string(length, 'y') + (last ? "" : "\r\nB\r\n"));
        TextFileReader reader;
        ASSERT_EQ(reader.Open(dir / "list.txt"), 0);
        for (size_t i = 0; i < before; ++i) ASSERT_EQ(reader.ReadLineView(), "");
        EXPECT_EQ(reader.ReadLineView(), std::string(std::min<size_t>(length, 255), 'y'));
        EXPECT_EQ(reader.lastLine().cut, length > 255);
        if (!last) {
          EXPECT_EQ(reader.ReadLine(), "B");
        }
        EXPECT_TRUE(reader.AtEnd());
      }
    }
  }
}

// A line of valid UTF-8 with multi-byte characters is read in code page 437; the 255 characters
// are counted after the conversion. What the reading met stays with the line (lastLine).
TEST(TextFileReaderTest, Utf8LinesAreReadInCodePage437) {
  test::TempDir dir;
  std::string utf8Long;
  for (int i = 0; i < 300; ++i) utf8Long += "\xC3\xBC";
  test::WriteFile(dir / "list.txt", "M\xC3\xBChlberg,5 \xE2\x82\xAC\r\nM\x81hlberg\r\n" + utf8Long +
                                        "\r\nM\xC3\xBChlberg \x84\r\n" + std::string(256, 'x') +
                                        "\r\n" + std::string(255, 'y') + "\xC3\xBC\r\nA");
  TextFileReader reader;
  ASSERT_EQ(reader.Open(dir / "list.txt"), 0);
  struct Expected {
    std::string line;
    LineFacts facts;
  } expected[] = {
      {"M\x81hlberg,5 ?", {false, true, 1, false}},
      {"M\x81hlberg", {false, false, 0, false}},
      {std::string(255, '\x81'), {true, true, 0, false}},
      {"M\xC3\xBChlberg \x84", {false, false, 0, true}},
      {std::string(255, 'x'), {true, false, 0, false}},
      {std::string(255, 'y'), {true, true, 0, false}},
      {"A", {false, false, 0, false}},
  };
  for (const Expected& e : expected) {
    EXPECT_EQ(reader.ReadLine(), e.line);
    const LineFacts& f = reader.lastLine();
    EXPECT_EQ(f.cut, e.facts.cut) << e.line;
    EXPECT_EQ(f.utf8, e.facts.utf8) << e.line;
    EXPECT_EQ(f.unmapped, e.facts.unmapped) << e.line;
    EXPECT_EQ(f.mixedUtf8, e.facts.mixedUtf8) << e.line;
  }
  EXPECT_TRUE(reader.AtEnd());
}

// Wherever the one character beyond ASCII stands in a line, and however long the line, it is
// seen; a line of ASCII alone is never touched.
TEST(TextFileReaderTest, Utf8CharacterAtEveryPlace) {
  std::string bytes;
  std::vector<std::string> expected;
  for (size_t n = 0; n <= 40; ++n) {
    bytes += std::string(n, 'a') + "\r\n";
    expected.push_back(std::string(n, 'a'));
    for (size_t k = 0; k <= n; ++k) {
      bytes += std::string(k, 'a') + "\xC3\xBC" + std::string(n - k, 'a') + "\r\n";
      expected.push_back(std::string(k, 'a') + "\x81" + std::string(n - k, 'a'));
    }
  }
  test::TempDir dir;
  test::WriteFile(dir / "list.txt", bytes);
  TextFileReader reader;
  ASSERT_EQ(reader.Open(dir / "list.txt"), 0);
  for (const std::string& line : expected) {
    ASSERT_EQ(reader.ReadLine(), line);
    EXPECT_EQ(reader.lastLine().utf8, line.find('\x81') != std::string::npos) << line;
  }
  EXPECT_TRUE(reader.AtEnd());
}

// A UTF-8 line much longer than the reader keeps: its first 255 characters, whatever the cut.
TEST(TextFileReaderTest, VeryLongUtf8LineKeepsItsFirstCharacters) {
  for (size_t ascii : {0u, 1u, 2u, 3u}) {
    std::string line(ascii, 'a');
    for (int i = 0; i < 2000; ++i) line += "\xE2\x94\x9C";  // three bytes each
    Lines lines = ReadAll(line + "\r\nB");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(ascii, 'a') + std::string(255 - ascii, '\xC3')) << ascii;
    EXPECT_EQ(lines[1], "B");
  }
}

TEST(TextFileReaderTest, LineEndsAcrossTheBuffer) {
  // The reader fills 64 KiB at a time; a CR as the last byte of one fill and its LF as the first
  // of the next must still make one line end.
  for (size_t before : {65534u, 65535u, 65536u}) {
    std::string bytes(before, 'x');
    bytes += "\r\nB\r\nC";
    Lines lines = ReadAll(bytes);
    ASSERT_EQ(lines.size(), 3u) << before;
    EXPECT_EQ(lines[0], std::string(255, 'x'));
    EXPECT_EQ(lines[1], "B");
    EXPECT_EQ(lines[2], "C");
  }
  std::string many;
  for (int i = 0; i < 30000; ++i) many += "QQ" + std::to_string(i) + ",1\r\n";
  Lines lines = ReadAll(many);
  ASSERT_EQ(lines.size(), 30000u);
  EXPECT_EQ(lines[12345], "QQ12345,1");
  EXPECT_EQ(lines.back(), "QQ29999,1");
}

// A carriage return as the last byte of a fill ends its line; what follows it in the next fill
// is the next line's first character unless it is the line feed of that line end. Lists with CR
// alone as line end (an old DOS or Mac editor) over 64 KiB meet this at every fill. Read as the
// list readers read (AtEnd before every line, views) and line by line.
TEST(TextFileReaderTest, CarriageReturnAsTheLastByteOfAFill) {
  for (size_t fill : {65536u, 2 * 65536u}) {
    for (std::string after : {"B", "\r", "\n", "\x1A", ",", "\xC3\xBC"}) {
      SCOPED_TRACE(testing::Message() << fill << " " << testing::PrintToString(after));
      // CR-only lines of 9 characters, the last one cut so that its CR is byte fill - 1.
      std::string bytes;
      Lines expected;
      for (int i = 0; bytes.size() + 10 < fill; ++i) {
        std::string line = "QQ" + std::to_string(100000 + i).substr(1) + "AB";
        bytes += line + "\r";
        expected.push_back(line);
      }
      std::string filler(fill - 1 - bytes.size(), 'x');
      bytes += filler + "\r";
      expected.push_back(filler);
      ASSERT_EQ(bytes.size(), fill);
      bytes += after + "QQ9ZZ\rQQ9ZY\r";
      if (after == "\r") expected.push_back("");
      if (after != "\x1A") {
        expected.push_back(after == "B" || after == "," ? after + "QQ9ZZ"
                           : after == "\xC3\xBC"        ? "\x81QQ9ZZ"
                                                        : "QQ9ZZ");
        expected.push_back("QQ9ZY");
      }
      EXPECT_EQ(ReadAll(bytes), expected);
      test::TempDir dir;
      test::WriteFile(dir / "list.txt", bytes);
      TextFileReader reader;
      ASSERT_EQ(reader.Open(dir / "list.txt"), 0);
      size_t n = 0;
      while (!reader.AtEnd()) {
        ASSERT_LT(n, expected.size());
        ASSERT_EQ(reader.ReadLineView(), expected[n]) << n;
        ++n;
      }
      EXPECT_EQ(n, expected.size());
    }
  }
}

// The lines as views, over a long file whose lines cross the buffer, are cut at 255 characters,
// or end with a carriage return as the last byte of one fill; against the lines cut out of the
// bytes by hand.
TEST(TextFileReaderTest, ViewsAreTheLines) {
  std::string bytes;
  Lines expected;
  for (int i = 0; i < 40000; ++i) {
    std::string line(static_cast<size_t>(i % 300), static_cast<char>('a' + i % 26));
    bytes += line;
    bytes += i % 3 == 0 ? "\r\n" : (i % 3 == 1 ? "\r" : "\n");
    expected.push_back(line.substr(0, 255));
  }
  test::TempDir dir;
  test::WriteFile(dir / "list.txt", bytes);
  TextFileReader reader;
  ASSERT_EQ(reader.Open(dir / "list.txt"), 0);
  for (size_t n = 0; n < expected.size(); ++n) {
    ASSERT_FALSE(reader.AtEnd()) << n;
    ASSERT_EQ(reader.ReadLineView(), expected[n]) << n;
  }
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLineView(), "");
}

// A byte order mark is dropped only as the file's first three bytes, and only the first line says
// so; elsewhere, or cut short, its bytes are characters as always (U+FEFF has no code page 437
// form: "?").
TEST(TextFileReaderTest, ByteOrderMarkAtTheStart) {
  struct Case {
    std::string bytes;
    Lines lines;
    bool mark;
  } cases[] = {
      {"\xEF\xBB\xBF"
       "QQ0AA,1\r\nB\r\n",
       {"QQ0AA,1", "B"},
       true},
      {"\xEF\xBB\xBF", {}, true},
      {"\xEF\xBB\xBF\r\nB", {"", "B"}, true},
      {"\xEF\xBB\xBF\x1A"
       "B",
       {},
       true},
      {"\xEF\xBB\xBF"
       "M\xC3\xBChle\r\n",
       {"M\x81hle"},
       true},
      {"\xEF\xBB\xBF\xEF\xBB\xBF"
       "A\r\n",
       {"?A"},
       true},  // a second one is text
      {"A\r\n\xEF\xBB\xBF"
       "B\r\n",
       {"A", "?B"},
       false},
      {"\xEF\xBB", {"\xEF\xBB"}, false},
      {" \xEF\xBB\xBF"
       "A",
       {" ?A"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(ReadAll(c.bytes), c.lines);
    test::TempDir dir;
    test::WriteFile(dir / "list.txt", c.bytes);
    TextFileReader reader;
    ASSERT_EQ(reader.Open(dir / "list.txt"), 0);
    reader.ReadLine();
    EXPECT_EQ(reader.lastLine().byteOrderMark, c.mark);
    reader.ReadLine();
    EXPECT_FALSE(reader.lastLine().byteOrderMark);
  }
  // Read again from the start, a held file drops it again.
  test::TempDir dir;
  test::WriteFile(dir / "list.txt",
                  "\xEF\xBB\xBF"
                  "A\x1A"
                  "B");
  HeldTextFile held;
  ASSERT_EQ(held.Open(dir / "list.txt"), 0);
  for (int round = 0; round < 2; ++round) {
    TextFileReader reader;
    ASSERT_EQ(reader.Open(held), 0);
    EXPECT_EQ(reader.ReadLine(), "A");
    EXPECT_TRUE(reader.lastLine().byteOrderMark);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.position(), 4);  // of the Ctrl-Z, counted in the file's bytes
  }
}

TEST(TextFileReaderTest, OpenFailures) {
  test::TempDir dir;
  TextFileReader reader;
  EXPECT_EQ(reader.Open(dir / "missing.txt"), ENOENT);
  EXPECT_EQ(reader.Open(dir.path()), EISDIR);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "");
}

// A pipe without a writer would block the open, a device such as /dev/zero would never end:
// neither counts as a file. A link to a regular file does, and the reader reads normally after
// the open that did not block.
TEST(TextFileReaderTest, OnlyRegularFilesAreOpened) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  TextFileReader reader;
  EXPECT_EQ(reader.Open(dir / "fifo"), ENOENT);
  EXPECT_EQ(reader.Open("/dev/zero"), ENOENT);
  EXPECT_EQ(reader.Open("/dev/null"), ENOENT);
  test::WriteFile(dir / "list.txt", "A\r\nB");
  ASSERT_EQ(::symlink((dir / "list.txt").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(reader.Open(dir / "link"), 0);
  EXPECT_EQ(reader.ReadLine(), "A");
  EXPECT_EQ(reader.ReadLine(), "B");
  EXPECT_TRUE(reader.AtEnd());
}

// A held file is read from its beginning by every reader, and stays the file it was when opened:
// renamed away and another put under its name, it still gives its own lines. The held file's
// descriptor outlives its readers; a copy holds the same file. A failed open hands its errno to
// every reader.
TEST(HeldTextFileTest, EveryReaderReadsTheFileAsOpened) {
  test::TempDir dir;
  test::WriteFile(dir / "list.txt", "A\r\nB\r\n");
  HeldTextFile held;
  ASSERT_EQ(held.Open(dir / "list.txt"), 0);
  ASSERT_EQ(std::rename((dir / "list.txt").c_str(), (dir / "old.txt").c_str()), 0);
  test::WriteFile(dir / "list.txt", "C\r\n");
  for (int round = 0; round < 2; ++round) {
    TextFileReader reader;
    ASSERT_EQ(reader.Open(held), 0);
    EXPECT_EQ(reader.ReadLine(), "A");
    EXPECT_EQ(reader.ReadLine(), "B");
    EXPECT_TRUE(reader.AtEnd());
  }
  EXPECT_TRUE(held.IsOpen());
  EXPECT_GE(::fcntl(held.fd(), F_GETFD), 0);
  // A copy holds the same file, also once the first is closed.
  HeldTextFile copy = held;
  held.Close();
  TextFileReader fromCopy;
  ASSERT_EQ(fromCopy.Open(copy), 0);
  EXPECT_EQ(fromCopy.ReadLine(), "A");

  for (auto [path, err] : {std::pair{dir / "missing.txt", ENOENT}, {dir.path(), EISDIR}}) {
    EXPECT_EQ(held.Open(path), err);
    TextFileReader reader;
    EXPECT_EQ(reader.Open(held), err);
    EXPECT_TRUE(reader.AtEnd());
  }
}

}  // namespace
}  // namespace hop
