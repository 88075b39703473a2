// The viewer's layers: core/ and geo/ reach nothing above them (route/, remote/, the program's
// top beside main.cc); only the top and the layers above core/ may reach up to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "util/e2e.h"

namespace hop::test {
namespace {

TEST(ViewerLayers, CoreAndGeoIncludeNothingAbove) {
  const std::regex upward(R"(#include\s+"viewer/(route/|remote/|viewer_main))");
  int files = 0;
  for (const char* layer : {"src/viewer/core", "src/viewer/geo"}) {
    for (const auto& entry : std::filesystem::directory_iterator(SourcePath(layer))) {
      std::string name = entry.path().filename().string();
      if (name.ends_with("_test.cc")) continue;
      ++files;
      std::string text = ReadFile(entry.path().string());
      std::smatch m;
      EXPECT_FALSE(std::regex_search(text, m, upward)) << layer << "/" << name << ": " << m.str();
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace hop::test
