// The host's end of a TCP user's terminal: the telnet protocol (telnet.h) taken out of what the
// user sends, the line being typed and its editing, and in character mode the echo. A client
// that never speaks telnet (nc, socat, a script) gets no protocol byte from it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "host/telnet.h"
#include "host/user_text.h"

namespace hop {

// How a user side takes telnet: not at all (the bytes count as they come), by answering what a
// client asks for, or by offering character mode at connect as well.
enum class TelnetMode { kOff, kAnswer, kOffer };

// Character mode is the client's when the host echoes (it agreed to DO ECHO): the host then
// edits the line as a terminal would. BS and DEL erase the character before them in either
// mode; in character mode Ctrl-C interrupts, Ctrl-U erases the line, and other control
// characters and escape sequences (arrow keys) are not taken into the line.
class TelnetTerminal {
 public:
  // `codec` is the user side's, and outlives the terminal.
  TelnetTerminal(const UserCodec& codec, TelnetMode mode);
  // What the host sends before anything else: the offer of character mode, or nothing.
  std::string Start();
  // Bytes the user sent. The lines they complete (the user's bytes, without the line end) go
  // to `lines`; echo and answers are appended to `out`, the user's output not yet sent, and an
  // interrupt or abort-output drops the data that was in `out` before (the echo of these bytes
  // stays). True when the user typed something (data or a key such as IP), false when the
  // bytes only spoke telnet.
  bool Input(std::string_view bytes, std::vector<std::string>& lines, std::string& out);
  // Output for the user, already in the user's charset: made telnet once the user speaks it.
  std::string Output(std::string_view bytes) const;
  // The bytes of the output that have been written.
  void Sent(std::string_view bytes) { sent_.Sent(bytes); }
  // The negotiations the user sent since the last call (telnet.h), for the log.
  std::string TakeNotes() { return reader_.TakeNotes(); }
  bool characterMode() const { return reader_.echoes(); }

 private:
  // `echo`: in character mode, as the reader says of the item.
  void Data(std::string_view data, bool echo, std::vector<std::string>& lines, std::string& out);
  // The data with a UTF-8 byte order mark at the very start taken off (a script may send a
  // file an editor wrote); empty while the start may still be one.
  std::string WithoutMark(std::string_view data);
  void Event(TelnetEvent event, bool echo, std::string& out, std::string_view answer);
  // Hands what has gathered in `run` to the line.
  void Type(std::string& run, bool echo, std::vector<std::string>& lines, std::string& out);
  // IP, AO: drops the data of the output queued before this input.
  void DropQueued(std::string& out);
  void Echo(std::string& out) {
    out += Output(echo_.bytes);
    echo_.bytes.clear();
  }

  const UserCodec& codec_;
  TelnetMode mode_;
  bool utf8_;
  TelnetReader reader_;
  TelnetOutput sent_;
  LineAssembler line_;
  LineEcho echo_;
  size_t queued_ = 0;   // the bytes of `out` queued before this input
  int mark_ = 0;        // bytes of a byte order mark at the start so far; -1 once past it
  uint8_t escape_ = 0;  // character mode, inside an escape sequence: 1 after ESC, 2 CSI, 3 SS3
};

}  // namespace hop
