/*
 * Checks the three helpers with fixed inputs, mostly at the edges of what they accept. The two
 * table tests print the input text on a mismatch and go on with the next case.
 */
#include "common/agw_call.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

// The limits are met from both sides: six characters pass and seven fail, SSID 15 passes and 16
// fails. "QQ9-1-2" is split at its first dash, so the SSID "1-2" is too long.
TEST(AgwCall, TakesAx25CallsOnly) {
  struct Case {
    const char* text;
    const char* call;  // nullptr: refused
  } cases[] = {
      {"QQ9HOP", "QQ9HOP"},
      {"qq9hop-1", "QQ9HOP-1"},
      {"QQ9HOP-15", "QQ9HOP-15"},
      {"QQ9HOP-0", "QQ9HOP"},
      {"Q", "Q"},
      {"QQ9HOPX", nullptr},
      {"QQ9-16", nullptr},
      {"QQ9-01", nullptr},
      {"QQ9-", nullptr},
      {"-1", nullptr},
      {"QQ9/P", nullptr},
      {"", nullptr},
      {"QQ9 HOP", nullptr},
      {"QQ9-1-2", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> got = CheckAgwCall(c.text);
    // The branch is needed because a std::string must not be built from a null pointer.
    if (c.call)
      EXPECT_EQ(got, std::optional<std::string>(c.call)) << c.text;
    else
      EXPECT_EQ(got, std::nullopt) << c.text;
  }
}

// hophost's --agw and hopheard's --agw and --kiss take the TNC's address alike.
TEST(TncAddress, HostAndPortSplitAtTheLastColon) {
  struct Case {
    const char* text;
    const char* host;  // nullptr: refused
    const char* port;
  } cases[] = {
      {"localhost:8000", "localhost", "8000"},
      {"[::1]:8000", "::1", "8000"},
      {"::1:8000", "::1", "8000"},
      {"10.0.0.2:65535", "10.0.0.2", "65535"},
      {"10.0.0.2:1", "10.0.0.2", "1"},
      {"localhost", nullptr, nullptr},
      {":8000", nullptr, nullptr},
      {"localhost:", nullptr, nullptr},
      {"localhost:0", nullptr, nullptr},
      {"localhost:65536", nullptr, nullptr},
      {"localhost:-1", nullptr, nullptr},
      {"localhost:+80", nullptr, nullptr},
      {"localhost:80x", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::string host = "?", port = "?";
    bool ok = SplitTncAddress(c.text, host, port);
    EXPECT_EQ(ok, c.host != nullptr) << c.text;
    // The outputs are compared only on success, since a refused address may have changed them:
    // "localhost:0" leaves "localhost" in host.
    if (ok && c.host) {
      EXPECT_EQ(host, c.host) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
}

TEST(TncText, PrintableAsciiOnlyAndAtMost200Characters) {
  // The explicit length 9 carries the text past its inner NUL, where a plain C string would end;
  // it also takes in the literal's closing NUL, which is dropped too.
  EXPECT_EQ(PrintableTncText(std::string("ab\r\ncd\0e", 9)), "abcde");
  EXPECT_EQ(PrintableTncText("\x01x\x7F\xFF~ "), "?x??~ ");
  // The cut comes first: what is dropped from the first 200 bytes is not made up from behind.
  EXPECT_EQ(PrintableTncText(std::string(199, 'a') + "\r" + "bbb"), std::string(199, 'a'));
  EXPECT_EQ(PrintableTncText(std::string(300, 'a')), std::string(200, 'a'));
}

}  // namespace
}  // namespace hop
