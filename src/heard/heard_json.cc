/*
 * Turns a finished comparison into the text of one JSON object. ReportJson feeds a Writer, which
 * appends each member to the result string at once, so the order of the calls is the order of the
 * keys, and End has to come last to close the object. Small values are built as ordered JSON trees
 * and dumped, which keeps their keys in the order written here.
 */
#include "heard/heard_json.h"

#include <nlohmann/json.hpp>

#include "common/console.h"
#include "heard/heard_report.h"

namespace hop {

namespace {

using Json = nlohmann::ordered_json;

// Only a missing time becomes null; a stored 0 stays the number 0.
Json Time(const std::optional<int64_t>& t) { return t ? Json(*t) : Json(nullptr); }

Json Calls(const std::vector<std::string>& calls) {
  // Starts as an array, since a default Json is null and an empty list would otherwise come out as
  // null instead of [].
  Json list = Json::array();
  for (const std::string& call : calls) list.push_back(call);
  return list;
}

Json Listed(const ListedConnection& l) {
  return Json{
      {"a", l.callA}, {"b", l.callB}, {"status", LinkStatusCode(l.status)}, {"stand", l.stand}};
}

Json Reporter(const HeardLink& l) { return l.reporter.empty() ? Json(nullptr) : Json(l.reporter); }

// The object is written member by member, each array element by element on a line of its own:
// a database of many thousand links never stands in memory as one tree of JSON values.
class Writer {
 public:
  // Replaces whatever the string held; the string must outlive the writer, which keeps only a
  // reference.
  explicit Writer(std::string& out) : out_(out) { out_ = "{\n"; }
  void Member(const char* key, const Json& value) {
    Key(key);
    out_ += value.dump();
  }
  // element turns an item into its JSON, or gives nullopt to leave the item out.
  template <typename Items, typename F>
  void Array(const char* key, const Items& items, F element) {
    Key(key);
    out_ += "[";
    bool first = true;
    for (const auto& item : items) {
      std::optional<Json> e = element(item);
      if (!e) continue;
      // The separator goes before an element, not after it, so skipped items leave no stray comma:
      // x, skipped, y gives x and y with one comma between them.
      out_ += first ? "\n  " : ",\n  ";
      out_ += e->dump();
      first = false;
    }
    // first is still true when nothing was written, also if every item was skipped; the array then
    // closes as [] on the key's line.
    out_ += first ? "]" : "\n ]";
  }
  void End() { out_ += "\n}\n"; }

 private:
  void Key(const char* key) {
    // The comma that ends a member is written only when the next key arrives, so the last member
    // gets none.
    out_ += members_++ == 0 ? " " : ",\n ";
    out_ += Json(key).dump() + ": ";
  }
  std::string& out_;
  int members_ = 0;
};

}  // namespace

std::string ReportJson(const HeardComparison& c) {
  // Paths and tally kinds come in code page 437, while dump() throws on bytes that are not valid
  // UTF-8, so they are converted first.
  ConsoleCharset utf8 = ConsoleCharset::Named("UTF-8");
  const TellSources& s = c.sources;
  Json tally = Json::object();
  for (const auto& [kind, n] : s.tally) tally[utf8.FromCp437(kind)] = n;
  std::string out;
  Writer w(out);
  w.Member("now", c.now);
  w.Member("days", c.days);
  w.Member("since", c.since);
  w.Member("database", {{"path", utf8.FromCp437(s.database)},
                        {"stations", s.heardStations},
                        {"links", s.heardLinks},
                        {"firstHeard", Time(s.firstHeard)},
                        {"lastHeard", Time(s.lastHeard)},
                        {"skippedRows", s.skippedRows},
                        {"tally", tally}});
  w.Member("lists", {{"stationList", utf8.FromCp437(s.stationList)},
                     {"linkList", utf8.FromCp437(s.linkList)},
                     {"entries", s.entries},
                     {"connections", s.connections},
                     {"orderWarnings", s.orderWarnings}});
  w.Array("confirmed", c.confirmed, [](const ConfirmedLink& l) -> std::optional<Json> {
    Json j = Listed(l.listed);
    j["lastHeard"] = l.heard.lastHeard;
    j["quality"] = l.heard.quality;
    j["reporter"] = Reporter(l.heard);
    return j;
  });
  w.Array("quiet", c.quiet, [](const QuietLink& l) -> std::optional<Json> {
    Json j = Listed(l.listed);
    // Unlike a confirmed link's, this time can be missing and is then null.
    j["lastHeard"] = Time(l.lastHeard);
    return j;
  });
  // Only their number is told, not the connections themselves.
  w.Member("unjudged", c.unjudged.size());
  w.Array("newLinks", c.newLinks, [](const NewLink& l) -> std::optional<Json> {
    return Json{{"a", l.heard.callA},
                {"b", l.heard.callB},
                {"firstHeard", l.heard.firstHeard},
                {"lastHeard", l.heard.lastHeard},
                {"quality", l.heard.quality},
                {"reporter", Reporter(l.heard)},
                {"aListed", l.aListed},
                {"bListed", l.bListed}};
  });
  // Shared by the two arrays below. Only a node gets the keys alias and lastNodes, null where the
  // value is missing; for other calls the keys are absent.
  auto call = [](const UnlistedCall& u) {
    const HeardStation& h = u.heard;
    Json j{{"call", h.call}};
    if (u.node) j["alias"] = h.alias ? Json(ShownAlias(*h.alias)) : Json(nullptr);
    j["firstHeard"] = h.firstHeard;
    j["lastHeard"] = h.lastHeard;
    j["frames"] = h.frames;
    if (u.node) j["lastNodes"] = Time(h.lastNodes);
    j["sameBaseCall"] = Calls(u.sameBaseCall);
    return j;
  };
  // newCalls is walked twice with opposite tests on node, so each call lands in exactly one of the
  // two arrays.
  w.Array("newNodes", c.newCalls, [&](const UnlistedCall& u) -> std::optional<Json> {
    return u.node ? std::optional<Json>(call(u)) : std::nullopt;
  });
  w.Array("otherCalls", c.newCalls, [&](const UnlistedCall& u) -> std::optional<Json> {
    return u.node ? std::nullopt : std::optional<Json>(call(u));
  });
  w.Member("older", {{"links", c.olderLinks}, {"calls", c.olderCalls}});
  w.Member("summary", {{"confirmed", c.confirmed.size()},
                       {"quiet", c.quiet.size()},
                       {"unjudged", c.unjudged.size()},
                       {"newLinks", c.newLinks.size()},
                       {"newNodes", c.NewNodes()},
                       {"otherCalls", c.OtherCalls()}});
  w.End();
  return out;
}

}  // namespace hop
