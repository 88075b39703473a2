/*
 * Picks the directory whose lists the program uses and builds the full names of the files in it.
 * FindDataFiles takes the candidates in turn, and the first in which StationListIn finds a station
 * list wins. Every name goes through ResolveDataFile, so spelling in another letter case is
 * accepted both while probing and in the final names. SystemDataDirPlaces gathers the real
 * candidates separately, which lets a caller pass in its own.
 */
#include "common/data_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "common/program_exit.h"

namespace hop {
namespace {

// Folds only ASCII a to z, whatever the locale; any other byte must be equal.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// A variable's candidate directory: a final "/" appended; exactly "/" means the current one.
std::string CandidateFrom(const std::optional<std::string>& value) {
  std::string d = value.value_or("");
  if (d.empty() || d.back() != '/') d += '/';
  if (d == "/") d.clear();
  return d;
}

bool StationListIn(const std::string& dir) {
  return IsPresentFile(dir + ResolveDataFile(dir, kStationListName));
}

}  // namespace

std::string DataFiles::FileName(std::string_view name) const {
  return DataDir + ResolveDataFile(DataDir, name);
}

bool IsPresentFile(const std::string& path) {
  struct stat st;
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ResolveDataFile(const std::string& dir, std::string_view name) {
  std::string exact(name);
  if (IsPresentFile(dir + exact)) return exact;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return exact;
  std::vector<std::string> matches;
  while (struct dirent* e = ::readdir(d)) {
    std::string candidate = e->d_name;
    // The name is compared first, so only matching entries cost a stat call.
    if (SameIgnoringCase(candidate, name) && IsPresentFile(dir + candidate))
      matches.push_back(candidate);
  }
  ::closedir(d);
  if (matches.empty()) return exact;
  // readdir promises no order, so the smallest match is taken to keep the choice stable.
  std::string best = matches.front();
  for (const std::string& m : matches)
    if (m < best) best = m;
  return best;
}

DataFiles FindDataFiles(const DataDirPlaces& places) {
  DataFiles files;
  bool found = false;
  // An unset variable becomes "", so the current directory can win here, ahead of the program's
  // own.
  for (const std::optional<std::string>* variable : {&places.digidata, &places.spdir}) {
    std::string d = CandidateFrom(*variable);
    if (StationListIn(d)) {
      files.DataDir = d;
      found = true;
      break;
    }
  }
  if (!found && StationListIn(places.programDir)) {
    files.DataDir = places.programDir;
    found = true;
  }
  if (!found) {
    files.DataDir.clear();
    // Only this last fallback insists on the link list too; the earlier places are accepted on the
    // station list alone.
    if (!StationListIn("")) throw ProgramExit{1, "Hopwatch.STN nicht gefunden! "};
    if (!IsPresentFile(ResolveDataFile("", kLinkListName)))
      throw ProgramExit{2, "Hopwatch.LNK nicht gefunden! "};
  }
  files.StationFileName = files.FileName(kStationListName);
  files.LinkFileName = files.FileName(kLinkListName);
  return files;
}

DataDirPlaces SystemDataDirPlaces() {
  DataDirPlaces places;
  if (const char* v = std::getenv("DIGIDATA")) places.digidata = v;
  if (const char* v = std::getenv("SPDIR")) places.spdir = v;
  std::vector<char> buffer(4096);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n > 0) {
    // readlink adds no terminating zero, so the length comes from n.
    std::string path(buffer.data(), static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) places.programDir = path.substr(0, slash + 1);
  }
  return places;
}

}  // namespace hop
