#include "host/telnet.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

using namespace std::string_literals;

// Bytes written as IAC and the names of the commands and options, to keep the tables readable.
const std::string IAC = "\xff", WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe";
const std::string SB = "\xfa", SE = "\xf0", IP = "\xf4", AO = "\xf5", AYT = "\xf6", EC = "\xf7",
                  EL = "\xf8", NOP = "\xf1", GA = "\xf9", DM = "\xf2", BRK = "\xf3";
const std::string BINARY = "\x00"s, ECHO = "\x01", SGA = "\x03", TM = "\x06", TTYPE = "\x18",
                  NAWS = "\x1f";

std::string Cmd(const std::string& verb, const std::string& option) { return IAC + verb + option; }

struct Fed {
  std::vector<TelnetItem> items;
  std::string reply;
};

// The answers apart from the rest (the data on either side of an answer joined again).
void Split(const std::vector<TelnetItem>& items, Fed& f) {
  for (const TelnetItem& item : items) {
    if (item.event == TelnetEvent::kAnswer)
      f.reply += item.data;
    else if (item.event == TelnetEvent::kData && !f.items.empty() &&
             f.items.back().event == TelnetEvent::kData && f.items.back().echoed == item.echoed)
      f.items.back().data += item.data;
    else
      f.items.push_back(item);
  }
}

Fed FeedAll(TelnetReader& r, const std::string& bytes) {
  std::vector<TelnetItem> items;
  r.Feed(bytes, items);
  Fed f;
  Split(items, f);
  return f;
}

TelnetItem Data(const std::string& d, bool echoed = false) {
  return {TelnetEvent::kData, d, echoed};
}
TelnetItem Ev(TelnetEvent e, bool echoed = false) { return {e, {}, echoed}; }

// Every verb for an option the host takes on and for one it refuses, with the exact answer.
// A request that does not change an option's state gets none, and a refusal goes out once.
TEST(TelnetReader, AnswersEachNegotiationOnceAndNeverLoops) {
  struct Case {
    std::string in, reply;
    bool echoes;
  } cases[] = {
      // The host's echo: agreed to, and off again on request.
      {Cmd(DO, ECHO), Cmd(WILL, ECHO), true},
      {Cmd(DO, ECHO) + Cmd(DO, ECHO), Cmd(WILL, ECHO), true},
      {Cmd(DO, ECHO) + Cmd(DONT, ECHO), Cmd(WILL, ECHO) + Cmd(WONT, ECHO), false},
      {Cmd(DO, ECHO) + Cmd(DONT, ECHO) + Cmd(DONT, ECHO), Cmd(WILL, ECHO) + Cmd(WONT, ECHO), false},
      {Cmd(DO, ECHO) + Cmd(DONT, ECHO) + Cmd(DO, ECHO),
       Cmd(WILL, ECHO) + Cmd(WONT, ECHO) + Cmd(WILL, ECHO), true},
      {Cmd(DONT, ECHO), "", false},
      {Cmd(DO, SGA) + Cmd(DO, SGA), Cmd(WILL, SGA), false},
      // The peer's suppressed go-ahead is welcome; its echo is not (both echoing would loop).
      {Cmd(WILL, SGA) + Cmd(WILL, SGA), Cmd(DO, SGA), false},
      {Cmd(WILL, SGA) + Cmd(WONT, SGA) + Cmd(WONT, SGA), Cmd(DO, SGA) + Cmd(DONT, SGA), false},
      {Cmd(WONT, SGA), "", false},
      {Cmd(WILL, ECHO), Cmd(DONT, ECHO), false},
      // Options the host does not implement: refused once.
      {Cmd(DO, NAWS) + Cmd(DO, NAWS), Cmd(WONT, NAWS), false},
      {Cmd(DONT, NAWS), "", false},
      {Cmd(WILL, NAWS) + Cmd(WILL, NAWS), Cmd(DONT, NAWS), false},
      {Cmd(WONT, NAWS), "", false},
      {Cmd(DO, BINARY) + Cmd(WILL, BINARY), Cmd(WONT, BINARY) + Cmd(DONT, BINARY), false},
      {Cmd(DO, "\xff"), Cmd(WONT, "\xff"), false},
      // Every timing mark is answered: each Ctrl-C of a client waits for its own.
      {Cmd(DO, TM) + Cmd(DO, TM), Cmd(WILL, TM) + Cmd(WILL, TM), false},
      {Cmd(DONT, TM), "", false},
      {Cmd(WILL, TM), Cmd(DONT, TM), false},
      // What a client that negotiates first sends.
      {Cmd(WILL, TTYPE) + Cmd(WILL, NAWS) + Cmd(DO, SGA) + Cmd(DO, ECHO),
       Cmd(DONT, TTYPE) + Cmd(DONT, NAWS) + Cmd(WILL, SGA) + Cmd(WILL, ECHO), true},
  };
  for (const auto& c : cases) {
    TelnetReader r;
    Fed f = FeedAll(r, c.in);
    EXPECT_EQ(f.reply, c.reply) << testing::PrintToString(c.in);
    EXPECT_EQ(r.echoes(), c.echoes) << testing::PrintToString(c.in);
    EXPECT_TRUE(f.items.empty());
    EXPECT_TRUE(r.spoken());
  }
}

// The host's own offer is not answered again when the client agrees, and a refused offer is
// off without a word; a later request of the client is a new one.
TEST(TelnetReader, OfferIsSettledByTheClientsAnswer) {
  TelnetReader agreed;
  EXPECT_EQ(agreed.OfferCharacterMode(), Cmd(WILL, ECHO) + Cmd(WILL, SGA));
  EXPECT_TRUE(agreed.spoken());
  EXPECT_FALSE(agreed.echoes());  // not before the client has said DO
  EXPECT_EQ(FeedAll(agreed, Cmd(DO, ECHO) + Cmd(DO, SGA) + Cmd(DO, ECHO)).reply, "");
  EXPECT_TRUE(agreed.echoes());
  EXPECT_EQ(agreed.OfferCharacterMode(), "");  // on already

  TelnetReader refused;
  refused.OfferCharacterMode();
  EXPECT_EQ(FeedAll(refused, Cmd(DONT, ECHO) + Cmd(DONT, SGA)).reply, "");
  EXPECT_FALSE(refused.echoes());
  EXPECT_EQ(FeedAll(refused, Cmd(DO, ECHO)).reply, Cmd(WILL, ECHO));
  EXPECT_TRUE(refused.echoes());
}

// One stream with every kind of sequence, as it must come out.
const std::string kStream = "ab" + IAC + IAC + "c" + Cmd(WILL, NAWS) + IAC + SB + NAWS +
                            "\x00\x50"s + IAC + IAC + "\x18" + IAC + SE + "d" + IAC + IP + IAC +
                            NOP + IAC + GA + IAC + DM + "e" + IAC + AO + IAC + AYT + IAC + EC +
                            IAC + EL + IAC + BRK + Cmd(DO, ECHO) + "f\r\n" + IAC + "\x41" + "g";

std::vector<TelnetItem> StreamItems() {
  return {Data("ab\xff"
               "c"
               "d"),
          Ev(TelnetEvent::kInterrupt),
          Data("e"),
          Ev(TelnetEvent::kAbortOutput),
          Ev(TelnetEvent::kAreYouThere),
          Ev(TelnetEvent::kEraseChar),
          Ev(TelnetEvent::kEraseLine),
          Ev(TelnetEvent::kInterrupt),  // BRK
          Data("f\r\ng", true)};        // IAC and a byte that is no command: both dropped
}

TEST(TelnetReader, TakesCommandsOutOfTheData) {
  TelnetReader r;
  Fed f = FeedAll(r, kStream);
  EXPECT_EQ(f.items, StreamItems());
  EXPECT_EQ(f.reply, Cmd(DONT, NAWS) + Cmd(WILL, ECHO));
  // The answers stand where their requests stood.
  std::vector<TelnetItem> items;
  TelnetReader again;
  again.Feed("a" + Cmd(DO, ECHO) + Cmd(DO, SGA) + "b" + Cmd(DO, NAWS), items);
  EXPECT_EQ(items,
            (std::vector<TelnetItem>{Data("a"),
                                     {TelnetEvent::kAnswer, Cmd(WILL, ECHO) + Cmd(WILL, SGA), true},
                                     Data("b", true),
                                     {TelnetEvent::kAnswer, Cmd(WONT, NAWS), true}}));
}

// A read may end anywhere: in a command, a negotiation, a subnegotiation, after an IAC.
TEST(TelnetReader, KeepsItsStateAcrossReadsSplitAtEveryByte) {
  TelnetReader whole;
  std::vector<TelnetItem> all;
  whole.Feed(kStream, all);
  for (size_t cut = 0; cut <= kStream.size(); ++cut) {
    TelnetReader r;
    std::vector<TelnetItem> items;
    r.Feed(std::string_view(kStream).substr(0, cut), items);
    r.Feed(std::string_view(kStream).substr(cut), items);
    EXPECT_EQ(items, all) << "cut at " << cut;
  }
  TelnetReader r;
  std::vector<TelnetItem> items;
  for (char c : kStream) r.Feed(std::string_view(&c, 1), items);
  EXPECT_EQ(items, all);
}

// Data that comes before a DO ECHO came while the host did not echo, the rest after it.
TEST(TelnetReader, EachItemKnowsWhetherTheHostEchoedThen) {
  TelnetReader r;
  Fed f = FeedAll(r, "a" + Cmd(DO, ECHO) + "b" + IAC + EC + Cmd(DONT, ECHO) + "c");
  EXPECT_EQ(f.items, (std::vector<TelnetItem>{Data("a"), Data("b", true),
                                              Ev(TelnetEvent::kEraseChar, true), Data("c")}));
}

// A subnegotiation is skipped, a data byte 255 in it too; one that never ends gives the
// session back after kTelnetMaxSubnegotiation bytes, and one broken off by a command ends there.
TEST(TelnetReader, SkipsSubnegotiationsWithinABound) {
  std::string full(kTelnetMaxSubnegotiation, 'x');
  struct Case {
    std::string in;
    std::vector<TelnetItem> items;
  } cases[] = {
      {IAC + SB + TTYPE +
           "\x00"
           "dumb"s +
           IAC + SE + "ok",
       {Data("ok")}},
      {IAC + SB + NAWS + IAC + IAC + "\x01" + IAC + SE + "ok", {Data("ok")}},
      // The option byte counts: kTelnetMaxSubnegotiation bytes in all still end properly.
      {IAC + SB + full + IAC + SE + "ok", {Data("ok")}},
      // One more, and that byte ends it: what follows is data again.
      {IAC + SB + full + "y" + "typed\r", {Data("typed\r")}},
      {IAC + SB + TTYPE + "abc" + IAC + IP + "ok", {Ev(TelnetEvent::kInterrupt), Data("ok")}},
  };
  for (const auto& c : cases) {
    TelnetReader r;
    EXPECT_EQ(FeedAll(r, c.in).items, c.items) << testing::PrintToString(c.in.substr(0, 12));
  }
}

// Output escapes only for a peer that has spoken telnet: a data byte 255 is no command.
TEST(TelnetReader, SpeaksTelnetOnlyAfterACommand) {
  struct Case {
    std::string in;
    bool spoken;
  } cases[] = {
      {"hello\r\n", false},    {"a" + IAC + IAC, false}, {IAC + NOP, true},
      {Cmd(DONT, NAWS), true}, {IAC + "\x41", false},
  };
  for (const auto& c : cases) {
    TelnetReader r;
    FeedAll(r, c.in);
    EXPECT_EQ(r.spoken(), c.spoken) << testing::PrintToString(c.in);
  }
}

TEST(TelnetReader, NotesTheNegotiationsForTheLogUpToALimit) {
  TelnetReader r;
  FeedAll(r, Cmd(DO, SGA) + Cmd(DO, ECHO) + Cmd(WILL, "\x2a") + IAC + IP);
  EXPECT_EQ(r.TakeNotes(), "DO SGA, DO ECHO, WILL 42");
  EXPECT_EQ(r.TakeNotes(), "");
  std::string many;
  for (int i = 0; i < 1000; ++i) many += Cmd(DO, NAWS);
  FeedAll(r, many);
  std::string notes = r.TakeNotes();
  EXPECT_LT(notes.size(), 400u);
  EXPECT_TRUE(notes.ends_with(" (no more noted)")) << notes;
  FeedAll(r, Cmd(DO, NAWS));
  EXPECT_EQ(r.TakeNotes(), "");
}

TEST(TelnetData, DoublesIacAndEndsABareCrWithNul) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a\xff"
       "b",
       "a\xff\xff"
       "b"},
      {"x\r\ny", "x\r\ny"},
      {"x\ry\r", "x\r\0y\r\0"s},
      {"\n", "\n"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TelnetData(c.in), c.out) << testing::PrintToString(c.in);
}

// Output dropped after a partial write: what finishes the unit already begun stays, and so
// does every negotiation answer; data goes.
TEST(TelnetOutput, DropsOnlyDataAndNeverHalfAUnit) {
  struct Case {
    std::string sent, pending, kept;
  } cases[] = {
      {"ab", "cd" + Cmd(WILL, TM) + "ef", Cmd(WILL, TM)},
      {"", "long text\r\n", ""},
      {"a" + IAC, IAC + "bc", IAC},                         // the second half of IAC IAC
      {IAC + IAC, Cmd(WILL, TM) + "x", Cmd(WILL, TM)},      // IAC IAC was whole
      {"x" + IAC + IAC + IAC, WILL + TM + "x", WILL + TM},  // an answer begun
      {"x" + IAC + WILL, TM + "rest" + IAC + IAC, TM},      // its last byte
      {"\xc3", "\xa4rest", "\xa4"},                         // a UTF-8 character
      {"\xe2\x82",
       "\xac"
       "ab",
       "\xac"},
      {"\xf0\x9f",
       "\x98\x80"
       "ab",
       "\x98\x80"},
      {"\xc3\xa4", "\xa4", ""},  // whole: a stray byte goes
      {"x\r", "\nmore", "\n"},   // a CR LF
      {"x\r", "\0more"s, "\0"s},
      {"x\r\n", "\nmore", ""},
      {"", IAC + IAC + Cmd(DO, SGA) + IAC + IAC, Cmd(DO, SGA)},  // IAC IAC is data
  };
  for (const auto& c : cases) {
    TelnetOutput o;
    o.Sent(c.sent);
    EXPECT_EQ(o.WithoutData(c.pending), c.kept)
        << testing::PrintToString(c.sent) << " " << testing::PrintToString(c.pending);
  }
  // Sent in pieces, as writes come.
  TelnetOutput o;
  o.Sent("a" + IAC);
  o.Sent(IAC + "\xe2");
  o.Sent("\x82");
  EXPECT_EQ(o.WithoutData("\xac"
                          "b"),
            "\xac");
}

}  // namespace
}  // namespace hop
