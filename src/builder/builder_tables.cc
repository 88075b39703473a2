/*
 * Lets callers use the station table without knowing its form: t.form selects decoded records with
 * texts beside them, or packed records. The table in use must already be reserved, since slots are
 * indexed unchecked.
 */
#include "builder/builder_tables.h"

#include <algorithm>
#include <cstring>

namespace hop {

void SetSentinel(BuilderTables& t) {
  StationRecord sentinel;
  sentinel.Call = "?";
  if (t.form == BuilderTables::Form::kPacked)
    EncodeStationRecord(sentinel, reinterpret_cast<uint8_t*>(&t.packedStations[0]));
  else
    t.stations[0] = sentinel;
}

void StoreStation(BuilderTables& t, int n, const PackedStationRecord& record, std::string_view qth,
                  std::string_view infos) {
  size_t slot = static_cast<size_t>(n);
  // The packed form has no place for qth and infos, so they are dropped here.
  if (t.form == BuilderTables::Form::kPacked) {
    t.packedStations[slot] = record;
    return;
  }
  t.stations[slot] = DecodeStationRecord(RecordBytes(record));
  StationTexts& texts = t.texts[slot];
  texts.Qth.assign(qth);
  texts.Infos.assign(infos);
}

std::string_view StationCall(const BuilderTables& t, int n) {
  size_t slot = static_cast<size_t>(n);
  if (t.form == BuilderTables::Form::kRecords) return t.stations[slot].Call;
  const PackedStationRecord& r = t.packedStations[slot];
  // The length byte is capped at the field's size, or the view could run past Call. It points into
  // the table and owns nothing.
  return std::string_view(r.Call, std::min<size_t>(r.CallLength, sizeof r.Call));
}

uint8_t StationType(const BuilderTables& t, int n) {
  size_t slot = static_cast<size_t>(n);
  return t.form == BuilderTables::Form::kRecords ? t.stations[slot].Type
                                                 : t.packedStations[slot].Type;
}

}  // namespace hop
