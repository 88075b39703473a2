// The link operations of the update run: ChangeLink, AddLink and RemoveLink on the link table,
// whose connections are stored as two records each, before the table is sorted. The ends are
// looked up in the sorted station table of the run.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "builder/builder_tables.h"

namespace hop {

// A baud number of a link line: nullopt when it is not valid (also empty, not finite, or out of
// the signed 32-bit range once the fraction is dropped), where a change keeps the old rate and
// the link reader takes 1200.
std::optional<double> ValidBaudNumber(std::string_view text);

// "AL:"/"ML:" line: changes the connection between the two calls in both directions (the
// records stored last); false when one of the calls or the connection is unknown.
bool ChangeLink(BuilderTables& t, const std::string& line);

// The stations of the connection that a link update line changes or removes, as ChangeLink and
// RemoveLink read and look them up in the station table (0 for a call that is not there): only
// the records from one to the other are touched by it (an addition goes into new slots).
struct LinkEnds {
  int16_t a = 0, b = 0;
};
LinkEnds LinkUpdateEnds(const BuilderTables& t, const std::string& line);

// "AL:"/"ML:" line that changed nothing: adds the connection in slots LinkCount + 1 and + 2.
// Blanks of the entry stay part of its fields. A full table ends the run (" Zu viele Links!",
// exit status: the second slot, low 8 bits).
void AddLink(BuilderTables& t, const std::string& line);

// "DL:" line: marks both records of the connection (the ones stored last) as removed (From 0).
void RemoveLink(BuilderTables& t, const std::string& line);

}  // namespace hop
