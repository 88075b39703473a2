#include "host/telnet_terminal.h"

namespace hop {
namespace {

// hophost's answer to AYT, code page 437 with CR line ends.
constexpr std::string_view kStillHere = "\r[Ja, noch da.]\r";
constexpr std::string_view kInterrupted = "^C\r";

constexpr char kCtrlC = 0x03, kBackspace = 0x08, kCtrlU = 0x15, kEscape = 0x1B, kDelete = 0x7F;

}  // namespace

TelnetTerminal::TelnetTerminal(const UserCodec& codec, TelnetMode mode)
    : codec_(codec), mode_(mode), utf8_(!codec.charset.raw() && codec.charset.name() == "UTF-8") {
  echo_.eol = codec.eol;
}

std::string TelnetTerminal::Start() {
  return mode_ == TelnetMode::kOffer ? reader_.OfferCharacterMode() : std::string();
}

bool TelnetTerminal::Input(std::string_view bytes, std::vector<std::string>& lines,
                           std::string& out) {
  std::vector<TelnetItem> items;
  reader_.Feed(bytes, items);
  queued_ = out.size();
  bool typed = false;
  for (const TelnetItem& item : items) {
    typed = typed || item.event != TelnetEvent::kAnswer;
    if (item.event == TelnetEvent::kData)
      Data(item.data, item.echoed, lines, out);
    else
      Event(item.event, item.echoed, out, item.data);
  }
  return typed;
}

std::string TelnetTerminal::Output(std::string_view bytes) const {
  return reader_.spoken() ? TelnetData(bytes) : std::string(bytes);
}

void TelnetTerminal::Type(std::string& run, bool echo, std::vector<std::string>& lines,
                          std::string& out) {
  if (run.empty()) return;
  line_.Feed(run, lines, echo ? &echo_ : nullptr);
  run.clear();
  Echo(out);
}

std::string TelnetTerminal::WithoutMark(std::string_view data) {
  if (mark_ < 0 || !utf8_) return std::string(data);
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  size_t i = 0;
  for (; mark_ < 3 && i < data.size() && data[i] == kMark[mark_]; ++i) ++mark_;
  if (mark_ == 3) {
    mark_ = -1;
    return std::string(data.substr(i));
  }
  if (i == data.size()) return {};  // the start of a mark, or of a character: wait
  std::string all = std::string(kMark.substr(0, mark_)) + std::string(data.substr(i));
  mark_ = -1;
  return all;
}

void TelnetTerminal::Data(std::string_view bytes, bool echo, std::vector<std::string>& lines,
                          std::string& out) {
  if (!echo) escape_ = 0;
  std::string data = WithoutMark(bytes);
  if (!echo && data.find_first_of("\b\x7f") == std::string::npos) {
    // Line mode without an erase: the line as it came, in one piece.
    line_.Feed(data, lines);
    return;
  }
  std::string run;
  for (char c : data) {
    auto u = static_cast<unsigned char>(c);
    if (echo && escape_ != 0) {
      // ESC x, ESC O x, ESC [ parameters final: a key the line has no use for. A control
      // character ends the sequence and counts as itself (Enter after a stray ESC).
      if (u < 0x20) {
        escape_ = 0;
      } else {
        if (escape_ == 1)
          escape_ = c == '[' ? 2 : c == 'O' ? 3 : 0;
        else if (escape_ == 3 || u > 0x3F)
          escape_ = 0;
        continue;
      }
    }
    if (c == kBackspace || c == kDelete) {
      Type(run, echo, lines, out);
      Event(TelnetEvent::kEraseChar, echo, out, {});
    } else if (!echo || u >= 0x20 || c == '\r' || c == '\n' || c == '\0') {
      run += c;
    } else {
      Type(run, echo, lines, out);
      if (c == kCtrlC) Event(TelnetEvent::kInterrupt, echo, out, {});
      if (c == kCtrlU) Event(TelnetEvent::kEraseLine, echo, out, {});
      if (c == kEscape) escape_ = 1;
      // Other control characters (Tab, Ctrl-D, ...) are nothing a call or a menu key needs,
      // and get no echo.
    }
  }
  Type(run, echo, lines, out);
}

// The echo of this input stays, so that every key typed in character mode is shown once (the
// key typed just before a Ctrl-C in the same packet too).
void TelnetTerminal::DropQueued(std::string& out) {
  std::string kept = sent_.WithoutData(std::string_view(out).substr(0, queued_));
  out = kept + out.substr(queued_);
  queued_ = kept.size();
}

void TelnetTerminal::Event(TelnetEvent event, bool echo, std::string& out,
                           std::string_view answer) {
  switch (event) {
    case TelnetEvent::kData:
      return;
    case TelnetEvent::kAnswer:
      out += answer;  // never dropped: the client may be waiting for it
      return;
    case TelnetEvent::kInterrupt:
      // As Ctrl-C on a terminal: the line being typed and the output not yet sent go; the
      // session carries on.
      line_.Discard();
      DropQueued(out);
      if (echo) out += Output(codec_.ToUser(kInterrupted));
      return;
    case TelnetEvent::kAbortOutput:
      return DropQueued(out);
    case TelnetEvent::kAreYouThere:
      out += Output(codec_.ToUser(kStillHere));
      if (echo) out += Output(line_.current());  // the line being typed, to go on with
      return;
    case TelnetEvent::kEraseChar:
      line_.EraseChar(utf8_, echo ? &echo_ : nullptr);
      return Echo(out);
    case TelnetEvent::kEraseLine:
      line_.EraseLine(utf8_, echo ? &echo_ : nullptr);
      return Echo(out);
  }
}

}  // namespace hop
