/*
 * Passes text to two optional targets: console text goes out at once, while host text is gathered
 * in one bounded buffer until it is handed over.
 */
#include "viewer/core/output_channel.h"

namespace hop {

void OutputChannel::Line(std::string_view text) {
  if (console_ == nullptr) return;
  console_->Write(text);
  console_->Write("\n");
}

void OutputChannel::Text(std::string_view text) {
  if (console_ != nullptr) console_->Write(text);
}

void OutputChannel::Append(std::string_view text) {
  // OutputBuffer must not already exceed 255 characters, or this unsigned subtraction wraps.
  size_t room = kOutputBufferSize - OutputBuffer.size();
  OutputBuffer.append(text.substr(0, room));
}

void OutputChannel::Replace(std::string_view text) {
  OutputBuffer.clear();
  Append(text);
}

void OutputChannel::Send() {
  SendKeep();
  OutputBuffer.clear();
}

void OutputChannel::SendKeep() {
  if (host_ != nullptr) host_->HostWrite(OutputBuffer);
}

void OutputChannel::SendPrompt(const std::string& text) {
  if (host_ != nullptr) host_->HostWritePrompt(text.substr(0, kOutputBufferSize));
}

}  // namespace hop
