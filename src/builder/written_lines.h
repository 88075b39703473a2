// List lines in the form the list writers write them (the canonical form of both lists), read
// at their fixed places: a line of that form is known by its commas and blanks alone, and every
// field of it is its own cleaned form where it stands. A line of any other form is left to the
// general readers (ReadStationLine, ReadLinkLine), which give the same for a line of this form.
#pragma once
#include <string_view>

#include "builder/read_link_list.h"
#include "builder/read_station_list.h"

namespace hop {

// True, and the link read, when the line is a link line in the written form: call A and call
// B in 9 characters each, a status of two letters, a date of 4 characters, the baud number
// right-aligned in 6 characters, joined by single commas; upper case; blanks only where the
// writer fills a field.
bool ReadWrittenLinkLine(std::string_view line, ListedLink& link);

// True, and the station read, when the line is a station line in the written form: the call in
// 9 characters, the entry number, the status, date, type, software and hardware codes in 2, 4,
// 2, 2 and 2 characters (a code as two blanks or two letters), the frequency right-aligned in 9
// and the baud rate in 6 characters, operator and locator in 6 each, then Qth and Infos, joined
// by single commas; upper case up to the Qth; blanks only where the writer fills a field.
bool ReadWrittenStationLine(std::string_view line, ListedStation& entry);

}  // namespace hop
