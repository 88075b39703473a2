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

// The file's bytes, encoded straight into pieces of about 64 KiB that go to the writer as they
// fill: no copy of the whole file is ever held.
class FastFileOutput {
 public:
  FastFileOutput(AtomicFileWriter& file, const std::string& path) : file_(file), path_(path) {
    piece_.reserve(kPieceSize);
  }
  // Room for n more bytes, zero-filled.
  uint8_t* Append(size_t n) {
    if (piece_.size() + n > kPieceSize) Flush();
    size_t at = piece_.size();
    piece_.resize(at + n);
    return reinterpret_cast<uint8_t*>(piece_.data() + at);
  }
  void Flush() {
    if (piece_.empty()) return;
    if (int err = file_.Write(piece_); err != 0) ThrowRuntimeError(err, "write", path_);
    piece_.clear();
  }

 private:
  static constexpr size_t kPieceSize = 65536;
  AtomicFileWriter& file_;
  const std::string& path_;
  std::string piece_;
};

}  // namespace

void WriteFastFile(BuilderTables& t) {
  if (t.StationCount > t.MaxStations) t.StationCount = t.MaxStations;
  if (t.LinkCount > t.MaxLinks) t.LinkCount = t.MaxLinks;
  std::string path = t.files.FileName(kFastFileName);
  AtomicFileWriter file;
  if (int err = file.Open(ReplacementTarget(path)); err != 0)
    ThrowRuntimeError(err, "create", path);
  file.SetModificationTime(FastFileTime(t.files));
  FastFileOutput output(file, path);
  uint8_t* header = output.Append(kFastFileHeaderSize);
  EncodeInt16(t.StationCount, header);
  EncodeInt16(t.LinkCount, header + 2);
  t.out.Write(".");
  for (int n = 1; n <= t.StationCount; ++n)
    EncodeStationRecord(t.stations[n], output.Append(kStationRecordSize));
  t.out.Write(".");
  for (int n = 1; n <= t.LinkCount; ++n)
    EncodeLinkRecord(t.links[n], output.Append(kLinkRecordSize));
  output.Flush();
  t.out.Write(".");
  if (int err = file.Commit(); err != 0) ThrowRuntimeError(err, "close", path);
}

}  // namespace hop
