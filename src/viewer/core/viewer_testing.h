// Helpers for the viewer's in-process tests: a hand-made fast-load file in a temporary data
// directory, a viewer over it, and a host that records every hand-over.
#pragma once
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "common/program_exit.h"
#include "common/records.h"
#include "util/e2e.h"
#include "viewer/core/viewer.h"

namespace hop::test {

struct HandOver {
  std::string text;
  int bh;  // HostLineEndFlag(text)
  int cl;  // 0 HostWrite, 1 HostWritePrompt
  bool operator==(const HandOver&) const = default;
};

inline void PrintTo(const HandOver& h, std::ostream* os) {
  *os << testing::PrintToString(h.text) << " BH=" << h.bh << " CL=" << h.cl;
}

class RecordingHost : public HostWriter {
 public:
  void HostWrite(const std::string& text) override {
    got.push_back({text, HostLineEndFlag(text), 0});
  }
  void HostWritePrompt(const std::string& text) override {
    got.push_back({text, HostLineEndFlag(text), 1});
  }
  std::vector<HandOver> got;
};

inline StationRecord Station(std::string call, std::string locator = "      ") {
  StationRecord r;
  r.Call = call + std::string(9 - call.size(), ' ');
  r.EntryNo = 0;
  r.Status = 0;
  r.Stand = "9310";
  r.Type = 0;
  r.Software = 0;
  r.Hardware = 0;
  r.UserQrg = "         ";
  r.Baud = 1200;
  r.SysOp = "      ";
  r.Locator = locator;
  return r;
}

inline LinkRecord Link(int from, int to, uint8_t status = 0, int32_t baud = 9600) {
  LinkRecord r;
  r.From = static_cast<int16_t>(from);
  r.To = static_cast<int16_t>(to);
  r.Status = status;
  r.Stand = "9402";
  r.Baud = baud;
  r.Weight = 6;
  return r;
}

// The bytes of a fast-load file; counts may be given apart from the records.
inline std::string FastFileBytes(const std::vector<StationRecord>& stations,
                                 const std::vector<LinkRecord>& links,
                                 std::optional<int> stationCount = {},
                                 std::optional<int> linkCount = {}) {
  std::string out(4, '\0');
  EncodeInt16(static_cast<int16_t>(stationCount.value_or(static_cast<int>(stations.size()))),
              reinterpret_cast<uint8_t*>(out.data()));
  EncodeInt16(static_cast<int16_t>(linkCount.value_or(static_cast<int>(links.size()))),
              reinterpret_cast<uint8_t*>(out.data() + 2));
  for (const StationRecord& s : stations) {
    uint8_t b[kStationRecordSize];
    EncodeStationRecord(s, b);
    out.append(reinterpret_cast<char*>(b), sizeof b);
  }
  for (const LinkRecord& l : links) {
    uint8_t b[kLinkRecordSize];
    EncodeLinkRecord(l, b);
    out.append(reinterpret_cast<char*>(b), sizeof b);
  }
  return out;
}

// A data directory with both lists (time stamp 1000) and a fast-load file (time stamp 2000).
class DataDirFixture {
 public:
  explicit DataDirFixture(const std::string& fast, const std::string& stationList = "") {
    WriteFile(dir / "Hopwatch.STN", stationList);
    WriteFile(dir / "Hopwatch.LNK", "");
    SetMtime(dir / "Hopwatch.STN", 1000);
    SetMtime(dir / "Hopwatch.LNK", 1000);
    WriteFile(dir / "Hopwatch.FST", fast);
    SetMtime(dir / "Hopwatch.FST", 2000);
  }
  DataFiles Files() const {
    DataFiles f;
    f.DataDir = dir.path() + "/";
    f.StationFileName = f.DataDir + "Hopwatch.STN";
    f.LinkFileName = f.DataDir + "Hopwatch.LNK";
    return f;
  }
  TempDir dir;
};

// Runs fn while `path` cannot be opened for reading: the file's mode is 000 and, for root, the
// capabilities that override file modes are out of the effective set (they stay permitted and
// come back afterwards). Returns what fn threw as ProgramExit, if anything.
template <typename Fn>
std::optional<ProgramExit> WithUnreadableFile(const std::string& path, Fn fn) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(::chmod(path.c_str(), 0), 0);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved[2] = {}, lowered[2] = {};
  bool haveCaps = syscall(SYS_capget, &header, saved) == 0;
  if (haveCaps) {
    lowered[0] = saved[0];
    lowered[1] = saved[1];
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      lowered[cap / 32].effective &= ~(1u << (cap % 32));
    EXPECT_EQ(syscall(SYS_capset, &header, lowered), 0);
  }
  std::optional<ProgramExit> caught;
  try {
    fn();
  } catch (const ProgramExit& e) {
    caught = e;
  }
  if (haveCaps) {
    EXPECT_EQ(syscall(SYS_capset, &header, saved), 0);
  }
  ::chmod(path.c_str(), st.st_mode & 07777);
  return caught;
}

// A viewer over a data directory, writing into `console` or `host`.
struct TestViewer {
  TestViewer(const DataDirFixture& d, int64_t budgetBytes = 1 << 30, bool remote = false)
      : budget(budgetBytes), v(d.Files(), budget, OutputChannel(&console, &host)) {
    v.out.RemoteMode = remote;
  }
  MemoryBudget budget;
  StringSink console;
  RecordingHost host;
  Viewer v;
};

}  // namespace hop::test
