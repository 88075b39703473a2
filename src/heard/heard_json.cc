#include "heard/heard_json.h"

#include <nlohmann/json.hpp>

#include "common/console.h"
#include "heard/heard_report.h"

namespace hop {

namespace {

using Json = nlohmann::ordered_json;

Json Time(const std::optional<int64_t>& t) { return t ? Json(*t) : Json(nullptr); }

Json Calls(const std::vector<std::string>& calls) {
  Json list = Json::array();
  for (const std::string& call : calls) list.push_back(call);
  return list;
}

Json Listed(const ListedConnection& l, Json more) {
  Json j{{"a", l.callA}, {"b", l.callB}, {"status", LinkStatusCode(l.status)}};
  j["stand"] = l.stand;
  for (auto& [key, value] : more.items()) j[key] = value;
  return j;
}

Json Reporter(const HeardLink& l) { return l.reporter.empty() ? Json(nullptr) : Json(l.reporter); }

}  // namespace

std::string ReportJson(const HeardComparison& c) {
  ConsoleCharset utf8 = ConsoleCharset::Named("UTF-8");
  const TellSources& s = c.sources;
  Json tally = Json::object();
  for (const auto& [kind, n] : s.tally) tally[utf8.FromCp437(kind)] = n;
  Json j;
  j["now"] = c.now;
  j["days"] = c.days;
  j["since"] = c.since;
  j["database"] = {{"path", utf8.FromCp437(s.database)},
                   {"stations", s.heardStations},
                   {"links", s.heardLinks},
                   {"firstHeard", Time(s.firstHeard)},
                   {"lastHeard", Time(s.lastHeard)},
                   {"skippedRows", s.skippedRows},
                   {"tally", tally}};
  j["lists"] = {{"stationList", utf8.FromCp437(s.stationList)},
                {"linkList", utf8.FromCp437(s.linkList)},
                {"entries", s.entries},
                {"connections", s.connections},
                {"orderWarnings", s.orderWarnings}};
  Json confirmed = Json::array();
  for (const ConfirmedLink& l : c.confirmed)
    confirmed.push_back(Listed(l.listed, {{"lastHeard", l.heard.lastHeard},
                                          {"quality", l.heard.quality},
                                          {"reporter", Reporter(l.heard)}}));
  j["confirmed"] = confirmed;
  Json quiet = Json::array();
  for (const QuietLink& l : c.quiet)
    quiet.push_back(Listed(l.listed, {{"lastHeard", Time(l.lastHeard)}}));
  j["quiet"] = quiet;
  j["unjudged"] = c.unjudged.size();
  Json newLinks = Json::array();
  for (const NewLink& l : c.newLinks)
    newLinks.push_back({{"a", l.heard.callA},
                        {"b", l.heard.callB},
                        {"firstHeard", l.heard.firstHeard},
                        {"lastHeard", l.heard.lastHeard},
                        {"quality", l.heard.quality},
                        {"reporter", Reporter(l.heard)},
                        {"aListed", l.aListed},
                        {"bListed", l.bListed}});
  j["newLinks"] = newLinks;
  Json newNodes = Json::array(), otherCalls = Json::array();
  for (const UnlistedCall& u : c.newCalls) {
    const HeardStation& h = u.heard;
    Json call{{"call", h.call}};
    if (u.node) call["alias"] = h.alias ? Json(ShownAlias(*h.alias)) : Json(nullptr);
    call["firstHeard"] = h.firstHeard;
    call["lastHeard"] = h.lastHeard;
    call["frames"] = h.frames;
    if (u.node) call["lastNodes"] = Time(h.lastNodes);
    call["sameBaseCall"] = Calls(u.sameBaseCall);
    (u.node ? newNodes : otherCalls).push_back(call);
  }
  j["newNodes"] = newNodes;
  j["otherCalls"] = otherCalls;
  j["older"] = {{"links", c.olderLinks}, {"calls", c.olderCalls}};
  j["summary"] = {{"confirmed", c.confirmed.size()}, {"quiet", c.quiet.size()},
                  {"unjudged", c.unjudged.size()},   {"newLinks", c.newLinks.size()},
                  {"newNodes", c.NewNodes()},        {"otherCalls", c.OtherCalls()}};
  return j.dump(1) + "\n";
}

}  // namespace hop
