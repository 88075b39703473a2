// The viewer's side of the host terminal interface: registration record, the five registration
// calls, the output routine (HostWrite, HostWritePrompt) and the four entry stubs. It knows
// nothing of stations or menus; the calls reach the host through a HostLink.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/host_frames.h"
#include "viewer/core/output_channel.h"

namespace hop {

// How the interface reaches the host: INT 2Fh calls and far calls of the output routine.
class HostLink {
 public:
  virtual ~HostLink() = default;
  // One INT 2Fh call; nullopt when nothing answers.
  virtual std::optional<AnswerFrame> Call(const CallFrame& call) = 0;
  virtual void Output(const OutputFrame& output) = 0;
  // Why the session ends, to a host that takes it; nothing by default.
  virtual void End(const EndFrame& end) { (void)end; }
};

// Offsets of the four entry stubs in the viewer's segment, as the record names them.
inline constexpr uint16_t EntryStubOffset(int slot) { return static_cast<uint16_t>(0x10 * slot); }

class HostInterface : public HostWriter {
 public:
  using Procedure = std::function<void()>;
  using LineProcedure = std::function<void(const std::string&)>;

  // Interface initialisation: registration number 0, the record all zero.
  HostInterface(HostLink& link, uint16_t processSegment)
      : link_(link), processSegment_(processSegment) {}

  // True when all five calls answered 4750h; stops at the first that does not.
  bool RegisterWithHost(Procedure sessionStart, LineProcedure line, Procedure third,
                        Procedure fourth);

  void HostWrite(const std::string& text) override;        // CL = 0
  void HostWritePrompt(const std::string& text) override;  // CL = 1
  // Tells the host why the session ends (English, for its log), when its install check gave an
  // interface version that takes it; called before the entry returns SessionEndFlag 1.
  void HostEndSession(const std::string& reason);

  // The entry stub of slot 1..4: runs that slot's procedure (if any) and returns BL =
  // SessionEndFlag; slot 4 returns nothing.
  std::optional<uint8_t> CallEntry(int slot, const std::string& text = {});

  uint8_t SessionEndFlag = 0;

  const RegistrationRecord& record() const { return record_; }
  uint8_t registrationNumber() const { return registrationNumber_; }
  uint32_t outputRoutine() const { return outputRoutine_; }

 private:
  // One call; true when it answered 4750h. `kept` receives ES:BX of an answer.
  bool CallHost(uint16_t ax, uint32_t* kept, std::optional<AnswerFrame>* answer = nullptr);
  void Write(const std::string& text, uint8_t cl);

  HostLink& link_;
  uint16_t processSegment_;
  RegistrationRecord record_;
  uint8_t registrationNumber_ = 0;
  uint32_t outputRoutine_ = 0;
  uint32_t addressDF02_ = 0, addressDF01_ = 0, addressDF05_ = 0;
  uint8_t installBH_ = 0, installBL_ = 0;
  Procedure sessionStart_, third_, fourth_;
  LineProcedure line_;
};

}  // namespace hop
