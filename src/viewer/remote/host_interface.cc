/*
 * Registers the viewer with a host through a HostLink and then carries traffic both ways: texts go
 * out as output frames, and the host's entry calls run the stored procedures. RegisterWithHost has
 * to succeed first, because it stores those procedures and learns the registration number that
 * Write puts into its frames.
 */
#include "viewer/remote/host_interface.h"

namespace hop {

bool HostInterface::CallHost(uint16_t ax, uint32_t* kept, std::optional<AnswerFrame>* answer) {
  CallFrame call{ax, std::nullopt};
  if (ax == kRegister) call.Record = record_;
  std::optional<AnswerFrame> a = link_.Call(call);
  // Without an answer, kept and answer stay untouched, so the caller's earlier values survive.
  if (!a) return false;
  if (kept != nullptr) *kept = FarAddress(a->ES, a->BX);
  if (answer != nullptr) *answer = a;
  return a->AX == kHostPresent;
}

bool HostInterface::RegisterWithHost(Procedure sessionStart, LineProcedure line, Procedure third,
                                     Procedure fourth) {
  sessionStart_ = std::move(sessionStart);
  line_ = std::move(line);
  third_ = std::move(third);
  fourth_ = std::move(fourth);

  // Starting from a fresh record leaves the entry of a missing procedure at its initial value;
  // slot 3, if present, gets offset 0x30.
  record_ = RegistrationRecord{};
  record_.ProcessSegment = processSegment_;
  bool present[4] = {bool(sessionStart_), bool(line_), bool(third_), bool(fourth_)};
  for (int slot = 1; slot <= 4; ++slot)
    if (present[slot - 1])
      record_.Entry[slot - 1] = FarAddress(processSegment_, EntryStubOffset(slot));

  std::optional<AnswerFrame> check;
  if (!CallHost(kInstallCheck, nullptr, &check)) return false;
  installBH_ = check->BH;
  installBL_ = check->BL;

  // Each answer's ES:BX is kept even when its AX refuses; nothing later is asked then.
  if (!CallHost(kHostCallDF02, &addressDF02_)) return false;
  std::optional<AnswerFrame> reg;
  uint32_t output = outputRoutine_;
  bool accepted = CallHost(kRegister, &output, &reg);
  if (reg) {
    outputRoutine_ = output;
    registrationNumber_ = reg->CL;
  }
  if (!accepted) return false;
  if (!CallHost(kHostCallDF01, &addressDF01_)) return false;
  return CallHost(kHostCallDF05, &addressDF05_);
}

void HostInterface::Write(const std::string& text, uint8_t cl) {
  OutputFrame out;
  // Cut first, so that the line-end flag describes the text really sent.
  out.Text = text.substr(0, kMaxHostText);
  out.BH = HostLineEndFlag(out.Text);
  out.BL = registrationNumber_;
  out.CL = cl;
  link_.Output(out);
}

void HostInterface::HostEndSession(const std::string& reason) {
  if (TakesEndFrames(installBH_, installBL_)) link_.End(EndFrame{reason.substr(0, kMaxHostText)});
}

void HostInterface::HostWrite(const std::string& text) { Write(text, 0); }
void HostInterface::HostWritePrompt(const std::string& text) { Write(text, 1); }

// The flag is read after the procedure has run, so a procedure can end the session by setting it.
// Slot 4 gives no value, and the serving loop then sends no return frame.
std::optional<uint8_t> HostInterface::CallEntry(int slot, const std::string& text) {
  switch (slot) {
    case 1:
      if (sessionStart_) sessionStart_();
      return SessionEndFlag;
    case 2:
      if (line_) line_(text.substr(0, kMaxHostText));
      return SessionEndFlag;
    case 3:
      if (third_) third_();
      return SessionEndFlag;
    case 4:
      if (fourth_) fourth_();
      return std::nullopt;
  }
  return SessionEndFlag;
}

}  // namespace hop
