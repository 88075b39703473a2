/*
 * Checks the NODES decoder with frames built byte by byte. Call() and Entry() encode the entries
 * as they stand on the air, and NodesFrame() wraps an information field in a frame that passes
 * IsNodesFrame(). The tests cover the alias rules, the point where entries stop and how the rest
 * is counted, and the frames that are passed over.
 */
#include "heard/nodes_broadcast.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

// A 21-byte entry: destination (shifted), alias, neighbour (shifted), quality.
std::string Call(const std::string& call, int ssid, int ssidByteExtra = 0) {
  std::string b;
  // The call may have at most six characters: with more, the unsigned subtraction would wrap to a
  // huge padding length.
  std::string padded = call + std::string(6 - call.size(), ' ');
  for (char c : padded) b += static_cast<char>(c << 1);
  // The shift binds tighter than the OR: SSID 1 gives 0x60 | 0x02 = 0x62, and with the extra bit
  // 0x80 it gives 0xE2.
  b += static_cast<char>(0x60 | ssid << 1 | ssidByteExtra);
  return b;
}
std::string Entry(const std::string& d, const std::string& alias, const std::string& n, int q) {
  // The parts add up to one entry: 7 + 6 + 7 + 1 = 21 bytes. An alias of another length than six
  // would shift all that follows.
  return Call(d, 0) + alias + Call(n, 0) + static_cast<char>(q);
}

Ax25Frame NodesFrame(const std::string& info) {
  Ax25Frame f;
  f.destination.call = "NODES";
  f.source.call = "QQ1KN";
  f.kind = Ax25Kind::kUI;
  f.pid = kNodesPid;
  f.info = info;
  return f;
}

TEST(NodesBroadcast, AliasesTrailingBlanksPadInnerOnesStayOtherBytesAreNotTaken) {
  // The row with NUL bytes passes its length to std::string, which would otherwise end the text at
  // the first NUL.
  struct {
    std::string six;
    const char* text;
    bool bad;
  } cases[] = {{"KNOT  ", "KNOT", false},   {"AB CD ", "AB CD", false},
               {" AB   ", " AB", false},    {"      ", "", false},
               {"KNOTEN", "KNOTEN", false}, {std::string("AB\0\0\0\0", 6), "", true},
               {"AB\x84   ", "", true}};
  for (const auto& c : cases) {
    NodesAlias a = DecodeNodesAlias(c.six);
    EXPECT_EQ(a.text, c.text) << c.six;
    EXPECT_EQ(a.bad, c.bad) << c.six;
  }
}

TEST(NodesBroadcast, EntriesBeforeTheFirstFaultCountTheRestIsDamaged) {
  const std::string head =
      "\xFF"
      "KNOT  ";
  const std::string good = Entry("QQ2AB", "AB    ", "QQ2AB", 200);
  const std::string other = Entry("QQ3CD", "CD    ", "QQ2AB", 150);
  // In the row with three entries and a stray byte, the field holds 3 * 21 + 1 bytes after the
  // alias. The first entry counts; the bad one, the sound one after it and the cut one make 3
  // damaged.
  struct {
    const char* name;
    std::string info;
    NodesKind kind;
    size_t entries, damaged;
    NodesFault fault;
  } cases[] = {
      {"two entries", head + good + other, NodesKind::kBroadcast, 2, 0, NodesFault::kNone},
      {"no entries", head, NodesKind::kBroadcast, 0, 0, NodesFault::kNone},
      {"poll",
       "\xFE"
       "KNOT  ",
       NodesKind::kPoll, 0, 0, NodesFault::kNone},
      {"no signature",
       "\x01"
       "KNOT  " +
           good,
       NodesKind::kDamaged, 0, 0, NodesFault::kSignature},
      {"empty field", "", NodesKind::kDamaged, 0, 0, NodesFault::kSignature},
      {"alias cut",
       "\xFF"
       "KNO",
       NodesKind::kDamaged, 0, 0, NodesFault::kAliasCut},
      {"cut inside the second entry", head + good + other.substr(0, 20), NodesKind::kBroadcast, 1,
       1, NodesFault::kCut},
      {"a bad call in the second of three, then cut",
       head + good + Entry("QQ3-D", "CD    ", "QQ2AB", 1) + good + "x", NodesKind::kBroadcast, 1, 3,
       NodesFault::kCall},
      {"a blank inside the neighbour", head + Entry("QQ3CD", "CD    ", "QQ AB", 1) + good,
       NodesKind::kBroadcast, 0, 2, NodesFault::kBlank},
      {"an SSID beyond 15",
       head + good + Call("QQ3CD", 1, 0x80) + "CD    " + Call("QQ2AB", 0) + "\x10",
       NodesKind::kBroadcast, 1, 1, NodesFault::kSsid},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since the rows share the same expectations.
    SCOPED_TRACE(c.name);
    NodesBroadcast b;
    DecodeNodesBroadcast(NodesFrame(c.info), b);
    EXPECT_EQ(b.kind, c.kind);
    EXPECT_EQ(b.entries.size(), c.entries);
    EXPECT_EQ(b.damagedEntries, c.damaged);
    EXPECT_EQ(b.fault, c.fault);
  }
  NodesBroadcast b;
  DecodeNodesBroadcast(NodesFrame(head + good + other), b);
  EXPECT_EQ(b.alias.text, "KNOT");
  // ASSERT rather than EXPECT: the lines below index the second entry and must not run without it.
  ASSERT_EQ(b.entries.size(), 2u);
  EXPECT_EQ(b.entries[1].destination, "QQ3CD");
  EXPECT_EQ(b.entries[1].alias.text, "CD");
  EXPECT_EQ(b.entries[1].neighbour, "QQ2AB");
  // 150 is above 127, so a quality taken as a signed byte would show here as -106.
  EXPECT_EQ(b.entries[1].quality, 150);
}

TEST(NodesBroadcast, OnlyUiFramesToNodesWithPidCf) {
  const std::string info =
      "\xFF"
      "KNOT  ";
  Ax25Frame f = NodesFrame(info);
  NodesBroadcast b;
  DecodeNodesBroadcast(f, b);
  EXPECT_EQ(b.kind, NodesKind::kBroadcast);
  // The three copies differ from the accepted frame in one field each, so each condition of
  // IsNodesFrame() is tested by itself.
  Ax25Frame i = f;
  i.kind = Ax25Kind::kI;
  Ax25Frame pid = f;
  pid.pid = 0xF0;
  Ax25Frame to = f;
  to.destination.call = "NODE";
  for (const Ax25Frame& other : {i, pid, to}) {
    // The struct still holds the result of an earlier call, so this also checks that the kind is
    // reset.
    DecodeNodesBroadcast(other, b);
    EXPECT_EQ(b.kind, NodesKind::kNone);
    EXPECT_FALSE(IsNodesFrame(other));
  }
}

}  // namespace
}  // namespace hop
