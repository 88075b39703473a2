/*
 * Tests two parts of the page writer: the escaping of JSON for a script element, and the weak
 * points' switch with its counts and start state. The second runs small networks through the weak
 * point search and the SVG drawing, then looks for the exact markup in the finished page.
 */
#include "map/html_page.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "map/map_testing.h"
#include "map/weak_points.h"

namespace hop {
namespace {

using test::Station;

TEST(ScriptSafeJson, NoTagCanEndTheScript) {
  EXPECT_EQ(ScriptSafeJson(R"({"a":"</script><b>"})"), R"({"a":"\u003c/script>\u003cb>"})");
}

// The page's switch counts the weak points: one bridge is "1 Brücke", any other number
// "Brücken"; it is on at the start only when asked for.
TEST(RenderHtmlPage, WeakPointsSwitchCountsAndStartsAsAsked) {
  // With three stations, a single link leaves C alone and has no critical station, the chain A-B-C
  // makes B critical, and the closed triangle has neither critical stations nor bridges.
  struct Case {
    std::vector<std::pair<int, int>> links;
    std::string counted;
  } cases[] = {
      {{{0, 1}},
       "(0 kritisch, 1 Br\xC3\xBC"
       "cke)"},
      {{{0, 1}, {1, 2}},
       "(1 kritisch, 2 Br\xC3\xBC"
       "cken)"},
      {{{0, 1}, {1, 2}, {2, 0}},
       "(0 kritisch, 0 Br\xC3\xBC"
       "cken)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counted);
    MapNetwork n;
    n.stations = {Station("A", 9, 48, 0), Station("B", 10, 48, 0), Station("C", 11, 48, 0)};
    for (auto [a, b] : c.links) n.links.push_back(MapLink{a, b, 0, "9402", 9600, 6, 74.0});
    WeakPoints weak = FindWeakPoints(n);
    SvgMap map = RenderSvgMap(n, nullptr);
    for (bool on : {false, true}) {
      std::string page = RenderHtmlPage(n, map, nullptr, weak, on);
      // The ">" follows directly, so a stray " checked" makes the search fail when the switch
      // should be off.
      EXPECT_NE(page.find(std::string("<input type=\"checkbox\" id=\"schwach\"") +
                          (on ? " checked" : "") + "> Schwachstellen zeigen " + c.counted),
                std::string::npos)
          << page.substr(page.find("<label id=\"schalter\">"), 200);
    }
  }
}

}  // namespace
}  // namespace hop
