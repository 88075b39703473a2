// The telling side of hopheard on a fuzzed heard database over the fixed small network: rows of
// any bytes go into a real database (calls, aliases, times), then the report, the JSON and the
// proposal are made from it, and the proposal is applied by the real update run. Checked: the
// report and the JSON are the same read through the database's indexes and row by row without
// them; the report holds no control code but the line feed, the JSON parses, every update line of
// the proposal has the fields of its kind, and after the update run no heard node within the period
// is missing from the station list, nor a link between two listed calls from the link list.
// Input: a first line "DAYS QUIET" (QUIET a status letter or "-"), then one row a line:
// "S call|alias|first|last|frames|lastNodes" or "L callA|callB|first|last|quality|reporter"
// (alias or lastNodes "~": NULL; times in seconds before the report's "now").
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "builder/builder_run.h"
#include "common/console.h"
#include "fuzz_util.h"
#include "heard/heard_compare.h"
#include "heard/heard_json.h"
#include "heard/heard_proposal.h"
#include "heard/heard_report.h"
#include "heard/heard_schema.h"

namespace {

constexpr int64_t kNow = 1798977600;

std::vector<std::string> Split(const std::string& line, char by) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, by)) fields.push_back(field);
  return fields;
}

void Bind(sqlite3_stmt* s, int i, const std::string& field, bool number) {
  if (field == "~") {
    sqlite3_bind_null(s, i);
  } else if (number) {
    sqlite3_bind_int64(s, i, kNow - std::strtoll(field.c_str(), nullptr, 10) % 100000000);
  } else {
    sqlite3_bind_text(s, i, field.data(), static_cast<int>(field.size()), SQLITE_TRANSIENT);
  }
}

void WriteDb(const std::string& path, const std::vector<std::string>& rows) {
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
  std::string schema(hop::kHeardSchemaSql);
  schema += "INSERT INTO meta VALUES ('schema', '" + std::to_string(hop::kHeardSchemaVersion) +
            "'); BEGIN;";
  if (sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  sqlite3_stmt* station = nullptr;
  sqlite3_stmt* link = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO station VALUES (?, ?, ?, ?, ?, ?)", -1, &station,
                     nullptr);
  sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO link VALUES (?, ?, ?, ?, ?, ?)", -1, &link,
                     nullptr);
  for (const std::string& row : rows) {
    if (row.size() < 2 || (row[0] != 'S' && row[0] != 'L')) continue;
    std::vector<std::string> f = Split(row.substr(2), '|');
    f.resize(6);
    sqlite3_stmt* s = row[0] == 'S' ? station : link;
    // Stations: call, alias, first, last, frames (a count), lastNodes; links: a, b, first,
    // last, quality (a count), reporter.
    for (int i = 0; i < 6; ++i) {
      bool time = i == 2 || i == 3 || (row[0] == 'S' && i == 5);
      bool count = i == 4;
      if (count)
        sqlite3_bind_int64(s, i + 1, std::strtoll(f[4].c_str(), nullptr, 10));
      else
        Bind(s, i + 1, f[static_cast<size_t>(i)], time);
    }
    sqlite3_step(s);  // a row the table's checks refuse is left out
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
  sqlite3_finalize(station);
  sqlite3_finalize(link);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void Exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    std::abort();
  sqlite3_close(db);
}

// Every line of the proposal: a comment, or an update line with the commas of its kind.
void CheckProposal(const std::string& text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find("\r\n", begin);
    if (end == std::string::npos) std::abort();  // every line ends with CR LF
    std::string line = text.substr(begin, end - begin);
    begin = end + 2;
    for (char c : line)
      if (c == '\r' || c == '\n' || c == '\x1a') std::abort();
    if (line[0] == ';') continue;
    size_t commas = 0;
    for (char c : line) commas += c == ',' ? 1 : 0;
    std::string kind = line.substr(0, 3);
    if (kind == "AS:" && commas == 12) continue;
    if ((kind == "AL:" || kind == "ML:") && commas == 4) continue;
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines = Split(input, '\n');
  if (lines.empty()) return 0;
  std::vector<std::string> head = Split(lines[0], ' ');
  int days = head.empty() ? 30 : std::atoi(head[0].c_str());
  if (days < 1 || days > 3650) days = 30;
  std::optional<char> quiet;
  if (head.size() > 1 && head[1].size() == 1 &&
      std::string("OPTDWI").find(head[1][0]) != std::string::npos)
    quiet = head[1][0];

  hop::fuzz::WriteNetworkLists();
  const std::string db = hop::fuzz::ScratchDir() + "hopheard.db";
  WriteDb(db, std::vector<std::string>(lines.begin() + 1, lines.end()));
  hop::DataFiles files = hop::fuzz::ScratchFiles();
  hop::HeardComparison c = hop::CompareWithLists(files, db, kNow, days, "hopheard");

  // Read row by row, without the indexes (as from a database of an older writer), it tells the
  // same as through them.
  std::string report = hop::ReportText(c), json = hop::ReportJson(c);
  Exec(db, "DROP INDEX link_heard; DROP INDEX link_odd");
  hop::HeardComparison rowByRow = hop::CompareWithLists(files, db, kNow, days, "hopheard");
  if (rowByRow.heard.countedByIndex || hop::ReportText(rowByRow) != report ||
      hop::ReportJson(rowByRow) != json)
    std::abort();
  Exec(db, std::string(hop::kHeardSchemaSql));

  for (char ch : report)
    if ((static_cast<unsigned char>(ch) < 0x20 && ch != '\n') || ch == 0x7F) std::abort();
  if (!nlohmann::json::accept(json)) std::abort();
  std::string proposal = hop::ProposalText(c, quiet, "u.upd");
  CheckProposal(proposal);

  // The update run as hopbuild runs it, with memory for any number of added lines.
  hop::fuzz::WriteScratchFile("u.upd", proposal);
  hop::DataDirPlaces places;
  places.digidata = hop::fuzz::ScratchDir();
  hop::MemoryBudget budget(1 << 24);
  hop::StringSink out;
  std::string name = hop::fuzz::ScratchDir() + "u.upd";
  if (hop::BuilderMain({{name}, {name}}, places, budget, out) != 0) std::abort();
  hop::fuzz::RequireNoTemporaryFiles();
  // Afterwards the lists hold every node heard within the period, and every link heard within
  // it between two calls listed now (a link is left out only while an end is not a node heard
  // within the period, which the proposal's comment then says).
  hop::HeardComparison after = hop::CompareWithLists(files, db, kNow, days, "hopheard");
  if (after.NewNodes() != 0) std::abort();
  for (const hop::NewLink& l : after.newLinks)
    if (l.aListed && l.bListed) std::abort();
  return 0;
}
