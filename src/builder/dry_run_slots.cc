// The dry run's bookkeeping of slots: the tables as they were before the line being applied (the
// slots a line can change, and those it adds), and the place every entry of the new lists comes
// from, carried through the sorts of the update run.
#include <algorithm>
#include <map>

#include "builder/dry_runner.h"
#include "builder/link_updates.h"
#include "builder/sort_links.h"
#include "builder/sort_stations.h"
#include "builder/station_updates.h"
#include "builder/write_lists.h"

namespace hop {

void DryRunner::StationBefore(int line, const std::string& text) {
  current_ = line;
  lineCall_ = StationUpdateCall(text);
  if (stationsWatched_) return;
  stationsWatched_ = true;
  size_t n = static_cast<size_t>(t_.StationCount) + 1;
  stations_.assign(t_.stations.begin(), t_.stations.begin() + static_cast<long>(n));
  texts_.assign(t_.texts.begin(), t_.texts.begin() + static_cast<long>(n));
  for (size_t i = 1; i < n; ++i) slotsOfCall_[stations_[i].Call].push_back(static_cast<int>(i));
}

void DryRunner::KeepStations(const std::vector<int>& changed) {
  for (int i : changed) {
    stations_[static_cast<size_t>(i)] = t_.stations[static_cast<size_t>(i)];
    texts_[static_cast<size_t>(i)] = t_.texts[static_cast<size_t>(i)];
  }
  for (size_t i = stations_.size(); i <= static_cast<size_t>(t_.StationCount); ++i) {
    stations_.push_back(t_.stations[i]);
    texts_.push_back(t_.texts[i]);
    slotsOfCall_[t_.stations[i].Call].push_back(static_cast<int>(i));
  }
}

void DryRunner::KeepLinks(const std::vector<int>& changed) {
  for (int i : changed) links_[static_cast<size_t>(i)] = t_.links[static_cast<size_t>(i)];
  for (size_t i = links_.size(); i <= static_cast<size_t>(t_.LinkCount); ++i) {
    links_.push_back(t_.links[i]);
    slotsOfLink_[LinkKey(t_.links[i].From, t_.links[i].To)].push_back(static_cast<int>(i));
  }
}

void DryRunner::LinkBefore(int line, const std::string& text) {
  current_ = line;
  if (!linksWatched_) {
    linksWatched_ = true;
    links_.assign(t_.links.begin(), t_.links.begin() + t_.LinkCount + 1);
    for (size_t i = 1; i < links_.size(); ++i)
      slotsOfLink_[LinkKey(links_[i].From, links_[i].To)].push_back(static_cast<int>(i));
  }
  // The records a change or removal can touch: those of the connection, either way.
  lineSlots_.clear();
  LinkEnds ends = LinkUpdateEnds(t_, text);
  if (ends.a == 0 || ends.b == 0) return;
  for (uint32_t key : {LinkKey(ends.a, ends.b), LinkKey(ends.b, ends.a)}) {
    if (auto slots = slotsOfLink_.find(key); slots != slotsOfLink_.end())
      lineSlots_.insert(lineSlots_.end(), slots->second.begin(), slots->second.end());
    if (ends.a == ends.b) break;
  }
  std::sort(lineSlots_.begin(), lineSlots_.end());
}

// Sorts the station table as the update run does and gives the new station list; each of its
// lines keeps the place its entry comes from. Equal calls keep their order in the sort.
std::string DryRunner::NewStationList() {
  std::map<std::string, std::vector<Place>> fromByCall;
  stationFrom_.resize(static_cast<size_t>(t_.StationCount) + 1, Place{kStationFile, 0});
  for (int i = 1; i <= t_.StationCount; ++i)
    fromByCall[t_.stations[static_cast<size_t>(i)].Call].push_back(
        stationFrom_[static_cast<size_t>(i)]);
  SortStations(t_);
  std::map<std::string, size_t> taken;
  newStationFrom_.assign(1, Place{kStationFile, 0});
  for (int i = 1; i <= t_.StationCount; ++i) {
    const std::string& call = t_.stations[static_cast<size_t>(i)].Call;
    Place from = fromByCall[call][taken[call]++];
    if (!call.empty() && call != "?") newStationFrom_.push_back(from);
  }
  return StationListText(t_);
}

std::string DryRunner::NewLinkList() {
  std::map<uint32_t, std::vector<Place>> fromByLink;
  linkFrom_.resize(static_cast<size_t>(t_.LinkCount) + 1, Place{kLinkFile, 0});
  for (int i = 1; i <= t_.LinkCount; ++i) {
    const LinkRecord& l = t_.links[static_cast<size_t>(i)];
    if (l.From != 0) fromByLink[LinkKey(l.From, l.To)].push_back(linkFrom_[static_cast<size_t>(i)]);
  }
  SortLinks(t_, 1, t_.LinkCount, 1, t_.StationCount);
  std::map<uint32_t, size_t> taken;
  newLinkFrom_.assign(1, Place{kLinkFile, 0});
  for (int i = 1; i <= t_.LinkCount; ++i) {
    const LinkRecord& l = t_.links[static_cast<size_t>(i)];
    if (l.From <= 0 || l.From > t_.StationCount || l.From >= l.To || l.To > t_.StationCount)
      continue;
    uint32_t key = LinkKey(l.From, l.To);
    newLinkFrom_.push_back(fromByLink[key][taken[key]++]);
  }
  return LinkListText(t_);
}

}  // namespace hop
