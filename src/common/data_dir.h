// Finding the data directory (station list, link list, fast-load file, not-via file) and the
// names of the files in it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace hop {

inline constexpr std::string_view kStationListName = "Hopwatch.STN";
inline constexpr std::string_view kLinkListName = "Hopwatch.LNK";
inline constexpr std::string_view kFastFileName = "Hopwatch.FST";
inline constexpr std::string_view kNotViaFileName = "hopwatch.n_v";

struct DataFiles {
  std::string DataDir;  // empty (current directory) or a path ending in "/"
  std::string StationFileName;
  std::string LinkFileName;

  // DataDir followed by the name as found in the directory (see ResolveDataFile).
  std::string FileName(std::string_view name) const;
};

// What the search looks at: the two variables (nullopt when not set) and the directory of the
// running program, with a final "/" (empty when unknown).
struct DataDirPlaces {
  std::optional<std::string> digidata;
  std::optional<std::string> spdir;
  std::string programDir;
};

// A file counts as present when it is a regular file, symbolic links followed.
bool IsPresentFile(const std::string& path);

// The name of a data file in dir ("" = current directory, else ending in "/"): the exact name
// when such a file is present, else a present file whose name differs only in letter case
// (the first in byte order), else the exact name.
std::string ResolveDataFile(const std::string& dir, std::string_view name);

// Tries DIGIDATA, SPDIR, the program's own directory and the current directory for the station
// list. Throws ProgramExit 1 ("Hopwatch.STN nicht gefunden! ") or 2 ("Hopwatch.LNK nicht
// gefunden! ") when the last place fails.
DataFiles FindDataFiles(const DataDirPlaces& places);

// The places of this process: the environment and /proc/self/exe.
DataDirPlaces SystemDataDirPlaces();

}  // namespace hop
