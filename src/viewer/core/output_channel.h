// The viewer's output channel: on the console (RemoteMode off) lines go to standard output; in
// remote mode texts are built in OutputBuffer (at most 255 characters, the rest is cut off and
// lost) and handed to the host terminal program.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/console.h"

namespace hop {

inline constexpr size_t kOutputBufferSize = 255;

// The host terminal program's output routine as the viewer sees it.
class HostWriter {
 public:
  virtual ~HostWriter() = default;
  virtual void HostWrite(const std::string& text) = 0;        // CL = 0
  virtual void HostWritePrompt(const std::string& text) = 0;  // CL = 1
};

// BH of a hand-over: 0 when the text's last character is a carriage return, 1 otherwise (an
// empty text included).
inline uint8_t HostLineEndFlag(std::string_view text) {
  return !text.empty() && text.back() == '\r' ? 0 : 1;
}

class OutputChannel {
 public:
  OutputChannel(OutputSink* console, HostWriter* host) : console_(console), host_(host) {}

  bool RemoteMode = false;
  std::string OutputBuffer;

  // Console: the text and a line end.
  void Line(std::string_view text = {});
  // Console: the text without a line end.
  void Text(std::string_view text);

  // Remote: appends to OutputBuffer; what would pass 255 characters is cut off.
  void Append(std::string_view text);
  // Remote: OutputBuffer := text (cut at 255).
  void Replace(std::string_view text);
  // Remote: hands OutputBuffer to the host with HostWrite and empties it.
  void Send();
  // Remote: hands OutputBuffer to the host and keeps it.
  void SendKeep();
  // Remote: hands a text to the host as a prompt (the buffer is not touched).
  void SendPrompt(const std::string& text);
  void Clear() { OutputBuffer.clear(); }

  void set_host(HostWriter* host) { host_ = host; }
  OutputSink* console() const { return console_; }

 private:
  OutputSink* console_;
  HostWriter* host_;
};

}  // namespace hop
