// The lines of a station's link table: partner, locator, distance and course, date, baud, status.
#include "viewer/core/link_list.h"

#include <cmath>

#include "common/codes.h"
#include "common/cp437.h"
#include "common/find_station.h"
#include "viewer/core/fast_file.h"
#include "viewer/geo/distance.h"

namespace hop {
namespace {

// Columns 18 to 33: distance and course, 16 characters.
std::string DistanceAndCourse(const std::string& a, const std::string& b) {
  std::string d = RightAlignNumber(RoundHalfAway(DistanceKm(a, b)), 5);
  // A partner without a locator ends here: its distance comes out as a negative number wide enough
  // to put the minus sign first.
  if (d[0] == '-') return "   ?? km   ??\xF8  ";
  double course = BearingDeg(a, b);
  // A distance that rounds to 0 has no meaningful course, and a non-finite one must not reach the
  // rounding; both show a dash.
  if (d == "    0" || !std::isfinite(course)) return d + " km    -   ";
  return d + " km  " + RightAlignNumber(RoundHalfAway(course), 3) + "\xF8  ";
}

std::string LinkLine(const StationRecord& a, const StationRecord& b, const LinkRecord& link) {
  std::string stand = FitText(link.Stand, 4);
  return FitText(b.Call, 9) + " " + FitText(b.Locator, 6) + "  " +
         DistanceAndCourse(a.Locator, b.Locator) + stand.substr(2, 2) + "/" + stand.substr(0, 2) +
         RightAlignNumber(link.Baud, 7) + std::string(LinkStatusWord(link.Status));
}

}  // namespace

void ShowLinkList(Viewer& v, int n) {
  const FastFileTables& t = v.fast;
  if (n > t.StationCount) return;
  int place = FindFirstLink(v, n);
  if (place == 0) return;
  ReadStationRecord(v, t.LinkTable[static_cast<size_t>(place)].From, v.StationBufferA);
  do {
    const LinkRecord& link = t.LinkTable[static_cast<size_t>(place)];
    ReadStationRecord(v, link.To, v.StationBufferB);
    std::string line = LinkLine(v.StationBufferA, v.StationBufferB, link);
    if (v.out.RemoteMode) {
      // The first Append joins whatever the caller left in OutputBuffer, so the report's link
      // heading travels with the first link; later links go out singly.
      v.out.Append(line + "\r");
      v.out.Send();
    } else {
      v.out.Line(line);
    }
    // Relies on a station's links standing together in the table; the count is tested before the
    // entry is read.
    ++place;
  } while (place <= t.LinkCount && t.LinkTable[static_cast<size_t>(place)].From == n);
}

}  // namespace hop
