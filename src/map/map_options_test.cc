/*
 * Hands word lists to ParseMapOptions and compares the resulting MapOptions field by field,
 * without touching any file. Most cases go through Args, which fills both lists of MapArgs with
 * the same words. One case fills them with different bytes, to show which list a file name is
 * taken from. The default page name is checked both where it applies and where another option
 * suppresses it.
 */
#include "map/map_options.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

MapArgs Args(std::vector<std::string> words) { return MapArgs{words, words}; }

TEST(ParseMapOptions, OutputsAndRoute) {
  // The value forms are mixed here, "--svg=" in one word and "--geojson" in two. The items after
  // QQ3FF end at "--geojson", so b.json does not become a third item.
  ParsedMapOptions p = ParseMapOptions(Args(
      {"--svg=a.svg", "--route", "QQ0AA", "QQ3FF", "QQ1DD", "QQ0AA/QQ0BB", "--geojson", "b.json"}));
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.svg, "a.svg");
  EXPECT_EQ(p.options.geojson, "b.json");
  EXPECT_FALSE(p.options.html);  // only the default when no output is named
  EXPECT_TRUE(p.options.route);
  EXPECT_EQ(p.options.routeStart, "QQ0AA");
  EXPECT_EQ(p.options.routeDestination, "QQ3FF");
  EXPECT_EQ(p.options.routeItems, (std::vector<std::string>{"QQ1DD", "QQ0AA/QQ0BB"}));
}

TEST(ParseMapOptions, DefaultsToThePageAndTakesFileNamesAsGiven) {
  ParsedMapOptions none = ParseMapOptions(Args({}));
  EXPECT_EQ(none.options.html, "hopwatch-karte.html");
  EXPECT_FALSE(none.options.route);

  // The same letter is two bytes in the first list and the single byte 84 in the second, so a name
  // taken from the wrong list would differ.
  MapArgs args{{"--html", "K\xC3\xA4rte.html"}, {"--html", "K\x84rte.html"}};
  ParsedMapOptions named = ParseMapOptions(args);
  EXPECT_EQ(named.options.html, "K\xC3\xA4rte.html");  // the raw bytes name the file

  ParsedMapOptions routeOnly = ParseMapOptions(Args({"--route", "A", "B"}));
  EXPECT_EQ(routeOnly.options.html, "hopwatch-karte.html");
  EXPECT_TRUE(routeOnly.options.routeItems.empty());

  EXPECT_TRUE(ParseMapOptions(Args({"--help", "--svg", "x"})).options.help);
  EXPECT_EQ(ParseMapOptions(Args({"--svg", "-"})).options.svg, "-");  // a name, not an option
}

TEST(ParseMapOptions, SizeRegionPrefixAndWeakPoints) {
  // The corners come with the larger latitude and longitude first; the parser sorts them, so 55
  // and -47.25 end up as latMax and latMin.
  ParsedMapOptions p = ParseMapOptions(Args({"--size=1200x800", "--region", "55,15.5,-47.25,-5",
                                             "--prefix", "qq0\x84", "--weak-points"}));
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.size, std::make_pair(1200, 800));
  ASSERT_TRUE(p.options.region);
  EXPECT_DOUBLE_EQ(p.options.region->latMin, -47.25);
  EXPECT_DOUBLE_EQ(p.options.region->lonMin, -5);
  EXPECT_DOUBLE_EQ(p.options.region->latMax, 55);
  EXPECT_DOUBLE_EQ(p.options.region->lonMax, 15.5);
  EXPECT_TRUE(p.options.region->Contains(0, 0));
  EXPECT_FALSE(p.options.region->Contains(56, 0));
  EXPECT_EQ(p.options.prefix, "QQ0\x8E");  // upper case as the programs compare calls
  EXPECT_TRUE(p.options.weakPoints);
  EXPECT_FALSE(p.options.html);  // the weak points alone write no page
  EXPECT_EQ(ParseMapOptions(Args({"--prefix", "Q"})).options.html, "hopwatch-karte.html");
  // 700 and 500 are the smallest size allowed, and a capital X separates them as well.
  EXPECT_EQ(ParseMapOptions(Args({"--size", "700X500"})).options.size, std::make_pair(700, 500));
  EXPECT_TRUE(ParseMapOptions(Args({"--region=-90,-180,90,180"})).error.empty());
}

}  // namespace
}  // namespace hop
