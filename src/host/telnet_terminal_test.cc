#include "host/telnet_terminal.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

using namespace std::string_literals;

const std::string kCharacterMode = "\xff\xfd\x01\xff\xfd\x03";  // DO ECHO, DO SGA
const std::string kAgreed = "\xff\xfb\x01\xff\xfb\x03";         // WILL ECHO, WILL SGA
const std::string kIp = "\xff\xf4", kAo = "\xff\xf5", kAyt = "\xff\xf6", kDoTm = "\xff\xfd\x06",
                  kWillTm = "\xff\xfb\x06";

const UserCodec kUtf8{ConsoleCharset::Named("UTF-8"), "\r\n"};
const UserCodec kCp437Cr{ConsoleCharset::Named("CP437"), "\r"};

// A terminal and what it has given so far; output counts as written (Sent) after each input,
// as the host writes at once, unless the test holds it back.
struct Term {
  explicit Term(const UserCodec& codec = kUtf8, TelnetMode mode = TelnetMode::kAnswer)
      : t(codec, mode) {}
  std::string Type(const std::string& bytes, bool written = true) {
    std::string before = out;
    typed = t.Input(bytes, lines, out);
    // What was added; all of it when what was queued has been dropped.
    std::string said = out.starts_with(before) ? out.substr(before.size()) : out;
    if (written) {
      t.Sent(out);
      out.clear();
    }
    return said;
  }
  TelnetTerminal t;
  std::vector<std::string> lines;
  std::string out;
  bool typed = false;
};

using Lines = std::vector<std::string>;

// A client in line mode edits its line itself and sends it whole; a raw client may send BS or
// DEL. Either way the host erases, echoes nothing, and never past the line's start.
TEST(TelnetTerminal, LineModeErasesWithoutEcho) {
  struct Case {
    const UserCodec& codec;
    std::string in;
    Lines lines;
  } cases[] = {
      {kUtf8, "QQ1X\bABC\r\n", {"QQ1ABC"}},
      {kUtf8,
       "QQ1X\x7f"
       "ABC\r",
       {"QQ1ABC"}},
      {kUtf8,
       "ab\x7f\x7f\x7f\x7f"
       "c\r",
       {"c"}},
      {kUtf8, "x\r\x7fy\r", {"x", "y"}},          // the line already ended is not touched
      {kUtf8, "q\xc3\xa4\x7f\r", {"q"}},          // a UTF-8 character whole
      {kUtf8, "q\xe2\x82\xac\b\r", {"q"}},        // three bytes
      {kUtf8, "q\xf0\x9f\x98\x80\x7f\r", {"q"}},  // four
      {kCp437Cr, "q\x84\x81\x7f\r", {"q\x84"}},   // one byte a character
      {kUtf8, "a\x03\x15\x1b[D\tb\r", {"a\x03\x15\x1b[D\tb"}},  // no terminal keys: data
  };
  for (const auto& c : cases) {
    Term term(c.codec);
    EXPECT_EQ(term.Type(c.in), "") << testing::PrintToString(c.in);
    EXPECT_EQ(term.lines, c.lines) << testing::PrintToString(c.in);
  }
}

// In character mode the host echoes every character once, "\b \b" for one erased, the line
// end in the user's form; keys the line has no use for are neither kept nor echoed.
TEST(TelnetTerminal, CharacterModeEchoesAndEditsLikeATerminal) {
  struct Case {
    const UserCodec& codec;
    std::string in, echo;
    Lines lines;
  } cases[] = {
      {kUtf8, "QQ1X\bABC\r\0"s, "QQ1X\b \bABC\r\n", {"QQ1ABC"}},
      {kUtf8,
       "QQ1X\x7f"
       "ABC\r\n",
       "QQ1X\b \bABC\r\n",
       {"QQ1ABC"}},
      {kUtf8,
       "\x7f"
       "a\r",
       "a\r\n",
       {"a"}},                                                  // nothing to erase, no echo
      {kUtf8, "q\xc3\xa4\x7f\r", "q\xc3\xa4\b \b\r\n", {"q"}},  // one "\b \b" per character
      {kUtf8,
       "ab\x15"
       "c\n",
       "ab\b \b\b \bc\r\n",
       {"c"}},  // Ctrl-U: the whole line
      {kUtf8,
       "QQ1\x1b[D\x1bOA\x1b[1;5C"
       "ABC\r",
       "QQ1ABC\r\n",
       {"QQ1ABC"}},  // arrow keys
      {kUtf8, "a\tb\x04\r", "ab\r\n", {"ab"}},
      {kUtf8, "x\x1b\r", "x\r\n", {"x"}},  // Enter after a stray ESC still ends the line
      {kCp437Cr, "q\x84\r\n", "q\x84\r\0"s, {"q\x84"}},  // CR alone leaves as CR NUL
      {kUtf8, "\xff\xff\r", "\xff\xff\r\n", {"\xff"}},   // a data byte 255, echoed as telnet
  };
  for (const auto& c : cases) {
    Term term(c.codec);
    EXPECT_EQ(term.Type(kCharacterMode), kAgreed);
    EXPECT_TRUE(term.t.characterMode());
    EXPECT_EQ(term.Type(c.in), c.echo) << testing::PrintToString(c.in);
    EXPECT_EQ(term.lines, c.lines) << testing::PrintToString(c.in);
  }
  // The same keys one read each, as a client in character mode sends them.
  Term term;
  term.Type(kCharacterMode);
  std::string echo;
  for (char c : "QQ1X\x7f\x1b[DABC\r\0"s) echo += term.Type(std::string(1, c));
  EXPECT_EQ(echo, "QQ1X\b \bABC\r\n");
  EXPECT_EQ(term.lines, Lines{"QQ1ABC"});
}

// Ctrl-C (IP, BRK, or a raw Ctrl-C in character mode) drops the line being typed and the
// output not yet sent, and the session carries on; a timing mark is answered even so.
TEST(TelnetTerminal, InterruptDropsTheLineAndUnsentOutputButNoAnswer) {
  Term line;
  line.Type("abc");
  line.out = "a long answer not yet sent";
  EXPECT_EQ(line.Type(kIp + kDoTm, false), kWillTm);  // what the line-mode client sends
  EXPECT_EQ(line.out, kWillTm);
  line.Type("i\r");
  EXPECT_EQ(line.lines, Lines{"i"});

  Term brk;
  brk.Type(
      "abc\xff\xf3"
      "d\r");
  EXPECT_EQ(brk.lines, Lines{"d"});

  Term character;
  character.Type(kCharacterMode);
  EXPECT_EQ(character.Type("abc"), "abc");
  character.out = "unsent";
  EXPECT_EQ(character.Type("\x03", false), "^C\r\n");
  EXPECT_EQ(character.out, "^C\r\n");
  EXPECT_EQ(character.Type("d\r"), "d\r\n");
  EXPECT_EQ(character.lines, Lines{"d"});
  // Keys and Ctrl-C in one packet: the keys' echo is no output to drop.
  character.out = "unsent";
  character.Type("xyz\x03", false);
  EXPECT_EQ(character.out, "xyz^C\r\n");
}

// AO drops output not yet sent; an answer to a negotiation queued before it stays, and so does
// the rest of a character already begun on the wire.
TEST(TelnetTerminal, AbortOutputKeepsAnswersAndWholeCharacters) {
  Term term;
  term.Type(kCharacterMode, false);  // the answers are still queued
  term.out += term.t.Output("\xc3\xa4\xc3\xb6 more");
  term.t.Sent(term.out.substr(0, kAgreed.size() + 1));  // written up to half the "ä"
  term.out.erase(0, kAgreed.size() + 1);
  term.out += kWillTm;
  term.Type(kAo, false);
  EXPECT_EQ(term.out, "\xa4" + kWillTm);
  EXPECT_TRUE(term.typed);
}

TEST(TelnetTerminal, AreYouThereIsAnsweredVisibly) {
  Term line;
  EXPECT_EQ(line.Type(kAyt), "\r\n[Ja, noch da.]\r\n");
  Term character(kCp437Cr);
  character.Type(kCharacterMode);
  character.Type("QQ1");
  // In character mode the line being typed is shown again, to go on with.
  EXPECT_EQ(character.Type(kAyt), "\r\0[Ja, noch da.]\r\0QQ1"s);
}

// IAC EC and IAC EL erase as BS and Ctrl-U do; echoed only in character mode.
TEST(TelnetTerminal, EraseCommandsEditTheLine) {
  Term line;
  EXPECT_EQ(line.Type("abc\xff\xf7"
                      "d\xff\xf8"
                      "ef\r"),
            "");
  EXPECT_EQ(line.lines, Lines{"ef"});
  Term character;
  character.Type(kCharacterMode);
  EXPECT_EQ(character.Type("ab\xff\xf7"
                           "c\xff\xf8\r"),
            "ab\b \bc\b \b\b \b\r\n");
  EXPECT_EQ(character.lines, Lines{""});
}

// A client that never speaks telnet gets nothing of it: no answer, no escaped output.
TEST(TelnetTerminal, ClientWithoutTelnetGetsNoProtocolByte) {
  Term raw;
  EXPECT_EQ(raw.t.Start(), "");
  EXPECT_EQ(raw.Type("QQ1ABC\r"), "");
  EXPECT_EQ(raw.t.Output("\xff\r"), "\xff\r");
  Term spoken;
  spoken.Type("\xff\xf1");  // NOP
  EXPECT_EQ(spoken.t.Output("\xff\r"), "\xff\xff\r\0"s);
  Term offered(kUtf8, TelnetMode::kOffer);
  EXPECT_EQ(offered.t.Start(), kAgreed);
  EXPECT_EQ(offered.t.Output("\xff"), "\xff\xff");
}

// A script that sends a file an editor wrote may begin with a byte order mark: it is no key.
TEST(TelnetTerminal, ByteOrderMarkAtTheStartIsNoInput) {
  struct Case {
    const UserCodec& codec;
    std::vector<std::string> reads;
    Lines lines;
  } cases[] = {
      {kUtf8, {"\xEF\xBB\xBFqq1abc\r"}, {"qq1abc"}},
      {kUtf8,
       {"\xEF", "\xBB",
        "\xBF"
        "qq1abc\r"},
       {"qq1abc"}},
      {kUtf8, {"\xff\xf1", "\xEF\xBB\xBFq\r"}, {"q"}},          // after a command still the start
      {kUtf8, {"\xEF\xBB", "x\r"}, {"\xEF\xBBx"}},              // no mark: the bytes stay
      {kUtf8, {"q\r\xEF\xBB\xBFq\r"}, {"q", "\xEF\xBB\xBFq"}},  // only at the start
      {kCp437Cr, {"\xEF\xBB\xBFq\r"}, {"\xEF\xBB\xBFq"}},       // three characters there
  };
  for (const auto& c : cases) {
    Term term(c.codec);
    for (const std::string& r : c.reads) term.Type(r);
    EXPECT_EQ(term.lines, c.lines) << testing::PrintToString(c.reads);
  }
}

// What counts as the user typing: data and keys, not a client's keep-alive or negotiation.
TEST(TelnetTerminal, OnlyTypingCountsAsActivity) {
  struct Case {
    std::string in;
    bool typed;
  } cases[] = {
      {"\xff\xf1", false},
      {kCharacterMode, false},
      {"\xff\xfa\x18x\xff\xf0", false},
      {"\xff\xf2\xff\xf9", false},
      {"a", true},
      {kIp, true},
      {kAyt, true},
      {"\r", true},
  };
  for (const auto& c : cases) {
    Term term;
    term.Type(c.in);
    EXPECT_EQ(term.typed, c.typed) << testing::PrintToString(c.in);
  }
}

}  // namespace
}  // namespace hop
