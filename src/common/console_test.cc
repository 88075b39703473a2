// The console character set: chosen from the locale variables, code page 437 out to it, and
// command-line text back into code page 437, with "?" for what cannot be converted.
#include "common/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/program_exit.h"

namespace hop {
namespace {

// Sets the three locale variables for one case and puts the old values back.
class LocaleVariables {
 public:
  LocaleVariables(std::optional<std::string> all, std::optional<std::string> ctype,
                  std::optional<std::string> lang) {
    Set("LC_ALL", all);
    Set("LC_CTYPE", ctype);
    Set("LANG", lang);
  }
  ~LocaleVariables() {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  void Set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

const std::string kUmlautsCp437 = "\x84\x94\x81\x8E\x99\x9A\xE1\xF8";
const std::string kUmlautsUtf8 = "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F\xC2\xB0";

TEST(ConsoleCharsetTest, ChosenFromTheLocaleVariables) {
  using O = std::optional<std::string>;
  struct Case {
    O all, ctype, lang;
    bool raw;
  } cases[] = {
      {"C", O(), O(), false},
      {"POSIX", O(), O(), false},
      {"C.UTF-8", O(), O(), false},
      {"de_DE.UTF-8", O(), O(), false},
      {"de_DE.utf8", O(), O(), false},
      {"de_DE.UTF-8@euro", O(), O(), false},
      {"C.CP437", O(), O(), true},
      {"de_DE.IBM437", O(), O(), true},
      {"de_DE.cp437@euro", O(), O(), true},
      {O(), "C.CP437", "de_DE.UTF-8", true},  // LC_CTYPE before LANG
      {"", "C.CP437", O(), true},             // an empty LC_ALL does not count
      {"C.UTF-8", "C.CP437", O(), false},     // LC_ALL before LC_CTYPE
      {O(), O(), "de_DE.CP437", true},
      {O(), O(), O(), false},
  };
  for (const Case& c : cases) {
    LocaleVariables vars(c.all, c.ctype, c.lang);
    ConsoleCharset charset = ConsoleCharset::FromEnvironment();
    EXPECT_EQ(charset.raw(), c.raw)
        << c.all.value_or("-") << " " << c.ctype.value_or("-") << " " << c.lang.value_or("-");
    // Every non-raw choice here is UTF-8: umlauts come out as two bytes each.
    if (!c.raw) {
      EXPECT_EQ(charset.FromCp437(kUmlautsCp437), kUmlautsUtf8);
    }
  }
}

TEST(ConsoleCharsetTest, Utf8BothWays) {
  ConsoleCharset utf8 = ConsoleCharset::Named("UTF-8");
  EXPECT_FALSE(utf8.raw());
  EXPECT_EQ(utf8.FromCp437(kUmlautsCp437), kUmlautsUtf8);
  EXPECT_EQ(utf8.FromCp437("\n\r\x07 A,z~"), "\n\r\x07 A,z~");        // controls stay control bytes
  EXPECT_EQ(utf8.FromCp437("\xB1\xC4"), "\xE2\x96\x92\xE2\x94\x80");  // ▒ ─
  EXPECT_EQ(utf8.ToCp437(kUmlautsUtf8), kUmlautsCp437);
  EXPECT_EQ(utf8.ToCp437("M\xC3\xBCnchen"), "M\x81nchen");
}

TEST(ConsoleCharsetTest, WhatCannotBeConvertedBecomesOneQuestionMark) {
  ConsoleCharset utf8 = ConsoleCharset::Named("UTF-8");
  struct Case {
    std::string in, out;
  } toCp437[] = {
      {"a\xE2\x82\xAC"
       "b",
       "a?b"},                      // € has no place in code page 437
      {"\xE4\xB8\xAD", "?"},        // a CJK character
      {"\xF0\x9F\x98\x80!", "?!"},  // four bytes
      {"x\xFFy", "x?y"},            // not UTF-8 at all
      {"\xC3", "?"},                // cut off sequence at the end
      {"\xC3\xA4\xE2\x82\xAC\xC3\xB6", "\x84?\x94"},
  };
  for (const Case& c : toCp437) EXPECT_EQ(utf8.ToCp437(c.in), c.out) << c.in;

  ConsoleCharset latin1 = ConsoleCharset::Named("ISO-8859-1");
  EXPECT_FALSE(latin1.raw());
  EXPECT_EQ(latin1.FromCp437("\x84\xB1\xE1"), "\xE4?\xDF");  // ▒ is not in Latin-1
  EXPECT_EQ(latin1.ToCp437("\xE4\xA4\xDF"), "\x84?\xE1");    // ¤ is not in code page 437
}

// A text goes out in runs of the bytes that stay as they are, eight at a time where it can: the
// same bytes as converting it byte by byte, wherever the runs begin and end, also in a charset
// whose ASCII is not ASCII.
TEST(ConsoleCharsetTest, ATextComesOutAsItsBytesOneByOne) {
  std::string text;
  for (int n = 0; n < 40; ++n) {
    text.append(static_cast<size_t>(n % 19), static_cast<char>('a' + n % 26));
    text += static_cast<char>(0x80 + n * 3);  // a byte of the upper half between runs
    if (n % 7 == 0) text += "\x84\x94";
  }
  for (int c = 0; c < 256; ++c) text += static_cast<char>(c);
  std::vector<std::string> charsets = {"UTF-8", "ISO-8859-1", "CP437"};
  if (ConsoleCharset::Named("IBM037").name() == "IBM037") charsets.push_back("IBM037");
  for (const std::string& name : charsets) {
    ConsoleCharset charset = ConsoleCharset::Named(name);
    std::string byByte;
    for (char c : text) byByte += charset.FromCp437(std::string_view(&c, 1));
    for (size_t from = 0; from < 9; ++from) {
      std::string_view part = std::string_view(text).substr(from);
      std::string appended = "x";
      charset.AppendFromCp437(part, appended);
      std::string partByByte = "x";
      for (char c : part) partByByte += charset.FromCp437(std::string_view(&c, 1));
      EXPECT_EQ(appended, partByByte) << name << " from " << from;
    }
    EXPECT_EQ(charset.FromCp437(text), byByte) << name;
  }
}

TEST(ConsoleCharsetTest, RawCp437PassesBytesUnchanged) {
  ConsoleCharset raw = ConsoleCharset::Named("CP437");
  EXPECT_TRUE(raw.raw());
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(raw.FromCp437(all), all);
  EXPECT_EQ(raw.ToCp437(all), all);
}

TEST(ConsoleWriterTest, WritesConvertedBytesAndReportsFailures) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    ConsoleWriter writer(fds[1], ConsoleCharset::Named("UTF-8"));
    writer.Write("\x84");
    writer.Write("\r\n");
    writer.Flush();
  }
  char buffer[16];
  ssize_t n = read(fds[0], buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n > 0 ? n : 0)), "\xC3\xA4\r\n");
  close(fds[0]);
  close(fds[1]);

  ConsoleWriter closed(fds[1], ConsoleCharset::Named("CP437"));
  closed.Write("x");
  try {
    closed.Flush();
    ADD_FAILURE() << "no error";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 9);  // EBADF
    EXPECT_EQ(e.message.rfind("Runtime error 9", 0), 0u) << e.message;
  }
}

// Standard output failed: the report of that failure, and whatever follows it, goes to the error
// descriptor (standard error), converted as well; the failed output is not tried again.
TEST(ConsoleWriterTest, AfterAFailedWriteTheTextGoesToStandardError) {
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  {
    ConsoleWriter writer(full, ConsoleCharset::Named("UTF-8"), errors[1]);
    std::optional<ProgramExit> caught;
    try {
      writer.Write(std::string(9000, 'x'));  // more than the writer keeps before it writes
    } catch (const ProgramExit& e) {
      caught = e;
    }
    ASSERT_TRUE(caught.has_value());
    EXPECT_EQ(caught->status, ENOSPC);
    writer.Write(caught->message + " \x84\n");
    writer.Flush();
  }
  close(errors[1]);
  char buffer[256];
  ssize_t n = read(errors[0], buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n > 0 ? n : 0)),
            "Runtime error 28: write standard output: No space left on device \xC3\xA4\n");
  close(errors[0]);
  close(full);
}

}  // namespace
}  // namespace hop
