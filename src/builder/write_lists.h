// WriteStationList and WriteLinkList: the update run writes both lists anew in their canonical
// forms (CR LF line ends), completely, under temporary names; CommitLists then replaces the old
// lists by both together.
#pragma once
#include <string>

#include "builder/builder_tables.h"
#include "builder/list_commit.h"

namespace hop {

// One station line of the canonical form, without its line end.
std::string StationLine(const StationRecord& record, const StationTexts& texts);

// The new station list: station slots 1..StationCount, leaving out removed entries and the
// sentinel.
std::string StationListText(const BuilderTables& t);
// The new link list: every connection once, from its lower-numbered end; removed records and
// self-links are left out.
std::string LinkListText(const BuilderTables& t);

// Writes the new station list for commit. When it cannot be created or written: "Schreibfehler:
// DIGISTN.TXT", the old list stays and the run goes on, to end with the error number as its
// status.
void WriteStationList(BuilderTables& t, ListCommit& commit);
// The same for the link list ("Schreibfehler: DIGILNK.TXT").
void WriteLinkList(BuilderTables& t, ListCommit& commit);
// The lists written so far replace the old ones; a list that cannot be renamed into place is
// reported as a list that could not be written.
void CommitLists(BuilderTables& t, ListCommit& commit);

}  // namespace hop
