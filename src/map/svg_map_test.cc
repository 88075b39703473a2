/*
 * Renders small hand-made networks and checks the SVG text they give. Regular expressions pull
 * coordinates, classes and captions out of the markup, and these are compared with each other,
 * with the returned projection or with known distances. The tests therefore depend on the order of
 * attributes and on the class names the drawing writes. Samples in the legend share classes with
 * the real elements, so several patterns also ask for a data attribute that the samples lack.
 */
#include "map/svg_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <vector>

#include "map/map_testing.h"
#include "map/weak_points.h"

namespace hop {
namespace {

using test::Station;

// Every element opened is closed, in order: enough to show that no text broke the markup.
bool TagsBalance(const std::string& xml, std::string& problem) {
  // A stack of the names still open; a closing tag must match its top.
  std::vector<std::string> open;
  // Group 1 is the slash of a closing tag, group 2 the name, group 3 the slash of an element
  // closed in itself. The attributes may hold no raw '<', so an unescaped one makes the match fail
  // or start later.
  std::regex tag(R"(<(/?)([A-Za-z][A-Za-z0-9]*)[^<>]*?(/?)>)");
  size_t tags = 0;
  for (std::sregex_iterator i(xml.begin(), xml.end(), tag), end; i != end; ++i, ++tags) {
    std::string name = (*i)[2];
    // Nothing to push, but the loop still counts it as a tag.
    if ((*i)[3] == "/") continue;
    if ((*i)[1] == "/") {
      if (open.empty() || open.back() != name) {
        problem = "unexpected </" + name + ">";
        return false;
      }
      open.pop_back();
    } else {
      open.push_back(name);
    }
  }
  // Each '<' must have started one of the matched tags. An XML declaration or a comment would
  // count as an error here, as the pattern knows neither.
  size_t lt = 0;
  for (char c : xml) lt += c == '<';
  if (lt != tags) {
    problem = "a '<' that starts no tag";
    return false;
  }
  if (!open.empty()) problem = "<" + open.back() + "> not closed";
  return open.empty();
}

TEST(RenderSvgMap, MarkupStaysWellFormedWithAwkwardTexts) {
  MapNetwork n;
  // Calls with markup characters and both kinds of quotes go into attributes as well as text. The
  // third station has no position, so one link and one hop of the route lack an end.
  n.stations = {Station("A&B<1", 9, 48, 0), Station("Q\"Q'", 10, 49, 1), Station("OHNE", 0, 0, 2)};
  n.stations[0].qth = "<b>M\x81nchen</b>";
  n.stations[2].hasPosition = false;
  n.links = {MapLink{0, 1, 0, "9402", 9600, 6, 123.4}, MapLink{1, 2, 3, "9402", 1200, 255, {}}};
  MapRoute route{{0, 1, 2}, "Route von A&B<1 nach OHNE\n\nA&B<1 <9600> Q\"Q' <>-X-<> OHNE\n"};
  SvgMap map = RenderSvgMap(n, &route);
  std::string problem;
  EXPECT_TRUE(TagsBalance(map.svg, problem)) << problem;
  EXPECT_NE(map.svg.find("data-call=\"A&amp;B&lt;1\""), std::string::npos);
  EXPECT_NE(map.svg.find("data-qth=\"&lt;b&gt;M\xC3\xBCnchen&lt;/b&gt;\""), std::string::npos);
  // The hop to the station without a position is not drawn; its ring neither.
  std::regex hop(R"(<line class="route"[^>]*data-from)");
  // The route has two hops, but just the first has both ends placed. data-from in the pattern
  // keeps out the legend's route sample, which has the same class.
  EXPECT_EQ(std::distance(std::sregex_iterator(map.svg.begin(), map.svg.end(), hop),
                          std::sregex_iterator()),
            1);
  EXPECT_EQ(map.svg.find("class=\"ring\" cx=\"0\""), std::string::npos);
  EXPECT_NE(map.svg.find("xml:space=\"preserve\">A&amp;B&lt;1 &lt;9600&gt; Q&quot;Q&apos; "
                         "&lt;&gt;-X-&lt;&gt; OHNE</text>"),
            std::string::npos);
  // The station without a position gets no label.
  EXPECT_EQ(map.labelsPlaced, 2);
}

// What the map says about itself holds against the positions it draws: the graticule's lines
// pass through the stations on whole degrees, the scale bar's length is its kilometres at the
// map's scale, and the legend names every link state and station type.
TEST(RenderSvgMap, GraticuleScaleBarAndLegendAgreeWithTheDrawing) {
  MapNetwork n;
  n.stations = {Station("WEST", 9, 48, 0), Station("OST", 11, 48, 1), Station("NORD", 10, 49, 2)};
  SvgMap map = RenderSvgMap(n, nullptr);
  // Reads the printed place of a symbol. As no two stations share a position here, that is also
  // the place of the station itself.
  auto stationAt = [&](const std::string& call) {
    std::smatch m;
    std::regex re("<use href=\"#s\\d\" x=\"([-\\d.]+)\" y=\"([-\\d.]+)\"[^>]*data-call=\"" + call +
                  "\"");
    EXPECT_TRUE(std::regex_search(map.svg, m, re)) << call;
    return std::make_pair(std::stod(m[1]), std::stod(m[2]));
  };
  auto [westX, westY] = stationAt("WEST");
  auto [ostX, ostY] = stationAt("OST");
  auto [nordX, nordY] = stationAt("NORD");
  EXPECT_DOUBLE_EQ(westY, ostY);

  // Finds a graticule line by the label that follows it and returns its fixed coordinate. The
  // patterns expect the line to start at 0, as it does when the drawing is not for the page.
  // Without a match the result is -1, so the comparison below fails instead of the number
  // conversion throwing.
  auto gridLine = [&](const std::string& label, bool vertical) {
    std::smatch m;
    std::regex re(vertical ? "<line x1=\"([-\\d.]+)\" y1=\"0\" x2=\"[-\\d.]+\" y2=\"[-\\d.]+\"/>"
                             "<text[^>]*>" +
                                 label + "\xC2\xB0 O</text>"
                           : "<line x1=\"0\" y1=\"([-\\d.]+)\" x2=\"[-\\d.]+\" y2=\"[-\\d.]+\"/>"
                             "<text[^>]*>" +
                                 label + "\xC2\xB0 N</text>");
    EXPECT_TRUE(std::regex_search(map.svg, m, re)) << label;
    return m.empty() ? -1.0 : std::stod(m[1]);
  };
  // The tolerance leaves room for the rounding of both printed numbers.
  EXPECT_NEAR(gridLine("9", true), westX, 0.11);
  EXPECT_NEAR(gridLine("10", true), nordX, 0.11);
  EXPECT_NEAR(gridLine("11", true), ostX, 0.11);
  EXPECT_NEAR(gridLine("48", false), westY, 0.11);
  EXPECT_NEAR(gridLine("49", false), nordY, 0.11);

  // Two degrees of longitude along 48 degrees north are about 148.8 km.
  std::smatch bar;
  // The number after h is the bar's length in pixels, and the last label is its distance in
  // kilometres.
  ASSERT_TRUE(std::regex_search(
      map.svg, bar,
      std::regex("<path d=\"M[-\\d.]+ [-\\d.]+v8h([\\d.]+)v-8\"[^>]*/>\n<text[^>]*>0</text>"
                 "<text[^>]*>([\\d,]+) km</text>")));
  std::string km = bar[2];
  // The label has a decimal comma, which std::stod would not read past in the usual C locale.
  std::replace(km.begin(), km.end(), ',', '.');
  double barPixelsPerKm = std::stod(bar[1]) / std::stod(km);
  // Both sides are pixels per kilometre. The bar holds along the mean latitude, while the two
  // stations lie at 48 degrees, a little south of it; that makes a difference of under one
  // percent, and 2 are allowed.
  EXPECT_NEAR(barPixelsPerKm / ((ostX - westX) / 148.8), 1.0, 0.02);

  size_t legend = map.svg.find("<g class=\"legend\">");
  ASSERT_NE(legend, std::string::npos);
  // Searching from the legend on keeps texts of the map itself from satisfying the check.
  std::string tail = map.svg.substr(legend);
  for (const char* word :
       {"Verbindungen", "Stationen",
        "Ma\xC3\x9F"
        "stab",
        "in Betrieb", "geplant", "im Test", "defekt", "per Draht", "instabil", "Digipeater",
        "Mailbox", "Link-Digi", "Gateway", "Cluster-Node", "Wetter-Stn", "TCP/IP-Server",
        "Unbekannt", "3 Stationen auf der Karte, 0 ohne Locator"})
    EXPECT_NE(tail.find(std::string(">") + word + "<"), std::string::npos) << word;
}

// Counts matches that do not overlap.
size_t Count(const std::string& text, const std::string& pattern) {
  std::regex re(pattern);
  return static_cast<size_t>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// Stations that share a position stand on a circle around it, each with a leg to the position;
// their links still start at the position itself.
TEST(RenderSvgMap, StationsSharingAPositionAreSpread) {
  MapNetwork n;
  n.stations = {Station("EINS", 9, 48, 0), Station("ZWEI", 9, 48, 1), Station("DREI", 9, 48, 2),
                Station("WEIT", 11, 49, 0)};
  n.links = {MapLink{0, 3, 0, "9402", 9600, 6, 100.0}};
  SvgMap map = RenderSvgMap(n, nullptr);
  // The unrounded centre of the circle, from the projection returned with the map.
  double cx = map.projection.X(9), cy = map.projection.Y(48);
  // The last group is optional: a spread station also carries the shared position. It is seen only
  // if those two attributes come last in the element.
  std::regex use(
      "<use href=\"#s\\d\" x=\"([-\\d.]+)\" y=\"([-\\d.]+)\"[^>]*data-call=\"([A-Z]+)\"[^>]*?"
      "(?: data-cx=\"([-\\d.]+)\" data-cy=\"([-\\d.]+)\")?/>");
  std::vector<std::pair<double, double>> spread;
  for (std::sregex_iterator i(map.svg.begin(), map.svg.end(), use), end; i != end; ++i) {
    if ((*i)[3] == "WEIT") {
      EXPECT_FALSE((*i)[4].matched);
      continue;
    }
    // Stops the test here, because the conversions below need the matched text.
    ASSERT_TRUE((*i)[4].matched) << (*i)[3];
    // Half a tenth and a little more, for a coordinate printed with one decimal.
    EXPECT_NEAR(std::stod((*i)[4]), cx, 0.051);
    EXPECT_NEAR(std::stod((*i)[5]), cy, 0.051);
    spread.push_back({std::stod((*i)[1]), std::stod((*i)[2])});
  }
  ASSERT_EQ(spread.size(), 3u);
  for (auto [x, y] : spread) EXPECT_NEAR(std::hypot(x - cx, y - cy), SpreadRadius(3), 0.1);
  // Three stations get the minimum radius of 12, so any two are 2 * 12 * sin(60 degrees) = 20.8
  // pixels apart.
  for (size_t a = 0; a < 3; ++a)
    for (size_t b = a + 1; b < 3; ++b)
      EXPECT_GT(std::hypot(spread[a].first - spread[b].first, spread[a].second - spread[b].second),
                14);  // symbols 14 pixels wide do not touch
  EXPECT_EQ(Count(map.svg, "<line class=\"bein\""), 3u);
  // About 54.1 against 13.5 pixels; both are above the minimum, so the radius grows with the
  // count.
  EXPECT_GT(SpreadRadius(20), SpreadRadius(5));
}

TEST(RenderSvgMap, BaseMapScaleFollowsTheDrawing) {
  BaseMap base;
  base.scales.resize(2);
  base.scales[0].name = "1:110m";
  base.scales[1].name = "1:50m";
  // A rectangle over nearly the whole world, the same in both scales, so that the scale's name
  // alone tells which one was chosen.
  base.scales[0].land = {{{-179, -80}, {179, -80}, {179, 80}, {-179, 80}}};
  base.scales[1].land = base.scales[0].land;
  SvgOptions o;
  o.base = &base;
  MapNetwork region;
  region.stations = {Station("A", 9, 48, 0), Station("B", 11, 49, 0)};
  MapNetwork world;
  // 260 degrees of longitude leave about 5 pixels per degree, against 920 for the small region;
  // the two drawings thus lie far apart in scale.
  world.stations = {Station("A", -120, 40, 0), Station("B", 140, -30, 0)};
  std::string r = RenderSvgMap(region, nullptr, o).svg, w = RenderSvgMap(world, nullptr, o).svg;
  EXPECT_NE(r.find("<g class=\"basis\" data-massstab=\"1:50m\""), std::string::npos);
  EXPECT_NE(w.find("<g class=\"basis\" data-massstab=\"1:110m\""), std::string::npos);
  EXPECT_NE(r.find("<path class=\"land\" d=\"M"), std::string::npos);
  EXPECT_NE(r.find("fill=\"#dbe7f0\"/>"), std::string::npos);  // the sea under the land
  // Without base map data the map is drawn on its plain ground.
  std::string plain = RenderSvgMap(region, nullptr).svg;
  EXPECT_EQ(plain.find("class=\"basis\""), std::string::npos);
  EXPECT_EQ(plain.find("Natural Earth"), std::string::npos);
  EXPECT_NE(plain.find("fill=\"#f7f7f0\"/>"), std::string::npos);
  // The page's drawing reaches beyond the picture and has no clip, legend or caption.
  o.forPage = true;
  std::string page = RenderSvgMap(region, nullptr, o).svg;
  EXPECT_EQ(page.find("clip-path"), std::string::npos);
  EXPECT_EQ(page.find("<g class=\"legend\">"), std::string::npos);
  std::smatch m;
  // The path starts at the land's western edge, cut at the drawing's reach. An ordinary picture
  // cuts it 10 pixels outside, the page a whole width outside, so a value below -100 shows the
  // wider reach.
  ASSERT_TRUE(std::regex_search(page, m, std::regex("<path class=\"land\" d=\"M(-[\\d.]+) ")));
  EXPECT_LT(std::stod(m[1]), -100);
}

TEST(RenderSvgMap, WeakPointsMarkedOnRequest) {
  MapNetwork n;
  n.stations = {Station("A", 9, 48, 0), Station("B", 10, 48, 0), Station("C", 11, 48, 0)};
  // A chain: losing B parts A from C, and losing either link cuts off an end. So B is critical and
  // both links are bridges.
  n.links = {MapLink{0, 1, 0, "9402", 9600, 6, 74.0}, MapLink{1, 2, 0, "9402", 9600, 6, 74.0}};
  WeakPoints weak = FindWeakPoints(n);
  SvgOptions o;
  o.weak = &weak;
  std::string svg = RenderSvgMap(n, nullptr, o).svg;
  // The legend's bridge sample has the same class but no data-from, and is not counted.
  EXPECT_EQ(Count(svg, "<line class=\"bruecke\"[^>]*data-from"), 2u);
  std::smatch m;
  // data-call likewise passes over the legend's circle.
  ASSERT_TRUE(std::regex_search(
      svg, m, std::regex("<circle class=\"kritisch\"[^>]*data-call=\"([A-Z])\"")));
  EXPECT_EQ(m[1], "B");
  EXPECT_NE(svg.find(">Br\xC3\xBC"
                     "cke</text>"),
            std::string::npos);
  // Covers the style rule and the legend as well as the marks, since the word appears in each of
  // them.
  EXPECT_EQ(RenderSvgMap(n, nullptr).svg.find("kritisch"), std::string::npos);
}

// A picture of a given size; the route caption wraps at its width, never inside a link symbol.
TEST(RenderSvgMap, SizeAndCaptionWrapping) {
  MapNetwork n;
  n.stations = {Station("A", 9, 48, 0), Station("B", 10, 49, 0)};
  std::string line;
  // Ten pieces of 17 characters and two of 18, with the final call 210 in all. The width of 700
  // allows 91 per line, so the line needs at least three.
  for (int i = 0; i < 12; ++i) line += "QQ" + std::to_string(i) + "ABCDE <>-X-<> ";
  line += "QQZZ";
  MapRoute route{{0, 1}, "Route von QQ0ABCDE nach QQZZ\n\n\n" + line + "\n\nQualit\x84t: 1%\n"};
  SvgOptions o;
  o.size = std::make_pair(700, 600);
  SvgMap map = RenderSvgMap(n, &route, o);
  EXPECT_EQ(map.width, 700);
  EXPECT_EQ(map.height, 600);
  std::regex text("xml:space=\"preserve\">([^<]*)</text>");
  std::string joined;
  int lines = 0;
  for (std::sregex_iterator i(map.svg.begin(), map.svg.end(), text), end; i != end; ++i) {
    // Both escaped brackets become one '<', so that each counts as the single character it is on
    // the picture.
    std::string t = std::regex_replace(std::string((*i)[1]), std::regex("&[lg]t;"), "<");
    EXPECT_LE(t.size() * 7.2, 700 - 40.0) << t;
    // The heading starts with Route and is passed over. The pieces start with QQ at this width:
    // five calls with their symbols take 84 characters and a sixth call would reach 93, so the
    // break comes before a call. Another width could put a symbol first and lose that piece here.
    if (t.rfind("QQ", 0) == 0) joined += (joined.empty() ? "" : " ") + t;
    ++lines;
  }
  // Put together again at the breaks, the pieces give the line: only blanks were broken.
  EXPECT_EQ(joined, std::regex_replace(line, std::regex(">"), "<"));
  // The heading, at least three pieces of the long line and the quality line.
  EXPECT_GE(lines, 5);
}

}  // namespace
}  // namespace hop
