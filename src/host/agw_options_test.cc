// hophost's radio options as parsed: the TNC's address, the call, and what they change.
#include <gtest/gtest.h>

#include "host/host_options.h"

namespace hop {
namespace {

TEST(AgwOptions, TheAddressTheCallAndTheirDefaults) {
  ParsedHostOptions p =
      ParseHostOptions({"--agw", "[::1]:8000", "--agw-call", "qq9hop-0", "--paclen", "256"}, "s");
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.agwHost, "::1");
  EXPECT_EQ(p.options.agwPort, "8000");
  EXPECT_EQ(p.options.agwCall, "QQ9HOP");
  EXPECT_EQ(p.options.paclen, 256u);
  // On the air the host is known by the call it registered, unless --call says otherwise.
  EXPECT_EQ(p.options.hostCall, "QQ9HOP");
  EXPECT_EQ(p.options.agw.eol, "\r");
  EXPECT_TRUE(p.options.agw.charset.raw());
  ParsedHostOptions q = ParseHostOptions(
      {"--call", "QQ9NOD", "--agw", "localhost:8000", "--agw-call", "QQ9HOP-2", "--stdio", "QQ1A"},
      "s");
  ASSERT_EQ(q.error, "");
  EXPECT_EQ(q.options.hostCall, "QQ9NOD");
  EXPECT_EQ(q.options.agwCall, "QQ9HOP-2");
  EXPECT_EQ(q.options.paclen, 128u);
}

}  // namespace
}  // namespace hop
