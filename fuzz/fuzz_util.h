// Shared by the fuzz targets: a scratch data directory in memory (/dev/shm when there is one)
// and the splitting of one input into several files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/data_dir.h"

namespace hop::fuzz {

// The process's scratch directory, ending in "/"; created on first use, emptied at exit.
const std::string& ScratchDir();
void WriteScratchFile(const std::string& name, const std::string& bytes);
void RemoveScratchFile(const std::string& name);
std::string ReadScratchFile(const std::string& name);

// Splits the input at each occurrence of the separator line "\n====\n" into at most `parts`
// pieces (missing pieces are empty).
std::vector<std::string> SplitInput(const uint8_t* data, size_t size, size_t parts);

// A small fixed network (five stations, four connections) as the two lists, CR LF line ends.
std::string NetworkStations();
std::string NetworkLinks();
// Writes the fixed lists into the scratch directory (time stamp 1000).
void WriteNetworkLists();
// Writes the fixed lists and builds Hopwatch.FST from them with hopbuild's own run; the
// fast-load file gets time stamp 2000 so that it is newer than both lists.
void BuildNetwork();
void SetScratchMtime(const std::string& name, long seconds);
// The data files of the scratch directory as FindDataFiles would give them.
DataFiles ScratchFiles();
// Writes what the viewer reads: the fast-load file, the station list and an empty link list,
// the fast-load file newer than both lists.
void WriteViewerData(const std::string& fast, const std::string& stations);
// The update run as hopbuild runs it with one argument: the update file in the scratch
// directory over the lists there, a small budget; then RequireNoTemporaryFiles. Returns the
// exit status.
int RunUpdate(const std::string& updateText);
// Aborts when a run left a temporary file of the atomic writer in the scratch directory: every
// replaced file is either renamed into place or removed.
void RequireNoTemporaryFiles();
// Splits text at line feeds (a final empty piece is dropped).
std::vector<std::string> SplitWords(const std::string& text);

}  // namespace hop::fuzz
