/*
 * Decodes the compact base map and turns one of its scales into SVG path data. Decoding checks
 * counts and lengths as it reads and yields grid positions scaled to longitude and latitude.
 * Drawing then projects each line to pixels, thins it, skips it when its bounds miss the box,
 * clips it when it crosses the box, and appends it to one path string for land or one for borders.
 * Rings and open lines are clipped differently: a ring stays one closed outline, while a line may
 * fall into several pieces.
 */
#include "map/base_map.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace hop {

std::string_view BuiltInBaseMapBytes();  // base_map_data.cc

namespace {

using XY = std::pair<double, double>;

// Reads values in sequence; a false result means the data is unusable and reading must stop. pos_
// does not pass the end, so the subtractions from b_.size() cannot wrap.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : b_(bytes) {}
  // Seven bits per byte, lowest first, with the high bit set on all but the last: AC 02 is 44 + (2
  // << 7) = 300. A tenth byte that still has the high bit set makes it fail.
  bool Varint(uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos_ >= b_.size()) return false;
      uint8_t c = static_cast<uint8_t>(b_[pos_++]);
      v |= static_cast<uint64_t>(c & 0x7f) << shift;
      if ((c & 0x80) == 0) return true;
    }
    return false;
  }
  bool Signed(int64_t& v) {
    uint64_t u;
    if (!Varint(u)) return false;
    // Undoes zigzag coding, where the lowest bit carries the sign: 0, 1, 2, 3 become 0, -1, 1, -2.
    v = static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
    return true;
  }
  bool Double(double& v) {
    if (b_.size() - pos_ < 8) return false;
    std::memcpy(&v, b_.data() + pos_, 8);
    pos_ += 8;
    // An infinite or NaN scale or offset would spoil every position computed from it.
    return std::isfinite(v);
  }
  // A count that the remaining bytes can hold (each item takes at least one byte).
  bool Count(uint64_t& n) { return Varint(n) && n <= b_.size() - pos_; }
  bool AtEnd() const { return pos_ == b_.size(); }

 private:
  std::string_view b_;
  size_t pos_ = 0;
};

bool ReadLines(Reader& r, double sx, double sy, double tx, double ty,
               std::vector<std::vector<Position>>& lines) {
  uint64_t count;
  if (!r.Count(count)) return false;
  lines.resize(count);
  for (std::vector<Position>& line : lines) {
    uint64_t points;
    if (!r.Count(points)) return false;
    line.reserve(points);
    // The sum restarts at 0,0 for each line and stays in whole grid steps, so rounding does not
    // build up along it.
    int64_t x = 0, y = 0;
    for (uint64_t k = 0; k < points; ++k) {
      int64_t dx, dy;
      if (!r.Signed(dx) || !r.Signed(dy)) return false;
      x += dx;
      y += dy;
      line.push_back({tx + static_cast<double>(x) * sx, ty + static_cast<double>(y) * sy});
    }
  }
  return true;
}

// Which side of one box edge a point lies on, and where a segment crosses it.
struct Edge {
  int axis;      // 0: x, 1: y
  double value;  // the edge's coordinate
  bool keepBelow;
  // A point exactly on the edge is inside.
  bool Inside(const XY& p) const {
    double v = axis == 0 ? p.first : p.second;
    return keepBelow ? v <= value : v >= value;
  }
  // Needs a and b on different sides of the edge, which also keeps the divisor from being zero.
  // For the edge x = 10, (4,0) to (14,10) gives t = 0.6 and the point (10,6).
  XY Cross(const XY& a, const XY& b) const {
    double av = axis == 0 ? a.first : a.second, bv = axis == 0 ? b.first : b.second;
    double t = (value - av) / (bv - av);
    return {a.first + t * (b.first - a.first), a.second + t * (b.second - a.second)};
  }
};

// Path data in tenths of a pixel: an absolute move, then relative lines.
class PathWriter {
 public:
  // Differences are taken between rounded positions, so rounding errors do not add up along the
  // line. The points (1,2) and (1.5,1.8) give "M1 2l0.5-0.2". Later calls append further subpaths
  // to the same string.
  void Line(const std::vector<XY>& points, bool closed) {
    if (points.size() < 2) return;
    bool first = true;
    long lastX = 0, lastY = 0;
    for (const XY& p : points) {
      long x = std::lround(p.first * 10), y = std::lround(p.second * 10);
      if (first) {
        d_ += 'M';
        Put(x);
        d_ += ' ';
        Put(y);
        d_ += 'l';
        first = false;
      } else {
        // Points that round to the same tenth would add only "0 0".
        if (x == lastX && y == lastY) continue;
        // A minus sign separates numbers by itself, as does the command letter, so a space is
        // needed only before other values.
        if (x - lastX >= 0 && d_.back() != 'l') d_ += ' ';
        Put(x - lastX);
        if (y - lastY >= 0) d_ += ' ';
        Put(y - lastY);
      }
      lastX = x;
      lastY = y;
    }
    // All later points fell on the first one, so the line command has no arguments and is taken
    // back.
    if (d_.back() == 'l') d_.pop_back();
    if (closed) d_ += 'z';
  }
  std::string& data() { return d_; }

 private:
  void Put(long tenths) {
    // The sign is written apart because the whole part of a value such as -0.5 is 0 and would lose
    // it.
    if (tenths < 0) d_ += '-';
    unsigned long a = static_cast<unsigned long>(tenths < 0 ? -tenths : tenths);
    d_ += std::to_string(a / 10);
    if (a % 10 != 0) {
      d_ += '.';
      d_ += static_cast<char>('0' + a % 10);
    }
  }
  std::string d_;
};

// The points of a line in pixels, dropping those nearer than tolerance to the last one kept.
std::vector<XY> Projected(const std::vector<Position>& line, const MapProjection& p,
                          double tolerance, bool closed) {
  std::vector<XY> out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    XY q{p.X(line[i].lon), p.Y(line[i].lat)};
    bool last = i + 1 == line.size();
    // Distance is judged per axis against the last point kept, so small steps add up until one is
    // kept. At tolerance 0.4, (10.3,10.3) after (10,10) is dropped and (10.5,10) stays. The last
    // point of an open line is kept regardless, so that its end does not move.
    if (!out.empty() && !(last && !closed) && std::fabs(q.first - out.back().first) < tolerance &&
        std::fabs(q.second - out.back().second) < tolerance)
      continue;
    out.push_back(q);
  }
  return out;
}

Box Bounds(const std::vector<XY>& points) {
  // Without points the box stays inverted, and Meets then returns false for it.
  Box b{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const XY& q : points) {
    b.x0 = std::min(b.x0, q.first);
    b.y0 = std::min(b.y0, q.second);
    b.x1 = std::max(b.x1, q.first);
    b.y1 = std::max(b.y1, q.second);
  }
  return b;
}

bool Within(const Box& inner, const Box& outer) {
  return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 &&
         inner.y1 <= outer.y1;
}
bool Meets(const Box& a, const Box& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

}  // namespace

// Fills a local map and moves it to `out` only at the end, so a failure halfway leaves `out`
// empty.
bool DecodeBaseMap(std::string_view bytes, BaseMap& out) {
  static const char* const kNames[] = {"1:110m", "1:50m"};
  out = BaseMap{};
  if (bytes.substr(0, 8) != "HOPBASE1") return false;
  Reader r(bytes.substr(8));
  uint64_t count;
  if (!r.Count(count) || count > 2) return false;
  BaseMap map;
  map.scales.resize(count);
  for (uint64_t i = 0; i < count; ++i) {
    BaseMapScale& s = map.scales[i];
    // A single scale takes the finer name: with count 1 the index is 1, with count 2 it runs 0, 1.
    s.name = kNames[i + 2 - count];
    double sx, sy, tx, ty;
    if (!r.Double(sx) || !r.Double(sy) || !r.Double(tx) || !r.Double(ty) ||
        !ReadLines(r, sx, sy, tx, ty, s.land) || !ReadLines(r, sx, sy, tx, ty, s.borders))
      return false;
    // ClipRing joins the last point to the first itself and the path is closed with "z", so a
    // repeated point is redundant.
    for (std::vector<Position>& ring : s.land)
      if (ring.size() > 1 && ring.front().lon == ring.back().lon &&
          ring.front().lat == ring.back().lat)
        ring.pop_back();
  }
  // Bytes left over mean the counts do not match the data.
  if (!r.AtEnd()) return false;
  out = std::move(map);
  return true;
}

const BaseMap* BuiltInBaseMap() {
  // The initializer runs once, even with several threads, and a failed decoding is remembered as
  // null. The decoded map is static, so the pointer stays valid.
  static const BaseMap* map = [] {
    static BaseMap decoded;
    return DecodeBaseMap(BuiltInBaseMapBytes(), decoded) && !decoded.scales.empty() ? &decoded
                                                                                    : nullptr;
  }();
  return map;
}

// The map must have at least one scale; a single one serves every resolution.
const BaseMapScale& ScaleFor(const BaseMap& map, double pixelsPerDegree) {
  return pixelsPerDegree >= 6 || map.scales.size() == 1 ? map.scales.back() : map.scales.front();
}

// Cuts the ring by one edge at a time, each pass working on the result of the one before. A ring
// that leaves and re-enters the box stays one ring, its parts joined along the box edge.
std::vector<XY> ClipRing(const std::vector<XY>& ring, const Box& box) {
  const Edge edges[] = {
      {0, box.x0, false}, {0, box.x1, true}, {1, box.y0, false}, {1, box.y1, true}};
  std::vector<XY> current = ring, next;
  for (const Edge& e : edges) {
    next.clear();
    for (size_t i = 0; i < current.size(); ++i) {
      // For i = 0 this is the last point, which brings in the closing segment.
      const XY& a = current[(i + current.size() - 1) % current.size()];
      const XY& b = current[i];
      bool ain = e.Inside(a), bin = e.Inside(b);
      // The crossing goes in before b, which keeps the points in ring order.
      if (ain != bin) next.push_back(e.Cross(a, b));
      if (bin) next.push_back(b);
    }
    current.swap(next);
    if (current.empty()) break;
  }
  return current;
}

// Consecutive visible segments are joined into one piece, and a new piece starts wherever the line
// has left the box.
std::vector<std::vector<XY>> ClipLine(const std::vector<XY>& line, const Box& box) {
  std::vector<std::vector<XY>> pieces;
  std::vector<XY> piece;
  auto flush = [&] {
    if (piece.size() >= 2) pieces.push_back(piece);
    piece.clear();
  };
  for (size_t i = 1; i < line.size(); ++i) {
    // Liang-Barsky: the part of the segment inside the box.
    XY a = line[i - 1], b = line[i];
    // t0 and t1 bound the visible part of the segment as fractions of its length. From (-5,5) to
    // (15,5) in a box from 0 to 10, they become 0.25 and 0.75, which gives (0,5) to (10,5).
    double t0 = 0, t1 = 1, dx = b.first - a.first, dy = b.second - a.second;
    const double pq[4][2] = {{-dx, a.first - box.x0},
                             {dx, box.x1 - a.first},
                             {-dy, a.second - box.y0},
                             {dy, box.y1 - a.second}};
    bool visible = true;
    for (const auto& [pk, qk] : pq) {
      // The segment runs parallel to this edge: it is either wholly outside it or not limited by
      // it, and dividing would be by zero.
      if (pk == 0) {
        if (qk < 0) visible = false;
      } else {
        double t = qk / pk;
        // A negative pk means the segment enters across this edge, a positive one that it leaves.
        if (pk < 0)
          t0 = std::max(t0, t);
        else
          t1 = std::min(t1, t);
      }
    }
    if (!visible || t0 > t1) {
      flush();
      continue;
    }
    XY from{a.first + t0 * dx, a.second + t0 * dy}, to{a.first + t1 * dx, a.second + t1 * dy};
    // With t0 at 0 the segment starts where the last one ended, so that point is already in the
    // piece.
    if (piece.empty() || t0 > 0) {
      flush();
      piece.push_back(from);
    }
    piece.push_back(to);
    if (t1 < 1) flush();
  }
  flush();
  return pieces;
}

BaseMapPaths BaseMapSvgPaths(const BaseMapScale& scale, const MapProjection& p, const Box& box,
                             double tolerance) {
  PathWriter land, borders;
  for (const std::vector<Position>& ring : scale.land) {
    std::vector<XY> points = Projected(ring, p, tolerance, true);
    // Thinning can leave a small ring with fewer than three points, which encloses no area.
    if (points.size() < 3) continue;
    Box b = Bounds(points);
    if (!Meets(b, box)) continue;
    // Bounds that meet the box do not prove that the ring does; clipping may then return nothing,
    // which PathWriter::Line ignores.
    if (!Within(b, box)) points = ClipRing(points, box);
    land.Line(points, true);
  }
  for (const std::vector<Position>& line : scale.borders) {
    std::vector<XY> points = Projected(line, p, tolerance, false);
    Box b = Bounds(points);
    if (!Meets(b, box)) continue;
    if (Within(b, box)) {
      borders.Line(points, false);
      continue;
    }
    for (const std::vector<XY>& piece : ClipLine(points, box)) borders.Line(piece, false);
  }
  return {std::move(land.data()), std::move(borders.data())};
}

}  // namespace hop
