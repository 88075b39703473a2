/*
 * Checks the link lines ShowLinkList prints for one station. Records are packed into a fast file,
 * loaded into a test viewer, and the captured console text is compared as a whole, so blanks and
 * line ends count too. The load has to come first, because station numbers refer to the loaded
 * tables. One viewer can answer several times if the captured text is cleared in between.
 */
#include "viewer/core/link_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/core/fast_file.h"
#include "viewer/core/viewer_testing.h"

namespace hop {
namespace {

using test::DataDirFixture;
using test::FastFileBytes;
using test::Link;
using test::Station;
using test::TestViewer;

TEST(ShowLinkList, Columns) {
  std::vector<StationRecord> stations = {Station("QQ0AA", "JN48QM"), Station("QQ0BB", "JN48QM"),
                                         Station("QQ0CC"), Station("QQ0DDEEFF", "JN58TD"),
                                         Station("QQ0EE", "JO62QM")};
  // Code 6 has no status word, so this line ends right after the baud figure. Stand holds year,
  // then month: "0012" prints as 12/00.
  LinkRecord odd = Link(1, 4, 6, 123456);
  odd.Stand = "0012";
  std::vector<LinkRecord> links = {
      Link(1, 2, 0, 9600), Link(1, 3, 1, 1200), odd,        Link(1, 5, 5, 1234567),
      Link(2, 1),          Link(3, 1),          Link(4, 1), Link(5, 1, 2, 300)};
  DataDirFixture d(FastFileBytes(stations, links));
  TestViewer t(d);
  ASSERT_TRUE(LoadFastFile(t.v));
  // At distance 0 a dash replaces the course; a baud figure of seven digits fills its column and
  // touches the date.
  ShowLinkList(t.v, 1);
  EXPECT_EQ(t.console.data,
            "QQ0BB     JN48QM      0 km    -   02/94   9600  in Betrieb \n"
            "QQ0CC                ?? km   ??\xF8  02/94   1200  geplant \n"
            "QQ0DDEEFF JN58TD    171 km  103\xF8  12/00 123456\n"
            "QQ0EE     JO62QM    527 km   31\xF8  02/941234567  instabil \n");
  t.console.data.clear();
  ShowLinkList(t.v, 5);
  EXPECT_EQ(t.console.data, "QQ0AA     JN48QM    527 km  214\xF8  02/94    300  im Test \n");
  // Beyond the stations, and a station without links: nothing.
  t.console.data.clear();
  ShowLinkList(t.v, 6);
  ShowLinkList(t.v, 0);
  EXPECT_EQ(t.console.data, "");
}

// JO48PM lies ten degrees north of JN48QM and a twelfth of a degree west: 1111.8 km at a course
// of 359.75 degrees, printed as 360. Every status word of a link, none from code 6 on.
TEST(ShowLinkList, CourseRoundedTo360AndStatusWords) {
  struct Case {
    uint8_t status;
    std::string word;
  } cases[] = {
      {0, "  in Betrieb "}, {1, "  geplant "},  {2, "  im Test "}, {3, "  defekt "},
      {4, "  per Draht "},  {5, "  instabil "}, {6, ""},           {200, ""},
  };
  for (const Case& c : cases) {
    // The cast makes the trace show a number; a uint8_t would print as a character.
    SCOPED_TRACE(static_cast<int>(c.status));
    DataDirFixture d(FastFileBytes({Station("QQ0AA", "JN48QM"), Station("QQ0BB", "JO48PM")},
                                   {Link(1, 2, c.status, 9600), Link(2, 1)}));
    TestViewer t(d);
    ASSERT_TRUE(LoadFastFile(t.v));
    ShowLinkList(t.v, 1);
    EXPECT_EQ(t.console.data, "QQ0BB     JO48PM   1112 km  360\xF8  02/94   9600" + c.word + "\n");
  }
}

}  // namespace
}  // namespace hop
