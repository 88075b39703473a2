// Loading Hopwatch.FST into the station index and link table, its messages, and the lookups.
#include "viewer/core/fast_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/find_station.h"

namespace hop {
namespace {

// What one place of each table costs against the memory budget: an index entry is a text[9]
// and a 32-bit position, a link place one record. A place is taken only while twice its size
// remains free as one block.
constexpr int64_t kIndexEntrySize = 14;
constexpr int64_t kLinkPlaceSize = 24;

struct StatTime {
  bool present = false;
  timespec time{};
};

StatTime ModificationTime(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return {true, st.st_mtim};
}

// Why `path` is no file to load, in the system's words: a directory that may not be searched
// is "Permission denied", not "not found".
std::string NotPresentReason(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  return path + ": " + (S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
}

// The time stamp of an open file; `byName` when it is no regular file (then the read fails).
StatTime ModificationTime(int fd, const StatTime& byName) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return byName;
  return {true, st.st_mtim};
}

bool Newer(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

StationRecord QuestionMarkRecord() {
  StationRecord r;
  r.Call = "?";
  return r;
}

// Reads up to n bytes at the current offset; returns how many were read.
size_t ReadUpTo(int fd, uint8_t* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = ::read(fd, out + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  int fd_;
};

// The tables' heap blocks stay with the viewer for the next load, so that a resident viewer
// loading anew for every session reuses them instead of taking fresh ones. The station list of
// the load is closed.
void GiveBack(Viewer& v) {
  FastFileTables& t = v.fast;
  v.budget.Give(t.bytesTaken);
  std::vector<StationIndexEntry> index = std::move(t.StationIndex);
  std::vector<LinkRecord> links = std::move(t.LinkTable);
  std::vector<uint8_t> records = std::move(t.StationRecords);
  index.clear();
  links.clear();
  records.clear();
  t = FastFileTables{};
  t.StationIndex = std::move(index);
  t.LinkTable = std::move(links);
  t.StationRecords = std::move(records);
  v.stationList.Close();
}

// Takes places first..last of one table while twice a place's size is free; returns the
// highest place obtained.
int TakePlaces(Viewer& v, int last, int64_t size) {
  for (int place = 0; place <= last; ++place) {
    if (v.budget.LargestFreeBlock() < 2 * size || !v.budget.Take(size)) return place - 1;
    v.fast.bytesTaken += size;
  }
  return last;
}

// The memory steps: station places first, link places only when every station place was
// obtained. False, with the S and L of the message, when the records do not fit. The spare
// places only count in the figures: a table short of its spare place alone still holds every
// record, except that a missing station spare leaves no link places at all, which is then
// refused whenever there are links to hold.
bool TakeTables(Viewer& v, int& s, int& l) {
  FastFileTables& t = v.fast;
  t.ReadBuffer = QuestionMarkRecord();
  v.StationBufferA = QuestionMarkRecord();
  v.StationBufferB = QuestionMarkRecord();
  int stations = t.StationCount, links = t.LinkCount;
  int highStation = TakePlaces(v, stations + 1, kIndexEntrySize);
  bool allStations = highStation == stations + 1;
  int highLink = allStations ? TakePlaces(v, links + 1, kLinkPlaceSize) : links + 1;
  s = highStation;
  l = highLink / 2;
  if (highStation < stations || highLink < links || (!allStations && links > 0)) return false;
  t.StationIndex.assign(static_cast<size_t>(stations) + 2, StationIndexEntry{});
  t.LinkTable.assign(static_cast<size_t>(links) + 2, LinkRecord{});
  return true;
}

// Steps 6 and 7: the records after the counts. False when the file came up short. The station
// records stay in memory (outside the memory budget, whose figures are those of the index):
// ReadStationRecord reads them there.
bool ReadTables(Viewer& v, int fd) {
  FastFileTables& t = v.fast;
  size_t stationBytes = kStationRecordSize * static_cast<size_t>(t.StationCount);
  size_t linkBytes = kLinkRecordSize * static_cast<size_t>(t.LinkCount);
  t.StationRecords.resize(stationBytes);
  std::vector<uint8_t> links(linkBytes);
  if (ReadUpTo(fd, t.StationRecords.data(), stationBytes) != stationBytes ||
      ReadUpTo(fd, links.data(), linkBytes) != linkBytes)
    return false;
  for (int n = 1; n <= t.StationCount; ++n) {
    size_t offset = kStationRecordSize * static_cast<size_t>(n - 1);
    StationIndexEntry& e = t.StationIndex[static_cast<size_t>(n)];
    e.RecordPos = static_cast<uint32_t>(kFastFileHeaderSize + offset);
    e.Call = DecodeStationRecord(t.StationRecords.data() + offset).Call;
  }
  for (int n = 1; n <= t.LinkCount; ++n) {
    size_t offset = kLinkRecordSize * static_cast<size_t>(n - 1);
    t.LinkTable[static_cast<size_t>(n)] = DecodeLinkRecord(links.data() + offset);
  }
  return true;
}

// Beyond the reads themselves: every link names stations of this file, ascending by From.
// Empty when they do, else which record does not.
std::string LinksInconsistency(const FastFileTables& t) {
  for (int n = 1; n <= t.LinkCount; ++n) {
    const LinkRecord& r = t.LinkTable[static_cast<size_t>(n)];
    for (int end : {r.From, r.To})
      if (end < 1 || end > t.StationCount)
        return "link record " + std::to_string(n) + " names station " + std::to_string(end) +
               " of " + std::to_string(t.StationCount);
    if (n > 1 && r.From < t.LinkTable[static_cast<size_t>(n - 1)].From)
      return "link record " + std::to_string(n) + " is out of the order of its first station";
  }
  return {};
}

// The load proper; returns 0 or the error code, and in `detail` what failed. The fast-load
// file is opened before the time stamps are compared, and the station list after it and held
// open: the stamps compared are those of the files the run reads, and a list renewed after the
// fast-load file was built shows as newer than it.
int LoadTables(Viewer& v, int& s, int& l, std::string& detail) {
  std::string path = v.files.FileName(kFastFileName);
  StatTime byName = ModificationTime(path);
  if (!byName.present) {
    detail = NotPresentReason(path);
    return 1;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int openError = fd < 0 ? errno : 0;
  FileCloser closer(fd);
  StatTime fast = ModificationTime(fd, byName);
  v.stationList.Open(v.files.StationFileName);
  StatTime stations =
      ModificationTime(v.stationList.fd(), ModificationTime(v.files.StationFileName));
  StatTime links = ModificationTime(v.files.LinkFileName);
  for (const auto& [list, stamp] :
       {std::pair{&v.files.StationFileName, &stations}, std::pair{&v.files.LinkFileName, &links}})
    if (stamp->present && !Newer(fast.time, stamp->time)) {
      detail = path + " is not newer than " + *list;
      return 2;
    }
  if (fd < 0) {
    detail = path + ": " + std::strerror(openError);
    return 3;
  }
  uint8_t head[kFastFileHeaderSize] = {};
  bool complete = ReadUpTo(fd, head, sizeof head) == sizeof head;
  FastFileTables& t = v.fast;
  // A short header leaves both counts 0; the failed read then gives error 6.
  t.StationCount = complete ? DecodeInt16(head) : 0;
  t.LinkCount = complete ? DecodeInt16(head + 2) : 0;
  std::string counts = std::to_string(t.StationCount) + " stations and " +
                       std::to_string(t.LinkCount) + " link records";
  if (t.StationCount < 0 || t.StationCount > kViewerStationCap || t.LinkCount < 0 ||
      t.LinkCount > kViewerLinkCap) {
    detail = path + " counts " + counts;
    return 4;
  }
  if (!TakeTables(v, s, l)) {
    detail = path + ": no memory for " + counts;
    return 5;
  }
  if (!complete || !ReadTables(v, fd)) {
    detail = path + ": shorter than " + (complete ? "its " + counts : "the counts at its head");
    return 6;
  }
  if (std::string why = LinksInconsistency(t); !why.empty()) {
    detail = path + ": " + why;
    return 6;
  }
  return 0;
}

}  // namespace

bool LoadFastFile(Viewer& v) {
  GiveBack(v);
  int s = 0, l = 0;
  std::string detail;
  int code = LoadTables(v, s, l, detail);
  if (code != 0) {
    // Nothing of a failed load may be used: the counts may promise records that were never
    // read (a remote user can still send lines after the load failed).
    GiveBack(v);
    v.fast.loadError = code;
    v.fast.loadDetail = std::move(detail);
    ReportLoadError(v, code, s, l);
    return false;
  }
  v.fast.loaded = true;
  return true;
}

void ReportLoadError(Viewer& v, int code, int s, int l) {
  std::string S = std::to_string(s), L = std::to_string(l);
  std::vector<std::string> lines;
  std::string remote;
  switch (code) {
    case 1:
      lines = {"Hopwatch.FST nicht gefunden.",
               "Starten Sie zuerst HOPBUILD, um diese Datei zu erzeugen."};
      remote =
          "\rHopwatch.FST nicht gefunden.\rZuerst mu\xE1 HOPBUILD durchgef\x81hrt werden, um "
          "diese Datei zu erzeugen.\r";
      break;
    case 2:
      lines = {"Hopwatch.FST ist nicht mehr aktuell.",
               "Starten Sie zuerst HOPBUILD, um diese Datei zu erneuern."};
      remote =
          "\rHopwatch.FST ist nicht mehr aktuell.\rZuerst mu\xE1 HOPBUILD durchgef\x81hrt "
          "werden, um diese Datei zu erneuern.\r";
      break;
    case 3:
      lines = {
          "Hopwatch.FST kann nicht ge\x94"
          "ffnet werden."};
      remote =
          "\rHopwatch.FST kann nicht ge\x94"
          "ffnet werden.\r";
      break;
    case 4:
    case 5: {
      std::string first =
          code == 4 ? "Zu viele Daten-Eintr\x84ge." : "Speicher zu klein f\x81r alle Eintr\x84ge.";
      std::string stations = code == 4 ? std::to_string(kViewerStationCap) : S;
      std::string links = code == 4 ? std::to_string(kViewerLinkCap / 2) : L;
      lines = {first, "Verkleinern Sie STN-Datei auf " + stations + " Eintr\x84ge bzw.",
               "LNK-Datei auf " + links + " Eintr\x84ge."};
      remote = "\r" + first + "\rDie STN-Datei mu\xE1 auf " + stations +
               " Eintr\x84ge bzw.\rLNK-Datei auf " + links + " Eintr\x84ge verkleinert werden.\r";
      break;
    }
    case 6:
      lines = {"Inkonsistente oder gar keine Daten vorhanden.",
               "Zuerst mu\xE1 HOPBUILD.EXE neu durchgef\x81hrt werden."};
      remote =
          "\rInkonsistente oder gar keine Daten vorhanden.\rZuerst mu\xE1 HOPBUILD.EXE auf "
          "DOS-Ebene neu aufgerufen werden.";
      break;
    default:
      return;
  }
  const char* closing = "Programm kann nicht gestartet werden.";
  if (v.out.RemoteMode) {
    v.out.Replace(remote + "\r" + closing + "\r");
    v.out.Send();
    return;
  }
  v.out.Line();
  for (const std::string& line : lines) v.out.Line(line);
  v.out.Line();
  v.out.Line(closing);
  v.out.Line();
}

const char* LoadErrorSummary(int code) {
  switch (code) {
    case 1:
      return "Hopwatch.FST not found";
    case 2:
      return "Hopwatch.FST is not newer than the lists";
    case 3:
      return "Hopwatch.FST cannot be opened";
    case 4:
      return "more stations or links than the viewer takes";
    case 5:
      return "not enough memory for all entries";
    case 6:
      return "inconsistent data, or none";
    default:
      return "";
  }
}

std::string LoadErrorReport(const FastFileTables& t) {
  if (t.loadError == 0) return {};
  std::string report =
      "load error " + std::to_string(t.loadError) + ": " + LoadErrorSummary(t.loadError);
  return t.loadDetail.empty() ? report : report + ": " + t.loadDetail;
}

void ReadStationRecord(Viewer& v, int n, StationRecord& target) {
  FastFileTables& t = v.fast;
  if (n < 1 || n > t.StationCount || static_cast<size_t>(n) >= t.StationIndex.size()) return;
  size_t offset = t.StationIndex[static_cast<size_t>(n)].RecordPos - kFastFileHeaderSize;
  if (offset + kStationRecordSize <= t.StationRecords.size())
    t.ReadBuffer = DecodeStationRecord(t.StationRecords.data() + offset);
  target = t.ReadBuffer;
}

int FindStation(const Viewer& v, std::string_view call) {
  const FastFileTables& t = v.fast;
  if (call.size() != 9 || t.StationIndex.empty()) return 0;
  return static_cast<int>(FindStationIn(t.StationCount, call, [&](long i) -> std::string_view {
    return i == 0 ? std::string_view() : t.StationIndex[static_cast<size_t>(i)].Call;
  }));
}

int FindFirstLink(const Viewer& v, int n) {
  const FastFileTables& t = v.fast;
  if (t.LinkTable.empty()) return 0;
  int16_t key = static_cast<int16_t>(n);
  return static_cast<int>(HalvingSearch(t.LinkCount, [&](long i) {
    int16_t from = t.LinkTable[static_cast<size_t>(i)].From;
    return from < key ? -1 : (from > key ? 1 : 0);
  }));
}

}  // namespace hop
