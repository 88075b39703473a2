// The host's side towards its remote users: the byte stream split into lines, each line
// converted to code page 437, the call check, the prompt placeholders and the way back to the
// user's bytes, for both user sides (TCP: UTF-8 and CR LF; standard input: CP437 and CR).
// Input: first byte picks the side, the rest is what the user sends.
#include <cstdint>
#include <cstdlib>

#include "host/user_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Built once, as hophost builds them once per user: their tables cost more than a line.
  static const hop::UserCodec tcp;
  static const hop::UserCodec stdio = [] {
    hop::UserCodec c;
    c.charset = hop::ConsoleCharset::Named("CP437");
    c.eol = "\r";
    return c;
  }();
  const hop::UserCodec& codec = (data[0] & 1) ? stdio : tcp;
  hop::LineAssembler lines;
  std::vector<std::string> got;
  // Fed in two pieces, as reads may split the stream anywhere.
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t cut = in.size() / 2;
  lines.Feed(in.substr(0, cut), got);
  lines.Feed(in.substr(cut), got);
  for (const std::string& raw : got) {
    if (raw.size() > hop::kUserLineBytes) std::abort();
    std::string text = codec.FromUser(raw);
    if (text.size() > hop::kUserLineChars) std::abort();
    std::optional<std::string> call = hop::CheckCallSign(text);
    if (call && (call->empty() || call->size() > 9)) std::abort();
    std::string prompt = hop::ExpandPrompt(text, call.value_or("QQ0AA"), "QQ0HOST");
    codec.ToUser(prompt);
  }
  return 0;
}
