/*
 * Checks the unframer by feeding it hand-made streams and comparing the events, the unescaped
 * frames and the positions where they ended. Most cases go through Unframe, which plays the
 * reader: it cuts the stream into pieces and calls Next on each until it runs dry. The endless
 * frame is fed directly instead, because there the size of the frame between calls matters.
 */
#include "heard/kiss_unframer.h"

#include <gtest/gtest.h>

#include <vector>

namespace hop {
namespace {

using namespace std::string_literals;

// One event as the tests compare it; frame stays empty unless the event is kFrame.
struct Got {
  KissEvent event;
  std::string frame;
  size_t end;  // the position after the FEND, counted from the stream's start
  bool operator==(const Got&) const = default;
};
// googletest finds this by argument-dependent lookup and uses it when a comparison fails, so that
// unprintable frame bytes show up escaped.
void PrintTo(const Got& g, std::ostream* os) {
  *os << static_cast<int>(g.event) << " \"" << testing::PrintToString(g.frame) << "\" @" << g.end;
}

// Feeds the stream in pieces cut at `cuts` and gathers what the FENDs closed.
std::vector<Got> Unframe(const std::string& stream, const std::vector<size_t>& cuts = {}) {
  // One unframer serves all pieces, so a frame or an escape pair may straddle a cut. The cuts must
  // ascend and lie within the stream; two equal ones give an empty piece, which must do no harm.
  KissUnframer u;
  std::vector<Got> got;
  size_t begin = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(stream.size());
  for (size_t end : ends) {
    std::string piece = stream.substr(begin, end - begin);
    size_t at = 0;
    while (true) {
      KissEvent e = u.Next(piece, at);
      if (e == KissEvent::kNone) break;
      // Next counts within its piece, so begin is added to get the position in the stream. The
      // frame is copied because the next call clears it.
      got.push_back({e, e == KissEvent::kFrame ? std::string(u.frame()) : "", begin + at});
    }
    // kNone promises that the piece was used up; bytes left over would be lost with the next
    // piece.
    EXPECT_EQ(at, piece.size());
    begin = end;
  }
  return got;
}

const std::string kFend = "\xC0", kFesc = "\xDB", kTfend = "\xDC", kTfesc = "\xDD";

TEST(KissUnframer, FramesBetweenFendsWithTheirEscapesUndone) {
  // The s suffix keeps the leading zero byte, where a plain literal would end. The literals are
  // split after \x00 because a and b are hex digits and would be read into the escape. The first
  // frame fills positions 1 to 9, two of its bytes escaped, so its FEND ends at 10 and it holds 6
  // bytes.
  std::string stream = kFend +
                       "\x00"
                       "ab"s +
                       kFesc + kTfend + "c" + kFesc + kTfesc + kFend + kFend + kFend +
                       "\x10"
                       "xy" +
                       kFend;
  std::vector<Got> want = {{KissEvent::kEmpty, "", 1},
                           {KissEvent::kFrame,
                            std::string("\x00"
                                        "ab\xC0"
                                        "c\xDB",
                                        6),
                            10},
                           {KissEvent::kEmpty, "", 11},
                           {KissEvent::kEmpty, "", 12},
                           {KissEvent::kFrame,
                            "\x10"
                            "xy",
                            16}};
  EXPECT_EQ(Unframe(stream), want);
  // Cut anywhere, once or twice, the same.
  for (size_t i = 0; i <= stream.size(); ++i)
    for (size_t j = i; j <= stream.size(); j += 3) ASSERT_EQ(Unframe(stream, {i, j}), want) << i;
  // 0x10 splits into port 1 and command 0.
  EXPECT_EQ(KissUnframer::CommandOf("\x10"), 0);
  EXPECT_EQ(KissUnframer::PortOf("\x10"), 1);
  EXPECT_EQ(KissUnframer::CommandOf("\x06"), 6);
}

TEST(KissUnframer, ABadEscapeLosesItsFrameOnly) {
  // In the third case the FEND itself must follow the FESC, so the stream is built anew below
  // without the "cd", which would otherwise stand after the FESC.
  for (const std::string& bad : {kFesc + "a", kFesc + kFesc, kFesc /* then FEND */}) {
    std::string stream = kFend +
                         "\x00"
                         "ab"s +
                         bad + "cd" + kFend +
                         "\x00"
                         "ok"s +
                         kFend;
    if (bad == kFesc)
      stream = kFend +
               "\x00"
               "ab"s +
               kFesc + kFend +
               "\x00"
               "ok"s +
               kFend;
    std::vector<Got> got = Unframe(stream);
    // The opening FEND gives a kEmpty first, so the bad frame is second and the good one third.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].event, KissEvent::kBadEscape);
    EXPECT_EQ(got[2], (Got{KissEvent::kFrame,
                           std::string("\x00"
                                       "ok",
                                       3),
                           stream.size()}));
  }
}

// A frame that never ends costs no more than the longest frame, and the next one is read.
TEST(KissUnframer, AnEndlessFrameIsBoundedAndDropped) {
  KissUnframer u;
  std::string chunk(100000, 'x');
  size_t at = 0;
  EXPECT_EQ(u.Next(kFend, at), KissEvent::kEmpty);
  // Five million bytes without a FEND go in, while the kept frame is checked after each chunk.
  for (int i = 0; i < 50; ++i) {
    at = 0;
    ASSERT_EQ(u.Next(chunk, at), KissEvent::kNone);
    ASSERT_LE(u.frame().size(), kKissMaxFrame);
  }
  std::string tail = kFend +
                     "\x00"
                     "ok"s +
                     kFend;
  at = 0;
  // The first FEND of the tail closes the overlong frame, and only then is the loss reported; the
  // bytes after it form a frame of their own.
  EXPECT_EQ(u.Next(tail, at), KissEvent::kTooLong);
  EXPECT_EQ(u.Next(tail, at), KissEvent::kFrame);
  EXPECT_EQ(u.frame(), std::string("\x00"
                                   "ok",
                                   3));

  // The longest frame is whole; one byte more is too long, escaped or not.
  std::string longest(kKissMaxFrame, 'y');
  EXPECT_EQ(Unframe(kFend + longest + kFend).back(),
            (Got{KissEvent::kFrame, longest, kKissMaxFrame + 2}));
  EXPECT_EQ(Unframe(kFend + longest + "z" + kFend).back().event, KissEvent::kTooLong);
  // The limit counts unescaped bytes: FESC TFEND adds one to the 4096, which is one too many.
  EXPECT_EQ(Unframe(kFend + longest + kFesc + kTfend + kFend).back().event, KissEvent::kTooLong);
}

// The start of a stream is the same as the place after a FEND: a reader that starts anew
// right after a FEND reads on as one that never stopped.
TEST(KissUnframer, AStreamStartsAsIfAFendHadJustBeenRead) {
  std::string stream = std::string(
                           "\x00"
                           "ab",
                           3) +
                       kFend +
                       "\x00"
                       "cd"s +
                       kFend;
  std::vector<Got> got = Unframe(stream);
  // There is no leading kEmpty here, since nothing was closed before the first byte.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (Got{KissEvent::kFrame,
                         std::string("\x00"
                                     "ab",
                                     3),
                         4}));
  EXPECT_EQ(Unframe(stream.substr(4)), (std::vector<Got>{{KissEvent::kFrame,
                                                          std::string("\x00"
                                                                      "cd",
                                                                      3),
                                                          4}}));
}

}  // namespace
}  // namespace hop
