// ReadLinkList: the link list into the link table, every connection as two records, with the
// routing weight of each link.
#pragma once
#include <string_view>

#include "builder/builder_tables.h"

namespace hop {

// The baud field of a link: a decimal number, or 1200 when it is not valid (also empty, or out
// of the signed 32-bit range once its fraction is dropped).
double ParseLinkBaud(std::string_view text);

// Weight from status and baud number x (before its fraction is dropped): wire 1; planned and
// defective 255; in test and unstable 6460 * x^-0.68, in operation 3230 * x^-0.68, rounded and
// capped at 255; x of 0 or below gives 255.
uint8_t LinkWeight(uint8_t status, double x);

// Status, baud and weight of a link from its status field and baud number, the 999999 wire
// override included.
struct LinkValues {
  uint8_t Status;
  int32_t Baud;
  uint8_t Weight;
};
LinkValues LinkValuesOf(uint8_t status, double x);

// LinkWeight of the status and baud numbers met so far, kept: a list names a handful of baud
// rates, and the power is worked out once for each.
class LinkWeights {
 public:
  uint8_t Of(uint8_t status, double x);
  // LinkValuesOf with the weight from here.
  LinkValues ValuesOf(uint8_t status, double x);

 private:
  struct Entry {
    uint64_t bits = 0;  // of x
    uint8_t status = 0;
    uint8_t weight = 0;
    bool known = false;
  };
  Entry entries_[64];  // as many as the top 6 bits of a hash tell apart
};

// Fills status, date, baud and weight of a link from its fields, the 999999 wire override
// included.
void SetLinkValues(LinkRecord& link, uint8_t status, std::string_view stand, double x);

// A link line as the reader takes it: the calls of both ends cut or filled to 9 characters,
// the status letter's code, the date filled to 4 characters and the baud number.
struct ListedLink {
  char callA[9];
  char callB[9];
  uint8_t status;
  char stand[4];
  double x;
};

// Reads one line of the link list (a line of the text reader), upper-cased and without blanks;
// false for a comment or a line without a comma, which the reader skips. A line in the form
// the list writer writes is read at its fixed places (written_lines.h), every other line field
// by field.
bool ReadLinkLine(std::string_view line, ListedLink& link);
// The same, field by field whatever the form of the line.
bool ReadLinkLineByFields(std::string_view line, ListedLink& link);

// Finds a call (cut or filled to 9 characters) in station slots 0..StationCount (in the records
// form of the tables).
int16_t FindStationInTable(const BuilderTables& t, std::string_view call);

// Reads LinkFileName into link slots 1..n, sets LinkCount; a full table ends the run
// (" Zu viele Links!", exit status: the next free slot, low 8 bits).
void ReadLinkList(BuilderTables& t);

}  // namespace hop
