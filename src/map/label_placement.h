// Greedy placement of the calls beside their stations: each label takes the first of four
// places (right, left, above, below) whose box meets no label placed before, no station marker
// and stays inside the drawing; a label without such a place is left off.
#pragma once
#include <optional>
#include <unordered_map>
#include <vector>

namespace hop {

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x0 <= x1, y0 <= y1
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// Boxes bucketed in a grid of square cells, for overlap queries.
class BoxIndex {
 public:
  explicit BoxIndex(double cell = 32) : cell_(cell) {}
  void Add(const Box& box);
  bool OverlapsAny(const Box& box) const;

 private:
  template <typename F>
  void ForCells(const Box& box, F f) const;
  double cell_;
  std::vector<Box> boxes_;
  std::unordered_map<long long, std::vector<int>> cells_;
};

struct LabelRequest {
  double x = 0, y = 0;           // the station's position
  double width = 0, height = 0;  // the label's size
  double gap = 0;                // distance from the position to the label's near edge
};

struct PlacedLabel {
  Box box;
  double textX = 0;     // start of the text (left edge)
  double baseline = 0;  // text baseline
};

// Places the labels in the order given (put the most important first). markers are the
// stations' own boxes; a label never covers one, its own included.
std::vector<std::optional<PlacedLabel>> PlaceLabels(const std::vector<LabelRequest>& labels,
                                                    const std::vector<Box>& markers,
                                                    const Box& bounds);

}  // namespace hop
