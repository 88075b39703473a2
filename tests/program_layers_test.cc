// The programs' rooms: src/common/ reaches no program's room, and hophost's and hopheard's rooms
// reach nothing of each other (what both need of a software TNC lives in src/common/). Their
// tests count as well: a room's tests link its own library only.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "util/e2e.h"

namespace hop::test {
namespace {

TEST(ProgramLayers, RoomsIncludeNothingOfTheRoomsTheyMustNotReach) {
  struct Room {
    const char* dir;
    const char* forbidden;  // the includes it must not have
  } rooms[] = {
      {"src/common", R"(#include\s+"(builder|viewer|host|map|heard)/)"},
      {"src/heard", R"(#include\s+"host/)"},
      {"src/host", R"(#include\s+"heard/)"},
  };
  for (const Room& room : rooms) {
    const std::regex forbidden(room.forbidden);
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SourcePath(room.dir))) {
      std::string name = entry.path().filename().string();
      if (!entry.is_regular_file() || !(name.ends_with(".cc") || name.ends_with(".h"))) continue;
      ++files;
      std::string text = ReadFile(entry.path().string());
      std::smatch m;
      EXPECT_FALSE(std::regex_search(text, m, forbidden))
          << entry.path().string() << ": " << m.str();
    }
    EXPECT_GT(files, 0) << room.dir;
  }
}

}  // namespace
}  // namespace hop::test
