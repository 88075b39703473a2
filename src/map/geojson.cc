/*
 * Turns the map's network into one GeoJSON text. Stations and then links are walked in order: what
 * has a position becomes a feature, and the rest goes into lists in the collection's properties. A
 * helper class builds the JSON pieces and brings the texts from code page 437 to UTF-8. The weak
 * points are read by the same indices as the network's stations and links, so both must describe
 * the same, unchanged network. If the network carries a heard comparison, its state is added to
 * each connection, and its new links and nodes are added once the collection exists.
 */
#include "map/geojson.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "common/codes.h"
#include "common/console.h"
#include "map/heard_marks.h"

namespace hop {

namespace {

using Json = nlohmann::ordered_json;

// Rounded to a number of decimals; dividing by the exact power of ten keeps the shortest form.
double Rounded(double value, double factor) { return std::round(value * factor) / factor; }

// Holds the converter so that it is set up once per document. Texts of the model have to pass
// through Text: the JSON library's dump throws by default on a string that is not valid UTF-8.
class Writer {
 public:
  Writer() : utf8_(ConsoleCharset::Named("UTF-8")) {}

  // A text, or null when it is empty.
  Json Text(const std::string& cp437) const {
    if (cp437.empty()) return nullptr;
    return utf8_.FromCp437(cp437);
  }
  // Longitude comes first, as GeoJSON wants it. Seven decimals are kept: 9.123456789 becomes
  // 91234567.89, is rounded to 91234568 and gives 9.1234568. The position is not checked here, so
  // callers test hasPosition before.
  Json Coordinates(const MapStation& s) const {
    return Json::array({Rounded(s.lon, 1e7), Rounded(s.lat, 1e7)});
  }

  // component counts from 0 here and is written counting from 1, to agree with the numbers in the
  // collection's "components".
  Json Station(const MapStation& s, bool critical, int component) const {
    Json p;
    p["kind"] = "station";
    p["call"] = Text(s.call);
    p["entries"] = s.entryNumbers;
    p["status"] = Text(StationStatusText(s.status));
    p["type"] = Text(std::string(TypeWord(s.type)));
    p["software"] = Text(std::string(SoftwareWord(s.software, false)));
    p["hardware"] = Text(std::string(HardwareWord(s.hardware)));
    p["date"] = Text(DateText(s.stand));
    p["locator"] = Text(s.locator);
    p["qth"] = Text(s.qth);
    p["infos"] = Text(s.infos);
    // Null says that there is no frequency list at all; a list that is present but empty is
    // written as an empty array.
    if (s.frequencies) {
      Json list = Json::array();
      for (const MapFrequency& f : *s.frequencies)
        list.push_back(Json{{"qrg", Text(f.qrg)}, {"baud", f.baud}});
      p["userFrequencies"] = list;
    } else {
      p["userFrequencies"] = nullptr;
    }
    Json sysops = Json::array();
    for (const std::string& op : s.sysops) sysops.push_back(Text(op));
    p["sysops"] = sysops;
    p["critical"] = critical;
    p["component"] = component + 1;
    return Json{{"type", "Feature"},
                {"id", Text(s.call)},
                {"geometry", {{"type", "Point"}, {"coordinates", Coordinates(s)}}},
                {"properties", p}};
  }

  // Makes the properties only, without a geometry, so that the same object serves a drawn feature
  // and the list of connections not drawn. l.a and l.b must be valid station indices.
  Json LinkProperties(const MapNetwork& n, const MapLink& l, bool bridge) const {
    Json p;
    p["kind"] = "connection";
    p["from"] = Text(n.stations[l.a].call);
    p["to"] = Text(n.stations[l.b].call);
    p["status"] = Text(LinkStatusText(l.status));
    p["baud"] = l.baud;
    p["weight"] = l.weight;
    p["date"] = Text(DateText(l.stand));
    // One decimal is kept: 74.04 becomes 740.4, then 740, then 74.0. Both arms are spelled as Json
    // because the conditional needs one common type.
    p["lengthKm"] = l.lengthKm ? Json(Rounded(*l.lengthKm, 10)) : Json(nullptr);
    p["bridge"] = bridge;
    return p;
  }

  // hopmap --heard: a LineString per new link between two stations with a position, the others
  // and the new nodes in the collection's properties, with the counts.
  void Heard(const MapNetwork& n, const MapHeard& h, Json& collection) const {
    Json linksNotDrawn = Json::array(), nodes = Json::array();
    for (const MapHeardLink& l : h.newLinks) {
      Json p{{"kind", "heardLink"},
             {"from", Text(l.callA)},
             {"to", Text(l.callB)},
             {"lastHeard", l.lastHeard},
             {"quality", l.quality}};
      // This test must come before the stations are looked up: an end that is no station of the
      // map has the index -1.
      if (!h.Drawn(l, n.stations)) {
        linksNotDrawn.push_back(p);
        continue;
      }
      const MapStation& a = n.stations[l.a];
      const MapStation& b = n.stations[l.b];
      collection["features"].push_back(
          Json{{"type", "Feature"},
               {"geometry",
                {{"type", "LineString"},
                 {"coordinates", Json::array({Coordinates(a), Coordinates(b)})}}},
               {"properties", p}});
    }
    for (const MapHeardNode& node : h.newNodes)
      nodes.push_back({{"call", Text(node.call)},
                       {"alias", Text(node.alias)},
                       {"lastHeard", node.lastHeard},
                       {"broadcasts", node.broadcasts}});
    // ordered_json keeps an object's members in a vector, so a new key added to collection itself
    // could move them and leave this reference dangling. Below, keys are added only inside p.
    Json& p = collection["properties"];
    // The number of new links covers the drawn ones too, so it can be larger than the list of
    // those without a position.
    p["heard"] = {{"days", h.days},
                  {"since", h.since},
                  {"confirmed", h.confirmed},
                  {"quiet", h.quiet},
                  {"unjudged", h.unjudged},
                  {"newLinks", h.newLinks.size()},
                  {"newNodes", h.newNodes.size()}};
    p["heardLinksWithoutPosition"] = linksNotDrawn;
    p["heardNodesWithoutPosition"] = nodes;
  }

 private:
  ConsoleCharset utf8_;
};

}  // namespace

std::string NetworkToGeoJson(const MapNetwork& network) {
  return NetworkToGeoJson(network, FindWeakPoints(network));
}

// weak.critical and weak.componentOf are indexed by station and weak.bridge by link; weak points
// found for another network would mark the wrong ones or read past the end.
std::string NetworkToGeoJson(const MapNetwork& network, const WeakPoints& weak) {
  Writer w;
  Json features = Json::array();
  Json withoutLocator = Json::array();
  Json linksNotDrawn = Json::array();
  for (size_t i = 0; i < network.stations.size(); ++i) {
    const MapStation& s = network.stations[i];
    // A station without a position leaves only its call in the list; whether it is critical can
    // still be read from the "components" below.
    if (s.hasPosition)
      features.push_back(w.Station(s, weak.critical[i], weak.componentOf[i]));
    else
      withoutLocator.push_back(w.Text(s.call));
  }
  // The comparison's state and lastHeard run parallel to network.links, so links must not be
  // added, removed or reordered after the marks were made.
  const MapHeard* heard = network.heard ? &*network.heard : nullptr;
  for (size_t i = 0; i < network.links.size(); ++i) {
    const MapLink& l = network.links[i];
    const MapStation& a = network.stations[l.a];
    const MapStation& b = network.stations[l.b];
    Json p = w.LinkProperties(network, l, weak.bridge[i]);
    if (heard) {
      p["heard"] = HeardStateKey(heard->state[i]);
      p["lastHeard"] = heard->lastHeard[i] ? Json(*heard->lastHeard[i]) : Json(nullptr);
    }
    // One end without a position is enough to keep the line off the map. The list gets the
    // complete properties, so status, bridge and heard state are not lost.
    if (!a.hasPosition || !b.hasPosition) {
      linksNotDrawn.push_back(p);
      continue;
    }
    features.push_back(Json{{"type", "Feature"},
                            {"geometry",
                             {{"type", "LineString"},
                              {"coordinates", Json::array({w.Coordinates(a), w.Coordinates(b)})}}},
                            {"properties", p}});
  }
  Json components = Json::array();
  for (size_t c = 0; c < weak.components.size(); ++c) {
    Json calls = Json::array(), critical = Json::array();
    for (int s : weak.components[c]) {
      calls.push_back(w.Text(network.stations[s].call));
      if (weak.critical[s]) critical.push_back(w.Text(network.stations[s].call));
    }
    components.push_back(Json{{"component", c + 1},
                              {"stations", weak.components[c].size()},
                              {"calls", calls},
                              {"critical", critical}});
  }
  // ordered_json writes the members in the order given here, so the properties stand before the
  // features in the text.
  Json collection{{"type", "FeatureCollection"},
                  {"properties",
                   {{"stationsWithoutLocator", withoutLocator},
                    {"connectionsWithoutPosition", linksNotDrawn},
                    {"components", components}}},
                  {"features", features}};
  // Has to follow the building of the collection, since it appends to the features and properties
  // already in it.
  if (heard) w.Heard(network, *heard, collection);
  return collection.dump(1) + "\n";
}

}  // namespace hop
