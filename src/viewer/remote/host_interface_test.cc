/*
 * Drives HostInterface against a fake host that records calls and outputs. The tests cover the
 * order of the registration calls, the record they carry, the registers of each output and the
 * entry stubs. Most of them register first, because the registration number and the procedures are
 * set there.
 */
#include "viewer/remote/host_interface.h"

#include <gtest/gtest.h>

#include <vector>

namespace hop {
namespace {

// A host that answers the registration calls, refusing the n-th (1-based; 0 refuses none),
// and records every call and every output.
class FakeHost : public HostLink {
 public:
  // A silent host records the call but gives no answer, which differs from an answer whose AX
  // refuses.
  explicit FakeHost(int refuse = 0, bool silent = false) : refuse_(refuse), silent_(silent) {}
  std::optional<AnswerFrame> Call(const CallFrame& call) override {
    calls.push_back(call);
    if (silent_) return std::nullopt;
    AnswerFrame a;
    // The call has already been added to the list, so its size is the 1-based number of the
    // current call.
    a.AX = static_cast<int>(calls.size()) == refuse_ ? 0xDFFF : kHostPresent;
    a.ES = 0x2000;
    // BX carries the call number, so a stored address shows which answer it came from.
    a.BX = static_cast<uint16_t>(calls.size());
    if (call.AX == kInstallCheck) a.BH = 'G', a.BL = 'P';
    if (call.AX == kRegister) a.CL = 7;
    return a;
  }
  void Output(const OutputFrame& out) override { outputs.push_back(out); }
  std::vector<CallFrame> calls;
  std::vector<OutputFrame> outputs;

 private:
  int refuse_;
  bool silent_;
};

std::vector<uint16_t> Functions(const FakeHost& host) {
  std::vector<uint16_t> result;
  for (const auto& c : host.calls) result.push_back(c.AX);
  return result;
}

// The numbers are spelled out here, so a changed constant in the code under test makes the
// comparison fail.
const std::vector<uint16_t> kOrder = {0xDFFF, 0xDF02, 0xDF00, 0xDF01, 0xDF05};

// Slots 1 and 2 get procedures that do nothing; slots 3 and 4 stay empty.
bool Register(HostInterface& iface) {
  return iface.RegisterWithHost([] {}, [](const std::string&) {}, nullptr, nullptr);
}

TEST(RegisterWithHost, RunsTheFiveCallsInOrderAndStopsAtTheFirstRefusal) {
  for (int refuse = 0; refuse <= 5; ++refuse) {
    FakeHost host(refuse);
    HostInterface iface(host, 0x4321);
    EXPECT_EQ(Register(iface), refuse == 0) << refuse;
    // The refused call itself is counted: with refuse = 3, three calls are made and the last two
    // are left out.
    size_t made = refuse == 0 ? 5 : static_cast<size_t>(refuse);
    EXPECT_EQ(Functions(host), std::vector<uint16_t>(kOrder.begin(), kOrder.begin() + made))
        << refuse;
    // Only the registration call carries the record.
    for (const auto& c : host.calls) EXPECT_EQ(c.Record.has_value(), c.AX == kRegister);
  }
}

TEST(RegisterWithHost, AHostThatDoesNotAnswerRefuses) {
  FakeHost host(0, /*silent=*/true);
  HostInterface iface(host, 1);
  EXPECT_FALSE(Register(iface));
  EXPECT_EQ(Functions(host), std::vector<uint16_t>{0xDFFF});
}

TEST(RegisterWithHost, RecordNamesTheProcessAndOnlyTheSuppliedSlots) {
  FakeHost host;
  HostInterface iface(host, 0x4321);
  ASSERT_TRUE(Register(iface));
  // Registration is the third call, hence index 2. The record is present there, as only that call
  // carries one.
  const RegistrationRecord& rec = *host.calls[2].Record;
  EXPECT_EQ(rec.ProcessSegment, 0x4321);
  EXPECT_EQ(rec.Entry[0], FarAddress(0x4321, EntryStubOffset(1)));
  EXPECT_EQ(rec.Entry[1], FarAddress(0x4321, EntryStubOffset(2)));
  EXPECT_EQ(rec.Entry[2], 0u);
  EXPECT_EQ(rec.Entry[3], 0u);
  EXPECT_NE(rec.Entry[0], rec.Entry[1]);
  EXPECT_EQ(iface.registrationNumber(), 7);
  // The output routine's address must come from the third answer, hence offset 3.
  EXPECT_EQ(iface.outputRoutine(), FarAddress(0x2000, 3));

  FakeHost none;
  HostInterface bare(none, 0x4321);
  ASSERT_TRUE(bare.RegisterWithHost(nullptr, nullptr, nullptr, nullptr));
  // With no procedures at all, registration still succeeds and all four entries stay 0.
  EXPECT_EQ(none.calls[2].Record->Entry, (std::array<uint32_t, 4>{}));
}

TEST(HostWrite, SetsLineEndFlagRegistrationNumberAndPromptFlag) {
  FakeHost host;
  HostInterface iface(host, 1);
  ASSERT_TRUE(Register(iface));
  // BH is 0 only when the last character is "\r", so empty text and "\r\n" both give 1. The 7
  // expected in BL is the number the fake host assigned in CL.
  struct Case {
    std::string text;
    bool prompt;
    uint8_t bh, cl;
  } cases[] = {
      {"\rLine\r", false, 0, 0}, {"\r", false, 0, 0},          {"text", false, 1, 0},
      {"", false, 1, 0},         {"\r%c de %y >", true, 1, 1}, {"", true, 1, 1},
      {"x\r", true, 0, 1},       {"\r\n", false, 1, 0},
  };
  for (const auto& c : cases) {
    host.outputs.clear();
    c.prompt ? iface.HostWritePrompt(c.text) : iface.HostWrite(c.text);
    ASSERT_EQ(host.outputs.size(), 1u);
    EXPECT_EQ(host.outputs[0], (OutputFrame{c.bh, 7, c.cl, c.text})) << c.text;
  }
}

// The procedures set the flag themselves, and the stubs must return the value it has afterwards.
// Since "Q\r" leaves it at 1, slot 3, which has no procedure, still returns 1, while slot 4 runs
// its procedure but returns nothing.
TEST(EntryStubs, CallTheirProcedureAndReturnTheSessionEndFlag) {
  FakeHost host;
  HostInterface iface(host, 1);
  std::vector<std::string> seen;
  ASSERT_TRUE(iface.RegisterWithHost(
      [&] {
        seen.push_back("start");
        iface.SessionEndFlag = 0;
      },
      [&](const std::string& line) {
        seen.push_back("line " + line);
        iface.SessionEndFlag = line == "Q\r" ? 1 : 0;
      },
      nullptr, [&] { seen.push_back("fourth"); }));
  EXPECT_EQ(iface.CallEntry(1), std::optional<uint8_t>(0));
  EXPECT_EQ(iface.CallEntry(2, "I\r"), std::optional<uint8_t>(0));
  EXPECT_EQ(iface.CallEntry(2, "Q\r"), std::optional<uint8_t>(1));
  EXPECT_EQ(iface.CallEntry(3), std::optional<uint8_t>(1));  // no procedure: the flag as it is
  EXPECT_EQ(iface.CallEntry(4), std::nullopt);
  EXPECT_EQ(seen, (std::vector<std::string>{"start", "line I\r", "line Q\r", "fourth"}));
}

}  // namespace
}  // namespace hop
