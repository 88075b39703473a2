#include "builder/check_lists.h"

#include <algorithm>

#include "builder/list_check.h"
#include "builder/reserve_tables.h"
#include "builder/update_line.h"
#include "common/find_station.h"
#include "common/program_exit.h"

namespace hop {
namespace {

// The findings of a first reading of the station list that are kept to be given out without
// reading the list again.
constexpr size_t kFirstReadingBytes = 1 << 20;

}  // namespace

// Both lists are read alike: the comments and the lines without a comma, which the readers
// skip and an update run does not keep, and the text of every other line; `data` gets the
// lines with a comma.
template <typename Data>
void ListCheck::ReadList(const ListSource& src, int& dropped, int& firstDropped, int& skipped,
                         Data data) {
  dropped = firstDropped = skipped = 0;
  TextFileReader reader;
  if (int err = reader.Open(src.path); err != 0) ThrowRuntimeError(err, "open", f_->name(src.file));
  std::string line;
  int lineNo = 0;
  auto drop = [&] {
    ++dropped;
    if (firstDropped == 0) firstDropped = lineNo;
  };
  while (true) {
    reader.ReadLine(line);
    Place at = src.At(++lineNo);
    CheckFileStart(reader.lastLine(), at, *f_);
    if (IsCommentLine(line)) {
      drop();
    } else {
      CheckLineText(line, reader.lastLine(), at, *f_);
      bool comma = line.find(',') != std::string::npos;
      if (IsCommentAfterBlanks(line)) {
        f_->Error(at, CommentAfterBlanksText(line, comma));
      } else if (!comma && !IsBlankOnly(line)) {
        f_->Error(at, std::string(kNoCommaText));
        ++skipped;
      }
      if (comma)
        data(line, lineNo, at);
      else
        drop();
    }
    if (reader.AtEnd()) break;
  }
  if (CheckEnd(reader, src.path, src.At(lineNo), *f_)) ++skipped;
}

void ListCheck::ReadStations(const ListSource& src) {
  stations_ = &src;
  m_.stationLine.assign(1, 0);
  m_.stationLines = m_.stationsTaken = 0;
  beyondCalls_.clear();
  beyondForgotten_ = false;
  firstBeyondLine_ = 0;
  ReadList(src, m_.droppedStationLines, m_.firstDroppedStationLine, stationSkipped_,
           [this](const std::string& line, int n, Place at) { StationLine(line, n, at); });
  t_.StationCount = static_cast<int16_t>(m_.stationsTaken);
  inOrder_ = true;
  for (int i = 2; i <= m_.stationsTaken && inOrder_; ++i)
    inOrder_ = CompareText(t_.stations[static_cast<size_t>(i - 1)].Call,
                           t_.stations[static_cast<size_t>(i)].Call) <= 0;
  firstPlace_.clear();
  if (inOrder_) {
    firstPlace_.reserve(static_cast<size_t>(m_.stationsTaken));
    for (int i = 1; i <= m_.stationsTaken; ++i)
      firstPlace_.emplace(t_.stations[static_cast<size_t>(i)].Call, static_cast<int16_t>(i));
  }
  // The slots by call, for the lookups of presence and the entries of one call.
  byCall_.resize(static_cast<size_t>(m_.stationsTaken));
  for (int i = 0; i < m_.stationsTaken; ++i) byCall_[static_cast<size_t>(i)] = i + 1;
  if (!inOrder_) {
    std::stable_sort(byCall_.begin(), byCall_.end(), [&](int a, int b) {
      return CompareText(t_.stations[static_cast<size_t>(a)].Call,
                         t_.stations[static_cast<size_t>(b)].Call) < 0;
    });
  }
}

// FindStation over station slots 0..n of the table; `key` is upper case and 9 characters long.
int16_t LookUp(const BuilderTables& t, int n, std::string_view key) {
  // Runs the halving search itself, even over a table that is out of order, so that it misses the
  // calls such a search misses. The callers take 0 as "not found", which is possible because slot
  // 0 holds the sentinel and no station.
  return static_cast<int16_t>(HalvingSearch(
      n, [&](long i) { return CompareText(t.stations[static_cast<size_t>(i)].Call, key); }));
}

// Tells whether a call has a slot at all, whatever the order of the list, because byCall_ is
// sorted even when the table is not. A call that is Taken but that Find misses is lost through the
// order alone. `call` must be in the stored form, filled to 9 characters.
bool ListCheck::Taken(std::string_view call) const {
  auto it =
      std::lower_bound(byCall_.begin(), byCall_.end(), call, [&](int slot, std::string_view c) {
        return CompareText(t_.stations[static_cast<size_t>(slot)].Call, c) < 0;
      });
  return it != byCall_.end() && t_.stations[static_cast<size_t>(*it)].Call == call;
}

int16_t ListCheck::Find(std::string_view call) const {
  // The map may stand in for the search only where both give the same slot. In a list out of
  // order, or for a call not above the sentinel in slot 0, the search itself is run and its result
  // taken, hit or miss.
  if (!inOrder_ || CompareText(t_.stations[0].Call, call) >= 0)
    return LookUp(t_, m_.stationsTaken, call);
  auto it = firstPlace_.find(call);
  return it == firstPlace_.end() ? 0 : it->second;
}

bool ListCheck::Beyond(std::string_view call) const { return beyondCalls_.count(KeyOf(call)) > 0; }

void ListCheck::ReadLinks(const ListSource& src) {
  links_ = &src;
  m_.linkLines = m_.connectionsBound = 0;
  m_.linksOfCall.clear();
  linksLost_.clear();
  boundAt_.clear();
  namedAt_.clear();
  connectionsForgotten_ = false;
  ReadList(src, m_.droppedLinkLines, m_.firstDroppedLinkLine, linkSkipped_,
           [this](const std::string& line, int n, Place at) { LinkLine(line, n, at); });
}

void ListCheck::Run(const ListSource& stations, const ListSource& links) {
  // First reading: the station table and what the order costs; the link list only when the
  // order costs links. The station list's own findings are kept while they are few.
  FindingList first = FindingList::KeepingUpTo(findings_.names(), kFirstReadingBytes);
  f_ = &first;
  ReadStations(stations);
  SwitchToLinkTable(t_);
  f_ = &quiet_;
  if (!inOrder_) ReadLinks(links);
  f_ = &findings_;
  CheckBeyond();
  CheckStationOrder();
  CheckEntries();
  // With the findings: the station list's kept ones, or the list read again; then the links.
  if (first.kept())
    first.PassTo(findings_);
  else
    ReadStations(stations);
  ReadLinks(links);
  m_.skippedLines = stationSkipped_ + linkSkipped_;
}

ListsModel CheckLists(BuilderTables& t, const ListSource& stations, const ListSource& links,
                      FindingList& findings, const LinkLineVisitor& eachLink) {
  ReserveTables(t);
  t.stations[0].Call = "?";
  ListCheck check(t, findings, eachLink);
  check.Run(stations, links);
  return std::move(check.model());
}

void ForEachLinkLine(const std::string& path, const std::string& name,
                     const LinkLineVisitor& each) {
  TextFileReader reader;
  if (int err = reader.Open(path); err != 0) ThrowRuntimeError(err, "open", name);
  std::string line, cleaned;
  std::string_view rest;
  CheckedLink link;
  for (int lineNo = 1;; ++lineNo) {
    reader.ReadLine(line);
    if (!IsCommentLine(line) && line.find(',') != std::string::npos) {
      SplitLinkLine(line, cleaned, rest, link);
      link.line = lineNo;
      each(link);
    }
    if (reader.AtEnd()) break;
  }
}

}  // namespace hop
