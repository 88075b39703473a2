// The telnet protocol on a user's connection (RFC 854, 855, 857, 858, 860): the commands and
// option negotiations taken out of what the user sends and answered, and the host's output made
// safe for a telnet client. It knows nothing of lines or users; see telnet_terminal.h for that.
#pragma once
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hop {

// Command bytes (RFC 854) and the options the host acts on.
inline constexpr unsigned char kTelnetSe = 240, kTelnetNop = 241, kTelnetDm = 242, kTelnetBrk = 243,
                               kTelnetIp = 244, kTelnetAo = 245, kTelnetAyt = 246, kTelnetEc = 247,
                               kTelnetEl = 248, kTelnetGa = 249, kTelnetSb = 250, kTelnetWill = 251,
                               kTelnetWont = 252, kTelnetDo = 253, kTelnetDont = 254,
                               kTelnetIac = 255;
inline constexpr unsigned char kTelnetEcho = 1, kTelnetSga = 3, kTelnetTimingMark = 6;

// A subnegotiation longer than this is no subnegotiation: what follows counts as data again,
// so that a peer that never ends one cannot swallow the rest of the session.
inline constexpr size_t kTelnetMaxSubnegotiation = 1024;

// What the peer sent, in order: data bytes (IAC IAC is the data byte 255), the commands a
// user gives with keys (BRK counts as IP, as the Break key interrupts like Ctrl-C), and in its
// place the host's answer to a negotiation, to be sent back. Each item says whether the host
// echoed when it came (a negotiation may change that within one read).
enum class TelnetEvent {
  kData,
  kAnswer,
  kInterrupt,
  kAbortOutput,
  kAreYouThere,
  kEraseChar,
  kEraseLine
};
struct TelnetItem {
  TelnetEvent event = TelnetEvent::kData;
  std::string data;  // kData: the data bytes; kAnswer: the bytes to send
  bool echoed = false;
  bool operator==(const TelnetItem&) const = default;
};

// Reads the peer's bytes, keeping its state across reads: a command may be split anywhere.
// Options: the host agrees to ECHO and SUPPRESS-GO-AHEAD on its side and to the peer's
// SUPPRESS-GO-AHEAD, answers every DO TIMING-MARK with WILL at once, and refuses everything
// else. After RFC 1143, a request that would not change an option's state gets no answer, and
// an option is refused once only, so that no exchange of requests can loop.
class TelnetReader {
 public:
  // The bytes that offer character mode: WILL ECHO, WILL SUPPRESS-GO-AHEAD.
  std::string OfferCharacterMode();
  // Appends the data, events and answers of `bytes` to `items` (consecutive data of one echo
  // state in one item, consecutive answers in one).
  void Feed(std::string_view bytes, std::vector<TelnetItem>& items);
  // The peer has sent a telnet command, or the host offered options: output must be telnet.
  bool spoken() const { return spoken_; }
  // The host echoes: ECHO is on on the host's side. With it the peer is in character mode.
  bool echoes() const { return us_[kTelnetEcho] == Option::kYes; }
  // The negotiations received since the last call, for the sysop's log ("DO ECHO, WILL NAWS");
  // only the first few of a connection are noted.
  std::string TakeNotes();

 private:
  enum class State : uint8_t { kData, kIac, kVerb, kSb, kSbIac };
  enum class Option : uint8_t { kNo, kYes, kWantYes };
  void Command(unsigned char c, std::vector<TelnetItem>& items);
  std::string Negotiate(unsigned char verb, unsigned char option);  // the answer, if any
  void Note(unsigned char verb, unsigned char option);

  State state_ = State::kData;
  unsigned char verb_ = 0;
  size_t subLength_ = 0;
  bool spoken_ = false;
  std::array<Option, 256> us_{}, him_{};  // the host's options (DO/DONT), the peer's (WILL/WONT)
  std::bitset<256> refusedUs_, refusedHim_;
  std::string notes_;
  int noted_ = 0;
};

// Output for a peer that speaks telnet: IAC doubled, and a CR that no LF follows followed by
// NUL. `bytes` must end on a whole unit (a CR LF not split).
std::string TelnetData(std::string_view bytes);

// Follows what has gone out to the peer, so that output not yet sent can be dropped (IP, AO)
// without breaking a command, a line end or a UTF-8 character in two, and without losing an
// answer to the peer's negotiations, which the peer may be waiting for.
class TelnetOutput {
 public:
  // Bytes that have been written, in order.
  void Sent(std::string_view bytes);
  // What must still go of the output not yet sent, `pending` (whole units, as queued): the rest
  // of the unit already begun, and every negotiation in it.
  std::string WithoutData(std::string_view pending) const;

 private:
  enum class State : uint8_t { kUnit, kIac, kVerb, kCr, kUtf8 };
  State state_ = State::kUnit;
  int utf8Left_ = 0;
};

}  // namespace hop
