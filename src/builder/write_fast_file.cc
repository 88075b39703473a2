#include "builder/write_fast_file.h"

#include "builder/stamp_time.h"
#include "common/atomic_file.h"
#include "common/program_exit.h"

namespace hop {
namespace {

// The viewer takes the fast-load file only when it is strictly newer than both lists: a file
// written right after the lists, or after lists stamped in the future, must still pass.
timespec FastFileTime(const DataFiles& files) {
  return StampPast({files.StationFileName, files.LinkFileName});
}

}  // namespace

void WriteFastFile(BuilderTables& t) {
  if (t.StationCount > t.MaxStations) t.StationCount = t.MaxStations;
  if (t.LinkCount > t.MaxLinks) t.LinkCount = t.MaxLinks;
  std::string path = t.files.FileName(kFastFileName);
  AtomicFileWriter file;
  if (int err = file.Open(ReplacementTarget(path)); err != 0)
    ThrowRuntimeError(err, "create", path);
  file.SetModificationTime(FastFileTime(t.files));
  auto write = [&](const std::string& bytes) {
    if (int err = file.Write(bytes); err != 0) ThrowRuntimeError(err, "write", path);
  };
  std::string header(kFastFileHeaderSize, '\0');
  EncodeInt16(t.StationCount, reinterpret_cast<uint8_t*>(header.data()));
  EncodeInt16(t.LinkCount, reinterpret_cast<uint8_t*>(header.data() + 2));
  write(header);
  t.out.Write(".");
  std::string block(kStationRecordSize * static_cast<size_t>(std::max<int16_t>(t.StationCount, 0)),
                    '\0');
  for (int n = 1; n <= t.StationCount; ++n)
    EncodeStationRecord(t.stations[n],
                        reinterpret_cast<uint8_t*>(block.data()) + kStationRecordSize * (n - 1));
  write(block);
  t.out.Write(".");
  block.assign(kLinkRecordSize * static_cast<size_t>(std::max<int16_t>(t.LinkCount, 0)), '\0');
  for (int n = 1; n <= t.LinkCount; ++n)
    EncodeLinkRecord(t.links[n],
                     reinterpret_cast<uint8_t*>(block.data()) + kLinkRecordSize * (n - 1));
  write(block);
  t.out.Write(".");
  if (int err = file.Commit(); err != 0) ThrowRuntimeError(err, "close", path);
}

}  // namespace hop
