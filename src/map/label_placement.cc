/*
 * Places labels greedily against a grid of occupied boxes. PlaceLabels first enters the markers
 * into a BoxIndex, then adds each label's box as soon as it is placed, so later labels see earlier
 * ones. BoxIndex uses the grid only to find candidates; Box::Overlaps decides.
 */
#include "map/label_placement.h"

#include <cmath>

namespace hop {

// Calls f with the key of each cell the box touches until f returns false. floor, unlike a plain
// cast, keeps negative coordinates in their own cells: with cell size 10, -5 falls in cell -1, not
// 0. Two cells sharing a key would only add candidates.
template <typename F>
void BoxIndex::ForCells(const Box& box, F f) const {
  long long cx0 = static_cast<long long>(std::floor(box.x0 / cell_));
  long long cx1 = static_cast<long long>(std::floor(box.x1 / cell_));
  long long cy0 = static_cast<long long>(std::floor(box.y0 / cell_));
  long long cy1 = static_cast<long long>(std::floor(box.y1 / cell_));
  for (long long cx = cx0; cx <= cx1; ++cx)
    for (long long cy = cy0; cy <= cy1; ++cy)
      if (!f(cx * 1000003LL + cy)) return;
}

void BoxIndex::Add(const Box& box) {
  int id = static_cast<int>(boxes_.size());
  boxes_.push_back(box);
  ForCells(box, [&](long long key) {
    cells_[key].push_back(id);
    return true;
  });
}

bool BoxIndex::OverlapsAny(const Box& box) const {
  bool found = false;
  ForCells(box, [&](long long key) {
    auto it = cells_.find(key);
    if (it == cells_.end()) return true;
    for (int id : it->second)
      if (boxes_[id].Overlaps(box)) {
        found = true;
        return false;
      }
    return true;
  });
  return found;
}

std::vector<std::optional<PlacedLabel>> PlaceLabels(const std::vector<LabelRequest>& labels,
                                                    const std::vector<Box>& markers,
                                                    const Box& bounds) {
  BoxIndex taken;
  for (const Box& m : markers) taken.Add(m);
  std::vector<std::optional<PlacedLabel>> result(labels.size());
  for (size_t i = 0; i < labels.size(); ++i) {
    const LabelRequest& l = labels[i];
    double w = l.width, h = l.height, g = l.gap;
    const Box places[4] = {
        {l.x + g, l.y - h / 2, l.x + g + w, l.y + h / 2},  // right
        {l.x - g - w, l.y - h / 2, l.x - g, l.y + h / 2},  // left
        {l.x - w / 2, l.y - g - h, l.x + w / 2, l.y - g},  // above
        {l.x - w / 2, l.y + g, l.x + w / 2, l.y + g + h},  // below
    };
    for (const Box& b : places) {
      // A box may touch the bounds exactly; only crossing them rules the place out.
      if (b.x0 < bounds.x0 || b.y0 < bounds.y0 || b.x1 > bounds.x1 || b.y1 > bounds.y1) continue;
      if (taken.OverlapsAny(b)) continue;
      taken.Add(b);
      // The baseline sits a fifth of the height above the box's bottom (room for descenders).
      result[i] = PlacedLabel{b, b.x0, b.y1 - h * 0.2};
      break;
    }
  }
  // Entries stay in request order, empty where no place was free.
  return result;
}

}  // namespace hop
