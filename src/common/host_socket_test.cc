/*
 * Checks the choice of the socket path, the rules for the private directory, and frame reading
 * over a real socket pair. The path is tested with a map in place of the environment, the
 * directory check with real files of various modes in a temporary directory. The frame test
 * watches what stays in the socket after a read as closely as what comes out.
 */
#include "common/host_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "util/e2e.h"

namespace hop {
namespace {

TEST(HostSocketPath, EnvironmentFirstThenRuntimeDirThenTmp) {
  using Vars = std::map<std::string, std::string>;
  std::string dir = "/tmp/hophost-" + std::to_string(getuid());
  std::string tmp = dir + "/hophost.sock";
  struct Case {
    Vars vars;
    std::string path;
  } cases[] = {
      {{{"HOPHOST", "/x/h.sock"}, {"XDG_RUNTIME_DIR", "/run/user/7"}}, "/x/h.sock"},
      {{{"XDG_RUNTIME_DIR", "/run/user/7"}}, "/run/user/7/hophost.sock"},
      {{}, tmp},
  };
  for (const auto& c : cases) {
    // Reports a missing name as nullopt, as HostSocketPath expects; a value found is used as it
    // stands.
    auto get = [&](const char* name) -> std::optional<std::string> {
      auto it = c.vars.find(name);
      if (it == c.vars.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(HostSocketPath(get), c.path);
  }
  // Only the last default lies in the private directory that both programs check.
  EXPECT_EQ(PrivateSocketDirOf(tmp), dir);
  EXPECT_EQ(PrivateSocketDirOf("/run/user/7/hophost.sock"), "");
  // The right directory is not enough; the file name must match as well.
  EXPECT_EQ(PrivateSocketDirOf(dir + "/other.sock"), "");
}

TEST(CheckPrivateSocketDir, OnlyOwnDirectoriesNobodyElseMayWriteTo) {
  test::TempDir t;
  std::string uid = std::to_string(geteuid());
  struct Case {
    std::string name;
    mode_t mode;  // 0: a regular file
    std::string why;
  } cases[] = {
      {"private", 0700, ""},
      {"readable", 0755, ""},
      {"group", 0770, " may be written by other users (mode 0770)"},
      {"everybody", 01777, " may be written by other users (mode 1777)"},
      {"file", 0, " is not a directory"},
  };
  for (const Case& c : cases) {
    std::string path = t / c.name;
    if (c.mode == 0) {
      test::WriteFile(path, "");
    } else {
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
      // The umask may take bits away from mkdir's mode, so chmod sets the exact one, including the
      // sticky bit of 01777.
      ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    }
    EXPECT_EQ(CheckPrivateSocketDir(path), c.why.empty() ? "" : path + c.why) << c.name;
  }
  // The link's target passed above, so the refusal can only come from the link itself.
  ASSERT_EQ(symlink((t / "private").c_str(), (t / "link").c_str()), 0);
  EXPECT_EQ(CheckPrivateSocketDir(t / "link"), t / "link" + " is not a directory");
  EXPECT_EQ(CheckPrivateSocketDir(t / "none"), t / "none" + ": No such file or directory");
  // Only root can give a directory away, so other users skip this part. The mode is still 0700,
  // which leaves the owner as the only reason to refuse.
  if (geteuid() == 0) {
    ASSERT_EQ(chown((t / "private").c_str(), 65534, 65534), 0);
    EXPECT_EQ(CheckPrivateSocketDir(t / "private"),
              t / "private" + " belongs to user 65534, not to user " + uid);
  }
}

TEST(ReadFrame, ReadsOneFrameAtATimeAndNeverPastIt) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  // Both frames are sent in one go; had the first read taken more than its own bytes, the second
  // would fail.
  std::string two = EncodeFrame(ReturnFrame{1}) + EncodeFrame(OutputFrame{0, 2, 0, "x\r"});
  ASSERT_TRUE(WriteAllBytes(sv[0], two));
  ReadResult a = ReadFrame(sv[1], 1000);
  ASSERT_EQ(a.status, ReadStatus::kFrame);
  EXPECT_EQ(std::get<ReturnFrame>(a.frame), ReturnFrame{1});
  ReadResult b = ReadFrame(sv[1], 1000);
  ASSERT_EQ(b.status, ReadStatus::kFrame);
  EXPECT_EQ(std::get<OutputFrame>(b.frame), (OutputFrame{0, 2, 0, "x\r"}));
  // Half a frame, then silence: the wait is bounded.
  ASSERT_TRUE(WriteAllBytes(sv[0], EncodeFrame(ReturnFrame{0}).substr(0, 2)));
  // Two of the three header bytes have arrived and the peer is still open, so nothing but the
  // deadline can end this read.
  EXPECT_EQ(ReadFrame(sv[1], 50).status, ReadStatus::kTimeout);
  // A new pair is needed, because the read that timed out has already taken part of a frame.
  close(sv[0]);
  close(sv[1]);
  // A header no frame can have is refused before anything more is read: the bytes after it stay.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  // The length 7 covers 3 header bytes, which announce 0xFFFF = 65535 bytes of payload, and the 4
  // letters that must remain.
  ASSERT_TRUE(WriteAllBytes(sv[0], std::string("\x04\xFF\xFFrest", 7)));
  EXPECT_EQ(ReadFrame(sv[1], 1000).status, ReadStatus::kBad);
  char rest[8] = {};
  EXPECT_EQ(read(sv[1], rest, sizeof rest), 4);
  EXPECT_EQ(std::string(rest), "rest");
  close(sv[0]);
  close(sv[1]);
}

}  // namespace
}  // namespace hop
