/*
 * Splits a peer's byte stream into data, key commands and answers to option requests, and prepares
 * or trims the bytes that go back. Feed runs a state machine one byte at a time, or one run at a
 * time for plain data, and hands commands to Command, which only sets the next state when more
 * bytes must follow. A complete request reaches Negotiate, whose reply is queued among the items
 * at the place of the request. On the way out, TelnetOutput depends on Sent seeing the written
 * bytes in order, because WithoutData works from the state they leave behind.
 */
#include "host/telnet.h"

#include <algorithm>
#include <utility>

namespace hop {
namespace {

constexpr int kMaxNotes = 32;  // negotiations noted for the log, per connection

// Relies on the four verbs being consecutive, 251 to 254.
bool IsVerb(unsigned char c) { return c >= kTelnetWill && c <= kTelnetDont; }

// What the host takes on: its own echo and suppressed go-ahead, and the peer's suppressed
// go-ahead (the host never needs a go-ahead, and never sends one).
bool Agrees(bool ours, unsigned char option) {
  return ours ? option == kTelnetEcho || option == kTelnetSga : option == kTelnetSga;
}

void Put(std::string& out, unsigned char verb, unsigned char option) {
  out += static_cast<char>(kTelnetIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

std::string OptionName(unsigned char option) {
  switch (option) {
    case 0:
      return "BINARY";
    case kTelnetEcho:
      return "ECHO";
    case kTelnetSga:
      return "SGA";
    case kTelnetTimingMark:
      return "TM";
    case 24:
      return "TTYPE";
    case 31:
      return "NAWS";
    case 32:
      return "TSPEED";
    case 33:
      return "LFLOW";
    case 34:
      return "LINEMODE";
    case 39:
      return "NEW-ENVIRON";
    default:
      return std::to_string(option);
  }
}

}  // namespace

std::string TelnetReader::OfferCharacterMode() {
  spoken_ = true;
  std::string out;
  for (unsigned char option : {kTelnetEcho, kTelnetSga}) {
    // An option already on or already offered is skipped, so a second call before the peer answers
    // returns nothing.
    if (us_[option] != Option::kNo) continue;
    us_[option] = Option::kWantYes;
    Put(out, kTelnetWill, option);
  }
  return out;
}

void TelnetReader::Feed(std::string_view bytes, std::vector<TelnetItem>& items) {
  auto add = [&](TelnetEvent kind, std::string_view what) {
    // The echo state is read as each item is added. Negotiate runs before its answer is added, so
    // the WILL that answers DO ECHO is already marked as echoed.
    if (items.empty() || items.back().event != kind || items.back().echoed != echoes())
      items.push_back({kind, {}, echoes()});
    items.back().data += what;
  };
  auto data = [&](char c) { add(TelnetEvent::kData, std::string_view(&c, 1)); };
  for (size_t i = 0; i < bytes.size(); ++i) {
    char ch = bytes[i];
    auto c = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kData: {
        // Data up to the next IAC in one piece: most of what users send is nothing else.
        size_t iac = std::min(bytes.find(static_cast<char>(kTelnetIac), i), bytes.size());
        if (iac > i) add(TelnetEvent::kData, bytes.substr(i, iac - i));
        // The loop's own step then moves past the IAC, or ends the loop if there was none.
        i = iac;
        if (iac < bytes.size()) state_ = State::kIac;
        break;
      }
      case State::kIac:
        // Set before Command runs, since Command may replace it with kVerb or kSb.
        state_ = State::kData;
        if (c == kTelnetIac)
          data(ch);
        else
          Command(c, items);
        break;
      case State::kVerb:
        state_ = State::kData;
        if (std::string answer = Negotiate(verb_, c); !answer.empty())
          add(TelnetEvent::kAnswer, answer);
        break;
      case State::kSb:
        // The 1024th byte still belongs to the subnegotiation. The 1025th returns the state to
        // kData and is itself dropped.
        if (c == kTelnetIac)
          state_ = State::kSbIac;
        else if (++subLength_ > kTelnetMaxSubnegotiation)
          state_ = State::kData;
        break;
      case State::kSbIac:
        if (c == kTelnetSe) {
          state_ = State::kData;
        } else if (c == kTelnetIac) {  // a data byte 255 inside the subnegotiation
          state_ = ++subLength_ > kTelnetMaxSubnegotiation ? State::kData : State::kSb;
        } else {
          // IAC and a command inside: the subnegotiation was never ended; the command counts.
          state_ = State::kData;
          Command(c, items);
        }
        break;
    }
  }
}

void TelnetReader::Command(unsigned char c, std::vector<TelnetItem>& items) {
  // Returning before spoken_ is set keeps a stray 255 in raw input from turning on telnet output.
  if (c < kTelnetSe) return;  // no command: IAC and the byte are dropped
  spoken_ = true;
  auto event = [&](TelnetEvent e) { items.push_back({e, {}, echoes()}); };
  switch (c) {
    case kTelnetIp:
    case kTelnetBrk:
      return event(TelnetEvent::kInterrupt);
    case kTelnetAo:
      return event(TelnetEvent::kAbortOutput);
    case kTelnetAyt:
      return event(TelnetEvent::kAreYouThere);
    case kTelnetEc:
      return event(TelnetEvent::kEraseChar);
    case kTelnetEl:
      return event(TelnetEvent::kEraseLine);
    case kTelnetSb:
      state_ = State::kSb;
      subLength_ = 0;
      return;
    case kTelnetWill:
    case kTelnetWont:
    case kTelnetDo:
    case kTelnetDont:
      state_ = State::kVerb;
      verb_ = c;
      return;
    default:
      // NOP and GA carry nothing; DM marks the end of an urgent Synch, whose data before it
      // has been taken as it came; SE outside a subnegotiation is stray.
      return;
  }
}

std::string TelnetReader::Negotiate(unsigned char verb, unsigned char option) {
  std::string reply;
  Note(verb, option);
  bool ours = verb == kTelnetDo || verb == kTelnetDont;
  bool on = verb == kTelnetDo || verb == kTelnetWill;
  // A timing mark keeps no state in us_, or a second DO would count as no change and go
  // unanswered.
  if (ours && option == kTelnetTimingMark) {
    // Each DO TIMING-MARK asks anew; the mark goes out after everything queued before it.
    if (on) Put(reply, kTelnetWill, kTelnetTimingMark);
    return reply;
  }
  Option& state = ours ? us_[option] : him_[option];
  unsigned char yes = ours ? kTelnetWill : kTelnetDo;
  unsigned char no = ours ? kTelnetWont : kTelnetDont;
  if (on) {
    if (state == Option::kWantYes) {
      state = Option::kYes;  // the answer to the host's offer
    } else if (state == Option::kNo && Agrees(ours, option)) {
      state = Option::kYes;
      Put(reply, yes, option);
    } else if (state == Option::kNo) {
      // The refused bit is never cleared, so repeats stay silent for the rest of the connection.
      // Each side has its own set: DO and WILL for one option can each draw one refusal.
      auto& refused = ours ? refusedUs_ : refusedHim_;
      if (!refused.test(option)) Put(reply, no, option);
      refused.set(option);
    }
  } else {
    // Only an option that was on is confirmed as off.
    if (state == Option::kYes) Put(reply, no, option);
    state = Option::kNo;  // also the refusal of the host's offer, which needs no answer
  }
  return reply;
}

void TelnetReader::Note(unsigned char verb, unsigned char option) {
  // TakeNotes clears the text but not this count, so the limit spans the connection.
  if (noted_ >= kMaxNotes) return;
  static const char* const kVerbs[] = {"WILL", "WONT", "DO", "DONT"};
  if (!notes_.empty()) notes_ += ", ";
  // The verb's distance from WILL is the index: DO is 253 - 251 = 2.
  notes_ += std::string(kVerbs[verb - kTelnetWill]) + " " + OptionName(option);
  if (++noted_ == kMaxNotes) notes_ += " (no more noted)";
}

std::string TelnetReader::TakeNotes() { return std::exchange(notes_, {}); }

std::string TelnetData(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    out += bytes[i];
    if (static_cast<unsigned char>(bytes[i]) == kTelnetIac) out += bytes[i];
    // A CR at the very end counts as bare and gets its NUL at once, so an LF in the next call
    // would come too late.
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) out += '\0';
  }
  return out;
}

// In the switch, continue means the byte belonged to the unit already begun, while break lets it
// start a new one below.
void TelnetOutput::Sent(std::string_view bytes) {
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kVerb:
        state_ = State::kUnit;
        continue;
      case State::kIac:
        state_ = IsVerb(c) ? State::kVerb : State::kUnit;
        continue;
      case State::kCr:
        state_ = State::kUnit;
        if (c == '\n' || c == '\0') continue;
        break;
      case State::kUtf8:
        if ((c & 0xC0) == 0x80) {
          if (--utf8Left_ == 0) state_ = State::kUnit;
          continue;
        }
        // The character was cut short, so this byte is looked at afresh; it may be an IAC or a CR.
        state_ = State::kUnit;
        break;
      case State::kUnit:
        break;
    }
    if (c == kTelnetIac) {
      state_ = State::kIac;
    } else if (c == '\r') {
      state_ = State::kCr;
    } else if (c >= 0xC0 && c <= 0xF7) {
      state_ = State::kUtf8;
      // Continuation bytes still to come: a lead byte of 0xE2 leaves 2.
      utf8Left_ = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    }
  }
}

std::string TelnetOutput::WithoutData(std::string_view pending) const {
  size_t keep = 0;
  auto at = [&](size_t i) {
    return i < pending.size() ? static_cast<unsigned char>(pending[i]) : 0;
  };
  switch (state_) {
    case State::kVerb:
      keep = 1;
      break;
    case State::kIac:
      // With IAC already out, a verb needs itself and its option byte; any other second byte
      // completes the pair alone.
      keep = IsVerb(at(0)) ? 2 : 1;
      break;
    case State::kCr:
      keep = !pending.empty() && (pending[0] == '\n' || pending[0] == '\0') ? 1 : 0;
      break;
    case State::kUtf8:
      while (keep < static_cast<size_t>(utf8Left_) && keep < pending.size() &&
             (at(keep) & 0xC0) == 0x80)
        ++keep;
      break;
    case State::kUnit:
      break;
  }
  // The states above may ask for more bytes than are pending, as with an empty queue after IAC
  // WILL.
  keep = std::min(keep, pending.size());
  std::string out(pending.substr(0, keep));
  for (size_t i = keep; i < pending.size();) {
    if (at(i) != kTelnetIac) {
      ++i;
    } else if (IsVerb(at(i + 1))) {
      out += pending.substr(i, 3);
      i += 3;
    } else {
      // Drops a doubled IAC or a two-byte command. For an IAC at the very end, at() gives 0, which
      // is no verb, and the step past the end stops the loop.
      i += 2;
    }
  }
  return out;
}

}  // namespace hop
