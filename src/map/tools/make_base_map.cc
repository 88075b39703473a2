// Build-time converter of the base map: reads Natural Earth's countries at 1:110m and 1:50m as
// TopoJSON (the npm package world-atlas) and writes the compact form that hopmap compiles in:
// per scale the land polygons and the borders between countries (see map/base_map.h).
// Usage: make_base_map COUNTRIES-110M.json COUNTRIES-50M.json OUT
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;
using Point = std::pair<int64_t, int64_t>;
using Line = std::vector<Point>;

struct Topology {
  std::vector<Line> arcs;  // absolute quantized positions
  double sx = 1, sy = 1, tx = 0, ty = 0;
};

Topology ReadTopology(const Json& doc) {
  Topology t;
  const Json& transform = doc.at("transform");
  t.sx = transform.at("scale")[0];
  t.sy = transform.at("scale")[1];
  t.tx = transform.at("translate")[0];
  t.ty = transform.at("translate")[1];
  for (const Json& arc : doc.at("arcs")) {
    Line line;
    int64_t x = 0, y = 0;
    for (const Json& d : arc) {
      x += d[0].get<int64_t>();
      y += d[1].get<int64_t>();
      line.push_back({x, y});
    }
    t.arcs.push_back(line);
  }
  return t;
}

// A ring from its arcs; a negative index ~i is arc i backwards. Consecutive arcs share a point.
Line Ring(const Topology& t, const Json& indices) {
  Line ring;
  for (const Json& j : indices) {
    int i = j.get<int>();
    Line arc = t.arcs.at(i < 0 ? ~i : i);
    if (i < 0) arc.assign(arc.rbegin(), arc.rend());
    ring.insert(ring.end(), arc.begin() + (ring.empty() ? 0 : 1), arc.end());
  }
  return ring;
}

// Every ring of a Polygon or MultiPolygon.
template <typename F>
void ForEachRing(const Json& geometry, F f) {
  const std::string type = geometry.at("type");
  if (type == "Polygon") {
    for (const Json& ring : geometry.at("arcs")) f(ring);
  } else if (type == "MultiPolygon") {
    for (const Json& polygon : geometry.at("arcs"))
      for (const Json& ring : polygon) f(ring);
  }
}

void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7f) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}
void PutSigned(std::string& out, int64_t v) {
  PutVarint(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}
void PutDouble(std::string& out, double v) {
  unsigned char b[8];
  std::memcpy(b, &v, 8);
  out.append(reinterpret_cast<const char*>(b), 8);
}
void PutLines(std::string& out, const std::vector<Line>& lines) {
  PutVarint(out, lines.size());
  for (const Line& line : lines) {
    PutVarint(out, line.size());
    Point last{0, 0};
    for (const Point& p : line) {
      PutSigned(out, p.first - last.first);
      PutSigned(out, p.second - last.second);
      last = p;
    }
  }
}

void AddLevel(const Json& doc, std::string& out) {
  Topology t = ReadTopology(doc);
  std::vector<Line> land;
  for (const Json& g : doc.at("objects").at("land").at("geometries"))
    ForEachRing(g, [&](const Json& ring) { land.push_back(Ring(t, ring)); });
  // A border is an arc that two different countries share.
  std::map<int, std::set<size_t>> users;
  const Json& countries = doc.at("objects").at("countries").at("geometries");
  for (size_t c = 0; c < countries.size(); ++c)
    ForEachRing(countries[c], [&](const Json& ring) {
      for (const Json& j : ring) {
        int i = j.get<int>();
        users[i < 0 ? ~i : i].insert(c);
      }
    });
  std::vector<Line> borders;
  for (const auto& [arc, who] : users)
    if (who.size() >= 2) borders.push_back(t.arcs.at(arc));
  PutDouble(out, t.sx);
  PutDouble(out, t.sy);
  PutDouble(out, t.tx);
  PutDouble(out, t.ty);
  PutLines(out, land);
  PutLines(out, borders);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_base_map COUNTRIES-110M.json COUNTRIES-50M.json OUT\n";
    return 2;
  }
  try {
    std::string out = "HOPBASE1";
    PutVarint(out, 2);
    for (int i = 1; i <= 2; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      if (!in) throw std::runtime_error(std::string("cannot read ") + argv[i]);
      AddLevel(Json::parse(in), out);
    }
    std::string tmp = std::string(argv[3]) + ".tmp";
    {
      std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
      file.write(out.data(), static_cast<std::streamsize>(out.size()));
      if (!file.flush()) throw std::runtime_error("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), argv[3]) != 0) throw std::runtime_error("cannot rename " + tmp);
  } catch (const std::exception& e) {
    std::cerr << "make_base_map: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
