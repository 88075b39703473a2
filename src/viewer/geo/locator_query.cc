// ShowLocator: position of the queried locator, and distance and course from OWNQTH.
#include "viewer/geo/locator_query.h"

#include <cmath>

#include "common/find_station.h"
#include "viewer/geo/distance.h"
#include "viewer/geo/locator.h"

namespace hop {

void ShowLocator(Viewer& v) {
  Position pos = LocatorToDegrees(v.QueryText);
  std::string position = "Locator " + v.QueryText + "= " + FormatDegrees(pos.lon, false) +
                         FormatDegrees(pos.lat, true);
  if (v.out.RemoteMode) {
    // Replace drops whatever was pending, so the position goes out as a hand-over of its own,
    // before the distance.
    v.out.Replace("\r" + position + "\r");
    v.out.Send();
  } else {
    v.out.Line(position);
    v.out.Line();
  }
  // An OWNQTH of any length but six, the empty one included, yields the position alone.
  if (!v.ownQth || v.ownQth->size() != 6) return;
  const std::string& own = *v.ownQth;
  double km = DistanceKm(own, v.QueryText);
  double course = BearingDeg(own, v.QueryText);
  Position ownPos = LocatorToDegrees(own);
  std::string distance = "Entfernung zu " + own + " : ";
  distance +=
      km == kNotDeterminable ? "nicht bestimmbar" : std::to_string(RoundHalfAway(km)) + " km";
  // Comparing degrees rather than text makes "jn48qm" equal to "JN48QM   ". The course formula
  // divides by zero there, so "-" is printed.
  bool samePlace = ownPos.lon == pos.lon && ownPos.lat == pos.lat;
  std::string direction = "Richtung von " + own + " aus : ";
  // The course is shown even when the distance is not determinable. Rounding can give 360, as for
  // 359.75.
  direction +=
      samePlace || !std::isfinite(course) ? "-" : std::to_string(RoundHalfAway(course)) + "\xF8";
  if (v.out.RemoteMode) {
    v.out.Replace(distance + "\r" + direction + "\r");
    v.out.Send();
  } else {
    v.out.Line(distance);
    v.out.Line(direction);
    v.out.Line();
  }
}

}  // namespace hop
