// The viewer's side of Hopwatch.FST: LoadFastFile with its checks and messages (it also opens
// the station list for the run or session), the station index, ReadStationRecord and the two
// lookups over the loaded tables.
#pragma once
#include <string_view>

#include "viewer/core/viewer.h"

namespace hop {

// Loads DataDir + "Hopwatch.FST" and holds the station list open (Viewer::stationList); true
// when loaded, false after ReportLoadError.
bool LoadFastFile(Viewer& v);
// Prints the message of load error 1..6 through the output channel.
void ReportLoadError(Viewer& v, int code, int s = 0, int l = 0);
// What load error 1..6 means, in English, for the sysop's log ("" for other codes).
const char* LoadErrorSummary(int code);
// The last load's failure for the sysop's log, with its detail: "load error 3: Hopwatch.FST
// cannot be opened: /data/Hopwatch.FST: Permission denied"; empty when it loaded.
std::string LoadErrorReport(const FastFileTables& t);
// Copies record n (1..StationCount) of the loaded fast-load file into target, from the records
// the load read (never from the file's name again); nothing happens for other n.
void ReadStationRecord(Viewer& v, int n, StationRecord& target);
// Station number of the first index place whose Call equals the upper-cased call, or 0.
int FindStation(const Viewer& v, std::string_view call);
// First LinkTable place whose From is n, or 0.
int FindFirstLink(const Viewer& v, int n);

}  // namespace hop
