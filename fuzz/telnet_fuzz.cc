// The telnet side of a TCP user: the reader and the terminal over what a client sends, split
// into reads anywhere, with the host's output between the reads written in part. Input: the
// first byte picks the user side (bit 0: CP437 with CR, else UTF-8 with CR LF; bit 1: character
// mode offered at connect), the second where the reads are cut; the rest is what the client
// sends.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/telnet_terminal.h"

namespace {

const hop::UserCodec& Codec(bool cp437) {
  // Built once, as hophost builds them once: their tables cost more than an input.
  static const hop::UserCodec utf8;
  static const hop::UserCodec dos = [] {
    hop::UserCodec c;
    c.charset = hop::ConsoleCharset::Named("CP437");
    c.eol = "\r";
    return c;
  }();
  return cp437 ? dos : utf8;
}

struct Run {
  std::vector<std::string> lines;
  std::string wire;  // everything written to the client, in order
  std::string out;   // written not yet
};

// Feeds `in` in reads of `step` bytes (all at once for 0). After each read the host says a
// line and writes `written` of every 4 bytes queued (all of them for 4).
Run Feed(const hop::UserCodec& codec, hop::TelnetMode mode, std::string_view in, size_t step,
         size_t written) {
  hop::TelnetTerminal t(codec, mode);
  Run r;
  r.out = t.Start();
  auto write = [&](size_t n) {
    n = std::min(n, r.out.size());
    t.Sent(std::string_view(r.out).substr(0, n));
    r.wire += r.out.substr(0, n);
    r.out.erase(0, n);
  };
  for (size_t at = 0; at < in.size();) {
    size_t n = step == 0 ? in.size() : std::min(step, in.size() - at);
    t.Input(in.substr(at, n), r.lines, r.out);
    at += n;
    if (written < 4) r.out += t.Output(codec.ToUser("\rHallo \xff\x84\r"));
    write((r.out.size() * written + 3) / 4);
  }
  write(r.out.size());
  return r;
}

// Every IAC on the wire begins IAC IAC or a negotiation of three bytes, and the wire does not
// end inside one: nothing the host dropped cut a command in two.
bool WholeTelnet(const std::string& wire) {
  for (size_t i = 0; i < wire.size(); ++i) {
    if (static_cast<unsigned char>(wire[i]) != hop::kTelnetIac) continue;
    if (i + 1 >= wire.size()) return false;
    auto next = static_cast<unsigned char>(wire[i + 1]);
    if (next == hop::kTelnetIac) {
      ++i;
    } else if (next >= hop::kTelnetWill && next <= hop::kTelnetDont && i + 2 < wire.size()) {
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const hop::UserCodec& codec = Codec(data[0] & 1);
  hop::TelnetMode mode = (data[0] & 2) ? hop::TelnetMode::kOffer : hop::TelnetMode::kAnswer;
  size_t step = data[1] % 17;
  std::string_view in(reinterpret_cast<const char*>(data + 2), size - 2);

  Run whole = Feed(codec, mode, in, 0, 4);
  for (const std::string& line : whole.lines)
    if (line.size() > hop::kUserLineBytes) std::abort();
  // Nothing a client sends makes the host send much more: echo, answers, the AYT text.
  if (whole.wire.size() > 32 * in.size() + 16) std::abort();
  // However the reads fall, the same lines and the same bytes back, when all is written.
  Run split = Feed(codec, mode, in, step, 4);
  if (split.lines != whole.lines || split.wire != whole.wire) std::abort();
  // Output written in part and dropped by IP or AO: the lines stay, the wire stays telnet.
  Run partly = Feed(codec, mode, in, step, data[1] % 4);
  if (partly.lines != whole.lines) std::abort();
  if (mode == hop::TelnetMode::kOffer && !WholeTelnet(partly.wire)) std::abort();
  return 0;
}
