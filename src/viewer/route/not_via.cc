// Not-via items in their 19-character text form, and the not-via file of the data directory.
#include "viewer/route/not_via.h"

#include "common/cp437.h"
#include "common/text_reader.h"
#include "viewer/core/fast_file.h"

namespace hop {
namespace {

constexpr size_t kItemLength = 19;
constexpr size_t kCallLength = 9;

}  // namespace

bool AddNotViaItem(Viewer& v, std::string_view item) {
  NotViaList& list = v.route.NotVia;
  int j = list.EntryCount + 1;
  // Entries 1 and 2 stand for start and destination and never hold items.
  if (j < 3 || j > kNotViaEntries) return false;
  list.ClearEntry(j);
  std::string text = FitText(item.substr(0, kItemLength), kItemLength);
  size_t slash = text.find('/');
  if (slash == std::string::npos) {
    int station = FindStation(v, text.substr(0, kCallLength));
    if (station == 0) return false;
    list.ExcludedStation[j] = static_cast<int16_t>(station);
  } else {
    // The second end is not padded: when the slash stands late, it is shorter than nine
    // characters and matches no call.
    int endA = FindStation(v, FitText(text.substr(0, slash), kCallLength));
    int endB = FindStation(v, text.substr(slash + 1, kCallLength));
    if (endA == 0 || endB == 0) return false;
    list.LinkEndA[j] = static_cast<int16_t>(endA);
    list.LinkEndB[j] = static_cast<int16_t>(endB);
  }
  list.EntryCount = static_cast<int16_t>(j);
  return true;
}

void LoadNotViaFile(Viewer& v) {
  // Only a regular file counts (the reader refuses pipes and devices, which would block the
  // viewer or never end).
  TextFileReader reader;
  if (reader.Open(v.files.FileName(kNotViaFileName)) != 0) return;
  while (!reader.AtEnd()) AddNotViaItem(v, reader.ReadLine());
  reader.Close();
}

}  // namespace hop
