// The station list reader alone, as the build run calls it; with "links" the link list reader
// over a fixed station list instead (link_list_fuzz.cc), followed by the link sort. Input: the
// list. Both forms of the tables (the records of an update run, the packed records of a build)
// must read the same records, write the same output and end alike; and every line must give
// the same read in its written form as field by field.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "builder/read_link_list.h"
#include "builder/read_station_list.h"
#include "builder/reserve_tables.h"
#include "builder/sort_links.h"
#include "common/program_exit.h"
#include "common/text_reader.h"
#include "fuzz_util.h"

#ifndef HOP_FUZZ_LINK_LIST
#define HOP_FUZZ_LINK_LIST 0
#endif

namespace {

struct Outcome {
  std::string out;
  int status = 0;
  std::string records;  // the station records, then the link records, encoded
};

Outcome Read(hop::BuilderTables::Form form) {
  Outcome o;
  // 40000 bytes give 298 station and 1666 link slots: "Zu viele Digis !" and " Zu viele
  // Links!" are reachable.
  hop::MemoryBudget budget(40000);
  hop::StringSink out;
  hop::BuilderTables t(hop::fuzz::ScratchFiles(), budget, out);
  t.form = form;
  try {
    hop::ReserveTables(t);
    hop::SetSentinel(t);
    hop::ReadStationList(t);
    if (HOP_FUZZ_LINK_LIST) {
      hop::SwitchToLinkTable(t);
      hop::ReadLinkList(t);
      hop::SortLinks(t, 1, t.LinkCount, 1, t.StationCount);
    }
  } catch (const hop::ProgramExit& e) {
    // A list line with one comma, a full table, a read failure: an ordinary program end.
    o.status = e.status;
  }
  o.out = out.data;
  const bool packed = form == hop::BuilderTables::Form::kPacked;
  for (int n = 1; n <= t.StationCount; ++n) {
    uint8_t bytes[hop::kStationRecordSize];
    if (packed)
      std::memcpy(bytes, hop::RecordBytes(t.packedStations[n]), sizeof bytes);
    else
      hop::EncodeStationRecord(t.stations[n], bytes);
    o.records.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  for (int n = 1; n <= t.LinkCount; ++n) {
    uint8_t bytes[hop::kLinkRecordSize];
    if (packed)
      std::memcpy(bytes, hop::RecordBytes(t.packedLinks[n]), sizeof bytes);
    else
      hop::EncodeLinkRecord(t.links[n], bytes);
    o.records.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  return o;
}

// Every line read in the written form gives what it gives field by field.
bool SameLineByLine(const std::string& path) {
  hop::TextFileReader reader;
  if (reader.Open(path) != 0) return true;
  while (!reader.AtEnd()) {
    std::string_view line = reader.ReadLineView();
    if (HOP_FUZZ_LINK_LIST) {
      hop::ListedLink fast{}, full{};
      bool a = hop::ReadLinkLine(line, fast), b = hop::ReadLinkLineByFields(line, full);
      if (a != b) return false;
      if (a && (std::memcmp(fast.callA, full.callA, 9) != 0 ||
                std::memcmp(fast.callB, full.callB, 9) != 0 || fast.status != full.status ||
                std::memcmp(fast.stand, full.stand, 4) != 0 ||
                std::memcmp(&fast.x, &full.x, sizeof fast.x) != 0))
        return false;
    } else {
      hop::ListedStation fast, full;
      hop::StationLineKind a = hop::ReadStationLine(line, fast);
      hop::StationLineKind b = hop::ReadStationLineByFields(line, full);
      if (a != b) return false;
      if (a == hop::StationLineKind::kStation &&
          (std::memcmp(&fast.record, &full.record, sizeof fast.record) != 0 ||
           fast.qth != full.qth || fast.infos != full.infos))
        return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string list(reinterpret_cast<const char*>(data), size);
  if (HOP_FUZZ_LINK_LIST) {
    static bool ready = (hop::fuzz::WriteNetworkLists(), true);
    (void)ready;
    hop::fuzz::WriteScratchFile("Hopwatch.LNK", list);
  } else {
    hop::fuzz::WriteScratchFile("Hopwatch.STN", list);
  }
  Outcome records = Read(hop::BuilderTables::Form::kRecords);
  Outcome packed = Read(hop::BuilderTables::Form::kPacked);
  if (records.out != packed.out || records.status != packed.status ||
      records.records != packed.records)
    std::abort();
  hop::DataFiles files = hop::fuzz::ScratchFiles();
  if (!SameLineByLine(HOP_FUZZ_LINK_LIST ? files.LinkFileName : files.StationFileName))
    std::abort();
  return 0;
}
