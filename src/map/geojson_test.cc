/*
 * Checks the GeoJSON text by parsing it again and comparing values, so that spacing and key order
 * do not matter. SampleNetwork gives a chain of three stations whose last one has no position,
 * which covers drawn and undrawn stations and links at once. Most tests use it as it is or change
 * one detail; Feature finds a station or connection in the parsed result.
 */
#include "map/geojson.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace hop {
namespace {

using Json = nlohmann::json;

// The first station has every field filled, the second leaves optional texts empty, and the third
// has neither locator nor position.
MapNetwork SampleNetwork() {
  MapNetwork n;
  MapStation a;
  a.call = "QQ0ABC";
  a.number = 1;
  a.entryNumbers = {1, 2};
  a.status = 0;
  a.type = 0;
  a.software = 6;  // the console word differs from the remote one
  a.hardware = 1;
  a.stand = "9310";
  a.locator = "JN48QM";
  a.hasPosition = true;
  a.lon = 9.375;
  a.lat = 48.520833333333336;
  // The blank at the end is deliberate: the expected "qth" has it too, so the text must not be
  // trimmed.
  a.qth = "M\x81nchen ";  // ü in code page 437
  a.infos = "Einstieg 438.300";
  a.frequencies = std::vector<MapFrequency>{{"438.300", 1200}, {"144.850", 9600}};
  a.sysops = {"QQ1XY", "QQ2ZZZ"};
  MapStation b;
  b.call = "QQ0B";
  b.number = 3;
  b.entryNumbers = {0};
  b.status = 6;
  b.type = 1;
  b.locator = "JO62QM";
  b.hasPosition = true;
  b.lon = 13.375;
  b.lat = 52.520833333333336;
  b.frequencies = std::vector<MapFrequency>{};  // "keine UserQRG"
  MapStation c;
  c.call = "QQ0NOLOC";
  c.number = 4;
  c.entryNumbers = {1};
  n.stations = {a, b, c};
  // The length has more decimals than the output keeps, which shows the rounding to 526.8.
  n.links.push_back(MapLink{0, 1, 0, "9405", 9600, 6, 526.8123});
  // A blank date and a missing length must both come out as null.
  n.links.push_back(MapLink{1, 2, 1, "    ", 1200, 255, std::nullopt});
  return n;
}

// Returns a pointer into doc, so doc has to outlive it, or nullptr when nothing matches. The kind
// is tested first because a station has no "from", and reading a missing key of a const object is
// not allowed.
const Json* Feature(const Json& doc, const std::string& kind, const std::string& key,
                    const std::string& value) {
  for (const Json& f : doc["features"])
    if (f["properties"]["kind"] == kind && f["properties"][key] == value) return &f;
  return nullptr;
}

TEST(NetworkToGeoJson, IsAFeatureCollectionWithPointsAndLines) {
  Json doc = Json::parse(NetworkToGeoJson(SampleNetwork()));
  EXPECT_EQ(doc["type"], "FeatureCollection");
  // The link to the third station has only one end with a position and is counted in the
  // properties below instead.
  ASSERT_EQ(doc["features"].size(), 3u);  // two stations, one drawable connection
  int points = 0, lines = 0;
  for (const Json& f : doc["features"]) {
    EXPECT_EQ(f["type"], "Feature");
    // Each comparison adds 0 or 1.
    points += f["geometry"]["type"] == "Point";
    lines += f["geometry"]["type"] == "LineString";
  }
  EXPECT_EQ(points, 2);
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(doc["properties"]["stationsWithoutLocator"], Json::parse(R"(["QQ0NOLOC"])"));
  ASSERT_EQ(doc["properties"]["connectionsWithoutPosition"].size(), 1u);
  EXPECT_EQ(doc["properties"]["connectionsWithoutPosition"][0]["to"], "QQ0NOLOC");
}

TEST(NetworkToGeoJson, EveryPropertyOfAStation) {
  Json doc = Json::parse(NetworkToGeoJson(SampleNetwork()));
  const Json* f = Feature(doc, "station", "call", "QQ0ABC");
  // The test must stop here when nothing was found, since the next lines follow the pointer.
  ASSERT_NE(f, nullptr);
  EXPECT_EQ((*f)["id"], "QQ0ABC");
  EXPECT_NEAR((*f)["geometry"]["coordinates"][0].get<double>(), 9.375, 1e-9);
  // The output has seven decimals, so the full value 48.520833333 would miss by more than the
  // tolerance.
  EXPECT_NEAR((*f)["geometry"]["coordinates"][1].get<double>(), 48.5208333, 1e-9);
  Json expected = Json::parse(R"({
    "kind": "station", "call": "QQ0ABC", "entries": [1, 2], "status": "in Betrieb",
    "type": "Digipeater", "software": "DXL-Node", "hardware": "RMNC", "date": "10/93",
    "locator": "JN48QM", "qth": "M\u00fcnchen ", "infos": "Einstieg 438.300",
    "userFrequencies": [{"qrg": "438.300", "baud": 1200}, {"qrg": "144.850", "baud": 9600}],
    "sysops": ["QQ1XY", "QQ2ZZZ"], "critical": false, "component": 1})");
  // Whole objects are compared, so a missing or an additional property fails as well.
  EXPECT_EQ((*f)["properties"], expected) << (*f)["properties"].dump(1);

  const Json* b = Feature(doc, "station", "call", "QQ0B");
  ASSERT_NE(b, nullptr);
  // Status 6 has no text and gives null, while the software and hardware left at their defaults
  // give "unbekannt". The station is critical because the other two are connected only through it.
  Json expectedB = Json::parse(R"({
    "kind": "station", "call": "QQ0B", "entries": [0], "status": null, "type": "Mailbox",
    "software": "unbekannt", "hardware": "unbekannt", "date": null, "locator": "JO62QM",
    "qth": null, "infos": null, "userFrequencies": [], "sysops": [], "critical": true,
    "component": 1})");
  EXPECT_EQ((*b)["properties"], expectedB) << (*b)["properties"].dump(1);
}

TEST(NetworkToGeoJson, EveryPropertyOfAConnection) {
  Json doc = Json::parse(NetworkToGeoJson(SampleNetwork()));
  const Json* f = Feature(doc, "connection", "from", "QQ0ABC");
  ASSERT_NE(f, nullptr);
  Json expected = Json::parse(R"({"kind": "connection", "from": "QQ0ABC", "to": "QQ0B",
    "status": "in Betrieb", "baud": 9600, "weight": 6, "date": "05/94", "lengthKm": 526.8,
    "bridge": true})");
  EXPECT_EQ((*f)["properties"], expected) << (*f)["properties"].dump(1);
  const Json& c = (*f)["geometry"]["coordinates"];
  ASSERT_EQ(c.size(), 2u);
  // The line runs from the link's first station to its second.
  EXPECT_NEAR(c[0][0].get<double>(), 9.375, 1e-9);
  EXPECT_NEAR(c[1][0].get<double>(), 13.375, 1e-9);
  EXPECT_NEAR(c[1][1].get<double>(), 52.5208333, 1e-9);

  // A connection that is not drawn keeps all its properties, including its state as a bridge.
  Json expectedHidden = Json::parse(R"({"kind": "connection", "from": "QQ0B", "to": "QQ0NOLOC",
    "status": "geplant", "baud": 1200, "weight": 255, "date": null, "lengthKm": null,
    "bridge": true})");
  EXPECT_EQ(doc["properties"]["connectionsWithoutPosition"][0], expectedHidden);
}

// The chain QQ0ABC - QQ0B - QQ0NOLOC: one part, its middle critical, both links bridges; a
// station without a position is named in its part too.
TEST(NetworkToGeoJson, PartsWithTheirStationsAndCriticalOnes) {
  MapNetwork n = SampleNetwork();
  MapStation lone;
  lone.call = "QQ9Z";
  // Without links the new station forms a part of its own, numbered after the chain, and is not
  // critical there.
  n.stations.push_back(lone);
  Json doc = Json::parse(NetworkToGeoJson(n));
  EXPECT_EQ(doc["properties"]["components"], Json::parse(R"([
    {"component": 1, "stations": 3, "calls": ["QQ0ABC", "QQ0B", "QQ0NOLOC"],
     "critical": ["QQ0B"]},
    {"component": 2, "stations": 1, "calls": ["QQ9Z"], "critical": []}])"));
}

TEST(NetworkToGeoJson, UnknownFrequenciesAreNull) {
  MapNetwork n = SampleNetwork();
  // Removes the list itself; the sample's empty list would give [] instead.
  n.stations[1].frequencies.reset();
  Json doc = Json::parse(NetworkToGeoJson(n));
  EXPECT_TRUE(
      (*Feature(doc, "station", "call", "QQ0B"))["properties"]["userFrequencies"].is_null());
}

TEST(NetworkToGeoJson, EmptyNetwork) {
  Json doc = Json::parse(NetworkToGeoJson(MapNetwork{}));
  EXPECT_EQ(doc["type"], "FeatureCollection");
  // Programs that read the file can loop over the features without testing for null.
  EXPECT_TRUE(doc["features"].is_array());
  EXPECT_TRUE(doc["features"].empty());
}

}  // namespace
}  // namespace hop
